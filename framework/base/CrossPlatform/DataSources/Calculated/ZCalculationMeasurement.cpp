/*
 * Computes a column's data sets from an expression and other columns, one output per run. Notices
 * from inputs, expression and recording are checked here and passed to helpers made for a single
 * call, which work on the column's own state: m_runEntries ties an output's id to its bundle and
 * worker, m_calcDataTypes records how it is saved. A bundle change goes through
 * OnBundleDataChanged to the worker as jobs, and OnCalculatedRowsApplied replays waiting edits
 * afterwards. A run's context must be dropped before its data set goes, because the worker writes
 * into it.
 */
#include "DataSources/Calculated/ZCalculationMeasurement.h"
#include "DataSources/Calculated/ZCalculationMeasurement_p.h"

#include "DataSources/Bases/ZDataAssociation.h"
#include "DataSources/Calculated/ZCalcExpressionBinding.h"
#include "DataSources/Calculated/ZCalcInputAnalysis.h"
#include "DataSources/Calculated/ZCalcInputReactions.h"
#include "DataSources/Calculated/ZCalcInputSources.h"
#include "DataSources/Calculated/ZCalcKeptDataSets.h"
#include "DataSources/Calculated/ZCalcLatestInputMapping.h"
#include "DataSources/Calculated/ZCalcModelForms.h"
#include "DataSources/Calculated/ZCalcOutputRuns.h"
#include "DataSources/Calculated/ZCalcRowJobs.h"
#include "DataSources/Calculated/ZCalcSavedOutputs.h"
#include "DataSources/Calculated/ZCalculationThread.h"
#include "DataSources/Calculated/ZPendingCreateAndComputeDataSetAction.h"
#include "DataStore/Contracts/ICalculationExpression.h"
#include "DataStore/Contracts/ICalculationServices.h"
#include "DataStore/Contracts/IDataBundlenD.h"
#include "DataStore/Contracts/ZDataSourceTypeChangingArgs.h"
#include "DataStore/DataSet/ZDataChangedEventArgs.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceDeletedEventArgs.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Storage/IDataStorage.h"
#include "Foundation/Numbers/ZNumberFormatter.h"

#include <QDebug>
#include <QDomElement>

#include <algorithm>

using namespace ZCalcMeasurementDetail;

namespace {

// Both names are shared by all calculated columns of the process, so a setter changes what every
// later caller of the getters sees, whichever column it works for.
QString g_defaultModelName = QStringLiteral("!Model!");
QString g_defaultSetName = QStringLiteral("!Set!");

} // namespace

// ---- construction ------------------------------------------------------------

ZCalculationMeasurement::ZCalculationMeasurement(const QUuid& euid) : ZDataMeasurementWithInterface(euid)
{
    ZNumberFormatter format;
    format.SetFixedDecimals(2);
    SetNumberFormatter(format);
}

// Takes the column apart in a fixed order: queued data set events first, while the column can
// still handle them, then the calculation with its associations, then the tie to the expression,
// and the announcement last.
ZCalculationMeasurement::~ZCalculationMeasurement()
{
    FlushDataSetEvents();
    ResetCalculation(true, false);
    if (m_expression) {
        // The handler points at this object, so an expression that outlives the column would
        // otherwise call into freed memory. The expression itself is only let go, not deleted.
        m_expression->ExpressionChanged.RemoveHandler(
            MakeDelegate(this, &ZCalculationMeasurement::OnExpressionChanged));
        m_expression->RemoveEvaluationJobs(this);
        m_expression = nullptr;
    }
    AnnounceDestruction();
}

void ZCalculationMeasurement::Register()
{
    // The factory can make a calculated column by its type only after this has run. The lambda
    // captures nothing, so it stays valid for as long as the factory keeps it.
    ZDataSourceFactory::Register(Type, [](const ZDataSourceFactory::Args& args) {
        return std::unique_ptr<ZData::IDataSource>(std::make_unique<ZCalculationMeasurement>(args.euid));
    });
}

void ZCalculationMeasurement::SetDefaultModelName(const QString& name)
{
    g_defaultModelName = name;
}

QString ZCalculationMeasurement::GetDefaultModelName()
{
    return g_defaultModelName;
}

void ZCalculationMeasurement::SetDefaultSetName(const QString& name)
{
    g_defaultSetName = name;
}

QString ZCalculationMeasurement::GetDefaultSetName()
{
    return g_defaultSetName;
}

void ZCalculationMeasurement::BeginTeardown()
{
    ZDataMeasurementWithInterface::BeginTeardown();
    // Set before the associations go, so that a bundle change raised while they are being deleted
    // queues no more work in OnBundleDataChanged.
    m_tearingDown = true;
    DeleteAssociations();
}

// ---- queries -----------------------------------------------------------------

ZData::IDataMeasurement* ZCalculationMeasurement::InputMeasurement(int32_t index) const
{
    // Null has three causes here: an index outside the input symbols, no repository, or a source
    // the repository does not find as a measurement. Callers have to test the result.
    if (index < 0 || index >= m_inputSymbols.size() || !Repository())
        return nullptr;
    return MeasurementOf(Repository()->FindMeasurement(m_inputSymbols[index].source));
}

