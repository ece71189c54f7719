/*
 * Turns the bindings of a column's expression into the runs the column computes. A rebuild clears
 * the old state, classifies each bound symbol, links the column to the sources it finds, and then
 * lists the wanted runs, which ReconcileOutputDataSets takes as the plan for the output data sets.
 * The results live in the column's members, so the order counts: the wanted runs rest on the
 * mapping flags, the run-giving input and the default data sets that the analysis leaves behind.
 * RevalidateInputs repeats just the later steps on an analysis that still stands.
 */
#include "DataSources/Calculated/ZCalcInputAnalysis.h"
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
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceDeletedEventArgs.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Storage/IDataStorage.h"
#include "Foundation/Numbers/ZNumberFormatter.h"
#include <QDomElement>
#include <algorithm>

using namespace ZCalcMeasurementDetail;

// Run contexts stop first, because the symbols and per-run input lists that describe their inputs
// are emptied below. With dropAssociations false the links to the input columns survive the reset.
void ZCalcInputAnalysis::ResetCalculation(bool dropAssociations, bool keep)
{
    if (!m_column.m_runEntries.isEmpty())
        m_column.StopAllRunContexts();
    if (!keep)
        m_column.UnsubscribeDataSets();
    // Takes back the master time binding, and must run before m_independentInput falls to -1,
    // since that index says which binding to remove. A master time binding of the expression's own
    // that is not marked independent leaves the index at -1 and stays.
    if (m_column.m_independentInput != -1 && m_column.m_expression && Repository())
        m_column.m_expression->RemoveBinding(m_column.m_independentInput,
                                             Repository()->GetMasterTimeToken().GetEUID(),
                                             m_column.m_independentBundleInput);
    m_column.m_inputSymbols.clear();
    m_column.m_runInputDataSets.clear();
    m_column.m_defaultInputDataSets.clear();
    m_column.m_wantedRuns.clear();
    m_column.m_inputLatestDataSets.clear();
    m_column.m_independentInput = -1;
    if (dropAssociations)
        DeleteAssociations();
}

// Returns whether the column's data sets now track runs. The earlier value is kept aside because
// AnalyseInputs resets the flag to false on its way, and listeners should hear of a real change,
// not of that passing state.
bool ZCalcInputAnalysis::RebuildCalculation(bool keep)
{
    const bool tracked = m_column.m_dataSetsTrackRuns;
    ResetCalculation(true, keep);
    bool f10 = false, f20 = false;
    if (m_column.m_expression && m_column.m_expression->GetCheckFlags(f10, f20)) {
        // A range form: without flags a single model data set; with one,
        // the model-range form that binding the expression built.
        if (!f10 && !f20)
            m_column.BuildSingleModelDataSet();
        if (m_column.m_dataSetsTrackRuns != tracked) {
            ZData::ZDataSetsTrackRunsChangedEventArgs args(m_column.m_dataSetsTrackRuns);
            m_column.RaiseDataSetsTrackRunsChanged(args);
        }
        return m_column.m_dataSetsTrackRuns;
    }
    const ZCalculationSupport::ICalculationServices* services =
        Repository() ? Repository()->GetCalculationServices() : nullptr;
    // While the services hold this column its inputs are still analysed, so flags and associations
    // are current, but the wanted runs stay empty after the reset and the output data sets are
    // left as they are.
    const bool held = services && services->IsSourceHeld(m_column.GetEUID());
    AnalyseInputs();
    if (!held) {
        DetermineWantedRuns(keep);
        m_column.ReconcileOutputDataSets(true, keep);
    }
    if (m_column.m_dataSetsTrackRuns != tracked) {
        ZData::ZDataSetsTrackRunsChangedEventArgs args(m_column.m_dataSetsTrackRuns);
        m_column.RaiseDataSetsTrackRunsChanged(args);
    }
    return m_column.m_dataSetsTrackRuns;
}

// Works on the symbols, flags and associations of the last analysis, so it suits a change in the
// inputs' data sets, not a change of the expression's bindings. Nothing is kept: both steps get
// false for their keep argument.
void ZCalcInputAnalysis::RevalidateInputs()
{
    const bool tracked = m_column.m_dataSetsTrackRuns;
    if (!m_column.m_runEntries.isEmpty())
        m_column.StopAllRunContexts();
    m_column.m_wantedRuns.clear();
    DetermineWantedRuns(false);
    m_column.ReconcileOutputDataSets(true, false);
    if (m_column.m_dataSetsTrackRuns != tracked) {
        ZData::ZDataSetsTrackRunsChangedEventArgs args(m_column.m_dataSetsTrackRuns);
        m_column.RaiseDataSetsTrackRunsChanged(args);
    }
}

