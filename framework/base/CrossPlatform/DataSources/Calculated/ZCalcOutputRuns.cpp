/*
 * Brings the output data sets of a calculated column in line with its wanted runs and manages what
 * computes them. Reconciling compares the sorted outputs with the sorted wanted runs and
 * refreshes, creates or removes data sets. Each computed run has a context, a bundle that reads
 * the inputs and a worker thread, kept in the column's m_runEntries under the output's id. A
 * context has to be entered there before its computation starts, and it is dropped before its data
 * set is removed. The state lives in the column, so these methods work on what its other helpers
 * also see.
 */
#include "DataSources/Calculated/ZCalcOutputRuns.h"
#include "DataSources/Calculated/ZCalculationMeasurement_p.h"

#include "DataSources/Bases/ZDataAssociation.h"
#include "DataSources/Calculated/ZCalcInputReactions.h"
#include "DataSources/Calculated/ZCalcKeptDataSets.h"
#include "DataSources/Calculated/ZCalcLatestInputMapping.h"
#include "DataSources/Calculated/ZCalcModelForms.h"
#include "DataSources/Calculated/ZCalculationMeasurement.h"
#include "DataSources/Calculated/ZCalculationThread.h"
#include "DataStore/Contracts/ICalculationExpression.h"
#include "DataStore/Contracts/ICalculationServices.h"
#include "DataStore/Contracts/IDataBundlenD.h"
#include "DataStore/Contracts/ZDataSourceTypeChangingArgs.h"
#include "DataStore/DataSet/ZDataChangedEventArgs.h"
#include "DataStore/DataSet/ZDataSegment.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceDeletedEventArgs.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Storage/IDataStorage.h"
#include "Foundation/Numbers/ZNumberFormatter.h"
#include <QDomElement>
#include <algorithm>

using namespace ZCalcMeasurementDetail;

void ZCalcOutputRuns::ListOutputRuns(QList<ZCalcWantedRun>& runs) const
{
    runs.clear();
    for (const QUuid& id : m_column.ListDataSetIDs(ZData::IDataMeasurement::OrdinaryDataSets)) {
        if (ZDataSet* dataSet = m_column.GetDataSet(id))
            runs.append({id, dataSet->GetDataGroup(), int32_t(dataSet->GetDataGroupNumber())});
    }
    // Run numbers are compared unsigned, so -1 counts as 4294967295 and sorts after every other
    // run of its group. ReconcileOutputDataSets depends on this order and sorts the wanted runs
    // the same way; both must change together.
    std::stable_sort(runs.begin(), runs.end(), [](const ZCalcWantedRun& a, const ZCalcWantedRun& b) {
        return a.dataGroup != b.dataGroup ? a.dataGroup < b.dataGroup
                                          : uint32_t(a.runNumber) < uint32_t(b.runNumber);
    });
}

