#pragma once

#include "Firmware/NorvaFirmwareUpgradeRequestEventArgs.h"
#include "Firmware/NorvaFirmwareUpgradeStatusEventArgs.h"
#include "Foundation/Events/ZEvent.h"

class NorvaBLEDriver;
class UsbDriver;
class UsbDriverEventHandler;
class UsbDriverMgrSet;

// The registry of connected devices and their firmware, as the hardware
// manager and the interfaces use it: devices are registered when they attach
// to an interface (by USB, by Bluetooth LE or both) and forgotten when they
// go, and while nothing samples the rescan asks the registry to check the
// devices for upgrades. The firmware module installs its registry when it
// creates it and removes it when it goes. GUI thread.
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
    // an upgrade runs does nothing. A USB device the upgrade must let go is
    // disconnected through the managers (none: the process-wide set), which
    // report its removal to the handler.
    virtual void CheckForUpgrades(UsbDriverEventHandler* handler, UsbDriverMgrSet* managers) = 0;
    void CheckForUpgrades() { CheckForUpgrades(nullptr, nullptr); }
    // Creates or re-binds the record of a connected device; either driver may
    // be null. False when nothing could be registered.
    virtual bool AddDevice(UsbDriver* usb, NorvaBLEDriver* ble) = 0;
    bool AddDevice(UsbDriver* usb) { return AddDevice(usb, nullptr); }
    // Forgets the record of a device that is going away, unless it is
    // expected back from a restart.
    virtual void RemoveDevice(UsbDriver* usb, NorvaBLEDriver* ble) = 0;
    void RemoveDevice(UsbDriver* usb) { RemoveDevice(usb, nullptr); }
    // The device is being upgraded, or must be before it is used.
    virtual bool IsUpgradePending(UsbDriver* driver) = 0;

    // The installed registry, or null when none exists.
    static IFirmwareRegistry* GetInstalled();
    // Installs the registry (null removes it).
    static void Install(IFirmwareRegistry* registry);
};
