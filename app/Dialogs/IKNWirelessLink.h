#pragma once

#include "HardwareInterfaces/DeviceEntry.h"

#include <QString>
#include <QVector>

// What the game's dialogs need of the hardware manager's wireless side: the
// scan, the devices it found, connecting one and dropping a link. The
// program speaks to the hardware manager (KNZuzerWirelessLink); tests give
// a fake. GUI thread.
class IKNWirelessLink
{
public:
    virtual ~IKNWirelessLink() = default;

    virtual bool StartScan() = 0;
    virtual bool StopScan() = 0;
    // Every device seen, in the manager's order.
    virtual QVector<Zuzer::DeviceEntry> GetDevicesFound() const = 0;
    // Gets (or creates) the interface of that type for the device and
    // connects it to the device; false when either step fails.
    virtual bool Connect(int interfaceType, const QString& deviceName) = 0;
    // Every connected interface whose device id is `deviceName` lets its
    // device go.
    virtual void DropLink(const QString& deviceName) = 0;
};
