/*
 * Carries recording, monitoring and the harvest of logged data from the request to the closed run.
 * Most requests note what kind of start is wanted and ask the control for a state change;
 * BeginRecording and BeginMonitoring then prepare the sensors, open the run in the repository and
 * start the hardware. StopSampling undoes this for a normal stop and for a start that failed
 * halfway. m_startKind tells a new run from a continued one until the stop, and m_openRun records
 * how the run was opened so that CloseOpenRun can pick the matching end call. Start and stop
 * conditions belong to a copy of the active settings and act through their trigger handlers.
 */
#include "ExperimentControl/ZRunRecorder.h"

#include "DataStore/Repository/IRepository.h"
#include "DataStore/Repository/IRepositoryRunControl.h"
#include "DataStore/RunParameters/ZNamespaceFactory.h"
#include "ExperimentControl/ConditionSourceAccess.h"
#include "ExperimentControl/SamplingRateSelection.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZExperimentControl_p.h"
#include "ExperimentControl/ZRunManager.h"
#include "ExperimentControl/ZStartStopCondition.h"
#include "ExperimentControl/ZTriggerManagerRegistry.h"
#include "Foundation/Process/PowerRequest.h"
#include "HardwareInterfaces/DownloadLoggedDataQueryArgs.h"
#include "HardwareInterfaces/IZuzer.h"

#include <QDebug>

#include <limits>

using namespace ExperimentControls;
using namespace ExperimentControlDetail;
using Namespaces::ZNumberedObjectID;

namespace {

constexpr int RunDataGroup = ZRunManager::RunDataGroup;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A value as a number; NaN when it is empty or imaginary.
double NumberOf(const ZDataValue& value)
{
    return value.IsEmpty() ? NaN : value.ToDouble();
}

double SecondsOf(ZDuration length)
{
    // The length is passed by value, so the conversion does not touch the caller's duration.
    length.ConvertTo(256);
    return NumberOf(length);
}

QVector<Zuzer::ISensor*> ToVector(const std::vector<Zuzer::ISensor*>& sensors)
{
    return QVector<Zuzer::ISensor*>(sensors.begin(), sensors.end());
}

} // namespace

ZRunRecorder::ZRunRecorder(ZExperimentControl& control) : m_control(control), m_stopTimer(ZTimer::SingleShot)
{
    // Single shot with interval 0: the timer serves to move a stop out of the call that asks for
    // it, not to delay it.
    m_stopTimer.SetInterval(0);
    m_stopTimer.Elapsed.AddHandler(MakeDelegate(this, &ZRunRecorder::OnStopTimer));
}

ZRunRecorder::~ZRunRecorder()
{
    m_stopTimer.Stop();
}

// ---- requests ----

bool ZRunRecorder::CanRecord() const
{
    if (!m_control.HasActiveSources(true) || !m_control.CanChangeState(Recording))
        return false;
    // Without an active settings set the answer rests on the hardware alone; with the no-hardware
    // flag set, readiness is not asked for.
    ZExperimentSettings* active = m_control.GetActiveSettingsOrNull();
    return (active && active->GetNoHardwareFlag()) || m_control.IsHardwareReady();
}

bool ZRunRecorder::CanMonitor() const
{
    // Unlike CanRecord, this needs ready hardware even when the active settings carry the
    // no-hardware flag.
    return m_control.HasActiveSources(true) && m_control.CanChangeState(Monitoring) &&
           m_control.IsHardwareReady();
}

