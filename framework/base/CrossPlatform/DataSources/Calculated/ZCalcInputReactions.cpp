/*
 * Keeps the output runs of a calculated column in step with its input columns as their data sets
 * and sources come, go and return. The usual path asks CanComputeRun whether the inputs suffice
 * and which output id applies, sets up a run context, makes the output data set if it is lacking,
 * and starts the computation with the bundle held in m_runEntries. When an untracked input passes
 * between one and two data sets, the way inputs map to outputs changes, so the whole column is
 * rebuilt instead. Work that removes or clears outputs stops their workers first, because these
 * write into the data sets.
 */
#include "DataSources/Calculated/ZCalcInputReactions.h"

#include "DataSources/Bases/ZDataAssociation.h"
#include "DataSources/Calculated/ZCalcLatestInputMapping.h"
#include "DataSources/Calculated/ZCalcOutputRuns.h"
#include "DataSources/Calculated/ZCalculationMeasurement.h"
#include "DataSources/Calculated/ZCalculationMeasurement_p.h"
#include "DataSources/Calculated/ZCalculationThread.h"
#include "DataSources/Calculated/ZPendingCreateAndComputeDataSetAction.h"
#include "DataStore/Contracts/ICalculationExpression.h"
#include "DataStore/Contracts/IDataBundlenD.h"
#include "DataStore/Contracts/ZDataSetAddedEventArgs.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/DataSet/ZDataSetDeletedEventArgs.h"
#include "DataStore/Repository/ZDataRepository.h"

#include <algorithm>

using namespace ZCalcMeasurementDetail;

// Symbols without a named data set do not count, so the answer is true if none names one. Without
// a repository any named data set counts as absent.
bool ZCalcInputReactions::AllNamedDataSetsExist() const
{
    for (const auto& symbol : m_column.m_inputSymbols) {
        if (symbol.dataSet.isNull())
            continue;
        auto* source =
            Repository() ? dynamic_cast<ZData::IDataMeasurement*>(Repository()->FindDataSource(symbol.source))
                         : nullptr;
        if (!source || !source->GetDataSetInfo(symbol.dataSet))
            return false;
    }
    return true;
}

// The return value tells whether a stored mapping covers the id, ok whether all its inputs are
// there. On false, outputId and missing are untouched and the caller can go on with its own test.
bool ZCalcInputReactions::CanComputeMappedRun(const QUuid& dataSetId, int32_t& missing, QUuid& outputId,
                                              bool& ok) const
{
    const ZCalculationMeasurement& column = m_column;
    ok = false;
    auto it = column.m_runInputDataSets.constFind(dataSetId);
    if (it == column.m_runInputDataSets.constEnd()) {
        // The id may be that of an input data set rather than of an output, so the input lists are
        // searched for it and the key of the first match becomes the output.
        for (it = column.m_runInputDataSets.constBegin(); it != column.m_runInputDataSets.constEnd(); ++it) {
            if (it->contains(dataSetId))
                break;
        }
    }
    if (it == column.m_runInputDataSets.constEnd())
        return false;
    outputId = it.key();
    ok = true;
    // The whole list is walked even after a failure, so that missing holds the full count. A list
    // shorter than the symbols yields null ids, which count as missing.
    for (int32_t i = 0; i < column.m_inputSymbols.size(); ++i) {
        ZData::IDataMeasurement* source = column.InputMeasurement(i);
        const QUuid listed = it->value(i);
        if (!source || listed.isNull() || !source->GetDataSetInfo(listed)) {
            ++missing;
            ok = false;
        }
    }
    return true;
}

