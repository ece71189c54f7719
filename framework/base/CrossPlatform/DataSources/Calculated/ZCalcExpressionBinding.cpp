/*
 * Ties a calculated column to the expression it reads and turns the expression's notices into
 * resets, rebuilds or recomputation of the column's runs. Assign moves the subscription and job
 * registration from the old expression to the new one, then sets the data group and results by the
 * expression's form and validity. FollowChange and FollowNotice handle later changes, the latter
 * going back to Assign when a different expression arrives. StopJobs and ResumeJobs work as a pair
 * through m_jobsStopped. All state is held in the column, so each method acts on it directly.
 */
#include "DataSources/Calculated/ZCalcExpressionBinding.h"
#include "DataSources/Calculated/ZCalculationMeasurement_p.h"

#include "DataSources/Calculated/ZCalculationMeasurement.h"
#include "DataSources/Calculated/ZCalculationThread.h"
#include "DataStore/Contracts/IDataBundlenD.h"
#include "DataStore/DataSet/ZDataSet.h"

using namespace ZCalcMeasurementDetail;

// A null expression detaches the column: it is reset and the events are still raised, but nothing
// is built. Passing the expression already held keeps its subscription and registration and only
// repeats the reset and setup.
void ZCalcExpressionBinding::Assign(ZCalculationSupport::ICalculationExpression* expression, bool rebuild,
                                    bool keep)
{
    ZCalculationMeasurement& column = m_column;
    // Taken before the reset, since the steps below may change the type; the comparison at the end
    // decides whether the type event is raised.
    const int32_t oldType = column.m_indVarType;
    column.ResetCalculation(true, keep);
    if (expression != column.m_expression) {
        if (column.m_expression) {
            // The old expression has to be left before m_expression is overwritten, as the pointer
            // to it is then lost and it would go on notifying this column.
            column.m_expression->ExpressionChanged.RemoveHandler(
                MakeDelegate(&column, &ZCalculationMeasurement::OnExpressionChanged));
            column.m_expression->RemoveEvaluationJobs(&column);
        }
        column.m_expression = expression;
        if (column.m_expression) {
            column.m_expression->ExpressionChanged.AddHandler(
                MakeDelegate(&column, &ZCalculationMeasurement::OnExpressionChanged));
            column.m_expression->AddEvaluationJobs(&column);
        }
    }
    column.m_trackingInputCount = 0;
    if (ZCalculationSupport::ICalculationExpression* held = column.m_expression) {
        bool f10 = false, f20 = false;
        const bool rangeForm = held->GetCheckFlags(f10, f20);
        if (rangeForm && (f10 || f20)) {
            // A model range over one input: its own kind of column, built elsewhere.
            column.SetDataGroup(ModelGroup);
            // The event goes out only on a real change from true to false, so assigning another
            // range expression does not repeat it.
            if (column.m_dataSetsTrackRuns) {
                column.m_dataSetsTrackRuns = false;
                ZData::ZDataSetsTrackRunsChangedEventArgs args(false);
                column.RaiseDataSetsTrackRunsChanged(args);
            }
            held->GetBindings(column.m_inputSymbols);
            if (column.m_inputSymbols.size() == 1) {
                // A range takes exactly one input; with none or several, the data sets go. If
                // binding the one input fails they go as well, yet the variable type and source ID
                // below are still set.
                if (!column.BindModelRangeInput(column.m_inputSymbols.first().source))
                    column.RemoveAllDataSets();
                column.m_expressionIndVarType = 4;
                column.m_independentSourceId =
                    ZCalculationMeasurement::GetRootModelRangeId(column.m_inputSymbols.first().source);
            } else {
                column.RemoveAllDataSets();
            }
        } else if (held->IsValid(true)) {
            // For a range form this group is replaced by ModelGroup just below.
            column.SetDataGroup(held->GetResultCategory());
            if (rangeForm) {
                column.SetDataGroup(ModelGroup);
                column.m_expressionIndVarType = 4;
            }
            if (rebuild) {
                column.RebuildCalculation(false);
                if (rangeForm && !column.m_inputSymbols.isEmpty())
                    column.m_independentSourceId =
                        ZCalculationMeasurement::GetRootModelRangeId(column.m_inputSymbols.first().source);
            } else if (rangeForm) {
                // Without a rebuild the bindings are read into a local list, so the source ID is
                // updated while m_inputSymbols stays as it was.
                ZCalculationSupport::CalcInputBindingList inputs;
                held->GetBindings(inputs);
                if (!inputs.isEmpty())
                    column.m_independentSourceId =
                        ZCalculationMeasurement::GetRootModelRangeId(inputs.first().source);
            }
        } else {
            column.RemoveAllDataSets();
        }
    }
    // Raised after the column has taken its new state, so handlers see the final data group and
    // data sets, also when the expression was cleared or is invalid.
    if (column.ExpressionAssigned.GetHandlerCount() > 0)
        column.ExpressionAssigned.Raise(static_cast<ZData::ICommonCalculationSource&>(column));
    if (column.CalculationChanged.GetHandlerCount() > 0)
        column.CalculationChanged.Raise(static_cast<ZData::ICalculationMeasurement&>(column));
    if (column.m_indVarType != oldType) {
        ZData::ZIndependentVariableTypeChangedEventArgs args(oldType, column.m_indVarType);
        column.Raise(column.IndependentVariableTypeChanged, args);
    }
}

