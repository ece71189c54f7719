#pragma once

#include <memory>

class IPowerRequests;

// Creates the power-request service of the desktop the process runs on. Its
// callers see only IPowerRequests: the session services it talks to (D-Bus)
// stay inside the platform layer.
class ZPowerRequestsFactory
{
public:
    ZPowerRequestsFactory() = delete;

    // The service over the process's system and session buses. GUI thread.
    static std::unique_ptr<IPowerRequests> CreateDesktopService();
};
