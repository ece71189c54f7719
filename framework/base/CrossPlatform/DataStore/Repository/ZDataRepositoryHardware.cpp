// The data repository's side of the hardware manager: sensor columns and
// video sources that follow the hardware's measurements, the removal queries,
// and the storage-failure report.
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IIndependentMeasurement.h"
#include "Hardware/Zuzer/IInterface.h"
#include "Hardware/Zuzer/IMeasurement.h"
#include "Hardware/Zuzer/ISensor.h"
#include "DataStore/Contracts/ISensorMeasurement.h"
#include "DataStore/Contracts/IVideoDataSource.h"
#include "Hardware/Zuzer/IVideoMeasurement.h"
#include "Hardware/Zuzer/IVideoSensor.h"
#include "Hardware/Zuzer/IZuzer.h"
#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Repository/ZDataRepository.h"

#include <QDebug>

using ZData::IDataSource;

namespace {

// NewSource takes these codes to create a source, and the two helpers below compare GetType with
// them before casting, so both sides have to agree on the value.
constexpr int32_t kSensorType = 1000;
constexpr int32_t kVideoType = 200;

// Accepts null, so the result of a lookup such as FindLiveSource can be passed straight in. No
// source, a source of another type and a failed cast all come back as null, which leaves callers a
// single test.
ZData::ISensorMeasurement* SensorColumnOf(IDataSource* source)
{
    if (!source || source->GetType() != kSensorType)
        return nullptr;
    return dynamic_cast<ZData::ISensorMeasurement*>(source);
}

ZData::IVideoDataSource* VideoSourceOf(IDataSource* source)
{
    if (!source || source->GetType() != kVideoType)
        return nullptr;
    return dynamic_cast<ZData::IVideoDataSource*>(source);
}

// Calls visit(column, measurement) for every live sensor column bound to a
// hardware measurement of the sensor, in list order.
template <class Visit>
void ForEachColumnOfSensor(const std::vector<std::unique_ptr<IDataSource>>& sources, Zuzer::ISensor* sensor,
                           Visit visit)
{
    // The visitor runs while the vector is being walked, so neither it nor anything it triggers
    // may add or erase sources: that could invalidate the iterator.
    for (const auto& source : sources) {
        if (source->IsDeleted())
            continue;
        ZData::ISensorMeasurement* column = SensorColumnOf(source.get());
        // A column that is not bound to a measurement yields null here and is passed over, so the
        // visitor can take both arguments by reference.
        Zuzer::IMeasurement* measurement = column ? column->GetHardwareMeasurement() : nullptr;
        if (measurement && measurement->GetSensor() == sensor)
            visit(*column, *measurement);
    }
}

} // namespace

// ---- the hardware manager ----

Zuzer::IZuzer* ZDataRepository::GetHardwareManager() const
{
    // A manager that has gone is never touched again.
    return m_hardware && m_hardware == Zuzer::IZuzer::GetCurrent() ? m_hardware : nullptr;
}

void ZDataRepository::SetHardwareManager(Zuzer::IZuzer* hardware)
{
    // The old manager is reached through GetHardwareManager, which gives null once it is no longer
    // the current one, so handlers are removed only from a manager that still exists. Passing the
    // same manager again unsubscribes and resubscribes, which leaves one set of handlers. Null
    // just disconnects.
    if (Zuzer::IZuzer* previous = GetHardwareManager()) {
        if (m_started)
            UnsubscribeHardware(*previous);
    }
    m_hardware = hardware;
    // Before the repository has started, only the pointer is stored and no handlers are attached.
    if (m_hardware && m_started)
        SubscribeHardware(*m_hardware);
}

void ZDataRepository::SubscribeHardware(Zuzer::IZuzer& h)
{
    BindHardware(h, true);
}

void ZDataRepository::UnsubscribeHardware(Zuzer::IZuzer& h)
{
    BindHardware(h, false);
}

