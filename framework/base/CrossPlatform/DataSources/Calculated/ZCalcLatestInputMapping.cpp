/*
 * Decides which data set of each input an output run is computed from when inputs do not follow
 * runs. The choice is kept per output id in m_runInputDataSets, one entry per input in symbol
 * order, while m_inputLatestDataSets remembers per source the data set that later runs fall back
 * on. CollectLatestInputDataSets fills that fallback first and then resolves the runs, which
 * become the wanted runs. When an input data set is added or deleted, the Match methods either
 * rebind a single output or move a whole range of wanted runs through RemapRunsAfterInputChange.
 */
#include "DataSources/Calculated/ZCalcLatestInputMapping.h"

#include "DataSources/Calculated/ZCalcInputReactions.h"
#include "DataSources/Calculated/ZCalculationMeasurement.h"
#include "DataSources/Calculated/ZCalculationMeasurement_p.h"
#include "DataStore/DataSet/IDataRead.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"

using namespace ZCalcMeasurementDetail;

namespace {

// Returned by RunNumberOf for a null id, a missing source or a data set the source does not find.
// Callers must test for it before comparing, since -1 would pass any "not later than" check.
constexpr int32_t NoRun = -1;

QUuid LatestDataSetOf(ZData::IDataMeasurement& source, int32_t group)
{
    ZData::IDataRead* latest = source.GetLatestDataRead(group);
    ZData::IDataInfo* info = latest ? latest->GetDataInfo() : nullptr;
    return info ? info->GetDataSetID() : QUuid();
}

} // namespace

int32_t ZCalcLatestInputMapping::RunNumberOf(int32_t input, const QUuid& dataSetId) const
{
    ZData::IDataMeasurement* source = m_column.InputMeasurement(input);
    ZData::IDataInfo* info = source && !dataSetId.isNull() ? source->GetDataSetInfo(dataSetId) : nullptr;
    return info ? int32_t(info->GetDataGroupNumber()) : NoRun;
}

// Tries for each input, in order: the data set named by the symbol or the default, the output's
// own id if the source follows runs, the data set with the same run number, the remembered latest,
// then the source's newest. The last two count only if their run is not later than runNumber. For
// run 5 without a data set 5, a latest of 4 is taken; a latest and newest of 7 make the call fail,
// even if a run 3 exists.
bool ZCalcLatestInputMapping::ResolveOutputInputs(const QUuid& outputId, int32_t dataGroup, int32_t runNumber)
{
    ZCalculationMeasurement& column = m_column;
    QList<QUuid> inputs;
    for (int32_t i = 0; i < column.m_inputSymbols.size(); ++i) {
        QUuid fixed = column.m_inputSymbols[i].dataSet;
        if (fixed.isNull())
            fixed = column.m_defaultInputDataSets.value(i);
        if (!fixed.isNull()) {
            inputs.append(fixed);
            continue;
        }
        ZData::IDataMeasurement* source = column.InputMeasurement(i);
        if (!source)
            return false;
        if (source->GetDataSetsTrackRuns()) {
            inputs.append(outputId);
            continue;
        }
        if (ZData::IDataInfo* same = source->FindDataSetInfo(dataGroup, runNumber)) {
            inputs.append(same->GetDataSetID());
            continue;
        }
        const QUuid latest = column.m_inputLatestDataSets.value(source->GetEUID());
        const int32_t latestRun = RunNumberOf(i, latest);
        if (latestRun != NoRun && latestRun <= runNumber) {
            inputs.append(latest);
            continue;
        }
        const QUuid newest = LatestDataSetOf(*source, dataGroup);
        const int32_t newestRun = RunNumberOf(i, newest);
        if (newestRun != NoRun && newestRun <= runNumber) {
            inputs.append(newest);
            continue;
        }
        return false;
    }
    // Stored only once every input is resolved, so a failed call leaves an earlier mapping of this
    // output untouched. Each pass appended exactly one id, which keeps list positions equal to
    // input indexes.
    column.m_runInputDataSets[outputId] = inputs;
    return true;
}

