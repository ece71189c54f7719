// Recording, monitoring and playback as far as the state machine takes them:
// the requests, the transition handlers out of Stopped, and the start and end
// of hardware sampling.

#include "ExperimentControl/ZExperimentControl.h"

#include "DataStore/Repository/IRepositoryRunControl.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZNamespaceFactory.h"
#include "ExperimentControl/ZExperimentControl_p.h"
#include "Foundation/NumericUtilities.h"
#include "Foundation/PowerRequest.h"
#include "Hardware/Zuzer/IZuzer.h"

#include <limits>

using namespace ExperimentControls;
using namespace ExperimentControlDetail;
using Namespaces::ZNumberedObjectID;

namespace {

// The period in seconds of a rate, or 0 when it has none a sensor could take.
double PeriodOf(const SamplingRate& rate)
{
    const double period = SamplingRate::InSeconds(rate).ToDouble();
    const bool usable =
        SamplingRate::InSeconds(rate).GetUnit() == 256 && !IsNotFinite(period) && period > 0.0;
    return usable ? period : 0.0;
}

} // namespace

// ---- requests ----

bool ZExperimentControl::CanRecord() const
{
    if (!HasActiveSources(true) || !CanChangeState(Recording))
        return false;
    ZExperimentSettings* active = GetActiveSettingsOrNull();
    return (active && active->GetNoHardwareFlag()) || IsHardwareReady();
}

bool ZExperimentControl::CanMonitor() const
{
    return HasActiveSources(true) && CanChangeState(Monitoring) && IsHardwareReady();
}

bool ZExperimentControl::CanPlayBack() const
{
    return CanChangeState(PlayingBack) && !GetRunNumbers().isEmpty();
}

bool ZExperimentControl::RecordNewRun(ZNumberedObjectID& runId)
{
    // Nothing starts from inside a transition (a subscriber of its events).
    if (m_inTransition || (!GetActiveSettings()->GetNoHardwareFlag() && !CanRecord()))
        return false;
    const ZNumberedObjectID previousRun = m_currentRunId;
    m_currentRunId = ZNumberedObjectID::Null();
    m_conditionStarted = false;
    m_startKind = StartNewRun;
    // Only a change that took place counts as a started run (a failed start
    // may leave an earlier run current); a start that failed before it made a
    // run gives the current run back.
    if (!ChangeState(Recording)) {
        if (m_currentRunId == ZNumberedObjectID::Null() && GetRunNumbers().contains(previousRun.GetNumber()))
            m_currentRunId = previousRun;
        return false;
    }
    runId = m_currentRunId;
    return m_currentRunId != ZNumberedObjectID::Null();
}

bool ZExperimentControl::RecordIntoRun(const ZNumberedObjectID& runId)
{
    if (!CanRecord())
        return false;
    m_conditionStarted = false;
    m_startKind = ContinueCurrentRun;
    m_currentRunId = runId;
    return ChangeState(Recording);
}

bool ZExperimentControl::StartMonitoring()
{
    if (!CanMonitor())
        return false;
    m_conditionStarted = false;
    return ChangeState(Monitoring);
}

ZNumberedObjectID ZExperimentControl::CreateNewRunId()
{
    return ZNumberedObjectID::Create(RunNamespace());
}

// ---- transition handlers ----

ExperimentControls::Error::Enum ZExperimentControl::BeginRecording(RunState& state)
{
    CopyActiveSettingsToRunCopy();

    m_lastHardwareError = PrepareSampling(1);
    ZEventArgs prepared;
    SamplingPrepared.Raise(*this, prepared);
    if (m_lastHardwareError != Zuzer::ZuzerError::Ok) {
        StopSampling();
        return Error::HardwareError;
    }

    ZData::IRepositoryRunControl* runControl = RunControl();
    if (runControl)
        runControl->DeleteRun(m_runDataGroup, MonitorRunNumber, true, 0);

    const StartKind startKind = m_startKind;
    ZNumberedObjectID runId;
    if (startKind == StartNewRun)
        runId = CreateNewRunId();
    else if (startKind == ContinueCurrentRun)
        runId = m_currentRunId;

    ZExperimentSettings* active = GetActiveSettings();
    const bool withoutHardware = active->GetNoHardwareFlag();
    const QString runName = Namespaces::ZNamespaceFactory::Instance()->GetName(runId);
    if (startKind == StartNewRun && !withoutHardware) {
        if (runControl)
            runControl->BeginDataCollection(m_runDataGroup, runId.GetNumber(), runName,
                                            active->GetRecordingMode(), 0.0, false, NoStopTime);
        m_openRun = OpenRun::Live;
    } else if (startKind == StartNewRun) {
        if (runControl)
            runControl->BeginManualSampling(1, runId.GetNumber(), runName, active->GetRecordingMode());
        m_openRun = OpenRun::WithoutHardware;
        if (GetRunParameterId(runId).isNull()) {
            // The store did not take the run: it is not kept as an empty run.
            StopSampling();
            DeleteRun(runId, false, 4);
            return Error::MissingRunParameters;
        }
    } else if (startKind == ContinueCurrentRun) {
        if (runControl)
            runControl->ResumeDataCollection(runId.GetNumber());
        m_openRun = OpenRun::Live;
    }

    if (startKind == StartNewRun) {
        RaiseRunEvent(RunCreated, runId.GetNumber());
        SetCurrentRun(runId);
    } else if (startKind == ContinueCurrentRun) {
        RaiseRunEvent(RunResumed, runId.GetNumber());
    }

    if (!withoutHardware) {
        m_lastHardwareError = StartSampling();
        if (m_lastHardwareError != Zuzer::ZuzerError::Ok) {
            StopSampling();
            // Only the run this start created goes, and only once: a run that
            // was continued keeps its data.
            if (startKind == StartNewRun && GetRunNumbers().contains(runId.GetNumber()))
                DeleteRun(runId, false, 4);
            return Error::HardwareError;
        }
    }

    if (state != WaitingForStart)
        state = Recording;
    SetPowerRequest(1);
    return Error::Ok;
}

