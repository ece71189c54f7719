#include "ExperimentControl/ZExperimentControl.h"

#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZNamespaceFactory.h"
#include "ExperimentControl/ZExperimentControl_p.h"
#include "Foundation/PowerRequest.h"
#include "Hardware/Zuzer/IZuzer.h"

#include <QDebug>

using namespace ExperimentControls;
using namespace ExperimentControlDetail;

namespace {

ZExperimentControl* g_instance = nullptr;
ZData::IRepositoryRunControl* g_installedRunControl = nullptr;

const char* FileName(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\')
            name = p + 1;
    }
    return name;
}

} // namespace

// Rows: the current state; columns: the requested state.
const ZExperimentControl::TransitionHandler ZExperimentControl::s_transitions[RunStateCount][RunStateCount] =
    {
        {nullptr, &ZExperimentControl::KeepStopped, &ZExperimentControl::BeginRecording,
         &ZExperimentControl::BeginPlayback, &ZExperimentControl::BeginMonitoring},
        {&ZExperimentControl::EndRun, nullptr, &ZExperimentControl::StartTriggered, nullptr, nullptr},
        {&ZExperimentControl::EndRun, nullptr, nullptr, nullptr, nullptr},
        {&ZExperimentControl::EndRun, nullptr, nullptr, nullptr, nullptr},
        {&ZExperimentControl::EndRun, nullptr, nullptr, nullptr, nullptr},
};

// ---- construction and life cycle ----

ZExperimentControl* ZExperimentControl::Instance()
{
    if (!g_instance)
        g_instance = new ZExperimentControl();
    return g_instance;
}

ZData::IRepositoryRunControl* ZExperimentControl::SetRunControl(ZData::IRepositoryRunControl* runControl)
{
    ZData::IRepositoryRunControl* previous = g_installedRunControl;
    g_installedRunControl = runControl;
    return previous;
}

void ZExperimentControl::FireErrorEvent(int code, const char* file, int line)
{
    qDebug().noquote() << QStringLiteral("Experiment control error: %1 in %2, line %3")
                              .arg(Error::GetName(code), QString::fromUtf8(FileName(file)))
                              .arg(line);
}

ZExperimentControl::ZExperimentControl() = default;

ZExperimentControl::~ZExperimentControl()
{
    if (Zuzer::IZuzer* hardware = Hardware(); hardware && hardware == m_boundHardware)
        BindHardware(*hardware, false);
    BindRunParameters(false);
    if (g_instance == this)
        g_instance = nullptr;
}

void ZExperimentControl::StartSubsystem()
{
    m_runSettings = std::make_unique<ZExperimentSettings>();
    m_monitorRunName = Namespaces::ZNamespaceFactory::Instance()->GetAnyName(RunNamespace());

    if (Zuzer::IZuzer* previous = Hardware(); previous && previous == m_boundHardware)
        BindHardware(*previous, false);
    m_boundHardware = Hardware();
    if (m_boundHardware)
        BindHardware(*m_boundHardware, true);
    BindRunParameters(false);
    BindRunParameters(true);

    m_subsystemStarted = true;
}

void ZExperimentControl::StopSubsystem()
{
    Q_ASSERT_X(m_subsystemStarted, "ZExperimentControl::StopSubsystem", "mSubsystemStarted");
    if (!m_subsystemStarted)
        return;

    ZEventArgs args;
    SubsystemStopping.Raise(*this, args);

    m_previousSettingsId = 0;
    m_settings.clear();
    m_parkedSettings.clear();
    m_activeSettingsId = 0;
    m_previousSettingsId = 0;
    m_runSettingsId = 0;
    m_subsystemStarted = false;
    // The hardware is not told; only the request that kept the computer awake
    // for the run goes with the state.
    if (m_state != Stopped)
        SetPowerRequest(0);
    m_state = Stopped;
    m_currentRunId = Namespaces::ZNumberedObjectID::Null();

    ErrorOccurred.RemoveAllHandlers();
    StateChanging.RemoveAllHandlers();
    StateChanged.RemoveAllHandlers();
    ExperimentEvent.RemoveAllHandlers();
    ActiveSettingsChanged.RemoveAllHandlers();
    ActiveManualTargetsChanged.RemoveAllHandlers();
    PlaybackEvent.RemoveAllHandlers();
    RunCreated.RemoveAllHandlers();
    RunDeleted.RemoveAllHandlers();
    RunDeletedRestorable.RemoveAllHandlers();
    RunRestored.RemoveAllHandlers();
    RunEventReserved.RemoveAllHandlers();
    RunRenamed.RemoveAllHandlers();
    CurrentRunChanged.RemoveAllHandlers();
    SamplingRateChanging.RemoveAllHandlers();
    SamplingRateChanged.RemoveAllHandlers();
    SensorSamplingRateChanging.RemoveAllHandlers();
    SensorSamplingRateChanged.RemoveAllHandlers();
}

