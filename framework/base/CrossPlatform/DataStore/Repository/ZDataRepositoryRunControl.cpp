// Run control of the data repository: runs opened, fed, closed, replayed,
// deleted and restored across every column at once.
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataReplayControl.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IDataTimer.h"
#include "Hardware/Zuzer/IInterface.h"
#include "Hardware/Zuzer/ISensor.h"
#include "DataStore/Contracts/ISensorMeasurement.h"
#include "DataStore/Contracts/IVideoDataSource.h"
#include "Hardware/Zuzer/IZuzer.h"
#include "DataStore/Repository/ManualSamplingTargetsChangedEventArgs.h"
#include "DataStore/Repository/SurrogateTimeSync.h"
#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "Foundation/ZExperimentUIDManager.h"

#include <QDateTime>
#include <QVariantMap>
#include <algorithm>
#include <cfloat>
#include <functional>

using ZData::IDataMeasurement;
using ZData::IDataSource;

namespace {

// Three separate fields use the value 1: the data group, the sampling mode and the collection
// kind. Pick the constant by the field it goes into, because swapping two of them would still
// compile and run.
constexpr int kRunGroup = 1;
constexpr int kContinuous = 1;
constexpr int kPreStart = 4;
// This and the next three values go into m_collection.collectionKind. Replay shares that field
// with the collections, which is how BeginReplay recognises that a replay is already open.
constexpr int kLiveSampling = 1;
constexpr int kManualSampling = 2;
constexpr int kLoggedData = 3;
constexpr int kReplay = 4;

// Accepts 1000 to 1012 except 1006 and 1008, so 1005 and 1007 pass while 1006 and 1013 do not.
// RunColumnOf relies on this test, so a type left out here is skipped by every run operation that
// finds its columns that way.
bool IsRunTrackingType(int32_t type)
{
    return type >= 1000 && type <= 1012 && type != 1006 && type != 1008;
}

// The accepted groups have a gap at 10. DeleteSnapshot and UndeleteSnapshot use this as their gate
// and do nothing for other groups, including the run group 1.
bool IsSnapshotGroup(int dataGroup)
{
    return dataGroup == 8 || dataGroup == 9 || dataGroup == 11 || dataGroup == 12;
}

// Accepts null and returns null when either the type code or the cast fails, so callers can hand
// in the master and timer pointers unchecked. Soft deletion is not tested here; MasterColumn and
// RunTrackingColumns add that test.
IDataMeasurement* RunColumnOf(IDataSource* source)
{
    if (!source || !IsRunTrackingType(source->GetType()))
        return nullptr;
    return dynamic_cast<IDataMeasurement*>(source);
}

QVariantMap SampleRatesOf(const std::vector<Zuzer::ISensor*>& sensors)
{
    // Keyed by the sensor's EUID text, so a second sensor with the same EUID replaces the first
    // entry. Null and rate-excluded sensors leave no entry, and an empty list gives an empty map.
    QVariantMap rates;
    for (Zuzer::ISensor* sensor : sensors) {
        if (sensor && !sensor->IsRateExcluded())
            rates.insert(sensor->GetEUID().toString(), sensor->GetSamplePeriod(true));
    }
    return rates;
}

} // namespace

// ---- columns ----

std::vector<IDataMeasurement*> ZDataRepository::RunTrackingColumns(bool includeSoftDeleted) const
{
    // The result follows the order of m_sources and holds plain pointers that own nothing, so use
    // it at once and don't store it across changes to the source list.
    std::vector<IDataMeasurement*> columns;
    for (const auto& source : m_sources) {
        if (!includeSoftDeleted && source->IsDeleted())
            continue;
        if (IDataMeasurement* column = RunColumnOf(source.get()))
            columns.push_back(column);
    }
    return columns;
}

std::vector<ZData::IVideoDataSource*> ZDataRepository::VideoSources() const
{
    std::vector<ZData::IVideoDataSource*> videos;
    for (const auto& source : m_sources) {
        if (source->GetType() != ZData::ToCode(ZData::DataSourceType::Video) || source->IsDeleted())
            continue;
        if (auto* video = dynamic_cast<ZData::IVideoDataSource*>(source.get()))
            videos.push_back(video);
    }
    return videos;
}

// Differs from RunColumnOf by treating a soft-deleted master as absent, so a deleted master time
// is not opened for a new collection.
IDataMeasurement* ZDataRepository::MasterColumn(IDataSource* source) const
{
    if (!source || source->IsDeleted())
        return nullptr;
    return RunColumnOf(source);
}