void ZCalcLatestInputMapping::CollectLatestInputDataSets(int32_t k)
{
    ZCalculationMeasurement& column = m_column;
    for (int32_t i = 0; i < column.m_inputSymbols.size(); ++i) {
        if (i == k || !column.m_inputSymbols[i].dataSet.isNull() ||
            !column.m_defaultInputDataSets.value(i).isNull())
            continue;
        ZData::IDataMeasurement* source = column.InputMeasurement(i);
        if (!source || source->GetDataSetsTrackRuns())
            continue;
        // Must be done before the runs are resolved below, because ResolveOutputInputs reads this
        // map. The key is the source, so two inputs on the same source share one entry.
        column.m_inputLatestDataSets[source->GetEUID()] = LatestDataSetOf(*source, source->GetDataGroup());
    }
    ZData::IDataMeasurement* leading = column.InputMeasurement(k);
    QList<QUuid> ids;
    if (!leading || column.CommonRuns(k, ids) <= 0)
        return;
    for (const QUuid& id : ids) {
        ZData::IDataInfo* dataSet = leading->GetDataSetInfo(id);
        // The output takes the id of the leading input's data set. A run with an input that cannot
        // be resolved is left out of the wanted runs.
        if (dataSet && ResolveOutputInputs(id, UserGroup, int32_t(dataSet->GetDataGroupNumber())))
            column.m_wantedRuns.append({id, dataSet->GetDataGroup(), int32_t(dataSet->GetDataGroupNumber())});
    }
}

void ZCalcLatestInputMapping::MatchNewUserDataSet(int32_t input, const QUuid& addedId, int32_t addedRun)
{
    ZCalculationMeasurement& column = m_column;
    ZDataSet* own = column.FindDataSet(RunGroup, addedRun);
    ZData::IDataMeasurement* source = column.InputMeasurement(input);
    if (!own || !source)
        return;
    const QUuid ownId = own->GetDataSetID();
    ZDataSet* latest = column.GetDataSet(column.GetLatestDataSetID(RunGroup));
    // For the column's latest run only that output is rebound, and the new data set becomes the
    // fallback for runs still to come. For an older run, the wanted runs from there on are moved
    // instead.
    if (latest && int32_t(latest->GetDataGroupNumber()) == addedRun) {
        ZCalcInputReactions(column).ReplaceRunInput(ownId, addedRun, input, addedId);
        column.m_inputLatestDataSets[source->GetEUID()] = addedId;
        return;
    }
    const QUuid listed = column.m_runInputDataSets.value(ownId).value(input);
    if (!listed.isNull() && source->GetDataSetInfo(listed))
        RemapRunsAfterInputChange(input, listed, addedId);
}

void ZCalcLatestInputMapping::MatchDeletedUserDataSet(int32_t input, const QUuid& deletedId,
                                                      int32_t deletedRun, bool undoable)
{
    ZCalculationMeasurement& column = m_column;
    ZDataSet* own = column.FindDataSet(RunGroup, deletedRun);
    ZData::IDataMeasurement* source = column.InputMeasurement(input);
    if (!own || !source || !column.m_runInputDataSets.contains(own->GetDataSetID()))
        return;
    const QUuid latest = LatestDataSetOf(*source, UserGroup);
    const int32_t latestRun = RunNumberOf(input, latest);
    // An older data set can stand in for the deleted one, so the outputs are kept and rebound to
    // it. With none older, the output of that run is deleted.
    if (latestRun != NoRun && latestRun < deletedRun) {
        RemapRunsAfterInputChange(input, deletedId, latest);
        return;
    }
    column.DeleteDataSet(own->GetDataSetID(), undoable);
}