void ZCalcExpressionBinding::FollowChange(ZExpressionChangedEventArgs& args)
{
    ZCalculationMeasurement& column = m_column;
    switch (args.GetKind()) {
    case ZExpressionChangedEventArgs::SymbolMarked:
        // The expression lost a column it reads: its results go.
        column.ResetCalculation(true, false);
        column.RemoveAllDataSets();
        break;
    case ZExpressionChangedEventArgs::Replaced:
    case ZExpressionChangedEventArgs::ScopeNotice:
        // Stored outputs and the user's edits come through the change: the
        // stored ones are set aside, the edited ones are recomputed and
        // their edits replayed.
        if (column.m_expression) {
            // The order matters: the rebuild must find the stored outputs already set aside, and
            // they can return only once it is done.
            column.SaveStoredDataSets(true);
            column.RebuildCalculation(false);
            column.RestoreStoredDataSets();
        }
        break;
    case ZExpressionChangedEventArgs::OptionsChanged:
        FollowOptionsChange(args.GetFlag());
        break;
    default:
        break;
    }
}

void ZCalcExpressionBinding::FollowOptionsChange(bool recalculate)
{
    ZCalculationMeasurement& column = m_column;
    const bool isTime = column.m_indVarType == 1;
    // Mode 3 belongs to independent variable type 1 and mode 1 to the others. For example, a
    // column of type 2 whose first bundle is still in mode 3 gets newMode 1, the two differ, and
    // every run is recomputed.
    int32_t newMode = isTime ? 3 : 1;
    // The first run's bundle stands for all runs; the column's own mode counts only while there is
    // no run.
    const ZData::IDataBundlenD* first = column.GetFirstRunBundle();
    const int32_t oldMode = first ? first->GetAlignmentMode() : column.m_alignmentMode;
    const int32_t oldType = column.GetValueType();
    const bool usesTM = column.m_expression && column.m_expression->UsesTM();
    if (usesTM != column.m_usesTM) {
        column.m_usesTM = usesTM;
        if (usesTM && isTime)
            newMode = 1;
    }
    if (newMode != oldMode) {
        // The rows come again in the new alignment, into stores that fit
        // the independent values the column now has.
        for (const QUuid& id : column.m_runEntries.keys()) {
            // The loop walks a copy of the keys, so the run entries may change during
            // recomputation. A run without a bundle skips the mode but is still recomputed.
            if (ZData::IDataBundlenD* bundle = column.m_runEntries.value(id).bundle)
                bundle->SetAlignmentMode(newMode);
            column.RecomputeRun(id, true);
        }
        // A changed alignment recalculates whatever the recalculate argument says; the argument
        // decides only if the mode stayed the same.
        column.Recalculate(false);
    } else if (recalculate) {
        column.Recalculate(false);
    }
    if (column.GetValueType() != oldType) {
        ZData::ZIndependentVariableTypeChangedEventArgs typeArgs(oldType, column.GetValueType());
        column.Raise(column.IndependentVariableTypeChanged, typeArgs);
    }
}

void ZCalcExpressionBinding::StopJobs()
{
    ZCalculationMeasurement& column = m_column;
    // Set even if no run has a thread, since ResumeJobs acts on this flag alone.
    column.m_jobsStopped = true;
    for (const ZCalcRunEntry& entry : column.m_runEntries) {
        if (entry.thread)
            entry.thread->Stop();
    }
}

void ZCalcExpressionBinding::ResumeJobs()
{
    ZCalculationMeasurement& column = m_column;
    if (!column.m_jobsStopped)
        return;
    // Cleared before the loop, so that no run is started while the column still counts as stopped.
    column.m_jobsStopped = false;
    // What was stopped is computed again in full with the changed expression.
    for (const QUuid& id : column.m_runEntries.keys()) {
        // A copy, so the bundle pointer stays at hand even if the calls below change the map.
        const ZCalcRunEntry entry = column.m_runEntries.value(id);
        if (entry.bundle && column.IsComputedDataSet(id, true) && column.GetDataSet(id)) {
            // The partial rows of the stopped job go first, as the new job computes the run from
            // its beginning.
            column.GetDataSet(id)->ClearAllData(true);
            column.StartRunComputation(entry.bundle, id);
        }
    }
}

void ZCalcExpressionBinding::FollowNotice(ZCalculationSupport::ICalculationExpression* expression)
{
    ZCalculationMeasurement& column = m_column;
    // A null or already held expression is no replacement: the column then rebuilds with what it
    // has, or does nothing if it holds none.
    if (expression && expression != column.m_expression) {
        Assign(expression, true, true);
        return;
    }
    if (column.m_expression)
        column.RebuildCalculation(true);
}

void ZCalcExpressionBinding::SetResultValid(bool valid)
{
    // True brings nothing back by itself; results removed by an earlier false return only through
    // a rebuild or a new assignment.
    if (valid)
        return;
    m_column.ResetCalculation(true, false);
    m_column.RemoveAllDataSets();
}
