/*
 * Turns hardware events into changes to the repository's sources. Start or SetHardwareManager
 * subscribes the handlers through BindHardware; from then on an added measurement becomes a source
 * under the measurement's own EUID, and that shared EUID is how later removal, restore and query
 * events find the source again. Handlers look sources up in m_sources but add, delete and undelete
 * them through m_repository, binding or unbinding the hardware measurement around those calls. The
 * query handlers answer from recorded runs and use counts whether the hardware may drop something.
 */
#include "DataStore/Repository/ZRepositoryHardwareFollower.h"

#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IIndependentMeasurement.h"
#include "DataStore/Contracts/IRepositorySource.h"
#include "DataStore/Contracts/ISensorMeasurement.h"
#include "DataStore/Contracts/IVideoDataSource.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Repository/ZDataSourceKinds.h"
#include "DataStore/Repository/ZRepositorySourceList.h"
#include "DataStore/Values/ZDataCodes.h"
#include "HardwareInterfaces/IInterface.h"
#include "HardwareInterfaces/IMeasurement.h"
#include "HardwareInterfaces/ISensor.h"
#include "HardwareInterfaces/IVideoMeasurement.h"
#include "HardwareInterfaces/IVideoSensor.h"
#include "HardwareInterfaces/IZuzer.h"

#include <QDebug>

using ZData::IDataSource;

namespace {

// Calls visit(column, measurement) for every live sensor column bound to a
// hardware measurement of the sensor, in list order.
template <class Visit>
void ForEachColumnOfSensor(const ZRepositorySourceList& sources, Zuzer::ISensor* sensor, Visit visit)
{
    for (const auto& source : sources) {
        if (ZDataSourceKinds::IsDeleted(*source))
            continue;
        ZData::ISensorMeasurement* column = ZDataSourceKinds::Sensor(source.get());
        // A column whose measurement was detached gives null here and is passed over, as it no
        // longer belongs to a sensor.
        Zuzer::IMeasurement* measurement = column ? column->GetHardwareMeasurement() : nullptr;
        if (measurement && measurement->GetSensor() == sensor)
            visit(*column, *measurement);
    }
}

} // namespace

ZRepositoryHardwareFollower::ZRepositoryHardwareFollower(ZDataRepository& repository,
                                                         const ZRepositorySourceList& sources)
    : m_repository(repository), m_sources(sources)
{
}

// ---- the hardware manager ----

void ZRepositoryHardwareFollower::Start()
{
    // IsStarted is not asked here, unlike in SetHardwareManager, because this call is itself part
    // of the repository's start.
    m_hardware = Zuzer::IZuzer::GetCurrent();
    if (m_hardware)
        BindHardware(*m_hardware, true);
}

void ZRepositoryHardwareFollower::Shutdown()
{
    // A hardware manager that has gone took its subscriptions with it.
    if (Zuzer::IZuzer* hardware = GetHardwareManager())
        BindHardware(*hardware, false);
    // Cleared even when the manager had already gone, so a second Shutdown finds nothing to
    // unsubscribe.
    m_hardware = nullptr;
}

Zuzer::IZuzer* ZRepositoryHardwareFollower::GetHardwareManager() const
{
    // A manager that has gone is never touched again.
    return m_hardware && m_hardware == Zuzer::IZuzer::GetCurrent() ? m_hardware : nullptr;
}

void ZRepositoryHardwareFollower::SetHardwareManager(Zuzer::IZuzer* hardware)
{
    // The previous manager is left before the new one is followed. Setting the current manager
    // again while the repository is started thus removes and adds the handlers once, and does not
    // double them.
    if (Zuzer::IZuzer* previous = GetHardwareManager()) {
        if (m_repository.IsStarted())
            BindHardware(*previous, false);
    }
    m_hardware = hardware;
    if (m_hardware && m_repository.IsStarted())
        BindHardware(*m_hardware, true);
}

