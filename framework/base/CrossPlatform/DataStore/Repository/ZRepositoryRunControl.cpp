/*
 * Opens, closes, deletes, restores and replays runs across the columns and videos of the
 * repository. One record, m_collection, holds the current run id, sampling mode, times and kind of
 * collection; the begin methods fill it before they touch a column, and the end methods clear its
 * run id last. Columns are held before they change, so their data set events wait until
 * ReleaseHeldEvents sends them in a fixed order, and only then is the started or stopped event
 * raised. Replay uses the same record but has its own begin and end and leaves the sampling mode
 * alone.
 */
#include "DataStore/Repository/ZRepositoryRunControl.h"

#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataReplayControl.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IDataTimer.h"
#include "DataStore/Contracts/IRepositoryMeasurement.h"
#include "DataStore/Contracts/IRepositorySource.h"
#include "DataStore/Contracts/ISensorMeasurement.h"
#include "DataStore/Contracts/IVideoDataSource.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ManualSamplingTargetsChangedEventArgs.h"
#include "DataStore/Repository/SurrogateTimeSync.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceKinds.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "DataStore/Values/ZDataCodes.h"
#include "Foundation/Process/ZExperimentUIDManager.h"
#include "HardwareInterfaces/IInterface.h"
#include "HardwareInterfaces/ISensor.h"
#include "HardwareInterfaces/IZuzer.h"

#include <QDateTime>
#include <QDebug>
#include <algorithm>
#include <cfloat>

using ZData::IDataSource;
using ZData::IRepositoryMeasurement;

namespace {

// The first two are sampling modes, the other four are kinds of collection. Their values overlap,
// 4 being both kPreStart and kReplay, so compare each only with its own field of m_collection.
constexpr int kContinuous = 1;
constexpr int kPreStart = 4;
constexpr int kLiveSampling = 1;
constexpr int kManualSampling = 2;
constexpr int kLoggedData = 3;
constexpr int kReplay = 4;

} // namespace

// The failure callback captures this, so the object must stay at its address while
// m_storageFailure can call back.
ZRepositoryRunControl::ZRepositoryRunControl(ZDataRepository& repository,
                                             const ZRepositorySourceList& sources)
    : m_repository(repository), m_sources(sources), m_storageFailure([this] { RaiseStorageFailure(); })
{
}

// Defined here, where SurrogateTimeSync is a complete type, because destroying m_timeSync needs
// it. Open collections are ended by Teardown, not here.
ZRepositoryRunControl::~ZRepositoryRunControl() = default;

// ---- the repository's lifetime ----

void ZRepositoryRunControl::Start()
{
    m_storageFailure.Start();
}

void ZRepositoryRunControl::Shutdown()
{
    m_storageFailure.Shutdown();
}

void ZRepositoryRunControl::Teardown()
{
    // A pending failure report is dropped first, so it cannot be raised while the columns are
    // being closed.
    m_storageFailure.Cancel();
    // Ends whatever is open, by the kind of collection.
    switch (m_collection.collectionKind) {
    // The kind keeps its value after such a collection has closed, so this can be reached with
    // nothing open; CloseCollection then leaves the columns alone.
    case kLiveSampling:
    case kLoggedData:
        EndDataCollection();
        break;
    case kManualSampling:
        EndManualSampling();
        break;
    case kReplay:
        EndReplay();
        break;
    default:
        break;
    }
    // A manual sampling whose record was replaced (a replay begun over it)
    // still has its stand-in time source registered with the data timer.
    m_timeSync.reset();
    // Back to a default record, so no run id, targets or kind are left over from before.
    m_collection = ZData::ZDataCollectionState();
}

void ZRepositoryRunControl::DiscardTimeSync()
{
    m_timeSync.reset();
}

// ---- columns ----

std::vector<IRepositoryMeasurement*> ZRepositoryRunControl::RunTrackingColumns(bool includeSoftDeleted) const
{
    // Returns a snapshot of pointers that the source list still owns. Callers can change the list
    // while they walk it, but must not destroy a column that is still to come. Soft-deleted
    // columns are wanted only by ResumeDataCollection.
    std::vector<IRepositoryMeasurement*> columns;
    for (const auto& source : m_sources) {
        if (!includeSoftDeleted && ZDataSourceKinds::IsDeleted(*source))
            continue;
        if (IRepositoryMeasurement* column = ZDataSourceKinds::Recorder(source.get()))
            columns.push_back(column);
    }
    return columns;
}

// Lists live videos only. Like RunTrackingColumns it is a snapshot of pointers it does not own.
std::vector<ZData::IVideoDataSource*> ZRepositoryRunControl::VideoSources() const
{
    std::vector<ZData::IVideoDataSource*> videos;
    for (const auto& source : m_sources) {
        if (ZDataSourceKinds::IsDeleted(*source))
            continue;
        if (ZData::IVideoDataSource* video = ZDataSourceKinds::Video(source.get()))
            videos.push_back(video);
    }
    return videos;
}

