#include "Hardware/NorvaInterfaceFactory.h"

#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/INorvaInterface.h"

#include <vector>

namespace {

struct Registration
{
    int firstType;
    int lastType;
    NorvaInterfaceFactory::Creator creator;
};

std::vector<Registration>& Registrations()
{
    static std::vector<Registration> registrations;
    return registrations;
}

NorvaInterfaceFactory::DigitalEventCreator& CurrentDigitalEventCreator()
{
    static NorvaInterfaceFactory::DigitalEventCreator creator;
    return creator;
}

} // namespace

void NorvaInterfaceFactory::Register(int type, Creator creator)
{
    RegisterRange(type, type, std::move(creator));
}

void NorvaInterfaceFactory::RegisterRange(int firstType, int lastType, Creator creator)
{
    if (firstType > lastType)
        return;
    // An empty creator hides whatever was registered before for the range.
    Registrations().push_back(Registration{firstType, lastType, std::move(creator)});
}

void NorvaInterfaceFactory::RegisterDigitalEvents(DigitalEventCreator creator)
{
    CurrentDigitalEventCreator() = std::move(creator);
}

void NorvaInterfaceFactory::Unregister()
{
    Registrations().clear();
    CurrentDigitalEventCreator() = nullptr;
}

std::unique_ptr<INorvaInterface> NorvaInterfaceFactory::Create(int type, int subtype)
{
    const std::vector<Registration>& registrations = Registrations();
    for (auto it = registrations.rbegin(); it != registrations.rend(); ++it) {
        if (type >= it->firstType && type <= it->lastType)
            return it->creator ? it->creator(type, subtype) : nullptr;
    }
    return nullptr;
}

std::unique_ptr<INorvaDigitalInterface> NorvaInterfaceFactory::CreateDigitalEvents()
{
    const DigitalEventCreator& creator = CurrentDigitalEventCreator();
    return creator ? creator() : nullptr;
}