bool ZCalculationMeasurement::SetHidden(bool hidden)
{
    // Hiding and persistence are tied together: a hidden column is not persistent, and showing it
    // makes it persistent again.
    SetPersistent(!hidden);
    return ZDataMeasurementWithInterface<ZData::ICalculationMeasurement>::SetHidden(hidden);
}

bool ZCalculationMeasurement::IsHardwareReady() const
{
    return ZCalcInputSources(*this).IsHardwareReady();
}

double ZCalculationMeasurement::GetHardwareRate() const
{
    return ZCalcInputSources(*this).GetHardwareRate();
}

int32_t ZCalculationMeasurement::GetDataSetValueType(const QUuid& dataSetId) const
{
    // m_usesTM decides for the whole column and hides the state of the single run. Otherwise the
    // run's state is the answer, with 0 for a data set that has no run.
    if (m_usesTM)
        return 2;
    auto it = m_runEntries.constFind(dataSetId);
    return it == m_runEntries.constEnd() ? 0 : it->state;
}

int32_t ZCalculationMeasurement::GetGroupValueType(int32_t) const
{
    return m_usesTM ? 2 : m_expressionIndVarType;
}

bool ZCalculationMeasurement::GetHardwareFlag(const QUuid& dataSetId) const
{
    bool f4000 = false, f2000 = false;
    // Only the return value of GetIndexFlags counts; the two flags it fills are not read. When it
    // returns true, the answer is false whatever the hardware says.
    if (!m_expression || m_expression->GetIndexFlags(f4000, f2000))
        return false;
    // For a data set the column has, the base class's flag or ready inputs are enough. For an id
    // it does not have, the inputs alone decide.
    if (GetDataSet(dataSetId))
        return ZDataMeasurementWithInterface::GetHardwareFlag(dataSetId) || IsHardwareReady();
    return IsHardwareReady();
}

double ZCalculationMeasurement::GetRunParameterValue(const QUuid& dataSetId) const
{
    auto it = m_runEntries.constFind(dataSetId);
    return it == m_runEntries.constEnd() ? 0.0 : it->parameterValue;
}

QUuid ZCalculationMeasurement::GetCurrentDataSetID() const
{
    // The chosen id counts only while its data set exists. After that data set is removed, the
    // base class's choice applies again without anyone resetting the member.
    if (!m_currentDataSetId.isNull() && GetDataSet(m_currentDataSetId))
        return m_currentDataSetId;
    return ZDataMeasurementWithInterface::GetCurrentDataSetID();
}

void ZCalculationMeasurement::SetCurrentDataSet(const QUuid& id)
{
    // Stored without a check, so an id may be set before its data set is created;
    // GetCurrentDataSetID ignores it until then.
    m_currentDataSetId = id;
}

bool ZCalculationMeasurement::GetContainerFlag() const
{
    // Looks at the current data set's worker only. Live data being applied to another run does not
    // set the flag.
    auto it = m_runEntries.constFind(GetCurrentDataSetID());
    if (it == m_runEntries.constEnd() || !it->thread)
        return false;
    return it->thread->IsApplyingLiveData();
}

ZData::IDataBundlenD* ZCalculationMeasurement::GetRunBundle(const QUuid& id) const
{
    // Null stands both for an id without a run and for a run entry that has no bundle yet, so the
    // two cannot be told apart from the result.
    auto it = m_runEntries.constFind(id);
    return it == m_runEntries.constEnd() ? nullptr : it->bundle;
}

ZCalculationThread* ZCalculationMeasurement::GetRunThread(const QUuid& id) const
{
    auto it = m_runEntries.constFind(id);
    return it == m_runEntries.constEnd() ? nullptr : it->thread;
}

QUuid ZCalculationMeasurement::FindDataSetOfBundle(const ZData::IDataBundlenD& bundle) const
{
    // The entries are keyed by output id, so finding one by its bundle takes a walk through all of
    // them. A bundle of no run gives a null id.
    for (auto it = m_runEntries.constBegin(); it != m_runEntries.constEnd(); ++it) {
        if (it->bundle == &bundle)
            return it.key();
    }
    return QUuid();
}

ZData::IDataBundlenD* ZCalculationMeasurement::GetFirstRunBundle() const
{
    // First means first in the container's order, which follows the ids and not the run numbers.
    // Entries without a bundle are passed over.
    for (const ZCalcRunEntry& entry : m_runEntries) {
        if (entry.bundle)
            return entry.bundle;
    }
    return nullptr;
}

bool ZCalculationMeasurement::IsCurrentRecordingDataSet(const QUuid& id) const
{
    ZDataSet* dataSet = GetDataSet(id);
    return dataSet && id == GetCurrentDataSetID() && dataSet->IsRecordingPending();
}