void ZExperimentControl::ShutdownSubsystem()
{
    Stop();
    m_sensorRecords.clear();
    if (Zuzer::IZuzer* hardware = Hardware(); hardware && hardware == m_boundHardware)
        BindHardware(*hardware, false);
    m_boundHardware = nullptr;
    BindRunParameters(false);
    ZExperimentSettings::DeleteDefaultSettings();
    m_subsystemStarted = false;
    m_runSettings.reset();
    if (g_instance == this) {
        g_instance = nullptr;
        delete this;
    }
}

Zuzer::IZuzer* ZExperimentControl::Hardware() const
{
    return Zuzer::IZuzer::GetCurrent();
}

ZData::IRepositoryRunControl* ZExperimentControl::RunControl() const
{
    return g_installedRunControl ? g_installedRunControl : ZDataRepository::RunControl();
}

void ZExperimentControl::BindHardware(Zuzer::IZuzer& h, bool subscribe)
{
    // One list serves both ways, so that leaving undoes the whole subscription.
    const auto bind = [this, subscribe](auto& event, auto handler) {
        const auto delegate = MakeDelegate(this, handler);
        if (subscribe)
            event.AddHandler(delegate);
        else
            event.RemoveHandler(delegate);
    };
    using Control = ZExperimentControl;
    bind(h.HardwareError, &Control::OnZuzerError);
    bind(h.SensorRemoved, &Control::OnSensorDetached);
    bind(h.SensorPlaced, &Control::OnSensorAttachedAgain);
    bind(h.SensorDisconnected, &Control::OnSensorDisconnected);
    bind(h.InterfaceAdded, &Control::OnInterfaceAdded);
    bind(h.InterfaceRemoved, &Control::OnInterfaceRemoved);
    bind(h.InterfaceConnected, &Control::OnInterfaceConnected);
    bind(h.InterfaceDisconnected, &Control::OnInterfaceDisconnected);
    bind(h.SamplingStopped, &Control::OnSamplingStopped);
    bind(h.VideoSensorAdded, &Control::OnVideoSensorAnnounced);
    bind(h.VideoSensorRemoved, &Control::OnVideoSensorLost);
    bind(h.VideoSensorChanged, &Control::OnVideoSensorBack);
    bind(h.VideoSensorConnected, &Control::OnVideoSensorConnected);
    bind(h.VideoSensorDisconnected, &Control::OnVideoSensorDisconnected);
}

void ZExperimentControl::BindRunParameters(bool subscribe)
{
    const auto delegate = MakeDelegate(this, &ZExperimentControl::OnRunParameterChanged);
    if (!subscribe) {
        // A store that has gone took the subscription with it.
        if (m_boundParameters && m_boundParameters == ZDataParameterManager::Instance())
            m_boundParameters->ParameterValueChanged.RemoveHandler(delegate);
        m_boundParameters = nullptr;
        return;
    }
    m_boundParameters = ZDataParameterManager::Instance();
    if (m_boundParameters)
        m_boundParameters->ParameterValueChanged.AddHandler(delegate);
}

// ---- the state machine ----

bool ZExperimentControl::IsSampling() const
{
    return m_state == WaitingForStart || m_state == Recording || m_state == Monitoring;
}

std::vector<int> ZExperimentControl::GetAllStates()
{
    return {Stopped, WaitingForStart, Recording, PlayingBack, Monitoring};
}

std::vector<int> ZExperimentControl::GetReachableStates() const
{
    std::vector<int> states;
    for (int state = 0; state < RunStateCount; ++state) {
        if (s_transitions[m_state][state])
            states.push_back(state);
    }
    return states;
}

bool ZExperimentControl::CanChangeState(RunState newState) const
{
    if (m_inTransition || newState < 0 || newState >= RunStateCount)
        return false;
    return s_transitions[m_state][newState] != nullptr;
}