void ZDataRepository::Hold(IDataMeasurement* column)
{
    if (!column)
        return;
    // The column is listed once however often it is held, so ReleaseHeldEvents calls its release
    // once. Each method that calls Hold must reach ReleaseHeldEvents before it returns, or the
    // column's data set events stay held back.
    if (std::find(m_heldColumns.begin(), m_heldColumns.end(), column) == m_heldColumns.end())
        m_heldColumns.push_back(column);
    column->HoldDataSetEvents();
}

void ZDataRepository::ReleaseHeldEvents()
{
    // Master time first, then master date-time, then the others in list order.
    std::vector<IDataMeasurement*> order;
    for (IDataSource* master : {m_masterTimeMeasurement, m_masterDateTimeMeasurement}) {
        if (IDataMeasurement* column = RunColumnOf(master))
            order.push_back(column);
    }
    // Walks m_sources without the soft-delete test, so a column that was soft-deleted after being
    // held still gets its release.
    for (const auto& source : m_sources) {
        IDataMeasurement* column = RunColumnOf(source.get());
        if (column && std::find(order.begin(), order.end(), column) == order.end())
            order.push_back(column);
    }
    // The member list is emptied before any event goes out. If a listener starts another operation
    // that holds columns, those land in a fresh list and are not mixed into this round.
    std::vector<IDataMeasurement*> held;
    held.swap(m_heldColumns);
    for (IDataMeasurement* column : order) {
        // The held pointers are only compared with the columns known now, never followed, so a
        // held column that has left the repository is passed over.
        if (std::find(held.begin(), held.end(), column) != held.end())
            column->ReleaseDataSetEvents();
    }
}

// Opens the masters first, then the other columns that take part, holding each one's events before
// its callback runs. The timer column is left out of the second loop and returned, so that the
// caller can hold and open it last. The caller must also call ReleaseHeldEvents.
IDataMeasurement*
ZDataRepository::OpenCollectionColumns(const std::function<void(IDataMeasurement&)>& openMaster,
                                       const std::function<void(IDataMeasurement&)>& openColumn)
{
    IDataMeasurement* masterTime = MasterColumn(m_masterTimeMeasurement);
    IDataMeasurement* masterDateTime = MasterColumn(m_masterDateTimeMeasurement);
    IDataMeasurement* timerColumn = RunColumnOf(m_dataTimer);
    for (IDataMeasurement* master : {masterTime, masterDateTime}) {
        // A missing or soft-deleted master is skipped. The masters are opened without asking
        // TakesPartInCollection, which is asked only of the columns in the next loop.
        if (!master)
            continue;
        Hold(master);
        openMaster(*master);
    }
    for (IDataMeasurement* column : RunTrackingColumns(false)) {
        if (column == masterTime || column == masterDateTime || column == timerColumn ||
            !column->TakesPartInCollection())
            continue;
        Hold(column);
        openColumn(*column);
    }
    return timerColumn;
}

// ---- run parameters ----

QUuid ZDataRepository::RunIdFor(int runNumber) const
{
    ZDataParameterManager* manager = ZDataParameterManager::Instance();
    // The sign test comes before the cast because -1 would turn into 4294967295. A known number
    // gives back its existing id, so collecting into run 3 again reuses that id; an unknown one
    // gets a new id, which is not registered until WriteRunParameters runs.
    if (manager && runNumber >= 0 && manager->RunNumberExists(uint32_t(runNumber)))
        return manager->GetParameterSetId(uint32_t(runNumber));
    return ZExperimentUIDManager::Instance().CreateUID();
}

// Registers the run if needed and records how it is sampled. If run 3 already belongs to the given
// id, its number and name stay as they are and only mode and rates are rewritten. If it belongs to
// another id, that set is removed first, so one number doesn't end up on two sets.
void ZDataRepository::WriteRunParameters(const std::vector<Zuzer::ISensor*>& sensors, const QUuid& runId,
                                         int runNumber, const QString& runName, int samplingMode)
{
    ZDataParameterManager* manager = ZDataParameterManager::Instance();
    if (!manager || runId.isNull())
        return;
    namespace Ids = ZData::RunParameterIds;
    bool existing = false;
    if (runNumber >= 0 && manager->RunNumberExists(uint32_t(runNumber))) {
        const QUuid current = manager->GetParameterSetId(uint32_t(runNumber));
        if (current == runId)
            existing = true;
        else
            manager->RemoveParameterSet(current, false);
    }
    if (!existing) {
        manager->AddParameterSet(runId);
        manager->SetParameterValue(runId, Ids::RunNumber, QVariant::fromValue(uint32_t(runNumber)), true);
        manager->SetParameterValue(runId, Ids::RunName, runName, true);
    }
    manager->SetParameterValue(runId, Ids::SamplingMode, samplingMode, true);
    manager->SetParameterValue(runId, Ids::SampleRates, SampleRatesOf(sensors), true);
}