bool ZRunRecorder::RecordNewRun(ZNumberedObjectID& runId)
{
    // Nothing starts from inside a transition (a subscriber of its events).
    if (m_control.IsChangingState() || (!m_control.GetActiveSettings()->GetNoHardwareFlag() && !CanRecord()))
        return false;
    ZRunManager& runs = *m_control.m_runs;
    const ZNumberedObjectID previousRun = runs.GetCurrentRunId();
    // Cleared so that a non-null current run after the change shows that this start made one. No
    // event is raised for it.
    runs.ResetCurrentRun(ZNumberedObjectID::Null());
    // Set to true only by the two trigger handlers, so a start on request begins with false.
    m_control.m_conditionStarted = false;
    // BeginRecording reads this to choose between a new number and the current run, so it must be
    // set before the state change.
    m_startKind = StartNewRun;
    // Only a change that took place counts as a started run (a failed start
    // may leave an earlier run current); a start that failed before it made a
    // run gives the current run back.
    if (!m_control.ChangeState(Recording)) {
        // A current run that is still null means the start failed before making one. The earlier
        // run is put back only if it still exists.
        if (runs.GetCurrentRunId() == ZNumberedObjectID::Null() &&
            runs.GetRunNumbers().contains(previousRun.GetNumber()))
            runs.ResetCurrentRun(previousRun);
        return false;
    }
    runId = runs.GetCurrentRunId();
    return runId != ZNumberedObjectID::Null();
}

// True means that the recording was asked for; the result of the state change is not passed on.
bool ZRunRecorder::RecordIntoRun(const ZNumberedObjectID& runId)
{
    if (!CanRecord())
        return false;
    m_control.m_conditionStarted = false;
    m_startKind = ContinueCurrentRun;
    // BeginRecording takes the run to continue from the current run, so it has to be in place
    // before ChangeState.
    m_control.m_runs->ResetCurrentRun(runId);
    SetActiveManualTargets({});
    m_control.ChangeState(Recording);
    return true;
}

bool ZRunRecorder::StartMonitoring()
{
    if (!CanMonitor())
        return false;
    m_control.m_conditionStarted = false;
    return m_control.ChangeState(Monitoring);
}

ZNumberedObjectID ZRunRecorder::CreateNewRunId()
{
    // Only the number is issued here. The repository learns of the run from the Begin call that
    // follows in the caller.
    const ZNumberedObjectID runId = ZNumberedObjectID::Create(ZRunManager::RunNamespace());
    if (m_control.GetActiveSettings()->GetRecordingMode() == RecordingMode::Manual) {
        ZData::ZManualSamplingTarget target;
        if (ZData::IRepository* repository = m_control.Repository())
            target.token = repository->GetAnySourceToken();
        target.sampleIndex = 0;
        // SetActiveManualTargets ignores a list equal to the present one. If the last run ended on
        // the same token at index 0, the new target would raise no event and not reach the run
        // control; emptying the list first makes it count as a change.
        SetActiveManualTargets({});
        SetActiveManualTargets({target});
    }
    return runId;
}

// ---- conditions ----

void ZRunRecorder::FollowCondition(ZStartStopCondition* condition, bool start, bool follow)
{
    if (!condition)
        return;
    // Adding and removing must name the same method, so start has to have the same value in both
    // calls. StopSampling asks for removal whether or not the handler was added.
    const auto handler = MakeDelegate(this, start ? &ZRunRecorder::OnStartConditionTriggered
                                                  : &ZRunRecorder::OnStopConditionTriggered);
    if (follow)
        condition->ConditionTriggered.AddHandler(handler);
    else
        condition->ConditionTriggered.RemoveHandler(handler);
}

void ZRunRecorder::OnStartConditionTriggered(Conditions::ICondition&,
                                             Conditions::ZConditionTriggeredEventArgs& args)
{
    ZExperimentSettings* run = m_control.m_runSettings.get();
    // Only the recording that waits for it takes a start.
    if (!run || m_control.GetState() != WaitingForStart)
        return;
    ZStartStopCondition* start = run->GetStartCondition();
    ZStartStopCondition* stop = run->GetStopCondition();
    // Unhooked before anything else, so that one recording takes one start trigger.
    FollowCondition(start, true, false);
    const double preTrigger = start->GetKeepPreData() ? SecondsOf(start->GetTriggerBuffers().first) : 0.0;
    // The run starts at the trigger value plus the offset: a trigger at 10 with an offset of 2
    // gives 12. An empty result is passed on as NaN.
    ZDataValue startTime = start->GetOffset();
    startTime += args.GetTriggerValue();
    if (ZData::IRepositoryRunControl* runControl = m_control.RunControl())
        runControl->StartTriggeredRun(NumberOf(startTime), preTrigger);
    // Armed only now, so the stop condition does not act while the run is still waiting for its
    // start.
    if (stop->IsActive())
        stop->Arm();
    m_control.m_conditionStarted = true;
    m_control.ChangeState(Recording);
}