bool ZCalculationMeasurement::IsComputedDataSet(const QUuid& id, bool defaultValue) const
{
    // The default answers only for a data set with no recorded kind. An edited one is recorded as
    // ComputedEdited and therefore gives false, even though its values are computed.
    auto it = m_calcDataTypes.constFind(id);
    return it == m_calcDataTypes.constEnd() ? defaultValue : *it == Computed;
}

// ---- data sets -----------------------------------------------------------------

void ZCalculationMeasurement::CreateDataSet(QUuid& dataSetId, const QString& name, int32_t dataGroupNumber,
                                            int32_t independentVariableType)
{
    ZDataMeasurementWithInterface::CreateDataSet(dataSetId, name, dataGroupNumber, independentVariableType);
    // A data set created this way did not come from the expression. Marked NeverSaved, it is left
    // out by Save, and FollowEdit does not change its kind when the user edits it.
    if (!dataSetId.isNull())
        m_calcDataTypes[dataSetId] = NeverSaved;
}

QUuid ZCalculationMeasurement::CreateDataSetWithStorage(int32_t dataGroup, int32_t dataGroupNumber,
                                                        const QUuid& dataSetId, const QString& name,
                                                        int32_t independentVariableType, bool readOnly,
                                                        std::unique_ptr<IDataStorage> independent,
                                                        std::unique_ptr<IDataStorage> dependent,
                                                        double zeroOffsetValue)
{
    const QUuid id = ZDataMeasurementWithInterface::CreateDataSetWithStorage(
        dataGroup, dataGroupNumber, dataSetId, name, independentVariableType, readOnly,
        std::move(independent), std::move(dependent), zeroOffsetValue);
    // A data set in a snapshot group brings its own values, which no computation would restore, so
    // it is marked to be saved whole. For other groups no kind is recorded here, and Save treats a
    // missing kind as Computed.
    if (!id.isNull() && IsSnapshotGroup(dataGroup))
        m_calcDataTypes[id] = Stored;
    return id;
}

void ZCalculationMeasurement::SubscribeDataSet(ZDataSet* dataSet, bool subscribe)
{
    // Null is accepted, so callers can pass the result of GetDataSet without testing it.
    if (dataSet)
        SetSubscribed(dataSet->DataSetChanged,
                      MakeDelegate(this, &ZCalculationMeasurement::OnDataSetDataChanged), subscribe);
}

void ZCalculationMeasurement::UnsubscribeDataSets()
{
    for (const QUuid& id : ListDataSetIDs(ZData::IDataMeasurement::AllDataSets))
        SubscribeDataSet(GetDataSet(id), false);
}

void ZCalculationMeasurement::DeleteOwnDataSet(const QUuid& id, bool undoable)
{
    // Unsubscribed while the data set can still be found by its id; after the deletion GetDataSet
    // might no longer return it.
    SubscribeDataSet(GetDataSet(id), false);
    ZDataMeasurementWithInterface::DeleteDataSet(id, undoable);
}

void ZCalculationMeasurement::UndeleteOwnDataSet(const QUuid& id)
{
    // The reverse order of DeleteOwnDataSet: the data set has to be back in the column before
    // GetDataSet can find it for the subscription.
    ZDataMeasurementWithInterface::UndeleteDataSet(id);
    SubscribeDataSet(GetDataSet(id), true);
}

void ZCalculationMeasurement::DeleteDataSet(const QUuid& dataSetId, bool canUndelete, int32_t reason)
{
    if (ZDataSet* dataSet = GetDataSet(dataSetId)) {
        // The worker writes into this data set: it goes first.
        DropRunContext(dataSetId);
        dataSet->ClearAllData(true);
        DeleteOwnDataSet(dataSetId, canUndelete);
        return;
    }
    ZDataMeasurementWithInterface::DeleteDataSet(dataSetId, canUndelete, reason);
}

void ZCalculationMeasurement::RaiseDataSetDeleted(ZData::ZDataSetDeletedEventArgs& args)
{
    // Covers deletions that are announced without passing through DeleteDataSet or RemoveDataSet.
    // The context goes before the listeners hear of the deletion, so none of them meets a worker
    // still writing to the data set.
    DropRunContext(args.GetDataSetID());
    ZDataMeasurementWithInterface::RaiseDataSetDeleted(args);
}

void ZCalculationMeasurement::AddDataSet(const QUuid& id, int32_t runNumber, int32_t dataGroup,
                                         int32_t capacity, double, bool)
{
    // A negative capacity becomes 0. Cast directly, -1 would ask for 4294967295 rows.
    CreateOutputDataSet(id, runNumber, dataGroup, uint32_t(std::max(capacity, 0)), false);
}

int32_t ZCalculationMeasurement::RemoveDataSet(const QUuid& id)
{
    // Unlike DeleteDataSet, this removal cannot be undone. The worker is dropped first and the
    // subscription second, so the deletion itself does not reach OnDataSetDataChanged.
    if (GetDataSet(id)) {
        DropRunContext(id);
        SubscribeDataSet(GetDataSet(id), false);
    }
    ZDataMeasurementWithInterface::DeleteDataSet(id, false);
    return 0;
}

