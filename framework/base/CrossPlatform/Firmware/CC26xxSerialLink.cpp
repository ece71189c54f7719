/*
 * Exchanges bootloader packets over a borrowed serial port. Send writes a packet and waits for the
 * acknowledgement; Receive then fetches the answer where there is one. Both take single bytes
 * through ReadByte from m_pending, which is refilled in chunks, so answer bytes that arrive along
 * with the acknowledgement wait there for Receive. That is why Receive, unlike Send, must not
 * clear the buffer.
 */
#include "Firmware/CC26xxSerialLink.h"

#include "Transports/ISerialPort.h"

#include <QElapsedTimer>

namespace {

qint64 MonotonicMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

} // namespace

CC26xxSerialLink::CC26xxSerialLink(ISerialPort& port, int timeoutMs) : m_port(port), m_timeoutMs(timeoutMs) {}

bool CC26xxSerialLink::ReadByte(uchar* byte, qint64 deadline)
{
    // A read that succeeds with no bytes leaves the buffer empty, so the loop asks again with the
    // time still left.
    while (m_pending.isEmpty()) {
        const qint64 left = deadline - MonotonicMs();
        if (left <= 0)
            return false;
        char chunk[256];
        int received = 0;
        if (!m_port.ReadData(chunk, int(sizeof(chunk)), &received, int(left)))
            return false;
        m_pending.append(chunk, received);
    }
    *byte = uchar(m_pending.at(0));
    m_pending.remove(0, 1);
    return true;
}

bool CC26xxSerialLink::ReadAcknowledgement(qint64 deadline)
{
    uchar byte = 0;
    do {
        if (!ReadByte(&byte, deadline))
            return false;
    } while (byte == 0x00);
    return byte == kAck;
}

bool CC26xxSerialLink::Send(const uchar* packet, int length)
{
    // What is left of an earlier exchange would be taken for this one's answer.
    m_pending.clear();
    m_port.PurgeRx();
    if (!m_port.WriteData(packet, length))
        return false;
    return ReadAcknowledgement(MonotonicMs() + m_timeoutMs);
}

bool CC26xxSerialLink::Receive(uchar* buffer, int capacity, int* received)
{
    *received = 0;
    // One deadline covers the whole answer, so slowly arriving bytes don't extend the wait.
    const qint64 deadline = MonotonicMs() + m_timeoutMs;
    uchar size = 0;
    do {
        if (!ReadByte(&size, deadline))
            return false;
    } while (size == 0x00);
    // The size byte counts itself and the checksum, hence the minimum of 2; it is checked before
    // the buffer is written.
    if (size < 2 || size > capacity)
        return false;
    buffer[0] = size;
    for (int at = 1; at < size; ++at) {
        if (!ReadByte(buffer + at, deadline))
            return false;
    }
    *received = size;
    const uchar ack[2] = {0x00, kAck};
    return m_port.WriteData(ack, 2);
}
