/*
 * Listens to the hardware manager and passes its events on to the experiment control, the run
 * manager and the settings sets. Start subscribes through BindHardware and Shutdown undoes it
 * through the same list; between the two, sensor events mostly go through Forward to the settings
 * sets, while errors and lost connections can stop the control. Two pieces of state connect
 * separate events: m_sensorRecords carries the runs hidden at a detach to the matching attach, and
 * m_interfaceBusy holds a flag for each interface.
 */
#include "ExperimentControl/ZHardwareEventFollower.h"

#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZExperimentSettings.h"
#include "ExperimentControl/ZRunManager.h"
#include "ExperimentControl/ZSettingsRegistry.h"
#include "HardwareInterfaces/DownloadLoggedDataQueryArgs.h"
#include "HardwareInterfaces/ISensor.h"
#include "HardwareInterfaces/IZuzer.h"

#include <QDebug>

using namespace ExperimentControls;

namespace {

// Sensors the hardware manager holds for itself: their arrival reaches no settings.
bool IsManagerOwnSensor(const Zuzer::ISensor& sensor)
{
    return sensor.GetSensorId() == 33002 || sensor.GetSensorId() == 21000;
}

} // namespace

ZHardwareEventFollower::ZHardwareEventFollower(ZExperimentControl& control) : m_control(control) {}

ZHardwareEventFollower::~ZHardwareEventFollower()
{
    // Unsubscribes before the object goes, so the manager is not left with delegates to a
    // destroyed follower.
    Shutdown();
}

void ZHardwareEventFollower::Start()
{
    // Makes a repeated Start harmless: the old subscription is removed first, otherwise each event
    // would be handled twice. A manager that is no longer the current one is not touched, as it
    // may not exist any more.
    if (m_hardware && m_hardware == Zuzer::IZuzer::GetCurrent())
        BindHardware(*m_hardware, false);
    // Without a current manager this is null and nothing is subscribed; Start has to be called
    // again once there is one.
    m_hardware = Zuzer::IZuzer::GetCurrent();
    if (m_hardware)
        BindHardware(*m_hardware, true);
}

void ZHardwareEventFollower::Shutdown()
{
    m_sensorRecords.clear();
    // A manager that has gone took the subscriptions with it.
    if (m_hardware && m_hardware == Zuzer::IZuzer::GetCurrent())
        BindHardware(*m_hardware, false);
    // Makes a second Shutdown, such as the one from the destructor after an explicit call, skip
    // the unbinding.
    m_hardware = nullptr;
}

// An interface counts as busy from its connected event until its disconnected or removed event;
// nothing else sets the flag. With no interfaces known the result is false.
bool ZHardwareEventFollower::IsAnyInterfaceBusy() const
{
    for (bool busy : m_interfaceBusy) {
        if (busy)
            return true;
    }
    return false;
}

