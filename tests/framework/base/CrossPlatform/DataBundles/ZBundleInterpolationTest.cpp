// The bundle's interpolation: which inputs read an ordered column, and a
// request over an ordered column answered at once as the bundle's event.
#include "DataBundles/ZBundleInterpolation.h"
#include "Analysis/ZInterpolatedValuesResultArgs.h"
#include "Analysis/ZInterpolationController.h"
#include "BundleFixture.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"

#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Collects the bundle's interpolation events for the tests to inspect. Handlers are attached in
// the constructor, so an instance has to exist before the request whose answer it should catch.
class InterpolationAnswers : public ZEventHandlerHost
{
public:
    explicit InterpolationAnswers(ZData::IDataBundle& bundle)
    {
        bundle.InterpolatedValuesReady.AddHandler(MakeDelegate(this, &InterpolationAnswers::On));
    }
    // Stores a copy, because the arguments arrive by reference and are inspected after the event
    // is over.
    void On(ZData::IDataBundle&, ZData::ZInterpolatedValuesResultArgs& args) { seen.push_back(args); }
    std::vector<ZData::ZInterpolatedValuesResultArgs> seen;
};

} // namespace

// Input 0 reads a time column, input 1 a sensor's run of the same length,
// input 2 nothing.
class BundleInterpolationTest : public BundleTest
{
protected:
    void SetUp() override
    {
        BundleTest::SetUp();
        // The message queue is attached to the test's thread before the bundle is built and is
        // released after it, so it outlives the bundle.
        queue.reset(_ThreadWithMessageQueueQT::Create());
        queue->AttachToThread(QThread::currentThread());
        bundle = std::make_unique<TestBundle>(3);
        TestMeasurementKind* time = AddMeasurement(1002);
        sensor = AddMeasurement();
        bundle->SetInputSource(0, time, AddRun(time, 1, 10), true, false, false, false);
        bundle->SetInputSource(1, sensor, AddRun(sensor, 1, 10), true, false, false, false);
    }
    void TearDown() override
    {
        bundle.reset();
        BundleTest::TearDown();
        queue.reset();
    }
    TestMeasurementKind* sensor = nullptr;
    std::unique_ptr<TestBundle> bundle;
    std::unique_ptr<_ThreadWithMessageQueueQT> queue;
};

TEST_F(BundleInterpolationTest, OnlyATimeOrIndexColumnOfADataSetIsOrdered)
{
    ZBundleInterpolation interpolation(*bundle);
    const struct
    {
        // Input 1 is bound but reads a sensor, 2 is bound to nothing, and 3 and -1 do not exist.
        // None of these may be taken for an ordered column.
        int input;
        bool ordered;
    } cases[] = {{0, true}, {1, false}, {2, false}, {3, false}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(c.ordered, interpolation.IsInputMonotonic(c.input));
    }
}

TEST_F(BundleInterpolationTest, ARequestOverAnOrderedColumnIsAnsweredAtOnce)
{
    InterpolationAnswers answers(*bundle);
    // Both columns hold 100 + i at sample i. 102.5 lies halfway between samples 2 and 3 of one, so
    // the other gives the midpoint of 102 and 103, again 102.5.
    bundle->RequestInterpolation(1, 1, 0, ZDataValue(102.5));
    // Checked straight after the call, with no event loop run in between: the answer must arrive
    // before RequestInterpolation returns.
    ASSERT_EQ(1u, answers.seen.size());
    EXPECT_FALSE(answers.seen[0].fromWorker);
    ASSERT_EQ(1, answers.seen[0].values.size());
    EXPECT_DOUBLE_EQ(102.5, answers.seen[0].values[0].ToDouble());
}

TEST_F(BundleInterpolationTest, ATornDownBundleMakesNoController)
{
    ZBundleInterpolation interpolation(*bundle);
    // From here on a request or a cancel, even one with a null input, must neither raise an event
    // nor create the controller.
    bundle->Retire();
    InterpolationAnswers answers(*bundle);
    interpolation.RequestInterpolation(1, 1, 0, ZDataValue(102.5));
    interpolation.CancelInterpolation();
    interpolation.CancelInterpolationOfInput(nullptr);
    EXPECT_TRUE(answers.seen.empty());
    EXPECT_EQ(nullptr, bundle->GetInterpolationController());
}