void ZDataRepository::BindHardware(Zuzer::IZuzer& h, bool subscribe)
{
    // One list serves both ways, so that an unsubscription always undoes the
    // whole subscription.
    const auto bind = [this, subscribe](auto& event, auto handler) {
        // The delegate is built anew on each call and not kept, so RemoveHandler has to recognise
        // it by its object and method.
        const auto delegate = MakeDelegate(this, handler);
        if (subscribe)
            event.AddHandler(delegate);
        else
            event.RemoveHandler(delegate);
    };
    bind(h.MeasurementAdded, &ZDataRepository::OnMeasurementAdded);
    bind(h.MeasurementRemoved, &ZDataRepository::OnMeasurementRemoved);
    bind(h.MeasurementRestored, &ZDataRepository::OnMeasurementRestored);
    bind(h.MeasurementQuery, &ZDataRepository::OnMeasurementRemovalQuery);
    // Activation and deactivation end in the same work, because OnMeasurementStateChanged forwards
    // to OnMeasurementChanged.
    bind(h.MeasurementActivated, &ZDataRepository::OnMeasurementChanged);
    bind(h.MeasurementDeactivated, &ZDataRepository::OnMeasurementStateChanged);
    // The adding and removing events each open a deferral that the matching added or removed event
    // closes, so these four bindings have to stay together.
    bind(h.SensorMeasurementsAdding, &ZDataRepository::OnSensorBatchBegin);
    bind(h.SensorMeasurementsAdded, &ZDataRepository::OnSensorBatchEnd);
    bind(h.SensorMeasurementsRemoving, &ZDataRepository::OnSensorBatchBegin2);
    bind(h.SensorMeasurementsRemoved, &ZDataRepository::OnSensorBatchEnd2);
    bind(h.SensorAdded, &ZDataRepository::OnSensorAdded);
    bind(h.SensorInUseQuery, &ZDataRepository::OnSensorDeletionQuery);
    bind(h.SensorListChanged, &ZDataRepository::OnSensorDescriptionChanged);
    bind(h.VideoSensorAdded, &ZDataRepository::OnVideoSensorAdded);
    bind(h.VideoSensorRemoved, &ZDataRepository::OnVideoSensorLost);
    bind(h.VideoSensorChanged, &ZDataRepository::OnVideoSensorChanged);
    bind(h.VideoSensorConnected, &ZDataRepository::OnVideoSensorConnected);
    bind(h.VideoSensorDisconnected, &ZDataRepository::OnVideoSensorDisconnected);
    bind(h.VideoMeasurementAdded, &ZDataRepository::OnVideoMeasurementAdded);
    bind(h.VideoMeasurementRemoved, &ZDataRepository::OnVideoMeasurementRemoved);
    // The handler looks only among deleted sources, so a change to a video measurement whose
    // source is live has no effect.
    bind(h.VideoMeasurementChanged, &ZDataRepository::OnVideoMeasurementRestored);
    bind(h.VideoSensorQuery, &ZDataRepository::OnVideoSensorDeletionQuery);
    bind(h.SensorConnected, &ZDataRepository::OnSensorChanged);
    bind(h.SensorDisconnected, &ZDataRepository::OnSensorChanged);
    bind(h.InterfaceSubtypeChanged, &ZDataRepository::OnInterfaceSubtypeChanged);
}

// ---- storage failures ----

void ZDataRepository::ReportStorageFailure()
{
    // Listeners are told from the timer's handler and not from here, so they do not run inside the
    // operation that failed. Once a failure has been reported, further ones do not start the
    // timer.
    if (!m_errorReported)
        m_errorTimer.Start();
}

void ZDataRepository::OnErrorTimer(ZTimer&, ZTimerElapsedEventArgs&)
{
    // Stopped before the event is raised, so a listener that runs a nested event loop does not
    // meet another tick.
    m_errorTimer.Stop();
    if (m_errorReported)
        return;
    // Set before the listeners run: a storage failure that one of them causes then finds the flag
    // set and does not start the timer again.
    m_errorReported = true;
    if (RepositoryError.GetHandlerCount() > 0) {
        ZData::RepositoryErrorEventArgs args(1);
        RepositoryError.Raise(*this, args);
    }
}