void ZHardwareEventFollower::BindHardware(Zuzer::IZuzer& h, bool subscribe)
{
    // One list serves both ways, so that leaving undoes the whole subscription.
    const auto bind = [this, subscribe](auto& event, auto handler) {
        // Removal depends on the delegate built here matching the one that was added, so both
        // directions build it from the same object and method.
        const auto delegate = MakeDelegate(this, handler);
        if (subscribe)
            event.AddHandler(delegate);
        else
            event.RemoveHandler(delegate);
    };
    using Follower = ZHardwareEventFollower;
    // A new event needs just one line in this list. Subscribing to it elsewhere would leave it
    // bound after Shutdown.
    bind(h.HardwareError, &Follower::OnZuzerError);
    bind(h.SensorAdded, &Follower::OnSensorAdded);
    bind(h.SensorRemoved, &Follower::OnSensorDetached);
    bind(h.SensorPlaced, &Follower::OnSensorAttachedAgain);
    bind(h.SensorConnected, &Follower::OnSensorConnected);
    bind(h.SensorDisconnected, &Follower::OnSensorDisconnected);
    bind(h.SensorTurnedOn, &Follower::OnSensorTurnedOn);
    bind(h.SensorTurnedOff, &Follower::OnSensorTurnedOff);
    bind(h.InterfaceAdded, &Follower::OnInterfaceAdded);
    bind(h.InterfaceRemoved, &Follower::OnInterfaceRemoved);
    bind(h.InterfaceConnected, &Follower::OnInterfaceConnected);
    bind(h.InterfaceDisconnected, &Follower::OnInterfaceDisconnected);
    bind(h.SamplingStopped, &Follower::OnSamplingStopped);
    bind(h.VideoSensorAdded, &Follower::OnVideoSensorAnnounced);
    bind(h.VideoSensorRemoved, &Follower::OnVideoSensorLost);
    bind(h.VideoSensorChanged, &Follower::OnVideoSensorBack);
    bind(h.VideoSensorConnected, &Follower::OnVideoSensorConnected);
    bind(h.VideoSensorDisconnected, &Follower::OnVideoSensorDisconnected);
    bind(h.VideoSensorEvent1, &Follower::OnVideoSensorReady);
    bind(h.VideoSensorEvent2, &Follower::OnVideoSensorNotReady);
    // Both directions share one handler, because the settings only get a general notice and not
    // what happened to the channel.
    bind(h.ChannelConnected, &Follower::OnChannelChanged);
    bind(h.ChannelDisconnected, &Follower::OnChannelChanged);
    bind(h.DownloadLoggedDataQuery, &Follower::OnDownloadLoggedDataQuery);
}

void ZHardwareEventFollower::OnDownloadLoggedDataQuery(Zuzer::IZuzer& hardware,
                                                       Zuzer::DownloadLoggedDataQueryArgs& args)
{
    m_control.OnDownloadLoggedDataQuery(hardware, args);
}

// Runs the hook on each settings set except the one with id 0. The set is looked up by id on each
// round, so one that no longer exists is skipped instead of being reached through a stale pointer.
template <class Hook> void ZHardwareEventFollower::Forward(Hook hook)
{
    for (int settingsId : m_control.m_settings->GetSettingsIds()) {
        if (settingsId == 0)
            continue;
        if (ZExperimentSettings* settings = m_control.FindSettings(settingsId))
            hook(*settings);
    }
}

