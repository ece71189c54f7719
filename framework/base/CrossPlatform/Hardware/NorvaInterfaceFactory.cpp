/*
 * Stores creator functions and builds interface objects from them by type code. Registrations are
 * appended to one list shared by the whole process, and Create searches it from the newest end, so
 * the last one covering a type decides. Creators that take no host are wrapped into the form that
 * does, so both lookups deal with one signature. The digital events creator has a single slot of
 * its own, where a new one replaces the old.
 */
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
    // Built on first use, so creators may be registered while other source files still initialise
    // their statics.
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
    // A reversed range such as 5 to 3 is ignored; a single type arrives as a range with equal
    // ends.
    if (firstType > lastType)
        return;
    // An empty creator hides whatever was registered before for the range.
    Registrations().push_back(Registration{firstType, lastType, std::move(creator)});
}

void NorvaInterfaceFactory::RegisterDigitalEvents(DigitalEventCreator creator)
{
    CurrentDigitalEventCreator() = std::move(creator);
}

void NorvaInterfaceFactory::Register(int type, HostlessCreator creator)
{
    RegisterRange(type, type, std::move(creator));
}

void NorvaInterfaceFactory::RegisterRange(int firstType, int lastType, HostlessCreator creator)
{
    // Wrapping an empty function would give a Creator that tests as set and throws
    // std::bad_function_call when called, so emptiness is passed on as an empty Creator.
    if (!creator) {
        RegisterRange(firstType, lastType, Creator());
        return;
    }
    RegisterRange(firstType, lastType,
                  Creator([creator = std::move(creator)](int type, int subtype, INorvaInterfaceHost*) {
                      return creator(type, subtype);
                  }));
}

void NorvaInterfaceFactory::RegisterDigitalEvents(HostlessDigitalEventCreator creator)
{
    if (!creator) {
        RegisterDigitalEvents(DigitalEventCreator());
        return;
    }
    RegisterDigitalEvents(
        DigitalEventCreator([creator = std::move(creator)](INorvaInterfaceHost*) { return creator(); }));
}

void NorvaInterfaceFactory::Unregister()
{
    Registrations().clear();
    CurrentDigitalEventCreator() = nullptr;
}

std::unique_ptr<INorvaInterface> NorvaInterfaceFactory::Create(int type, int subtype,
                                                               INorvaInterfaceHost* host)
{
    const std::vector<Registration>& registrations = Registrations();
    // With 10 to 20 registered first and 15 alone later, type 15 gets the later creator and 16 the
    // earlier. An empty creator met first ends the search with null; older ones are not tried.
    for (auto it = registrations.rbegin(); it != registrations.rend(); ++it) {
        if (type >= it->firstType && type <= it->lastType)
            return it->creator ? it->creator(type, subtype, host) : nullptr;
    }
    return nullptr;
}

std::unique_ptr<INorvaDigitalInterface> NorvaInterfaceFactory::CreateDigitalEvents(INorvaInterfaceHost* host)
{
    const DigitalEventCreator& creator = CurrentDigitalEventCreator();
    return creator ? creator(host) : nullptr;
}
