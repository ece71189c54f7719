/*
 * Sends the sync commands and derives a clock offset from the responses they bring. SyncEvents
 * clears the running figures and requests a burst; OnResponse then folds in one difference per
 * response and publishes the offset when the closing one arrives. The remaining commands are plain
 * exchanges whose replies must have the exact expected length.
 */
#include "Transports/NorvaBLETimeSync.h"

#include "Foundation/Timers/ZStopwatch.h"
#include "Transports/NorvaBLEDriver.h"

#include <QByteArray>
#include <QMutexLocker>

#include <cmath>

namespace {

enum SyncCommand : int
{
    kSyncStartScan = 46,
    kSyncStopScan = 47,
    kSyncEvents = 48,
    kSyncReadSysTimestamp = 50,
    kSyncReadScanTimestamps = 51,
};

constexpr int kSyncWaitMs = 1000;

quint32 SyncLe32(const quint8* bytes)
{
    return quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24;
}

const quint8* SyncBytesOf(const QByteArray& bytes)
{
    return reinterpret_cast<const quint8*>(bytes.constData());
}

} // namespace

NorvaBLETimeSync::NorvaBLETimeSync(NorvaBLEDriver& driver, const IMonotonicClock* clock)
    : m_driver(driver), m_clock(clock)
{
}

bool NorvaBLETimeSync::SyncStartScan(const QString& name)
{
    const QByteArray payload = name.toUtf8();
    return m_driver.Exchange(0, kSyncStartScan, SyncBytesOf(payload), payload.size(), true, kSyncWaitMs);
}

bool NorvaBLETimeSync::SyncStopScan()
{
    return m_driver.Exchange(0, kSyncStopScan, nullptr, 0, true, kSyncWaitMs);
}

bool NorvaBLETimeSync::SyncEvents(int a, quint32 b, quint32 c)
{
    {
        // The reset comes before the send because responses arrive on another thread and could
        // otherwise be wiped out. A masked difference lies between 0 and 2047, so 0 and 1000000
        // both give way to the first one.
        QMutexLocker lock(&m_mutex);
        m_offset = -1;
        m_maximum = 0;
        m_minimum = 1000000;
    }
    QByteArray payload;
    payload.append(char(a));
    for (const quint32 value : {b, c}) {
        for (int shift = 0; shift < 32; shift += 8)
            payload.append(char((value >> shift) & 0xFF));
    }
    return m_driver.SendGenericData(0, kSyncEvents, SyncBytesOf(payload), payload.size(), false, kSyncWaitMs);
}

bool NorvaBLETimeSync::SyncReadSysTimestamp(quint32& a, quint32& b)
{
    QByteArray response;
    if (!m_driver.Exchange(0, kSyncReadSysTimestamp, nullptr, 0, true, kSyncWaitMs, &response) ||
        response.size() != 8)
        return false;
    a = SyncLe32(SyncBytesOf(response));
    b = SyncLe32(SyncBytesOf(response) + 4);
    return true;
}

// Sends command 51, or 52 when second is true. The four values are appended, so whatever the list
// already holds stays; on failure it is unchanged.
bool NorvaBLETimeSync::SyncReadScanTimestamps(bool second, QVector<quint32>& list)
{
    QByteArray response;
    if (!m_driver.Exchange(0, kSyncReadScanTimestamps + (second ? 1 : 0), nullptr, 0, true, kSyncWaitMs,
                           &response) ||
        response.size() != 16)
        return false;
    for (int i = 0; i < 4; ++i)
        list.append(SyncLe32(SyncBytesOf(response) + 4 * i));
    return true;
}

bool NorvaBLETimeSync::OnResponse(const quint8* bytes)
{
    const ZStopwatch stopwatch(m_clock);
    // The host time is taken before the lock, so waiting for the mutex does not distort the
    // difference.
    const quint32 host = quint32(qint64(std::floor(stopwatch.NowMs() + 0.5)));
    const quint32 device = SyncLe32(bytes + 2) / 100u;
    // The mask keeps the difference right when the 11-bit clock wraps: device 5 and host 2040 give
    // 13, not -2035.
    const int d = int((device - host) & 0x7FFu);
    QMutexLocker lock(&m_mutex);
    m_maximum = qMax(m_maximum, d);
    m_minimum = qMin(m_minimum, d);
    // A nonzero sequence byte means more responses follow, so GetOffset keeps returning -1 until
    // the closing one.
    if (bytes[1] != 0)
        return false;
    m_offset = m_maximum;
    return true;
}
