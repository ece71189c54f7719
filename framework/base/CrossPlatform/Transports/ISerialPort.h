#pragma once

#include <QString>

class ISerialPortEvents;

// A serial line as the device drivers and interfaces reach it: a tty, a
// Bluetooth RFCOMM link or the serial side of a USB-to-serial bridge. Whoever
// opens a port owns it; the interfaces only borrow one. Every operation but
// ReadData and WriteData does nothing and reports failure unless a port kind
// gives it a meaning.
class ISerialPort
{
public:
    virtual ~ISerialPort() = default;

    // Reopens the port under the name it was last opened with.
    virtual bool Open() { return false; }
    virtual bool OpenPort(const QString& name)
    {
        Q_UNUSED(name);
        return false;
    }
    virtual bool IsOpen() const { return false; }
    // Parity 0 none, 1 even, 2 odd.
    virtual bool SetParams(int baud, int parity, int dataBits, int stopBits)
    {
        Q_UNUSED(baud);
        Q_UNUSED(parity);
        Q_UNUSED(dataBits);
        Q_UNUSED(stopBits);
        return false;
    }
    virtual void ClosePort() {}
    virtual QString GetPortName() const { return QString(); }
    virtual QString GetDescription() const { return QString(); }
    // Waits until everything written has left.
    virtual void Flush() {}
    virtual void PurgeRx() {}
    virtual void PurgeTx() {}
    // Reads up to length bytes, waiting at most timeoutMs for the first ones
    // (0: only what has arrived). received, when given, gets the count, which
    // may be 0 on success.
    virtual bool ReadData(void* buffer, int length, int* received, int timeoutMs) = 0;
    // True only when every byte was written.
    virtual bool WriteData(const void* buffer, int length) = 0;
    // Starts the port's own receive thread, which hands what arrives to the
    // sink on that thread.
    virtual bool StartRecvThread(ISerialPortEvents* sink)
    {
        Q_UNUSED(sink);
        return false;
    }
    virtual bool StopRecvThread() { return false; }
};