// Walks two sorted lists side by side. With outputs for runs 1, 2 and 4 and wanted runs 2 and 3 of
// one group, run 1 is put up for removal, 2 is matched, 3 is created and 4 is put up for removal.
// With keep set, matched data sets that are not computed keep their data.
void ZCalcOutputRuns::ReconcileOutputDataSets(bool deleteUndoable, bool keep)
{
    QList<ZCalcWantedRun> existing;
    ListOutputRuns(existing);
    // Sorting works on a copy, so the column's own list keeps its order.
    QList<ZCalcWantedRun> wanted = m_column.m_wantedRuns;
    std::stable_sort(wanted.begin(), wanted.end(), [](const ZCalcWantedRun& a, const ZCalcWantedRun& b) {
        return a.dataGroup != b.dataGroup ? a.dataGroup < b.dataGroup
                                          : uint32_t(a.runNumber) < uint32_t(b.runNumber);
    });
    QList<QUuid> removals;
    int e = 0, w = 0;
    while (e < existing.size() || w < wanted.size()) {
        // A list that has run out counts as group 0xFFFF, which lies behind the groups in use, so
        // the rest of the other list is still worked off.
        const int32_t eGroup = e < existing.size() ? existing[e].dataGroup : 0xFFFF;
        const int32_t wGroup = w < wanted.size() ? wanted[w].dataGroup : 0xFFFF;
        const uint32_t eRun = e < existing.size() ? uint32_t(existing[e].runNumber) : 0;
        const uint32_t wRun = w < wanted.size() ? uint32_t(wanted[w].runNumber) : 0;
        if (e < existing.size() && w < wanted.size() && eGroup == wGroup && eRun == wRun) {
            // Runs match by group and number, not by id. The output goes on under the id it
            // already has, and the id of the wanted run is not used.
            const ZCalcWantedRun& match = existing[e];
            ZDataSet* dataSet = m_column.GetDataSet(match.id);
            const bool clear = !keep || m_column.IsComputedDataSet(match.id, true);
            if (clear) {
                dataSet->ClearAllData(true);
                m_column.m_calcDataTypes.remove(match.id);
            }
            m_column.SubscribeDataSet(dataSet, true);
            // Only the current data set can be computed synchronously, and only during an input
            // update while its recording is pending and the data sets track runs.
            const bool synchronous = m_column.m_inInputUpdate && m_column.m_dataSetsTrackRuns &&
                                     match.id == m_column.GetCurrentDataSetID() &&
                                     dataSet->IsRecordingPending();
            // The context is made even for a data set that keeps its data, but computation starts
            // only for a cleared one; otherwise results would be written over kept values.
            if (CreateRunContext(match.id, match.runNumber, false, synchronous) && clear) {
                RefreshOutputStorage(*dataSet, 0);
                StartRunComputation(m_column.m_runEntries.value(match.id).bundle, match.id);
            }
            if (clear && dataSet->GetDataGroup() != RunGroup &&
                m_column.m_runInputDataSets.contains(match.id))
                CopyRunName(*dataSet, match.id);
            ++e;
            ++w;
        } else if (w < wanted.size() && (eGroup > wGroup || (eGroup == wGroup && eRun > wRun))) {
            CreateWanted(wanted[w]);
            ++w;
        } else {
            // Only computed data sets go when their run is no longer wanted:
            // edited and stored ones hold what the user made.
            if (m_column.IsComputedDataSet(existing[e].id, true))
                removals.append(existing[e].id);
            ++e;
        }
    }
    // Removal waits until the walk is over and then goes from the last entry to the first.
    for (int i = removals.size() - 1; i >= 0; --i)
        RemoveOutput(removals[i], deleteUndoable);
}

void ZCalcOutputRuns::CreateWanted(const ZCalcWantedRun& wanted)
{
    // The context comes before the data set, so it is made with startNow off: starting at once
    // would fail for want of an output. The computation is started by hand below, when both exist.
    if (!CreateRunContext(wanted.id, wanted.runNumber, false, m_column.IsCurrentRecordingDataSet(wanted.id)))
        return;
    bool found = false;
    EnsureOutputDataSet(wanted, found);
    ZDataSet* dataSet = m_column.GetDataSet(wanted.id);
    // A data set that was already there may hold the wrong kind of independent store; a newly
    // created one has the right kind.
    if (found && dataSet)
        RefreshOutputStorage(*dataSet, 0);
    StartRunComputation(m_column.m_runEntries.value(wanted.id).bundle, wanted.id);
    dataSet = m_column.GetDataSet(wanted.id);
    // Only a found data set is named here, as CreateOutputDataSet has already named a new one.
    if (found && dataSet && wanted.dataGroup != RunGroup && m_column.m_runInputDataSets.contains(wanted.id))
        CopyRunName(*dataSet, wanted.id);
}

