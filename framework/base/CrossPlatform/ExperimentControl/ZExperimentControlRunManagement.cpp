// The runs of the experiment: numbering, the current run, names, deleting,
// hiding and restoring runs.

#include "ExperimentControl/ZExperimentControl.h"

#include "DataStore/Repository/IRepositoryRunControl.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZNamespaceFactory.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "ExperimentControl/ZExperimentControl_p.h"

using namespace ExperimentControls;
using namespace ExperimentControlDetail;
using Namespaces::ZNumberedObjectID;

namespace {

// The id is built whether or not the number is in use, so callers can also ask it about deleted
// runs with IsDeleted().
ZNumberedObjectID RunId(int runNumber)
{
    return ZNumberedObjectID(RunNamespace(), runNumber);
}

// Run numbers reach the run-parameter store as unsigned numbers (the monitor
// run -4 included).
uint32_t StoreNumber(int runNumber)
{
    // The cast wraps modulo 2^32, so -4 is stored as 4294967292. Compare store numbers only with
    // values that went through this function.
    return static_cast<uint32_t>(runNumber);
}

} // namespace

QList<int> ZExperimentControl::GetRunNumbers() const
{
    return Namespaces::NumbersInUse(RunNamespace());
}

QMap<int, ZNumberedObjectID> ZExperimentControl::GetRunIdMap() const
{
    QMap<int, ZNumberedObjectID> runs;
    for (int runNumber : GetRunNumbers())
        runs.insert(runNumber, RunId(runNumber));
    return runs;
}

QList<int> ZExperimentControl::GetHiddenRunNumbers() const
{
    // Numbers hidden here that are still on the name space's released list:
    // a cleared name space or a number issued again no longer counts.
    QList<int> hidden;
    for (const auto& run : m_hiddenRuns) {
        if (RunId(run.first).IsDeleted())
            hidden.append(run.first);
    }
    // The order is that in which the runs were hidden, since DeleteRun appends, and not that of
    // their numbers.
    return hidden;
}

// Unlike GetHiddenRunNumbers, this does not ask the name space whether the run is still deleted,
// so it can answer for a stale entry. DeleteRun forgets a number before adding it, which keeps one
// entry per number, and the first match is enough.
QUuid ZExperimentControl::GetHiddenRunParameterId(int runNumber) const
{
    for (const auto& run : m_hiddenRuns) {
        if (run.first == runNumber)
            return run.second;
    }
    return QUuid();
}

void ZExperimentControl::ForgetHiddenRun(int runNumber)
{
    // erase() already returns the next element, so the iterator advances by hand only when nothing
    // was removed.
    for (auto it = m_hiddenRuns.begin(); it != m_hiddenRuns.end();) {
        if (it->first == runNumber)
            it = m_hiddenRuns.erase(it);
        else
            ++it;
    }
}

// An unexpected state is logged but does not stop the change. Setting the run that is already
// current raises no event.
void ZExperimentControl::SetCurrentRun(const ZNumberedObjectID& runId)
{
    // Allowed in every state, but only stopped or playing back is expected.
    if (m_state != Stopped && m_state != PlayingBack)
        EC_FIRE_ERROR(Error::CanChangeModeWhenIdleOnly);
    if (runId == m_currentRunId)
        return;
    // Stored before the event, so that a subscriber asking for the current run sees the new one.
    m_currentRunId = runId;
    RaiseRunEvent(CurrentRunChanged, runId.GetNumber());
}

// Takes the next id from the name space, defines the run in the repository under its name and
// makes it current. Subscribers therefore get CurrentRunChanged before RunCreated, and the run is
// already defined in the store when either arrives. Without a repository the number is still taken
// and both events are still raised.
int ZExperimentControl::CreateRun()
{
    const ZNumberedObjectID runId = ZNumberedObjectID::Create(RunNamespace());
    const QString name = Namespaces::ZNamespaceFactory::Instance()->GetName(runId);
    if (ZData::IRepositoryRunControl* runControl = RunControl())
        runControl->DefineRun(m_runDataGroup, runId.GetNumber(), name);
    SetCurrentRun(runId);
    RaiseRunEvent(RunCreated, runId.GetNumber());
    return runId.GetNumber();
}

QString ZExperimentControl::GetRunNameByNumber(int runNumber) const
{
    return GetRunName(RunId(runNumber));
}