// Gives null when the built-in column is absent, deleted or does not record, so callers test the
// result.
IRepositoryMeasurement* ZRepositoryRunControl::MasterColumn(ZRepositorySourceList::BuiltIn which) const
{
    IDataSource* source = m_sources.GetBuiltIn(which);
    if (!source || ZDataSourceKinds::IsDeleted(*source))
        return nullptr;
    return ZDataSourceKinds::Recorder(source);
}

// Must come before the call that changes the column, or its events go out at once. A column held
// twice is listed once but told to defer twice, so a single flush has to end both.
void ZRepositoryRunControl::Hold(IRepositoryMeasurement* column)
{
    if (!column)
        return;
    if (std::find(m_heldColumns.begin(), m_heldColumns.end(), column) == m_heldColumns.end())
        m_heldColumns.push_back(column);
    column->DeferDataSetEvents();
}

void ZRepositoryRunControl::ReleaseHeldEvents()
{
    // Master time first, then master date-time, then the others in list order.
    std::vector<IRepositoryMeasurement*> order;
    // Deleted columns are not filtered out here or below: one that was deleted while held must
    // still send what it has kept back.
    for (auto master : {ZRepositorySourceList::MasterTime, ZRepositorySourceList::MasterDateTime}) {
        if (IRepositoryMeasurement* column = ZDataSourceKinds::Recorder(m_sources.GetBuiltIn(master)))
            order.push_back(column);
    }
    for (const auto& source : m_sources) {
        IRepositoryMeasurement* column = ZDataSourceKinds::Recorder(source.get());
        if (column && std::find(order.begin(), order.end(), column) == order.end())
            order.push_back(column);
    }
    std::vector<IRepositoryMeasurement*> held;
    // Emptied before the first flush. A handler that holds columns again then fills a new list
    // instead of changing the one being searched.
    held.swap(m_heldColumns);
    for (IRepositoryMeasurement* column : order) {
        // Held pointers are only compared, not followed, so a column that has left the source list
        // in the meantime is passed over.
        if (std::find(held.begin(), held.end(), column) != held.end())
            column->FlushDataSetEvents();
    }
}

// Holds and opens the master columns first, then the live columns whose data sets follow runs. The
// data timer column is returned unopened, or null if there is none, so that the caller can set up
// the timer and open it last.
IRepositoryMeasurement*
ZRepositoryRunControl::OpenCollectionColumns(const std::function<void(IRepositoryMeasurement&)>& openMaster,
                                             const std::function<void(IRepositoryMeasurement&)>& openColumn)
{
    IRepositoryMeasurement* masterTime = MasterColumn(ZRepositorySourceList::MasterTime);
    IRepositoryMeasurement* masterDateTime = MasterColumn(ZRepositorySourceList::MasterDateTime);
    // Looked up without a check for deletion, unlike the two master columns.
    IRepositoryMeasurement* timerColumn =
        ZDataSourceKinds::Recorder(m_sources.GetBuiltIn(ZRepositorySourceList::DataTimer));
    for (IRepositoryMeasurement* master : {masterTime, masterDateTime}) {
        if (!master)
            continue;
        Hold(master);
        openMaster(*master);
    }
    for (IRepositoryMeasurement* column : RunTrackingColumns(false)) {
        // The three built-in columns also turn up in this list and must not be opened twice.
        // Columns whose data sets do not follow runs take no part.
        if (column == masterTime || column == masterDateTime || column == timerColumn ||
            !ZDataSourceKinds::RepositorySide(column)->GetDataSetCreationFollowsRuns())
            continue;
        Hold(column);
        openColumn(*column);
    }
    return timerColumn;
}

// Undoes whatever the current kind of collection started on the column: a preview during a replay,
// a recording otherwise.
void ZRepositoryRunControl::StopColumn(IRepositoryMeasurement& column)
{
    switch (m_collection.collectionKind) {
    case kManualSampling:
        column.EndRecording();
        break;
    case kReplay:
        column.EndPreview();
        break;
    default:
        column.EndRecording();
        break;
    }
}

// Brings a single column into a replay that is already on. EndReplay clears the kind before it
// ends the previews, so a column that joins during that time is not started again.
void ZRepositoryRunControl::JoinReplay(IRepositoryMeasurement& column)
{
    if (m_collection.collectionKind == kReplay && !m_collection.runId.isNull())
        column.BeginPreview(m_collection.runId, GetReplayControl());
}

// ---- run parameters ----

std::vector<Zuzer::ISensor*> ZRepositoryRunControl::ConnectedSensors() const
{
    // No hardware manager simply means no sensors, not an error.
    Zuzer::IZuzer* hardware = m_repository.GetHardwareManager();
    if (!hardware)
        return {};
    const QVector<Zuzer::ISensor*> connected = hardware->GetAvailableChannelSensors();
    return std::vector<Zuzer::ISensor*>(connected.cbegin(), connected.cend());
}