int32_t ZCalculationMeasurement::RemoveAllDataSets()
{
    for (const QUuid& id : ListDataSetIDs(ZData::IDataMeasurement::AllDataSets))
        RemoveDataSet(id);
    // Cleared so that a data set added later under the same id does not become the current one
    // unasked.
    m_currentDataSetId = QUuid();
    return 0;
}

void ZCalculationMeasurement::OnDataSetDataChanged(ZDataSet& dataSet, ZData::ZDataChangedEventArgs&)
{
    ZCalcSavedOutputs(*this).FollowEdit(dataSet);
}

bool ZCalculationMeasurement::IsUnsaved(const ZDataSet& dataSet) const
{
    return dataSet.GetDataGroup() == UnsavedDataGroup;
}

// ---- recording -------------------------------------------------------------------

int32_t ZCalculationMeasurement::BeginRecording(const QUuid& dataSetId, int32_t dataGroup,
                                                int32_t dataGroupNumber, int32_t recordingState,
                                                double startTime, bool startSet, double stopValue,
                                                bool collecting)
{
    // A column whose data sets do not follow runs takes no part in recording, and 0 is returned
    // without the base class being told.
    if (!m_dataSetsTrackRuns)
        return 0;
    const int32_t result = ZDataMeasurementWithInterface::BeginRecording(
        dataSetId, dataGroup, dataGroupNumber, recordingState, startTime, startSet, stopValue, collecting);
    // While data set events are deferred, the new run waits in the same queue as they do and is
    // carried out later by RaiseQueuedEvent. Creating it at once would put it ahead of events that
    // were raised earlier. The result returned is the base class's and says nothing about whether
    // the run could be computed.
    if (AreDataSetEventsDeferred())
        EnqueueDataSetEvent(NewRunRequest, std::make_unique<ZPendingCreateAndComputeDataSetAction>(
                                               dataSetId, dataGroup, dataGroupNumber, 0, false, collecting));
    else
        CreateAndComputeRunDataSet(dataSetId, dataGroup, dataGroupNumber, collecting);
    return result;
}

bool ZCalculationMeasurement::IsSameQueuedEvent(const QueuedEvent& a, const QueuedEvent& b) const
{
    // Only the two request kinds of this class are compared by their request. The base class
    // judges its own kinds, and would not know what these two carry.
    if (a.kind != InputDataSetRequest && a.kind != NewRunRequest)
        return ZDataMeasurementWithInterface::IsSameQueuedEvent(a, b);
    return ZCalcInputReactions::IsSameRequest(a, b);
}

void ZCalculationMeasurement::RaiseQueuedEvent(QueuedEvent& record)
{
    // CarryOutRequest returns false for a record that is not one of the column's requests, and
    // that record then goes on to the base class. A new request kind has to be known there and in
    // IsSameQueuedEvent.
    if (!ZCalcInputReactions(*this).CarryOutRequest(record))
        ZDataMeasurementWithInterface::RaiseQueuedEvent(record);
}

void ZCalculationMeasurement::SetRecordingState(double time, double value, int32_t recordingState,
                                                double stopValue)
{
    if (GetRecordingState() == 4)
        ZDataMeasurementWithInterface::SetRecordingState(time, value, recordingState, stopValue);
}

void ZCalculationMeasurement::ClearRecordingState(double stopValue)
{
    if (!m_dataSetsTrackRuns)
        return;
    // Once the pending mark is off, IsCurrentRecordingDataSet answers false for the current data
    // set. It is taken off before the base class clears its own state.
    if (ZDataSet* current = GetDataSet(GetCurrentDataSetID()))
        current->SetRecordingPending(false);
    ZDataMeasurementWithInterface::ClearRecordingState(stopValue);
}

void ZCalculationMeasurement::UpdateRecordingState(const QUuid& dataSetId, int32_t dataGroup,
                                                   int32_t dataGroupNumber, int32_t recordingState)
{
    // Goes through BeginRecording, so an update also creates and computes the run's data set, or
    // queues that. The start time of 0.0 is marked as not set, and collecting is on.
    BeginRecording(dataSetId, dataGroup, dataGroupNumber, recordingState, 0.0, false, 0.0, true);
}

void ZCalculationMeasurement::EndRecording()
{
    ClearRecordingState(std::numeric_limits<double>::max());
}

// ---- the calculated-column interface -----------------------------------------------

void ZCalculationMeasurement::GetInputMeasurementTokens(bool throughCalculations, bool sensorsOnly,
                                                        QList<ZDataToken>& tokens)
{
    ZCalcInputSources(*this).CollectTokens(throughCalculations, sensorsOnly, tokens);
}

void ZCalculationMeasurement::Recalculate(bool keep)
{
    if (m_expression)
        ZCalcOutputRuns(*this).RecomputeAll(keep);
}

void ZCalculationMeasurement::StopCalculation()
{
    // Bundles and workers are only paused and their entries in m_runEntries stay, so a later
    // Recalculate finds the runs and computes them again.
    ZCalcOutputRuns(*this).PauseRunContexts();
    ZCalcInputSources(*this).StopHiddenCalculations();
}

