/*
 * Models a serial line as two byte buffers guarded by one mutex. Bytes for the host wait in
 * m_toHost, where either a timed ReadData or the receive thread takes them out; bytes from the
 * host are logged in m_fromHost and handed to the peer. A wait condition wakes readers on new
 * data, unplugging or a stop request. Peer and sink callbacks run with the mutex released, so they
 * can call back into the port.
 */
#include "emulators/EmulatedSerialPort.h"

#include "emulators/DetachedCopy.h"

#include "Transports/ISerialPortEvents.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

#include <algorithm>
#include <cstring>

EmulatedSerialPort::EmulatedSerialPort(const QString& description, const QString& name)
    : m_description(description), m_name(name)
{
}

EmulatedSerialPort::~EmulatedSerialPort()
{
    // A std::thread destroyed while still joinable terminates the process, so the receiver is
    // joined first.
    StopRecvThread();
}

void EmulatedSerialPort::SetPeer(Peer peer)
{
    QMutexLocker lock(&m_mutex);
    m_peer = std::move(peer);
}

void EmulatedSerialPort::SendToHost(const QByteArray& bytes)
{
    QMutexLocker lock(&m_mutex);
    if (!m_plugged)
        return;
    m_toHost.append(bytes);
    m_arrived.wakeAll();
}

int EmulatedSerialPort::GetPendingToHost() const
{
    QMutexLocker lock(&m_mutex);
    return m_toHost.size();
}

QByteArray EmulatedSerialPort::GetWrittenByHost() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_fromHost);
}

void EmulatedSerialPort::ClearWrittenByHost()
{
    QMutexLocker lock(&m_mutex);
    m_fromHost.clear();
}

QVector<EmulatedSerialPort::LineSettings> EmulatedSerialPort::GetLineSettings() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_settings);
}

EmulatedSerialPort::LineSettings EmulatedSerialPort::GetCurrentLine() const
{
    QMutexLocker lock(&m_mutex);
    return m_line;
}

int EmulatedSerialPort::GetPurgeRxCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_purges;
}

void EmulatedSerialPort::SetRefuseLineSettings(bool refuse)
{
    QMutexLocker lock(&m_mutex);
    m_refuseSettings = refuse;
}

void EmulatedSerialPort::SetFailWrites(bool fail)
{
    QMutexLocker lock(&m_mutex);
    m_failWrites = fail;
}

void EmulatedSerialPort::SetOpen(bool open)
{
    QMutexLocker lock(&m_mutex);
    m_open = open;
}

void EmulatedSerialPort::Unplug()
{
    QMutexLocker lock(&m_mutex);
    m_plugged = false;
    // Bytes not yet read are lost with the device. Waking the waiters lets a blocked read fail at
    // once instead of at its timeout.
    m_toHost.clear();
    m_arrived.wakeAll();
}

bool EmulatedSerialPort::Open()
{
    QMutexLocker lock(&m_mutex);
    m_open = m_plugged;
    return m_open;
}

bool EmulatedSerialPort::OpenPort(const QString& name)
{
    QMutexLocker lock(&m_mutex);
    m_open = m_plugged && name == m_name;
    return m_open;
}

bool EmulatedSerialPort::IsOpen() const
{
    QMutexLocker lock(&m_mutex);
    return m_open;
}

bool EmulatedSerialPort::SetParams(int baud, int parity, int dataBits, int stopBits)
{
    QMutexLocker lock(&m_mutex);
    const LineSettings line{baud, parity, dataBits, stopBits};
    m_settings.append(line);
    if (m_refuseSettings || !m_plugged)
        return false;
    // Reached only for accepted settings, so the current line keeps its previous values after a
    // refusal.
    m_line = line;
    return true;
}

void EmulatedSerialPort::ClosePort()
{
    QMutexLocker lock(&m_mutex);
    m_open = false;
}

QString EmulatedSerialPort::GetPortName() const
{
    return m_name;
}

QString EmulatedSerialPort::GetDescription() const
{
    return m_description;
}

void EmulatedSerialPort::PurgeRx()
{
    QMutexLocker lock(&m_mutex);
    ++m_purges;
    m_toHost.clear();
}

bool EmulatedSerialPort::ReadData(void* buffer, int length, int* received, int timeoutMs)
{
    QMutexLocker lock(&m_mutex);
    if (received)
        *received = 0;
    // QDeadlineTimer takes -1 as forever; the clamp turns a negative timeout into an immediate
    // poll.
    QDeadlineTimer deadline(std::max(0, timeoutMs));
    // A wake-up does not prove that data is there, so the condition is tested again, against the
    // same deadline for the whole call.
    while (m_plugged && m_toHost.isEmpty() && !deadline.hasExpired())
        m_arrived.wait(&m_mutex, deadline);
    if (!m_plugged || length < 0 || (length > 0 && !buffer))
        return false;
    const int n = std::min(length, int(m_toHost.size()));
    if (n > 0)
        std::memcpy(buffer, m_toHost.constData(), size_t(n));
    // A short read leaves the rest queued: 10 waiting bytes read with length 4 leave 6. A timeout
    // takes nothing and still returns true, with zero received.
    m_toHost.remove(0, n);
    if (received)
        *received = n;
    return true;
}

bool EmulatedSerialPort::WriteData(const void* buffer, int length)
{
    Peer peer;
    QByteArray written;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_plugged || m_failWrites || length < 0 || (length > 0 && !buffer))
            return false;
        written = QByteArray(static_cast<const char*>(buffer), length);
        m_fromHost.append(written);
        // The peer is copied under the lock and called after it. A peer that answers through
        // SendToHost locks this same non-recursive mutex and would deadlock otherwise.
        peer = m_peer;
    }
    if (peer)
        peer(written);
    return true;
}

bool EmulatedSerialPort::StartRecvThread(ISerialPortEvents* sink)
{
    // Ends an earlier receiver before the mutex is taken, because joining it needs the mutex to be
    // free. This happens even when the new sink is then rejected.
    StopRecvThread();
    QMutexLocker lock(&m_mutex);
    if (!sink || !m_plugged)
        return false;
    m_sink = sink;
    // StopRecvThread leaves this flag set, and the new loop would exit at once without the reset.
    m_stopReceiving = false;
    m_receiver = std::thread([this] { ReceiveLoop(); });
    return true;
}

bool EmulatedSerialPort::StopRecvThread()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stopReceiving = true;
        m_arrived.wakeAll();
    }
    // Joined outside the lock, since the loop must take the mutex to see the stop flag.
    if (m_receiver.joinable())
        m_receiver.join();
    QMutexLocker lock(&m_mutex);
    // Cleared only after the join, so the loop does not meet a null sink.
    m_sink = nullptr;
    return true;
}

void EmulatedSerialPort::ReceiveLoop()
{
    QMutexLocker lock(&m_mutex);
    while (!m_stopReceiving) {
        if (!m_plugged) {
            // The error is reported once and the loop ends; the thread still has to be joined by
            // StopRecvThread.
            ISerialPortEvents* sink = m_sink;
            lock.unlock();
            sink->OnPortError(ISerialPortEvents::kReceiveFailed);
            return;
        }
        if (m_toHost.isEmpty()) {
            m_arrived.wait(&m_mutex, 100);
            continue;
        }
        // Takes everything queued as one block. Bytes arriving during the callback collect in
        // m_toHost for the next turn.
        const QByteArray bytes = m_toHost;
        m_toHost.clear();
        ISerialPortEvents* sink = m_sink;
        lock.unlock();
        sink->OnRecvData(bytes.constData(), bytes.size());
        lock.relock();
    }
}
