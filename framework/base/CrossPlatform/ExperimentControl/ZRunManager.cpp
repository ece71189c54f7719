/*
 * Keeps runs in step across the name space that issues their numbers, the repository's run control
 * that holds their data, the settings sets that name a playback run, and the control's run events.
 * The list of runs is not stored here but read from the name space on each call; the manager's own
 * state is the current run, the hidden runs with their parameter ids, the monitor run's name and
 * the bound parameter store. Deleting one run, the last or all of them, and hiding runs without
 * data, all pass through DeleteRun. Run-name changes are relayed between Start and Shutdown.
 */
#include "ExperimentControl/ZRunManager.h"

#include "DataStore/Repository/IRepositoryRunControl.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZNamespaceFactory.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZExperimentControl_p.h"
#include "ExperimentControl/ZSettingsRegistry.h"

using namespace ExperimentControls;
using Namespaces::ZNumberedObjectID;

namespace {

// Run numbers reach the run-parameter store as unsigned numbers (the monitor
// run -4 included).
uint32_t StoreNumber(int runNumber)
{
    // The cast wraps modulo 2^32, so -4 becomes 4294967292. Look-ups and the monitor-run test in
    // OnRunParameterChanged both convert here and therefore agree.
    return static_cast<uint32_t>(runNumber);
}

} // namespace

ZRunManager::ZRunManager(ZExperimentControl& control) : m_control(control) {}

ZRunManager::~ZRunManager()
{
    // Harmless after Shutdown, which has already set m_boundParameters to null.
    BindRunParameters(false);
}

QString ZRunManager::RunNamespace()
{
    return QStringLiteral("Run");
}

ZNumberedObjectID ZRunManager::RunId(int runNumber)
{
    return ZNumberedObjectID(RunNamespace(), runNumber);
}

void ZRunManager::Start()
{
    m_monitorRunName = Namespaces::ZNamespaceFactory::Instance()->GetAnyName(RunNamespace());
    // Unbinding first keeps a repeated Start from adding the handler twice.
    BindRunParameters(false);
    BindRunParameters(true);
}

void ZRunManager::Shutdown()
{
    BindRunParameters(false);
}

void ZRunManager::BindRunParameters(bool subscribe)
{
    // The delegate is built anew on each call, so removal depends on delegates being matched by
    // object and method.
    const auto delegate = MakeDelegate(this, &ZRunManager::OnRunParameterChanged);
    if (!subscribe) {
        // A store that has gone took the subscription with it.
        if (m_boundParameters && m_boundParameters == ZDataParameterManager::Instance())
            m_boundParameters->ParameterValueChanged.RemoveHandler(delegate);
        // Cleared even when no handler was removed, so a pointer to a store that has gone is not
        // used later.
        m_boundParameters = nullptr;
        return;
    }
    // May be null; name changes are then not relayed until Start is called again with a store
    // present.
    m_boundParameters = ZDataParameterManager::Instance();
    if (m_boundParameters)
        m_boundParameters->ParameterValueChanged.AddHandler(delegate);
}

QList<int> ZRunManager::GetRunNumbers() const
{
    return Namespaces::NumbersInUse(RunNamespace());
}

QMap<int, ZNumberedObjectID> ZRunManager::GetRunIdMap() const
{
    // QMap sorts by key, so walking the result gives ascending run numbers whatever the order of
    // the list.
    QMap<int, ZNumberedObjectID> runs;
    for (int runNumber : GetRunNumbers())
        runs.insert(runNumber, RunId(runNumber));
    return runs;
}

QList<int> ZRunManager::GetHiddenRunNumbers() const
{
    // Numbers hidden here that are still on the name space's released list:
    // a cleared name space or a number issued again no longer counts.
    QList<int> hidden;
    // Entries that fail the test are skipped, not erased; ForgetHiddenRun is what takes them out.
    for (const auto& run : m_hiddenRuns) {
        if (RunId(run.first).IsDeleted())
            hidden.append(run.first);
    }
    return hidden;
}

QUuid ZRunManager::GetHiddenRunParameterId(int runNumber) const
{
    for (const auto& run : m_hiddenRuns) {
        if (run.first == runNumber)
            return run.second;
    }
    return QUuid();
}

void ZRunManager::ForgetHiddenRun(int runNumber)
{
    // erase already returns the next element, so the iterator is stepped only when nothing was
    // erased.
    for (auto it = m_hiddenRuns.begin(); it != m_hiddenRuns.end();) {
        if (it->first == runNumber)
            it = m_hiddenRuns.erase(it);
        else
            ++it;
    }
}

void ZRunManager::SetCurrentRun(const ZNumberedObjectID& runId)
{
    // Allowed in every state, but only stopped or playing back is expected.
    if (m_control.GetState() != Stopped && m_control.GetState() != PlayingBack)
        EC_FIRE_ERROR(Error::CanChangeModeWhenIdleOnly);
    if (runId == m_currentRunId)
        return;
    // Set before the event, so a subscriber that asks for the current run gets the new one.
    m_currentRunId = runId;
    m_control.RaiseRunEvent(m_control.CurrentRunChanged, runId.GetNumber());
}

