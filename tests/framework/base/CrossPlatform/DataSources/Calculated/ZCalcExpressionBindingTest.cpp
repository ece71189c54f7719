/*
 * Checks how a calculated column takes up an expression, leaves it for another, and carries the
 * expression's later changes to its outputs. The cases add a sensor with one run, assign an
 * expression that reads it, and wait in Settled() before looking at values, because rows are
 * computed by jobs that finish later. Output values are looked up under the id of the sensor's
 * run. In the first two cases the binding object is a temporary around the column, so the link it
 * makes has to last in the column and the expression; the third keeps one binding from stopping to
 * resuming.
 */
#include "framework/base/CrossPlatform/DataSources/CalculatedColumnFixture.h"

#include "DataSources/Calculated/ZCalcExpressionBinding.h"
#include "DataSources/Calculated/ZCalculationMeasurement.h"
#include "DataStore/Contracts/ZExpressionChangedEventArgs.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"

#include <vector>

using namespace datasettest;

class CalcExpressionBindingTest : public CalculatedColumnTest
{
protected:
    // Run `run` of the sensor, with `samples` values 100 + i.
    static QUuid AddBindingRun(TestMeasurementKind& sensor, int run, int samples)
    {
        // The caller needs this id back: the output computed from the run carries the same one.
        const QUuid id = QUuid::createUuid();
        EXPECT_TRUE(sensor.AddDataSet(
            std::make_unique<ZDataSet>(id, uint32_t(run), RunGroup, false, ZDataSet::TimeVariable,
                                       Numbers(Times(0, samples)), Numbers(Values(0, samples)), &sensor)));
        return id;
    }
    // The expression reads the sensor; the column takes it up through the binding.
    void AssignOver(ScriptedCalculationExpression& assigned, const ZData::IDataSource& sensor, bool rebuild)
    {
        ZCalculationSupport::CalcInputBinding binding;
        binding.source = sensor.GetEUID();
        assigned.bindings = {binding};
        // The temporary binding is gone after this statement, while the expression stays assigned
        // to the column.
        ZCalcExpressionBinding(*column).Assign(&assigned, rebuild, false);
    }

    // Further expressions the column takes up; they outlive it.
    ScriptedCalculationExpression invalid;
    ScriptedCalculationExpression range;
};

TEST_F(CalcExpressionBindingTest, AnExpressionTakenUpDecidesTheColumnsForm)
{
    TestMeasurementKind* sensor = AddSensor();
    const QUuid run = AddBindingRun(*sensor, 1, 3);

    // Without a rebuild the column is just entered in the expression's list of jobs, so changes
    // can reach it later.
    AssignOver(expression, *sensor, false);
    EXPECT_TRUE(Outputs().isEmpty()) << "nothing is computed without a rebuild";
    EXPECT_EQ(expression.evaluationJobs, QList<ICalcEvaluationJobs*>{column.get()});

    // Assigning the same expression once more, now with a rebuild, starts the computation.
    AssignOver(expression, *sensor, true);
    ASSERT_TRUE(Settled());
    ASSERT_EQ(Outputs(), QList<QUuid>{run});
    // The default row function doubles its input: 100, 101, 102 become 200, 202, 204.
    EXPECT_EQ(DependentValues(*column->GetDataSet(run)), (std::vector<double>{200, 202, 204}));
    EXPECT_EQ(column->GetDataGroup(), expression.resultCategory);

    // Another expression: the first no longer hears of the column.
    invalid.valid = false;
    // The rebuild is asked for here too, so the empty result comes from the invalid expression and
    // not from a missing request.
    AssignOver(invalid, *sensor, true);
    EXPECT_TRUE(expression.evaluationJobs.isEmpty());
    EXPECT_EQ(invalid.evaluationJobs, QList<ICalcEvaluationJobs*>{column.get()});
    EXPECT_TRUE(Outputs().isEmpty()) << "an invalid expression computes nothing";

    // A model range over two inputs: no output, and the column stops following runs.
    range.rangeForm = range.rangeFlag10 = true;
    ZCalculationSupport::CalcInputBinding first, second;
    first.source = sensor->GetEUID();
    second.source = AddSensor()->GetEUID();
    range.bindings = {first, second};
    // Assigned directly because AssignOver would replace the two bindings with a single one.
    ZCalcExpressionBinding(*column).Assign(&range, true, false);
    EXPECT_TRUE(Outputs().isEmpty());
    EXPECT_EQ(column->GetDataGroup(), 3) << "the model group";
    EXPECT_FALSE(column->GetDataSetsTrackRuns());
}

