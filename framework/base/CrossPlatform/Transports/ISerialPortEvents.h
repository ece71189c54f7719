#pragma once

// The sink of a serial port's receive thread; called on that thread.
class ISerialPortEvents
{
public:
    // A port receive failed and the port has been closed.
    static constexpr int kReceiveFailed = 1;

    virtual void OnRecvData(const char* bytes, int length) = 0;
    virtual void OnPortError(int code) = 0;

protected:
    ~ISerialPortEvents() = default;
};