// Only real runs have start and stop times; for other data groups this does nothing. The run is
// taken from the record, so call it after Record and before the run id is cleared.
void ZRepositoryRunControl::WriteRunTime(const QUuid& parameterId, const QDateTime& time)
{
    if (m_collection.dataGroup == ZData::RunGroupCode)
        m_parameters.WriteTime(m_collection.runId, parameterId, time);
}

void ZRepositoryRunControl::NextRunName(const QUuid& runId, int runNumber, const QString& name)
{
    // An empty name is replaced by a marked default: run number 3 becomes "!Run 3!".
    const QString runName = name.isEmpty() ? QStringLiteral("!Run %1!").arg(runNumber) : name;
    m_parameters.Write(ConnectedSensors(), runId, runNumber, runName, m_collection.samplingMode);
}

// Sets up the parameters of a run without collecting: no sensors and mode 0. Refused while a
// collection is in progress, whose parameters it might overwrite. The first argument is ignored.
void ZRepositoryRunControl::DefineRun(int, int runNumber, const QString& runName)
{
    if (IsCollecting())
        return;
    m_parameters.Write({}, m_parameters.RunIdFor(runNumber), runNumber, runName, 0);
}

// The arguments are taken from m_collection, so the record must be up to date before the call and
// the run id still set.
void ZRepositoryRunControl::RaiseCollectionEvent(bool started, bool resumed)
{
    auto& event = started ? m_repository.DataCollectionStarted : m_repository.DataCollectionStopped;
    if (event.GetHandlerCount() == 0)
        return;
    ZData::DataCollectionEventArgs args(m_collection.samplingMode, m_collection.previousSamplingMode,
                                        m_collection.startTime, m_collection.startSet, m_collection.runId,
                                        resumed);
    event.Raise(m_repository, args);
}

// ---- live, manual and logged collection ----

void ZRepositoryRunControl::Record(int samplingMode, const QUuid& runId, int dataGroup, double startTime,
                                   bool startSet, double stopTime)
{
    // The old mode has to be saved before the next line overwrites it. The kind of collection and
    // the manual targets are not touched here.
    m_collection.previousSamplingMode = m_collection.samplingMode;
    m_collection.samplingMode = samplingMode;
    m_collection.runId = runId;
    m_collection.dataGroup = dataGroup;
    m_collection.startTime = startTime;
    m_collection.startSet = startSet;
    m_collection.stopTime = stopTime;
}

// The common first step of the begin methods: picks the run id, writes the run's parameters and
// fills the record. It opens no column. Null sensors stand for those connected now.
QUuid ZRepositoryRunControl::OpenCollection(const std::vector<Zuzer::ISensor*>* sensors, int dataGroup,
                                            int runNumber, const QString& runName, int samplingMode,
                                            double startTime, bool startSet, double stopTime,
                                            int collectionKind)
{
    m_storageFailure.Rearm();
    // A run gets the id that belongs to its number; another data group gets a new unique id each
    // time and no run parameters.
    const QUuid runId = dataGroup == ZData::RunGroupCode ? m_parameters.RunIdFor(runNumber)
                                                         : ZExperimentUIDManager::Instance().CreateUID();
    if (dataGroup == ZData::RunGroupCode)
        m_parameters.Write(sensors ? *sensors : ConnectedSensors(), runId, runNumber, runName, samplingMode);
    Record(samplingMode, runId, dataGroup, startTime, startSet, stopTime);
    m_collection.collectionKind = collectionKind;
    return runId;
}

// Does nothing if a collection is in progress. Opens the masters, the other columns, the videos
// and last the data timer column.
void ZRepositoryRunControl::BeginDataCollection(int dataGroup, int runNumber, const QString& runName,
                                                int samplingMode, double startTime, bool startSet,
                                                double stopTime)
{
    if (IsCollecting())
        return;
    const QUuid runId = OpenCollection(nullptr, dataGroup, runNumber, runName, samplingMode, startTime,
                                       startSet, stopTime, kLiveSampling);
    // Only a continuous collection hands its stop time to the columns now. In another mode with
    // stopTime 10 the columns get DBL_MAX, while the record keeps 10 for StartTriggeredRun to pass
    // on later.
    const double columnStop = samplingMode == kContinuous ? stopTime : DBL_MAX;

    ZData::IDataTimer* timer = GetDataTimer();
    const auto begin = [&](IRepositoryMeasurement& column) {
        column.BeginRecording(runId, dataGroup, runNumber, samplingMode, startTime, startSet, columnStop,
                              true);
    };
    IRepositoryMeasurement* timerColumn = OpenCollectionColumns(begin, begin);
    for (ZData::IVideoDataSource* video : VideoSources()) {
        // Videos choose by the same rule as columns, but are not held, so ReleaseHeldEvents does
        // not concern them.
        if (video->GetDataSetCreationFollowsRuns())
            video->BeginCollection(runId, dataGroup, runNumber, samplingMode);
    }
    if (timerColumn) {
        Hold(timerColumn);
        // A set start time of 2.5 gives an offset of -2.5; without one the offset is 0. It is set
        // before the timer column begins recording.
        if (timer)
            timer->SetTimeOffset(startSet ? -startTime : 0.0);
        begin(*timerColumn);
        // Only a real stop time changes the override. A negative one and DBL_MAX both count as no
        // stop.
        if (timer && columnStop >= 0.0 && columnStop < DBL_MAX)
            timer->SetPeriodOverride(false);
    }
    // Read once, so both parameters hold exactly the same time.
    const QDateTime now = QDateTime::currentDateTime();
    WriteRunTime(ZData::RunParameterIds::RecordingStartTime, now);
    WriteRunTime(ZData::RunParameterIds::RunStartTime, now);
    // The data set events go out before the started event, so its handlers find the columns' news
    // already delivered.
    ReleaseHeldEvents();
    RaiseCollectionEvent(true, false);
}