// Besides answering, it can change the column: on success it may add a wanted run or store an
// input mapping. outputId starts as dataSetId and differs from it where a mapping leads to another
// output. missing is above zero when data sets that may still arrive are lacking.
bool ZCalcInputReactions::CanComputeRun(const QUuid& dataSetId, int32_t dataGroup, int32_t runNumber,
                                        int32_t& missing, QUuid& outputId)
{
    ZCalculationMeasurement& column = m_column;
    missing = 0;
    outputId = dataSetId;
    if (column.m_inputSymbols.isEmpty() || !column.m_expression || !column.m_expression->IsValid(true))
        return false;
    if (column.m_expression->HasFlag200000()) {
        // With both flags set the column has a single output, so an existing data set rules out a
        // further run.
        if (column.m_expression->HasFlag400000() &&
            column.CountDataSets(ZData::IDataMeasurement::OrdinaryDataSets) > 0)
            return false;
        if (!AllNamedDataSetsExist())
            return false;
    }
    bool mappedOk = false;
    // A stored mapping settles the question; the tests by id and run number below are for runs
    // without one.
    if (CanComputeMappedRun(dataSetId, missing, outputId, mappedOk))
        return mappedOk;

    bool answer = true;
    bool sameRun = false;
    for (int32_t i = 0; i < column.m_inputSymbols.size(); ++i) {
        ZData::IDataMeasurement* source = column.InputMeasurement(i);
        if (!source)
            return false;
        // A named data set goes before the default one. Either serves every run, so its absence
        // ends the test at once instead of counting as something to wait for.
        QUuid fixed = column.m_inputSymbols[i].dataSet;
        if (fixed.isNull())
            fixed = column.m_defaultInputDataSets.value(i);
        if (!fixed.isNull()) {
            if (!source->GetDataSetInfo(fixed))
                return false;
            continue;
        }
        // A tracking input shares its data set id with the run, so finding the id here means that
        // this input already has the run.
        if (source->GetDataSetInfo(dataSetId)) {
            sameRun = true;
            continue;
        }
        if ((column.m_perRunInputMapping || column.m_latestInputMapping) &&
            source->FindDataSetInfo(UserGroup, runNumber))
            continue;
        // An input without a data set for this run can lend its latest one if that has a lower
        // number: for run 5 a latest data set 3 will do, a latest data set 5 or 6 will not.
        if (column.m_latestInputMapping) {
            const QUuid latest = column.m_inputLatestDataSets.value(source->GetEUID());
            ZData::IDataInfo* info = latest.isNull() ? nullptr : source->GetDataSetInfo(latest);
            if (info && int64_t(info->GetDataGroupNumber()) < int64_t(runNumber))
                continue;
        }
        ++missing;
        answer = false;
    }
    // The inputs are recorded just when at least one input holds the id itself and the run has a
    // number; runs that rest on fixed inputs alone need no mapping.
    if (answer && sameRun && runNumber != 0) {
        if (column.m_latestInputMapping && dataGroup == RunGroup) {
            if (ZCalcLatestInputMapping(column).ResolveOutputInputs(dataSetId, UserGroup, runNumber))
                column.m_wantedRuns.append({dataSetId, RunGroup, runNumber});
        } else if (column.m_perRunInputMapping) {
            outputId = column.ResolveRunInputs(UserGroup, runNumber);
        }
    }
    return answer;
}

// Tells whether an untracked input has reached a count at which its role changes. Callers ask for
// 2 after an addition, when a lone data set has got company, and for 1 after a deletion, when a
// single one is left to serve every run. Tracking inputs answer false.
bool ZCalcInputReactions::InputHasDataSetCount(const QUuid& sourceId, int32_t input, int32_t count) const
{
    const ZCalculationMeasurement& column = m_column;
    // -1 (no independent input) lets every index through.
    if (uint32_t(input) >= uint32_t(column.m_independentInput) || input >= column.m_inputSymbols.size())
        return false;
    if (column.m_inputSymbols[input].source != sourceId)
        return false;
    ZData::IDataMeasurement* source = column.InputMeasurement(input);
    return source && !source->GetDataSetsTrackRuns() &&
           source->CountDataSets(ZData::IDataMeasurement::OrdinaryDataSets) == count;
}