void ZDataRepository::WriteRunTime(const QUuid& parameterId, const QDateTime& time)
{
    ZDataParameterManager* manager = ZDataParameterManager::Instance();
    // Times are recorded only for the run group, as OpenCollection writes no parameter set for
    // other groups. The id comes from m_collection, so this must run after the collection state is
    // filled and before CloseCollection clears the id.
    if (manager && !m_collection.runId.isNull() && m_collection.dataGroup == kRunGroup)
        manager->SetParameterValue(m_collection.runId, parameterId, time, true);
}

void ZDataRepository::NextRunName(const QUuid& runId, int runNumber, const QString& name)
{
    // An empty name becomes a generated one, for example "!Run 5!" for run 5.
    const QString runName = name.isEmpty() ? QStringLiteral("!Run %1!").arg(runNumber) : name;
    const QVector<Zuzer::ISensor*> connected = GetHardwareManager()
                                                   ? GetHardwareManager()->GetAvailableChannelSensors()
                                                   : QVector<Zuzer::ISensor*>();
    const std::vector<Zuzer::ISensor*> sensors(connected.cbegin(), connected.cend());
    WriteRunParameters(sensors, runId, runNumber, runName, m_collection.samplingMode);
}

// Registers a run without collecting, with mode 0 and no sensors. For a number that already exists
// the id and name stay, while the stored mode becomes 0 and the stored rates an empty map. The
// first argument is ignored.
void ZDataRepository::DefineRun(int, int runNumber, const QString& runName)
{
    if (IsCollecting())
        return;
    WriteRunParameters({}, RunIdFor(runNumber), runNumber, runName, 0);
}

void ZDataRepository::RaiseCollectionEvent(bool started, bool resumed)
{
    auto& event = started ? DataCollectionStarted : DataCollectionStopped;
    if (event.GetHandlerCount() == 0)
        return;
    // The arguments are read from m_collection at this moment, so callers must update modes, start
    // time and run id before raising the event.
    ZData::DataCollectionEventArgs args(m_collection.samplingMode, m_collection.previousSamplingMode,
                                        m_collection.startTime, m_collection.startSet, m_collection.runId,
                                        resumed);
    event.Raise(*this, args);
}

// ---- live, manual and logged collection ----

QUuid ZDataRepository::OpenCollection(int dataGroup, int runNumber, const QString& runName, int samplingMode,
                                      double startTime, bool startSet, double stopTime, int collectionKind)
{
    m_errorReported = false;
    // Groups other than the run group get a new id on each call and no parameter set. For the run
    // group the id may be an existing one, found by run number.
    const QUuid runId =
        dataGroup == kRunGroup ? RunIdFor(runNumber) : ZExperimentUIDManager::Instance().CreateUID();
    if (dataGroup == kRunGroup) {
        const QVector<Zuzer::ISensor*> connected = GetHardwareManager()
                                                       ? GetHardwareManager()->GetAvailableChannelSensors()
                                                       : QVector<Zuzer::ISensor*>();
        const std::vector<Zuzer::ISensor*> sensors(connected.cbegin(), connected.cend());
        WriteRunParameters(sensors, runId, runNumber, runName, samplingMode);
    }
    // The old mode has to be saved before the next line overwrites it, as the started event
    // reports both.
    m_collection.previousSamplingMode = m_collection.samplingMode;
    m_collection.samplingMode = samplingMode;
    m_collection.runId = runId;
    m_collection.dataGroup = dataGroup;
    m_collection.startTime = startTime;
    m_collection.startSet = startSet;
    m_collection.stopTime = stopTime;
    m_collection.collectionKind = collectionKind;
    return runId;
}