void ZCalculationMeasurement::BeginInputUpdate()
{
    // Updates can nest, which is why a depth is kept beside the flag. After two Begin calls the
    // first End leaves a depth of 1 with the flag still set, and the second clears it. Each Begin
    // needs its own End, or the flag stays set.
    ++m_inputUpdateDepth;
    m_inInputUpdate = true;
}

void ZCalculationMeasurement::EndInputUpdate()
{
    if (--m_inputUpdateDepth < 1)
        m_inInputUpdate = false;
}

void ZCalculationMeasurement::DescribeFirstRunBundle(QString* text)
{
    // The text is left untouched when no run has a bundle, so the caller should start with a
    // string that makes sense on its own.
    if (ZData::IDataBundlenD* bundle = GetFirstRunBundle(); bundle && text)
        bundle->DescribeBundle(*text, -1);
}

void ZCalculationMeasurement::RaiseSourceTypeChanging(const QUuid& otherSourceId, int32_t newType)
{
    RaiseTypeChangingOf(otherSourceId, newType);
}

void ZCalculationMeasurement::TransferResult(const QUuid& newEuid, int32_t)
{
    // Nothing is announced when there is no repository, when the id is not found, or when the
    // target is this column itself.
    ZData::IDataSource* target = Repository() ? Repository()->FindDataSource(newEuid) : nullptr;
    if (target && target != this)
        RaiseSourceTypeChanging(newEuid, target->GetDataSourceType());
}

void ZCalculationMeasurement::NotifyExpressionChanged(ZCalculationSupport::ICalculationExpression* expression)
{
    ZCalcExpressionBinding(*this).FollowNotice(expression);
}

void ZCalculationMeasurement::SetResultValid(bool valid)
{
    ZCalcExpressionBinding(*this).SetResultValid(valid);
}

void ZCalculationMeasurement::RaiseCalculationUpdated()
{
    if (CalculationUpdated.GetHandlerCount() > 0)
        CalculationUpdated.Raise(static_cast<ZData::ICommonCalculationSource&>(*this));
}

// ---- binding -------------------------------------------------------------------------

void ZCalculationMeasurement::SetExpression(ZCalculationSupport::ICalculationExpression* expression,
                                            bool rebuild, bool keep)
{
    ZCalcExpressionBinding(*this).Assign(expression, rebuild, keep);
}

void ZCalculationMeasurement::OnExpressionChanged(ZCalculationSupport::ICalculationExpression&,
                                                  ZExpressionChangedEventArgs& args)
{
    ZCalcExpressionBinding(*this).FollowChange(args);
}

void ZCalculationMeasurement::StopEvaluationJobs()
{
    ZCalcExpressionBinding(*this).StopJobs();
}

void ZCalculationMeasurement::ResumeEvaluationJobs()
{
    ZCalcExpressionBinding(*this).ResumeJobs();
}

// ---- new rows ------------------------------------------------------------------------------

void ZCalculationMeasurement::OnBundleDataChanged(ZData::IDataBundlenD& bundle,
                                                  ZData::ZBundleDataChangedEventArgs& args)
{
    // A change arriving in one of these states is dropped and not kept for later. After the jobs
    // are resumed, the rows it named have to be computed by some other call.
    if (m_tearingDown || IsTearingDown() || args.GetIgnore() || !m_expression || m_jobsStopped)
        return;
    const QUuid id = FindDataSetOfBundle(bundle);
    ZDataSet* dataSet = GetDataSet(id);
    auto it = m_runEntries.constFind(id);
    // The bundle may belong to no run, or its run may have lost its output or have no worker. An
    // unknown bundle gives a null id above, which ends here as well.
    if (!dataSet || it == m_runEntries.constEnd() || !it->bundle || !it->thread)
        return;
    int32_t kind = 0;
    // Settled before the worker is touched, so a change it has nothing to do with does not start
    // it.
    if (!ZCalcRowJobs::JobKindOf(args, kind))
        return;
    ZCalculationThread& thread = *it->thread;
    const bool liveData = bundle.IsLive();
    // The worker gets the expression, the bundle and the output before the first job is added,
    // since the jobs themselves carry only a kind, rows and flags.
    thread.Start(m_expression, &bundle, dataSet);
    if (m_manualTargetsChanged) {
        // The flag is used up by the first change that gets this far, even when live data keeps
        // the extra job from being added.
        m_manualTargetsChanged = false;
        if (ZDataSet* current = GetDataSet(GetCurrentDataSetID()); current && !liveData)
            thread.AddJob(DeleteRows, current->GetDataCount(), current->GetDataCount(), false, m_usesTM);
    }
    // The row count is the output's at this moment, not the bundle's. For an output of 50 rows and
    // a transform that restarts, a recompute of row 20 alone becomes one job over rows 0 to 49.
    const std::vector<ZCalcRowJob> jobs =
        ZCalcRowJobs(m_expression)
            .Plan(id, dataSet->GetDataCount(), kind, args.GetFirstRow(), args.GetLastRow());
    // The jobs are queued in the planned order, so the recomputed rows before a block reach the
    // worker ahead of the block itself.
    for (const ZCalcRowJob& job : jobs) {
        if (job.inChunks)
            thread.QueueJobInChunks(job.kind, job.first, job.last, liveData, m_usesTM);
        else
            thread.AddJob(job.kind, job.first, job.last, liveData, m_usesTM);
    }
}