// ---- measurements ----

void ZDataRepository::OnMeasurementAdded(Zuzer::IZuzer&, Zuzer::MeasurementAddedEventArgs& args)
{
    Zuzer::IMeasurement* measurement = args.GetMeasurement();
    if (!measurement)
        return;
    // A restore brings back the deleted column with its related sources instead of creating a
    // second one under the same EUID. If no deleted column is found, the restore goes on like a
    // plain addition.
    if (args.IsRestore() && FindDeletedSource(measurement->GetEUID())) {
        RestoreMeasurement(measurement);
        return;
    }
    if (FindLiveSource(measurement->GetEUID())) {
        qDebug() << "ZDataRepository: measurement already has a column" << measurement->GetEUID();
        return;
    }
    // The column takes the measurement's own EUID. The removal, restore and query handlers rely on
    // this to find the column from the measurement.
    std::unique_ptr<IDataSource> column = NewSource(kSensorType, measurement->GetEUID());
    ZData::ISensorMeasurement* sensorColumn = SensorColumnOf(column.get());
    // On failure the unique_ptr destroys the new column, and the repository has not yet been
    // touched.
    if (!sensorColumn || !sensorColumn->AttachHardwareMeasurement(measurement))
        return;
    // OnMeasurementRemovalQuery reads the use count and answers no for anything but zero, so a use
    // held here keeps the measurement from being given up.
    if (m_keepSensorMeasurementsInUse)
        column->AddUse();
    AddDataSource(std::move(column));
}

void ZDataRepository::OnMeasurementRemoved(Zuzer::IZuzer&, Zuzer::MeasurementRemovedEventArgs& args)
{
    Zuzer::IMeasurement* measurement = args.GetMeasurement();
    IDataSource* column = measurement ? FindLiveSource(measurement->GetEUID()) : nullptr;
    if (!column)
        return;
    // The list is taken before anything is deleted, and the column itself goes last. With related
    // sources A and B and column C, the order is A, B, C.
    QList<QUuid> collected = column->ListRelated(0, false);
    collected.append(column->GetEUID());
    for (const QUuid& euid : collected) {
        // Looked up afresh on each pass, since deleting one entry may already have taken out a
        // later one.
        IDataSource* source = FindLiveSource(euid);
        if (!source)
            continue;
        const ZDataToken token = source->GetToken();
        for (IDataSource* master : {m_masterTimeMeasurement, m_masterDateTimeMeasurement}) {
            // The cast gives null for a master that is not set, so it is simply skipped. Both
            // masters must drop the token before the source goes.
            if (auto* independent = dynamic_cast<ZData::IIndependentMeasurement*>(master))
                independent->UnregisterColumn(token);
        }
        if (args.IsKeep()) {
            // Sensor columns are not the user's to delete: the hardware's
            // removal goes past the user-facing refusal.
            DeleteSourceEntry(euid, true);
            // The source is still used after its deletion, which works only because a keeping
            // delete leaves the object in place. Detaching drops the link to the departing
            // measurement; RestoreMeasurement attaches it again.
            if (ZData::ISensorMeasurement* sensorColumn = SensorColumnOf(source))
                sensorColumn->DetachHardwareMeasurement();
        }
    }
    // Purging waits for a second pass, so every collected source has left the masters before the
    // first one is destroyed. The pointers from the first pass must not be used from here on.
    if (!args.IsKeep()) {
        for (const QUuid& euid : collected) {
            if (FindLiveSource(euid))
                DeleteSourceEntry(euid, false);
        }
    }
    // Refreshed once, after the whole group has gone, and not for each source.
    UpdateSensorQualifiers();
    UpdateSymbolQualifiers();
}

void ZDataRepository::OnMeasurementRestored(Zuzer::IZuzer&, Zuzer::MeasurementEventArgs& args)
{
    RestoreMeasurement(args.GetMeasurement());
}

