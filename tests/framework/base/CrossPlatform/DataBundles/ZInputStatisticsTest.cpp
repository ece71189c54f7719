/*
 * Checks how a bundle computes, reports and withholds the statistics of its inputs. Binding or
 * changing an input starts a pass on a worker, whose results return through the message queue
 * attached to the test's thread and are raised by the bundle, where a log collects them. Tests
 * therefore wait on the event loop until the log holds a complete result with the expected row
 * count. They clear the log, or remember its size, when an older result could be mistaken for the
 * new one. The cases cover freezing, disabling, adapters, selections, a missing queue and a bundle
 * released in the middle of a pass.
 */
#include "DataBundles/ZInputStatistics.h"
#include "Analysis/ZDataStatsEventArgs.h"
#include "BundleFixture.h"
#include "DataAdapters/ZDataAdapterDescriptor.h"
#include "DataBundles/ZDataBundle1D.h"
#include "DataBundles/ZDataBundle2D.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionResult.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "support/WaitUntil.h"

#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using ZData::DataError;

// Every statistics result a bundle raised.
class StatisticsLog : public ZEventHandlerHost
{
public:
    explicit StatisticsLog(ZData::IDataBundle& bundle)
    {
        bundle.InputStatisticsChanged.AddHandler(MakeDelegate(this, &StatisticsLog::OnStatistics));
    }
    void OnStatistics(ZData::IDataBundle&, ZData::ZDataStatsEventArgs& args)
    {
        results.push_back(args.GetResult());
    }
    // The newest complete result of the input with the count; null when none.
    const ZDataStatsResult* Complete(int input, double count) const
    {
        // Searches from the back, so a repeated pass hides the older results with the same count.
        // The returned pointer refers into the vector and is valid until another result is added
        // or the log is cleared.
        for (auto it = results.rbegin(); it != results.rend(); ++it) {
            if (it->inputIndex == input && it->complete &&
                ZDataStatsResult::IsEntryValid(it->statistics, ZDataStatsResult::Count) &&
                it->statistics[ZDataStatsResult::Count].ToDouble() == count)
                return &*it;
        }
        return nullptr;
    }
    std::vector<ZDataStatsResult> results;
};

// Reads the entry without asking whether it is valid; where an entry may be missing, the test
// checks IsEntryValid first.
double Entry(const ZDataStatsResult& result, int position)
{
    return result.statistics[position].ToDouble();
}

class InputStatisticsTest : public BundleTest
{
protected:
    void SetUp() override
    {
        BundleTest::SetUp();
        // Results are delivered through this queue, so it has to be attached to the test's thread
        // before a test creates its bundle.
        queue.reset(_ThreadWithMessageQueueQT::Create());
        queue->AttachToThread(QThread::currentThread());
    }
    void TearDown() override
    {
        queue.reset();
        BundleTest::TearDown();
    }
    // A run of the values at times 0, 1, 2, ...; its id.
    QUuid AddValues(TestMeasurementKind* sensor, const std::vector<double>& values, int run = 1)
    {
        std::vector<double> times;
        for (size_t i = 0; i < values.size(); ++i)
            times.push_back(double(i));
        return AddSeries(sensor, run, times, values);
    }
    ZDataToken Token(TestMeasurementKind* sensor, const QUuid& run) const
    {
        return ZDataToken(sensor->GetEUID(), run, 1000, -1);
    }

    std::unique_ptr<_ThreadWithMessageQueueQT> queue;
};