// naming counts the symbols that name this data set, finding those whose source has it; equal
// numbers mean that it has arrived everywhere it is needed. A null id matches no symbol.
bool ZCalcInputReactions::CountInputsNamingDataSet(const QUuid& id, int32_t& naming, int32_t& finding) const
{
    naming = finding = 0;
    for (int32_t i = 0; i < m_column.m_inputSymbols.size(); ++i) {
        if (m_column.m_inputSymbols[i].dataSet != id || id.isNull())
            continue;
        ++naming;
        ZData::IDataMeasurement* source = m_column.InputMeasurement(i);
        if (source && source->GetDataSetInfo(id))
            ++finding;
    }
    return naming > 0;
}

// An own data set with this id is asked first, and input then stays -1. Callers use that to tell
// an output from an input data set. Returns 0 if the id is not found.
int32_t ZCalcInputReactions::FindInputRunNumber(const QUuid& id, int32_t& input) const
{
    input = -1;
    if (ZDataSet* own = m_column.GetDataSet(id))
        return int32_t(own->GetDataGroupNumber());
    for (int32_t i = 0; i < m_column.m_inputSymbols.size(); ++i) {
        ZData::IDataMeasurement* source = m_column.InputMeasurement(i);
        if (ZData::IDataInfo* info = source ? source->GetDataSetInfo(id) : nullptr) {
            input = i;
            return int32_t(info->GetDataGroupNumber());
        }
    }
    return 0;
}

// Returns false if the column was rebuilt instead or the run cannot be computed yet. True means
// that the run was computable, even if no new context came about.
bool ZCalcInputReactions::AddRunForInputDataSet(int32_t input, const QUuid& dataSetId, int32_t dataGroup,
                                                int32_t runNumber)
{
    ZCalculationMeasurement& column = m_column;
    ZData::IDataMeasurement* source = column.InputMeasurement(input);
    // With one data set the input served every run as the default; the second one makes it vary by
    // run, so all outputs must be worked out again.
    if (source && InputHasDataSetCount(source->GetEUID(), input, 2)) {
        RebuildOutputs(false);
        return false;
    }
    int32_t missing = 0;
    QUuid output;
    if (!CanComputeRun(dataSetId, dataGroup, runNumber, missing, output))
        return false;
    // The context comes first, since it provides the bundle that the start below takes from
    // m_runEntries.
    if (column.CreateRunContext(output, runNumber, false, column.IsCurrentRecordingDataSet(output))) {
        if (!column.GetDataSet(output))
            column.CreateOutputDataSet(output, runNumber, dataGroup, 0, true);
        column.StartRunComputation(column.m_runEntries.value(output).bundle, output);
    }
    return true;
}

// Returns true on every path, also when the run has to wait or nothing was started.
bool ZCalcInputReactions::CreateAndComputeRunDataSet(const QUuid& id, int32_t dataGroup, int32_t runNumber,
                                                     bool recordingPending)
{
    ZCalculationMeasurement& column = m_column;
    int32_t missing = 0;
    QUuid output;
    if (CanComputeRun(id, dataGroup, runNumber, missing, output)) {
        // Where the outputs follow user data and this one exists, it just becomes the current data
        // set and is not computed again.
        if (dataGroup == RunGroup && column.m_followsUserData && column.GetDataSet(output)) {
            column.SetCurrentDataSet(output);
        } else if (!column.m_runEntries.contains(output) &&
                   column.CreateRunContext(output, runNumber, false, column.m_inInputUpdate)) {
            if (!column.GetDataSet(output))
                column.CreateOutputDataSet(output, runNumber, dataGroup, 0, true);
            column.StartRunComputation(column.m_runEntries.value(output).bundle, output);
        }
        // The mark goes to the current data set, which need not be the output of this call, and
        // just while the repository is collecting.
        ZDataSet* current = column.GetDataSet(column.GetCurrentDataSetID());
        if (column.m_readsSensorInputs && current && Repository() && Repository()->IsCollecting()) {
            if (recordingPending)
                current->SetRecordingPending(true);
            else
                current->SetCalculationPending(true);
        }
    } else if (missing > 0) {
        // Made when the missing data sets arrive.
        column.m_awaitedRun = {id, dataGroup, runNumber};
        // OnAwaitedDataSetArrived takes one off for each arrival of the id. There is room for one
        // awaited run, so a later one replaces it.
        column.m_awaitedInputCount = missing;
    }
    return true;
}

