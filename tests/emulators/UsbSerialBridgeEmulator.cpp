/*
 * Plays the device end of a USB serial line in memory. Bytes the host writes go into a record and
 * on to a peer callback; the peer answers through SendToHost, and bulk reads drain that queue.
 * Vendor requests set the line speed, empty the buffers or report the transmit count, and are
 * logged before a planned fault can reject them. One mutex guards the state, and a wait condition
 * lets a bulk read sleep until SendToHost or Unplug wakes it.
 */
#include "emulators/UsbSerialBridgeEmulator.h"

#include "emulators/DetachedCopy.h"

#include "Transports/UsbTransportConfig.h"

#include <QMutexLocker>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kBridgeDataOut = 0x02;
constexpr int kBridgeDataIn = 0x82;
// How long an empty bulk read waits for bytes, as a real pipe time-out would.
constexpr int kEmptyReadWaitMs = 5;

} // namespace

UsbSerialBridgeEmulator::UsbSerialBridgeEmulator() = default;

UsbSerialBridgeEmulator::~UsbSerialBridgeEmulator() = default;

void UsbSerialBridgeEmulator::SetPeer(Peer peer)
{
    QMutexLocker lock(&m_mutex);
    m_peer = std::move(peer);
}

void UsbSerialBridgeEmulator::SendToHost(const QByteArray& bytes)
{
    QMutexLocker lock(&m_mutex);
    m_toHost.append(bytes);
    m_dataForHost.wakeAll();
}

int UsbSerialBridgeEmulator::GetPendingToHost() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_toHost.size());
}

QByteArray UsbSerialBridgeEmulator::GetWrittenByHost() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_fromHost);
}

void UsbSerialBridgeEmulator::FailRequests(int request, int count)
{
    QMutexLocker lock(&m_mutex);
    m_failures.append({request, count});
}

void UsbSerialBridgeEmulator::FailBulkReads(int count)
{
    QMutexLocker lock(&m_mutex);
    m_failedReads = count;
}

void UsbSerialBridgeEmulator::SetPendingTransmit(int count, int polls)
{
    QMutexLocker lock(&m_mutex);
    m_pendingTransmit = count;
    m_pendingPolls = polls;
}

void UsbSerialBridgeEmulator::SetMaxReadSize(int bytes)
{
    QMutexLocker lock(&m_mutex);
    m_maxReadSize = bytes;
}

void UsbSerialBridgeEmulator::Unplug()
{
    QMutexLocker lock(&m_mutex);
    m_plugged = false;
    m_dataForHost.wakeAll();
}

bool UsbSerialBridgeEmulator::IsPlugged() const
{
    QMutexLocker lock(&m_mutex);
    return m_plugged;
}

QVector<UsbSerialBridgeEmulator::Request> UsbSerialBridgeEmulator::GetRequests() const
{
    QMutexLocker lock(&m_mutex);
    return DetachedCopy(m_requests);
}

void UsbSerialBridgeEmulator::ClearRequests()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
}

int UsbSerialBridgeEmulator::GetBulkReadCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_bulkReads;
}

int UsbSerialBridgeEmulator::GetResetPipeCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_resets;
}

int UsbSerialBridgeEmulator::GetBaudRate() const
{
    QMutexLocker lock(&m_mutex);
    return m_baudRate;
}

int UsbSerialBridgeEmulator::GetDivisor() const
{
    QMutexLocker lock(&m_mutex);
    return m_divisor;
}

int UsbSerialBridgeEmulator::GetVendorId() const
{
    return UsbTransportConfig::GetMakerVendorId();
}

int UsbSerialBridgeEmulator::GetProductId() const
{
    return kProductId;
}

// The caller holds m_mutex. The first entry that matches the request, or has -1 as its code, is
// charged: after FailRequests(-1, 1) and FailRequests(17, 1), two requests 17 fail, the first of
// them on the -1 entry.
bool UsbSerialBridgeEmulator::TakeFailureLocked(int request)
{
    for (int i = 0; i < m_failures.size(); ++i) {
        QPair<int, int>& failure = m_failures[i];
        if (failure.first != -1 && failure.first != request)
            continue;
        // Removing the entry leaves the reference failure dangling, so nothing may use it before
        // the return.
        if (failure.second > 0 && --failure.second == 0)
            m_failures.remove(i);
        return true;
    }
    return false;
}