TEST_F(InputStatisticsTest, AColumnsStatisticsReachTheBundleWithTheInputsMarks)
{
    ZDataBundle1D bundle(nullptr);
    StatisticsLog log(bundle);
    ZDataValue low;
    ZDataValue high;
    bool none = false;
    // An unbound input and a bad index fail differently: input 0 exists but has no values, while
    // index 1 is past the end of a bundle with one input.
    EXPECT_EQ(DataError::ValueNotFound, bundle.GetInputDataRange(0, low, high, none));
    EXPECT_TRUE(none);
    EXPECT_EQ(DataError::InputIndexInvalid, bundle.GetInputDataRange(1, low, high, none));
    ZDataStatsResult result;
    EXPECT_FALSE(bundle.GetInputStatisticsResult(0, result)) << "an unbound input has no statistics";

    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run = AddValues(sensor, {1, 2, 3, 4});
    bundle.SetInputToken(0, Token(sensor, run));
    ASSERT_TRUE(WaitUntil([&] { return log.Complete(0, 4) != nullptr; }));
    const ZDataStatsResult& heard = *log.Complete(0, 4);
    EXPECT_DOUBLE_EQ(1.0, Entry(heard, ZDataStatsResult::Min));
    EXPECT_DOUBLE_EQ(4.0, Entry(heard, ZDataStatsResult::Max));
    EXPECT_DOUBLE_EQ(2.5, Entry(heard, ZDataStatsResult::Mean));
    // The mean is 10 / 4 = 2.5 and the squared deviations sum to 2.25 + 0.25 + 0.25 + 2.25 = 5.
    // Dividing by n - 1 = 3 makes this the sample standard deviation, not that of a population.
    EXPECT_NEAR(std::sqrt(5.0 / 3.0), Entry(heard, ZDataStatsResult::StdDev), 1e-12);
    EXPECT_FALSE(ZDataStatsResult::IsEntryValid(heard.statistics, ZDataStatsResult::Mode));
    EXPECT_EQ(run, heard.dataSetId);
    EXPECT_EQ(100, heard.progress);
    EXPECT_FALSE(heard.live1);
    EXPECT_FALSE(heard.live2);

    ASSERT_EQ(DataError::NoError, bundle.GetInputDataRange(0, low, high, none));
    EXPECT_FALSE(none);
    EXPECT_DOUBLE_EQ(1.0, low.ToDouble());
    EXPECT_DOUBLE_EQ(4.0, high.ToDouble());
    ASSERT_TRUE(bundle.GetInputStatisticsResult(0, result));
    EXPECT_DOUBLE_EQ(4.0, Entry(result, ZDataStatsResult::Count));
    EXPECT_EQ(run, result.dataSetId);
}

TEST_F(InputStatisticsTest, FreezingDropsTheStatisticsAndThawingComputesThemAgain)
{
    ZDataBundle1D bundle(nullptr);
    StatisticsLog log(bundle);
    TestMeasurementKind* sensor = AddMeasurement();
    bundle.SetInputToken(0, Token(sensor, AddValues(sensor, {1, 2, 3, 4})));
    ASSERT_TRUE(WaitUntil([&] { return log.Complete(0, 4) != nullptr; }));

    // Freezing takes effect at once: the stored result and the range are gone without a turn of
    // the event loop.
    bundle.SetFrozen(true, true);
    ZDataStatsResult result;
    EXPECT_FALSE(bundle.GetInputStatisticsResult(0, result));
    ZDataValue low;
    ZDataValue high;
    bool none = false;
    EXPECT_EQ(DataError::ValueNotFound, bundle.GetInputDataRange(0, low, high, none));
    EXPECT_TRUE(none);

    // Without this the wait below would be met by the result from before the freeze, which has the
    // same count.
    log.results.clear();
    bundle.SetFrozen(false, true);
    ASSERT_TRUE(WaitUntil([&] { return log.Complete(0, 4) != nullptr; }));
    EXPECT_DOUBLE_EQ(2.5, Entry(*log.Complete(0, 4), ZDataStatsResult::Mean));
    ASSERT_TRUE(bundle.GetInputStatisticsResult(0, result));
    EXPECT_DOUBLE_EQ(4.0, Entry(result, ZDataStatsResult::Count));
}

TEST_F(InputStatisticsTest, EachColumnOfAPairSumsItsAreaOverTheOther)
{
    ZDataBundle2D bundle(nullptr);
    StatisticsLog log(bundle);
    TestMeasurementKind* xs = AddMeasurement();
    TestMeasurementKind* ys = AddMeasurement();
    bundle.SetInputToken(0, Token(xs, AddValues(xs, {0, 2})));
    bundle.SetInputToken(1, Token(ys, AddValues(ys, {2, 2})));
    bundle.CompletePendingData();
    // Each input has a pass of its own and the two may finish in either order, so the wait is for
    // both.
    ASSERT_TRUE(WaitUntil([&] { return log.Complete(1, 2) && log.Complete(0, 2); }));
    const ZDataStatsResult& y = *log.Complete(1, 2);
    ASSERT_TRUE(ZDataStatsResult::IsEntryValid(y.statistics, ZDataStatsResult::Area));
    EXPECT_DOUBLE_EQ(4.0, Entry(y, ZDataStatsResult::Area)) << "2 over x from 0 to 2";
    // x over y: the abscissae do not move, the area is 0.
    EXPECT_DOUBLE_EQ(0.0, Entry(*log.Complete(0, 2), ZDataStatsResult::Area));
}