void ZRepositoryHardwareFollower::BindHardware(Zuzer::IZuzer& h, bool subscribe)
{
    // One list serves both ways, so that an unsubscription always undoes the
    // whole subscription.
    const auto bind = [this, subscribe](auto& event, auto handler) {
        SetSubscribed(event, MakeDelegate(this, handler), subscribe);
    };
    using Follower = ZRepositoryHardwareFollower;
    bind(h.MeasurementAdded, &Follower::OnMeasurementAdded);
    bind(h.MeasurementRemoved, &Follower::OnMeasurementRemoved);
    bind(h.MeasurementRestored, &Follower::OnMeasurementRestored);
    bind(h.MeasurementQuery, &Follower::OnMeasurementRemovalQuery);
    // Activation and deactivation call for the same reaction, an event raised by the column, so
    // one handler serves both.
    bind(h.MeasurementActivated, &Follower::OnMeasurementChanged);
    bind(h.MeasurementDeactivated, &Follower::OnMeasurementChanged);
    // Adding and removing share one pair of handlers, as either batch only needs the master
    // columns deferred at its start and resumed at its end.
    bind(h.SensorMeasurementsAdding, &Follower::OnSensorBatchBegin);
    bind(h.SensorMeasurementsAdded, &Follower::OnSensorBatchEnd);
    bind(h.SensorMeasurementsRemoving, &Follower::OnSensorBatchBegin);
    bind(h.SensorMeasurementsRemoved, &Follower::OnSensorBatchEnd);
    bind(h.SensorAdded, &Follower::OnSensorAdded);
    bind(h.SensorInUseQuery, &Follower::OnSensorDeletionQuery);
    bind(h.SensorListChanged, &Follower::OnSensorDescriptionChanged);
    bind(h.VideoSensorAdded, &Follower::OnVideoSensorAdded);
    bind(h.VideoSensorRemoved, &Follower::OnVideoSensorLost);
    bind(h.VideoSensorChanged, &Follower::OnVideoSensorChanged);
    bind(h.VideoSensorConnected, &Follower::OnVideoSensorConnected);
    bind(h.VideoSensorDisconnected, &Follower::OnVideoSensorDisconnected);
    bind(h.VideoMeasurementAdded, &Follower::OnVideoMeasurementAdded);
    bind(h.VideoMeasurementRemoved, &Follower::OnVideoMeasurementRemoved);
    // A changed video measurement is treated as a possible restore. The handler acts only when a
    // deleted source with its EUID exists, so other changes pass without effect.
    bind(h.VideoMeasurementChanged, &Follower::OnVideoMeasurementRestored);
    bind(h.VideoSensorQuery, &Follower::OnVideoSensorDeletionQuery);
    bind(h.SensorConnected, &Follower::OnSensorChanged);
    bind(h.SensorDisconnected, &Follower::OnSensorChanged);
    bind(h.InterfaceSubtypeChanged, &Follower::OnInterfaceSubtypeChanged);
}

void ZRepositoryHardwareFollower::SetKeepSensorMeasurementsInUse(bool keep)
{
    // Keeps the references balanced: without this return, setting true twice would add two uses to
    // a column while a later false releases only one.
    if (keep == m_keepSensorMeasurementsInUse)
        return;
    m_keepSensorMeasurementsInUse = keep;
    for (const auto& source : m_sources) {
        if (ZDataSourceKinds::IsDeleted(*source) || !ZDataSourceKinds::IsSensor(*source))
            continue;
        keep ? source->AddReference() : source->ReleaseReference();
    }
}

// ---- measurements ----

void ZRepositoryHardwareFollower::OnMeasurementAdded(Zuzer::IZuzer&, Zuzer::MeasurementAddedEventArgs& args)
{
    Zuzer::IMeasurement* measurement = args.GetMeasurement();
    if (!measurement)
        return;
    // A restored measurement gets its deleted column back. When there is no such column, the
    // restore goes on below as a plain addition.
    if (args.IsRestore() && m_sources.FindDeleted(measurement->GetEUID())) {
        RestoreMeasurement(measurement);
        return;
    }
    if (IDataSource* existing = m_sources.FindLive(measurement->GetEUID())) {
        // A column that kept its runs when its measurement went follows the
        // measurement again.
        ZData::ISensorMeasurement* kept = ZDataSourceKinds::Sensor(existing);
        if (kept && !kept->GetHardwareMeasurement())
            kept->AttachHardwareMeasurement(measurement);
        else
            qDebug() << "ZDataRepository: measurement already has a column" << measurement->GetEUID();
        return;
    }
    // The column takes the measurement's EUID, which is what lets FindLive and FindDeleted match
    // the two in later events.
    std::unique_ptr<IDataSource> column = ZDataSourceFactory::CreateSource(
        ZData::ToCode(ZData::DataSourceType::SensorMeasurement), measurement->GetEUID());
    ZData::ISensorMeasurement* sensorColumn = ZDataSourceKinds::Sensor(column.get());
    // Bound before the repository sees the column. If the column refuses the measurement, the
    // unique_ptr discards it here and nothing has been added.
    if (!sensorColumn || !sensorColumn->AttachHardwareMeasurement(measurement))
        return;
    // The column is not in the source list yet, so the loop in SetKeepSensorMeasurementsInUse
    // cannot have reached it and its one use is added here.
    if (m_keepSensorMeasurementsInUse)
        column->AddReference();
    m_repository.AddDataSource(std::move(column));
}