// Returns true if the arrival belonged to the awaited run, so that the caller does nothing more
// with it. With two inputs missing, the first arrival lowers the count to 1 and is merely noted;
// the second brings it to 0 and starts the run. After that the count no longer claims arrivals.
bool ZCalcInputReactions::OnAwaitedDataSetArrived(const QUuid& id)
{
    ZCalculationMeasurement& column = m_column;
    if (column.m_awaitedInputCount <= 0 || id != column.m_awaitedRun.id)
        return false;
    if (--column.m_awaitedInputCount > 0)
        return true;
    const bool recordingPending = column.IsCurrentRecordingDataSet(id);
    int32_t input = -1;
    const int32_t runNumber = column.m_perRunInputMapping ? FindInputRunNumber(id, input) : 0;
    if (column.CreateRunContext(id, runNumber, false, recordingPending)) {
        if (!column.GetDataSet(id))
            column.CreateOutputDataSet(id, column.m_awaitedRun.runNumber, column.m_awaitedRun.dataGroup, 0,
                                       true);
        column.StartRunComputation(column.m_runEntries.value(id).bundle, id);
        ZDataSet* current = column.GetDataSet(column.GetCurrentDataSetID());
        if (column.m_readsSensorInputs && current && Repository() && Repository()->IsCollecting())
            current->SetRecordingPending(true);
    }
    return true;
}

// Leaves an existing output alone; it is for data sets whose output is gone or not yet made, such
// as after an undelete.
void ZCalcInputReactions::CreateAndComputeDataSetForInput(const QUuid& id, int32_t dataGroup,
                                                          int32_t runNumber)
{
    ZCalculationMeasurement& column = m_column;
    int32_t input = -1;
    // input stays at -1 if the id belongs to one of the column's own data sets, and the general
    // path below then takes over.
    if (column.m_latestInputMapping && dataGroup == UserGroup) {
        FindInputRunNumber(id, input);
        if (input >= 0) {
            ZCalcLatestInputMapping(column).MatchInputDataSetForLatest(input, id, runNumber);
            return;
        }
    }
    int32_t missing = 0;
    QUuid output;
    if (!CanComputeRun(id, dataGroup, runNumber, missing, output) || column.GetDataSet(output))
        return;
    int32_t naming = 0, finding = 0;
    // A data set that symbols name bears on every run, so the column is rebuilt, but not before
    // all the inputs that name it have it. Until then nothing happens.
    if (CountInputsNamingDataSet(id, naming, finding)) {
        if (naming == finding)
            column.RebuildCalculation(false);
        return;
    }
    const int32_t run = column.m_perRunInputMapping ? FindInputRunNumber(id, input) : 0;
    if (!column.CreateRunContext(output, run, false, column.IsCurrentRecordingDataSet(output)))
        return;
    // A deleted output is brought back before a new one is considered, so that it keeps its id.
    // Its old rows are then cleared, because the computation delivers them afresh.
    column.UndeleteOwnDataSet(output);
    if (ZDataSet* dataSet = column.GetDataSet(output))
        dataSet->ClearAllData(true);
    else
        column.CreateOutputDataSet(output, runNumber, dataGroup, 0, true);
    column.StartRunComputation(column.m_runEntries.value(output).bundle, output);
}

