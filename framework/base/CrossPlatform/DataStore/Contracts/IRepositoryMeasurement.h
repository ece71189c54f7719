#pragma once

#include <QList>
#include <QUuid>
#include <cstdint>

class ZDataSet;
class ZDataValue;

namespace ZData {

class IDataControl;
class IDataMeasurement;
class IDataReplayControl;
class ZDataReplayTimeUpdatedEventArgs;

// What the repository drives on a measurement's implementation object: its
// data sets by id, their deletion and undeletion, the deferral of its
// data-set events and the recording operations of a run. The last group has
// no counterpart in the measurement base and serves the repository's run
// control alone: the stop request of a collection, the replay clock's moves
// and a changed sampling rate. GUI thread.
class IRepositoryMeasurement
{
public:
    virtual ~IRepositoryMeasurement() = default;

    virtual ZDataSet* GetDataSet(const QUuid& dataSetId) const = 0;
    virtual ZDataSet* FindDataSet(int32_t dataGroup, int32_t dataGroupNumber) const = 0;
    // The most recently deleted data set of that id kept for undo, or null.
    virtual ZDataSet* GetDeletedDataSet(const QUuid& dataSetId) const = 0;
    // Takes the data set out: kept for undo, or destroyed after its deleted
    // event. The reason is the caller's and passes through to the kinds.
    virtual void DeleteDataSet(const QUuid& dataSetId, bool canUndelete, int32_t reason) = 0;
    virtual void UndeleteDataSet(const QUuid& dataSetId) = 0;
    // While deferred, data-set added, deleted and undeleted events are
    // queued; the flush raises them in queue order.
    virtual void DeferDataSetEvents() = 0;
    virtual void FlushDataSetEvents() = 0;
    // The data control of a calculation; null for other kinds.
    virtual IDataControl* GetDataControl() = 0;

    // A run starts: the run's data set is made and recorded into. Answers the
    // recording state, 0 when no data set was made.
    virtual int32_t BeginRecording(const QUuid& dataSetId, int32_t dataGroup, int32_t dataGroupNumber,
                                   int32_t recordingState, double startTime, bool startSet, double stopValue,
                                   bool collecting) = 0;
    // Recording continues into an existing data set.
    virtual void SetRecordingDataSet(const QUuid& dataSetId, int32_t recordingState) = 0;
    // A triggered run: the time and value of its start and its stop value.
    virtual void SetRecordingState(double time, double value, int32_t recordingState, double stopValue) = 0;
    // A sample entered by hand; a ZData::DataError code.
    virtual int32_t SetRecordingValue(int32_t index, const ZDataValue& value) = 0;
    virtual void ClearRecordingState(double stopValue) = 0;
    // Opens the run's data set for samples entered one at a time.
    virtual void UpdateRecordingState(const QUuid& dataSetId, int32_t dataGroup, int32_t dataGroupNumber,
                                      int32_t recordingState) = 0;
    virtual void EndRecording() = 0;
    // A replay of the data set, driven by the replay clock.
    virtual void BeginPreview(const QUuid& dataSetId, IDataReplayControl* source) = 0;
    virtual void EndPreview() = 0;

    // The ids of the data sets kept for undo.
    virtual QList<QUuid> GetDeletedDataSetIDs() const = 0;
    // Whether the measurement takes part in the collection in progress, and
    // whether its data set has reached the collection's stop value.
    virtual bool IsTakingPart() const = 0;
    virtual bool HasReachedStop() const = 0;
    virtual void ReplayTimeUpdated(ZDataReplayTimeUpdatedEventArgs& args) = 0;
    virtual void NotifySamplingRateChanged(bool rebase) = 0;
};

} // namespace ZData
