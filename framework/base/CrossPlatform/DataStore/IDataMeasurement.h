#pragma once

#include <QList>
#include <QUuid>
#include <cstdint>

class ZDataSet;

namespace ZData {

class IDataControl;

// The run side of a measurement column: its data sets and how a running
// collection is stopped in it. Measurement kinds implement it beside
// IDataSource; called on the GUI thread.
class IDataMeasurement
{
public:
    // DataSetCount flags: every live data set, or only those holding data.
    static constexpr int AllDataSets = 13;
    static constexpr int DataSetsWithData = 1;

    virtual ~IDataMeasurement() = default;

    // Whether the column keeps one data set per run.
    virtual bool TracksRuns() const = 0;
    virtual ZDataSet* DataSetById(const QUuid& id) const = 0;
    virtual int DataSetCount(int flags) const = 0;
    // The live data sets, in the column's order.
    virtual QList<ZDataSet*> GetDataSets() const = 0;
    // The data set of a data group and group number, or null.
    virtual ZDataSet* FindRunDataSet(int dataGroup, int groupNumber) const = 0;
    // The data sets kept for undo after a soft deletion of their runs.
    virtual QList<QUuid> GetKeptDataSetIds() const = 0;
    // The data-control interface of a calculation; null for other kinds.
    virtual IDataControl* GetDataControl() { return nullptr; }

    // Whether the column takes part in the collection in progress, and whether
    // its data set has reached the collection's stop time.
    virtual bool IsTakingPart() const = 0;
    virtual bool HasReachedStop() const = 0;

    // Stopping a column that leaves a running collection.
    virtual void EndManualSample() = 0;
    virtual void EndRunReplay() = 0;
    virtual void EndCurrentDataSet(uint32_t index, double stopTime) = 0;
};

} // namespace ZData
