/*
 * Check works out what a rescan has to do and Start does the synchronising. The two are linked by
 * m_pending, which Start sets and Check clears, so one start yields one reported end. Check never
 * starts anything itself; the caller acts on due.
 */
#include "Hardware/NorvaWirelessTimeSync.h"

#include "Hardware/IBLEInterface.h"
#include "Hardware/INorvaInterface.h"

NorvaWirelessTimeSync::NorvaWirelessTimeSync(qint64 intervalMs) : m_intervalMs(intervalMs) {}

NorvaWirelessTimeSync::Step NorvaWirelessTimeSync::Check(const QVector<INorvaInterface*>& interfaces,
                                                         qint64 now)
{
    Step step;
    bool syncing = false;
    for (INorvaInterface* hardwareInterface : interfaces) {
        const auto* wireless = dynamic_cast<const IBLEInterface*>(hardwareInterface);
        if (!wireless)
            continue;
        // A sensor without a driver still counts here, although it can never make a
        // synchronisation due.
        syncing = syncing || wireless->IsTimeSyncing();
        // A sensor without its driver cannot be synchronised; counting it as
        // due would restart the synchronisation of all the others on every
        // rescan.
        if (hardwareInterface->GetBLEDriver() && now - wireless->GetLastTimeSync() > m_intervalMs)
            step.due = true;
    }
    // The end is inferred from no listed sensor being busy, so a Start that found nothing to
    // synchronise is also reported as ended by the next Check.
    if (m_pending && !syncing) {
        m_pending = false;
        step.ended = true;
    }
    return step;
}

void NorvaWirelessTimeSync::Start(const QVector<INorvaInterface*>& interfaces, qint64 now)
{
    for (INorvaInterface* hardwareInterface : interfaces) {
        auto* wireless = dynamic_cast<IBLEInterface*>(hardwareInterface);
        if (wireless && hardwareInterface->GetBLEDriver())
            wireless->StartTimeSync(now);
    }
    m_pending = true;
}
