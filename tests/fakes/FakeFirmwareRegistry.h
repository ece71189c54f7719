#pragma once

#include "Firmware/IFirmwareRegistry.h"

#include <QList>

class UsbDriver;

// A firmware registry, installed while it lives, that counts the checks it
// is asked for and records the devices registered and forgotten; the devices
// a test lists as pending need an upgrade.
class FakeFirmwareRegistry : public IFirmwareRegistry
{
public:
    FakeFirmwareRegistry() { Install(this); }
    ~FakeFirmwareRegistry() override { Install(nullptr); }
    FakeFirmwareRegistry(const FakeFirmwareRegistry&) = delete;
    FakeFirmwareRegistry& operator=(const FakeFirmwareRegistry&) = delete;

    using IFirmwareRegistry::AddDevice;
    using IFirmwareRegistry::CheckForUpgrades;
    using IFirmwareRegistry::RemoveDevice;

    void CheckForUpgrades(UsbDriverEventHandler* handler, UsbDriverMgrSet*) override
    {
        ++checks;
        lastHandler = handler;
    }
    bool AddDevice(UsbDriver* driver, NorvaBLEDriver*) override
    {
        added.append(driver);
        return true;
    }
    void RemoveDevice(UsbDriver* driver, NorvaBLEDriver*) override { removed.append(driver); }
    bool IsUpgradePending(UsbDriver* driver) override { return pending.contains(driver); }

    int checks = 0;
    UsbDriverEventHandler* lastHandler = nullptr;
    QList<UsbDriver*> added;
    QList<UsbDriver*> removed;
    QList<UsbDriver*> pending;
};