// Works in two passes over the column and its related sources. The first takes each out of the
// master columns and, for a removal with keep, marks it deleted and unbinds it so that
// RestoreMeasurement can bring it back. The second runs only without keep and deletes for good
// what is not held by recorded runs.
void ZRepositoryHardwareFollower::OnMeasurementRemoved(Zuzer::IZuzer&,
                                                       Zuzer::MeasurementRemovedEventArgs& args)
{
    Zuzer::IMeasurement* measurement = args.GetMeasurement();
    IDataSource* column = measurement ? m_sources.FindLive(measurement->GetEUID()) : nullptr;
    if (!column)
        return;
    // EUIDs are collected rather than pointers, and each is looked up afresh in both passes, so a
    // source that has gone in the meantime is skipped. The column itself comes last, after the
    // sources related to it.
    QList<QUuid> collected = ZDataSourceKinds::RepositorySide(column)->GetRelationshipIDsByType(0, false);
    collected.append(column->GetEUID());
    for (const QUuid& euid : collected) {
        IDataSource* source = m_sources.FindLive(euid);
        if (!source)
            continue;
        // The master columns know a source by its token, so the token is read and unregistered
        // while the source is still live.
        const ZDataToken token = source->GetDataToken();
        for (auto master : {ZRepositorySourceList::MasterTime, ZRepositorySourceList::MasterDateTime}) {
            if (auto* independent =
                    dynamic_cast<ZData::IIndependentMeasurement*>(m_sources.GetBuiltIn(master)))
                independent->UnregisterColumn(token);
        }
        if (args.IsKeep()) {
            // Sensor columns are not the user's to delete: the hardware's
            // removal goes past the user-facing refusal.
            m_repository.DeleteSourceEntry(euid, true);
            // The pointer is still good after the call above: a deletion with keep leaves the
            // source in the list as deleted, where a later restore finds it.
            if (ZData::ISensorMeasurement* sensorColumn = ZDataSourceKinds::Sensor(source))
                sensorColumn->DetachHardwareMeasurement();
        }
    }
    // A separate pass, so that every collected source has left the master columns before the first
    // one is destroyed.
    if (!args.IsKeep()) {
        for (const QUuid& euid : collected) {
            IDataSource* source = m_sources.FindLive(euid);
            if (!source)
                continue;
            // A measurement that goes for good without being asked (its
            // device was unplugged) takes no recorded run with it: such a
            // column stays, unbound, with every sample it holds.
            int useCount = 0;
            ZData::ISensorMeasurement* sensorColumn = ZDataSourceKinds::Sensor(source);
            // Only the runs decide here; the use count is gathered but not asked. A sensor column
            // with two runs stays, while one with no runs and three uses is deleted. Related
            // sources that are not sensor columns are deleted whatever they hold.
            if (sensorColumn && IsSourceHeld(euid, useCount)) {
                sensorColumn->DetachHardwareMeasurement();
                continue;
            }
            m_repository.DeleteSourceEntry(euid, false);
        }
    }
    // A column that goes or loses its measurement can end a clash of names for the remaining ones,
    // so the qualifiers are worked out once, after both passes.
    m_repository.UpdateSensorQualifiers();
    m_repository.UpdateSymbolQualifiers();
}

void ZRepositoryHardwareFollower::OnMeasurementRestored(Zuzer::IZuzer&, Zuzer::MeasurementEventArgs& args)
{
    RestoreMeasurement(args.GetMeasurement());
}