void ZRepositoryRunControl::ResumeDataCollection(int runNumber)
{
    // Resuming into a run while another collection is open would mix the two.
    if (IsCollecting())
        return;
    // The sign is checked before the cast, since -1 would turn into 4294967295. Runs that the
    // parameter manager does not know are not resumed.
    ZDataParameterManager* manager = ZDataParameterManager::Instance();
    if (!manager || runNumber < 0 || !manager->RunNumberExists(uint32_t(runNumber)))
        return;
    const QUuid runId = manager->GetParameterSetId(uint32_t(runNumber));
    // If no value is filled in, the invalid QVariant turns into mode 0.
    QVariant mode;
    manager->GetParameterValue(mode, runId, ZData::RunParameterIds::SamplingMode);
    Record(mode.toInt(), runId, ZData::RunGroupCode, 0.0, false, DBL_MAX);
    // Soft-deleted columns are included here, so that they too point at the run's data set. No
    // parameters or times are written, as the run has them already.
    for (IRepositoryMeasurement* column : RunTrackingColumns(true))
        column->SetRecordingDataSet(runId, m_collection.samplingMode);
    RaiseCollectionEvent(true, true);
}

// Turns a waiting pre-start collection into a continuous one under the same run id; in any other
// mode it does nothing.
void ZRepositoryRunControl::StartTriggeredRun(double triggerTime, double preTriggerDuration)
{
    if (m_collection.samplingMode != kPreStart)
        return;
    m_collection.previousSamplingMode = kPreStart;
    m_collection.samplingMode = kContinuous;
    // The stop time kept since the collection began, which the columns have not been given so far.
    const double stop = m_collection.stopTime;
    const auto start = [&](IRepositoryMeasurement& column) {
        column.SetRecordingState(triggerTime, preTriggerDuration, kContinuous, stop);
    };
    IRepositoryMeasurement* timerColumn = OpenCollectionColumns(start, start);
    for (ZData::IVideoDataSource* video : VideoSources()) {
        // Videos learn only whether there is a pre-trigger span, not how long it is.
        if (video->GetDataSetCreationFollowsRuns())
            video->StartTriggeredRecording(triggerTime, preTriggerDuration != 0.0, kContinuous);
    }
    if (timerColumn) {
        Hold(timerColumn);
        start(*timerColumn);
    }
    if (ZData::IDataTimer* timer = GetDataTimer()) {
        if (stop >= 0.0 && stop < DBL_MAX)
            timer->SetPeriodOverride(false);
    }
    // Replaces the time written when the waiting began. RecordingStartTime keeps that earlier
    // moment, so the two differ by the wait.
    WriteRunTime(ZData::RunParameterIds::RunStartTime, QDateTime::currentDateTime());
    ReleaseHeldEvents();
    // Cleared before the event, so its arguments carry no start time; the columns were given the
    // trigger time directly.
    m_collection.startTime = 0.0;
    m_collection.startSet = false;
    RaiseCollectionEvent(true, false);
}

// The shared end of live, logged and manual collections; endColumns does what differs between
// them.
void ZRepositoryRunControl::CloseCollection(const std::function<void()>& endColumns)
{
    if (IsCollecting()) {
        // The mode is set to 0 before the columns end, so code called from them sees the
        // collection as over. The run id and the stop time stay, as endColumns, the event and
        // WriteRunTime still use them.
        m_collection.previousSamplingMode = m_collection.samplingMode;
        m_collection.samplingMode = 0;
        m_collection.startTime = 0.0;
        m_collection.startSet = false;
        m_collection.manualTargets.clear();
        // A manual sampling closed this way takes its stand-in time source along.
        m_timeSync.reset();
        endColumns();
        ReleaseHeldEvents();
        RaiseCollectionEvent(false, false);
    }
    // Outside the condition, so a sampling begun in mode 0, which does not count as in progress,
    // still gets its stop time.
    WriteRunTime(ZData::RunParameterIds::RunStopTime, QDateTime::currentDateTime());
    // Last, because WriteRunTime and the stopped event both read the run id from the record.
    m_collection.runId = QUuid();
}