// The null id gets the name space's null name. Any other id gets its stored name, or the unknown
// name when there is no store or the store has no value; a result of 0 from the store means the
// value was read.
QString ZExperimentControl::GetRunName(const ZNumberedObjectID& runId) const
{
    Namespaces::ZNamespaceFactory* names = Namespaces::ZNamespaceFactory::Instance();
    if (runId == ZNumberedObjectID::Null())
        return names->GetNullName(RunNamespace());
    QVariant value;
    ZDataParameterManager* store = ZDataParameterManager::Instance();
    if (store && store->GetRunParameterValue(value, StoreNumber(runId.GetNumber()),
                                             ZData::RunParameterIds::RunName) == 0)
        return value.toString();
    return names->GetUnknownName(RunNamespace());
}

QUuid ZExperimentControl::GetRunParameterId(const ZNumberedObjectID& runId) const
{
    ZDataParameterManager* store = ZDataParameterManager::Instance();
    return store ? store->GetParameterSetId(StoreNumber(runId.GetNumber())) : QUuid();
}

// Runs in use are searched first, through the store. Hidden runs come second and are matched by
// the id kept in m_hiddenRuns, because the store no longer finds them by number.
ZNumberedObjectID ZExperimentControl::FindRunByParameterId(const QUuid& parameterId) const
{
    // A run without parameters is no match for "no id".
    if (parameterId.isNull())
        return ZNumberedObjectID::Null();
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

// Removes the run from the repository and the name space, then moves playback, settings and the
// current run on to runs that remain. A restorable deletion also records the run as hidden, so
// that UpdateRunVisibility can bring it back.
void ZExperimentControl::DeleteRun(const ZNumberedObjectID& runId, bool restorable, int kind)
{
    if (GetRunNumbers().isEmpty()) {
        EC_FIRE_ERROR(Error::NoRunsExits);
        return;
    }
    ZData::IRepositoryRunControl* runControl = RunControl();
    bool wasPlaybackRun = false;
    if (m_state == PlayingBack) {
        // Asked before anything changes, because the loop over the settings below replaces the
        // playback run.
        wasPlaybackRun = GetActiveSettings()->GetPlaybackRun() == runId;
        if (runControl)
            runControl->EndReplay();
    }
    // Must be read before the repository deletes the run; afterwards its number no longer leads to
    // the id that RestoreRun needs.
    const QUuid parameterId = GetRunParameterId(runId);
    if (runControl)
        runControl->DeleteRun(m_runDataGroup, runId.GetNumber(), restorable, kind);

    const bool wasCurrentRun = runId == m_currentRunId;
    ZNumberedObjectID deleted(runId);
    deleted.Delete(restorable);
    // Any older entry for this number goes first, so a run hidden twice keeps only its latest id.
    ForgetHiddenRun(runId.GetNumber());
    // The name space may refuse a deletion, so the run counts as hidden only if it is really on
    // the deleted list.
    if (restorable && deleted.IsDeleted())
        m_hiddenRuns.append({runId.GetNumber(), parameterId});

    const QList<int> remaining = GetRunNumbers();
    ZNumberedObjectID playbackRun;
    // Replay ended above whichever run was deleted, so a run to replay is needed even if the
    // played one survives. With runs 1, 2 and 3, deleting the played run 3 moves playback to run
    // 1, while deleting run 2 keeps playback on run 3.
    if (m_state == PlayingBack && !remaining.isEmpty())
        playbackRun = wasPlaybackRun ? RunId(remaining.first()) : GetActiveSettings()->GetPlaybackRun();
    for (const auto& entry : m_settings) {
        if (entry.second->GetPlaybackRun() == runId)
            entry.second->SetPlaybackRun(playbackRun);
    }
    // The last remaining run takes over, so deleting current run 3 of 1, 2 and 3 makes run 2
    // current. The field is written directly and CurrentRunChanged is not raised; the deletion
    // event below is the only notice.
    if (wasCurrentRun)
        m_currentRunId = remaining.isEmpty() ? ZNumberedObjectID::Null() : RunId(remaining.last());

    if (remaining.isEmpty() && m_state != Stopped) {
        // Inside a transition the transition itself ends in Stopped.
        if (!m_inTransition)
            ChangeState(Stopped);
        GetActiveSettings()->SetToolMode(ToolMode::Record);
    }
    if (playbackRun != ZNumberedObjectID::Null() && runControl)
        runControl->BeginReplay(m_runDataGroup, playbackRun.GetNumber());

    // Raised last, so that subscribers find the run lists, playback and the current run already
    // settled.
    RaiseRunEvent(restorable ? RunDeletedRestorable : RunDeleted, runId.GetNumber());
}

void ZExperimentControl::DeleteAllRuns(bool restorable, int kind)
{
    // Each pass must shrink the list, so that a number the name space refuses
    // to delete cannot hold the loop.
    for (QList<int> runs = GetRunNumbers(); !runs.isEmpty();) {
        // Deletes from the end of the list. If runs 1, 2 and 3 exist and 3 is refused, the list
        // still has three entries and the loop stops with 1 and 2 in place.
        DeleteRun(RunId(runs.last()), restorable, kind);
        const QList<int> left = GetRunNumbers();
        if (left.size() >= runs.size())
            break;
        runs = left;
    }
}

// Last means the last number in use, which need not be the current run.
void ZExperimentControl::DeleteLastRun(bool restorable, int kind)
{
    const QList<int> runs = GetRunNumbers();
    if (runs.isEmpty()) {
        EC_FIRE_ERROR(Error::NoRunsExits);
        return;
    }
    DeleteRun(RunId(runs.last()), restorable, kind);
}

// Does nothing unless the name space lists the number as deleted. The current run stays as it is.
void ZExperimentControl::RestoreRun(int runNumber, const QUuid& parameterId)
{
    ZNumberedObjectID runId = RunId(runNumber);
    if (!runId.IsDeleted())
        return;
    // The number is back in use before the event, so subscribers find the run in GetRunNumbers().
    runId.Undelete();
    ForgetHiddenRun(runNumber);
    if (ZData::IRepositoryRunControl* runControl = RunControl())
        runControl->RestoreRun(parameterId);
    RaiseRunEvent(RunRestored, runNumber);
}

void ZExperimentControl::RaiseRunsEvent(bool restorable)
{
    RaiseRunEvent(restorable ? RunDeletedRestorable : RunDeleted, 0);
}

// Brings the run list in line with the repository. Without restore, runs the repository no longer
// has are hidden; with restore, hidden runs it has again come back. The record is optional and
// keeps parameter ids by run number between the two calls.
void ZExperimentControl::UpdateRunVisibility(bool restore, SensorRecord* record)
{
    ZData::IRepositoryRunControl* runControl = RunControl();
    if (!runControl)
        return;
    if (!restore) {
        for (int runNumber : GetRunNumbers()) {
            // A subscriber of the deletion events may have deleted it already.
            if (!GetRunNumbers().contains(runNumber) || runControl->RunExists(m_runDataGroup, runNumber))
                continue;
            // Noted before DeleteRun, after which the store cannot give the id for this number.
            if (record)
                record->hiddenRuns.insert(runNumber, GetRunParameterId(RunId(runNumber)));
            DeleteRun(RunId(runNumber), true, 5);
        }
        return;
    }
    for (int runNumber : GetHiddenRunNumbers()) {
        // A subscriber of RunRestored may have restored this run during an earlier pass, so its
        // state is asked again.
        if (!RunId(runNumber).IsDeleted() || !runControl->RunExists(m_runDataGroup, runNumber))
            continue;
        // The store no longer finds a hidden run by its number; the id kept
        // when it was hidden brings its data back.
        QUuid parameterId = record ? record->hiddenRuns.value(runNumber) : QUuid();
        if (parameterId.isNull())
            parameterId = GetHiddenRunParameterId(runNumber);
        // The last resort after the record and the hidden list. The result may still be null and
        // is passed on as it is.
        if (parameterId.isNull())
            parameterId = GetRunParameterId(RunId(runNumber));
        RestoreRun(runNumber, parameterId);
    }
}

void ZExperimentControl::OnRunParameterChanged(ZData::IDataParameterControl& store,
                                               ZData::ZDataParameterValueChangedEventArgs& args)
{
    if (args.GetParameterId() != ZData::RunParameterIds::RunName)
        return;
    if (args.GetRunNumber() == StoreNumber(MonitorRunNumber)) {
        QVariant value;
        // If the read fails, the monitor run keeps the name cached before.
        if (store.GetRunParameterValue(value, args.GetRunNumber(), ZData::RunParameterIds::RunName) == 0)
            m_monitorRunName = value.toString();
    }
    RaiseRunEvent(RunRenamed, m_currentRunId.GetNumber());
}