uint32_t ZCalculationMeasurement::GetEvaluationStart(ZDataSet& dataSet,
                                                     const ZData::ZBundleDataChangedEventArgs& args,
                                                     uint32_t& last) const
{
    // last is an output only: whatever the caller put in is replaced by the change's last row,
    // which may then move to the end of the data set.
    last = args.GetLastRow();
    return ZCalcRowJobs(m_expression)
        .GetEvaluationStart(dataSet.GetDataSetID(), dataSet.GetDataCount(), args.GetFirstRow(), last);
}

bool ZCalculationMeasurement::WidenForLookBack(uint32_t first, uint32_t last, uint32_t rowCount,
                                               uint32_t& newFirst, uint32_t& newLast) const
{
    return ZCalcRowJobs(m_expression).WidenForLookBack(first, last, rowCount, newFirst, newLast);
}

// ---- pending edits --------------------------------------------------------------------------

bool ZCalculationMeasurement::OnCalculatedRowsApplied(ZDataSet* dataSet, uint32_t, uint32_t)
{
    // Tells the caller whether all waiting edits are settled. True means that none are left for
    // any data set of the column; false means that some still wait, or that there is no data set.
    if (!dataSet)
        return false;
    if (!m_pendingEdits || m_pendingEdits->transactions.empty())
        return true;
    // A data set without edits of its own still gives false as long as other data sets have some
    // waiting.
    auto it = m_pendingEdits->transactions.find(dataSet->GetDataSetID());
    if (it == m_pendingEdits->transactions.end() || !it->second)
        return false;
    // Edits that need 120 rows stay in place while 100 are computed, and this is tried again with
    // the next rows applied. Replayed too early, they would refer to rows that do not exist.
    if (dataSet->GetDataCount() < it->second->RequiredCount())
        return false;
    dataSet->ReplayTransactions(*it->second);
    // Taken out right after the replay, so that further rows for the same data set do not apply
    // the edits a second time.
    m_pendingEdits->transactions.erase(it);
    if (!m_pendingEdits->transactions.empty())
        return false;
    m_pendingEdits.reset();
    return true;
}

// ---- saving and loading ---------------------------------------------------------------------

void ZCalculationMeasurement::Save(QDomElement& element)
{
    // Calls ZDataSource directly and passes over the measurement classes in between, because the
    // outputs are written below according to their kind.
    ZDataSource::Save(element);
    element.setAttribute(QStringLiteral("DataGroup"), QString::number(GetDataGroup()));
    element.setAttribute(QStringLiteral("MeasurementIndVarType"), QString::number(m_indVarType));
    ZCalcSavedOutputs(*this).Save(element);
}

void ZCalculationMeasurement::Load(const QDomElement& element)
{
    ZDataSource::Load(element);
    bool ok = false;
    // A missing or unreadable number gives 0, both here and for the independent variable type
    // below.
    const int group = element.attribute(QStringLiteral("DataGroup")).toInt(&ok);
    SetDataGroup(ok ? group : 0);
    const int indVarType = element.attribute(QStringLiteral("MeasurementIndVarType")).toInt(&ok);
    m_indVarType = ok ? indVarType : 0;
    // What the column held before is replaced, not added to. The kinds are cleared as well, or an
    // old kind could stick to a loaded data set with the same id. Group and variable type are set
    // before the outputs are read, because the computed data sets are built with both.
    DeleteAllDataSets();
    m_calcDataTypes.clear();
    ZCalcSavedOutputs(*this).Load(element);
}

// ---- wanted runs ----------------------------------------------------------------------------------

bool ZCalculationMeasurement::CanComputeRun(const QUuid& dataSetId, int32_t dataGroup, int32_t runNumber,
                                            int32_t& missing, QUuid& outputId)
{
    return ZCalcInputReactions(*this).CanComputeRun(dataSetId, dataGroup, runNumber, missing, outputId);
}

bool ZCalculationMeasurement::CreateAndComputeRunDataSet(const QUuid& id, int32_t dataGroup,
                                                         int32_t runNumber, bool recordingPending)
{
    return ZCalcInputReactions(*this).CreateAndComputeRunDataSet(id, dataGroup, runNumber, recordingPending);
}

bool ZCalculationMeasurement::ResolveOutputInputs(const QUuid& outputId, int32_t dataGroup, int32_t runNumber)
{
    return ZCalcLatestInputMapping(*this).ResolveOutputInputs(outputId, dataGroup, runNumber);
}

// ---- model forms, kept outputs and input reactions -------------------------------------------------

bool ZCalculationMeasurement::BuildSingleModelDataSet()
{
    return ZCalcModelForms(*this).BuildSingleModelDataSet();
}