// Serves both the restore event and an addition flagged as a restore. Without a deleted source
// under the measurement's EUID it does nothing.
void ZRepositoryHardwareFollower::RestoreMeasurement(Zuzer::IMeasurement* measurement)
{
    if (!measurement)
        return;
    IDataSource* column = m_sources.FindDeleted(measurement->GetEUID());
    if (!column)
        return;
    // Bound before the undeletion, so the column already follows its measurement when it becomes
    // live again.
    if (ZData::ISensorMeasurement* sensorColumn = ZDataSourceKinds::Sensor(column))
        sensorColumn->AttachHardwareMeasurement(measurement);
    const QList<QUuid> related = ZDataSourceKinds::RepositorySide(column)->GetRelationshipIDsByType(0, false);
    m_repository.UndeleteDataSource(measurement->GetEUID());
    // Related sources come back after the column they relate to. One that is not deleted, or is
    // already back, is left alone.
    for (const QUuid& euid : related) {
        if (m_sources.FindDeleted(euid))
            m_repository.UndeleteDataSource(euid);
    }
}

// The result tells of recorded runs only; uses are reported through useCount, which is added to
// and never reset, so the caller must start it at zero and test it as well. A source with two uses
// and no runs returns false and takes a sum of 1 to 3. An EUID with no live source returns false
// and adds nothing.
bool ZRepositoryHardwareFollower::IsSourceHeld(const QUuid& euid, int& useCount) const
{
    IDataSource* source = m_sources.FindLive(euid);
    if (!source)
        return false;
    useCount += source->GetReferenceCount();
    ZData::IDataMeasurement* column = ZDataSourceKinds::Measurement(source);
    return column && column->CountDataSets(ZData::IDataMeasurement::AllDataSets) > 0;
}

void ZRepositoryHardwareFollower::OnMeasurementRemovalQuery(Zuzer::IZuzer&,
                                                            Zuzer::MeasurementQueryEventArgs& args)
{
    Zuzer::IMeasurement* measurement = args.GetMeasurement();
    if (!measurement)
        return;
    int useCount = 0;
    const bool holdsRuns = IsSourceHeld(measurement->GetEUID(), useCount);
    // Both conditions must hold. A measurement without a live column may go, while a column with
    // no runs but one use refuses. A use added by SetKeepSensorMeasurementsInUse counts like any
    // other.
    args.SetAnswer(!holdsRuns && useCount == 0);
}

void ZRepositoryHardwareFollower::OnSensorDeletionQuery(Zuzer::IZuzer&, Zuzer::SensorQueryEventArgs& args)
{
    // The uses are summed over all measurements of the sensor, so a single column with runs or in
    // use refuses the removal of the whole sensor. When the event names no sensor, the answer is
    // left as it came.
    if (Zuzer::ISensor* sensor = args.GetSensor())
        args.SetAnswer(MayTakeFromHardware(sensor->GetMeasurements()));
}

void ZRepositoryHardwareFollower::OnVideoSensorDeletionQuery(Zuzer::IZuzer&,
                                                             Zuzer::VideoSensorQueryEventArgs& args)
{
    // Same rule as for sensors. For a source that is not a data measurement, IsSourceHeld finds no
    // runs, so only its use count can refuse.
    if (Zuzer::IVideoSensor* sensor = args.GetVideoSensor())
        args.SetAnswer(MayTakeFromHardware(sensor->GetVideoMeasurements()));
}

void ZRepositoryHardwareFollower::OnMeasurementChanged(Zuzer::IZuzer&, Zuzer::MeasurementEventArgs& args)
{
    Zuzer::IMeasurement* measurement = args.GetMeasurement();
    if (!measurement)
        return;
    // The column is matched by the measurement it is bound to and not by EUID, so an unbound
    // column raises nothing. Deleted columns are not skipped, unlike in ForEachColumnOfSensor.
    for (const auto& source : m_sources) {
        ZData::ISensorMeasurement* column = ZDataSourceKinds::Sensor(source.get());
        if (column && column->GetHardwareMeasurement() == measurement)
            column->RaiseSensorMeasurementEvent();
    }
}

// ---- sensors ----

