#pragma once

// The registry of connected devices and their firmware, as the hardware
// manager's rescan uses it: while nothing samples it asks the registry to
// check the devices for upgrades. The firmware module installs its registry
// when it creates it and removes it when it goes. GUI thread.
class IFirmwareRegistry
{
public:
    virtual ~IFirmwareRegistry() = default;

    // Offers the upgrade of the next device that needs one; a call made while
    // an upgrade runs does nothing.
    virtual void CheckForUpgrades() = 0;

    // The installed registry, or null when none exists.
    static IFirmwareRegistry* GetInstalled();
    // Installs the registry (null removes it).
    static void Install(IFirmwareRegistry* registry);
};