void ZRunRecorder::OnStopConditionTriggered(Conditions::ICondition&,
                                            Conditions::ZConditionTriggeredEventArgs& args)
{
    // A second trigger while a stop is already on its way is dropped, so the stop time of the
    // first one stands.
    if (!m_control.IsSampling() || m_stopPending)
        return;
    m_control.m_conditionStarted = true;
    // The stop time is fixed at the trigger, although the stop itself follows later from the
    // timer.
    if (ZData::IRepositoryRunControl* runControl = m_control.RunControl())
        runControl->SetStopTime(NumberOf(args.GetTriggerValue()));
    // Not from inside the append that fired it: the stop closes the run and
    // may delete it.
    m_stopPending = true;
    m_stopTimer.Start();
}

void ZRunRecorder::OnStopTimer(ZTimer& timer, ZTimerElapsedEventArgs&)
{
    timer.Stop();
    // StopSampling clears the flag, so a tick that comes after another stop does nothing.
    if (!m_stopPending)
        return;
    m_stopPending = false;
    m_control.Stop();
}

// ---- transition handlers ----

Error::Enum ZRunRecorder::BeginRecording(RunState& state)
{
    // The conditions followed and armed below are those of the copy, and StopSampling disarms and
    // unhooks them through the same m_runSettings. Later edits to the active set do not reach
    // them.
    CopyActiveSettingsToRunCopy();
    ZExperimentSettings& run = *m_control.m_runSettings;
    ZStartStopCondition* start = run.GetStartCondition();
    ZStartStopCondition* stop = run.GetStopCondition();
    const bool manual = run.GetRecordingMode() == RecordingMode::Manual;

    // A harvest reads data the sensors have already logged, so it needs neither conditions nor
    // sample periods.
    if (m_harvestSensors.empty()) {
        if (start->IsActive() && !manual) {
            if (!start->IsValid())
                return Error::BadStartCondition;
            // Only hooked up here; the condition is armed further down, once it is clear how the
            // run is opened.
            FollowCondition(start, true, true);
        }
        if (stop->IsActive() && !manual) {
            if (!stop->IsValid())
                return Error::BadStopCondition;
            FollowCondition(stop, false, true);
        }
        m_control.m_lastHardwareError = PrepareSampling(1);
        ZEventArgs prepared;
        // Raised before the result is tested, so subscribers hear of a failed preparation too.
        m_control.SamplingPrepared.Raise(m_control, prepared);
        if (m_control.m_lastHardwareError != Zuzer::ZuzerError::Ok) {
            // Also takes off the condition handlers added above.
            StopSampling();
            return Error::HardwareError;
        }
    }

    ZData::IRepositoryRunControl* runControl = m_control.RunControl();
    // Goes straight to the run control: the monitor run's number is not issued by the name space,
    // so the bookkeeping of ZRunManager::DeleteRun does not apply.
    if (runControl)
        runControl->DeleteRun(RunDataGroup, ZRunManager::MonitorRunNumber, true, 0);

    ZRunManager& runs = *m_control.m_runs;
    // Kept in a local because StopSampling resets m_startKind, and the failure paths below still
    // need to know whether this start created the run.
    const StartKind startKind = m_startKind;
    ZNumberedObjectID runId;
    if (startKind == StartNewRun)
        runId = CreateNewRunId();
    else if (startKind == ContinueCurrentRun)
        runId = runs.GetCurrentRunId();
    const QString runName = Namespaces::ZNamespaceFactory::Instance()->GetName(runId);

    ZExperimentSettings* active = m_control.GetActiveSettings();
    const bool withoutHardware = active->GetNoHardwareFlag();
    // A start condition holds the run until it fires; the state says so once
    // the run is open and current.
    bool waitForStart = false;
    if (!m_harvestSensors.empty()) {
        if (runControl)
            runControl->BeginLoggedDataCollection(m_harvestSensors, runId.GetNumber(), runName);
        // Set even without a run control; CloseOpenRun then just resets it.
        m_openRun = OpenRun::Harvest;
    } else {
        // A stop condition on the data timer gives the run its stop time.
        const QUuid timer = ConditionSourceAccess::DataTimerId();
        double stopTime = NoStopTime;
        // The threshold goes over unconverted: 30 on the data timer gives a stop time of 30. The
        // null test keeps a condition without a source from matching a missing timer id.
        if (stop->IsActive() && !timer.isNull() && stop->GetDataSource() == timer)
            stopTime = NumberOf(stop->GetThreshold());

        if (start->IsActive() && run.GetRecordingMode() == RecordingMode::Continuous) {
            waitForStart = true;
            // startTime has two meanings, told apart by startAtTime. A data-timer threshold of 10
            // passes 10 and true, the moment to start; 5 seconds of kept pre-trigger data pass 5
            // and false, the length to keep. Any other start condition passes 0 and false.
            double startTime = 0.0;
            bool startAtTime = false;
            if (!timer.isNull() && start->GetDataSource() == timer) {
                startTime = NumberOf(start->GetThreshold());
                startAtTime = true;
            } else if (start->GetKeepPreData()) {
                startTime = SecondsOf(start->GetTriggerBuffers().first);
            }
            start->Arm();
            if (runControl)
                runControl->BeginDataCollection(RunDataGroup, runId.GetNumber(), runName,
                                                RecordingMode::PreStart, startTime, startAtTime, stopTime);
            m_openRun = OpenRun::Live;
        } else if (startKind == StartNewRun && !withoutHardware) {
            if (runControl)
                runControl->BeginDataCollection(RunDataGroup, runId.GetNumber(), runName,
                                                active->GetRecordingMode(), 0.0, false, stopTime);
            m_openRun = OpenRun::Live;
            // With no start condition to wait for, the stop condition counts from the opening of
            // the run. Manual recording is left out because its handler was not added above.
            if (stop->IsActive() && !manual)
                stop->Arm();
        } else if (startKind == StartNewRun) {
            if (runControl)
                runControl->BeginManualSampling(1, runId.GetNumber(), runName, active->GetRecordingMode());
            m_openRun = OpenRun::WithoutHardware;
            // A null parameter id shows that the store has no entry for the new run.
            if (runs.GetRunParameterId(runId).isNull()) {
                // The store did not take the run: it is not kept as an empty run.
                StopSampling();
                runs.DeleteRun(runId, false, 4);
                return Error::MissingRunParameters;
            }
        } else if (startKind == ContinueCurrentRun) {
            if (runControl)
                runControl->ResumeDataCollection(runId.GetNumber());
            m_openRun = OpenRun::Live;
        }
    }

    // The new run becomes current while the control is still stopped: the
    // run it starts is not a change of run under a recording.
    if (startKind == StartNewRun) {
        // Subscribers hear that the run exists before they hear that it is current.
        m_control.RaiseRunEvent(m_control.RunCreated, runId.GetNumber());
        runs.SetCurrentRun(runId);
    } else if (startKind == ContinueCurrentRun) {
        // The continued run is already current, so no change of current run is announced.
        m_control.RaiseRunEvent(m_control.RunResumed, runId.GetNumber());
    }
    if (waitForStart)
        state = WaitingForStart;

    if (!m_harvestSensors.empty()) {
        // The export, the closing of the run and the clearing of the sensor list are all over when
        // this returns, so state is not moved to Recording.
        StartHarvesting();
        return Error::Ok;
    }
    if (!withoutHardware) {
        m_control.m_lastHardwareError = StartSampling();
        if (m_control.m_lastHardwareError != Zuzer::ZuzerError::Ok) {
            // Closes the run through m_openRun, even though the control has not reached a sampling
            // state yet.
            StopSampling();
            // Only the run this start created goes, and only once: a run that
            // was continued keeps its data, and a new run that the stop
            // already removed as empty is not deleted again.
            if (startKind == StartNewRun && runs.GetRunNumbers().contains(runId.GetNumber()))
                runs.DeleteRun(runId, false, 4);
            return Error::HardwareError;
        }
    }

    if (state != WaitingForStart)
        state = Recording;
    // Asked for once the start has succeeded; StopSampling sets it back to 0.
    SetPowerRequest(1);
    return Error::Ok;
}