bool ZCalculationMeasurement::BindModelRangeInput(const QUuid& sourceId)
{
    return ZCalcModelForms(*this).BindModelRangeInput(sourceId);
}

bool ZCalculationMeasurement::BuildModelRangeDataSet(double begin, double end)
{
    return ZCalcModelForms(*this).BuildModelRangeDataSet(begin, end);
}

QUuid ZCalculationMeasurement::GetRootModelRangeId(const QUuid& sourceId)
{
    return ZCalcModelForms::GetRootModelRangeId(sourceId);
}

bool ZCalculationMeasurement::SaveStoredDataSets(bool keep)
{
    return ZCalcKeptDataSets(*this).SaveStoredDataSets(keep);
}

bool ZCalculationMeasurement::RestoreStoredDataSets()
{
    return ZCalcKeptDataSets(*this).RestoreStoredDataSets();
}

bool ZCalculationMeasurement::AddRunForInputDataSet(int32_t input, const QUuid& dataSetId, int32_t dataGroup,
                                                    int32_t runNumber)
{
    return ZCalcInputReactions(*this).AddRunForInputDataSet(input, dataSetId, dataGroup, runNumber);
}

void ZCalculationMeasurement::CreateAndComputeDataSetForInput(const QUuid& id, int32_t dataGroup,
                                                              int32_t runNumber)
{
    ZCalcInputReactions(*this).CreateAndComputeDataSetForInput(id, dataGroup, runNumber);
}

bool ZCalculationMeasurement::RecomputeRun(const QUuid& outputId, bool refreshStorage)
{
    return ZCalcInputReactions(*this).RecomputeRun(outputId, refreshStorage);
}

void ZCalculationMeasurement::RebuildOutputs(bool flag)
{
    ZCalcInputReactions(*this).RebuildOutputs(flag);
}

void ZCalculationMeasurement::ReplaceRunInput(const QUuid& outputId, int32_t runNumber, int32_t input,
                                              const QUuid& newDataSetId)
{
    ZCalcInputReactions(*this).ReplaceRunInput(outputId, runNumber, input, newDataSetId);
}

void ZCalculationMeasurement::MapUserDataInputs()
{
    ZCalcLatestInputMapping(*this).MapUserDataInputs();
}

bool ZCalculationMeasurement::RemapRunsAfterInputChange(int32_t input, const QUuid& oldDataSetId,
                                                        const QUuid& newDataSetId)
{
    return ZCalcLatestInputMapping(*this).RemapRunsAfterInputChange(input, oldDataSetId, newDataSetId);
}

// ---- the inputs' notifications --------------------------------------------------------------------------

void ZCalculationMeasurement::OnAssociatedDataSetAdded(ZDataAssociation& association,
                                                       ZData::IDataMeasurement& source,
                                                       ZData::ZDataSetAddedEventArgs& args)
{
    // A negative index means the association is not one of the column's present inputs, so its
    // notice is ignored. Without an expression there is nothing to compute for the new data set.
    const int32_t index = IndexOfAssociation(association);
    if (index >= 0 && m_expression)
        ZCalcInputReactions(*this).OnInputDataSetAdded(index, source, args);
}

void ZCalculationMeasurement::OnAssociatedDataSetDeleted(ZDataAssociation& association,
                                                         ZData::IDataMeasurement& source,
                                                         ZData::ZDataSetDeletedEventArgs& args)
{
    // No expression is required here, unlike for an added data set: outputs may have to go even
    // when nothing can be computed. The index is also held below m_associationCount.
    const int32_t index = IndexOfAssociation(association);
    if (index >= 0 && index < m_associationCount)
        ZCalcInputReactions(*this).OnInputDataSetDeleted(index, association.GetDataSetId(), source, args);
}

void ZCalculationMeasurement::OnAssociatedDataSetUndeleted(ZDataAssociation& association,
                                                           ZData::IDataMeasurement& source,
                                                           ZData::ZDataSetUndeletedEventArgs& args)
{
    const int32_t index = IndexOfAssociation(association);
    // The data set is handed on by reference, so a notice without one has to stop here.
    if (index >= 0 && args.GetDataSet())
        ZCalcInputReactions(*this).OnInputDataSetUndeleted(index, source, *args.GetDataSet());
}

void ZCalculationMeasurement::OnSourceDataSetsTrackRunsChanged(ZDataAssociation& association,
                                                               ZData::IDataMeasurement&,
                                                               ZData::ZDataSetsTrackRunsChangedEventArgs&)
{
    // This can change which runs the column has at all, so everything is rebuilt instead of a
    // single run being adjusted. Nothing is kept.
    if (IndexOfAssociation(association) >= 0)
        RebuildCalculation(false);
}

void ZCalculationMeasurement::OnSourceDeleted(ZDataAssociation& association, ZData::IDataSource& source,
                                              ZData::ZDataSourceDeletedEventArgs& args)
{
    const int32_t index = IndexOfAssociation(association);
    // The undo flag is passed on so that the reaction knows whether the source may come back;
    // OnSourceUndeleted is the counterpart.
    if (index >= 0)
        ZCalcInputReactions(*this).OnInputSourceDeleted(index, source, args.GetCanUndelete());
}