void ZRepositoryHardwareFollower::DeferMasterAssociations(bool defer)
{
    for (auto master : {ZRepositorySourceList::MasterTime, ZRepositorySourceList::MasterDateTime}) {
        // An absent built-in source, or one without this interface, gives null and is skipped.
        auto* independent = dynamic_cast<ZData::IIndependentMeasurement*>(m_sources.GetBuiltIn(master));
        if (!independent)
            continue;
        if (defer)
            independent->DeferAssociationUpdates();
        else
            independent->ResumeAssociationUpdates();
    }
}

void ZRepositoryHardwareFollower::OnSensorBatchBegin(Zuzer::IZuzer&, Zuzer::SensorEventArgs&)
{
    // From here to OnSensorBatchEnd the master columns hold back their association updates while
    // the measurements of the sensor come or go one by one.
    DeferMasterAssociations(true);
}

void ZRepositoryHardwareFollower::OnSensorBatchEnd(Zuzer::IZuzer&, Zuzer::SensorEventArgs&)
{
    // Has to follow each begin, or the master columns would be left deferred.
    DeferMasterAssociations(false);
}

void ZRepositoryHardwareFollower::OnSensorAdded(Zuzer::IZuzer&, Zuzer::SensorEventArgs&)
{
    // Columns follow the sensor's measurements, announced separately.
}

