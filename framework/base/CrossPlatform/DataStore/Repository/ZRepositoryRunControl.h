#pragma once

#include "DataStore/Repository/IRepositoryRunControl.h"
#include "DataStore/Repository/ZDataCollectionState.h"
#include "DataStore/Repository/ZRepositorySourceList.h"
#include "DataStore/Repository/ZRunParameterWriter.h"
#include "DataStore/Repository/ZStorageFailureReport.h"
#include "Foundation/Events/ZEventHandlerHost.h"

#include <functional>
#include <memory>
#include <vector>

class QDateTime;
class SurrogateTimeSync;
class ZDataRepository;

namespace ZData {
class IRepositoryMeasurement;
class IVideoDataSource;
class ZDataReplayTimeUpdatedEventArgs;
} // namespace ZData

// The repository's run control: runs opened, fed, closed, replayed, deleted
// and restored across every column at once, the record of the collection in
// progress, and the once-per-collection report of a storage failure (made by
// its ZStorageFailureReport); its ZRunParameterWriter writes the runs'
// parameters. The repository carries out IRepositoryRunControl through it;
// the collection, manual-target and error events it raises are the
// repository's, with the repository as their sender. GUI thread.
class ZRepositoryRunControl : public ZData::IRepositoryRunControl, public ZEventHandlerHost
{
public:
    ZRepositoryRunControl(ZDataRepository& repository, const ZRepositorySourceList& sources);
    ZRepositoryRunControl(const ZRepositoryRunControl&) = delete;
    ZRepositoryRunControl& operator=(const ZRepositoryRunControl&) = delete;
    ~ZRepositoryRunControl() override;

    // Storage failures are reported from Start to Shutdown (the repository's).
    void Start();
    void Shutdown();
    // The first steps of a shutdown or reset: a pending storage-failure report
    // cancelled, the collection in progress ended and its record cleared.
    void Teardown();
    // The stand-in time source of a manual sampling goes (out of the data
    // timer); the record stays. For a repository that is going away.
    void DiscardTimeSync();

    // IRepositoryRunControl
    void DeleteRun(int dataGroup, int runNumber, bool keepForUndo, int columnFlag) override;
    void UndeleteRun(const QUuid& runId) override;
    void DeleteRunById(const QUuid& runId, int columnFlag) override;
    bool RunExists(int dataGroup, int groupNumber) const override;
    bool RunHasData(int dataGroup, int groupNumber) const override;
    void DeleteRunByIdKeep(const QUuid& runId, bool keepForUndo, int columnFlag) override;
    void RestoreRun(const QUuid& runId) override { UndeleteRun(runId); }
    void DeleteSnapshot(int dataGroup, const QUuid& dataSetId, bool keepForUndo) override;
    void UndeleteSnapshot(int dataGroup, const QUuid& dataSetId) override;
    void DiscardSnapshot(int dataGroup, const QUuid& dataSetId) override
    {
        DeleteSnapshot(dataGroup, dataSetId, false);
    }
    void BeginDataCollection(int dataGroup, int runNumber, const QString& runName, int samplingMode,
                             double startTime, bool startSet, double stopTime) override;
    void ResumeDataCollection(int runNumber) override;
    void StartTriggeredRun(double triggerTime, double preTriggerDuration) override;
    int SetManualSampleValue(const ZData::ZManualSamplingTarget& target, const ZDataValue& value) override;
    void EndDataCollection() override;
    void BeginLoggedDataCollection(const std::vector<Zuzer::ISensor*>& sensors, int runNumber,
                                   const QString& runName) override;
    void EndLoggedDataCollection() override { EndDataCollection(); }
    void BeginManualSampling(int dataGroup, int runNumber, const QString& runName, int samplingMode) override;
    void EndManualSampling() override;
    void BeginLoggedManualDataCollection(const std::vector<Zuzer::ISensor*>& sensors, int runNumber,
                                         const QString& runName) override;
    void EndLoggedManualDataCollection() override { EndDataCollection(); }
    void DefineRun(int dataGroup, int runNumber, const QString& runName) override;
    void SetManualSamplingTarget(const ZData::ZManualSamplingTarget& target) override;
    void SetManualSamplingTargets(const ZData::ZManualSamplingTargets& targets) override;
    ZData::ZManualSamplingTarget GetManualSamplingTarget() const override;
    ZData::ZManualSamplingTargets GetManualSamplingTargets() const override
    {
        return m_collection.manualTargets;
    }
    void NotifySamplingRateChanged() override;
    void SetStopTime(double stopTime) override { m_collection.stopTime = stopTime; }
    ZData::IDataReplayControl* GetReplayControl() const override;
    void BeginReplay(int dataGroup, int runNumber) override;
    void EndReplay() override;
    ZData::IDataTimer* GetDataTimer() const override;

