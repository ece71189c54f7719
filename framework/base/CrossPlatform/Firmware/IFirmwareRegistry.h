#pragma once

#include "Firmware/NorvaFirmwareUpgradeRequestEventArgs.h"
#include "Firmware/NorvaFirmwareUpgradeStatusEventArgs.h"
#include "Foundation/Events/ZEvent.h"

class UsbDriver;

// The registry of connected devices and their firmware, as the hardware
// manager uses it: USB devices are registered when they attach to an
// interface and forgotten when they go, and while nothing samples the rescan
// asks the registry to check the devices for upgrades. The firmware module installs its registry
// when it creates it and removes it when it goes. GUI thread.
class IFirmwareRegistry
{
public:
    virtual ~IFirmwareRegistry() = default;

    // Raised when a device's firmware could be upgraded and the user must
    // decide; the answer is read from the arguments after the raise.
    ZEvent<IFirmwareRegistry&, NorvaFirmwareUpgradeRequestEventArgs&> UpgradeRequested;
    // Raised with an upgrade's progress and outcome.
    ZEvent<IFirmwareRegistry&, NorvaFirmwareUpgradeStatusEventArgs&> UpgradeStatus;

    // Offers the upgrade of the next device that needs one; a call made while
    // an upgrade runs does nothing.
    virtual void CheckForUpgrades() = 0;
    // Creates or re-binds the record of a connected device.
    virtual void AddDevice(UsbDriver* driver) = 0;
    // Forgets the record of a device that is going away.
    virtual void RemoveDevice(UsbDriver* driver) = 0;
    // The device is being upgraded, or must be before it is used.
    virtual bool IsUpgradePending(UsbDriver* driver) const = 0;

    // The installed registry, or null when none exists.
    static IFirmwareRegistry* GetInstalled();
    // Installs the registry (null removes it).
    static void Install(IFirmwareRegistry* registry);
};