void ZDataRepository::BeginDataCollection(int dataGroup, int runNumber, const QString& runName,
                                          int samplingMode, double startTime, bool startSet, double stopTime)
{
    if (IsCollecting())
        return;
    const QUuid runId = OpenCollection(dataGroup, runNumber, runName, samplingMode, startTime, startSet,
                                       stopTime, kLiveSampling);
    // Only continuous mode gives the columns the real stop time. With mode 4 and a stop of 10, the
    // columns begin with DBL_MAX while m_collection keeps the 10, which StartTriggeredRun hands
    // over once the trigger comes.
    const double columnStop = samplingMode == kContinuous ? stopTime : DBL_MAX;

    // The timer is used through two interfaces: IDataTimer for offset and period here, and
    // IDataMeasurement as the column that OpenCollectionColumns returns. Either cast may fail, so
    // both are tested separately.
    auto* timer = dynamic_cast<ZData::IDataTimer*>(m_dataTimer);
    const auto begin = [&](IDataMeasurement& column) {
        column.BeginRunCollection(runId, dataGroup, runNumber, samplingMode, startTime, startSet, columnStop,
                                  true);
    };
    IDataMeasurement* timerColumn = OpenCollectionColumns(begin, begin);
    for (ZData::IVideoDataSource* video : VideoSources()) {
        if (video->TakesPartInCollection())
            video->BeginCollection(runId, dataGroup, runNumber, samplingMode);
    }
    // The timer column begins after the others. Its offset is set beforehand as the negated start
    // time, so a start of 2.5 gives -2.5 and an unset start gives 0.
    if (timerColumn) {
        Hold(timerColumn);
        if (timer)
            timer->SetTimeOffset(startSet ? -startTime : 0.0);
        begin(*timerColumn);
        // The period override is switched off only for a real stop time, from 0 up to but not
        // including DBL_MAX, which stands for no stop.
        if (timer && columnStop >= 0.0 && columnStop < DBL_MAX)
            timer->SetPeriodOverride(false);
    }
    const QDateTime now = QDateTime::currentDateTime();
    WriteRunTime(ZData::RunParameterIds::RecordingStartTime, now);
    WriteRunTime(ZData::RunParameterIds::RunStartTime, now);
    // The held data set events go out before the started event, so its handlers run when the
    // columns have already announced their new data sets.
    ReleaseHeldEvents();
    RaiseCollectionEvent(true, false);
}

void ZDataRepository::ResumeDataCollection(int runNumber)
{
    // Resuming into a run while another collection is open would mix the two.
    if (IsCollecting())
        return;
    ZDataParameterManager* manager = ZDataParameterManager::Instance();
    // Only a registered run can be resumed, since its id and sampling mode both come from its
    // parameter set.
    if (!manager || runNumber < 0 || !manager->RunNumberExists(uint32_t(runNumber)))
        return;
    const QUuid runId = manager->GetParameterSetId(uint32_t(runNumber));
    QVariant mode;
    manager->GetParameterValue(mode, runId, ZData::RunParameterIds::SamplingMode);
    m_collection.previousSamplingMode = m_collection.samplingMode;
    // This is the mode WriteRunParameters stored. A variant left empty converts to 0.
    m_collection.samplingMode = mode.toInt();
    m_collection.runId = runId;
    m_collection.dataGroup = kRunGroup;
    m_collection.startTime = 0.0;
    m_collection.startSet = false;
    m_collection.stopTime = DBL_MAX;
    // Unlike the begin methods, this also reaches soft-deleted columns and does not hold their
    // events.
    for (IDataMeasurement* column : RunTrackingColumns(true))
        column->ResumeRunCollection(runId, m_collection.samplingMode);
    RaiseCollectionEvent(true, true);
}

void ZDataRepository::StartTriggeredRun(double triggerTime, double preTriggerDuration)
{
    // Acts only while the collection waits in pre-start mode, so a second trigger for the same run
    // finds continuous mode and is ignored.
    if (m_collection.samplingMode != kPreStart)
        return;
    m_collection.previousSamplingMode = kPreStart;
    m_collection.samplingMode = kContinuous;
    // This is the stop time kept aside by BeginDataCollection, applied to the columns from here
    // on.
    const double stop = m_collection.stopTime;
    const auto start = [&](IDataMeasurement& column) {
        column.StartTriggeredRecording(triggerTime, preTriggerDuration, kContinuous, stop);
    };
    IDataMeasurement* timerColumn = OpenCollectionColumns(start, start);
    for (ZData::IVideoDataSource* video : VideoSources()) {
        // Video sources only learn whether there is a pre-trigger part, not how long it is.
        if (video->TakesPartInCollection())
            video->StartTriggeredRecording(triggerTime, preTriggerDuration != 0.0, kContinuous);
    }
    if (timerColumn) {
        Hold(timerColumn);
        start(*timerColumn);
    }
    if (auto* timer = dynamic_cast<ZData::IDataTimer*>(m_dataTimer)) {
        if (stop >= 0.0 && stop < DBL_MAX)
            timer->SetPeriodOverride(false);
    }
    // Replaces the run start written when the collection opened with the moment of the trigger.
    // RecordingStartTime keeps the earlier moment.
    WriteRunTime(ZData::RunParameterIds::RunStartTime, QDateTime::currentDateTime());
    ReleaseHeldEvents();
    // Cleared before the event is raised, so handlers see a start time of 0 that is not set.
    m_collection.startTime = 0.0;
    m_collection.startSet = false;
    RaiseCollectionEvent(true, false);
}