bool UsbSerialBridgeEmulator::VendorRequestIn(int request, int value, int, void* buffer, int length,
                                              int* transferred)
{
    QMutexLocker lock(&m_mutex);
    m_requests.append({true, request, value});
    // An unplugged bridge uses up no planned failure, but an unsupported request does, because its
    // code is checked after the fault.
    if (!m_plugged || TakeFailureLocked(request) || request != 23 || length < 0)
        return false;
    // Taken before the countdown, so that the last counted poll still reports it: a count of 5
    // with 2 polls answers 5, 5, 0.
    int pending = m_pendingTransmit;
    if (m_pendingPolls > 0 && --m_pendingPolls == 0)
        m_pendingTransmit = 0;
    // The count sits low byte first in bytes 2 and 3 (300 gives 0x2C, 0x01), so a host that asks
    // for 2 bytes gets none of it.
    const uchar status[4] = {0, 0, uchar(pending & 0xFF), uchar((pending >> 8) & 0xFF)};
    const int n = std::min(length, 4);
    std::memcpy(buffer, status, size_t(n));
    if (transferred)
        *transferred = n;
    return true;
}

bool UsbSerialBridgeEmulator::VendorRequestOut(int request, int value, int, const void*, int)
{
    QMutexLocker lock(&m_mutex);
    m_requests.append({false, request, value});
    if (!m_plugged || TakeFailureLocked(request))
        return false;
    switch (request) {
    case 16:
    case 19:
    case 22:
        return true;
    case 17:
        m_baudRate = value;
        m_divisor = 0;
        return true;
    case 18:
        m_divisor = value;
        // Whole-number division: divisor 26 gives 28846. Zero or less gives rate 0 instead of a
        // division by zero.
        m_baudRate = value > 0 ? 750000 / value : 0;
        return true;
    case 25:
        if (value & 2)
            m_fromHost.clear();
        if (value & 1)
            m_toHost.clear();
        return true;
    default:
        return false;
    }
}

bool UsbSerialBridgeEmulator::BulkReadRequest(int endpoint, void* buffer, int length, int* transferred)
{
    QMutexLocker lock(&m_mutex);
    ++m_bulkReads;
    if (transferred)
        *transferred = 0;
    if (!m_plugged || endpoint != kBridgeDataIn || length < 0)
        return false;
    if (m_failedReads != 0) {
        if (m_failedReads > 0)
            --m_failedReads;
        return false;
    }
    // The wait gives up m_mutex, which lets SendToHost or Unplug run, so the plug is checked again
    // afterwards. A time-out leaves the queue empty and the read succeeds with 0 bytes.
    if (m_toHost.isEmpty())
        m_dataForHost.wait(&m_mutex, kEmptyReadWaitMs);
    if (!m_plugged)
        return false;
    // What does not fit stays queued: with 5000 bytes waiting and the default limit, a read of
    // 4096 gets 2048 and leaves 2952.
    const int n = std::min({length, m_maxReadSize, int(m_toHost.size())});
    std::memcpy(buffer, m_toHost.constData(), size_t(n));
    m_toHost.remove(0, n);
    if (transferred)
        *transferred = n;
    return true;
}

bool UsbSerialBridgeEmulator::BulkWriteRequest(int endpoint, const void* data, int length, int* transferred)
{
    Peer peer;
    QByteArray written;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_plugged || endpoint != kBridgeDataOut || length < 0)
            return false;
        written = QByteArray(static_cast<const char*>(data), length);
        m_fromHost.append(written);
        // The callback is copied under the lock, so SetPeer may replace it while the call below
        // runs. Calling it with the lock held would deadlock in SendToHost.
        peer = m_peer;
    }
    if (transferred)
        *transferred = length;
    // The peer answers through SendToHost, outside the lock.
    if (peer)
        peer(written);
    return true;
}

bool UsbSerialBridgeEmulator::ResetPipe(int)
{
    QMutexLocker lock(&m_mutex);
    ++m_resets;
    return m_plugged;
}