int ZRunManager::CreateRun()
{
    // The run is defined in the repository and made current before RunCreated is raised, so
    // CurrentRunChanged arrives first here. ZRunRecorder::BeginRecording raises the two the other
    // way round.
    const ZNumberedObjectID runId = ZNumberedObjectID::Create(RunNamespace());
    const QString name = Namespaces::ZNamespaceFactory::Instance()->GetName(runId);
    if (ZData::IRepositoryRunControl* runControl = m_control.RunControl())
        runControl->DefineRun(RunDataGroup, runId.GetNumber(), name);
    SetCurrentRun(runId);
    m_control.RaiseRunEvent(m_control.RunCreated, runId.GetNumber());
    return runId.GetNumber();
}

QString ZRunManager::GetRunName(const ZNumberedObjectID& runId) const
{
    Namespaces::ZNamespaceFactory* names = Namespaces::ZNamespaceFactory::Instance();
    if (runId == ZNumberedObjectID::Null())
        return names->GetNullName(RunNamespace());
    QVariant value;
    ZDataParameterManager* store = ZDataParameterManager::Instance();
    // A result of 0 means the value was found; any other result, or no store, ends in the unknown
    // name.
    if (store && store->GetRunParameterValue(value, StoreNumber(runId.GetNumber()),
                                             ZData::RunParameterIds::RunName) == 0)
        return value.toString();
    return names->GetUnknownName(RunNamespace());
}

QUuid ZRunManager::GetRunParameterId(const ZNumberedObjectID& runId) const
{
    ZDataParameterManager* store = ZDataParameterManager::Instance();
    return store ? store->GetParameterSetId(StoreNumber(runId.GetNumber())) : QUuid();
}

ZNumberedObjectID ZRunManager::FindRunByParameterId(const QUuid& parameterId) const
{
    // A run without parameters is no match for "no id".
    if (parameterId.isNull())
        return ZNumberedObjectID::Null();
    // Visible runs are searched first. Hidden ones are compared by the ids kept in m_hiddenRuns,
    // because the store cannot look them up by number.
    for (int runNumber : GetRunNumbers()) {
        if (GetRunParameterId(RunId(runNumber)) == parameterId)
            return RunId(runNumber);
    }
    for (int runNumber : GetHiddenRunNumbers()) {
        if (GetHiddenRunParameterId(runNumber) == parameterId)
            return RunId(runNumber);
    }
    return ZNumberedObjectID::Null();
}

void ZRunManager::DeleteRun(const ZNumberedObjectID& runId, bool restorable, int kind)
{
    // Only an empty list is turned away. A caller whose run may already be gone tests
    // GetRunNumbers().contains first, as UpdateRunVisibility does.
    if (GetRunNumbers().isEmpty()) {
        EC_FIRE_ERROR(Error::NoRunsExits);
        return;
    }
    ZData::IRepositoryRunControl* runControl = m_control.RunControl();
    const bool playingBack = m_control.GetState() == PlayingBack;
    bool wasPlaybackRun = false;
    // Replay ends before any data goes, even when another run is the one deleted; the end of this
    // method starts it again if a playback run is left.
    if (playingBack) {
        wasPlaybackRun = m_control.GetActiveSettings()->GetPlaybackRun() == runId;
        if (runControl)
            runControl->EndReplay();
    }
    // Must be read before the deletion, after which the store no longer finds the run by its
    // number.
    const QUuid parameterId = GetRunParameterId(runId);
    if (runControl)
        runControl->DeleteRun(RunDataGroup, runId.GetNumber(), restorable, kind);

    const bool wasCurrentRun = runId == m_currentRunId;
    ZNumberedObjectID deleted(runId);
    deleted.Delete(restorable);
    // Dropping an older entry first keeps one entry per number. The run is listed as hidden only
    // if the name space confirms the deletion.
    ForgetHiddenRun(runId.GetNumber());
    if (restorable && deleted.IsDeleted())
        m_hiddenRuns.append({runId.GetNumber(), parameterId});

    // Playback falls back to the first remaining run, the current run to the last. With runs 1, 2
    // and 3, deleting 2 while it is both leaves playback on 1 and the current run on 3.
    const QList<int> remaining = GetRunNumbers();
    ZNumberedObjectID playbackRun;
    if (playingBack && !remaining.isEmpty())
        playbackRun =
            wasPlaybackRun ? RunId(remaining.first()) : m_control.GetActiveSettings()->GetPlaybackRun();
    // A settings set may go while another one hears of its new playback run.
    for (int settingsId : m_control.m_settings->GetSettingsIds()) {
        ZExperimentSettings* settings = m_control.FindSettings(settingsId);
        // Outside playback, playbackRun is still the default id, so sets that pointed at the
        // deleted run get that id.
        if (settings && settings->GetPlaybackRun() == runId)
            settings->SetPlaybackRun(playbackRun);
    }
    if (wasCurrentRun)
        m_currentRunId = remaining.isEmpty() ? ZNumberedObjectID::Null() : RunId(remaining.last());

    if (remaining.isEmpty() && m_control.GetState() != Stopped) {
        // Inside a transition the transition itself ends in Stopped.
        if (!m_control.IsChangingState())
            m_control.ChangeState(Stopped);
        m_control.GetActiveSettings()->SetToolMode(ToolMode::Record);
    }
    // When another run was deleted, this resumes the same playback run at the position the active
    // settings hold for it.
    if (playbackRun != ZNumberedObjectID::Null() && runControl) {
        runControl->BeginReplay(RunDataGroup, playbackRun.GetNumber());
        m_control.SeekPlayback(m_control.GetActiveSettings()->GetPlaybackPosition(playbackRun.GetNumber()));
    }

    // Raised last, when the name space, the settings and the current run already reflect the
    // deletion.
    m_control.RaiseRunEvent(restorable ? m_control.RunDeletedRestorable : m_control.RunDeleted,
                            runId.GetNumber());
}

