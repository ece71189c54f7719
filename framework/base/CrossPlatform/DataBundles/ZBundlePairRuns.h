#pragma once

#include "DataStore/Values/ZDataCodes.h"

#include <QString>
#include <QUuid>

#include <vector>

class ZDataBundle;
class ZDataInput;

// The runs behind a bundle's X and Y columns (inputs 0 and 1): a new
// data-table run for both, scope snapshots of their aligned rows, and the
// current data-table run deleted and brought back.
class ZBundlePairRuns
{
public:
    static constexpr int XInput = 0;
    static constexpr int YInput = 1;

    // Serves the bundle it is made for; the bundle owns it.
    explicit ZBundlePairRuns(ZDataBundle& bundle);
    ZBundlePairRuns(const ZBundlePairRuns&) = delete;
    ZBundlePairRuns& operator=(const ZBundlePairRuns&) = delete;

    // The format with "%1" replaced by the run's name and "%2" by the
    // number, in one pass: a run name holding "%2" stays as it is, and a
    // format without them is no error.
    static QString FillName(const QString& format, const QString& runName, int number);

    // A new data-table run for the columns: the Y measurement (and a
    // dependent X measurement) make a data set of one id, named and numbered
    // by the repository; the inputs move to it. Nothing unless Y (and an X
    // that is not independent) is a measurement.
    void NewDataSetPair(bool independentX);
    // Copies of the aligned rows of each column that is not a time, index or
    // frequency column, as scope snapshots of its measurement; in the name
    // "%1" is the Y run's name and "%2" the snapshot's number. id receives the
    // last copy's id (null when none was made). NoDataConnection without a
    // run or rows to copy, InvalidOperation when no column was copied.
    ZData::DataError CreateSnapshot(QUuid& id, const QString& nameFormat);

    // Deletes the Y column's current data-table run (kept for undo):
    // NoDataConnection without two data-set inputs, InvalidOperation outside
    // a data table, UnitializedStorage when Y is not a sensor column.
    ZData::DataError DeleteCurrentDataSet();
    // Brings back the newest run that DeleteCurrentDataSet deleted.
    void RestoreDeletedDataSet();
    int GetDeletedDataSetCount() const { return int(m_deletedDataSets.size()); }
    // A run whose deletion became final can no longer be restored.
    void ForgetDeletedDataSet(const QUuid& id);

private:
    // One column's snapshot of the aligned rows; its id into id.
    ZData::DataError SnapshotInput(ZDataInput& input, const QString& name, int number, QUuid& id) const;

    ZDataBundle& m_bundle;
    std::vector<QUuid> m_deletedDataSets;
};