void ZDataRepository::RestoreMeasurement(Zuzer::IMeasurement* measurement)
{
    if (!measurement)
        return;
    IDataSource* column = FindDeletedSource(measurement->GetEUID());
    if (!column)
        return;
    // Bound before it is undeleted, so the column already has its measurement when it becomes live
    // again.
    if (ZData::ISensorMeasurement* sensorColumn = SensorColumnOf(column))
        sensorColumn->AttachHardwareMeasurement(measurement);
    // Read while the column is still deleted, so the list does not depend on what undeleting
    // changes.
    const QList<QUuid> related = column->ListRelated(0, false);
    UndeleteDataSource(measurement->GetEUID());
    for (const QUuid& euid : related) {
        // Undeleting the column may already have brought back some of these, so only those still
        // deleted are handled.
        if (FindDeletedSource(euid))
            UndeleteDataSource(euid);
    }
}

// Answers two questions at once: the return value says whether the source has data sets, while its
// uses are added to useCount. The count is never reset here, so the caller must start it at zero.
// A source with two uses and no data sets returns false and raises the count by 2, so both results
// have to be checked.
bool ZDataRepository::IsSourceHeld(const QUuid& euid, int& useCount) const
{
    IDataSource* source = FindLiveSource(euid);
    if (!source)
        return false;
    useCount += source->GetUseCount();
    ZData::IDataMeasurement* column = MeasurementFromSource(source);
    // A source that is not a measurement returns false, though its uses have been counted by then.
    return column && column->DataSetCount(ZData::IDataMeasurement::AllDataSets) > 0;
}

void ZDataRepository::OnMeasurementRemovalQuery(Zuzer::IZuzer&, Zuzer::MeasurementQueryEventArgs& args)
{
    Zuzer::IMeasurement* measurement = args.GetMeasurement();
    if (!measurement)
        return;
    int useCount = 0;
    const bool holdsRuns = IsSourceHeld(measurement->GetEUID(), useCount);
    // One use or one data set is enough for a no. A measurement without a live column gives false
    // and 0, and so a yes.
    args.SetAnswer(!holdsRuns && useCount == 0);
}

void ZDataRepository::OnSensorDeletionQuery(Zuzer::IZuzer&, Zuzer::SensorQueryEventArgs& args)
{
    // Without a sensor the answer is left as the event arrived with it.
    if (Zuzer::ISensor* sensor = args.GetSensor())
        args.SetAnswer(MayTakeFromHardware(sensor->GetMeasurements()));
}

void ZDataRepository::OnVideoSensorDeletionQuery(Zuzer::IZuzer&, Zuzer::VideoSensorQueryEventArgs& args)
{
    if (Zuzer::IVideoSensor* sensor = args.GetVideoSensor())
        args.SetAnswer(MayTakeFromHardware(sensor->GetVideoMeasurements()));
}

void ZDataRepository::OnMeasurementChanged(Zuzer::IZuzer&, Zuzer::MeasurementEventArgs& args)
{
    Zuzer::IMeasurement* measurement = args.GetMeasurement();
    if (!measurement)
        return;
    // Deleted entries are not filtered out here; the binding alone selects. OnMeasurementRemoved
    // drops that binding for the columns it keeps as deleted.
    for (const auto& source : m_sources) {
        ZData::ISensorMeasurement* column = SensorColumnOf(source.get());
        if (column && column->GetHardwareMeasurement() == measurement)
            column->RaiseSensorMeasurementEvent();
    }
}

void ZDataRepository::OnMeasurementStateChanged(Zuzer::IZuzer& sender, Zuzer::MeasurementEventArgs& args)
{
    OnMeasurementChanged(sender, args);
}

// ---- sensors ----