void ZRunManager::DeleteAllRuns(bool restorable, int kind)
{
    // Each pass must shrink the list, so that a number the name space refuses
    // to delete cannot hold the loop.
    for (QList<int> runs = GetRunNumbers(); !runs.isEmpty();) {
        // Works from the last run to the first: 1, 2, 3 shrinks to 1, 2 and then 1. If 3 is
        // refused, the size stays 3 and the loop ends.
        DeleteRun(RunId(runs.last()), restorable, kind);
        const QList<int> left = GetRunNumbers();
        if (left.size() >= runs.size())
            break;
        runs = left;
    }
}

void ZRunManager::DeleteLastRun(bool restorable, int kind)
{
    const QList<int> runs = GetRunNumbers();
    if (runs.isEmpty()) {
        EC_FIRE_ERROR(Error::NoRunsExits);
        return;
    }
    DeleteRun(RunId(runs.last()), restorable, kind);
}

void ZRunManager::RestoreRun(int runNumber, const QUuid& parameterId)
{
    ZNumberedObjectID runId = RunId(runNumber);
    // Only a number on the name space's released list can come back. The number returns first,
    // then the data, then the event; the current run stays as it is.
    if (!runId.IsDeleted())
        return;
    runId.Undelete();
    ForgetHiddenRun(runNumber);
    if (ZData::IRepositoryRunControl* runControl = m_control.RunControl())
        runControl->RestoreRun(parameterId);
    m_control.RaiseRunEvent(m_control.RunRestored, runNumber);
}

void ZRunManager::RaiseRunsEvent(bool restorable)
{
    // The event carries 0 where a single deletion carries its run number.
    m_control.RaiseRunEvent(restorable ? m_control.RunDeletedRestorable : m_control.RunDeleted, 0);
}

void ZRunManager::UpdateRunVisibility(bool restore, QMap<int, QUuid>* hiddenRunIds)
{
    ZData::IRepositoryRunControl* runControl = m_control.RunControl();
    if (!runControl)
        return;
    if (!restore) {
        for (int runNumber : GetRunNumbers()) {
            // A subscriber of the deletion events may have deleted it already.
            if (!GetRunNumbers().contains(runNumber) || runControl->RunExists(RunDataGroup, runNumber))
                continue;
            // The id has to be noted before DeleteRun, for the same reason as in DeleteRun itself.
            if (hiddenRunIds)
                hiddenRunIds->insert(runNumber, GetRunParameterId(RunId(runNumber)));
            DeleteRun(RunId(runNumber), true, 5);
        }
        return;
    }
    for (int runNumber : GetHiddenRunNumbers()) {
        // Tested again for each run, since a RunRestored subscriber may have restored later ones
        // in the meantime.
        if (!RunId(runNumber).IsDeleted() || !runControl->RunExists(RunDataGroup, runNumber))
            continue;
        // The store no longer finds a hidden run by its number; the id kept
        // when it was hidden brings its data back.
        QUuid parameterId = hiddenRunIds ? hiddenRunIds->value(runNumber) : QUuid();
        // The ids are tried in order: the caller's map, the id kept when the run was hidden, and
        // last the store.
        if (parameterId.isNull())
            parameterId = GetHiddenRunParameterId(runNumber);
        if (parameterId.isNull())
            parameterId = GetRunParameterId(RunId(runNumber));
        RestoreRun(runNumber, parameterId);
    }
}

void ZRunManager::OnRunParameterChanged(ZData::IDataParameterControl& store,
                                        ZData::ZDataParameterValueChangedEventArgs& args)
{
    if (args.GetParameterId() != ZData::RunParameterIds::RunName)
        return;
    if (args.GetRunNumber() == StoreNumber(MonitorRunNumber)) {
        QVariant value;
        if (store.GetRunParameterValue(value, args.GetRunNumber(), ZData::RunParameterIds::RunName) == 0)
            m_monitorRunName = value.toString();
    }
    // Subscribers learn that a name changed, not whose: the number sent is the current run's, not
    // the one in the arguments.
    m_control.RaiseRunEvent(m_control.RunRenamed, m_currentRunId.GetNumber());
}