Error::Enum ZRunRecorder::BeginMonitoring(RunState& state)
{
    CopyActiveSettingsToRunCopy();
    // A sensor that refuses its period does not keep monitoring from starting.
    m_control.m_lastHardwareError = PrepareSampling(3);

    ZData::IRepositoryRunControl* runControl = m_control.RunControl();
    if (runControl) {
        // Each monitoring starts with an empty run: the data of the previous one go first, since
        // the number is the same every time.
        runControl->DeleteRun(RunDataGroup, ZRunManager::MonitorRunNumber, false, 0);
        runControl->BeginDataCollection(RunDataGroup, ZRunManager::MonitorRunNumber,
                                        m_control.m_runs->GetMonitorRunName(), RecordingMode::FastMonitor,
                                        0.0, false, NoStopTime);
    }
    m_openRun = OpenRun::Live;
    // Raised at each start of monitoring, whereas SetCurrentRun below stays silent if the monitor
    // run is still the current one.
    m_control.RaiseRunEvent(m_control.RunCreated, ZRunManager::MonitorRunNumber);
    m_control.m_runs->SetCurrentRun(ZRunManager::RunId(ZRunManager::MonitorRunNumber));

    // Overwrites whatever PrepareSampling left, so only a failure to start sampling counts.
    m_control.m_lastHardwareError = StartSampling();
    if (m_control.m_lastHardwareError != Zuzer::ZuzerError::Ok) {
        StopSampling();
        return Error::HardwareError;
    }
    state = Monitoring;
    SetPowerRequest(2);
    return Error::Ok;
}