void ZRepositoryHardwareFollower::OnSensorChanged(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
{
    Zuzer::ISensor* sensor = args.GetSensor();
    if (!sensor)
        return;
    ForEachColumnOfSensor(m_sources, sensor, [](ZData::ISensorMeasurement& column, Zuzer::IMeasurement&) {
        column.RaiseSensorMeasurementEvent();
    });
}

void ZRepositoryHardwareFollower::OnSensorDescriptionChanged(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
{
    Zuzer::ISensor* sensor = args.GetSensor();
    if (!sensor)
        return;
    ForEachColumnOfSensor(m_sources, sensor,
                          [sensor](ZData::ISensorMeasurement& column, Zuzer::IMeasurement& measurement) {
                              const QString text = measurement.GetName();
                              // The measurement's own name wins. The interface's name is only the
                              // fallback, taken once the interface is ready; failing both, the
                              // column keeps the sensor name it had.
                              if (!text.isEmpty()) {
                                  column.SetSensorName(text);
                              } else if (Zuzer::IInterface* hardwareInterface = sensor->GetInterface()) {
                                  if (hardwareInterface->IsReady())
                                      column.SetSensorName(hardwareInterface->GetName());
                              }
                          });
    // Done after the loop, when every column of the sensor has its new name, because the
    // qualifiers depend on comparing sensor names across columns.
    m_repository.UpdateSensorQualifiers();
    m_repository.UpdateSymbolQualifiers();
}

void ZRepositoryHardwareFollower::OnInterfaceSubtypeChanged(Zuzer::IZuzer&,
                                                            Zuzer::InterfaceSubtypeChangedEventArgs& args)
{
    Zuzer::IInterface* changed = args.GetInterface();
    if (!changed || changed->GetInterfaceType() != 1029 || args.GetOldSubtype() == 0)
        return;
    // Only a swap between subtypes 1 and 2 gives a colour: 1 to 2 yields 0xFF0000FF and 2 to 1
    // yields 0xFFFF0000. For another pair, such as 1 to 3, color stays 0, which means no change
    // further down.
    quint32 color = 0;
    if (args.GetOldSubtype() == 1 && args.GetNewSubtype() == 2)
        color = 0xFF0000FFu;
    else if (args.GetOldSubtype() == 2 && args.GetNewSubtype() == 1)
        color = 0xFFFF0000u;
    // Columns are gathered first and coloured last, because one unsuitable column calls off the
    // change for all of them. At each early return below nothing has been altered yet.
    std::vector<IDataSource*> columns;
    for (const auto& source : m_sources) {
        if (ZDataSourceKinds::IsDeleted(*source))
            continue;
        ZData::ISensorMeasurement* column = ZDataSourceKinds::Sensor(source.get());
        Zuzer::IMeasurement* measurement = column ? column->GetHardwareMeasurement() : nullptr;
        Zuzer::ISensor* sensor = measurement ? measurement->GetSensor() : nullptr;
        if (!sensor || sensor->GetInterface() != changed)
            continue;
        // A column that already holds data, or does not use its preferred colour, keeps the whole
        // interface as it is.
        if (ZDataSourceKinds::HoldsData(source.get()) || !source->GetUsePreferredColor())
            return;
        // Comparing with the first column is enough to prove that all share one preferred colour,
        // since each later one is held against that same column.
        if (!columns.empty() && columns.front()->GetPreferredColor() != source->GetPreferredColor())
            return;
        columns.push_back(source.get());
    }
    if (color == 0)
        return;
    for (IDataSource* column : columns)
        column->SetPreferredColor(color);
}

// ---- video ----

void ZRepositoryHardwareFollower::OnVideoSensorAdded(Zuzer::IZuzer&, Zuzer::VideoSensorEventArgs&) {}
// Video sources follow the video measurements and not the video sensors, so the sensor events from
// here to OnVideoSensorDisconnected change nothing in the repository.
void ZRepositoryHardwareFollower::OnVideoSensorLost(Zuzer::IZuzer&, Zuzer::VideoSensorRemovedEventArgs&) {}
void ZRepositoryHardwareFollower::OnVideoSensorChanged(Zuzer::IZuzer&, Zuzer::VideoSensorEventArgs&) {}
void ZRepositoryHardwareFollower::OnVideoSensorConnected(Zuzer::IZuzer&,
                                                         Zuzer::VideoSensorConnectionEventArgs&)
{
}
void ZRepositoryHardwareFollower::OnVideoSensorDisconnected(Zuzer::IZuzer&,
                                                            Zuzer::VideoSensorConnectionEventArgs&)
{
}

void ZRepositoryHardwareFollower::OnVideoMeasurementAdded(Zuzer::IZuzer&,
                                                          Zuzer::VideoMeasurementEventArgs& args)
{
    Zuzer::IVideoMeasurement* measurement = args.GetVideoMeasurement();
    // A measurement announced again while its source is live adds no second source under the same
    // EUID.
    if (!measurement || m_sources.FindLive(measurement->GetEUID()))
        return;
    std::unique_ptr<IDataSource> source =
        ZDataSourceFactory::CreateSource(ZData::ToCode(ZData::DataSourceType::Video), measurement->GetEUID());
    ZData::IVideoDataSource* video = ZDataSourceKinds::Video(source.get());
    // As with sensor columns, a source that refuses its measurement is discarded before the
    // repository has seen it.
    if (!video || !video->AttachVideoMeasurement(measurement))
        return;
    // Named while still outside the repository, so the source already has its long name when it is
    // added.
    source->SetLongName(measurement->GetName());
    m_repository.AddDataSource(std::move(source));
}

void ZRepositoryHardwareFollower::OnVideoMeasurementRemoved(Zuzer::IZuzer&,
                                                            Zuzer::VideoMeasurementRemovedEventArgs& args)
{
    Zuzer::IVideoMeasurement* measurement = args.GetVideoMeasurement();
    if (!measurement)
        return;
    IDataSource* source = m_sources.FindLive(measurement->GetEUID());
    // A source deleted earlier with keep is looked for as well, so that a later removal without
    // keep still unbinds and purges it.
    if (!source)
        source = m_sources.FindDeleted(measurement->GetEUID());
    ZData::IVideoDataSource* video = ZDataSourceKinds::Video(source);
    if (!video)
        return;
    // Unbound first: a purge destroys the source.
    video->DetachVideoMeasurement();
    m_repository.DeleteDataSource(measurement->GetEUID(), args.IsKeep());
}

void ZRepositoryHardwareFollower::OnVideoMeasurementRestored(Zuzer::IZuzer&,
                                                             Zuzer::VideoMeasurementEventArgs& args)
{
    Zuzer::IVideoMeasurement* measurement = args.GetVideoMeasurement();
    if (!measurement)
        return;
    // Only a deleted source is looked for; a live or unknown one leaves video null and ends the
    // handler.
    ZData::IVideoDataSource* video = ZDataSourceKinds::Video(m_sources.FindDeleted(measurement->GetEUID()));
    if (!video)
        return;
    // Bound before the undeletion, in the same order as in RestoreMeasurement.
    video->AttachVideoMeasurement(measurement);
    m_repository.UndeleteDataSource(measurement->GetEUID());
}
