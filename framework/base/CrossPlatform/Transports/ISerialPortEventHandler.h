#pragma once

class ISerialPort;

// Told when a serial port comes or goes; the hardware manager listens.
class ISerialPortEventHandler
{
public:
    virtual ~ISerialPortEventHandler() = default;
    virtual void OnSerialPortAdded(ISerialPort* port) = 0;
    virtual void OnSerialPortRemoved(ISerialPort* port) = 0;
};