TEST_F(InputStatisticsTest, DisabledStatisticsKeepNoObjectAndAnswerNothing)
{
    ZDataBundle1D bundle(nullptr);
    StatisticsLog log(bundle);
    // Disabled before the binding, so neither binding the column nor asking for a recalculation
    // may bring the statistics object back.
    bundle.DisableStatistics();
    EXPECT_EQ(nullptr, bundle.GetDataInput(0)->GetStatistics());
    TestMeasurementKind* sensor = AddMeasurement();
    bundle.SetInputToken(0, Token(sensor, AddValues(sensor, {5, 6})));
    bundle.RecalculateInputStatistics(0);
    // A result that must not come cannot be waited for, so the event loop runs for 100 ms to give
    // a wrongly started pass the chance to report.
    SpinEventLoop(100);
    EXPECT_TRUE(log.results.empty());
    ZDataStatsResult result;
    EXPECT_FALSE(bundle.GetInputStatisticsResult(0, result));
    ZDataStatsList list;
    // Even the range that needs no worker is refused here, unlike for a bundle that merely lacks a
    // message queue.
    EXPECT_FALSE(bundle.GetInputStatisticsRange(0, list));
}

TEST_F(InputStatisticsTest, AThreadWithoutAMessageQueueRunsNoPass)
{
    // Drops the queue made by SetUp before the bundle exists, so the bundle never sees one on this
    // thread.
    queue.reset();
    ZDataBundle1D bundle(nullptr);
    StatisticsLog log(bundle);
    TestMeasurementKind* sensor = AddMeasurement();
    bundle.SetInputToken(0, Token(sensor, AddValues(sensor, {1, 2, 3})));
    bundle.RecalculateInputStatistics(0);
    SpinEventLoop(100);
    EXPECT_TRUE(log.results.empty()) << "results would come on the worker's thread";
    // The range on demand needs no worker.
    ZDataStatsList list;
    ASSERT_TRUE(bundle.GetInputStatisticsRange(0, list));
    EXPECT_DOUBLE_EQ(1.0, list[ZDataStatsResult::Min].ToDouble());
    EXPECT_DOUBLE_EQ(3.0, list[ZDataStatsResult::Max].ToDouble());
}

