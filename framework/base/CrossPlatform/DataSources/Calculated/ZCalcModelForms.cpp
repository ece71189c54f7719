/*
 * Gives a calculated column a single output data set filed under the id of its input's data set.
 * Both forms first settle which input data set is meant, then have every other output removed and
 * a new pair of stores installed. The first form goes on to bind the input and start a run
 * context, while the model-range form ends with the stores, since its evaluation store works from
 * the expression. The group is set before the output is built, because a new data set takes its
 * group and its name from it.
 */
#include "DataSources/Calculated/ZCalcModelForms.h"

#include "DataSources/Calculated/ZCalculationMeasurement.h"
#include "DataSources/Calculated/ZCalculationMeasurement_p.h"
#include "DataSources/Calculated/ZEvaluationCache.h"
#include "DataStore/Contracts/ICalculationExpression.h"
#include "DataStore/Contracts/ICommonCalculationSource.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Storage/ZModelRangeCache.h"

#include <QSet>

using namespace ZCalcMeasurementDetail;

namespace {

constexpr int32_t ModelRangeType = 1005;

// The expression of a calculated source, null for any other source.
ZCalculationSupport::ICalculationExpression* ExpressionOf(ZData::IDataSource* source)
{
    auto* calculated = dynamic_cast<ZData::ICommonCalculationSource*>(source);
    return calculated ? calculated->GetExpression() : nullptr;
}

} // namespace

bool ZCalcModelForms::GetSingleInputDataSet(QUuid& sourceId, QUuid& dataSetId) const
{
    // Both ids start out null. A failure after the source was found still leaves sourceId filled,
    // so callers must go by the return value.
    sourceId = dataSetId = QUuid();
    if (m_column.m_inputSymbols.size() != 1 || !Repository())
        return false;
    const ZCalculationSupport::CalcInputBinding& symbol = m_column.m_inputSymbols.first();
    auto* source = dynamic_cast<ZData::IDataMeasurement*>(Repository()->FindMeasurement(symbol.source));
    if (!source)
        return false;
    sourceId = symbol.source;
    // A data set named in the binding is the only candidate: when the source no longer has it the
    // call fails and does not fall back on another one.
    if (!symbol.dataSet.isNull()) {
        if (!source->GetDataSetInfo(symbol.dataSet))
            return false;
        dataSetId = symbol.dataSet;
        return true;
    }
    QList<QUuid> ids;
    source->GetDataSetIDs(ids, ZData::IDataMeasurement::OrdinaryDataSets);
    // Zero data sets give nothing to read and two or more give no way to choose, so both fail.
    if (ids.size() != 1)
        return false;
    dataSetId = ids.first();
    return true;
}

bool ZCalcModelForms::CreateSingleOutputDataSet(const QUuid& id, std::unique_ptr<IDataStorage> independent,
                                                std::unique_ptr<IDataStorage> dependent)
{
    ZCalculationMeasurement& column = m_column;
    // A null id keeps no earlier output; the new data set gets a fresh id further down.
    if (id.isNull()) {
        column.RemoveAllDataSets();
    } else {
        for (const QUuid& own : column.ListDataSetIDs(ZData::IDataMeasurement::AllDataSets)) {
            if (own != id)
                column.RemoveDataSet(own);
        }
    }
    ZDataSet* current = column.GetDataSet(id);
    // A deleted data set of this id is brought back and reused, so that no second one is added
    // under the same id.
    if (!current && !id.isNull() && column.GetDeletedDataSet(id))
        column.UndeleteOwnDataSet(id);
    current = column.GetDataSet(id);
    if (current) {
        // The run context goes before the data is cleared and the stores are swapped, so that no
        // earlier run works on them meanwhile.
        column.DropRunContext(id);
        column.SetCurrentDataSet(id);
        current->ClearAllData(true);
        if (!independent || !dependent)
            return false;
        // The dependent store comes first here, but second in the ZDataSet constructor below. Both
        // have the same type, so the compiler would accept a swapped pair.
        current->ReplaceReceivingStores(std::move(dependent), std::move(independent));
        current->SetCalculationPending(false);
        column.m_calcDataTypes.remove(id);
        return true;
    }
    if (!independent || !dependent)
        return false;
    const QUuid newId = id.isNull() ? QUuid::createUuid() : id;
    auto dataSet = std::make_unique<ZDataSet>(newId, 1u, column.GetDataGroup(), true, column.m_indVarType,
                                              std::move(independent), std::move(dependent), &column);
    if (column.GetDataGroup() == ModelGroup)
        dataSet->SetName(ZCalculationMeasurement::GetDefaultModelName());
    // The raw pointer is taken before the move, because dataSet is empty afterwards and the
    // subscription still needs the object.
    ZDataSet* added = dataSet.get();
    if (!column.ZDataMeasurement::AddDataSet(std::move(dataSet)))
        return false;
    column.SubscribeDataSet(added, true);
    column.SetCurrentDataSet(newId);
    return true;
}

