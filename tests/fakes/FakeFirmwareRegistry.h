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

    void CheckForUpgrades() override { ++checks; }
    void AddDevice(UsbDriver* driver) override { added.append(driver); }
    void RemoveDevice(UsbDriver* driver) override { removed.append(driver); }
    bool IsUpgradePending(UsbDriver* driver) const override { return pending.contains(driver); }

    int checks = 0;
    QList<UsbDriver*> added;
    QList<UsbDriver*> removed;
    QList<UsbDriver*> pending;
};
