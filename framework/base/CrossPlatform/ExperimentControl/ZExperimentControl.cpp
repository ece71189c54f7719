/*
 * Gives the rest of the program one object through which an experiment is run, and leaves nearly
 * all the work to helpers that it owns for states, settings, runs, recording, rates, hardware
 * events, playback, persistence and trigger managers. A request to change state goes to the state
 * machine, and RunTransition does the work of the change by calling the recorder or the playback
 * controller. OnStateChanging and OnStateChanged turn the machine's steps into events for
 * listeners. StartSubsystem has to run before StopSubsystem, which empties the object but keeps
 * it, while ShutdownSubsystem also deletes the shared instance. The run control and repository
 * come from the data repository unless others were installed.
 */
#include "ExperimentControl/ZExperimentControl.h"

#include "DataStore/Contracts/IDataReplayControl.h"
#include "DataStore/Contracts/IDataTimer.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "ExperimentControl/ZExperimentControlPersistence.h"
#include "ExperimentControl/ZExperimentControl_p.h"
#include "ExperimentControl/ZHardwareEventFollower.h"
#include "ExperimentControl/ZPlaybackController.h"
#include "ExperimentControl/ZRunManager.h"
#include "ExperimentControl/ZRunRecorder.h"
#include "ExperimentControl/ZRunStateMachine.h"
#include "ExperimentControl/ZSamplingRateService.h"
#include "ExperimentControl/ZSensorReadiness.h"
#include "ExperimentControl/ZSettingsRegistry.h"
#include "ExperimentControl/ZSettingsTriggerManagers.h"
#include "ExperimentControl/ZTriggerManagerRegistry.h"
#include "Foundation/Process/PowerRequest.h"
#include "HardwareInterfaces/IZuzer.h"

#include <QDebug>

using namespace ExperimentControls;
using namespace ExperimentControlDetail;

