#pragma once

// Keeps an independent column's own data sets in step with the data sets it
// follows: which runs the column has (one data set for each group and run its
// associations stand for, the standing run besides), dropping the others; the
// storage each one takes, evenly spaced when every source is a
// hardware-timed run whose period is a whole multiple of the finest one,
// explicit otherwise (replays and uneven sources), sized for the sources or
// for two seconds of samples; creating or updating each data set with its
// name, symbol, start time and live state; and refilling it from its sources.
// It keeps nothing of its own: the column's fields are used in place. Runs on
// the GUI thread, as the column's reactions do.

#include <QString>
#include <QUuid>

#include <cstdint>

class ZDataSet;
class ZIndependentMeasurement;

class ZIndependentDataSetSynchronizer
{
public:
    explicit ZIndependentDataSetSynchronizer(ZIndependentMeasurement& column) : m_column(column) {}

    // Every own data set made or dropped as the associations stand, then
    // refilled; nothing while the association update is held or the column
    // is torn down.
    void Synchronize();
    // The data set of the run made, or its stores replaced when its storage
    // changes (restart: explicit stores kept); nothing when no source decides.
    void CreateOrUpdate(const QUuid& id, int32_t dataGroup, int32_t runNumber, const QString& name,
                        bool restart);
    // Emptied and filled again from its sources.
    void Refill(const QUuid& id);
    // The smallest period of the own data sets (a primary column's standing
    // data set left out) if below 1e-8, else 1e-8; 1e-8 when one of them is
    // not evenly spaced.
    double GetFinestSamplePeriod() const;

    // Whether the larger of two periods is a whole multiple of the smaller.
    static bool IsWholeMultiple(double a, double b);
    static int32_t RunOf(const ZDataSet& dataSet);
    // The groups whose data sets are snapshots, named after their sources.
    static bool IsSnapshotGroup(int32_t group);

private:
    ZIndependentMeasurement& m_column;
};