bool ZExperimentControl::ChangeState(RunState newState)
{
    if (newState < 0 || newState >= RunStateCount) {
        EC_FIRE_ERROR(Error::InvalidParameterValue);
        return false;
    }
    // A change made from inside a transition (by a subscriber of an event the
    // handler raises) would run a second handler over the first one's state.
    if (m_inTransition) {
        EC_FIRE_ERROR(Error::StateTransitionIsInvalid);
        return false;
    }
    RunState oldState = m_state;
    if (newState == oldState && oldState != Stopped)
        return false;

    RaiseStateEvent(StateChanging, oldState, newState, false);
    if (m_state != oldState) {
        // A subscriber changed the state meanwhile: the request now starts
        // from where it left the machine.
        if (m_state == newState)
            return true;
        oldState = m_state;
    }

    const TransitionHandler handler = s_transitions[oldState][newState];
    if (!handler) {
        EC_FIRE_ERROR(Error::StateTransitionIsInvalid);
        return false;
    }

    m_inTransition = true;
    const Error::Enum result = (this->*handler)(m_state);
    m_inTransition = false;

    if (result != Error::Ok) {
        EC_FIRE_ERROR(result);
        m_state = Stopped;
        m_runSettingsId = 0;
        RaiseStateEvent(StateChanged, oldState, Stopped, false);
        return false;
    }
    // The run settings id changes only with a transition that took place, so
    // a refused request in the middle of a run leaves the run's settings.
    m_runSettingsId = m_state != Stopped ? m_activeSettingsId : 0;
    RaiseStateEvent(StateChanged, oldState, m_state, m_conditionStarted);
    return true;
}

void ZExperimentControl::Stop()
{
    if (m_state != Stopped)
        ChangeState(Stopped);
}

ExperimentControls::Error::Enum ZExperimentControl::KeepStopped(RunState& state)
{
    // WaitingForStart is entered only from inside BeginRecording.
    state = Stopped;
    return Error::Ok;
}

ExperimentControls::Error::Enum ZExperimentControl::StartTriggered(RunState& state)
{
    state = Recording;
    return Error::Ok;
}

ExperimentControls::Error::Enum ZExperimentControl::EndRun(RunState& state)
{
    StopSampling();
    state = Stopped;
    return Error::Ok;
}

void ZExperimentControl::RaiseStateEvent(ZEvent<IExperimentControl&, ZExperimentControlEventArgs&>& event,
                                         int oldState, int newState, bool flag)
{
    // The recording mode is read at the moment of raising.
    ZExperimentControlEventArgs args(m_currentRunId, oldState, newState,
                                     GetActiveSettings()->GetRecordingMode(), flag);
    event.Raise(*this, args);
}

void ZExperimentControl::RaiseNoRunEvent(ZEvent<IExperimentControl&, ZExperimentControlEventArgs&>& event)
{
    ZExperimentControlEventArgs args;
    event.Raise(*this, args);
}

void ZExperimentControl::RaiseRunEvent(ZEvent<IExperimentControl&, ZRunEventArgs&>& event, int runNumber)
{
    ZRunEventArgs args(runNumber, 0);
    event.Raise(*this, args);
}

// ---- what the hardware offers ----

bool ZExperimentControl::HasActiveSources(bool samplingSensorsOnly) const
{
    Zuzer::IZuzer* hardware = Hardware();
    if (!hardware)
        return false;
    const QVector<Zuzer::ISensor*> sensors =
        samplingSensorsOnly ? hardware->GetAvailableChannelSensors() : hardware->GetChannelSensors();
    for (Zuzer::ISensor* sensor : sensors) {
        if (sensor && HasActiveMeasurement(*sensor) && sensor->IsReady())
            return true;
    }
    return false;
}

bool ZExperimentControl::IsHardwareReady() const
{
    Zuzer::IZuzer* hardware = Hardware();
    if (!hardware)
        return false;
    // The walk stops at the first sensor that cannot take part.
    bool ready = false;
    for (Zuzer::ISensor* sensor : hardware->GetAllSensors()) {
        if (!sensor || !HasActiveMeasurement(*sensor) || IsNonSamplingKind(*sensor))
            break;
        ready = true;
    }
    return ready;
}

bool ZExperimentControl::HasSensors() const
{
    Zuzer::IZuzer* hardware = Hardware();
    return hardware && !hardware->GetChannelSensors().isEmpty();
}

bool ZExperimentControl::IsAnyInterfaceBusy() const
{
    for (bool busy : m_interfaceBusy) {
        if (busy)
            return true;
    }
    return false;
}

// ---- hardware events ----

void ZExperimentControl::OnZuzerError(Zuzer::IZuzer& hardware, Zuzer::ErrorEventArgs& args)
{
    const int code = args.GetErrorCode();
    const QString name = GetHardwareErrorName(code);
    qDebug().noquote()
        << QStringLiteral("ExperimentControl: Hardware error %1 ( %2 ) detected.").arg(code).arg(name);
    m_lastHardwareError = code;

    if (m_state == WaitingForStart || m_state == Recording) {
        Stop();
        // The recording ended because of the hardware: the user hears of it
        // once the run is closed.
        ZExperimentControlErrorEventArgs error(Error::HardwareError,
                                               QStringLiteral("Hardware error detected: \"%1\"").arg(name));
        ErrorOccurred.Raise(*this, error);
    } else if (m_state == Monitoring &&
               (code == Zuzer::ZuzerError::DataReadError || code == Zuzer::ZuzerError::DataOverflowError)) {
        const int restart = hardware.StartSampling(false);
        if (restart != Zuzer::ZuzerError::Ok) {
            // Monitoring that cannot sample is over.
            m_lastHardwareError = restart;
            Stop();
        }
    }
}