// ---- sampling ----

int ZRunRecorder::PrepareSampling(int kind)
{
    // Sets the sample period of each sensor that takes part in the run. Kinds 1 and 2 use either
    // the common rate or the sensor's own entry; kind 3, used for monitoring, prefers the entry
    // and falls back to the common rate when that is undefined.
    m_control.m_lastHardwareError = Zuzer::ZuzerError::Ok;
    Zuzer::IZuzer* hardware = m_control.Hardware();
    // Missing hardware is no error at this stage, so a recording without hardware passes;
    // StartSampling is the one that reports it.
    if (!hardware)
        return Zuzer::ZuzerError::Ok;
    const ZExperimentSettings& run =
        m_control.m_runSettings ? *m_control.m_runSettings : *ZExperimentSettings::GetDefaultSettings();
    for (Zuzer::ISensor* sensor : hardware->GetChannelSensors()) {
        if (!sensor || !SamplesForRun(*sensor))
            continue;
        const ZSensorSettings* entry = run.GetSensorSettings(sensor->GetEUID());
        SamplingRate rate;
        if (kind == 1 || kind == 2) {
            if (run.GetUseCommonSamplingRate())
                rate = run.GetCommonSamplingRate();
            else if (entry)
                rate = entry->GetSamplingRate();
        } else if (kind == 3) {
            if (entry)
                rate = entry->GetSamplingRate();
            if (SamplingRate::InSeconds(rate).IsSamePeriod(SamplingRate::Undefined()))
                rate = run.GetCommonSamplingRate();
        }
        const double period = UsablePeriod(rate);
        // Zero means there is no usable rate; the sensor is skipped and keeps the period it has.
        if (period == 0.0)
            continue;
        m_control.m_lastHardwareError = sensor->SetSamplePeriod(period);
        // The first refusal ends the loop, so later sensors keep their old periods. BeginRecording
        // gives up on it, BeginMonitoring carries on.
        if (m_control.m_lastHardwareError != Zuzer::ZuzerError::Ok)
            return m_control.m_lastHardwareError;
    }
    return Zuzer::ZuzerError::Ok;
}

