#pragma once

#include "Transports/BLEDeviceRecord.h"

#include <QString>
#include <QVector>

class IBLEDevice;

// A source of Bluetooth LE devices: the bridge program or the BGAPI dongle.
// The scanner owns its devices; a driver takes one with FindDevice and lets
// it go by clearing its sink and its in-use mark.
class IBLEScanner
{
public:
    virtual ~IBLEScanner() = default;

    virtual bool StartScan() = 0;
    virtual bool StopScan() = 0;
    virtual bool IsScanning() const = 0;
    // Advertises the name with the digits 0 to 9 appended, one after another.
    virtual bool AdvertiseSyncName(const QString& name) = 0;
    // Replaces the list's content with one record per device, sorted by name.
    virtual void GetDevices(QVector<BLEDeviceRecord>& records) = 0;
    // The device of exactly that name, marked in use; null when none.
    virtual IBLEDevice* FindDevice(const QString& name) = 0;
    // Connected devices lose their event sinks.
    virtual void DetachConnectedDevices() = 0;
    virtual void Sleep() = 0;
    virtual void Resume() = 0;
    // Deletes that device (null: every device).
    virtual void RemoveDevice(IBLEDevice* device) = 0;
};