void ZDataRepository::DeferMasterAssociations(bool defer)
{
    // The masters are read anew on each call, so a master must not be replaced between the start
    // and the end of a batch, or the old one stays deferred.
    for (IDataSource* master : {m_masterTimeMeasurement, m_masterDateTimeMeasurement}) {
        auto* independent = dynamic_cast<ZData::IIndependentMeasurement*>(master);
        if (!independent)
            continue;
        if (defer)
            independent->DeferAssociationUpdates();
        else
            independent->ResumeAssociationUpdates();
    }
}

void ZDataRepository::OnSensorBatchBegin(Zuzer::IZuzer&, Zuzer::SensorEventArgs&)
{
    DeferMasterAssociations(true);
}

void ZDataRepository::OnSensorBatchEnd(Zuzer::IZuzer&, Zuzer::SensorEventArgs&)
{
    DeferMasterAssociations(false);
}

void ZDataRepository::OnSensorBatchBegin2(Zuzer::IZuzer& sender, Zuzer::SensorEventArgs& args)
{
    OnSensorBatchBegin(sender, args);
}

void ZDataRepository::OnSensorBatchEnd2(Zuzer::IZuzer& sender, Zuzer::SensorEventArgs& args)
{
    OnSensorBatchEnd(sender, args);
}

void ZDataRepository::OnSensorAdded(Zuzer::IZuzer&, Zuzer::SensorEventArgs&)
{
    // Columns follow the sensor's measurements, announced separately.
}

