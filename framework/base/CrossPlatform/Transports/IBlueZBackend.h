#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// One classic-Bluetooth device as BlueZ knows it.
struct BlueZDeviceEntry
{
    QString path;        // the device's object path
    QString adapterPath; // the adapter that reported it
    QString name;
    QString address; // "AA:BB:CC:DD:EE:FF"
    bool paired = false;
    bool connected = false;
};

// What the classic-Bluetooth layer asks of the system's Bluetooth service:
// its adapters, the devices they know, discovery and pairing. The program's
// backend speaks to BlueZ on the system bus; tests give a fake. Called from
// several threads at once.
class IBlueZBackend
{
public:
    virtual ~IBlueZBackend() = default;

    // The object paths of the adapters; empty without Bluetooth.
    virtual QStringList GetAdapters() = 0;
    // Every device the adapters know, paired, remembered or just found.
    virtual QVector<BlueZDeviceEntry> GetDevices() = 0;
    virtual bool StartDiscovery(const QString& adapterPath) = 0;
    virtual bool StopDiscovery(const QString& adapterPath) = 0;
    // Pairs with the device, answering every PIN question with the PIN.
    // error receives the service's error name on failure.
    virtual bool Pair(const QString& devicePath, const QString& pin, QString* error) = 0;
};