int ZRunRecorder::StartSampling()
{
    m_control.m_lastHardwareError = Zuzer::ZuzerError::Ok;
    Zuzer::IZuzer* hardware = m_control.Hardware();
    if (!hardware) {
        m_control.m_lastHardwareError = Zuzer::ZuzerError::FailedToStartSampling;
        return m_control.m_lastHardwareError;
    }
    // StopSampling leaves new data paused, so the pause must be lifted before sampling begins.
    hardware->SetNewDataPaused(false);
    m_control.m_lastHardwareError = hardware->StartSampling(false);
    return m_control.m_lastHardwareError;
}

// Serves both as the normal stop and as the clean-up of a failed start, so each step tests what is
// really active. The order matters: hardware first, then the run is closed, then the conditions
// are released, and only then is the run checked for data. The result is 0 in every case.
int ZRunRecorder::StopSampling()
{
    // The hardware's sampling-stopped event, raised from inside the stop
    // below, leads back here.
    if (m_stoppingSampling)
        return 0;
    m_stoppingSampling = true;
    // A stop still waiting on the timer is overtaken by this one.
    m_stopPending = false;
    m_stopTimer.Stop();

    // Read once at the top, because deleting the last run further down can itself change the
    // control's state.
    const RunState state = m_control.GetState();
    SetPowerRequest(0);
    if (Zuzer::IZuzer* hardware = m_control.Hardware(); hardware && hardware->IsSampling()) {
        hardware->StopSampling(state == Recording, false);
        hardware->SetNewDataPaused(true);
    }
    ZData::IRepositoryRunControl* runControl = m_control.RunControl();
    if (state == PlayingBack) {
        if (runControl)
            runControl->EndReplay();
        m_control.EndPlaybackFollowing();
    }
    // A start that failed before the state moved still closes the run it opened.
    if (m_control.IsSampling() || m_openRun != OpenRun::None)
        CloseOpenRun();

    if (ZExperimentSettings* run = m_control.m_runSettings.get()) {
        run->GetStartCondition()->Disarm();
        FollowCondition(run->GetStartCondition(), true, false);
        run->GetStopCondition()->Disarm();
        FollowCondition(run->GetStopCondition(), false, false);
        // The run's copies of the sensor settings are done with.
        run->ClearSensorSettings();
    }
    ZTriggerManagerRegistry::Instance().ReleaseAllTriggers();

    ZRunManager& runs = *m_control.m_runs;
    const bool recordingOrMonitoring = state == Recording || state == Monitoring;
    // An empty new run is removed after recording or monitoring unless empty runs are kept, and
    // after waiting for a start in either case. A continued run is left alone, and without a run
    // control nothing is deleted. The test looks at the current run while the deletion takes the
    // last one, so the run of this start has to be both.
    if (((recordingOrMonitoring && !m_control.m_keepEmptyRuns) || state == WaitingForStart) &&
        m_startKind == StartNewRun && runControl &&
        !runControl->RunHasData(RunDataGroup, runs.GetCurrentRunId().GetNumber()))
        runs.DeleteLastRun(false, 7);

    // Read after the possible deletion, so playback is not pointed at a run just removed.
    const QList<int> numbers = runs.GetRunNumbers();
    if (recordingOrMonitoring && !numbers.isEmpty()) {
        ZExperimentSettings* active = m_control.GetActiveSettings();
        // An infinite position lies beyond every time in the run.
        active->SetPlaybackPosition(numbers.last(), std::numeric_limits<double>::infinity());
        active->SetPlaybackRun(runs.GetCurrentRunId());
    }
    // Reset only now, since the test for an empty run above still needs it.
    m_startKind = NoStart;
    m_stoppingSampling = false;
    return 0;
}