void ZCalcLatestInputMapping::MatchInputDataSetForLatest(int32_t input, const QUuid& id, int32_t runNumber)
{
    ZCalculationMeasurement& column = m_column;
    ZData::IDataMeasurement* source = column.InputMeasurement(input);
    if (!source || !column.m_inputLatestDataSets.contains(source->GetEUID()))
        return;
    const QUuid mapped = column.m_inputLatestDataSets.value(source->GetEUID());
    const int32_t mappedRun = RunNumberOf(input, mapped);
    const int32_t idRun = RunNumberOf(input, id);
    if (mappedRun == NoRun || idRun == NoRun)
        return;
    // With run 4 mapped, an id of run 6 takes over the wanted runs from 6 on. An id of run 2 is
    // bound to the output of runNumber alone, and the mapped data set stays.
    if (idRun >= mappedRun) {
        RemapRunsAfterInputChange(input, mapped, id);
        return;
    }
    ZDataSet* own = column.FindDataSet(RunGroup, runNumber);
    // A deleted output is looked up only when there is no live one, so that its inputs are rebound
    // too.
    ZData::IDataInfo* deleted = own ? nullptr : column.GetDeletedDataSetInfo(RunGroup, runNumber);
    const QUuid ownId = own ? own->GetDataSetID() : deleted ? deleted->GetDataSetID() : QUuid();
    if (!ownId.isNull())
        ZCalcInputReactions(column).ReplaceRunInput(ownId, runNumber, input, id);
}

bool ZCalcLatestInputMapping::RemapRunsAfterInputChange(int32_t input, const QUuid& oldDataSetId,
                                                        const QUuid& newDataSetId)
{
    ZCalculationMeasurement& column = m_column;
    ZData::IDataMeasurement* source = column.InputMeasurement(input);
    const int32_t newRun = RunNumberOf(input, newDataSetId);
    if (!source || newRun == NoRun)
        return false;
    const int32_t oldRun = RunNumberOf(input, oldDataSetId);
    // Replacing old run 2 by new run 4 moves the wanted runs from 4 on. Going back from old run 5
    // to new run 3 starts at 4, leaving run 3 as it is. If the old data set is no longer found,
    // the start is the new run itself.
    const int32_t threshold = newRun + (oldRun != NoRun && oldRun >= newRun ? 1 : 0);
    // ReplaceRunInput may add wanted runs: the runs to move are taken first.
    QList<ZCalcWantedRun> moved;
    for (const ZCalcWantedRun& run : column.m_wantedRuns) {
        if (run.runNumber >= threshold)
            moved.append(run);
    }
    for (const ZCalcWantedRun& run : moved)
        ZCalcInputReactions(column).ReplaceRunInput(run.id, run.runNumber, input, newDataSetId);
    column.m_inputLatestDataSets[source->GetEUID()] = newDataSetId;
    return false;
}

void ZCalcLatestInputMapping::MapUserDataInputs()
{
    ZCalculationMeasurement& column = m_column;
    // Set before the check for wanted runs, so the column is in per-run mapping even when there is
    // nothing to map yet.
    column.m_perRunInputMapping = true;
    if (column.m_wantedRuns.isEmpty())
        return;
    const ZCalcWantedRun first = column.m_wantedRuns.first();
    for (int32_t i = 0; i < column.m_inputSymbols.size(); ++i) {
        if (column.m_runInputDataSets.contains(first.id))
            break;
        if (!column.m_inputSymbols[i].dataSet.isNull() || !column.m_defaultInputDataSets.value(i).isNull())
            continue;
        QUuid found;
        ResolveUserDataInput(column.m_inputSymbols[i].source, first.id, first.runNumber, true, i, found);
    }
}

// Accepts only a user data set with exactly this run number, with no fallback to an older one. On
// failure found is null and the mapping is not touched, whatever store says.
bool ZCalcLatestInputMapping::ResolveUserDataInput(const QUuid& sourceId, const QUuid& outputId,
                                                   int32_t runNumber, bool store, int32_t input, QUuid& found)
{
    found = QUuid();
    auto* source = Repository()
                       ? dynamic_cast<ZData::IDataMeasurement*>(Repository()->FindMeasurement(sourceId))
                       : nullptr;
    ZData::IDataInfo* info = source ? source->FindDataSetInfo(UserGroup, runNumber) : nullptr;
    if (!info)
        return false;
    found = info->GetDataSetID();
    if (store) {
        QList<QUuid>& inputs = m_column.m_runInputDataSets[outputId];
        // Pads with null ids so that the position equals the input index: for input 2 and an empty
        // list, three nulls are added and the last is overwritten.
        while (inputs.size() <= input)
            inputs.append(QUuid());
        inputs[input] = found;
    }
    return true;
}