void ZCalcOutputRuns::RemoveOutput(const QUuid& id, bool deleteUndoable)
{
    // Dropping the context first waits for the worker to end, so it cannot write to the data set
    // while that is being deleted.
    DropRunContext(id);
    ZDataSet* dataSet = m_column.GetDataSet(id);
    if (!dataSet)
        return;
    if (deleteUndoable) {
        // An undoable removal keeps the data set among the deleted ones but empties it.
        // EnsureOutputDataSet can bring it back later under the same id, and its values are then
        // computed anew.
        m_column.DeleteOwnDataSet(id, true);
        if (ZDataSet* deleted = m_column.GetDeletedDataSet(id))
            deleted->ClearAllData(true);
    } else {
        m_column.DeleteOwnDataSet(id, false);
    }
}

// The result equals found: false means that creation was attempted, not that it failed. Callers
// look the data set up again to learn whether it exists.
bool ZCalcOutputRuns::EnsureOutputDataSet(const ZCalcWantedRun& wanted, bool& found)
{
    found = true;
    if (m_column.GetDataSet(wanted.id)) {
        m_column.SetCurrentDataSet(wanted.id);
        return true;
    }
    if (m_column.GetDeletedDataSet(wanted.id)) {
        m_column.UndeleteOwnDataSet(wanted.id);
        if (ZDataSet* dataSet = m_column.GetDataSet(wanted.id)) {
            dataSet->ClearAllData(true);
            m_column.SetCurrentDataSet(wanted.id);
            return true;
        }
    }
    found = false;
    CreateOutputDataSet(wanted.id, wanted.runNumber, wanted.dataGroup, 0, true);
    return false;
}

bool ZCalcOutputRuns::CreateRunContext(const QUuid& outputId, int32_t runNumber, bool startNow,
                                       bool synchronous)
{
    if (!Repository())
        return false;
    auto* bundle = dynamic_cast<ZData::IDataBundlenD*>(Repository()->CreateDataBundlenD(&m_column));
    if (!bundle)
        return false;
    // The old context is dropped only once a new bundle is in hand, so an earlier failure leaves
    // the previous one working.
    DropRunContext(outputId);
    bundle->SetUserDataAlignment(m_column.m_followsUserData || m_column.m_perRunInputMapping);
    const ZDataToken independentToken = Repository()->GetMasterTimeToken();
    bundle->ResetBundleInputs();
    bundle->SetAlignmentMode(m_column.m_usesTM ? 1 : m_column.m_alignmentMode);
    // Updates stay off while inputs are added, so that the bundle does not report data with only
    // some of them bound.
    bundle->StopUpdates();
    bundle->BeginInputs();
    QUuid runGivingDataSet = outputId;
    for (int32_t i = 0; i < m_column.m_inputSymbols.size(); ++i) {
        ZCalculationMeasurement::InputSymbol& symbol = m_column.m_inputSymbols[i];
        // The data set to read is chosen in a fixed order: the one named in the binding, the
        // default of this input, the one mapped to this output, and last the output's own id. The
        // last case serves inputs that follow runs, where input and output share the id.
        QUuid chosen = symbol.dataSet;
        if (chosen.isNull())
            chosen = m_column.m_defaultInputDataSets.value(i);
        if (chosen.isNull() && (m_column.m_perRunInputMapping || m_column.m_latestInputMapping) &&
            m_column.m_runInputDataSets.contains(outputId))
            chosen = m_column.m_runInputDataSets.value(outputId).value(i);
        if (chosen.isNull())
            chosen = outputId;
        if (i == m_column.m_runGivingInput && !chosen.isNull())
            runGivingDataSet = chosen;
        symbol.column = AddRunInput(*bundle, Repository()->MakeToken(symbol.source, chosen));
        if (symbol.column == -1)
            continue;
        // A token of a source that does not follow runs names no data set:
        // the input is told which one it reads.
        if (!chosen.isNull())
            bundle->SetInputDataSet(symbol.column, chosen);
        bundle->RegisterInput(symbol.column);
        if (symbol.unit != -1)
            bundle->SetInputUnit(symbol.column, symbol.unit);
    }
    if (m_column.m_independentInput != -1) {
        // The independent column reads the same data set as the run-giving input, so that x values
        // and inputs belong to one run.
        m_column.m_independentBundleInput = AddRunInput(*bundle, independentToken);
        if (m_column.m_independentBundleInput != -1) {
            bundle->SetInputDataSet(m_column.m_independentBundleInput, runGivingDataSet);
            bundle->RegisterInput(m_column.m_independentBundleInput);
        }
    }
    bundle->EndInputs();
    ZCalcRunEntry entry;
    entry.bundle = bundle;
    entry.thread = new ZCalculationThread(synchronous, &m_column);
    entry.thread->SetRowIndexIndependent(m_column.GetValueType() == 2);
    // All workers of the column get the same lock, so their evaluations can exclude one another.
    entry.thread->SetEvaluationLock(&m_column.m_evaluationLock);
    m_column.m_runEntries.insert(outputId, entry);
    // The state is filled in after the insertion because GetRunState looks the entry up and would
    // answer 1 without it.
    m_column.m_runEntries[outputId].state = GetRunState(outputId);
    bundle->DataChanged.AddHandler(MakeDelegate(&m_column, &ZCalculationMeasurement::OnBundleDataChanged));
    Q_UNUSED(runNumber);
    // If the output data set is missing the result is false, yet the context stays entered under
    // outputId until it is dropped.
    if (startNow) {
        if (!m_column.GetDataSet(outputId))
            return false;
        StartRunComputation(bundle, outputId);
    }
    return true;
}