void ZCalculationMeasurement::OnSourceUndeleted(ZDataAssociation& association, ZData::IDataSource&,
                                                ZData::ZDataSourceUndeletedEventArgs&)
{
    if (IndexOfAssociation(association) >= 0)
        ZCalcInputReactions(*this).OnInputSourceUndeleted();
}

void ZCalculationMeasurement::OnAssociatedCollectionStarted(ZDataAssociation&, ZDataSet& dataSet)
{
    // Input and output are matched by data set id alone, so only an output that carries the same
    // id as the input's data set starts collecting. The association is not looked at.
    if (ZDataSet* own = GetDataSet(dataSet.GetDataSetID()))
        own->BeginDataCollection();
}

void ZCalculationMeasurement::OnAssociatedCollectionEnded(ZDataAssociation&, ZDataSet& dataSet)
{
    ZCalcInputReactions(*this).OnInputCollectionEnded(dataSet);
}

// ---- work done by the input analysis and the output runs ----

void ZCalculationMeasurement::ResetCalculation(bool dropAssociations, bool keep)
{
    // With dropAssociations the ties to the inputs go as well. The destructor asks for that and
    // keeps nothing.
    ZCalcInputAnalysis(*this).ResetCalculation(dropAssociations, keep);
}

bool ZCalculationMeasurement::RebuildCalculation(bool keep)
{
    return ZCalcInputAnalysis(*this).RebuildCalculation(keep);
}

void ZCalculationMeasurement::AddAssociation(const QUuid& sourceId, const QUuid& dataSetId)
{
    ZCalcInputAnalysis(*this).AddAssociation(sourceId, dataSetId);
}

void ZCalculationMeasurement::DeleteAssociations()
{
    ZCalcInputAnalysis(*this).DeleteAssociations();
}

int32_t ZCalculationMeasurement::IndexOfAssociation(const ZDataAssociation& association) const
{
    // The cast is needed because the helper is built on a non-const column. The call has to remain
    // a pure lookup, since const callers rely on the column not changing.
    return ZCalcInputAnalysis(const_cast<ZCalculationMeasurement&>(*this)).IndexOfAssociation(association);
}

int32_t ZCalculationMeasurement::CommonRuns(int32_t input, QList<QUuid>& ids) const
{
    return ZCalcInputAnalysis(const_cast<ZCalculationMeasurement&>(*this)).CommonRuns(input, ids);
}

QUuid ZCalculationMeasurement::ResolveRunInputs(int32_t dataGroup, int32_t runNumber)
{
    return ZCalcInputAnalysis(*this).ResolveRunInputs(dataGroup, runNumber);
}

void ZCalculationMeasurement::ReconcileOutputDataSets(bool deleteUndoable, bool keep)
{
    ZCalcOutputRuns(*this).ReconcileOutputDataSets(deleteUndoable, keep);
}

bool ZCalculationMeasurement::EnsureOutputDataSet(const ZCalcWantedRun& wanted, bool& found)
{
    return ZCalcOutputRuns(*this).EnsureOutputDataSet(wanted, found);
}

bool ZCalculationMeasurement::CreateRunContext(const QUuid& outputId, int32_t runNumber, bool startNow,
                                               bool synchronous)
{
    return ZCalcOutputRuns(*this).CreateRunContext(outputId, runNumber, startNow, synchronous);
}

bool ZCalculationMeasurement::StartRunComputation(ZData::IDataBundlenD* bundle, const QUuid& outputId)
{
    return ZCalcOutputRuns(*this).StartRunComputation(bundle, outputId);
}

void ZCalculationMeasurement::DropRunContext(const QUuid& id)
{
    // DeleteDataSet calls this for any data set the column has, including those without a run, so
    // an id with no context has to be accepted.
    ZCalcOutputRuns(*this).DropRunContext(id);
}

void ZCalculationMeasurement::StopAllRunContexts()
{
    ZCalcOutputRuns(*this).StopAllRunContexts();
}

void ZCalculationMeasurement::ClearComputedDataSets(bool stopWorkers)
{
    ZCalcOutputRuns(*this).ClearComputedDataSets(stopWorkers);
}

void ZCalculationMeasurement::CreateOutputDataSet(const QUuid& id, int32_t runNumber, int32_t dataGroup,
                                                  uint32_t capacity, bool copyName)
{
    ZCalcOutputRuns(*this).CreateOutputDataSet(id, runNumber, dataGroup, capacity, copyName);
}

QUuid ZCalculationMeasurement::FindOutputForInputDataSet(int32_t input, const QUuid& inputDataSetId) const
{
    // The helper's constructor takes a non-const column, but the method called is const, so the
    // cast does not open the way to a change here.
    return ZCalcOutputRuns(const_cast<ZCalculationMeasurement&>(*this))
        .FindOutputForInputDataSet(input, inputDataSetId);
}
