#include "ExperimentControl/ZRunRecorder.h"

#include "DataStore/Repository/IRepositoryRunControl.h"
#include "DataStore/RunParameters/ZNamespaceFactory.h"
#include "ExperimentControl/SamplingRateSelection.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZExperimentControl_p.h"
#include "ExperimentControl/ZRunManager.h"
#include "Foundation/PowerRequest.h"
#include "Hardware/Zuzer/IZuzer.h"

#include <limits>

using namespace ExperimentControls;
using namespace ExperimentControlDetail;
using Namespaces::ZNumberedObjectID;

namespace {

constexpr int RunDataGroup = ZRunManager::RunDataGroup;

} // namespace

ZRunRecorder::ZRunRecorder(ZExperimentControl& control) : m_control(control) {}

// ---- requests ----

bool ZRunRecorder::CanRecord() const
{
    if (!m_control.HasActiveSources(true) || !m_control.CanChangeState(Recording))
        return false;
    ZExperimentSettings* active = m_control.GetActiveSettingsOrNull();
    return (active && active->GetNoHardwareFlag()) || m_control.IsHardwareReady();
}

bool ZRunRecorder::CanMonitor() const
{
    return m_control.HasActiveSources(true) && m_control.CanChangeState(Monitoring) &&
           m_control.IsHardwareReady();
}

bool ZRunRecorder::CanPlayBack() const
{
    return m_control.CanChangeState(PlayingBack) && !m_control.GetRunNumbers().isEmpty();
}

bool ZRunRecorder::RecordNewRun(ZNumberedObjectID& runId)
{
    // Nothing starts from inside a transition (a subscriber of its events).
    if (m_control.m_inTransition || (!m_control.GetActiveSettings()->GetNoHardwareFlag() && !CanRecord()))
        return false;
    ZRunManager& runs = *m_control.m_runs;
    const ZNumberedObjectID previousRun = runs.GetCurrentRunId();
    runs.ResetCurrentRun(ZNumberedObjectID::Null());
    m_control.m_conditionStarted = false;
    m_startKind = StartNewRun;
    // Only a change that took place counts as a started run (a failed start
    // may leave an earlier run current); a start that failed before it made a
    // run gives the current run back.
    if (!m_control.ChangeState(Recording)) {
        if (runs.GetCurrentRunId() == ZNumberedObjectID::Null() &&
            runs.GetRunNumbers().contains(previousRun.GetNumber()))
            runs.ResetCurrentRun(previousRun);
        return false;
    }
    runId = runs.GetCurrentRunId();
    return runId != ZNumberedObjectID::Null();
}

bool ZRunRecorder::RecordIntoRun(const ZNumberedObjectID& runId)
{
    if (!CanRecord())
        return false;
    m_control.m_conditionStarted = false;
    m_startKind = ContinueCurrentRun;
    m_control.m_runs->ResetCurrentRun(runId);
    return m_control.ChangeState(Recording);
}

bool ZRunRecorder::StartMonitoring()
{
    if (!CanMonitor())
        return false;
    m_control.m_conditionStarted = false;
    return m_control.ChangeState(Monitoring);
}

// ---- transition handlers ----

Error::Enum ZRunRecorder::BeginRecording(RunState& state)
{
    CopyActiveSettingsToRunCopy();

    m_control.m_lastHardwareError = PrepareSampling(1);
    ZEventArgs prepared;
    m_control.SamplingPrepared.Raise(m_control, prepared);
    if (m_control.m_lastHardwareError != Zuzer::ZuzerError::Ok) {
        StopSampling();
        return Error::HardwareError;
    }

    ZData::IRepositoryRunControl* runControl = m_control.RunControl();
    if (runControl)
        runControl->DeleteRun(RunDataGroup, ZRunManager::MonitorRunNumber, true, 0);

    ZRunManager& runs = *m_control.m_runs;
    const StartKind startKind = m_startKind;
    ZNumberedObjectID runId;
    if (startKind == StartNewRun)
        runId = ZNumberedObjectID::Create(ZRunManager::RunNamespace());
    else if (startKind == ContinueCurrentRun)
        runId = runs.GetCurrentRunId();

    ZExperimentSettings* active = m_control.GetActiveSettings();
    const bool withoutHardware = active->GetNoHardwareFlag();
    const QString runName = Namespaces::ZNamespaceFactory::Instance()->GetName(runId);
    if (startKind == StartNewRun && !withoutHardware) {
        if (runControl)
            runControl->BeginDataCollection(RunDataGroup, runId.GetNumber(), runName,
                                            active->GetRecordingMode(), 0.0, false, NoStopTime);
        m_openRun = OpenRun::Live;
    } else if (startKind == StartNewRun) {
        if (runControl)
            runControl->BeginManualSampling(1, runId.GetNumber(), runName, active->GetRecordingMode());
        m_openRun = OpenRun::WithoutHardware;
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

    if (startKind == StartNewRun) {
        m_control.RaiseRunEvent(m_control.RunCreated, runId.GetNumber());
        runs.SetCurrentRun(runId);
    } else if (startKind == ContinueCurrentRun) {
        m_control.RaiseRunEvent(m_control.RunResumed, runId.GetNumber());
    }

    if (!withoutHardware) {
        m_control.m_lastHardwareError = StartSampling();
        if (m_control.m_lastHardwareError != Zuzer::ZuzerError::Ok) {
            StopSampling();
            // Only the run this start created goes, and only once: a run that
            // was continued keeps its data.
            if (startKind == StartNewRun && runs.GetRunNumbers().contains(runId.GetNumber()))
                runs.DeleteRun(runId, false, 4);
            return Error::HardwareError;
        }
    }

    if (state != WaitingForStart)
        state = Recording;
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
        runControl->DeleteRun(RunDataGroup, ZRunManager::MonitorRunNumber, false, 0);
        runControl->BeginDataCollection(RunDataGroup, ZRunManager::MonitorRunNumber,
                                        m_control.m_runs->GetMonitorRunName(), RecordingMode::FastMonitor,
                                        0.0, false, NoStopTime);
    }
    m_openRun = OpenRun::Live;
    m_control.RaiseRunEvent(m_control.RunCreated, ZRunManager::MonitorRunNumber);
    m_control.m_runs->SetCurrentRun(ZRunManager::RunId(ZRunManager::MonitorRunNumber));

    m_control.m_lastHardwareError = StartSampling();
    if (m_control.m_lastHardwareError != Zuzer::ZuzerError::Ok) {
        StopSampling();
        return Error::HardwareError;
    }
    state = Monitoring;
    SetPowerRequest(2);
    return Error::Ok;
}

