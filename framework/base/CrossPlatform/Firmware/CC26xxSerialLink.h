#pragma once

#include <QByteArray>
#include <QtGlobal>

class ISerialPort;

// The CC26xx ROM bootloader's own UART exchange: after every packet the
// chip sends an acknowledgement (0x00 0xCC) or a refusal (0x00 0x33); an
// answer packet follows for the commands that have one, after any number of
// 0x00 bytes, and the host acknowledges it the same way. The port is not
// owned; everything runs on the caller's thread.
class CC26xxSerialLink
{
public:
    static constexpr uchar kAck = 0xCC;
    static constexpr uchar kNak = 0x33;

    CC26xxSerialLink(ISerialPort& port, int timeoutMs);

    // Writes the packet and waits for the chip's acknowledgement; a refusal,
    // other bytes or silence fail.
    bool Send(const uchar* packet, int length);
    // Reads one answer packet (size, checksum, data) into the buffer and
    // acknowledges it; received gets its size. An answer larger than the
    // buffer or cut short fails.
    bool Receive(uchar* buffer, int capacity, int* received);

private:
    bool ReadByte(uchar* byte, qint64 deadline);
    bool ReadAcknowledgement(qint64 deadline);

    ISerialPort& m_port;
    const int m_timeoutMs;
    QByteArray m_pending;
};
