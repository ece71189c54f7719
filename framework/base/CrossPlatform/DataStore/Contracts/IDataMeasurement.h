#pragma once

#include <QList>
#include <QUuid>
#include <cfloat>
#include <cstdint>

class ZDataSet;
class ZDataValue;

namespace ZData {

class IDataControl;
class IDataReplayControl;
class ZDataReplayTimeUpdatedEventArgs;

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

    // Run control, driven by the repository for every run-tracking column.
    // Whether the column joins a collection or a run deletion.
    virtual bool TakesPartInCollection() const { return TracksRuns(); }
    virtual bool TakesPartInRunDeletion() const { return TracksRuns(); }
    // While held, data-set added, deleted and undeleted events are queued;
    // the release raises them in queue order.
    virtual void HoldDataSetEvents() = 0;
    virtual void ReleaseDataSetEvents() = 0;
    // Opens the run's data set.
    virtual void BeginRunCollection(const QUuid& runId, int dataGroup, int runNumber, int samplingMode,
                                    double startTime, bool startSet, double stopTime, bool live) = 0;
    virtual void BeginManualRunCollection(const QUuid& runId, int dataGroup, int runNumber,
                                          int samplingMode) = 0;
    virtual void ResumeRunCollection(const QUuid& runId, int samplingMode) = 0;
    virtual void StartTriggeredRecording(double triggerTime, double preTriggerDuration, int samplingMode,
                                         double stopTime) = 0;
    virtual void EndRunCollection(double stopTime) = 0;
    virtual void EndManualRunCollection() { EndRunCollection(DBL_MAX); }
    // Takes the run's data set out of the column: kept for undo or destroyed.
    virtual void DeleteRunDataSet(const QUuid& runId, bool keepForUndo, int columnFlag) = 0;
    virtual void UndeleteRunDataSet(const QUuid& runId) = 0;
    // The data set of that id kept for undo, or null.
    virtual ZDataSet* DeletedDataSet(const QUuid& runId) const = 0;
    virtual void BeginRunReplay(const QUuid& runId, IDataReplayControl* control) = 0;
    virtual void ReplayTimeUpdated(ZDataReplayTimeUpdatedEventArgs&) {}
    // A manually entered sample; a ZData::DataError code.
    virtual int EnterManualSample(int index, const ZDataValue& value) = 0;
    virtual void NotifySamplingRateChanged(bool rebase) = 0;
};

} // namespace ZData