// Shared ending for live and manual collections; the callback ends the columns. The stop time is
// left alone for the callback, which may still need it and then resets it. By the time the
// callback runs, the mode is already 0 and the manual targets are gone.
void ZDataRepository::CloseCollection(const std::function<void()>& endColumns)
{
    if (IsCollecting()) {
        m_collection.previousSamplingMode = m_collection.samplingMode;
        m_collection.samplingMode = 0;
        m_collection.startTime = 0.0;
        m_collection.startSet = false;
        m_collection.manualTargets.clear();
        // A manual sampling closed this way takes its stand-in time source along.
        m_timeSync.reset();
        endColumns();
        ReleaseHeldEvents();
        // Raised while the run id is still in place, so handlers can tell which run stopped. The
        // stop time is written to the parameters only after they return.
        RaiseCollectionEvent(false, false);
    }
    // Outside the test above, so that a run opened in mode 0 also gets its stop time and loses its
    // id. If no run is open, the id is null and WriteRunTime does nothing. The id is cleared last
    // because WriteRunTime needs it.
    WriteRunTime(ZData::RunParameterIds::RunStopTime, QDateTime::currentDateTime());
    m_collection.runId = QUuid();
}

void ZDataRepository::EndDataCollection()
{
    CloseCollection([this] {
        // The columns end at the collection's stop time, which is then cleared.
        for (IDataMeasurement* column : RunTrackingColumns(false)) {
            Hold(column);
            column->EndRunCollection(m_collection.stopTime);
        }
        for (ZData::IVideoDataSource* video : VideoSources())
            video->EndCollection();
        m_collection.stopTime = DBL_MAX;
    });
}

void ZDataRepository::BeginManualSampling(int dataGroup, int runNumber, const QString& runName,
                                          int samplingMode)
{
    if (IsCollecting())
        return;
    const QUuid runId =
        OpenCollection(dataGroup, runNumber, runName, samplingMode, 0.0, false, DBL_MAX, kManualSampling);
    // The data timer follows the times of the entered samples through a
    // stand-in time source; the previous one (if any) unregisters first.
    m_timeSync.reset();
    // The reset above matters because assigning alone would build the new object before destroying
    // the old one, leaving both registered for a moment.
    m_timeSync = std::make_unique<SurrogateTimeSync>(*this);

    // The master columns keep a live time line; the others take entered samples.
    IDataMeasurement* timerColumn = OpenCollectionColumns(
        [&](IDataMeasurement& master) {
            master.BeginRunCollection(runId, dataGroup, runNumber, samplingMode, 0.0, false, DBL_MAX, true);
        },
        [&](IDataMeasurement& column) {
            column.BeginManualRunCollection(runId, dataGroup, runNumber, samplingMode);
        });
    const QDateTime now = QDateTime::currentDateTime();
    WriteRunTime(ZData::RunParameterIds::RecordingStartTime, now);
    WriteRunTime(ZData::RunParameterIds::RunStartTime, now);
    // The timer column comes last here too, but takes entered samples like the ordinary columns.
    // Its offset returns to 0, because a manual sampling has no preset start time.
    if (timerColumn) {
        Hold(timerColumn);
        if (auto* timer = dynamic_cast<ZData::IDataTimer*>(m_dataTimer))
            timer->SetTimeOffset(0.0);
        timerColumn->BeginManualRunCollection(runId, dataGroup, runNumber, samplingMode);
    }
    ReleaseHeldEvents();
    RaiseCollectionEvent(true, false);
}

void ZDataRepository::EndManualSampling()
{
    // The stand-in time source goes first, and whether or not the sampling
    // counted as a collection in progress (one begun in mode 0 never did).
    m_timeSync.reset();
    CloseCollection([this] {
        m_collection.stopTime = DBL_MAX;
        for (const auto& source : m_sources) {
            if (source->IsDeleted() ||
                source->GetType() != ZData::ToCode(ZData::DataSourceType::SensorMeasurement))
                continue;
            if (IDataMeasurement* column = RunColumnOf(source.get())) {
                Hold(column);
                column->EndManualRunCollection();
            }
        }
    });
}

namespace {

// Opens each live sensor measurement column whose sensor EUID matches a listed sensor. One sensor
// can open several columns, and a sensor without a column opens none. The callback lets this free
// function add the columns to the repository's held list.
void BeginLogged(ZDataRepository& repository, const std::vector<Zuzer::ISensor*>& sensors, bool manual,
                 int runNumber, const QUuid& runId, const std::function<void(IDataMeasurement*)>& hold)
{
    for (Zuzer::ISensor* sensor : sensors) {
        if (!sensor)
            continue;
        for (int i = 0; i < repository.GetSourceCount(); ++i) {
            IDataSource* source = repository.GetSourceAt(i);
            if (!source || source->IsDeleted() ||
                source->GetType() != ZData::ToCode(ZData::DataSourceType::SensorMeasurement))
                continue;
            auto* sensorColumn = dynamic_cast<ZData::ISensorMeasurement*>(source);
            IDataMeasurement* column = RunColumnOf(source);
            if (!sensorColumn || !column || sensorColumn->GetSensorEUID() != sensor->GetEUID())
                continue;
            hold(column);
            if (manual)
                column->BeginManualRunCollection(runId, kRunGroup, runNumber, kContinuous);
            else
                column->BeginRunCollection(runId, kRunGroup, runNumber, kContinuous, 0.0, false, 0.0, false);
        }
    }
}

} // namespace

