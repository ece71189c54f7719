/*
 * Holds one creator function for the whole program and calls it for each new sensor.
 */
#include "Hardware/NorvaSensorFactory.h"

#include "Hardware/INorvaSensor.h"

namespace {

NorvaSensorFactory::Creator& CurrentCreator()
{
    // Built on first use, so a Register call during static initialisation finds it ready.
    static NorvaSensorFactory::Creator creator;
    return creator;
}

} // namespace

void NorvaSensorFactory::Register(Creator creator)
{
    CurrentCreator() = std::move(creator);
}

void NorvaSensorFactory::Unregister()
{
    CurrentCreator() = nullptr;
}

std::unique_ptr<INorvaSensor> NorvaSensorFactory::Create(INorvaSensorHost* host)
{
    const Creator& creator = CurrentCreator();
    return creator ? creator(host) : nullptr;
}