namespace {

// Set by Instance() and cleared by the destructor or ShutdownSubsystem. There is no lock around
// it, so creation and shutdown belong on one thread.
ZExperimentControl* g_instance = nullptr;
// Null means that nothing is installed and the data repository's own run control is used. The
// pointer is not owned: no code here deletes it, so it has to outlive its installation.
ZData::IRepositoryRunControl* g_installedRunControl = nullptr;
// Follows the same rule as the run control above: null falls back to the data repository's
// instance, and the installed object stays with whoever installed it.
ZData::IRepository* g_installedRepository = nullptr;

// Gives the part of a path after its last separator, as a pointer into the same string, so the
// result lives only as long as the path. For "src/core\run.cpp" the name moves to "core\run.cpp"
// and then to "run.cpp". A path without a separator comes back whole, and one that ends in a
// separator gives an empty string. The path must not be null.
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

// ---- construction and life cycle ----

ZExperimentControl* ZExperimentControl::Instance()
{
    if (!g_instance) {
        g_instance = new ZExperimentControl();
        // Raised after the pointer is stored, so a handler that calls Instance() or GetCurrent()
        // gets this object. Raised before the assignment, such a handler would build a second one.
        InstanceCreated().Raise(*g_instance);
    }
    return g_instance;
}

ZEvent<ZExperimentControl&>& ZExperimentControl::InstanceCreated()
{
    // A local static is built on first use, so listeners can subscribe before the instance exists,
    // even while other static objects are being set up.
    static ZEvent<ZExperimentControl&> created;
    return created;
}

// Unlike Instance(), this creates nothing: it gives null before the first Instance() call and
// after the instance is gone. Code that may run during shutdown should use this one, so that it
// does not bring a new instance to life.
ZExperimentControl* ZExperimentControl::GetCurrent()
{
    return g_instance;
}

// Hands back the earlier installed pointer so that a caller can swap in its own and later put the
// old one back. The result is null when nothing was installed, not the fallback, and passing that
// null back restores the fallback.
ZData::IRepositoryRunControl* ZExperimentControl::SetRunControl(ZData::IRepositoryRunControl* runControl)
{
    ZData::IRepositoryRunControl* previous = g_installedRunControl;
    g_installedRunControl = runControl;
    return previous;
}

ZData::IRepository* ZExperimentControl::SetRepository(ZData::IRepository* repository)
{
    ZData::IRepository* previous = g_installedRepository;
    g_installedRepository = repository;
    return previous;
}

void ZExperimentControl::FireErrorEvent(int code, const char* file, int line)
{
    qDebug().noquote() << QStringLiteral("Experiment control error: %1 in %2, line %3")
                              .arg(Error::GetName(code), QString::fromUtf8(FileName(file)))
                              .arg(line);
}

// The helpers receive this object while it is still being built, so their constructors may keep
// the reference but must not call back through it: helpers further down do not exist yet. The
// trigger managers get a lookup function instead, which finds settings by id at the time of each
// call and so holds no pointer to settings that may have been deleted.
ZExperimentControl::ZExperimentControl()
    : m_machine(std::make_unique<ZRunStateMachine>(static_cast<ZRunStateMachine::IHost&>(*this))),
      m_settings(std::make_unique<ZSettingsRegistry>(*this)), m_runs(std::make_unique<ZRunManager>(*this)),
      m_recorder(std::make_unique<ZRunRecorder>(*this)),
      m_rates(std::make_unique<ZSamplingRateService>(*this)),
      m_hardware(std::make_unique<ZHardwareEventFollower>(*this)),
      m_playback(std::make_unique<ZPlaybackController>(*this)),
      m_persistence(std::make_unique<ZExperimentControlPersistence>(*this)),
      m_triggers(std::make_unique<ZSettingsTriggerManagers>(
          [this](int settingsId) { return FindSettings(settingsId); }))
{
}

ZExperimentControl::~ZExperimentControl()
{
    // Only the shared instance clears the pointer; destroying any other object of this class
    // leaves it alone.
    if (g_instance == this)
        g_instance = nullptr;
}

// The run settings exist before the run manager and the hardware follower start. The started flag
// is set last, and StopSubsystem does nothing without it.
void ZExperimentControl::StartSubsystem()
{
    m_runSettings = std::make_unique<ZExperimentSettings>();
    m_runs->Start();
    m_hardware->Start();
    ZExperimentSettings::InitStandardRates();
    m_subsystemStarted = true;
}

void ZExperimentControl::StopSubsystem()
{
    // A debug build stops here when the subsystem was not started; a release build drops the
    // assertion and takes the quiet return below.
    Q_ASSERT_X(m_subsystemStarted, "ZExperimentControl::StopSubsystem", "mSubsystemStarted");
    if (!m_subsystemStarted)
        return;

    // Raised before anything is taken down, so handlers can still read the settings, the current
    // run and the state.
    ZEventArgs args;
    SubsystemStopping.Raise(*this, args);

    m_settings->Clear();
    m_runSettingsId = 0;
    m_subsystemStarted = false;
    // The hardware is not told; only the request that kept the computer awake
    // for the run goes with the state.
    if (GetState() != Stopped)
        SetPowerRequest(0);
    // The check above reads the state from this machine, so the reset has to come after it;
    // otherwise the power request of a run could be left in place.
    m_machine->Reset();
    m_runs->ResetCurrentRun(Namespaces::ZNumberedObjectID::Null());
    ZTriggerManagerRegistry::Instance().DeleteAll();

    // The handlers go last, so events raised by the steps above still reach their listeners. After
    // a stop, listeners of these events have to subscribe again. The list is kept by hand, so a
    // new event that should be emptied on stop needs its own line.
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

// Ends the object's life as well as the subsystem. When this is the shared instance it deletes
// itself, so a caller must not touch the pointer afterwards. Any other instance is left for its
// owner to delete.
void ZExperimentControl::ShutdownSubsystem()
{
    // Comes first, so that a run in progress ends through the state machine while the hardware
    // follower, the run manager and the listeners are still there.
    Stop();
    m_playback->EndFollowing();
    m_hardware->Shutdown();
    m_runs->Shutdown();
    ZTriggerManagerRegistry::Instance().DeleteAll();
    ZExperimentSettings::DeleteDefaultSettings();
    m_subsystemStarted = false;
    m_runSettings.reset();
    if (g_instance == this) {
        // Cleared before the delete, so GetCurrent() gives null to code that runs during
        // destruction. Nothing may follow the delete that uses a member.
        g_instance = nullptr;
        delete this;
    }
}

Zuzer::IZuzer* ZExperimentControl::Hardware() const
{
    // Asked for anew on each call and never stored, so a change of the current hardware object is
    // seen at once.
    return Zuzer::IZuzer::GetCurrent();
}

ZData::IRepositoryRunControl* ZExperimentControl::RunControl() const
{
    return CurrentRunControl();
}

ZData::IRepository* ZExperimentControl::Repository() const
{
    return CurrentRepository();
}

ZData::IRepositoryRunControl* ZExperimentControl::CurrentRunControl()
{
    // Chosen on each call, so installing or removing a run control takes effect with the next use.
    // It needs no instance of this class.
    return g_installedRunControl ? g_installedRunControl : ZDataRepository::RunControl();
}

ZData::IRepository* ZExperimentControl::CurrentRepository()
{
    return g_installedRepository ? g_installedRepository : ZDataRepository::Instance();
}

// ---- the state machine ----

bool ZExperimentControl::IsSampling() const
{
    // Read once, so all three comparisons judge the same state. WaitingForStart counts as
    // sampling; Stopped and PlayingBack do not.
    const RunState state = GetState();
    return state == WaitingForStart || state == Recording || state == Monitoring;
}

ExperimentControls::RunState ZExperimentControl::GetState() const
{
    return m_machine->GetState();
}

bool ZExperimentControl::IsChangingState() const
{
    return m_machine->IsChanging();
}

// A fixed list that does not depend on the current state, unlike GetReachableStates. A new state
// has to be added here by hand.
std::vector<int> ZExperimentControl::GetAllStates()
{
    return {Stopped, WaitingForStart, Recording, PlayingBack, Monitoring};
}

std::vector<int> ZExperimentControl::GetReachableStates() const
{
    return m_machine->GetReachableStates();
}

bool ZExperimentControl::CanChangeState(RunState newState) const
{
    return m_machine->CanChange(newState);
}

bool ZExperimentControl::ChangeState(RunState newState)
{
    return m_machine->Change(newState);
}

void ZExperimentControl::Stop()
{
    // In Stopped no change is requested, so calling Stop twice does not ask the machine again. The
    // result of ChangeState is dropped, so a caller that must know whether the stop took place has
    // to read the state afterwards.
    if (GetState() != Stopped)
        ChangeState(Stopped);
}

void ZExperimentControl::OnStateChanging(RunState oldState, RunState newState)
{
    // The flag is false here; only StateChanged after a successful change can carry true.
    RaiseStateEvent(StateChanging, oldState, newState, false);
}

// Does the work of a change for the state machine. The state is passed by reference: EndRun writes
// Stopped itself, while the other cases hand it on, so the recorder or the playback controller can
// set the state that was really reached. The returned code tells OnStateChanged whether the change
// succeeded.
ExperimentControls::Error::Enum ZExperimentControl::RunTransition(ZRunStateMachine::Transition transition,
                                                                  RunState& state)
{
    using Transition = ZRunStateMachine::Transition;
    switch (transition) {
    case Transition::EndRun:
        // The result of StopSampling is ignored on purpose of the flow: ending a run gives Stopped
        // and Ok whatever it returns, so a sampling error cannot keep a run open.
        StopSampling();
        state = Stopped;
        return Error::Ok;
    case Transition::BeginRecording:
        return m_recorder->BeginRecording(state);
    case Transition::BeginPlayback:
        return m_playback->BeginPlayback(state);
    case Transition::BeginMonitoring:
        return m_recorder->BeginMonitoring(state);
    default:
        // A transition without a case falls through to the invalid result with the state
        // untouched, so a new transition needs its own case above.
        break;
    }
    return Error::StateTransitionIsInvalid;
}

void ZExperimentControl::OnStateChanged(RunState oldState, RunState newState, Error::Enum result)
{
    if (result != Error::Ok) {
        // After a failed change no settings count as those of a run. StateChanged is still raised,
        // with the flag false, so listeners that prepared themselves on StateChanging can undo it.
        m_runSettingsId = 0;
        RaiseStateEvent(StateChanged, oldState, newState, false);
        return;
    }
    // The run settings id changes only with a transition that took place, so
    // a refused request in the middle of a run leaves the run's settings.
    m_runSettingsId = newState != Stopped ? GetActiveSettingsId() : 0;
    // Raised after the id is set, so a handler that calls GetRunSettings() already gets the
    // settings of the new state.
    RaiseStateEvent(StateChanged, oldState, newState, m_conditionStarted);
    // The state is read again instead of using newState, because a handler of the event above may
    // have stopped the run. The trigger managers then do not receive a run number for a run that
    // has ended.
    if (GetState() != Stopped)
        ZTriggerManagerRegistry::Instance().SetCurrentRun(GetCurrentRunId().GetNumber());
}

void ZExperimentControl::OnStateError(Error::Enum error)
{
    EC_FIRE_ERROR(error);
}

// The run id is also read at this point, so StateChanging and StateChanged can name different runs
// when the transition switched to another one. Active settings must exist, since the pointer is
// used without a check. The arguments live on the stack, so handlers must not keep a reference to
// them.
void ZExperimentControl::RaiseStateEvent(ZEvent<IExperimentControl&, ZExperimentControlEventArgs&>& event,
                                         int oldState, int newState, bool flag)
{
    // The recording mode is read at the moment of raising.
    ZExperimentControlEventArgs args(GetCurrentRunId(), oldState, newState,
                                     GetActiveSettings()->GetRecordingMode(), flag);
    event.Raise(*this, args);
}

void ZExperimentControl::RaiseNoRunEvent(ZEvent<IExperimentControl&, ZExperimentControlEventArgs&>& event)
{
    // The default arguments name no run and no states; handlers should rely only on the fact that
    // the event came.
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
    // A fresh checker is built for each question, so the answer always reflects the current
    // hardware object and nothing has to be kept up to date.
    return ZSensorReadiness(Hardware()).HasActiveSources(samplingSensorsOnly);
}

bool ZExperimentControl::IsHardwareReady() const
{
    return ZSensorReadiness(Hardware()).IsHardwareReady();
}

bool ZExperimentControl::HasSensors() const
{
    return ZSensorReadiness(Hardware()).HasSensors();
}

bool ZExperimentControl::IsAnyInterfaceBusy() const
{
    // This one asks the hardware follower, which lives as long as this object, and not a checker
    // made for the call.
    return m_hardware->IsAnyInterfaceBusy();
}

// ---- settings ----

ZExperimentSettings* ZExperimentControl::CreateSettings(int settingsId, bool copyFromActive)
{
    return m_settings->CreateSettings(settingsId, copyFromActive);
}

void ZExperimentControl::DeleteSettings(int settingsId, bool park)
{
    m_settings->DeleteSettings(settingsId, park);
}

void ZExperimentControl::DeleteAllSettings(bool park)
{
    m_settings->DeleteAllSettings(park);
}

void ZExperimentControl::RestoreSettings(int settingsId)
{
    m_settings->RestoreSettings(settingsId);
}

ZExperimentSettings* ZExperimentControl::GetSettings(int settingsId)
{
    return m_settings->GetSettings(settingsId);
}

ZExperimentSettings* ZExperimentControl::GetActiveSettings()
{
    return m_settings->GetActiveSettings();
}

ZExperimentSettings* ZExperimentControl::GetRunSettings()
{
    // Looked up by the id noted at the last state change, so switching the active settings during
    // a run does not affect it. With a run started on settings 2 and settings 3 made active later,
    // this still asks for 2 until the next change of state. Outside a run the id is 0.
    return m_settings->GetSettings(m_runSettingsId);
}

void ZExperimentControl::SetActiveSettingsId(int settingsId)
{
    m_settings->SetActiveSettingsId(settingsId);
}

int ZExperimentControl::GetActiveSettingsId() const
{
    return m_settings->GetActiveSettingsId();
}

// Also the lookup that the trigger managers use through the function given to them in the
// constructor.
ZExperimentSettings* ZExperimentControl::FindSettings(int settingsId) const
{
    return m_settings->FindSettings(settingsId);
}

ZExperimentSettings* ZExperimentControl::GetActiveSettingsOrNull() const
{
    return m_settings->GetActiveSettingsOrNull();
}

QString ZExperimentControl::DescribeSettings() const
{
    return m_settings->Describe();
}

// The rate is both input and output: the service receives the caller's variable and can replace it
// with the neighbouring rate.
int ZExperimentControl::StepToFasterCommonRate(SamplingRate& rate) const
{
    return m_rates->StepToFasterCommonRate(rate);
}

int ZExperimentControl::StepToSlowerCommonRate(SamplingRate& rate) const
{
    return m_rates->StepToSlowerCommonRate(rate);
}

// ---- runs ----

QList<int> ZExperimentControl::GetRunNumbers() const
{
    return m_runs->GetRunNumbers();
}

QMap<int, Namespaces::ZNumberedObjectID> ZExperimentControl::GetRunIdMap() const
{
    return m_runs->GetRunIdMap();
}

Namespaces::ZNumberedObjectID ZExperimentControl::GetCurrentRunId() const
{
    return m_runs->GetCurrentRunId();
}

void ZExperimentControl::SetCurrentRun(const Namespaces::ZNumberedObjectID& runId)
{
    m_runs->SetCurrentRun(runId);
}

int ZExperimentControl::CreateRun()
{
    return m_runs->CreateRun();
}

QString ZExperimentControl::GetRunNameByNumber(int runNumber) const
{
    // Turns the number into a run id and then takes the same path as GetRunName.
    return m_runs->GetRunName(ZRunManager::RunId(runNumber));
}

QString ZExperimentControl::GetRunName(const Namespaces::ZNumberedObjectID& runId) const
{
    return m_runs->GetRunName(runId);
}

QUuid ZExperimentControl::GetRunParameterId(const Namespaces::ZNumberedObjectID& runId) const
{
    return m_runs->GetRunParameterId(runId);
}

Namespaces::ZNumberedObjectID ZExperimentControl::FindRunByParameterId(const QUuid& parameterId) const
{
    return m_runs->FindRunByParameterId(parameterId);
}

void ZExperimentControl::DeleteRun(const Namespaces::ZNumberedObjectID& runId, bool restorable, int kind)
{
    m_runs->DeleteRun(runId, restorable, kind);
}

void ZExperimentControl::DeleteAllRuns(bool restorable, int kind)
{
    m_runs->DeleteAllRuns(restorable, kind);
}

void ZExperimentControl::DeleteLastRun(bool restorable, int kind)
{
    m_runs->DeleteLastRun(restorable, kind);
}

void ZExperimentControl::RestoreRun(int runNumber, const QUuid& parameterId)
{
    m_runs->RestoreRun(runNumber, parameterId);
}

void ZExperimentControl::RaiseRunsEvent(bool restorable)
{
    m_runs->RaiseRunsEvent(restorable);
}

QList<int> ZExperimentControl::GetHiddenRunNumbers() const
{
    return m_runs->GetHiddenRunNumbers();
}

QString ZExperimentControl::GetMonitorRunName() const
{
    return m_runs->GetMonitorRunName();
}

// ---- recording and sampling ----

bool ZExperimentControl::RecordNewRun(Namespaces::ZNumberedObjectID& runId)
{
    // The recorder is used from two sides: these calls ask for a recording, while RunTransition
    // calls BeginRecording and BeginMonitoring on it when the state machine carries out a change.
    // The run id is passed by reference, so the recorder can report the run it used.
    return m_recorder->RecordNewRun(runId);
}

bool ZExperimentControl::RecordIntoRun(const Namespaces::ZNumberedObjectID& runId)
{
    return m_recorder->RecordIntoRun(runId);
}

bool ZExperimentControl::StartMonitoring()
{
    return m_recorder->StartMonitoring();
}

bool ZExperimentControl::StartHarvestingData(const std::vector<Zuzer::ISensor*>& sensors,
                                             Namespaces::ZNumberedObjectID& runId, bool openOnly)
{
    return m_recorder->StartHarvestingData(sensors, runId, openOnly);
}

int ZExperimentControl::StartHarvesting()
{
    return m_recorder->StartHarvesting();
}

void ZExperimentControl::OnDownloadLoggedDataQuery(Zuzer::IZuzer& hardware,
                                                   Zuzer::DownloadLoggedDataQueryArgs& args)
{
    // The arguments are passed on by reference, so what the recorder writes into them is what the
    // sender of the query sees.
    m_recorder->OnDownloadLoggedDataQuery(hardware, args);
}

bool ZExperimentControl::IsStopPending() const
{
    return m_recorder->IsStopPending();
}

bool ZExperimentControl::CanRecord() const
{
    return m_recorder->CanRecord();
}

bool ZExperimentControl::CanPlayBack() const
{
    // Needs both a state from which playback can be entered and at least one run. With no runs the
    // answer is false even in a fitting state. The state is checked first, so the run list is not
    // built when the machine already refuses.
    return CanChangeState(PlayingBack) && !GetRunNumbers().isEmpty();
}

bool ZExperimentControl::CanMonitor() const
{
    return m_recorder->CanMonitor();
}

int ZExperimentControl::StopSampling()
{
    // Goes straight to the recorder without asking the state machine. To end a run, use Stop(),
    // which reaches this through the EndRun transition and also raises the state events.
    return m_recorder->StopSampling();
}

int ZExperimentControl::PrepareSampling(int kind)
{
    return m_recorder->PrepareSampling(kind);
}

int ZExperimentControl::StartSampling()
{
    return m_recorder->StartSampling();
}

// ---- sampling rates ----

std::vector<SamplingRate> ZExperimentControl::GetAvailableSamplingRates(const Zuzer::ISensor* sensor) const
{
    return m_rates->GetAvailableSamplingRates(sensor);
}

SamplingRate ZExperimentControl::GetSensorSamplingRate(const QUuid& sourceId) const
{
    return m_rates->GetSensorSamplingRate(sourceId);
}

SamplingRate ZExperimentControl::GetFastestHardwareRate() const
{
    return m_rates->GetFastestHardwareRate();
}

int ZExperimentControl::SetAllSamplingRates(SamplingRate rate, bool apply)
{
    return m_rates->SetAllSamplingRates(rate, apply);
}

int ZExperimentControl::SetSensorSamplingRate(const QUuid& sourceId, SamplingRate rate, bool apply)
{
    return m_rates->SetSensorSamplingRate(sourceId, rate, apply);
}

int ZExperimentControl::GetLastSamplingRate(SamplingRate& rate) const
{
    return m_rates->GetLastSamplingRate(rate);
}

int ZExperimentControl::ApplyRateToSensor(Zuzer::ISensor& sensor, const SamplingRate& rate, bool apply,
                                          int value)
{
    return m_rates->ApplyRateToSensor(sensor, rate, apply, value);
}

// Takes the rate by reference, unlike SetAllSamplingRates, so the caller's value may differ after
// the call.
int ZExperimentControl::ApplyRateToSensors(SamplingRate& rate)
{
    return m_rates->ApplyRateToSensors(rate);
}

// ---- persistence ----

void ZExperimentControl::Save(QDomElement& element)
{
    m_persistence->Save(element);
}

void ZExperimentControl::Load(const QDomElement& element)
{
    m_persistence->Load(element);
}

bool ZExperimentControl::IsLoading() const
{
    return m_persistence->IsLoading();
}

// The time comes from the replay control during playback and from the data timer in every other
// state. Both may be absent: without a replay control the result is a default quantity, and
// without a timer it is a default value that still carries unit 256, the same unit as a replay
// time.
ZPhysicalQuantity ZExperimentControl::GetCurrentTime() const
{
    // May be null, so each use below checks it first and a missing run control is treated like a
    // missing replay control or timer.
    ZData::IRepositoryRunControl* runControl = RunControl();
    if (GetState() == PlayingBack) {
        ZData::IDataReplayControl* replay = runControl ? runControl->GetReplayControl() : nullptr;
        return replay ? ZPhysicalQuantity(replay->GetCurrentReplayTime(), 256) : ZPhysicalQuantity();
    }
    ZData::IDataTimer* timer = runControl ? runControl->GetDataTimer() : nullptr;
    ZDataValue latest;
    if (timer)
        timer->GetTimerValue(latest);
    return ZPhysicalQuantity(latest, 256);
}

// ---- trigger managers ----

int ZExperimentControl::CreateTriggerManager(int settingsId, ZTriggerManager*& manager)
{
    // The manager is an output: the pointer is passed by reference and filled by the callee, while
    // the return value is its result code.
    return m_triggers->Create(settingsId, manager);
}

int ZExperimentControl::WithdrawTriggerManager(ZTriggerManager* manager, int value)
{
    return m_triggers->Withdraw(manager, value);
}

int ZExperimentControl::RestoreTriggerManager(ZTriggerManager* manager)
{
    return m_triggers->Restore(manager);
}

QList<ZTriggerManager*> ZExperimentControl::GetTriggerManagers(int settingsId) const
{
    return m_triggers->GetManagers(settingsId);
}

// ---- playback ----

bool ZExperimentControl::StartPlayback()
{
    // The playback controller is also called by the state machine: RunTransition uses its
    // BeginPlayback when the change to PlayingBack is carried out.
    return m_playback->StartPlayback();
}

void ZExperimentControl::StopPlayback()
{
    m_playback->StopPlayback();
}

bool ZExperimentControl::PausePlayback()
{
    return m_playback->PausePlayback();
}

bool ZExperimentControl::ResumePlayback()
{
    return m_playback->ResumePlayback();
}

bool ZExperimentControl::CanPlay() const
{
    return m_playback->CanPlay();
}

bool ZExperimentControl::IsReplaying() const
{
    return m_playback->IsReplaying();
}

void ZExperimentControl::SetPlaybackSpeed(int speed)
{
    m_playback->SetPlaybackSpeed(speed);
}

int ZExperimentControl::GetPlaybackSpeed() const
{
    return m_playback->GetPlaybackSpeed();
}

std::pair<int, int> ZExperimentControl::GetPlaybackSpeedRange() const
{
    return m_playback->GetPlaybackSpeedRange();
}

void ZExperimentControl::SetPlaybackLoopRange(double, double)
{
    EC_FIRE_ERROR(Error::NotImplemented);
}

void ZExperimentControl::ClearPlaybackLoopRange()
{
    EC_FIRE_ERROR(Error::NotImplemented);
}

bool ZExperimentControl::CanIncreaseSpeed() const
{
    return m_playback->CanIncreaseSpeed();
}

bool ZExperimentControl::CanDecreaseSpeed() const
{
    return m_playback->CanDecreaseSpeed();
}

int ZExperimentControl::SeekPlayback(double time)
{
    return m_playback->SeekPlayback(time);
}

double ZExperimentControl::GetPlaybackTime() const
{
    // A plain number from the playback controller. GetCurrentTime reads the replay control
    // directly and attaches a unit, so the two take different paths.
    return m_playback->GetPlaybackTime();
}

void ZExperimentControl::GetPlaybackRange(double& start, double& end) const
{
    // Both parameters are outputs that the controller fills.
    m_playback->GetPlaybackRange(start, end);
}

void ZExperimentControl::StepPlayback(int kind)
{
    m_playback->StepPlayback(kind);
}

void ZExperimentControl::SetPlaybackVolume(double volume)
{
    m_playback->SetPlaybackVolume(volume);
}

void ZExperimentControl::SetPlaybackMuted(bool muted)
{
    m_playback->SetPlaybackMuted(muted);
}

bool ZExperimentControl::IsPlaybackMuted() const
{
    return m_playback->IsPlaybackMuted();
}

bool ZExperimentControl::IsAtPlaybackStart() const
{
    return m_playback->IsAtPlaybackStart();
}

bool ZExperimentControl::IsAtPlaybackEnd() const
{
    return m_playback->IsAtPlaybackEnd();
}

double ZExperimentControl::GetPlaybackPosition() const
{
    return m_playback->GetPlaybackPosition();
}

void ZExperimentControl::EndPlaybackFollowing()
{
    // The same step that ShutdownSubsystem takes right after Stop, offered here on its own.
    m_playback->EndFollowing();
}

// ---- manual sampling ----

void ZExperimentControl::RecordManualSample()
{
    m_recorder->RecordManualSample();
}

void ZExperimentControl::SetManualTarget(const ZData::ZManualSamplingTarget& target)
{
    // Wraps the single target in a list of one and uses the same recorder call as
    // SetActiveManualTargets, so both ways of setting targets follow the same rules.
    m_recorder->SetActiveManualTargets({target});
}

void ZExperimentControl::SetActiveManualTargets(const ZData::ZManualSamplingTargets& targets)
{
    m_recorder->SetActiveManualTargets(targets);
}

// Returned by value, so changing the result has no effect on the recorder until it is passed to
// SetActiveManualTargets.
ZData::ZManualSamplingTargets ZExperimentControl::GetActiveManualTargets() const
{
    return m_recorder->GetActiveManualTargets();
}
