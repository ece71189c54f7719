/*
 * Declares the abstract calls that start, feed, end, delete and bring back runs; it holds no
 * state. Runs are addressed either by data group and run number or by a QUuid, snapshots by data
 * group and data set id. Live, logged, manual, logged manual and replayed data have a begin call
 * and a matching end call apiece. ZDataRepository hands itself out as this interface from its
 * static RunControl().
 */
#pragma once

#include "DataStore/Repository/ZManualSamplingTarget.h"

#include <QString>
#include <QUuid>
#include <vector>

// A forward declaration is enough because the value is passed by reference; code that creates or
// reads one includes the full type itself.
class ZDataValue;

namespace Zuzer {
class ISensor;
}

namespace ZData {

class IDataReplayControl;
class IDataTimer;

// The run-control side of the data repository: runs and data collection
// across all columns. The experiment control drives runs only through it;
// every operation runs on the GUI thread and raises its events before it
// returns. Refused calls return without effect and without an event.
class IRepositoryRunControl
{
public:
    // Virtual, so that deleting an implementation through this interface runs the implementation's
    // own destructor.
    virtual ~IRepositoryRunControl() = default;

    virtual void DeleteRun(int dataGroup, int runNumber, bool keepForUndo, int columnFlag) = 0;
    virtual void UndeleteRun(const QUuid& runId) = 0;
    virtual void DeleteRunById(const QUuid& runId, int columnFlag) = 0;
    virtual bool RunExists(int dataGroup, int groupNumber) const = 0;
    virtual bool RunHasData(int dataGroup, int groupNumber) const = 0;
    virtual void DeleteRunByIdKeep(const QUuid& runId, bool keepForUndo, int columnFlag) = 0;
    virtual void RestoreRun(const QUuid& runId) = 0;
    virtual void DeleteSnapshot(int dataGroup, const QUuid& dataSetId, bool keepForUndo) = 0;
    virtual void UndeleteSnapshot(int dataGroup, const QUuid& dataSetId) = 0;
    virtual void DiscardSnapshot(int dataGroup, const QUuid& dataSetId) = 0;
    // startSet travels beside startTime because 0.0 is a valid time and could not also mean that
    // no start was given. ZDataCollectionState keeps the same three values and begins with
    // startSet false and a stopTime of DBL_MAX, which no sample time exceeds.
    virtual void BeginDataCollection(int dataGroup, int runNumber, const QString& runName, int samplingMode,
                                     double startTime, bool startSet, double stopTime) = 0;
    virtual void ResumeDataCollection(int runNumber) = 0;
    virtual void StartTriggeredRun(double triggerTime, double preTriggerDuration) = 0;
    // A ZData::DataError code.
    virtual int SetManualSampleValue(const ZManualSamplingTarget& target, const ZDataValue& value) = 0;
    virtual void EndDataCollection() = 0;
    virtual void BeginLoggedDataCollection(const std::vector<Zuzer::ISensor*>& sensors, int runNumber,
                                           const QString& runName) = 0;
    virtual void EndLoggedDataCollection() = 0;
    virtual void BeginManualSampling(int dataGroup, int runNumber, const QString& runName,
                                     int samplingMode) = 0;
    virtual void EndManualSampling() = 0;
    virtual void BeginLoggedManualDataCollection(const std::vector<Zuzer::ISensor*>& sensors, int runNumber,
                                                 const QString& runName) = 0;
    virtual void EndLoggedManualDataCollection() = 0;
    virtual void DefineRun(int dataGroup, int runNumber, const QString& runName) = 0;
    virtual void SetManualSamplingTarget(const ZManualSamplingTarget& target) = 0;
    virtual void SetManualSamplingTargets(const ZManualSamplingTargets& targets) = 0;
    virtual ZManualSamplingTarget GetManualSamplingTarget() const = 0;
    virtual ZManualSamplingTargets GetManualSamplingTargets() const = 0;
    virtual void NotifySamplingRateChanged() = 0;
    virtual void SetStopTime(double stopTime) = 0;
    virtual IDataReplayControl* GetReplayControl() const = 0;
    virtual void BeginReplay(int dataGroup, int runNumber) = 0;
    virtual void EndReplay() = 0;
    virtual IDataTimer* GetDataTimer() const = 0;
};

} // namespace ZData
