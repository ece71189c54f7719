#pragma once

// A serial line as the device drivers and interfaces reach it: a COM port, a
// Bluetooth RFCOMM port or the serial side of a USB-to-serial bridge. Whoever
// opens a port owns it; the interfaces only borrow one. The reading and
// writing operations join this interface with the serial port layer; until
// then the hardware manager only owns, hands over and deletes ports.
class ISerialPort
{
public:
    virtual ~ISerialPort() = default;
};