// Returns false when there is no expression, repository or binding; the column then has the
// defaults set here and computes no runs. Associations are added, not replaced, so the old ones
// must be gone before the call.
bool ZCalcInputAnalysis::AnalyseInputs()
{
    m_column.m_sensorless = m_column.m_nameSource = m_column.m_usesTM = m_column.m_readsSensorInputs = false;
    m_column.m_dataSetsTrackRuns = m_column.m_followsUserData = m_column.m_perRunInputMapping =
        m_column.m_latestInputMapping = false;
    m_column.m_trackingInputCount = 0;
    m_column.m_associationCount = 0;
    m_column.m_independentInput = m_column.m_runGivingInput = m_column.m_independentBundleInput = -1;
    m_column.m_alignmentMode = 1;
    m_column.m_indVarType = m_column.m_expressionIndVarType = 2;
    m_column.m_defaultInputDataSets.clear();
    if (!m_column.m_expression || !Repository())
        return false;
    m_column.m_expression->GetBindings(m_column.m_inputSymbols);
    if (m_column.m_inputSymbols.isEmpty())
        return false;
    const QUuid independentSource = Repository()->GetMasterTimeToken().GetEUID();
    m_column.m_usesTM = m_column.m_expression->UsesTM();
    if (m_column.m_expression->HasTypeFlag20000())
        m_column.m_readsSensorInputs = true;

    // multi counts the inputs without a named data set that have several data sets and do not
    // track runs; multiUser counts those among them of type 1001. Equal counts mean that no other
    // type is involved.
    int multi = 0, multiUser = 0;
    bool trackingSeen = false, allTimeBased = true, allGroupTimeBased = true;
    for (int32_t i = 0; i < m_column.m_inputSymbols.size(); ++i) {
        ZData::IDataSource* source = Repository()->FindDataSource(m_column.m_inputSymbols[i].source);
        if (source)
            AnalyseInput(i, *source, multi, multiUser, trackingSeen, allTimeBased, allGroupTimeBased);
        else
            AnalyseMissingInput(i, multi, multiUser);
    }
    // Can be lower than the number of symbols, as the master time token and sources that are not
    // found get no association.
    m_column.m_associationCount = int32_t(m_column.m_associations.size());
    if (m_column.m_runGivingInput == -1)
        m_column.m_runGivingInput = 0;

    // Two untracked inputs of type 1001 with three data sets each give tracking 0, multi 2,
    // multiUser 2: per-run mapping. A tracking input beside one of them gives 1, 1, 1: latest
    // mapping, and the outputs track runs. A tracking input beside an untracked one of another
    // type gives 1, 1, 0: neither mapping, and the outputs do not track runs.
    const int32_t tracking = m_column.m_trackingInputCount;
    m_column.m_perRunInputMapping = tracking == 0 && multi == multiUser && multi > 0;
    // Runs fed by user data that does not follow them read its latest data set.
    m_column.m_latestInputMapping = tracking > 0 && multi == multiUser && multi > 0;
    if (multi == 0 || multi == multiUser)
        m_column.m_dataSetsTrackRuns = tracking > 0;
    else
        m_column.m_dataSetsTrackRuns = false;

    if (allTimeBased) {
        int32_t found = -1;
        for (int32_t i = 0; i < m_column.m_inputSymbols.size() && found == -1; ++i) {
            if (m_column.m_inputSymbols[i].source == independentSource &&
                m_column.m_inputSymbols[i].dataSet.isNull())
                found = i;
        }
        // Without a master time binding among the symbols, one is added just past the last: with
        // symbols 0 and 1 it gets index 2, and the default list grows to three entries.
        // m_inputSymbols itself does not grow, so loops over the symbols do not meet it.
        if (found == -1) {
            m_column.m_independentBundleInput = m_column.m_independentInput =
                int32_t(m_column.m_inputSymbols.size());
            m_column.m_defaultInputDataSets.append(QUuid());
        } else {
            m_column.m_independentBundleInput = found;
            if (m_column.m_inputSymbols[found].independent)
                m_column.m_independentInput = found;
        }
        m_column.m_expression->AddBinding(found == -1 ? m_column.m_independentBundleInput : found,
                                          independentSource, m_column.m_independentBundleInput);
        m_column.m_alignmentMode = 3;
        m_column.m_indVarType = 1;
    } else {
        m_column.m_indVarType = 2;
    }
    if (m_column.m_readsSensorInputs)
        m_column.m_sensorless = true;
    m_column.m_expressionIndVarType = allGroupTimeBased ? 1 : 2;
    m_column.m_expression->CopyBindingMarks(m_column.m_inputSymbols);
    return true;
}