void ZRepositoryRunControl::EndDataCollection()
{
    CloseCollection([this] {
        // The columns end at the collection's stop time, which is then cleared.
        for (IRepositoryMeasurement* column : RunTrackingColumns(false)) {
            // Every live run-tracking column is ended, including those OpenCollectionColumns
            // passed over because their data sets do not follow runs.
            Hold(column);
            column->ClearRecordingState(m_collection.stopTime);
        }
        for (ZData::IVideoDataSource* video : VideoSources())
            video->EndCollection();
        m_collection.stopTime = DBL_MAX;
    });
}

// Has neither a start nor a stop time, and videos take no part.
void ZRepositoryRunControl::BeginManualSampling(int dataGroup, int runNumber, const QString& runName,
                                                int samplingMode)
{
    if (IsCollecting())
        return;
    const QUuid runId = OpenCollection(nullptr, dataGroup, runNumber, runName, samplingMode, 0.0, false,
                                       DBL_MAX, kManualSampling);
    // The data timer follows the times of the entered samples through a
    // stand-in time source; the previous one (if any) unregisters first.
    m_timeSync.reset();
    // Assigning without the reset above would build the new time source before the old one was
    // destroyed, and both would be registered for a moment.
    m_timeSync = std::make_unique<SurrogateTimeSync>(m_repository);

    // The master columns keep a live time line; the others take entered samples.
    IRepositoryMeasurement* timerColumn = OpenCollectionColumns(
        [&](IRepositoryMeasurement& master) {
            master.BeginRecording(runId, dataGroup, runNumber, samplingMode, 0.0, false, DBL_MAX, true);
        },
        [&](IRepositoryMeasurement& column) {
            column.UpdateRecordingState(runId, dataGroup, runNumber, samplingMode);
        });
    const QDateTime now = QDateTime::currentDateTime();
    WriteRunTime(ZData::RunParameterIds::RecordingStartTime, now);
    WriteRunTime(ZData::RunParameterIds::RunStartTime, now);
    // The timer column comes last, as in live collection, but takes entered samples like the
    // ordinary columns instead of recording like the masters.
    if (timerColumn) {
        Hold(timerColumn);
        if (ZData::IDataTimer* timer = GetDataTimer())
            timer->SetTimeOffset(0.0);
        timerColumn->UpdateRecordingState(runId, dataGroup, runNumber, samplingMode);
    }
    ReleaseHeldEvents();
    RaiseCollectionEvent(true, false);
}

void ZRepositoryRunControl::EndManualSampling()
{
    // The stand-in time source goes first, and whether or not the sampling
    // counted as a collection in progress (one begun in mode 0 never did).
    m_timeSync.reset();
    CloseCollection([this] {
        // Can be cleared before the columns end, because EndRecording, unlike ClearRecordingState,
        // takes no stop time.
        m_collection.stopTime = DBL_MAX;
        for (const auto& source : m_sources) {
            // Only live sensor columns are ended here.
            if (ZDataSourceKinds::IsDeleted(*source) || !ZDataSourceKinds::IsSensor(*source))
                continue;
            if (IRepositoryMeasurement* column = ZDataSourceKinds::Recorder(source.get())) {
                Hold(column);
                column->EndRecording();
            }
        }
    });
}

void ZRepositoryRunControl::BeginLoggedDataCollection(const std::vector<Zuzer::ISensor*>& sensors,
                                                      int runNumber, const QString& runName)
{
    BeginLoggedCollection(sensors, runNumber, runName, false);
}

void ZRepositoryRunControl::BeginLoggedManualDataCollection(const std::vector<Zuzer::ISensor*>& sensors,
                                                            int runNumber, const QString& runName)
{
    BeginLoggedCollection(sensors, runNumber, runName, true);
}

// The manual flag affects just the sensor columns. The run's parameters are written for the
// sensors given, not for those connected now.
void ZRepositoryRunControl::BeginLoggedCollection(const std::vector<Zuzer::ISensor*>& sensors, int runNumber,
                                                  const QString& runName, bool manual)
{
    if (IsCollecting())
        return;
    const QUuid runId = OpenCollection(&sensors, ZData::RunGroupCode, runNumber, runName, kContinuous, 0.0,
                                       false, DBL_MAX, kLoggedData);
    for (auto which : {ZRepositorySourceList::MasterTime, ZRepositorySourceList::MasterDateTime}) {
        if (IRepositoryMeasurement* column = MasterColumn(which)) {
            Hold(column);
            // The data comes from a log, so the stop time is 0.0 and the last argument false,
            // where live collection passes DBL_MAX or its stop time and true.
            column->BeginRecording(runId, ZData::RunGroupCode, runNumber, kContinuous, 0.0, false, 0.0,
                                   false);
        }
    }
    BeginLoggedColumns(sensors, manual, runNumber, runId);
    // The first sensor's interface stands for all of them. If that sensor is null or has no
    // interface, no start times are written.
    if (!sensors.empty() && sensors.front()) {
        if (Zuzer::IInterface* hardwareInterface = sensors.front()->GetInterface()) {
            // The run gets the time the device began logging, in milliseconds since 1970, and not
            // the time of the download.
            const QDateTime start =
                QDateTime::fromMSecsSinceEpoch(hardwareInterface->GetLoggedDataStartTime());
            WriteRunTime(ZData::RunParameterIds::RecordingStartTime, start);
            WriteRunTime(ZData::RunParameterIds::RunStartTime, start);
        }
    }
    ReleaseHeldEvents();
    RaiseCollectionEvent(true, false);
}