// Returns false if the output has no run entry or no data set, and true once its rows are cleared,
// even if there is no bundle to compute from.
bool ZCalcInputReactions::RecomputeRun(const QUuid& outputId, bool refreshStorage)
{
    ZCalculationMeasurement& column = m_column;
    auto it = column.m_runEntries.constFind(outputId);
    ZDataSet* dataSet = column.GetDataSet(outputId);
    if (it == column.m_runEntries.constEnd() || !dataSet)
        return false;
    // A copy, so thread and bundle stay at hand even if m_runEntries changes during the calls
    // below.
    const ZCalcRunEntry entry = *it;
    // The worker writes into the data set: it stops before the rows go.
    if (entry.thread)
        entry.thread->Stop();
    const bool recording = column.IsCurrentRecordingDataSet(outputId);
    // A recording bundle is halted before the clearing, so that rows are not delivered into a data
    // set that is being emptied.
    if (recording && entry.bundle)
        entry.bundle->StopUpdates();
    // Read before the clearing, which would lose the count that RefreshOutputStorage needs.
    const uint32_t previousRows = dataSet->GetDataCount();
    dataSet->ClearAllData(true);
    if (refreshStorage) {
        ZCalcOutputRuns(column).RefreshOutputStorage(*dataSet, previousRows);
        if (entry.thread)
            entry.thread->SetRowIndexIndependent(column.GetValueType() == 2);
    }
    if (!entry.bundle)
        return true;
    if (recording) {
        // The run goes on: its rows come back with the bundle's next delivery.
        entry.bundle->RequestAllRows(true);
        return true;
    }
    column.StartRunComputation(entry.bundle, outputId);
    return true;
}

// An invalid expression for which StatusChangesWith(false) holds leaves nothing to compute, so the
// contexts stop and the outputs go. In other cases the column is rebuilt without keeping stored or
// edited outputs.
void ZCalcInputReactions::RebuildOutputs(bool)
{
    ZCalculationMeasurement& column = m_column;
    if (!Repository() || !Repository()->GetCalculationServices() || !column.m_expression)
        return;
    if (column.m_expression->StatusChangesWith(false) && !column.m_expression->IsValid(true)) {
        column.StopAllRunContexts();
        column.RemoveAllDataSets();
        return;
    }
    column.RebuildCalculation(false);
}

// Points one input of an existing run at another data set and computes the run again. The context
// goes first, since it was set up for the old input.
void ZCalcInputReactions::ReplaceRunInput(const QUuid& outputId, int32_t runNumber, int32_t input,
                                          const QUuid& newDataSetId)
{
    ZCalculationMeasurement& column = m_column;
    column.DropRunContext(outputId);
    if (column.m_runInputDataSets.contains(outputId)) {
        QList<QUuid>& inputs = column.m_runInputDataSets[outputId];
        // The list is filled with null ids up to the wanted index: with one entry and input 2, two
        // are added, so that the assignment below stays in range.
        while (inputs.size() <= input)
            inputs.append(QUuid());
        inputs[input] = newDataSetId;
    } else {
        ZCalcLatestInputMapping(column).ResolveOutputInputs(outputId, UserGroup, runNumber);
        column.m_wantedRuns.append({outputId, RunGroup, runNumber});
    }
    // A run that has just got its mapping above was also added to the list and is found here. One
    // that had a mapping but is not wanted goes through the full test of its inputs instead.
    const bool wanted = std::any_of(column.m_wantedRuns.cbegin(), column.m_wantedRuns.cend(),
                                    [&](const ZCalcWantedRun& run) { return run.id == outputId; });
    if (!wanted) {
        column.CreateAndComputeRunDataSet(outputId, RunGroup, runNumber, false);
        return;
    }
    if (!column.CreateRunContext(outputId, runNumber, false, column.IsCurrentRecordingDataSet(outputId)))
        return;
    bool found = false;
    column.EnsureOutputDataSet({outputId, RunGroup, runNumber}, found);
    // The rows came from the replaced input, so they go before the new computation starts.
    if (ZDataSet* dataSet = column.GetDataSet(outputId))
        dataSet->ClearAllData(true);
    column.StartRunComputation(column.m_runEntries.value(outputId).bundle, outputId);
}