void ZHardwareEventFollower::OnSensorAdded(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
{
    Zuzer::ISensor* sensor = args.GetSensor();
    // Only a sensor that is present can be filtered out. A null sensor passes this check and is
    // forwarded as null, so the settings have to cope with it.
    if (sensor && IsManagerOwnSensor(*sensor))
        return;
    Forward([sensor](ZExperimentSettings& settings) { settings.OnSensorAdded(sensor); });
}

void ZHardwareEventFollower::OnSensorConnected(Zuzer::IZuzer&, Zuzer::SensorEventArgs&)
{
    // The settings are not told which sensor connected, only that something about the hardware has
    // changed.
    Forward([](ZExperimentSettings& settings) { settings.OnHardwareNotice(); });
}

void ZHardwareEventFollower::OnSensorTurnedOn(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
{
    Zuzer::ISensor* sensor = args.GetSensor();
    Forward([sensor](ZExperimentSettings& settings) { settings.OnReadinessChanged(sensor, true); });
}

void ZHardwareEventFollower::OnSensorTurnedOff(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
{
    Zuzer::ISensor* sensor = args.GetSensor();
    Forward([sensor](ZExperimentSettings& settings) { settings.OnReadinessChanged(sensor, false); });
}

void ZHardwareEventFollower::OnChannelChanged(Zuzer::IZuzer&, Zuzer::ChannelEventArgs&)
{
    Forward([](ZExperimentSettings& settings) { settings.OnHardwareNotice(); });
}

void ZHardwareEventFollower::OnVideoSensorReady(Zuzer::IZuzer&, Zuzer::VideoSensorEventArgs&)
{
    // A null sensor is passed because the event concerns a video sensor; the same goes for the
    // opposite case below.
    Forward([](ZExperimentSettings& settings) { settings.OnReadinessChanged(nullptr, true); });
}

void ZHardwareEventFollower::OnVideoSensorNotReady(Zuzer::IZuzer&, Zuzer::VideoSensorEventArgs&)
{
    Forward([](ZExperimentSettings& settings) { settings.OnReadinessChanged(nullptr, false); });
}

void ZHardwareEventFollower::OnZuzerError(Zuzer::IZuzer& hardware, Zuzer::ErrorEventArgs& args)
{
    const int code = args.GetErrorCode();
    const QString name = GetHardwareErrorName(code);
    qDebug().noquote()
        << QStringLiteral("ExperimentControl: Hardware error %1 ( %2 ) detected.").arg(code).arg(name);
    // Recorded before the state is looked at, so the code is kept even when the error leads to no
    // further action, and it is already available while Stop runs.
    m_control.m_lastHardwareError = code;

    // The state is read once, before Stop can change it, and decides between the two branches
    // below.
    const RunState state = m_control.GetState();
    if (state == WaitingForStart || state == Recording) {
        m_control.Stop();
        // The recording ended because of the hardware: the user hears of it
        // once the run is closed.
        ZExperimentControlErrorEventArgs error(Error::HardwareError,
                                               QStringLiteral("Hardware error detected: \"%1\"").arg(name));
        m_control.ErrorOccurred.Raise(m_control, error);
    } else if (state == Monitoring &&
               (code == Zuzer::ZuzerError::DataReadError || code == Zuzer::ZuzerError::DataOverflowError)) {
        // While monitoring, a read or overflow error is answered by starting the sampling again,
        // without an error event. Other error codes in this state are only recorded.
        const int restart = hardware.StartSampling(false);
        if (restart != Zuzer::ZuzerError::Ok) {
            // Monitoring that cannot sample is over.
            m_control.m_lastHardwareError = restart;
            // By now the recorded error is the code of the failed restart, which has replaced the
            // one that led here.
            m_control.Stop();
        }
    }
}

void ZHardwareEventFollower::OnSensorDetached(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
{
    Zuzer::ISensor* sensor = args.GetSensor();
    if (!sensor)
        return;
    const QUuid sensorId = sensor->GetEUID();
    // Only the first detach makes a record. A second one before the sensor returns would otherwise
    // replace the list of hidden runs, and the attach could no longer restore them.
    if (m_sensorRecords.count(sensorId) == 0) {
        auto record = std::make_unique<SensorRecord>();
        // The run manager gets the record's own list; OnSensorAttachedAgain hands the same list
        // back when the runs are to be shown again.
        m_control.m_runs->UpdateRunVisibility(false, &record->hiddenRuns);
        m_sensorRecords[sensorId] = std::move(record);
    }
    Forward([sensor](ZExperimentSettings& settings) { settings.OnSensorDetached(sensor); });
}

void ZHardwareEventFollower::OnSensorAttachedAgain(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
{
    Zuzer::ISensor* sensor = args.GetSensor();
    if (!sensor)
        return;
    std::unique_ptr<SensorRecord> record;
    const auto found = m_sensorRecords.find(sensor->GetEUID());
    // The record is moved out and its entry erased before the update, so the next detach of this
    // sensor starts with a fresh one.
    if (found != m_sensorRecords.end()) {
        record = std::move(found->second);
        m_sensorRecords.erase(found);
    }
    // A sensor that was never seen to detach has no record, and null is passed in place of the
    // list. The runs are updated before the settings hear of the sensor.
    m_control.m_runs->UpdateRunVisibility(true, record ? &record->hiddenRuns : nullptr);
    Forward([sensor](ZExperimentSettings& settings) { settings.OnSensorAttachedAgain(sensor); });
}

void ZHardwareEventFollower::OnSensorDisconnected(Zuzer::IZuzer&, Zuzer::SensorEventArgs&)
{
    // Sampling stops first, so that the runs are updated and the settings notified after the
    // recording has ended.
    if (m_control.IsSampling())
        m_control.Stop();
    // No list is passed and no record is made here, unlike in OnSensorDetached.
    m_control.m_runs->UpdateRunVisibility(false, nullptr);
    Forward([](ZExperimentSettings& settings) { settings.OnHardwareNotice(); });
}

void ZHardwareEventFollower::OnInterfaceAdded(Zuzer::IZuzer&, Zuzer::InterfaceEventArgs& args)
{
    // An interface already known keeps its flag. Inserting again would reset one that is connected
    // to false.
    if (Zuzer::IInterface* hardwareInterface = args.GetInterface();
        hardwareInterface && !m_interfaceBusy.contains(hardwareInterface))
        m_interfaceBusy.insert(hardwareInterface, false);
}

void ZHardwareEventFollower::OnInterfaceRemoved(Zuzer::IZuzer&, Zuzer::InterfaceRemovedEventArgs& args)
{
    // The entry goes before the settings are told, so a removed interface no longer counts in
    // IsAnyInterfaceBusy while they react.
    m_interfaceBusy.remove(args.GetInterface());
    Forward([](ZExperimentSettings& settings) { settings.OnInterfacesChanged(); });
}

void ZHardwareEventFollower::OnInterfaceConnected(Zuzer::IZuzer&, Zuzer::InterfaceEventArgs& args)
{
    // The insert also covers an interface whose added event was not seen, and overwrites the flag
    // of a known one.
    if (args.GetInterface())
        m_interfaceBusy.insert(args.GetInterface(), true);
    m_control.RaiseNoRunEvent(m_control.HardwareStatusChanged);
}

void ZHardwareEventFollower::OnInterfaceDisconnected(Zuzer::IZuzer&, Zuzer::InterfaceEventArgs& args)
{
    // Set to false but not removed: the interface is still known and can connect again.
    if (args.GetInterface())
        m_interfaceBusy.insert(args.GetInterface(), false);
    // Either the control is stopped or the status event is raised from here, not both.
    if (m_control.IsSampling())
        m_control.Stop();
    else
        m_control.RaiseNoRunEvent(m_control.HardwareStatusChanged);
}

void ZHardwareEventFollower::OnSamplingStopped(Zuzer::IZuzer&, ZEventArgs&)
{
    // The run state is left as it is.
    m_control.StopSampling();
}

void ZHardwareEventFollower::OnVideoSensorAnnounced(Zuzer::IZuzer&, Zuzer::VideoSensorEventArgs&)
{
    // Only the control's own event is raised; neither the runs nor the settings sets are involved.
    ZVideoSensorEventArgs args;
    m_control.VideoSensorAnnounced.Raise(m_control, args);
}

void ZHardwareEventFollower::OnVideoSensorLost(Zuzer::IZuzer&, Zuzer::VideoSensorRemovedEventArgs&)
{
    // A video sensor carries no identity to key a record on: the store keeps
    // the run-parameter ids the restoring update asks for.
    m_control.m_runs->UpdateRunVisibility(false, nullptr);
    ZVideoSensorEventArgs args;
    m_control.VideoSensorAdded.Raise(m_control, args);
}

void ZHardwareEventFollower::OnVideoSensorBack(Zuzer::IZuzer&, Zuzer::VideoSensorEventArgs&)
{
    // Null again in place of a list, as the hiding side for video sensors makes no record either.
    m_control.m_runs->UpdateRunVisibility(true, nullptr);
    ZVideoSensorEventArgs args;
    m_control.VideoSensorGone.Raise(m_control, args);
}

void ZHardwareEventFollower::OnVideoSensorConnected(Zuzer::IZuzer&, Zuzer::VideoSensorConnectionEventArgs&)
{
    // The runs are shown before the event is raised, so its handlers already find the updated
    // visibility.
    m_control.m_runs->UpdateRunVisibility(true, nullptr);
    ZVideoSensorConnectionEventArgs args;
    m_control.VideoSensorConnected.Raise(m_control, args);
}

void ZHardwareEventFollower::OnVideoSensorDisconnected(Zuzer::IZuzer&, Zuzer::VideoSensorConnectionEventArgs&)
{
    // The counterpart of the update in OnVideoSensorConnected: visibility is all that changes
    // here, and no event is raised.
    m_control.m_runs->UpdateRunVisibility(false, nullptr);
}