// Appends exactly one entry to m_defaultInputDataSets, which keeps that list parallel to
// m_inputSymbols. A null entry means that the symbol names its data set itself or that the data
// set depends on the run.
void ZCalcInputAnalysis::AnalyseInput(int32_t index, ZData::IDataSource& source, int& multi, int& multiUser,
                                      bool& trackingSeen, bool& allTimeBased, bool& allGroupTimeBased)
{
    ZCalculationMeasurement::InputSymbol& symbol = m_column.m_inputSymbols[index];
    bool storedNames = false;
    if (source.GetNameSource(storedNames))
        m_column.m_nameSource = true;
    ZData::IDataMeasurement* measurement = MeasurementOf(&source);
    QUuid defaultDataSet;
    if (symbol.dataSet.isNull()) {
        if (source.GetDataSetsTrackRuns()) {
            ++m_column.m_trackingInputCount;
            // The first tracking input takes the run-giving role even from an earlier input. An
            // untracked input of type 1001 takes it just when it is free, while one of another
            // type with several data sets takes it in any case.
            if (!trackingSeen)
                m_column.m_runGivingInput = index;
            trackingSeen = true;
            if (source.GetDataSourceType() == 1001)
                m_column.m_followsUserData = true;
        } else {
            const QList<QUuid> ids = measurement ? VisibleIds(*measurement) : QList<QUuid>();
            if (ids.size() > 1) {
                ++multi;
                if (source.GetDataSourceType() == 1001) {
                    ++multiUser;
                    if (m_column.m_runGivingInput == -1)
                        m_column.m_runGivingInput = index;
                } else {
                    m_column.m_runGivingInput = index;
                }
            } else if (ids.size() == 1) {
                // A single visible data set serves every run, so this input has no say in which
                // runs there are.
                defaultDataSet = ids.first();
            } else if (m_column.m_runGivingInput == -1) {
                m_column.m_runGivingInput = index;
            }
        }
    }
    m_column.m_defaultInputDataSets.append(defaultDataSet);
    if (measurement) {
        // The first test clears both flags, the second just the group flag. So allGroupTimeBased
        // can fall alone, but does not outlive allTimeBased.
        if (allTimeBased && measurement->GetValueType() != 1)
            allTimeBased = allGroupTimeBased = false;
        else if (allGroupTimeBased && measurement->GetGroupValueType(0) != 1)
            allGroupTimeBased = false;
    } else {
        allTimeBased = allGroupTimeBased = false;
    }
    if (source.GetEUID() != Repository()->GetMasterTimeToken().GetEUID())
        AddAssociation(source.GetEUID(), symbol.dataSet);
    symbol.column = index;
}

// Classifies a source the repository does not find from what the services can tell of it. The time
// flags are not touched and no association is made. The default stays null even for a single data
// set, because the description gives a count but no id.
void ZCalcInputAnalysis::AnalyseMissingInput(int32_t index, int& multi, int& multiUser)
{
    ZCalculationMeasurement::InputSymbol& symbol = m_column.m_inputSymbols[index];
    const ZCalculationSupport::ICalculationServices* services = Repository()->GetCalculationServices();
    int32_t type = 0, count = 0;
    bool tracks = false;
    const bool described = services && services->DescribeSource(symbol.source, type, count, tracks);
    if (described && symbol.dataSet.isNull()) {
        if (tracks) {
            if (m_column.m_trackingInputCount++ == 0)
                m_column.m_runGivingInput = index;
        } else if (count >= 2) {
            ++multi;
            if (type == 1001)
                ++multiUser;
            m_column.m_runGivingInput = index;
        }
    }
    if (m_column.m_runGivingInput == -1 && !(described && count == 1))
        m_column.m_runGivingInput = index;
    m_column.m_defaultInputDataSets.append(QUuid());
    symbol.column = index;
}