// ---- notifications of the inputs ------------------------------------------------------

void ZCalcInputReactions::OnInputDataSetAdded(int32_t index, ZData::IDataMeasurement& source,
                                              ZData::ZDataSetAddedEventArgs& args)
{
    ZCalculationMeasurement& column = m_column;
    const int32_t group = args.GetDataGroup();
    const int32_t run = args.GetDataGroupNumber();
    const QUuid id = args.GetDataSetID();
    // In per-run mapping the output is found by run number, not by id, so these data sets take
    // their own path before the tests by id below.
    if (column.m_perRunInputMapping && group != RunGroup &&
        group != ZCalculationMeasurement::UnsavedDataGroup) {
        column.AddRunForInputDataSet(index, id, group, run);
        return;
    }
    // An awaited run is settled before the group test, which would otherwise turn its data set
    // away when m_followsUserData is false.
    if (OnAwaitedDataSetArrived(id))
        return;
    if ((group == RunGroup || group == ZCalculationMeasurement::UnsavedDataGroup) &&
        !column.m_followsUserData)
        return;
    QUuid output = id;
    int32_t missing = 0;
    // A new data set of the run-giving input means a new output under the same id. With a single
    // tracking input nothing else is asked; with more, all of them must have the run.
    if (index == column.m_runGivingInput) {
        if (column.m_trackingInputCount > 1 && !column.CanComputeRun(id, group, run, missing, output))
            return;
        if (InputHasDataSetCount(source.GetEUID(), index, 2)) {
            // The input's only data set is no longer the one every run reads.
            if (index < column.m_defaultInputDataSets.size())
                column.m_defaultInputDataSets[index] = QUuid();
            if (!column.m_followsUserData && !column.m_latestInputMapping && ReadsUntrackedUserDataOnly())
                column.MapUserDataInputs();
        }
        // Per-run outputs have ids of their own, so the input's id is replaced by that of the
        // output for this run number, which is null if another input has no partner.
        if (column.m_perRunInputMapping)
            output = column.ResolveRunInputs(2, run);
    } else {
        if (InputHasDataSetCount(source.GetEUID(), index, 2)) {
            column.RebuildOutputs(false);
            return;
        }
        if (column.m_latestInputMapping && !source.GetDataSetsTrackRuns()) {
            ZCalcLatestInputMapping(column).MatchNewUserDataSet(index, id, run);
            return;
        }
        // Other inputs matter here when at least two track runs. If the leading one got its data
        // set first, it was turned away above because the second lacked it, and the second one's
        // arrival now starts the run.
        if (column.m_trackingInputCount < 2 || column.m_perRunInputMapping ||
            !column.CanComputeRun(id, group, run, missing, output))
            return;
    }
    // An existing output is not created twice, whichever input reports first.
    if (output.isNull() || column.GetDataSet(output))
        return;
    if (column.CreateRunContext(output, run, false, column.IsCurrentRecordingDataSet(output))) {
        column.CreateOutputDataSet(output, run, group, 0, true);
        column.StartRunComputation(column.m_runEntries.value(output).bundle, output);
    }
}

// True if at least one input without a named data set is of type 1001 and no such input is missing
// or tracks runs. Inputs of other types do not spoil the answer as long as they do not track runs;
// those with a named data set are passed over.
bool ZCalcInputReactions::ReadsUntrackedUserDataOnly() const
{
    const ZCalculationMeasurement& column = m_column;
    bool userData = false;
    for (int32_t i = 0; i < column.m_inputSymbols.size(); ++i) {
        if (!column.m_inputSymbols[i].dataSet.isNull())
            continue;
        ZData::IDataMeasurement* source = column.InputMeasurement(i);
        if (!source || source->GetDataSetsTrackRuns())
            return false;
        if (source->GetDataSourceType() == 1001)
            userData = true;
    }
    return userData;
}