Error::Enum ZRunRecorder::BeginPlayback(RunState& state)
{
    state = Stopped;
    if (m_control.GetCurrentRunId().GetNumber() == 0) {
        EC_FIRE_ERROR(Error::NoCurrentRun);
        return Error::NoCurrentRun;
    }
    if (ZData::IRepositoryRunControl* runControl = m_control.RunControl())
        runControl->BeginReplay(RunDataGroup, m_control.GetActiveSettings()->GetPlaybackRun().GetNumber());
    state = PlayingBack;
    SetPowerRequest(2);
    return Error::Ok;
}

// ---- sampling ----

int ZRunRecorder::PrepareSampling(int kind)
{
    m_control.m_lastHardwareError = Zuzer::ZuzerError::Ok;
    Zuzer::IZuzer* hardware = m_control.Hardware();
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
        if (period == 0.0)
            continue;
        m_control.m_lastHardwareError = sensor->SetSamplePeriod(period);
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
    hardware->SetNewDataPaused(false);
    m_control.m_lastHardwareError = hardware->StartSampling(false);
    return m_control.m_lastHardwareError;
}

int ZRunRecorder::StopSampling()
{
    // The hardware's sampling-stopped event, raised from inside the stop
    // below, leads back here.
    if (m_stoppingSampling)
        return 0;
    m_stoppingSampling = true;

    const RunState state = m_control.m_state;
    SetPowerRequest(0);
    if (Zuzer::IZuzer* hardware = m_control.Hardware(); hardware && hardware->IsSampling()) {
        hardware->StopSampling(state == Recording, false);
        hardware->SetNewDataPaused(true);
    }
    ZData::IRepositoryRunControl* runControl = m_control.RunControl();
    if (state == PlayingBack && runControl)
        runControl->EndReplay();
    // A start that failed before the state moved still closes the run it opened.
    if (m_control.IsSampling() || m_openRun != OpenRun::None)
        CloseOpenRun();

    ZRunManager& runs = *m_control.m_runs;
    const bool recordingOrMonitoring = state == Recording || state == Monitoring;
    if (((recordingOrMonitoring && !m_control.m_keepEmptyRuns) || state == WaitingForStart) &&
        m_startKind == StartNewRun && runControl &&
        !runControl->RunHasData(RunDataGroup, runs.GetCurrentRunId().GetNumber()))
        runs.DeleteLastRun(false, 7);

    const QList<int> numbers = runs.GetRunNumbers();
    if (recordingOrMonitoring && !numbers.isEmpty()) {
        ZExperimentSettings* active = m_control.GetActiveSettings();
        active->SetPlaybackPosition(numbers.last(), std::numeric_limits<double>::infinity());
        active->SetPlaybackRun(runs.GetCurrentRunId());
    }
    // The run's copies of the sensor settings are done with.
    if (m_control.m_runSettings)
        m_control.m_runSettings->ClearSensorSettings();
    m_startKind = NoStart;
    m_stoppingSampling = false;
    return 0;
}

void ZRunRecorder::CloseOpenRun()
{
    ZData::IRepositoryRunControl* runControl = m_control.RunControl();
    const OpenRun open = m_openRun;
    m_openRun = OpenRun::None;
    if (!runControl)
        return;
    if (open == OpenRun::WithoutHardware)
        runControl->EndManualSampling();
    else
        runControl->EndDataCollection();
}

void ZRunRecorder::CopyActiveSettingsToRunCopy()
{
    // A missing active set is never created here: the default settings stand in.
    if (!m_control.m_runSettings)
        m_control.m_runSettings = std::make_unique<ZExperimentSettings>();
    m_control.m_runSettings->CopyFrom(*m_control.GetActiveSettings());
}