void ZDataRepository::OnSensorChanged(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
{
    Zuzer::ISensor* sensor = args.GetSensor();
    if (!sensor)
        return;
    ForEachColumnOfSensor(m_sources, sensor, [](ZData::ISensorMeasurement& column, Zuzer::IMeasurement&) {
        column.RaiseSensorMeasurementEvent();
    });
}

void ZDataRepository::OnSensorDescriptionChanged(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
{
    Zuzer::ISensor* sensor = args.GetSensor();
    if (!sensor)
        return;
    ForEachColumnOfSensor(m_sources, sensor,
                          [sensor](ZData::ISensorMeasurement& column, Zuzer::IMeasurement& measurement) {
                              // The measurement's own text wins. Without it the interface's name
                              // is used, but only once the interface is ready; until then the
                              // column keeps the name it has.
                              const QString text = measurement.GetNameText();
                              if (!text.isEmpty()) {
                                  column.SetSensorName(text);
                              } else if (Zuzer::IInterface* hardwareInterface = sensor->GetInterface()) {
                                  if (hardwareInterface->IsReady())
                                      column.SetSensorName(hardwareInterface->GetName());
                              }
                          });
    // Run after the loop, so the qualifiers are worked out from the complete set of new names.
    UpdateSensorQualifiers();
    UpdateSymbolQualifiers();
}

void ZDataRepository::OnInterfaceSubtypeChanged(Zuzer::IZuzer&, Zuzer::InterfaceSubtypeChangedEventArgs& args)
{
    Zuzer::IInterface* changed = args.GetInterface();
    // A change from old subtype 0 never recolours anything.
    if (!changed || changed->GetInterfaceType() != 1029 || args.GetOldSubtype() == 0)
        return;
    // Zero means no recolouring. Going from 1 to 2 or from 2 to 1 picks a colour; any other pair,
    // such as 1 to 3, leaves zero.
    quint32 color = 0;
    if (args.GetOldSubtype() == 1 && args.GetNewSubtype() == 2)
        color = 0xFF0000FFu;
    else if (args.GetOldSubtype() == 2 && args.GetNewSubtype() == 1)
        color = 0xFFFF0000u;
    // Columns are collected first and coloured only after all have passed, so the change applies
    // to every column of the interface or to none.
    std::vector<ZData::ISensorMeasurement*> columns;
    for (const auto& source : m_sources) {
        if (source->IsDeleted())
            continue;
        ZData::ISensorMeasurement* column = SensorColumnOf(source.get());
        Zuzer::IMeasurement* measurement = column ? column->GetHardwareMeasurement() : nullptr;
        Zuzer::ISensor* sensor = measurement ? measurement->GetSensor() : nullptr;
        if (!sensor || sensor->GetInterface() != changed)
            continue;
        ZData::IDataMeasurement* runs = MeasurementFromSource(source.get());
        // A single column that holds data or does not use its preferred colour calls off the whole
        // change, including for columns already collected.
        if ((runs && runs->DataSetCount(ZData::IDataMeasurement::DataSetsWithData) > 0) ||
            !column->UsesPreferredColor())
            return;
        // Comparing with the first is enough to prove that all share one colour. If the third of
        // three columns differs, the method returns with the first two unchanged.
        if (!columns.empty() && columns.front()->GetPreferredColor() != column->GetPreferredColor())
            return;
        columns.push_back(column);
    }
    if (color == 0)
        return;
    for (ZData::ISensorMeasurement* column : columns)
        column->SetPreferredColor(color);
}

// ---- video ----

void ZDataRepository::OnVideoSensorAdded(Zuzer::IZuzer&, Zuzer::VideoSensorEventArgs&) {}
// The video sensor handlers do nothing: video sources are created, removed and restored by the
// video measurement events below.
void ZDataRepository::OnVideoSensorLost(Zuzer::IZuzer&, Zuzer::VideoSensorRemovedEventArgs&) {}
void ZDataRepository::OnVideoSensorChanged(Zuzer::IZuzer&, Zuzer::VideoSensorEventArgs&) {}
void ZDataRepository::OnVideoSensorConnected(Zuzer::IZuzer&, Zuzer::VideoSensorConnectionEventArgs&) {}
void ZDataRepository::OnVideoSensorDisconnected(Zuzer::IZuzer&, Zuzer::VideoSensorConnectionEventArgs&) {}

void ZDataRepository::OnVideoMeasurementAdded(Zuzer::IZuzer&, Zuzer::VideoMeasurementEventArgs& args)
{
    Zuzer::IVideoMeasurement* measurement = args.GetVideoMeasurement();
    if (!measurement || FindLiveSource(measurement->GetEUID()))
        return;
    std::unique_ptr<IDataSource> source = NewSource(kVideoType, measurement->GetEUID());
    ZData::IVideoDataSource* video = VideoSourceOf(source.get());
    // As with sensor columns, a failed attachment destroys the new source before the repository
    // has seen it.
    if (!video || !video->AttachVideoMeasurement(measurement))
        return;
    // Named before the move, which leaves this pointer empty, so the source enters the repository
    // with its name already set.
    source->SetName(measurement->GetName());
    AddDataSource(std::move(source));
}

void ZDataRepository::OnVideoMeasurementRemoved(Zuzer::IZuzer&, Zuzer::VideoMeasurementRemovedEventArgs& args)
{
    Zuzer::IVideoMeasurement* measurement = args.GetVideoMeasurement();
    if (!measurement)
        return;
    // Deleted sources are searched too, so one that was deleted earlier is still unbound from the
    // measurement that is now going away.
    IDataSource* source = FindLiveSource(measurement->GetEUID());
    if (!source)
        source = FindDeletedSource(measurement->GetEUID());
    ZData::IVideoDataSource* video = VideoSourceOf(source);
    if (!video)
        return;
    // Unbound first: a purge destroys the source.
    video->DetachVideoMeasurement();
    DeleteDataSource(measurement->GetEUID(), args.IsKeep());
}

void ZDataRepository::OnVideoMeasurementRestored(Zuzer::IZuzer&, Zuzer::VideoMeasurementEventArgs& args)
{
    Zuzer::IVideoMeasurement* measurement = args.GetVideoMeasurement();
    if (!measurement)
        return;
    // One null test covers a missing deleted source and a source of another type.
    ZData::IVideoDataSource* video = VideoSourceOf(FindDeletedSource(measurement->GetEUID()));
    if (!video)
        return;
    // Attached first, as in RestoreMeasurement, so the source is bound by the time it is live.
    video->AttachVideoMeasurement(measurement);
    UndeleteDataSource(measurement->GetEUID());
}