    bool IsCollecting() const { return m_collection.samplingMode != 0; }
    int GetSamplingMode() const { return m_collection.samplingMode; }
    bool IsReplayChanging() const { return m_replayChanging; }
    const ZData::ZDataCollectionState& GetCollectionState() const { return m_collection; }
    void SetCollectionState(const ZData::ZDataCollectionState& state) { m_collection = state; }

    // Writes a new user run's parameters for the hardware's current sensors;
    // an empty name becomes "!Run <number>!".
    void NextRunName(const QUuid& runId, int runNumber, const QString& name);
    // Passes the time of a manual sample on through the stand-in time source.
    void UpdateManualSampleTime(const ZDataValue& time);
    // Called by a column whose data set reached the stop time: once every
    // column taking part has, the data timer stops.
    void NotifyColumnReachedStop();
    // Stops a column that leaves the collection in progress, as its kind of
    // collection ends a column.
    void StopColumn(ZData::IRepositoryMeasurement& column);
    // A column that returns during a replay joins it; nothing otherwise.
    void JoinReplay(ZData::IRepositoryMeasurement& column);
    // A column's data set could not grow its storage: reported once per
    // collection as RepositoryError code 1, from the event loop 1 ms later.
    void ReportStorageFailure();

private:
    std::vector<ZData::IRepositoryMeasurement*> RunTrackingColumns(bool includeSoftDeleted) const;
    std::vector<ZData::IVideoDataSource*> VideoSources() const;
    ZData::IRepositoryMeasurement* MasterColumn(ZRepositorySourceList::BuiltIn which) const;
    void Hold(ZData::IRepositoryMeasurement* column);
    void ReleaseHeldEvents();
    // Opens a collection on its columns, each held: the master time and
    // date-time columns through openMaster, then every other live run-tracking
    // column that takes part through openColumn. The data timer's own column
    // is left to the caller, which opens it last; answers it (null if none).
    ZData::IRepositoryMeasurement*
    OpenCollectionColumns(const std::function<void(ZData::IRepositoryMeasurement&)>& openMaster,
                          const std::function<void(ZData::IRepositoryMeasurement&)>& openColumn);
    // The shared opening of every collection: the failure report rearmed, the
    // run parameters written with the sample rates of the sensors (null: the
    // hardware's connected ones) and the collection record filled; answers
    // the run id. Data groups other than runs get a new id and no parameters.
    QUuid OpenCollection(const std::vector<Zuzer::ISensor*>* sensors, int dataGroup, int runNumber,
                         const QString& runName, int samplingMode, double startTime, bool startSet,
                         double stopTime, int collectionKind);
    // The record of a collection opening in that mode; its kind stays.
    void Record(int samplingMode, const QUuid& runId, int dataGroup, double startTime, bool startSet,
                double stopTime);
    std::vector<Zuzer::ISensor*> ConnectedSensors() const;
    // One of the collection's run times; only a run of the run data group has them.
    void WriteRunTime(const QUuid& parameterId, const QDateTime& time);
    void BeginLoggedCollection(const std::vector<Zuzer::ISensor*>& sensors, int runNumber,
                               const QString& runName, bool manual);
    // Opens the run on the live sensor columns of the given sensors, in the
    // sensors' order, each held.
    void BeginLoggedColumns(const std::vector<Zuzer::ISensor*>& sensors, bool manual, int runNumber,
                            const QUuid& runId);
    // Closes the collection in progress, if any: its record goes idle, the
    // stand-in time source goes, endColumns ends the columns' runs (their
    // events held until it returns) and the stop event is raised. The run's
    // stop time is written and the run forgotten either way.
    void CloseCollection(const std::function<void()>& endColumns);
    // Whether a live sensor or video-analysis column holds a data set of the
    // run (one holding samples, with withData), or a video holds the run.
    bool HoldsRun(int dataGroup, int groupNumber, bool withData) const;
    void DeleteRunWithId(const QUuid& runId, bool keepForUndo, int columnFlag);
    void RaiseCollectionEvent(bool started, bool resumed);
    void OnReplayTimeUpdated(ZData::IDataReplayControl& sender, ZData::ZDataReplayTimeUpdatedEventArgs& args);
    // RepositoryError code 1, when it has subscribers.
    void RaiseStorageFailure();

    ZDataRepository& m_repository;
    const ZRepositorySourceList& m_sources;
    ZData::ZDataCollectionState m_collection;
    bool m_replayChanging = false;
    std::vector<ZData::IRepositoryMeasurement*> m_heldColumns;
    ZData::IDataReplayControl* m_replaySubscription = nullptr;
    // The stand-in time source of the manual sampling in progress; null otherwise.
    std::unique_ptr<SurrogateTimeSync> m_timeSync;
    ZRunParameterWriter m_parameters;
    ZStorageFailureReport m_storageFailure;
};