ExperimentControls::Error::Enum ZExperimentControl::BeginMonitoring(RunState& state)
{
    CopyActiveSettingsToRunCopy();
    // A sensor that refuses its period does not keep monitoring from starting.
    m_lastHardwareError = PrepareSampling(3);

    ZData::IRepositoryRunControl* runControl = RunControl();
    if (runControl) {
        runControl->DeleteRun(m_runDataGroup, MonitorRunNumber, false, 0);
        runControl->BeginDataCollection(m_runDataGroup, MonitorRunNumber, m_monitorRunName,
                                        RecordingMode::FastMonitor, 0.0, false, NoStopTime);
    }
    m_openRun = OpenRun::Live;
    RaiseRunEvent(RunCreated, MonitorRunNumber);
    SetCurrentRun(ZNumberedObjectID(RunNamespace(), MonitorRunNumber));

    m_lastHardwareError = StartSampling();
    if (m_lastHardwareError != Zuzer::ZuzerError::Ok) {
        StopSampling();
        return Error::HardwareError;
    }
    state = Monitoring;
    SetPowerRequest(2);
    return Error::Ok;
}

ExperimentControls::Error::Enum ZExperimentControl::BeginPlayback(RunState& state)
{
    state = Stopped;
    if (m_currentRunId.GetNumber() == 0) {
        EC_FIRE_ERROR(Error::NoCurrentRun);
        return Error::NoCurrentRun;
    }
    if (ZData::IRepositoryRunControl* runControl = RunControl())
        runControl->BeginReplay(m_runDataGroup, GetActiveSettings()->GetPlaybackRun().GetNumber());
    state = PlayingBack;
    SetPowerRequest(2);
    return Error::Ok;
}

// ---- sampling ----

int ZExperimentControl::PrepareSampling(int kind)
{
    m_lastHardwareError = Zuzer::ZuzerError::Ok;
    Zuzer::IZuzer* hardware = Hardware();
    if (!hardware)
        return Zuzer::ZuzerError::Ok;
    const ZExperimentSettings& run =
        m_runSettings ? *m_runSettings : *ZExperimentSettings::GetDefaultSettings();
    for (Zuzer::ISensor* sensor : hardware->GetChannelSensors()) {
        if (!sensor || !SamplesForRun(*sensor))
            continue;
        // The rate of the sensor's own entry in the run settings, when it has
        // one, takes this place with the sensor settings.
        SamplingRate rate;
        if ((kind == 1 || kind == 2) && run.GetUseCommonSamplingRate())
            rate = run.GetCommonSamplingRate();
        else if (kind == 3 && rate.IsSamePeriod(SamplingRate::Undefined()))
            rate = run.GetCommonSamplingRate();
        const double period = PeriodOf(rate);
        if (period == 0.0)
            continue;
        m_lastHardwareError = sensor->SetSamplePeriod(period);
        if (m_lastHardwareError != Zuzer::ZuzerError::Ok)
            return m_lastHardwareError;
    }
    return Zuzer::ZuzerError::Ok;
}

int ZExperimentControl::StartSampling()
{
    m_lastHardwareError = Zuzer::ZuzerError::Ok;
    Zuzer::IZuzer* hardware = Hardware();
    if (!hardware) {
        m_lastHardwareError = Zuzer::ZuzerError::FailedToStartSampling;
        return m_lastHardwareError;
    }
    hardware->SetNewDataPaused(false);
    m_lastHardwareError = hardware->StartSampling(false);
    return m_lastHardwareError;
}

int ZExperimentControl::StopSampling()
{
    // The hardware's sampling-stopped event, raised from inside the stop
    // below, leads back here.
    if (m_stoppingSampling)
        return 0;
    m_stoppingSampling = true;

    SetPowerRequest(0);
    if (Zuzer::IZuzer* hardware = Hardware(); hardware && hardware->IsSampling()) {
        hardware->StopSampling(m_state == Recording, false);
        hardware->SetNewDataPaused(true);
    }
    ZData::IRepositoryRunControl* runControl = RunControl();
    if (m_state == PlayingBack && runControl)
        runControl->EndReplay();
    // A start that failed before the state moved still closes the run it opened.
    if (IsSampling() || m_openRun != OpenRun::None)
        CloseOpenRun();

    const bool recordingOrMonitoring = m_state == Recording || m_state == Monitoring;
    if (((recordingOrMonitoring && !m_keepEmptyRuns) || m_state == WaitingForStart) &&
        m_startKind == StartNewRun && runControl &&
        !runControl->RunHasData(m_runDataGroup, m_currentRunId.GetNumber()))
        DeleteLastRun(false, 7);

    const QList<int> runs = GetRunNumbers();
    if (recordingOrMonitoring && !runs.isEmpty()) {
        ZExperimentSettings* active = GetActiveSettings();
        active->SetPlaybackPosition(runs.last(), std::numeric_limits<double>::infinity());
        active->SetPlaybackRun(m_currentRunId);
    }
    m_startKind = NoStart;
    m_stoppingSampling = false;
    return 0;
}

void ZExperimentControl::CloseOpenRun()
{
    ZData::IRepositoryRunControl* runControl = RunControl();
    const OpenRun open = m_openRun;
    m_openRun = OpenRun::None;
    if (!runControl)
        return;
    if (open == OpenRun::WithoutHardware)
        runControl->EndManualSampling();
    else
        runControl->EndDataCollection();
}