void ZCalcInputReactions::OnInputDataSetDeleted(int32_t index, const QUuid& associationDataSetId,
                                                ZData::IDataMeasurement& source,
                                                ZData::ZDataSetDeletedEventArgs& args)
{
    ZCalculationMeasurement& column = m_column;
    // Outputs fed by a hidden calculated column are emptied but not deleted, so their data sets
    // and ids remain for later results.
    const bool hiddenCalc = source.GetDataSourceType() == ZCalculationMeasurement::Type && source.IsHidden();
    const QUuid deleted = args.GetDataSetID();
    // Neither the data set this association is bound to nor the default one, so at most some runs
    // are affected. The other case, below, hits every output.
    if (deleted != associationDataSetId && deleted != column.m_defaultInputDataSets.value(index)) {
        // One data set is left, which from now on serves every run as the default, so the outputs
        // are worked out again.
        if (InputHasDataSetCount(source.GetEUID(), index, 1)) {
            column.RebuildOutputs(true);
            return;
        }
        if (column.m_latestInputMapping && !source.GetDataSetsTrackRuns()) {
            // The event may come without the data set; -1 then stands for an unknown run number.
            const int32_t run = args.GetDataSet() ? int32_t(args.GetDataSet()->GetDataGroupNumber()) : -1;
            ZCalcLatestInputMapping(column).MatchDeletedUserDataSet(index, deleted, run,
                                                                    args.GetCanUndelete());
            return;
        }
        const QUuid output = column.FindOutputForInputDataSet(index, deleted);
        if (output.isNull())
            return;
        if (hiddenCalc) {
            if (ZCalculationThread* thread = column.GetRunThread(output))
                thread->Stop();
            column.GetDataSet(output)->ClearAllData(true);
            return;
        }
        // The worker that reads the deleted input goes before the data set.
        column.DropRunContext(output);
        column.GetDataSet(output)->ClearAllData(true);
        column.DeleteOwnDataSet(output, args.GetCanUndelete());
        return;
    }
    // The deleted data set was read by every run, so all workers stop before the outputs are
    // emptied or removed.
    column.StopAllRunContexts();
    if (hiddenCalc)
        column.ClearComputedDataSets(true);
    else
        column.RemoveAllDataSets();
}

void ZCalcInputReactions::OnInputDataSetUndeleted(int32_t index, ZData::IDataMeasurement& source,
                                                  ZDataSet& undeleted)
{
    ZCalculationMeasurement& column = m_column;
    ZDataSet* dataSet = &undeleted;
    // Back at two data sets, the input no longer has a single one for every run, so restoring one
    // output would not be enough.
    const bool rebuild = !source.GetDataSetsTrackRuns() && InputHasDataSetCount(source.GetEUID(), index, 2);
    // While events are deferred the request is queued together with the rebuild decision made now,
    // and CarryOutRequest later makes the same choice between the two actions below.
    if (column.AreDataSetEventsDeferred())
        column.EnqueueDataSetEvent(ZCalculationMeasurement::InputDataSetRequest,
                                   std::make_unique<ZPendingCreateAndComputeDataSetAction>(
                                       dataSet->GetDataSetID(), dataSet->GetDataGroup(),
                                       int32_t(dataSet->GetDataGroupNumber()), 1, rebuild, false));
    else if (rebuild)
        column.RebuildOutputs(false);
    else
        column.CreateAndComputeDataSetForInput(dataSet->GetDataSetID(), dataSet->GetDataGroup(),
                                               int32_t(dataSet->GetDataGroupNumber()));
}