void ZRunRecorder::CloseOpenRun()
{
    ZData::IRepositoryRunControl* runControl = m_control.RunControl();
    const OpenRun open = m_openRun;
    // Reset before the end call, so a nested stop does not find the run still open, and also when
    // there is no run control.
    m_openRun = OpenRun::None;
    if (!runControl)
        return;
    switch (open) {
    case OpenRun::WithoutHardware:
        runControl->EndManualSampling();
        break;
    case OpenRun::Harvest:
        runControl->EndLoggedDataCollection();
        break;
    case OpenRun::LoggedData:
        runControl->EndLoggedManualDataCollection();
        break;
    // Covers live runs, and also a stop during sampling for which no opening was noted.
    default:
        runControl->EndDataCollection();
        break;
    }
}

void ZRunRecorder::CopyActiveSettingsToRunCopy()
{
    // A missing active set is never created here: the default settings stand in.
    if (!m_control.m_runSettings)
        m_control.m_runSettings = std::make_unique<ZExperimentSettings>();
    // The copy object is created once and overwritten at later starts. Before the first start it
    // is null, which is why its users test it.
    m_control.m_runSettings->CopyFrom(*m_control.GetActiveSettings());
}

// ---- harvesting ----

bool ZRunRecorder::StartHarvestingData(const std::vector<Zuzer::ISensor*>& sensors, ZNumberedObjectID& runId,
                                       bool openOnly)
{
    // openOnly waives CanRecord but not the stopped state. A non-empty sensor list means that
    // another harvest is under way.
    if ((!CanRecord() && !openOnly) || !m_control.IsStopped() || !m_harvestSensors.empty())
        return false;
    ZRunManager& runs = *m_control.m_runs;
    runs.ResetCurrentRun(ZNumberedObjectID::Null());
    m_control.m_conditionStarted = false;
    // Filled before the export, because OnDownloadLoggedDataQuery agrees to a download only while
    // this list has entries.
    m_harvestSensors = sensors;

    const ZNumberedObjectID newRun = CreateNewRunId();
    // Handed out before the outcome is known, so callers must go by the return value.
    runId = newRun;
    const QString runName = Namespaces::ZNamespaceFactory::Instance()->GetName(newRun);
    ZData::IRepositoryRunControl* runControl = m_control.RunControl();
    bool success = true;
    if (openOnly) {
        if (runControl) {
            // Opened and closed at once: the run exists for data that come later, and success
            // stays true.
            runControl->BeginLoggedManualDataCollection(m_harvestSensors, newRun.GetNumber(), runName);
            runControl->EndLoggedManualDataCollection();
        }
    } else {
        if (runControl)
            runControl->BeginLoggedDataCollection(m_harvestSensors, newRun.GetNumber(), runName);
        Zuzer::IZuzer* hardware = m_control.Hardware();
        // New data are let through only for the length of the export.
        if (hardware)
            hardware->SetNewDataPaused(false);
        success = hardware && hardware->ExportSensorsLoggedData(ToVector(m_harvestSensors), false);
        if (hardware)
            hardware->SetNewDataPaused(true);
        // Closed before a failed run is deleted. The test of the run list guards against deleting
        // a run that is already gone.
        if (runControl)
            runControl->EndLoggedDataCollection();
        if (!success && runs.GetRunNumbers().contains(newRun.GetNumber()))
            runs.DeleteRun(newRun, false, 4);
        qDebug().noquote() << QStringLiteral("ZExperimentControl::StartHarvestingData Harvesting complete.");
    }
    // Emptied before the events, so a subscriber does not find a harvest still marked as running.
    m_harvestSensors.clear();
    if (success) {
        m_control.RaiseRunEvent(m_control.RunCreated, newRun.GetNumber());
        runs.SetCurrentRun(newRun);
    }
    // The current run was cleared at the start, so it is non-null here only if a run was made
    // current since then.
    return runs.GetCurrentRunId() != ZNumberedObjectID::Null();
}