int32_t ZCalcOutputRuns::AddRunInput(ZData::IDataBundlenD& bundle, const ZDataToken& token)
{
    // The expression reads input i for its input i: a column the bundle
    // cannot read (a video, one that is gone) gets an unbound input in its
    // place, which has no rows, so that the run computes nothing rather than
    // reading the next column in its stead.
    const int32_t index = bundle.AddInput(token);
    return index != -1 ? index : bundle.AddInput(ZDataToken());
}

bool ZCalcOutputRuns::StartRunComputation(ZData::IDataBundlenD* bundle, const QUuid& outputId)
{
    ZDataSet* dataSet = m_column.GetDataSet(outputId);
    if (!bundle || !dataSet)
        return false;
    bundle->RequestAllRows(true);
    // Pending is set before the request is processed: a synchronous run may finish inside that
    // call, and setting it afterwards would mark a finished data set as pending.
    dataSet->SetCalculationPending(true);
    bundle->ProcessRequest();
    // Nothing to compute (an empty bundle): the data set is final as it is.
    ZCalculationThread* thread = m_column.GetRunThread(outputId);
    if (thread && !thread->IsWorking() && thread->GetPendingJobCount() == 0 && !thread->isRunning())
        dataSet->SetCalculationPending(false);
    return true;
}

void ZCalcOutputRuns::DropRunContext(const QUuid& id)
{
    auto it = m_column.m_runEntries.find(id);
    if (it == m_column.m_runEntries.end())
        return;
    // The entry is copied because erasing it invalidates the iterator. It leaves the map first, so
    // that nothing called during the teardown finds a context that is half gone.
    const ZCalcRunEntry entry = *it;
    m_column.m_runEntries.erase(it);
    if (entry.bundle)
        entry.bundle->StopUpdates();
    // Deleting the worker waits until it has left: the bundle it reads goes next.
    delete entry.thread;
    DestroyRunContext(entry.bundle, id);
}

void ZCalcOutputRuns::DestroyRunContext(ZData::IDataBundlenD* bundle, const QUuid& outputId)
{
    if (!bundle)
        return;
    bundle->StopUpdates();
    // No worker is left to finish this data set, so its pending mark has to be taken off here.
    if (ZDataSet* dataSet = m_column.GetDataSet(outputId))
        dataSet->SetCalculationPending(false);
    bundle->DataChanged.RemoveHandler(MakeDelegate(&m_column, &ZCalculationMeasurement::OnBundleDataChanged));
    if (Repository())
        Repository()->DeleteDataBundle(bundle);
}

