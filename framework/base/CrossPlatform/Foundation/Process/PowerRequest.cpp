/*
 * Turns a mode number into request bits and passes them to a power service, as a lasting request
 * or as a single sign of activity. The service is looked up on every call: an installed one wins,
 * otherwise the desktop's own is created on first need and kept until the application object goes.
 */
#include "Foundation/Process/PowerRequest.h"

#include "Platform/IPowerRequests.h"
#include "Platform/ZPowerRequestsFactory.h"

#include <QCoreApplication>

#include <memory>

namespace {

const quint32 kContinuous = 0x80000000u;
const quint32 kSystemRequired = 0x1u;
const quint32 kDisplayRequired = 0x2u;
const quint32 kAwayModeRequired = 0x40u;

IPowerRequests* g_installedService = nullptr;
std::unique_ptr<IPowerRequests> g_desktopService;

// Drops the desktop's requests while the buses still work: before the
// application object is gone.
void ReleaseDesktopService()
{
    g_desktopService.reset();
}

IPowerRequests& Service()
{
    if (g_installedService)
        return *g_installedService;
    if (!g_desktopService) {
        g_desktopService = ZPowerRequestsFactory::CreateDesktopService();
        qAddPostRoutine(&ReleaseDesktopService);
    }
    return *g_desktopService;
}

quint32 RequestBits(int mode)
{
    switch (mode) {
    case 0:
        return kContinuous;
    case 1:
        return kContinuous | kSystemRequired;
    case 2:
        return kContinuous | kSystemRequired | kDisplayRequired;
    default:
        // Mode 3, for example, is read as 0x1 and 0x2 without the held bit, so it signals activity
        // once, display included.
        return static_cast<quint32>(mode);
    }
}

} // namespace

void SetPowerRequest(int mode)
{
    const quint32 bits = RequestBits(mode);
    const bool system = (bits & (kSystemRequired | kAwayModeRequired)) != 0;
    const bool display = (bits & kDisplayRequired) != 0;
    // Mode 0 carries the held bit alone and so arrives as SetRequest(false, false), which ends the
    // earlier request.
    if (bits & kContinuous)
        Service().SetRequest(system, display);
    else if (system || display)
        Service().SignalActivity(display);
}

IPowerRequests* SetPowerRequestService(IPowerRequests* service)
{
    IPowerRequests* previous = g_installedService;
    g_installedService = service;
    return previous;
}
