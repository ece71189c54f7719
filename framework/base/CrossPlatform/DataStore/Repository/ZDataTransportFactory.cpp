/*
 * Holds one process-wide creator function and forwards transport requests to it, so callers depend
 * on the interface and not on the implementing module. Create returns null before Register has run
 * and after Unregister.
 */
#include "DataStore/Repository/ZDataTransportFactory.h"

#include "DataStore/Contracts/IMultiMeasurementDataTransport.h"

namespace {

ZDataTransportFactory::Creator& CurrentCreator()
{
    // Built on first use, so a registration made during static initialisation finds it ready.
    static ZDataTransportFactory::Creator creator;
    return creator;
}

} // namespace

void ZDataTransportFactory::Register(Creator creator)
{
    CurrentCreator() = std::move(creator);
}

void ZDataTransportFactory::Unregister()
{
    CurrentCreator() = nullptr;
}

bool ZDataTransportFactory::IsRegistered()
{
    return static_cast<bool>(CurrentCreator());
}

std::unique_ptr<ZData::IMultiMeasurementDataTransport>
ZDataTransportFactory::Create(bool unlimited, ZData::IRepository& repository)
{
    const Creator& creator = CurrentCreator();
    return creator ? creator(unlimited, repository) : nullptr;
}