void ZCalcOutputRuns::StopAllRunContexts()
{
    // keys() returns a copy, which is needed because DropRunContext erases from the map being
    // walked.
    for (const QUuid& id : m_column.m_runEntries.keys())
        DropRunContext(id);
}

void ZCalcOutputRuns::ClearComputedDataSets(bool stopWorkers)
{
    for (const QUuid& id : m_column.ListDataSetIDs(ZData::IDataMeasurement::AllDataSets)) {
        // Stopping the worker before its data set is cleared keeps it from adding rows to the
        // emptied stores. The contexts themselves stay in the map.
        if (stopWorkers) {
            if (ZCalculationThread* thread = m_column.GetRunThread(id))
                thread->Stop();
        }
        if (ZDataSet* dataSet = m_column.GetDataSet(id))
            dataSet->ClearAllData(true);
    }
}

// The first input whose value type is not 1 decides the state, unless its source has type 1002;
// those are only counted. With two inputs, both counted, the answer is 2; if one of them has type
// 1, counted is 1 and the answer is 1. An input without a source ends the loop and so also leads
// to 1. A column with no inputs gives 2, as 0 equals 0.
int32_t ZCalcOutputRuns::GetRunState(const QUuid& outputId) const
{
    auto it = m_column.m_runEntries.constFind(outputId);
    if (it != m_column.m_runEntries.constEnd() && m_column.GetDataGroup() == ModelGroup)
        return m_column.m_expressionIndVarType;
    if (it == m_column.m_runEntries.constEnd() || !it->bundle)
        return 1;
    int counted = 0;
    for (int32_t i = 0; i < m_column.m_inputSymbols.size(); ++i) {
        ZData::IDataMeasurement* source = m_column.InputMeasurement(i);
        if (!source)
            break;
        QUuid read = m_column.m_inputSymbols[i].dataSet;
        if (read.isNull())
            read = m_column.m_defaultInputDataSets.value(i);
        if (read.isNull())
            read = outputId;
        const int32_t type = source->GetDataSetValueType(read);
        if (type != 1) {
            if (source->GetDataSourceType() != 1002)
                return type;
            ++counted;
        }
    }
    return counted == m_column.m_inputSymbols.size() ? 2 : 1;
}

void ZCalcOutputRuns::CreateOutputDataSet(const QUuid& id, int32_t runNumber, int32_t dataGroup,
                                          uint32_t capacity, bool copyName)
{
    // A column that follows user data reuses its existing data set in the Run group and only makes
    // it current.
    if (dataGroup == RunGroup && m_column.m_followsUserData && m_column.GetDataSet(id)) {
        m_column.SetCurrentDataSet(id);
        return;
    }
    if (!Repository())
        return;
    std::unique_ptr<IDataStorage> dependent =
        Repository()->CreateDataCache(1, capacity, StorageTolerance, true, true);
    // Value type 2 means that rows are numbered, not measured, so an index store takes the place
    // of a data store. RefreshOutputStorage makes the same choice and has to agree with this one.
    std::unique_ptr<IDataStorage> independent =
        m_column.GetValueType() == 2
            ? Repository()->CreateIndexCache()
            : Repository()->CreateDataCache(1, capacity, StorageTolerance, true, true);
    if (!dependent || !independent)
        return;
    auto dataSet = std::make_unique<ZDataSet>(id, uint32_t(runNumber), dataGroup, true, m_column.m_indVarType,
                                              std::move(independent), std::move(dependent), &m_column);
    ZDataSet* added = dataSet.get();
    if (copyName)
        CopyRunName(*added, id);
    if (!m_column.ZDataMeasurement::AddDataSet(std::move(dataSet)))
        return;
    m_column.SubscribeDataSet(added, true);
    ZDataSet* previous = m_column.GetDataSet(m_column.GetCurrentDataSetID());
    // The data set that was current until now may still be pending without a thread. Nothing would
    // end that state any more, so it is ended before the current one changes.
    if (previous && previous != added && previous->IsCalculationPending() &&
        !m_column.GetRunThread(previous->GetDataSetID()))
        previous->SetCalculationPending(false);
    m_column.SetCurrentDataSet(id);
}