TEST_F(CalcExpressionBindingTest, TheExpressionsChangesReachTheOutputs)
{
    TestMeasurementKind* sensor = AddSensor();
    const QUuid run = AddBindingRun(*sensor, 1, 3);
    AssignOver(expression, *sensor, true);
    ASSERT_TRUE(Settled());
    // This output has values of its own and an id that belongs to no sensor run, so a rebuild has
    // no input to compute it from.
    const QUuid stored = column->CreateDataSetWithStorage(9, 1, QUuid(), QStringLiteral("Scope"), 2, false,
                                                          Numbers({1, 2}), Numbers({7, 8}), 0.0);

    // A replaced tree: the run is computed anew, the stored output stays.
    expression.rowFunction = [](int row, const ICalcRowSource*, CalcPoint& point) {
        point.x = ZDataValue(double(row));
        point.y = ZDataValue(-1.0);
        return 0;
    };
    // -1 cannot come from doubling 100 + i, so finding it in all three rows proves a new
    // computation.
    ZExpressionChangedEventArgs replaced(ZExpressionChangedEventArgs::Replaced, false, true);
    ZCalcExpressionBinding(*column).FollowChange(replaced);
    ASSERT_TRUE(Settled());
    ASSERT_NE(column->GetDataSet(run), nullptr);
    EXPECT_EQ(DependentValues(*column->GetDataSet(run)), (std::vector<double>{-1, -1, -1}));
    ASSERT_NE(column->GetDataSet(stored), nullptr);
    EXPECT_EQ(column->GetCalcDataType(stored), ZCalculationMeasurement::Stored);

    // An input lost: every output goes.
    ZExpressionChangedEventArgs lost(ZExpressionChangedEventArgs::SymbolMarked, false, true);
    ZCalcExpressionBinding(*column).FollowChange(lost);
    // The list covers stored data sets as well: unlike the replaced tree above, a lost symbol
    // takes the stored output too.
    EXPECT_TRUE(column->ListDataSetIDs(ZData::IDataMeasurement::AllDataSets).isEmpty());
}

TEST_F(CalcExpressionBindingTest, StoppedJobsResumeWithTheChangedExpression)
{
    TestMeasurementKind* sensor = AddSensor();
    const QUuid run = AddBindingRun(*sensor, 1, 3);
    AssignOver(expression, *sensor, true);
    ASSERT_TRUE(Settled());

    ZCalcExpressionBinding binding(*column);
    // With the jobs stopped, the row function can be exchanged without a worker calling it
    // meanwhile.
    binding.StopJobs();
    expression.rowFunction = [](int row, const ICalcRowSource*, CalcPoint& point) {
        point.x = ZDataValue(double(row));
        point.y = ZDataValue(double(row) + 0.5);
        return 0;
    };
    binding.ResumeJobs();
    ASSERT_TRUE(Settled());
    // Row + 0.5 gives 0.5, 1.5, 2.5; the old function would have left 200, 202, 204.
    EXPECT_EQ(DependentValues(*column->GetDataSet(run)), (std::vector<double>{0.5, 1.5, 2.5}));

    // Resuming what was not stopped computes nothing again.
    expression.evaluations = 0;
    // The jobs already run again, so this second call has nothing to resume. Settled() then gives
    // a job queued by mistake the time to show up in the counter.
    binding.ResumeJobs();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(expression.evaluations.load(), 0);
}