// Opens the columns of each given sensor. The inner loop does not stop at the first match, so
// several columns of one sensor all join the run; null sensors are skipped.
void ZRepositoryRunControl::BeginLoggedColumns(const std::vector<Zuzer::ISensor*>& sensors, bool manual,
                                               int runNumber, const QUuid& runId)
{
    for (Zuzer::ISensor* sensor : sensors) {
        if (!sensor)
            continue;
        // By index: a column may change the source list as its run opens.
        for (int i = 0; i < m_sources.GetCount(); ++i) {
            IDataSource* source = m_sources.GetAt(i);
            if (!source || ZDataSourceKinds::IsDeleted(*source))
                continue;
            ZData::ISensorMeasurement* sensorColumn = ZDataSourceKinds::Sensor(source);
            IRepositoryMeasurement* column = ZDataSourceKinds::Recorder(source);
            // Matched by the sensor's EUID, which is not the EUID of the column itself.
            if (!sensorColumn || !column || sensorColumn->GetSensorEUID() != sensor->GetEUID())
                continue;
            Hold(column);
            if (manual)
                column->UpdateRecordingState(runId, ZData::RunGroupCode, runNumber, kContinuous);
            else
                column->BeginRecording(runId, ZData::RunGroupCode, runNumber, kContinuous, 0.0, false, 0.0,
                                       false);
        }
    }
}

// ---- manual samples ----

int ZRepositoryRunControl::SetManualSampleValue(const ZData::ZManualSamplingTarget& target,
                                                const ZDataValue& value)
{
    // An index of -1 marks a target that points at no sample, such as one not set yet.
    if (target.sampleIndex == -1)
        return ZData::ToCode(ZData::DataError::InvalidIndex);
    // The any-source token sends the value to every live run-tracking column. What the single
    // columns return is dropped and 0 is given back.
    if (target.token.GetEUID() == m_repository.GetAnySourceToken().GetEUID()) {
        for (IRepositoryMeasurement* column : RunTrackingColumns(false))
            column->SetRecordingValue(target.sampleIndex, value);
        return 0;
    }
    IRepositoryMeasurement* column =
        ZDataSourceKinds::Recorder(m_repository.FindMeasurementById(target.token.GetEUID()));
    if (!column)
        return 12;
    return column->SetRecordingValue(target.sampleIndex, value);
}

void ZRepositoryRunControl::UpdateManualSampleTime(const ZDataValue& time)
{
    // The time source exists only for a manual sampling, so at other times the call has no effect.
    if (m_timeSync)
        m_timeSync->RaiseTimeUpdated(time);
}

void ZRepositoryRunControl::SetManualSamplingTarget(const ZData::ZManualSamplingTarget& target)
{
    SetManualSamplingTargets({target});
}

void ZRepositoryRunControl::SetManualSamplingTargets(const ZData::ZManualSamplingTargets& targets)
{
    // Setting equal targets again raises no event, so a handler may set them once more without
    // starting a loop.
    if (targets == m_collection.manualTargets)
        return;
    // Built before the assignment because it needs the old targets. The new ones are stored before
    // the event, so a handler that asks the repository gets them. CloseCollection clears the
    // targets without this event.
    ZData::ManualSamplingTargetsChangedEventArgs args(m_collection.manualTargets, targets);
    m_collection.manualTargets = targets;
    if (m_repository.ManualSamplingTargetsChanged.GetHandlerCount() > 0)
        m_repository.ManualSamplingTargetsChanged.Raise(m_repository, args);
}

ZData::ZManualSamplingTarget ZRepositoryRunControl::GetManualSamplingTarget() const
{
    // With no targets set, a default one is returned instead of reading the front of an empty
    // list.
    if (m_collection.manualTargets.empty())
        return ZData::ZManualSamplingTarget();
    return m_collection.manualTargets.front();
}

void ZRepositoryRunControl::NotifySamplingRateChanged()
{
    for (IRepositoryMeasurement* column : RunTrackingColumns(false))
        column->NotifySamplingRateChanged(true);
}

// The timer stops only when the last column is done. With three taking part and two at their stop,
// the loop returns early; the third one's call gets through. If no column takes part, the timer is
// told at once.
void ZRepositoryRunControl::NotifyColumnReachedStop()
{
    for (const auto& source : m_sources) {
        IRepositoryMeasurement* column = ZDataSourceKinds::Recorder(source.get());
        if (column && column->IsTakingPart() && !column->HasReachedStop())
            return;
    }
    if (ZData::IDataTimer* timer = GetDataTimer())
        timer->SetStopReached(true);
}

