// A calculated column whose expression is the calculator's own parser and
// evaluator: a parsed, checked text bound to the run bundle's columns.

#include "framework/base/CrossPlatform/DataSources/TestKinds.h"

#include "DataBundles/ZDataBundlenD.h"
#include "DataSources/Calculated/ZCalculationMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataBundleFactory.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "fakes/ScriptedCalculationExpression.h"
#include "framework/base/CrossPlatform/Calculator/CalcEvalFixture.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"
#include "framework/base/CrossPlatform/DataStore/StagingFolderFixture.h"
#include "support/WaitUntil.h"

#include <QThread>

using namespace datasettest;

namespace {

// The scripted expression with its rows computed by the calculator's
// evaluator over the tree the fixture parsed.
class EvaluatorExpression : public ScriptedCalculationExpression
{
public:
    explicit EvaluatorExpression(calctest::EvalFixture& fixture) : m_fixture(fixture) {}

    // Called for one row at a time while the column computes; the scripted row function is passed
    // over. The result is the evaluator's status, where 0 means that the point was filled.
    int EvaluateAt(const QUuid& run, int row, const ICalcRowSource* rows, bool, CalcPoint& point) override
    {
        // Covers a missing source and a row past its end. Any status but 0 leaves the point
        // untouched.
        if (!rows || row >= rows->GetRowCount())
            return 4;
        const ZCalcEvalResult result =
            m_fixture.evaluator.EvaluateAtRow(m_fixture.Tree(), run, row, -1, &m_fixture.bindings, rows);
        // The point is written on success alone, so a failed row hands on no half-made values.
        if (result.status == 0) {
            point.x = result.x;
            point.y = result.y;
        }
        return result.status;
    }

private:
    // Held by reference, so the fixture has to outlive the expression.
    calctest::EvalFixture& m_fixture;
};

} // namespace

class CalculationEvaluatorTest : public StagingFolderTest
{
protected:
    // The message queue is attached to the test's thread before the repository exists, so that
    // work posted back to this thread has somewhere to arrive.
    void SetUp() override
    {
        StagingFolderTest::SetUp();
        queue.reset(_ThreadWithMessageQueueQT::Create());
        queue->AttachToThread(QThread::currentThread());
        ZDataRepository::CreateInstance();
        ZDataBundlenD::Register();
    }
    void TearDown() override
    {
        // The repository goes first, while the queue and the staging folder its data may still use
        // are in place.
        ZDataRepository::DestroyInstance();
        ZDataBundleFactory::Unregister(ZDataBundleFactory::BundlenD);
        queue.reset();
        StagingFolderTest::TearDown();
    }

    std::unique_ptr<_ThreadWithMessageQueueQT> queue;
};

TEST_F(CalculationEvaluatorTest, TheCalculatorsEvaluatorFillsEveryRunOnTheWorker)
{
    auto owned = std::make_unique<TestMeasurementKind>(QUuid::createUuid(), 1000);
    // Ownership moves to the repository on the next line; this pointer stays usable as long as the
    // repository keeps the sensor.
    TestMeasurementKind* sensor = owned.get();
    ZDataRepository::Instance()->AddDataSource(std::move(owned));
    const QUuid runs[] = {QUuid::createUuid(), QUuid::createUuid()};
    for (int run = 0; run < 2; ++run) {
        // Run 1 gets 5 samples and run 2 gets 6, so the two outputs can be told apart by length.
        const int samples = 5 + run;
        ASSERT_TRUE(sensor->AddDataSet(
            std::make_unique<ZDataSet>(runs[run], uint32_t(run + 1), 1, false, ZDataSet::TimeVariable,
                                       Numbers(Times(0, samples)), Numbers(Values(0, samples)), sensor)));
    }

    // "[y] * 3 - 1" with [y] read from the bundle's column 0, the sensor.
    calctest::EvalFixture fixture;
    fixture.Column("y", {0});
    ASSERT_TRUE(fixture.Prepare("[y] * 3 - 1"));
    ASSERT_EQ(fixture.bindings.size(), 1u);
    // The parsed name is tied to the first column of the run bundle by hand.
    fixture.bindings[0].column = 0;
    EvaluatorExpression expression(fixture);
    ZCalculationSupport::CalcInputBinding input;
    // The second half of the link: this binding tells the column which source feeds the bundle.
    input.source = sensor->GetEUID();
    expression.bindings.append(input);

    // Declared last, so it is destroyed first, and its worker is done before the expression and
    // the fixture go.
    ZCalculationMeasurement column;
    column.SetExpression(&expression, true, false);
    // Outputs appear before their rows are finished, so both must exist and have no calculation
    // pending. The existence test stands first to keep a null pointer from being used.
    ASSERT_TRUE(WaitUntil([&] {
        return column.GetDataSet(runs[0]) && column.GetDataSet(runs[1]) &&
               !column.GetDataSet(runs[0])->IsCalculationPending() &&
               !column.GetDataSet(runs[1])->IsCalculationPending();
    }));
    // Run 1 holds 100..104: 100 * 3 - 1 = 299, then 3 more for each row up to 104 * 3 - 1 = 311.
    EXPECT_EQ(DependentValues(*column.GetDataSet(runs[0])), (std::vector<double>{299, 302, 305, 308, 311}));
    EXPECT_EQ(IndependentValues(*column.GetDataSet(runs[1])), (std::vector<double>{0, 1, 2, 3, 4, 5}))
        << "the output counts its rows from 0 where the evaluator counts them from 1";
    // The last of the six samples is 105, which gives 314.
    EXPECT_EQ(DependentValues(*column.GetDataSet(runs[1])).back(), 3.0 * 105 - 1);
}
