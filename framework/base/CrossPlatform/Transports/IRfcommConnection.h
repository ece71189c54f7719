#pragma once

#include <QString>

// A stream connection to a device's Serial Port Profile service over RFCOMM.
// Read, Write and Close may come from different threads.
class IRfcommConnection
{
public:
    virtual ~IRfcommConnection() = default;

    // Connects to the device address's serial port service; error receives
    // a code on failure.
    virtual bool Connect(const QString& address, int* error) = 0;
    virtual void Close() = 0;
    virtual bool IsConnected() const = 0;
    // Waits at most timeoutMs for bytes (0: only what has arrived). False
    // when the connection failed or ended.
    virtual bool Read(void* buffer, int length, int* received, int timeoutMs) = 0;
    // True when every byte was taken.
    virtual bool Write(const void* data, int length) = 0;
};