// ---- storage failures ----

void ZRepositoryRunControl::ReportStorageFailure()
{
    // Only asks for the report; the event is raised through the callback given in the constructor.
    // OpenCollection rearms it for each new collection.
    m_storageFailure.Request();
}

void ZRepositoryRunControl::RaiseStorageFailure()
{
    if (m_repository.RepositoryError.GetHandlerCount() > 0) {
        ZData::RepositoryErrorEventArgs args(1);
        m_repository.RepositoryError.Raise(m_repository, args);
    }
}

// ---- runs: existence, deletion, restoring ----

bool ZRepositoryRunControl::RunExists(int dataGroup, int groupNumber) const
{
    return HoldsRun(dataGroup, groupNumber, false);
}

bool ZRepositoryRunControl::RunHasData(int dataGroup, int groupNumber) const
{
    return HoldsRun(dataGroup, groupNumber, true);
}

// Only sensor and video analysis columns are asked, and then the videos. A run held by calculated
// or user-entered columns alone therefore does not count.
bool ZRepositoryRunControl::HoldsRun(int dataGroup, int groupNumber, bool withData) const
{
    for (const auto& source : m_sources) {
        const int32_t type = source->GetDataSourceType();
        if (ZDataSourceKinds::IsDeleted(*source) ||
            (type != ZData::ToCode(ZData::DataSourceType::SensorMeasurement) &&
             type != ZData::ToCode(ZData::DataSourceType::VideoAnalysis)))
            continue;
        if (IRepositoryMeasurement* column = ZDataSourceKinds::Recorder(source.get())) {
            ZDataSet* dataSet = column->FindDataSet(dataGroup, groupNumber);
            if (dataSet && (!withData || dataSet->HasData()))
                return true;
        }
    }
    for (ZData::IVideoDataSource* video : VideoSources()) {
        // withData makes no difference for a video: holding the run is enough.
        if (video->HoldsRun(dataGroup, groupNumber))
            return true;
    }
    return false;
}

void ZRepositoryRunControl::DeleteRun(int, int runNumber, bool keepForUndo, int columnFlag)
{
    ZDataParameterManager* manager = ZDataParameterManager::Instance();
    // Negative numbers are turned away before the cast to unsigned. A number without a parameter
    // set gives a null id, and then nothing is deleted.
    if (!manager || runNumber < 0)
        return;
    const QUuid runId = manager->GetParameterSetId(uint32_t(runNumber));
    if (!runId.isNull())
        DeleteRunWithId(runId, keepForUndo, columnFlag);
}

void ZRepositoryRunControl::DeleteRunById(const QUuid& runId, int columnFlag)
{
    DeleteRunWithId(runId, false, columnFlag);
}

void ZRepositoryRunControl::DeleteRunByIdKeep(const QUuid& runId, bool keepForUndo, int columnFlag)
{
    DeleteRunWithId(runId, keepForUndo, columnFlag);
}

// The path shared by the three ways of deleting a run: first its parameters, then the data sets,
// then the videos. keepForUndo goes to each of them, so that all keep the run or none does.
void ZRepositoryRunControl::DeleteRunWithId(const QUuid& runId, bool keepForUndo, int columnFlag)
{
    if (runId.isNull())
        return;
    if (ZDataParameterManager* manager = ZDataParameterManager::Instance())
        manager->RemoveParameterSet(runId, keepForUndo);
    for (IRepositoryMeasurement* column : RunTrackingColumns(false)) {
        // Columns whose data sets do not follow runs keep theirs; UndeleteRun uses the same test.
        if (!ZDataSourceKinds::RepositorySide(column)->GetDataSetDeletionFollowsRuns())
            continue;
        Hold(column);
        column->DeleteDataSet(runId, keepForUndo, columnFlag);
    }
    for (ZData::IVideoDataSource* video : VideoSources())
        video->DeleteRun(runId, keepForUndo);
    // The timer is restarted only when nothing is being collected, since a restart would disturb
    // the times of a run in progress.
    if (!IsCollecting()) {
        if (ZData::IDataTimer* timer = GetDataTimer())
            timer->Restart();
    }
    ReleaseHeldEvents();
}

// The counterpart of DeleteRunWithId, in the same order and with the same choice of columns, but
// it leaves the data timer alone.
void ZRepositoryRunControl::UndeleteRun(const QUuid& runId)
{
    if (runId.isNull())
        return;
    if (ZDataParameterManager* manager = ZDataParameterManager::Instance())
        manager->RecoverParameterSet(runId);
    for (IRepositoryMeasurement* column : RunTrackingColumns(false)) {
        if (!ZDataSourceKinds::RepositorySide(column)->GetDataSetDeletionFollowsRuns())
            continue;
        Hold(column);
        column->UndeleteDataSet(runId);
    }
    for (ZData::IVideoDataSource* video : VideoSources())
        video->UndeleteRun(runId);
    ReleaseHeldEvents();
}

