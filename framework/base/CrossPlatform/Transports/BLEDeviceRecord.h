#pragma once

#include <QString>
#include <QVector>

// One Bluetooth LE device as a scanner lists it (IBLEScanner::GetDevices).
struct BLEDeviceRecord
{
    QString name;
    int deviceTypeId = 0;
    // 0 none, 1 red, 2 blue.
    int qualifierColour = 0;
    int averageRssi = 0;
    double relativeDistance = 0.0;
    bool connected = false;
    bool qualifierFlagA = false;
    // A driver is attached to the device as its event sink.
    bool attached = false;
    // Short ids of the services and characteristics found (dongle devices only).
    QVector<quint32> serviceIds;
    QVector<quint32> characteristicIds;
};