void ZCalcOutputRuns::RefreshOutputStorage(ZDataSet& dataSet, uint32_t capacity)
{
    const ZDataSegment* segment = dataSet.GetReceivingSegment();
    const IDataStorage* held = segment ? segment->GetIndependentStorage() : nullptr;
    if (!Repository() || !held)
        return;
    const bool rowIndexes = m_column.GetValueType() == 2;
    // The stores are kept when their kind already fits: index store and value type 2, or neither.
    // A change of value type makes the two sides differ and leads to the exchange below.
    if ((held->GetStorageType() == IDataStorage::IndexCache) == rowIndexes)
        return;
    std::unique_ptr<IDataStorage> dependent =
        Repository()->CreateDataCache(1, capacity, StorageTolerance, true, true);
    std::unique_ptr<IDataStorage> independent =
        rowIndexes ? Repository()->CreateIndexCache()
                   : Repository()->CreateDataCache(1, capacity, StorageTolerance, true, true);
    // Both stores are replaced although only the independent one is of the wrong kind, so that
    // neither holds rows the other lacks.
    if (dependent && independent)
        dataSet.ReplaceReceivingStores(std::move(dependent), std::move(independent));
}

void ZCalcOutputRuns::CopyRunName(ZDataSet& dataSet, const QUuid& id)
{
    if (dataSet.GetDataGroup() == RunGroup)
        return;
    ZData::IDataMeasurement* source = m_column.InputMeasurement(m_column.m_runGivingInput);
    if (source) {
        // The input's data set normally has the id of the output. With per-run mapping the ids
        // differ, and the one recorded for the run-giving input is used.
        QUuid inputId = id;
        if (m_column.m_perRunInputMapping && m_column.m_runInputDataSets.contains(id))
            inputId = m_column.m_runInputDataSets.value(id).value(m_column.m_runGivingInput);
        if (ZData::IDataInfo* inputDataSet = source->GetDataSetInfo(inputId)) {
            dataSet.SetName(inputDataSet->GetName());
            return;
        }
    }
    dataSet.SetName(ZCalculationMeasurement::GetDefaultSetName());
}

QUuid ZCalcOutputRuns::FindOutputForInputDataSet(int32_t input, const QUuid& inputDataSetId) const
{
    if (m_column.GetDataSet(inputDataSetId))
        return inputDataSetId;
    // Under a mapping, output ids differ from input ids, so the recorded inputs are searched. When
    // several outputs read the same input data set, the first one met is returned.
    for (auto it = m_column.m_runInputDataSets.constBegin(); it != m_column.m_runInputDataSets.constEnd();
         ++it) {
        if (it->value(input) == inputDataSetId && m_column.GetDataSet(it.key()))
            return it.key();
    }
    return QUuid();
}

void ZCalcOutputRuns::PauseRunContexts()
{
    // Each bundle is stopped before its thread, so that no new work arrives for a worker being
    // stopped. The entries stay in the map, unlike in StopAllRunContexts.
    for (const ZCalcRunEntry& entry : m_column.m_runEntries) {
        if (entry.bundle)
            entry.bundle->StopUpdates();
        if (entry.thread)
            entry.thread->Stop();
    }
}

void ZCalcOutputRuns::RecomputeAll(bool keep)
{
    ZCalculationMeasurement& column = m_column;
    // Without any context there is nothing to run again, so the whole calculation is rebuilt; only
    // this path uses keep.
    if (column.m_runEntries.isEmpty()) {
        column.RebuildCalculation(keep);
        return;
    }
    for (const QUuid& id : column.m_runEntries.keys())
        column.RecomputeRun(id, false);
}