void ZDataRepository::BeginLoggedDataCollection(const std::vector<Zuzer::ISensor*>& sensors, int runNumber,
                                                const QString& runName)
{
    BeginLoggedCollection(sensors, runNumber, runName, false);
}

void ZDataRepository::BeginLoggedManualDataCollection(const std::vector<Zuzer::ISensor*>& sensors,
                                                      int runNumber, const QString& runName)
{
    BeginLoggedCollection(sensors, runNumber, runName, true);
}

void ZDataRepository::BeginLoggedCollection(const std::vector<Zuzer::ISensor*>& sensors, int runNumber,
                                            const QString& runName, bool manual)
{
    if (IsCollecting())
        return;
    m_errorReported = false;
    const QUuid runId = RunIdFor(runNumber);
    // The sample rates come from the sensors handed in, while OpenCollection takes them from the
    // currently connected ones. That is why this method fills m_collection itself; a field added
    // to OpenCollection needs adding here as well.
    WriteRunParameters(sensors, runId, runNumber, runName, kContinuous);
    m_collection.previousSamplingMode = m_collection.samplingMode;
    m_collection.samplingMode = kContinuous;
    m_collection.runId = runId;
    m_collection.dataGroup = kRunGroup;
    m_collection.startTime = 0.0;
    m_collection.startSet = false;
    m_collection.stopTime = DBL_MAX;
    m_collection.collectionKind = kLoggedData;
    for (IDataSource* master : {m_masterTimeMeasurement, m_masterDateTimeMeasurement}) {
        if (IDataMeasurement* column = MasterColumn(master)) {
            Hold(column);
            column->BeginRunCollection(runId, kRunGroup, runNumber, kContinuous, 0.0, false, 0.0, false);
        }
    }
    BeginLogged(*this, sensors, manual, runNumber, runId, [this](IDataMeasurement* column) { Hold(column); });
    // Logged data was recorded earlier, so both start times come from the interface of the first
    // sensor, in milliseconds since the epoch, not from the current clock. With no first sensor or
    // no interface, no start times are written.
    if (!sensors.empty() && sensors.front()) {
        if (Zuzer::IInterface* hardwareInterface = sensors.front()->GetInterface()) {
            const QDateTime start =
                QDateTime::fromMSecsSinceEpoch(hardwareInterface->GetLoggedDataStartTime());
            WriteRunTime(ZData::RunParameterIds::RecordingStartTime, start);
            WriteRunTime(ZData::RunParameterIds::RunStartTime, start);
        }
    }
    ReleaseHeldEvents();
    RaiseCollectionEvent(true, false);
}

// ---- manual samples ----

int ZDataRepository::SetManualSampleValue(const ZData::ZManualSamplingTarget& target, const ZDataValue& value)
{
    if (target.sampleIndex == -1)
        return ZData::ToCode(ZData::DataError::InvalidIndex);
    // The any-source token sends the value to all run tracking columns that are not deleted. Their
    // separate results are dropped and 0 is returned, so only a call for a single column reports a
    // failed entry.
    if (target.token.GetEUID() == GetAnySourceToken().GetEUID()) {
        for (IDataMeasurement* column : RunTrackingColumns(false))
            column->EnterManualSample(target.sampleIndex, value);
        return 0;
    }
    IDataMeasurement* column = RunColumnOf(FindMeasurementById(target.token.GetEUID()));
    if (!column)
        return 12;
    return column->EnterManualSample(target.sampleIndex, value);
}

void ZDataRepository::UpdateManualSampleTime(const ZDataValue& time)
{
    // The time source exists only from BeginManualSampling until the sampling ends, so outside
    // that span the call has no effect.
    if (m_timeSync)
        m_timeSync->RaiseTimeUpdated(time);
}

void ZDataRepository::SetManualSamplingTarget(const ZData::ZManualSamplingTarget& target)
{
    SetManualSamplingTargets({target});
}