void ZRepositoryRunControl::DeleteSnapshot(int dataGroup, const QUuid& dataSetId, bool keepForUndo)
{
    // Keeps a caller from removing a run's data set this way, which would leave its parameters and
    // videos behind.
    if (!ZData::IsSnapshotLikeDataGroup(dataGroup))
        return;
    for (IRepositoryMeasurement* column : RunTrackingColumns(false)) {
        ZDataSet* dataSet = column->GetDataSet(dataSetId);
        // Both the id and the group must match, so a data set with that id in another group stays.
        if (!dataSet || dataSet->GetDataGroup() != dataGroup)
            continue;
        Hold(column);
        column->DeleteDataSet(dataSetId, keepForUndo, 0);
    }
    ReleaseHeldEvents();
}

void ZRepositoryRunControl::UndeleteSnapshot(int dataGroup, const QUuid& dataSetId)
{
    if (!ZData::IsSnapshotLikeDataGroup(dataGroup))
        return;
    for (IRepositoryMeasurement* column : RunTrackingColumns(false)) {
        // Only columns that still keep the deleted data set are held and changed.
        if (!column->GetDeletedDataSet(dataSetId))
            continue;
        Hold(column);
        column->UndeleteDataSet(dataSetId);
    }
    ReleaseHeldEvents();
}

// ---- replay ----

ZData::IDataTimer* ZRepositoryRunControl::GetDataTimer() const
{
    // Null when there is no such column or it lacks the timer interface, so callers check.
    return dynamic_cast<ZData::IDataTimer*>(m_sources.GetBuiltIn(ZRepositorySourceList::DataTimer));
}

ZData::IDataReplayControl* ZRepositoryRunControl::GetReplayControl() const
{
    ZData::IDataTimer* timer = GetDataTimer();
    // The control belongs to the timer; without a timer there is none, and replay goes on without
    // time updates.
    return timer ? timer->GetReplayControl() : nullptr;
}

// A second call during a replay is ignored; end the first one to replay another run. The first
// argument is not used.
void ZRepositoryRunControl::BeginReplay(int, int runNumber)
{
    if (m_collection.collectionKind == kReplay)
        return;
    ZDataParameterManager* manager = ZDataParameterManager::Instance();
    const QUuid runId = manager && runNumber >= 0 ? manager->GetParameterSetId(uint32_t(runNumber)) : QUuid();
    if (runId.isNull()) {
        // Nothing to replay: leave the repository as it was rather than
        // stuck in a replay that never ends its changing state.
        qDebug() << "ZDataRepository::BeginReplay: no run" << runNumber;
        return;
    }
    // Stays true until all columns and videos have switched over. It is set only after the run is
    // known to exist, so no early return can leave it on.
    m_replayChanging = true;
    // Replaces the kind of a manual sampling that may still be open; Teardown allows for that.
    m_collection.collectionKind = kReplay;
    ZData::IDataReplayControl* control = GetReplayControl();
    // The control is remembered, so the handler is not added to it twice, which would pass on each
    // time update twice.
    if (control && m_replaySubscription != control) {
        control->ReplayTimeUpdated.AddHandler(
            MakeDelegate(this, &ZRepositoryRunControl::OnReplayTimeUpdated));
        m_replaySubscription = control;
    }
    m_collection.runId = runId;
    // The control may be null here, and the columns are given it as it is.
    for (IRepositoryMeasurement* column : RunTrackingColumns(false))
        column->BeginPreview(runId, control);
    for (ZData::IVideoDataSource* video : VideoSources())
        video->BeginReplay(runId);
    m_replayChanging = false;
}

void ZRepositoryRunControl::EndReplay()
{
    m_replayChanging = true;
    // Stopped while the handler is still attached, so an update raised by Stop still reaches the
    // columns in preview.
    if (ZData::IDataReplayControl* control = GetReplayControl())
        control->Stop();
    if (m_replaySubscription) {
        // Removed from the remembered control instead of the timer's current one, so the handler
        // comes off the object it was added to.
        m_replaySubscription->ReplayTimeUpdated.RemoveHandler(
            MakeDelegate(this, &ZRepositoryRunControl::OnReplayTimeUpdated));
        m_replaySubscription = nullptr;
    }
    // Cleared before the previews end, so that JoinReplay no longer starts one.
    m_collection.collectionKind = 0;
    for (IRepositoryMeasurement* column : RunTrackingColumns(false))
        column->EndPreview();
    for (ZData::IVideoDataSource* video : VideoSources())
        video->EndReplay();
    m_collection.runId = QUuid();
    m_replayChanging = false;
}

void ZRepositoryRunControl::OnReplayTimeUpdated(ZData::IDataReplayControl&,
                                                ZData::ZDataReplayTimeUpdatedEventArgs& args)
{
    // The columns are listed afresh for each update, so one added or deleted during the replay is
    // taken into account from the next update on.
    for (IRepositoryMeasurement* column : RunTrackingColumns(false))
        column->ReplayTimeUpdated(args);
}
