#include "Hardware/NorvaInterfaceFactory.h"

#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/INorvaInterface.h"

namespace {

NorvaInterfaceFactory::Creator& CurrentCreator()
{
    static NorvaInterfaceFactory::Creator creator;
    return creator;
}

NorvaInterfaceFactory::DigitalEventCreator& CurrentDigitalEventCreator()
{
    static NorvaInterfaceFactory::DigitalEventCreator creator;
    return creator;
}

} // namespace

void NorvaInterfaceFactory::Register(Creator creator)
{
    CurrentCreator() = std::move(creator);
}

void NorvaInterfaceFactory::RegisterDigitalEvents(DigitalEventCreator creator)
{
    CurrentDigitalEventCreator() = std::move(creator);
}

void NorvaInterfaceFactory::Unregister()
{
    CurrentCreator() = nullptr;
    CurrentDigitalEventCreator() = nullptr;
}

std::unique_ptr<INorvaInterface> NorvaInterfaceFactory::Create(int type, int subtype)
{
    const Creator& creator = CurrentCreator();
    return creator ? creator(type, subtype) : nullptr;
}

std::unique_ptr<INorvaDigitalInterface> NorvaInterfaceFactory::CreateDigitalEvents()
{
    const DigitalEventCreator& creator = CurrentDigitalEventCreator();
    return creator ? creator() : nullptr;
}
