/*
 * Wraps a port made by the emulator as a blocking connection: Connect opens it, and Read turns the
 * port's immediate answers into a wait by polling.
 */
#include "emulators/IapLinkRfcommConnection.h"

#include "Transports/ISerialPort.h"
#include "emulators/IapLinkEmulator.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

namespace {

// The connection refused (as a socket reports it).
constexpr int kRefused = 0x2740;
constexpr int kReadPollMs = 2;

} // namespace

IapLinkRfcommConnection::IapLinkRfcommConnection(IapLinkEmulator& link, QString name)
    : m_port(link.CreatePort()), m_name(std::move(name))
{
}

IapLinkRfcommConnection::~IapLinkRfcommConnection() = default;

bool IapLinkRfcommConnection::Connect(const QString&, int* error)
{
    if (m_port->OpenPort(m_name))
        return true;
    if (error)
        *error = kRefused;
    return false;
}

void IapLinkRfcommConnection::Close()
{
    m_port->ClosePort();
}

bool IapLinkRfcommConnection::IsConnected() const
{
    return m_port->IsOpen();
}

bool IapLinkRfcommConnection::Read(void* buffer, int length, int* received, int timeoutMs)
{
    // Negative time-outs become 0, since -1 would mean no deadline at all.
    const QDeadlineTimer deadline(std::max(timeoutMs, 0));
    for (;;) {
        int got = 0;
        if (!m_port->ReadData(buffer, length, &got, 0)) {
            if (received)
                *received = 0;
            return false;
        }
        // The deadline is checked only after a read, so even a time-out of 0 reads once. Running
        // out of time succeeds with 0 bytes; false means the port itself refused, being closed or
        // unplugged.
        if (got > 0 || deadline.hasExpired()) {
            if (received)
                *received = got;
            return true;
        }
        QThread::msleep(kReadPollMs);
    }
}

bool IapLinkRfcommConnection::Write(const void* data, int length)
{
    return m_port->WriteData(data, length);
}