int ZRunRecorder::StartHarvesting()
{
    m_control.m_lastHardwareError = Zuzer::ZuzerError::Ok;
    Zuzer::IZuzer* hardware = m_control.Hardware();
    // The export counts as finished when the call returns, so the run can be closed right after
    // it. Missing hardware and a refused export give the same error.
    if (!hardware || !hardware->ExportSensorsLoggedData(ToVector(m_harvestSensors), false))
        m_control.m_lastHardwareError = Zuzer::ZuzerError::FailedToStartSampling;
    CloseOpenRun();
    qDebug().noquote() << QStringLiteral("ZExperimentControl::StartHarvesting Harvesting complete.");
    m_harvestSensors.clear();
    // Inside the transition that started the harvest, the transition ends it.
    if (!m_control.IsChangingState())
        m_control.Stop();
    return m_control.m_lastHardwareError;
}

void ZRunRecorder::OnDownloadLoggedDataQuery(Zuzer::IZuzer&, Zuzer::DownloadLoggedDataQueryArgs& args)
{
    // Outside a harvest the arguments are left as they came.
    if (m_harvestSensors.empty())
        return;
    args.mDownloadData = true;
    qDebug().noquote() << QStringLiteral(
        "ZExperimentControl::OnDownloadLoggedDataQuery Harvesting started event, e.mDownloadData = true");
}

// ---- manual sampling ----

void ZRunRecorder::SetActiveManualTargets(const ZData::ZManualSamplingTargets& targets)
{
    // An equal list neither raises the event nor reaches the run control.
    if (targets == m_manualTargets)
        return;
    // Built before the assignment, while m_manualTargets still holds the old list.
    ZActiveManualTargetsEventArgs args(m_manualTargets, targets);
    m_manualTargets = targets;
    if (m_control.ActiveManualTargetsChanged.GetHandlerCount() > 0)
        m_control.ActiveManualTargetsChanged.Raise(m_control, args);
    // Passes the member rather than the parameter: if a subscriber has set other targets during
    // the event, the run control ends with those.
    if (ZData::IRepositoryRunControl* runControl = m_control.RunControl())
        runControl->SetManualSamplingTargets(m_manualTargets);
}

void ZRunRecorder::RecordManualSample()
{
    if (m_control.GetActiveSettings()->GetRecordingMode() != RecordingMode::Manual) {
        EC_FIRE_ERROR(Error::ValidInManualRecordingModeOnly);
        return;
    }
    ZData::IRepositoryRunControl* runControl = m_control.RunControl();
    if (!runControl)
        return;
    // Read once, so all targets of this sample share the same time.
    const ZDataValue time = m_control.GetCurrentTime();
    // Advancing a copy lets SetActiveManualTargets see a difference from the present list and
    // announce it.
    ZData::ZManualSamplingTargets targets = m_manualTargets;
    bool failed = false;
    for (ZData::ZManualSamplingTarget& target : targets) {
        // Later targets are still written after a failure but keep their index. With three targets
        // at index 4 and the second failing, the result is 5, 4, 4.
        const int result = runControl->SetManualSampleValue(target, time);
        if (result != 0) {
            failed = true;
            continue;
        }
        // After the first failure no later target moves on.
        if (!failed)
            ++target.sampleIndex;
    }
    // If no target moved on, the lists are equal and no event is raised.
    SetActiveManualTargets(targets);
}
