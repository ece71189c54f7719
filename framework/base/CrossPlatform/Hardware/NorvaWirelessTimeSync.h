#pragma once

#include <QVector>
#include <QtGlobal>

class INorvaInterface;

// Keeps the wireless sensors' clocks in step with the computer's. Once any
// sensor that has its driver was last synchronised longer ago than the
// interval, all such sensors are synchronised again together; when a
// synchronisation was started and no sensor is at it any more, its end is
// due to be reported, once. Interfaces that are not wireless sensors are
// passed over. Times are milliseconds on the manager's monotonic clock.
//
// Threads: whichever thread rescans (under the manager's sampling lock).
class NorvaWirelessTimeSync
{
public:
    explicit NorvaWirelessTimeSync(qint64 intervalMs);
    NorvaWirelessTimeSync(const NorvaWirelessTimeSync&) = delete;
    NorvaWirelessTimeSync& operator=(const NorvaWirelessTimeSync&) = delete;

    struct Step
    {
        // A synchronisation started earlier has ended: report it.
        bool ended = false;
        // A sensor is due: start a synchronisation now.
        bool due = false;
    };
    // What the rescan at now has to do about the listed interfaces.
    Step Check(const QVector<INorvaInterface*>& interfaces, qint64 now);
    // Starts the synchronisation of every wireless sensor that has its driver.
    void Start(const QVector<INorvaInterface*>& interfaces, qint64 now);
    // A synchronisation was started and its end not yet reported.
    bool IsPending() const { return m_pending; }

private:
    const qint64 m_intervalMs;
    bool m_pending = false;
};
