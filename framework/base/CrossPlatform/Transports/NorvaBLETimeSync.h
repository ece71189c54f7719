#pragma once

#include <QMutex>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <atomic>

class IMonotonicClock;
class NorvaBLEDriver;

// The time synchronisation of a wireless sensor: the sync commands (46-52)
// and what the sensor's sync responses (129) make of them. Each response
// carries the sensor's clock; its difference to the host's millisecond clock
// on the sensor's 11-bit clock is kept as a running maximum and minimum, and
// the burst's last response (sequence 0) fixes the offset at the maximum.
//
// The driver owns one. The commands run on the caller's thread (SyncEvents
// takes no driver mutex, as the periodic sync sends it between commands);
// OnResponse runs on the transport's thread. The mutex guards the running
// differences only.
class NorvaBLETimeSync
{
public:
    // clock: the host's time base (null: the system's monotonic clock).
    NorvaBLETimeSync(NorvaBLEDriver& driver, const IMonotonicClock* clock);

    bool SyncStartScan(const QString& name);
    bool SyncStopScan();
    // Forgets the last offset, then asks the sensor for a sync burst.
    bool SyncEvents(int a, quint32 b, quint32 c);
    bool SyncReadSysTimestamp(quint32& a, quint32& b);
    bool SyncReadScanTimestamps(bool second, QVector<quint32>& list);

    // A sync response of at least 6 bytes: true when it ended the burst.
    bool OnResponse(const quint8* bytes);
    // The largest device-minus-host difference of the last burst (ms on
    // the device's 11-bit clock), -1 before its last packet.
    int GetOffset() const { return m_offset; }

private:
    NorvaBLEDriver& m_driver;
    const IMonotonicClock* m_clock;
    QMutex m_mutex;
    std::atomic<int> m_offset{-1};
    int m_maximum = 0;
    int m_minimum = 1000000;
};
