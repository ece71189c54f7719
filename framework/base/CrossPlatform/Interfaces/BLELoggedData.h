#pragma once

#include <QByteArray>
#include <QPair>
#include <QVector>

class BLEInterface;
class NorvaPollContext;
class NorvaSensor;

namespace Zuzer {
class IMeasurement;
class ISensor;
} // namespace Zuzer

// The log of a wireless sensor that records on its own: starting and
// stopping it, how long its memory lasts, and downloading it into the
// sensors as if it had been sampled live. A view of the interface it serves,
// made for each call; GUI thread.
class BLELoggedData
{
public:
    explicit BLELoggedData(BLEInterface& owner) : m_owner(owner) {}

    static qint64 LoggingCapacity(qint64 memory, const QVector<QPair<int, double>>& recordsAndPeriods);
    qint64 EstimateLoggingCapacity(const QVector<double>& periods) const;
    bool StartDataLogging(const QVector<double>& periods, bool flag);
    bool StopDataLogging();
    bool ExportLoggedData(bool metaOnly);
    // HarvestDataProgress; a listener's cancel makes a read error pending.
    void RaiseHarvestProgress(int progress, bool finished, bool failed);

private:
    BLEInterface& m_owner;
};