// A pass still reading when its bundle goes: the worker is joined before
// the inputs it reads are deleted, and a result posted before the release
// is dropped (the sanitizers see any read of freed memory).
TEST_F(InputStatisticsTest, ABundleReleasedDuringAPassIsLeftAlone)
{
    TestMeasurementKind* sensor = AddMeasurement();
    // Long enough that a pass is likely to be still reading when the bundle is released a moment
    // later.
    std::vector<double> values(300000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = double(i % 97);
    const QUuid run = AddValues(sensor, values);
    for (int round = 0; round < 3; ++round) {
        auto bundle = std::make_unique<ZDataBundle2D>(nullptr);
        bundle->SetInputToken(1, Token(sensor, run));
        bundle->BindMissingInput();
        bundle->CompletePendingData();
        ASSERT_NE(nullptr, bundle->GetDataInput(1)->GetStatistics());
        // Waits 0, 1 and 2 ms in turn, so that the release hits the pass at different stages.
        QThread::msleep(round);
        bundle.reset();
    }
    // Lets results that were posted before the release arrive now that their bundle is gone.
    // Nothing is asserted: the test passes if this does no harm.
    SpinEventLoop(100);
}

// The statistics follow what the input reads: an adapter the owner adds or
// changes gives a new full result, and a refused descriptor still lets the
// statistics finish.
TEST_F(InputStatisticsTest, AnAdapterChangeRecalculatesTheStatisticsOfWhatTheInputReads)
{
    ZDataBundle1D bundle(nullptr);
    StatisticsLog log(bundle);
    TestMeasurementKind* sensor = AddMeasurement();
    bundle.SetInputToken(0, Token(sensor, AddValues(sensor, {1, 2, 3, 4})));
    ASSERT_TRUE(WaitUntil([&] { return log.Complete(0, 4) != nullptr; }));
    // Dereferences the search result unchecked. That holds because a complete result of four rows
    // is already in the log, and the log is not cleared until after the last use.
    const auto mean = [&] { return Entry(*log.Complete(0, 4), ZDataStatsResult::Mean); };
    EXPECT_DOUBLE_EQ(2.5, mean());

    ASSERT_TRUE(bundle.ApplyAdapterDescriptor(0, ZDataAdapterDescriptor::MakeOffsetAdapterDescriptor(10.0)));
    ASSERT_TRUE(WaitUntil([&] { return mean() == 12.5; }));
    // The new offset replaces the old one: the mean becomes 2.5 - 1 = 1.5, where adding up both
    // offsets would give 11.5.
    ASSERT_TRUE(bundle.ApplyAdapterDescriptor(0, ZDataAdapterDescriptor::MakeOffsetAdapterDescriptor(-1.0)));
    ASSERT_TRUE(WaitUntil([&] { return mean() == 1.5; }));
    ASSERT_TRUE(bundle.ApplyAdapterDescriptor(0, ZDataAdapterDescriptor::MakeAdapterDescriptorForType(1007)));

    // A descriptor refused while a long pass runs: the pass still ends with
    // a complete result. Switched at once after the changes above, whose
    // results may still be on their way: those must not stop the new pass.
    std::vector<double> many(200000);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = double(i % 7);
    bundle.SetInputToken(0, Token(sensor, AddValues(sensor, many, 2)));
    const double count = double(many.size());
    ASSERT_TRUE(WaitUntil([&] { return log.Complete(0, count) != nullptr; }, 20000));
    // Removes the finished result of the long column, so that the last wait can be met just by the
    // pass started on the next line.
    log.results.clear();
    bundle.RecalculateInputStatistics(0);
    ZDataAdapterDescriptor unknown = ZDataAdapterDescriptor::MakeOffsetAdapterDescriptor(3.0);
    // Starts from a valid descriptor and changes nothing but the type, so the unknown type is the
    // reason for the refusal.
    unknown.type = 4242;
    EXPECT_FALSE(bundle.ApplyAdapterDescriptor(0, unknown));
    EXPECT_TRUE(WaitUntil([&] { return log.Complete(0, count) != nullptr; }, 20000));
}

// Only the rows of an active selection of the column count, for every
// statistic the pair gives (x 0..4, y 1..5: y = x + 1); each selection edit
// gives a new result, and a selection over no row leaves nothing valid.
TEST_F(InputStatisticsTest, AnActiveSelectionCountsOnlyItsRows)
{
    const QUuid scope = QUuid::createUuid();
    ZSelectionManager& manager = ZSelectionManager::Instance();
    manager.AddScope(scope);
    // Held by pointer so that the bundle can be released before the scope it uses is removed at
    // the end.
    auto bundle = std::make_unique<ZDataBundle2D>(nullptr);
    StatisticsLog log(*bundle);
    bundle->SetSelectionScope(scope);
    TestMeasurementKind* xs = AddMeasurement();
    TestMeasurementKind* ys = AddMeasurement();
    bundle->SetInputToken(0, Token(xs, AddValues(xs, {0, 1, 2, 3, 4})));
    bundle->SetInputToken(1, Token(ys, AddValues(ys, {1, 2, 3, 4, 5})));
    bundle->CompletePendingData();
    // Lets the pass over all five rows finish before there is a selection, so its result does not
    // arrive among those of the cases.
    ASSERT_TRUE(WaitUntil([&] { return log.Complete(1, 5) != nullptr; }));

    const ZDataToken column = bundle->GetDataInput(1)->GetToken();
    const QUuid id = manager.CreateSelection(column, scope);
    ZSelection selection = manager.FindSelection(id);
    // This is a local object: its changes are handed to the manager by UpdateOrAddSelection in the
    // loop.
    selection.SetActive(true);

    struct Case
    {
        const char* name;
        uint32_t first;
        uint32_t last;
        // When false, the numbers after it are placeholders that are not compared.
        bool anyValid;
        // The area is the trapezoid sum of y over x. Rows 0 to 4 give 1.5 + 2.5 + 3.5 + 4.5 = 12,
        // and rows 1 and 2, with y 2 and 3 one step apart, give 2.5.
        double count, mean, min, max, stdDev, area;
    } cases[] = {
        {"whole range", 0, 4, true, 5, 3.0, 1, 5, std::sqrt(2.5), 12.0},
        {"inner range", 1, 2, true, 2, 2.5, 2, 3, std::sqrt(0.5), 2.5},
        {"no row", 10, 20, false, 0, 0, 0, 0, 0, 0},
        {"moved", 3, 4, true, 2, 4.5, 4, 5, std::sqrt(0.5), 4.5},
    };
    for (const Case& c : cases) {
        // The first case selects all five rows, so the earlier result without a selection has the
        // same count and mean and would pass for the new one.
        log.results.clear();
        selection.SetIndexRange(c.first, c.last);
        manager.UpdateOrAddSelection(selection, true, true, ZSelectionResult());
        const ZDataStatsResult* heard = nullptr;
        const auto arrived = [&] {
            for (auto it = log.results.rbegin(); it != log.results.rend(); ++it) {
                const bool counted = ZDataStatsResult::IsEntryValid(it->statistics, ZDataStatsResult::Count);
                // Skips the other input, unfinished passes, and results whose count is valid when
                // none is expected or the reverse.
                if (it->inputIndex != 1 || !it->complete || counted != c.anyValid)
                    continue;
                // The count alone is not enough: the inner and the moved range both have two rows
                // and differ in their means, 2.5 and 4.5.
                if (!counted || (Entry(*it, ZDataStatsResult::Count) == c.count &&
                                 Entry(*it, ZDataStatsResult::Mean) == c.mean)) {
                    heard = &*it;
                    return true;
                }
            }
            return false;
        };
        ASSERT_TRUE(WaitUntil(arrived)) << c.name;
        // Holds for the selection over no row as well: the result reports that a selection
        // applied, although nothing was counted.
        EXPECT_TRUE(heard->hasSelections) << c.name;
        if (!c.anyValid) {
            // Rows 10 to 20 lie past the five rows of the column. The entries must be marked
            // invalid, since a zero could be taken for a real minimum or mean.
            for (int entry = 0; entry < ZDataStatsResult::ExaminedCount; ++entry)
                EXPECT_FALSE(ZDataStatsResult::IsEntryValid(heard->statistics, entry)) << c.name << entry;
            continue;
        }
        EXPECT_DOUBLE_EQ(c.min, Entry(*heard, ZDataStatsResult::Min)) << c.name;
        EXPECT_DOUBLE_EQ(c.max, Entry(*heard, ZDataStatsResult::Max)) << c.name;
        EXPECT_NEAR(c.stdDev, Entry(*heard, ZDataStatsResult::StdDev), 1e-12) << c.name;
        ASSERT_TRUE(ZDataStatsResult::IsEntryValid(heard->statistics, ZDataStatsResult::Area)) << c.name;
        EXPECT_DOUBLE_EQ(c.area, Entry(*heard, ZDataStatsResult::Area)) << c.name;
    }

    // Without the selection every row counts again.
    log.results.clear();
    manager.RemoveSelection(id);
    ASSERT_TRUE(WaitUntil([&] { return log.Complete(1, 5) != nullptr; }));
    EXPECT_DOUBLE_EQ(12.0, Entry(*log.Complete(1, 5), ZDataStatsResult::Area));
    // The bundle still refers to the scope, so it is released before the manager drops all scopes.
    bundle.reset();
    manager.RemoveAllScopes();
}

// Publishing hands the current result to the bundle's subscribers at once;
// an input without statistics starts them. A disabled input computes
// nothing until enabled again, and a bundle without statistics makes none.
TEST_F(InputStatisticsTest, PublishingRaisesTheCurrentResultAndDisablingStopsPasses)
{
    TestBundle bundle(1);
    StatisticsLog log(bundle);
    TestMeasurementKind* sensor = AddMeasurement();
    bundle.SetInputSource(0, sensor, AddValues(sensor, {1, 2, 3}), true, false, false, false);
    // Binding this way makes no statistics object, so the first publish has nothing to raise and
    // has to start a pass.
    ASSERT_EQ(nullptr, bundle.GetDataInput(0)->GetStatistics());
    bundle.PublishInputStatistics(0);
    ASSERT_TRUE(WaitUntil([&] { return log.Complete(0, 3) != nullptr; })) << "a pass was started";
    size_t heard = log.results.size();
    bundle.PublishInputStatistics(0);
    // The event loop does not run between the two lines, so the extra result can have come from
    // nothing but the call itself.
    ASSERT_EQ(heard + 1, log.results.size()) << "the result is raised again at once";
    // Compares addresses: the newest complete result is also the last one raised, so what was
    // published again was not a partial result.
    EXPECT_EQ(log.Complete(0, 3), &log.results.back());
    bundle.PublishInputStatistics(1);
    EXPECT_EQ(heard + 1, log.results.size()) << "a bad index raises nothing";

    bundle.SetInputStatisticsDisabled(0, true);
    // Counted afresh after disabling, so that a result raised by the switch itself would not be
    // blamed on the recalculation.
    heard = log.results.size();
    bundle.RecalculateInputStatistics(0);
    SpinEventLoop(100);
    EXPECT_EQ(heard, log.results.size());
    bundle.SetInputStatisticsDisabled(0, false);
    bundle.RecalculateInputStatistics(0);
    // A pass may report before it is complete, so more results are not enough: the last of them
    // must be the complete one for three rows.
    EXPECT_TRUE(
        WaitUntil([&] { return log.results.size() > heard && log.Complete(0, 3) == &log.results.back(); }));

    TestBundle off(1);
    off.SetInputSource(0, sensor, AddValues(sensor, {4, 5}, 2), true, false, false, false);
    off.DisableStatistics();
    off.PublishInputStatistics(0);
    // Enabling the input again must not get round the bundle's own switch, which was turned off as
    // a whole.
    off.SetInputStatisticsDisabled(0, false);
    EXPECT_EQ(nullptr, off.GetDataInput(0)->GetStatistics());
}

TEST_F(InputStatisticsTest, TheSwitchMakesTheStatisticsAndTurningThemOnComputesWhatTheInputReads)
{
    TestBundle bundle(1);
    StatisticsLog log(bundle);
    TestMeasurementKind* sensor = AddMeasurement();
    // The switch is used before a source is bound: turning statistics off still makes the object,
    // which then remembers that it is off.
    bundle.SetInputStatisticsEnabled(0, false);
    ASSERT_NE(nullptr, bundle.GetDataInput(0)->GetStatistics()) << "the switch makes the object";
    bundle.SetInputSource(0, sensor, AddValues(sensor, {1, 2, 3}), true, false, false, false);

    // Switched off, a request is answered at once with what there is: no
    // pass ever ran.
    bundle.RequestInputStatistics(0);
    // The answer comes within the call, without the event loop, and is marked incomplete because
    // nothing was computed when the source was bound.
    ASSERT_EQ(1u, log.results.size());
    EXPECT_FALSE(log.results.back().complete);
    EXPECT_EQ(nullptr, log.Complete(0, 3));

    bundle.SetInputStatisticsEnabled(0, true);
    ASSERT_TRUE(WaitUntil([&] { return log.Complete(0, 3) != nullptr; })) << "switching on computes them";
    // From here on the size has to grow by exactly one: the request on input 0 raises one result
    // and the two calls on index 1 add none.
    const size_t heard = log.results.size();
    bundle.RequestInputStatistics(0);
    ASSERT_EQ(heard + 1, log.results.size());
    EXPECT_EQ(log.Complete(0, 3), &log.results.back());
    bundle.RequestInputStatistics(1);
    bundle.SetInputStatisticsEnabled(1, true);
    EXPECT_EQ(heard + 1, log.results.size()) << "a bad index does nothing";

    TestBundle off(1);
    off.DisableStatistics();
    off.SetInputStatisticsEnabled(0, true);
    EXPECT_EQ(nullptr, off.GetDataInput(0)->GetStatistics()) << "a bundle without statistics keeps none";

    // A frozen input is switched on when it thaws, and then reports.
    TestBundle frozen(1);
    StatisticsLog thawed(frozen);
    // Frozen before it is bound and switched on, so the request has to be remembered, as no object
    // may exist yet.
    frozen.GetDataInput(0)->SetFrozen(true);
    frozen.SetInputSource(0, sensor, AddValues(sensor, {5, 6}, 2), true, false, false, false);
    frozen.SetInputStatisticsEnabled(0, true);
    EXPECT_EQ(nullptr, frozen.GetDataInput(0)->GetStatistics());
    frozen.GetDataInput(0)->SetFrozen(false);
    // The object is there as soon as the input thaws, whereas its result arrives later from a pass
    // and has to be waited for.
    ASSERT_NE(nullptr, frozen.GetDataInput(0)->GetStatistics());
    EXPECT_TRUE(WaitUntil([&] { return thawed.Complete(0, 2) != nullptr; }));
}

} // namespace