void ZExperimentControl::OnSensorDetached(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
{
    Zuzer::ISensor* sensor = args.GetSensor();
    if (!sensor)
        return;
    const QUuid sensorId = sensor->GetEUID();
    if (m_sensorRecords.count(sensorId) != 0)
        return;
    auto record = std::make_unique<SensorRecord>();
    record->sensorId = sensorId;
    UpdateRunVisibility(false, record.get());
    m_sensorRecords[sensorId] = std::move(record);
}

void ZExperimentControl::OnSensorAttachedAgain(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
{
    Zuzer::ISensor* sensor = args.GetSensor();
    if (!sensor)
        return;
    std::unique_ptr<SensorRecord> record;
    const auto found = m_sensorRecords.find(sensor->GetEUID());
    if (found != m_sensorRecords.end()) {
        record = std::move(found->second);
        m_sensorRecords.erase(found);
    }
    UpdateRunVisibility(true, record.get());
}

void ZExperimentControl::OnSensorDisconnected(Zuzer::IZuzer&, Zuzer::SensorEventArgs&)
{
    if (IsSampling())
        Stop();
    UpdateRunVisibility(false, nullptr);
}

void ZExperimentControl::OnInterfaceAdded(Zuzer::IZuzer&, Zuzer::InterfaceEventArgs& args)
{
    if (Zuzer::IInterface* hardwareInterface = args.GetInterface();
        hardwareInterface && !m_interfaceBusy.contains(hardwareInterface))
        m_interfaceBusy.insert(hardwareInterface, false);
}

void ZExperimentControl::OnInterfaceRemoved(Zuzer::IZuzer&, Zuzer::InterfaceRemovedEventArgs& args)
{
    m_interfaceBusy.remove(args.GetInterface());
}

void ZExperimentControl::OnInterfaceConnected(Zuzer::IZuzer&, Zuzer::InterfaceEventArgs& args)
{
    if (args.GetInterface())
        m_interfaceBusy.insert(args.GetInterface(), true);
    RaiseNoRunEvent(HardwareStatusChanged);
}

void ZExperimentControl::OnInterfaceDisconnected(Zuzer::IZuzer&, Zuzer::InterfaceEventArgs& args)
{
    if (args.GetInterface())
        m_interfaceBusy.insert(args.GetInterface(), false);
    if (IsSampling())
        Stop();
    else
        RaiseNoRunEvent(HardwareStatusChanged);
}

void ZExperimentControl::OnSamplingStopped(Zuzer::IZuzer&, ZEventArgs&)
{
    // The run state is left as it is.
    StopSampling();
}

void ZExperimentControl::OnVideoSensorAnnounced(Zuzer::IZuzer&, Zuzer::VideoSensorEventArgs&)
{
    ZVideoSensorEventArgs args;
    VideoSensorAnnounced.Raise(*this, args);
}

void ZExperimentControl::OnVideoSensorLost(Zuzer::IZuzer&, Zuzer::VideoSensorRemovedEventArgs&)
{
    // A video sensor carries no identity to key a record on: the store keeps
    // the run-parameter ids the restoring update asks for.
    UpdateRunVisibility(false, nullptr);
    ZVideoSensorEventArgs args;
    VideoSensorAdded.Raise(*this, args);
}

void ZExperimentControl::OnVideoSensorBack(Zuzer::IZuzer&, Zuzer::VideoSensorEventArgs&)
{
    UpdateRunVisibility(true, nullptr);
    ZVideoSensorEventArgs args;
    VideoSensorGone.Raise(*this, args);
}

void ZExperimentControl::OnVideoSensorConnected(Zuzer::IZuzer&, Zuzer::VideoSensorConnectionEventArgs&)
{
    UpdateRunVisibility(true, nullptr);
    ZVideoSensorConnectionEventArgs args;
    VideoSensorConnected.Raise(*this, args);
}

void ZExperimentControl::OnVideoSensorDisconnected(Zuzer::IZuzer&, Zuzer::VideoSensorConnectionEventArgs&)
{
    UpdateRunVisibility(false, nullptr);
}