// The association learns its data set and run before it attaches. It joins the list after
// attaching, so IndexOfAssociation answers -1 for it until then. A source that is no measurement
// gets none.
void ZCalcInputAnalysis::AddAssociation(const QUuid& sourceId, const QUuid& dataSetId)
{
    ZData::IDataMeasurement* source =
        Repository() ? MeasurementOf(Repository()->FindDataSource(sourceId)) : nullptr;
    if (!source)
        return;
    auto association = std::make_unique<ZDataAssociation>(&m_column);
    if (!dataSetId.isNull()) {
        association->SetDataSetId(dataSetId);
        if (ZData::IDataInfo* dataSet = source->GetDataSetInfo(dataSetId);
            dataSet && dataSet->GetDataGroup() == RunGroup)
            association->SetFollowedRunNumber(int32_t(dataSet->GetDataGroupNumber()));
    }
    association->AttachToSource(source);
    m_column.m_associations.push_back(std::move(association));
}

// Each association leaves the list before it detaches, so whatever the detaching sets off finds
// the list without it. The local pointer keeps the object alive until the detaching is done.
void ZCalcInputAnalysis::DeleteAssociations()
{
    while (!m_column.m_associations.empty()) {
        std::unique_ptr<ZDataAssociation> association = std::move(m_column.m_associations.front());
        m_column.m_associations.erase(m_column.m_associations.begin());
        association->DetachFromSource();
    }
}

int32_t ZCalcInputAnalysis::IndexOfAssociation(const ZDataAssociation& association) const
{
    for (std::size_t i = 0; i < m_column.m_associations.size(); ++i) {
        if (m_column.m_associations[i].get() == &association)
            return int32_t(i);
    }
    return -1;
}

// Leaves the list empty when nothing can be computed. Otherwise there is a single output, one
// output for each fitting data set of the leading input, or the runs that the tracking inputs
// share. preferExisting lets a sole output data set keep its id whatever its group.
void ZCalcInputAnalysis::DetermineWantedRuns(bool preferExisting)
{
    m_column.m_wantedRuns.clear();
    if (m_column.m_inputSymbols.isEmpty() || !m_column.m_expression || !Repository())
        return;
    // Every named data set must exist.
    if (m_column.m_expression->HasFlag200000()) {
        for (const ZCalculationMeasurement::InputSymbol& symbol : m_column.m_inputSymbols) {
            if (symbol.dataSet.isNull())
                continue;
            ZData::IDataMeasurement* source = MeasurementOf(Repository()->FindDataSource(symbol.source));
            if (!source || !source->GetDataSetInfo(symbol.dataSet))
                return;
        }
    }
    // Stays true when every input has a named or a default data set. No input then varies by run,
    // and one output is enough.
    bool allDefault = true;
    for (int32_t i = 0; i < m_column.m_inputSymbols.size(); ++i) {
        if (m_column.m_inputSymbols[i].dataSet.isNull() && m_column.m_defaultInputDataSets.value(i).isNull())
            allDefault = false;
    }
    // The id is looked for in the sole existing data set if preferred, then in an own one of
    // SingleGroup, then in a deleted one, and is made new last, so that an output keeps its
    // identity over rebuilds where it can.
    if (m_column.m_expression->HasFlag400000() || allDefault) {
        QUuid id;
        const QList<QUuid> own = m_column.ListDataSetIDs(ZData::IDataMeasurement::OrdinaryDataSets);
        if (preferExisting && own.size() == 1) {
            id = own.first();
        } else {
            for (const QUuid& candidate : own) {
                if (m_column.GetDataSet(candidate)->GetDataGroup() == SingleGroup) {
                    id = candidate;
                    break;
                }
            }
            if (id.isNull()) {
                if (ZData::IDataInfo* deleted = m_column.GetDeletedDataSetInfo(SingleGroup, 1))
                    id = deleted->GetDataSetID();
            }
            if (id.isNull())
                id = QUuid::createUuid();
        }
        m_column.m_wantedRuns.append({id, m_column.GetDataGroup(), 1});
        return;
    }
    // Outputs made this way carry the id of the input data set they come from, which lets other
    // code find an output by the input's id.
    const auto everyDataSetOf = [this](int32_t input) {
        ZData::IDataMeasurement* source = m_column.InputMeasurement(input);
        if (!source)
            return;
        for (const QUuid& id : VisibleIds(*source)) {
            if (ZData::IDataInfo* dataSet = source->GetDataSetInfo(id))
                m_column.m_wantedRuns.append(
                    {id, dataSet->GetDataGroup(), int32_t(dataSet->GetDataGroupNumber())});
        }
    };
    if (m_column.m_inputSymbols.size() == 1) {
        if (m_column.m_perRunInputMapping && m_column.m_runGivingInput == 0)
            WantedRunsFromInput(0);
        else
            everyDataSetOf(0);
        return;
    }
    int32_t leading = m_column.m_runGivingInput;
    if (m_column.m_dataSetsTrackRuns) {
        if (leading == -1)
            leading = 0;
        if (m_column.m_latestInputMapping) {
            ZCalcLatestInputMapping(*&m_column).CollectLatestInputDataSets(leading);
            return;
        }
        // With A, B, C in the leading input and B, C, D in another tracking one, the outputs are B
        // and C.
        QList<QUuid> ids;
        CommonRuns(leading, ids);
        ZData::IDataMeasurement* source = m_column.InputMeasurement(leading);
        for (const QUuid& id : ids) {
            if (ZData::IDataInfo* dataSet = source ? source->GetDataSetInfo(id) : nullptr)
                m_column.m_wantedRuns.append(
                    {id, dataSet->GetDataGroup(), int32_t(dataSet->GetDataGroupNumber())});
        }
        return;
    }
    if (leading == -1)
        leading = 0;
    if (m_column.m_perRunInputMapping)
        WantedRunsFromInput(leading);
    else
        everyDataSetOf(leading);
}