void ZDataRepository::SetManualSamplingTargets(const ZData::ZManualSamplingTargets& targets)
{
    if (targets == m_collection.manualTargets)
        return;
    // Built before the assignment because the arguments carry both the old and the new targets.
    // Setting equal targets has already returned above, so listeners hear only of real changes.
    ZData::ManualSamplingTargetsChangedEventArgs args(m_collection.manualTargets, targets);
    m_collection.manualTargets = targets;
    if (ManualSamplingTargetsChanged.GetHandlerCount() > 0)
        ManualSamplingTargetsChanged.Raise(*this, args);
}

ZData::ZManualSamplingTarget ZDataRepository::GetManualSamplingTarget() const
{
    // With several targets set, the first one stands for them all; with none, a
    // default-constructed target is returned.
    if (m_collection.manualTargets.empty())
        return ZData::ZManualSamplingTarget();
    return m_collection.manualTargets.front();
}

void ZDataRepository::NotifySamplingRateChanged()
{
    for (IDataMeasurement* column : RunTrackingColumns(false))
        column->NotifySamplingRateChanged(true);
}

// ---- runs: existence, deletion, restoring ----

bool ZDataRepository::RunExists(int dataGroup, int groupNumber) const
{
    return HoldsRun(dataGroup, groupNumber, false);
}

bool ZDataRepository::RunHasData(int dataGroup, int groupNumber) const
{
    return HoldsRun(dataGroup, groupNumber, true);
}

bool ZDataRepository::HoldsRun(int dataGroup, int groupNumber, bool withData) const
{
    for (const auto& source : m_sources) {
        const int32_t type = source->GetType();
        // Only types 1000 and 1009 are asked, a narrower choice than the run tracking types used
        // elsewhere. A run found only in columns of other types doesn't count.
        if (source->IsDeleted() || (type != 1000 && type != 1009))
            continue;
        if (IDataMeasurement* column = RunColumnOf(source.get())) {
            ZDataSet* dataSet = column->FindRunDataSet(dataGroup, groupNumber);
            if (dataSet && (!withData || dataSet->HasData()))
                return true;
        }
    }
    for (ZData::IVideoDataSource* video : VideoSources()) {
        // Videos ignore withData: a video that holds the run also makes RunHasData return true.
        if (video->HoldsRun(dataGroup, groupNumber))
            return true;
    }
    return false;
}

void ZDataRepository::DeleteRun(int, int runNumber, bool keepForUndo, int columnFlag)
{
    ZDataParameterManager* manager = ZDataParameterManager::Instance();
    if (!manager || runNumber < 0)
        return;
    const QUuid runId = manager->GetParameterSetId(uint32_t(runNumber));
    // Turns the number into an id and leaves the rest to DeleteRunWithId. A number without a
    // parameter set gives a null id and deletes nothing.
    if (!runId.isNull())
        DeleteRunWithId(runId, keepForUndo, columnFlag);
}

void ZDataRepository::DeleteRunById(const QUuid& runId, int columnFlag)
{
    DeleteRunWithId(runId, false, columnFlag);
}

void ZDataRepository::DeleteRunByIdKeep(const QUuid& runId, bool keepForUndo, int columnFlag)
{
    DeleteRunWithId(runId, keepForUndo, columnFlag);
}

// All three public ways to delete a run end here. The parameter set goes first, then the data sets
// in the columns, then the videos, each with the same keepForUndo, so that a later UndeleteRun
// finds every part treated alike.
void ZDataRepository::DeleteRunWithId(const QUuid& runId, bool keepForUndo, int columnFlag)
{
    if (runId.isNull())
        return;
    if (ZDataParameterManager* manager = ZDataParameterManager::Instance())
        manager->RemoveParameterSet(runId, keepForUndo);
    for (IDataMeasurement* column : RunTrackingColumns(false)) {
        if (!column->TakesPartInRunDeletion())
            continue;
        Hold(column);
        column->DeleteRunDataSet(runId, keepForUndo, columnFlag);
    }
    for (ZData::IVideoDataSource* video : VideoSources())
        video->DeleteRun(runId, keepForUndo);
    // The timer restarts only when no collection is open, so deleting an old run leaves a
    // collection in progress on its own time line.
    if (!IsCollecting()) {
        if (auto* timer = dynamic_cast<ZData::IDataTimer*>(m_dataTimer))
            timer->Restart();
    }
    ReleaseHeldEvents();
}

void ZDataRepository::UndeleteRun(const QUuid& runId)
{
    if (runId.isNull())
        return;
    if (ZDataParameterManager* manager = ZDataParameterManager::Instance())
        manager->RecoverParameterSet(runId);
    for (IDataMeasurement* column : RunTrackingColumns(false)) {
        // This must stay the same filter as in DeleteRunWithId, otherwise a column could lose a
        // data set that is never asked back.
        if (!column->TakesPartInRunDeletion())
            continue;
        Hold(column);
        column->UndeleteRunDataSet(runId);
    }
    for (ZData::IVideoDataSource* video : VideoSources())
        video->UndeleteRun(runId);
    ReleaseHeldEvents();
}

