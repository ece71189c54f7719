#pragma once

#include <QString>
#include <QVector>

class ISerialPort;

// One classic-Bluetooth device as the scanner lists it.
struct BTDeviceRecord
{
    QString name;
    bool paired = false;
    bool connected = false;
};

// The computer's classic-Bluetooth devices that carry the maker's serial
// number form, and serial ports to them. One process-wide instance
// (GetBTScanner); the hardware manager ends it at shutdown (DestroyBTScanner).
class IBTScanner
{
public:
    virtual ~IBTScanner() = default;

    // Starts (or restarts) the background inquiry.
    virtual bool StartScan() = 0;
    // Asks the inquiry to end after its current pass.
    virtual bool StopScan() = 0;
    // The paired devices, sorted by name.
    virtual void GetDevices(QVector<BTDeviceRecord>& devices) = 0;
    // A new closed port to one of the devices; the caller owns it.
    virtual ISerialPort* CreatePort() = 0;
};