bool ZCalcModelForms::BuildSingleModelDataSet()
{
    ZCalculationMeasurement& column = m_column;
    if (!column.m_expression || !Repository())
        return false;
    column.SetDataGroup(ModelGroup);
    // The bindings are fetched anew first, because GetSingleInputDataSet counts and reads
    // m_inputSymbols.
    column.m_expression->GetBindings(column.m_inputSymbols);
    QUuid sourceId, dataSetId;
    if (!GetSingleInputDataSet(sourceId, dataSetId)) {
        // Nothing to model: an output of an earlier input would mislead.
        column.RemoveAllDataSets();
        return false;
    }
    std::unique_ptr<IDataStorage> dependent =
        Repository()->CreateDataCache(1, 0, StorageTolerance, true, true);
    std::unique_ptr<IDataStorage> independent = Repository()->CreateIntervalCache(1.0);
    if (!CreateSingleOutputDataSet(dataSetId, std::move(independent), std::move(dependent)))
        return false;
    // CreateRunContext falls back on this list when a binding names no data set, so it must be
    // filled before the context is made.
    column.m_defaultInputDataSets = {dataSetId};
    column.AddAssociation(sourceId, dataSetId);
    column.m_associationCount = int32_t(column.m_associations.size());
    // Index 0 exists here, since GetSingleInputDataSet succeeds only with exactly one symbol.
    column.m_inputSymbols[0].column = 0;
    column.m_runGivingInput = 0;
    column.m_dataSetsTrackRuns = false;
    column.m_expression->CopyBindingMarks(column.m_inputSymbols);
    // The run number stays 0 unless inputs are mapped per run; then it is the number of the
    // input's data set.
    int32_t runNumber = 0;
    if (column.m_perRunInputMapping) {
        if (ZData::IDataInfo* input = column.InputMeasurement(0)->GetDataSetInfo(dataSetId))
            runNumber = int32_t(input->GetDataGroupNumber());
    }
    return column.CreateRunContext(dataSetId, runNumber, true, column.m_inInputUpdate);
}

bool ZCalcModelForms::BindModelRangeInput(const QUuid& sourceId)
{
    ZData::IDataSource* source = Repository() ? Repository()->FindDataSource(sourceId) : nullptr;
    if (!source)
        return false;
    const int32_t type = source->GetDataSourceType();
    if (type != ModelRangeType && type != ZCalculationMeasurement::Type)
        return false;
    ZCalculationSupport::ICalculationExpression* expression = ExpressionOf(source);
    bool endpoints = false, second = false;
    if (!expression || !expression->GetCheckFlags(endpoints, second))
        return false;
    // Only the two ends are used further on. The increment and the step count are read because
    // GetModelRange delivers them all together.
    bool byIncrement = false;
    double begin = 0.0, end = 0.0, increment = 0.0;
    int steps = 0;
    if (!expression->GetModelRange(byIncrement, begin, end, increment, steps))
        return false;
    return BuildModelRangeDataSet(begin, end);
}

bool ZCalcModelForms::BuildModelRangeDataSet(double begin, double end)
{
    ZCalculationMeasurement& column = m_column;
    column.SetDataGroup(ModelGroup);
    QUuid sourceId, dataSetId;
    if (!GetSingleInputDataSet(sourceId, dataSetId)) {
        column.RemoveAllDataSets();
        return false;
    }
    // No run context is started for this form: the evaluation store gets the expression itself.
    return CreateSingleOutputDataSet(dataSetId, ZModelRangeCache::CreateByRange(begin, end),
                                     std::make_unique<ZEvaluationCache>(column.m_expression));
}

QUuid ZCalcModelForms::GetRootModelRangeId(const QUuid& sourceId)
{
    // If A reads only B and B reads only range R, the walk goes A, B, R and answers R, as R is no
    // calculated column. If B reads A instead, it returns to A, finds it in seen and answers A.
    // Without a repository the answer is sourceId itself.
    QUuid reached = sourceId;
    QSet<QUuid> seen;
    ZDataRepository* repository = Repository();
    while (repository && !seen.contains(reached)) {
        seen.insert(reached);
        ZData::IDataSource* source = repository->FindDataSource(reached);
        if (!source || source->GetDataSourceType() != ZCalculationMeasurement::Type)
            break;
        ZCalculationSupport::ICalculationExpression* expression = ExpressionOf(source);
        if (!expression)
            break;
        ZCalculationSupport::CalcInputBindingList inputs;
        expression->GetBindings(inputs);
        if (inputs.size() != 1)
            break;
        reached = inputs.first().source;
    }
    return reached;
}