void ZDataRepository::DeleteSnapshot(int dataGroup, const QUuid& dataSetId, bool keepForUndo)
{
    if (!IsSnapshotGroup(dataGroup))
        return;
    for (IDataMeasurement* column : RunTrackingColumns(false)) {
        ZDataSet* dataSet = column->DataSetById(dataSetId);
        // The data set must really belong to the named group. A request for group 9 leaves a data
        // set of group 8 alone, even if the id matches.
        if (!dataSet || dataSet->GetDataGroup() != dataGroup)
            continue;
        Hold(column);
        column->DeleteRunDataSet(dataSetId, keepForUndo, 0);
    }
    ReleaseHeldEvents();
}

void ZDataRepository::UndeleteSnapshot(int dataGroup, const QUuid& dataSetId)
{
    if (!IsSnapshotGroup(dataGroup))
        return;
    for (IDataMeasurement* column : RunTrackingColumns(false)) {
        // The group only gates the call. Which columns restore anything depends on whether they
        // still keep a deleted data set with this id.
        if (!column->DeletedDataSet(dataSetId))
            continue;
        Hold(column);
        column->UndeleteRunDataSet(dataSetId);
    }
    ReleaseHeldEvents();
}

// ---- replay ----

ZData::IDataTimer* ZDataRepository::GetDataTimer() const
{
    return dynamic_cast<ZData::IDataTimer*>(m_dataTimer);
}

ZData::IDataReplayControl* ZDataRepository::GetReplayControl() const
{
    ZData::IDataTimer* timer = GetDataTimer();
    return timer ? timer->GetReplayControl() : nullptr;
}

void ZDataRepository::BeginReplay(int, int runNumber)
{
    if (m_collection.collectionKind == kReplay)
        return;
    ZDataParameterManager* manager = ZDataParameterManager::Instance();
    // A missing manager, a negative number and an unknown run all end up as a null id, handled in
    // one place before any state is changed.
    const QUuid runId = manager && runNumber >= 0 ? manager->GetParameterSetId(uint32_t(runNumber)) : QUuid();
    if (runId.isNull()) {
        // Nothing to replay: leave the repository as it was rather than
        // stuck in a replay that never ends its changing state.
        qDebug() << "ZDataRepository::BeginReplay: no run" << runNumber;
        return;
    }
    m_replayChanging = true;
    m_collection.collectionKind = kReplay;
    ZData::IDataReplayControl* control = GetReplayControl();
    // The handler is added once per control, and the control is remembered so that EndReplay can
    // remove it from the same object.
    if (control && m_replaySubscription != control) {
        control->ReplayTimeUpdated.AddHandler(MakeDelegate(this, &ZDataRepository::OnReplayTimeUpdated));
        m_replaySubscription = control;
    }
    m_collection.runId = runId;
    // The control may be null here when there is no timer; the columns still begin their replay
    // and receive that null.
    for (IDataMeasurement* column : RunTrackingColumns(false))
        column->BeginRunReplay(runId, control);
    for (ZData::IVideoDataSource* video : VideoSources())
        video->BeginReplay(runId);
    m_replayChanging = false;
}

void ZDataRepository::EndReplay()
{
    m_replayChanging = true;
    // Stops the control while the handler is still attached and the columns are still in replay,
    // before either is taken down.
    if (ZData::IDataReplayControl* control = GetReplayControl())
        control->Stop();
    if (m_replaySubscription) {
        // Unsubscribes from the remembered control, not the current one, because the timer may
        // have come to offer another control since the replay began.
        m_replaySubscription->ReplayTimeUpdated.RemoveHandler(
            MakeDelegate(this, &ZDataRepository::OnReplayTimeUpdated));
        m_replaySubscription = nullptr;
    }
    // Lets the next BeginReplay pass its first test; with the replay kind left in place, it would
    // return at once.
    m_collection.collectionKind = 0;
    for (IDataMeasurement* column : RunTrackingColumns(false))
        column->EndRunReplay();
    for (ZData::IVideoDataSource* video : VideoSources())
        video->EndReplay();
    m_collection.runId = QUuid();
    m_replayChanging = false;
}

// Passes each replay time step on to the columns. Video sources are told only of the start and end
// of a replay, not of its steps.
void ZDataRepository::OnReplayTimeUpdated(ZData::IDataReplayControl&,
                                          ZData::ZDataReplayTimeUpdatedEventArgs& args)
{
    for (IDataMeasurement* column : RunTrackingColumns(false))
        column->ReplayTimeUpdated(args);
}