void ZCalcInputReactions::OnInputSourceDeleted(int32_t index, ZData::IDataSource& source, bool canUndelete)
{
    ZCalculationMeasurement& column = m_column;
    // Just the associations that the analysis counted are inputs of the calculation; the deletion
    // of a source further back in the list leaves the outputs alone.
    if (index < column.m_associationCount) {
        column.StopAllRunContexts();
        if (source.GetDataSourceType() == ZCalculationMeasurement::Type && source.IsHidden())
            column.ClearComputedDataSets(true);
        else
            column.RemoveAllDataSets();
        // The inputs are gone, so a current data set that is still there must not go on showing a
        // calculation as pending.
        if (ZDataSet* current = column.GetDataSet(column.GetCurrentDataSetID()))
            current->SetCalculationPending(false);
    }
    // If the deletion can be undone, the association stays in the list with its source.
    if (!canUndelete) {
        // Taken out of the list before detaching, so that the object lives until the detaching is
        // done while the list no longer shows it. The count shrinks with the list, as it marks
        // where the analysed inputs end.
        std::unique_ptr<ZDataAssociation> taken = std::move(column.m_associations[std::size_t(index)]);
        column.m_associations.erase(column.m_associations.begin() + index);
        taken->DetachFromSource();
        if (index < column.m_associationCount)
            --column.m_associationCount;
    }
}

// Rebuilds once every bound source is found again. If two were deleted, the return of the first
// does nothing and that of the second restores the column.
void ZCalcInputReactions::OnInputSourceUndeleted()
{
    ZCalculationMeasurement& column = m_column;
    if (!Repository())
        return;
    for (const ZCalculationSupport::CalcInputBinding& symbol : column.m_inputSymbols) {
        if (!Repository()->FindMeasurement(symbol.source))
            return;
    }
    column.RebuildCalculation(false);
}

// The output's collection ends with the last input that still grows under this id. With two inputs
// recording the run, the first end changes nothing and the second closes the output.
void ZCalcInputReactions::OnInputCollectionEnded(ZDataSet& dataSet)
{
    ZCalculationMeasurement& column = m_column;
    for (const auto& association : column.m_associations) {
        ZDataSet* input = association->GetDataSetById(dataSet.GetDataSetID());
        if (input && input->IsGrowing())
            return;
    }
    if (ZDataSet* own = column.GetDataSet(dataSet.GetDataSetID()))
        own->EndDataCollection();
}

// Compares kind, data set and mode; run number and rebuild mark may differ. Records whose
// arguments are of another type are not the same, even if their kinds agree.
bool ZCalcInputReactions::IsSameRequest(const ZDataMeasurement::QueuedEvent& a,
                                        const ZDataMeasurement::QueuedEvent& b)
{
    const auto* first = dynamic_cast<const ZPendingCreateAndComputeDataSetAction*>(a.args.get());
    const auto* second = dynamic_cast<const ZPendingCreateAndComputeDataSetAction*>(b.args.get());
    return a.kind == b.kind && first && second && first->dataSetId == second->dataSetId &&
           first->mode == second->mode;
}

// Returns false for records of other kinds or with other arguments, which are left to the caller.
// True means that the record was dealt with, whether or not a run came of it.
bool ZCalcInputReactions::CarryOutRequest(ZDataMeasurement::QueuedEvent& record)
{
    ZCalculationMeasurement& column = m_column;
    const auto* request = dynamic_cast<const ZPendingCreateAndComputeDataSetAction*>(record.args.get());
    if ((record.kind != ZCalculationMeasurement::InputDataSetRequest &&
         record.kind != ZCalculationMeasurement::NewRunRequest) ||
        !request)
        return false;
    // The flag of a new run's request becomes recordingPending, which decides how the current data
    // set is marked.
    if (record.kind == ZCalculationMeasurement::NewRunRequest)
        column.CreateAndComputeRunDataSet(request->dataSetId, request->dataGroup, request->runNumber,
                                          request->flag);
    else if (request->rebuild)
        column.RebuildOutputs(false);
    else
        column.CreateAndComputeDataSetForInput(request->dataSetId, request->dataGroup, request->runNumber);
    return true;
}