// Returns -1 with an empty list if the leading input is missing or does not track runs, otherwise
// the number of ids, in the leading input's order. Inputs with a named or default data set, and
// those that do not track runs, do not narrow the list.
int32_t ZCalcInputAnalysis::CommonRuns(int32_t input, QList<QUuid>& ids) const
{
    ids.clear();
    ZData::IDataMeasurement* leading = m_column.InputMeasurement(input);
    if (!leading || !leading->GetDataSetsTrackRuns())
        return -1;
    ids = VisibleIds(*leading);
    for (int32_t i = 0; i < m_column.m_inputSymbols.size(); ++i) {
        if (i == input || !m_column.m_inputSymbols[i].dataSet.isNull() ||
            !m_column.m_defaultInputDataSets.value(i).isNull())
            continue;
        ZData::IDataMeasurement* other = m_column.InputMeasurement(i);
        if (!other || !other->GetDataSetsTrackRuns())
            continue;
        const QList<QUuid> otherIds = VisibleIds(*other);
        ids.erase(
            std::remove_if(ids.begin(), ids.end(), [&](const QUuid& id) { return !otherIds.contains(id); }),
            ids.end());
    }
    return int32_t(ids.size());
}

// A data set of this input for which another input has no partner gives no output and is passed
// over.
void ZCalcInputAnalysis::WantedRunsFromInput(int32_t input)
{
    ZData::IDataMeasurement* source = m_column.InputMeasurement(input);
    if (!source)
        return;
    for (const QUuid& id : VisibleIds(*source)) {
        ZData::IDataInfo* dataSet = source->GetDataSetInfo(id);
        if (!dataSet)
            continue;
        const QUuid output =
            ResolveRunInputs(dataSet->GetDataGroup(), int32_t(dataSet->GetDataGroupNumber()));
        if (!output.isNull())
            m_column.m_wantedRuns.append(
                {output, dataSet->GetDataGroup(), int32_t(dataSet->GetDataGroupNumber())});
    }
}

// Matches inputs by group and number, since data sets of untracked inputs share no ids. If input 0
// has numbers 1 and 2 but input 1 just number 1, run 2 gives a null id.
QUuid ZCalcInputAnalysis::ResolveRunInputs(int32_t dataGroup, int32_t runNumber)
{
    QList<QUuid> inputs;
    for (int32_t i = 0; i < m_column.m_inputSymbols.size(); ++i) {
        if (!m_column.m_inputSymbols[i].dataSet.isNull()) {
            inputs.append(m_column.m_inputSymbols[i].dataSet);
        } else if (!m_column.m_defaultInputDataSets.value(i).isNull()) {
            inputs.append(m_column.m_defaultInputDataSets.value(i));
        } else {
            ZData::IDataMeasurement* source = m_column.InputMeasurement(i);
            ZData::IDataInfo* dataSet = source ? source->FindDataSetInfo(dataGroup, runNumber) : nullptr;
            if (!dataSet)
                return QUuid();
            inputs.append(dataSet->GetDataSetID());
        }
    }
    // Nothing was stored up to here, so a failed match leaves an earlier entry in
    // m_runInputDataSets as it was. The stored list has one id per symbol, in symbol order.
    QUuid output;
    if (ZDataSet* own = m_column.FindDataSet(dataGroup, runNumber))
        output = own->GetDataSetID();
    else if (ZData::IDataInfo* deleted = m_column.GetDeletedDataSetInfo(dataGroup, runNumber))
        output = deleted->GetDataSetID();
    else
        output = QUuid::createUuid();
    m_column.m_runInputDataSets[output] = inputs;
    return output;
}
