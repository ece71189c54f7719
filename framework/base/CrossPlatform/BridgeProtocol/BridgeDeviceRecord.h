#pragma once

#include <QString>

// The fields of a device record message (type 4), in the order they travel.
struct BridgeDeviceRecord
{
    qint32 deviceTypeId = 0;
    qint32 qualifierColour = 0;
    qint32 averageRssi = 0;
    double relativeDistance = 0.0;
    bool connected = false;
    bool attached = false;
    bool qualifierFlagA = false;
    QString name;
};
