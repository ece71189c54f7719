#pragma once

#include "Dialogs/IKNWirelessLink.h"

#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>

// A wireless link whose devices the test lists; it records the scans, the
// look-ups, the connections and the dropped links, and connects only the
// devices it still lists and the test has not marked as failing.
class FakeWirelessLink : public IKNWirelessLink
{
public:
    FakeWirelessLink() { clock.start(); }

    bool StartScan() override
    {
        ++scanStarts;
        scanning = true;
        return true;
    }
    bool StopScan() override
    {
        ++scanStops;
        scanning = false;
        return true;
    }
    QVector<Zuzer::DeviceEntry> GetDevicesFound() const override
    {
        ++lookUps;
        return devices;
    }
    bool Connect(int interfaceType, const QString& deviceName) override
    {
        connectedAtMs = clock.elapsed();
        connections.append(QStringLiteral("%1:%2").arg(interfaceType).arg(deviceName));
        if (vanishing.contains(deviceName)) {
            devices.erase(std::remove_if(devices.begin(), devices.end(),
                                         [&](const Zuzer::DeviceEntry& d) { return d.name == deviceName; }),
                          devices.end());
        }
        for (const Zuzer::DeviceEntry& device : devices) {
            if (device.name == deviceName && device.interfaceType == interfaceType)
                return !failing.contains(deviceName);
        }
        return false;
    }
    void DropLink(const QString& deviceName) override { dropped.append(deviceName); }

    static Zuzer::DeviceEntry Device(const QString& name, int type, int rssi)
    {
        Zuzer::DeviceEntry entry;
        entry.name = name;
        entry.interfaceType = type;
        entry.averageRssi = rssi;
        return entry;
    }

    QVector<Zuzer::DeviceEntry> devices;
    QStringList failing;
    // Listed until a connection to them is tried: gone from range by then.
    QStringList vanishing;
    mutable int lookUps = 0;
    int scanStarts = 0;
    int scanStops = 0;
    bool scanning = false;
    QStringList connections;
    QStringList dropped;
    QElapsedTimer clock;
    qint64 connectedAtMs = -1;
};
