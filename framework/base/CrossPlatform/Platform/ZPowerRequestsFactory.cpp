/*
 * Hides the concrete D-Bus class behind the interface it returns.
 */
#include "Platform/ZPowerRequestsFactory.h"

#include "Platform/ZDBusPowerRequests.h"

std::unique_ptr<IPowerRequests> ZPowerRequestsFactory::CreateDesktopService()
{
    return std::make_unique<ZDBusPowerRequests>();
}
