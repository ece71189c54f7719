/*
 * Runs two-column scans on a real worker thread and checks the runs and results that come back.
 * The fixture registers one value selection per column, Queue() hands both with their columns to
 * the manager, and the outcome reaches the manager when the test thread's event loop turns. A test
 * then either waits for a recorded update and reads the selection sets, or waits for the thread to
 * go idle where no result may arrive. Block delays in the fake columns keep a scan running long
 * enough to be interrupted.
 */
#include "DataStore/Selections/ZSelectionThread.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionScope.h"
#include "DataStore/Selections/ZSelectionSet.h"
#include "DataStore/Selections/ZSelectionTokenServices.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"

#include "SelectionEventRecorder.h"
#include "fakes/FakeSelectionBundle.h"
#include "fakes/FakeSelectionColumn.h"
#include "support/WaitUntil.h"
#include "support/TestTimeScale.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <QThread>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

namespace {

const QUuid kSampledRunSet("{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}");
const ZDataToken kXColumn(QUuid("{11111111-2222-3333-4444-555555555555}"), kSampledRunSet, 1001, 3);
const ZDataToken kYColumn(QUuid("{22222222-2222-3333-4444-555555555555}"), kSampledRunSet, 1001, 3);

// Token services with a master time measurement of its own.
class MasterTimeServices : public ZSelectionTokenServices
{
public:
    // The data set is left null here, so a test can tell whether a run's data set came from this
    // token or from the scanned column.
    ZDataToken GetMasterTimeToken() const override { return ZDataToken(masterTime, QUuid(), 1002, 1); }
    ZDataToken MakeToken(const QUuid& euid, const QUuid& dataSetId) const override
    {
        return ZDataToken(euid, dataSetId, 1002, 1);
    }
    QUuid masterTime = QUuid("{33333333-2222-3333-4444-555555555555}");
};

// A rectangle selection of a bundle over columns X (first) and Y (second),
// scanned on a selection thread whose results come back through the test
// thread's message queue.
class SelectionThreadTest : public ::testing::Test
{
protected:
    // The queue is attached to the test thread before anything can scan, because results are
    // delivered through it. The scope has to exist before the recorder can bind to it and before
    // selections can be created in it.
    SelectionThreadTest()
        : queue(_ThreadWithMessageQueueQT::Create()), manager(std::make_unique<ZSelectionManager>()),
          scopeId(QUuid::createUuid()), bundle(scopeId), x(kXColumn), y(kYColumn)
    {
        queue->AttachToThread(QThread::currentThread());
        manager->AddScope(scopeId);
        recorder = std::make_unique<SelectionEventRecorder>(*manager->FindScope(scopeId));
        xInput = &bundle.AddInput(kXColumn);
        yInput = &bundle.AddInput(kYColumn);
        first = MakeValueSelection(kXColumn, 0.5, 1.5);
        second = MakeValueSelection(kYColumn, 0.5, 1.5);
    }

    // The recorder refers to a scope held by the manager, so it goes first. The manager is reset
    // here and not left to member destruction, which would destroy the columns and the bundle
    // before it, while a worker might still read them.
    ~SelectionThreadTest() override
    {
        recorder.reset();
        manager.reset();
    }

    // Creates the selection in the manager, edits a local copy and writes that copy back. The
    // returned value is again a copy, so a later change to first or second reaches the scan
    // through Queue() and not through the manager's stored selection.
    ZSelection MakeValueSelection(const ZDataToken& token, double low, double high)
    {
        ZSelection selection = manager->FindSelection(manager->CreateSelection(token, scopeId));
        selection.SetValueRange(ZDataValue(low), ZDataValue(high));
        selection.SetOwningBundle(&bundle);
        manager->UpdateOrAddSelection(selection, false, true, ZSelectionResult());
        return selection;
    }

    // Both columns get `count` values of 0 with 1 at the given indices.
    void SetMatches(uint32_t count, const std::vector<uint32_t>& matches)
    {
        // The value 1 lies inside the fixture's range of 0.5 to 1.5 and 0 lies outside, so exactly
        // the given indices match in both columns. Each index must be below count.
        std::vector<double> values(count, 0.0);
        for (uint32_t index : matches)
            values[index] = 1.0;
        x.SetDoubles(values);
        y.SetDoubles(values);
    }

    // Earlier events are forgotten, so that a test sees only the scan's.
    void Queue()
    {
        recorder->entries.clear();
        manager->QueueSelectionUpdate(first, second, &x, &y);
    }

    // Counts the recorded updates of one selection. Since Queue() empties the record, a count of 1
    // after it means exactly one result was applied.
    int UpdatesOf(const QUuid& id) const
    {
        int updates = 0;
        for (const auto& entry : recorder->entries)
            updates += entry.kind == "updated" && entry.selection.GetID() == id;
        return updates;
    }

    // Waits on the first selection only. Tests go on to read the second one's update as well, so
    // they rely on both being recorded in the same delivery.
    bool WaitForResult()
    {
        return WaitUntil([&] { return UpdatesOf(first.GetID()) > 0; });
    }

    // Searches from the newest entry back and gives null if the selection had no update. The
    // pointer leads into the recorder's entries, so use it before the next Queue() clears them.
    const SelectionEventRecorder::Entry* LastUpdateOf(const QUuid& id) const
    {
        for (auto it = recorder->entries.rbegin(); it != recorder->entries.rend(); ++it) {
            if (it->kind == "updated" && it->selection.GetID() == id)
                return &*it;
        }
        return nullptr;
    }

    // The column's set holds the value selection next to the runs a scan added, and IsInternal()
    // tells them apart. The order of CopySelections is kept, and the tests compare it directly
    // with ascending index pairs. The column must already have a set in the scope.
    std::vector<std::pair<uint32_t, uint32_t>> RunsIn(const ZDataToken& column) const
    {
        std::vector<ZSelection> selections;
        manager->FindSelectionSet(scopeId, ZSelectionSetKey(column))->CopySelections(selections);
        std::vector<std::pair<uint32_t, uint32_t>> runs;
        for (const ZSelection& selection : selections) {
            if (selection.IsInternal())
                runs.emplace_back(selection.GetLowIndex(), selection.GetHighIndex());
        }
        return runs;
    }

    // Scans run on the thread that belongs to the second selection's set, so this works only while
    // that selection is still in the manager.
    ZSelectionThread& Thread() { return *manager->FindSetOfSelection(second.GetID())->GetThread(); }

    // Declared first and so destroyed last, after everything that may still post to it.
    std::unique_ptr<_ThreadWithMessageQueueQT> queue;
    std::unique_ptr<ZSelectionManager> manager;
    QUuid scopeId;
    // Selections hold a plain pointer to this bundle, so it has to stay alive while the manager
    // and its scans use them.
    FakeSelectionBundle bundle;
    FakeSelectionInput* xInput;
    FakeSelectionInput* yInput;
    FakeSelectionColumn x;
    FakeSelectionColumn y;
    std::unique_ptr<SelectionEventRecorder> recorder;
    // Working copies that tests may edit before Queue(); their IDs still lead to the selections
    // stored in the manager.
    ZSelection first;
    ZSelection second;
};

using Runs = std::vector<std::pair<uint32_t, uint32_t>>;

} // namespace

// Ten matching neighbours, 9995 to 10004, lie across the block boundary at 10000. The runs are cut
// there, but the result and the stored selections must still span the whole stretch.
TEST_F(SelectionThreadTest, MatchAcrossABlockBoundaryBecomesTwoRunsInBothColumns)
{
    std::vector<uint32_t> matches;
    for (uint32_t i = 9995; i <= 10004; ++i)
        matches.push_back(i);
    SetMatches(20000, matches);
    // Still inside the range, so the runs stay the same. It differs from its neighbours so that a
    // first value taken from the wrong sample would show: index 9995 holds 1.0, not 1.25.
    x.Values()[9996] = ZDataValue(1.25);
    Queue();
    ASSERT_TRUE(WaitForResult());

    EXPECT_EQ(RunsIn(kYColumn), Runs({{9995, 9999}, {10000, 10004}}));
    EXPECT_EQ(RunsIn(kXColumn), Runs({{9995, 9999}, {10000, 10004}}));
    const auto* update = LastUpdateOf(second.GetID());
    ASSERT_NE(update, nullptr);
    const ZSelectionResult& result = update->result;
    EXPECT_EQ(result.count, 10u);
    EXPECT_EQ(result.firstIndex, 9995u);
    EXPECT_EQ(result.lastIndex, 10004u);
    // With ten matches the middle is the sixth, at position 10 / 2 = 5 counted from zero: 9995 + 5
    // = 10000.
    EXPECT_EQ(result.middleIndex, 10000u);
    EXPECT_DOUBLE_EQ(result.firstValue1.GetRawValue(), 1.0);
    EXPECT_DOUBLE_EQ(result.lastValue2.GetRawValue(), 1.0);
    const ZSelection stored = manager->FindSelection(second.GetID());
    EXPECT_EQ(stored.GetLowIndex(), 9995u);
    EXPECT_EQ(stored.GetHighIndex(), 10004u);
    EXPECT_EQ(manager->FindSelection(first.GetID()).GetHighIndex(), 10004u);
    // The runs belong to the value selection: removing it removes them.
    manager->FindSetOfSelection(second.GetID())->RemoveSelection(second.GetID());
    EXPECT_TRUE(RunsIn(kYColumn).empty());
}

// Samples at the edges of the ranges and in every state, scanned with finite
// and with infinite bounds (which take different paths through the scan): the
// runs are exactly those that ContainsValue finds sample by sample, split at
// block boundaries, with the excluded flag of their samples.
TEST_F(SelectionThreadTest, RunsMatchContainsValueForEdgeValuesAndStates)
{
    // The first four samples lie half a billionth and two billionths outside each bound. Whatever
    // ContainsValue decides about such near misses, the scan has to decide the same.
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<ZDataValue> edges = {
        ZDataValue(0.5 - 0.5e-9),
        ZDataValue(0.5 - 2e-9),
        ZDataValue(1.5 + 0.5e-9),
        ZDataValue(1.5 + 2e-9),
        ZDataValue(0.5),
        ZDataValue(1.5),
        ZDataValue(std::nan("")),
        ZDataValue(inf),
        ZDataValue(-inf),
        ZDataValue(0.0),
        ZDataValue::FromRaw(ZDataValue::Empty, 1.0),
        ZDataValue::FromRaw(ZDataValue::String, 1.0),
        ZDataValue::FromRaw(ZDataValue::Imaginary, 1.0),
        ZDataValue::FromRaw(4, 1.0),
        ZDataValue::FromRaw(ZDataValue::Real | 0x10000000u, 1.0),
        ZDataValue::FromRaw(ZDataValue::Real | ZDataValue::ExcludedBit, 1.0),
        ZDataValue::FromRaw(ZDataValue::Real | ZDataValue::ExcludedBit, 7.0),
    };
    // Mostly inside, so that runs of many lengths form; a count that crosses
    // a block boundary and is no multiple of four.
    const uint32_t count = ZSelectionThread::BlockSize + 37;
    // The fixed seed and the plain remainder below give the same samples on every platform, which
    // the standard distributions would not promise, so a failure can be repeated.
    std::mt19937 random(7);
    auto pick = [&](int insideShare) {
        // insideShare is a percentage. With 70 for X and 85 for Y, about 0.70 * 0.85, or 60
        // percent, of the rows hold 1.0 in both columns; the rest have at least one edge sample,
        // which may itself be inside.
        if (static_cast<int>(random() % 100) < insideShare)
            return ZDataValue(1.0);
        return edges[random() % edges.size()];
    };
    std::vector<ZDataValue> xs;
    std::vector<ZDataValue> ys;
    for (uint32_t i = 0; i < count; ++i) {
        xs.push_back(pick(70));
        ys.push_back(pick(85));
    }
    x.SetValues(xs);
    y.SetValues(ys);

    struct Bounds
    {
        double low;
        double high;
    };
    for (const Bounds& bounds : {Bounds{0.5, 1.5}, Bounds{-inf, 1.5}, Bounds{0.5, inf}}) {
        SCOPED_TRACE(bounds.low);
        SCOPED_TRACE(bounds.high);
        // Only the first column's bounds become infinite; the second keeps finite ones. The edited
        // copies are what Queue() passes on.
        first.SetValueRange(ZDataValue(bounds.low), ZDataValue(bounds.high));
        second.SetValueRange(ZDataValue(0.5), ZDataValue(1.5));
        Runs expected;
        std::vector<bool> expectedExcluded;
        bool inRun = false;
        for (uint32_t i = 0; i < count; ++i) {
            const bool inside = first.ContainsValue(xs[i]) && second.ContainsValue(ys[i]);
            const bool excluded =
                xs[i].HasAttributes(ZDataValue::ExcludedBit) || ys[i].HasAttributes(ZDataValue::ExcludedBit);
            // A run opens at the first inside sample after an outside one, and again at each block
            // start even if the sample before it was inside. A stretch over the boundary thus
            // gives one run ending at BlockSize - 1 and one starting at BlockSize.
            if (inside && (!inRun || i % ZSelectionThread::BlockSize == 0)) {
                expected.emplace_back(i, i);
                expectedExcluded.push_back(excluded);
            } else if (inside) {
                expected.back().second = i;
                // A single excluded sample marks its whole run, wherever in the run it lies.
                expectedExcluded.back() = expectedExcluded.back() || excluded;
            }
            inRun = inside;
        }
        // Makes sure the samples really produce many runs; comparing two nearly empty lists would
        // prove little.
        ASSERT_GT(expected.size(), 100u);

        Queue();
        ASSERT_TRUE(WaitForResult());
        // From the second pass on, this also shows that a scan replaces the runs of the one
        // before, since leftovers would appear in the list.
        EXPECT_EQ(RunsIn(kYColumn), expected);
        std::vector<ZSelection> selections;
        manager->FindSelectionSet(scopeId, ZSelectionSetKey(kYColumn))->CopySelections(selections);
        std::vector<bool> excluded;
        for (const ZSelection& selection : selections) {
            if (selection.IsInternal())
                excluded.push_back(selection.HasExcludedPoint());
        }
        // Both lists follow run order, so entry k here belongs to run k of the comparison above.
        EXPECT_EQ(excluded, expectedExcluded);
    }
}

// Indices 3 to 4 and 10 to 12 form two runs with five matches. The middle is the third match,
// index 10, so it is counted over matches and not taken halfway between the first and last index.
TEST_F(SelectionThreadTest, MiddlePointAndExcludedFlagOfRuns)
{
    SetMatches(20, {3, 4, 10, 11, 12});
    // An excluded sample still matches and is counted; it only sets the flag of its own run, hence
    // false for 3 to 4 and true for 10 to 12.
    y.Values()[12].AddAttributes(ZDataValue::ExcludedBit);
    // Exactly on the upper bound, which belongs to the range. If it did not, index 11 would split
    // the second run and the count would be 4.
    x.Values()[11] = ZDataValue(1.5);
    Queue();
    ASSERT_TRUE(WaitForResult());
    const ZSelectionResult& result = LastUpdateOf(first.GetID())->result;
    EXPECT_EQ(result.count, 5u);
    EXPECT_EQ(result.middleIndex, 10u);

    std::vector<ZSelection> selections;
    manager->FindSelectionSet(scopeId, ZSelectionSetKey(kYColumn))->CopySelections(selections);
    std::vector<bool> excluded;
    for (const ZSelection& selection : selections) {
        if (selection.IsInternal()) {
            excluded.push_back(selection.HasExcludedPoint());
            // Runs in the Y column are children of the Y selection, which is what lets them go
            // away together with it.
            EXPECT_EQ(selection.GetParentID(), second.GetID());
            EXPECT_TRUE(selection.IsActive());
        }
    }
    EXPECT_EQ(excluded, std::vector<bool>({false, true}));
}

TEST_F(SelectionThreadTest, FewMatchesTakeTheLastSampleAsMiddle)
{
    SetMatches(20, {2, 7});
    y.Values()[7] = ZDataValue(1.4);
    Queue();
    ASSERT_TRUE(WaitForResult());
    const ZSelectionResult& result = LastUpdateOf(first.GetID())->result;
    EXPECT_EQ(result.count, 2u);
    EXPECT_EQ(result.middleIndex, 7u);
    EXPECT_DOUBLE_EQ(result.middleValue2.GetRawValue(), 1.4);
}

TEST_F(SelectionThreadTest, NoMatchClearsEarlierRunsAndPostsAnEmptyResult)
{
    SetMatches(50, {5, 6});
    Queue();
    ASSERT_TRUE(WaitForResult());
    // Confirms that there is a run to clear; without it the empty sets checked below would say
    // nothing.
    ASSERT_EQ(RunsIn(kYColumn).size(), 1u);

    SetMatches(50, {});
    Queue();
    ASSERT_TRUE(WaitForResult());
    EXPECT_TRUE(RunsIn(kYColumn).empty());
    EXPECT_TRUE(RunsIn(kXColumn).empty());
    const ZSelectionResult& result = LastUpdateOf(second.GetID())->result;
    // The count is what marks an empty result, because a firstIndex of 0 could also be a match at
    // sample 0.
    EXPECT_EQ(result.count, 0u);
    EXPECT_EQ(result.firstIndex, 0u);
    EXPECT_TRUE(result.firstValue1.IsEmpty());
    const ZSelection stored = manager->FindSelection(second.GetID());
    // The stored selection gets a low index above its high index, an inverted range that contains
    // no sample.
    EXPECT_EQ(stored.GetLowIndex(), 0xFFFFFFFFu);
    EXPECT_EQ(stored.GetHighIndex(), 0u);
}

// The columns span ten blocks, and the delay keeps the first scan busy while a second request
// comes in. That scan must stop early and deliver nothing.
TEST_F(SelectionThreadTest, NewRequestAbandonsTheRunningScan)
{
    SetMatches(100000, {50});
    x.SetBlockDelayMs(5);
    Queue();
    ASSERT_TRUE(WaitUntil([&] { return x.GetBlockReads() >= 2; }));
    const int readsAtNewRequest = x.GetBlockReads();
    // The lower bound now lets the zeros of Y in, but X still matches only at 50, so the run stays
    // {50, 50}. The value -0.5 also shows which request an arriving update came from.
    second.SetValueRange(ZDataValue(-0.5), ZDataValue(1.5));
    Queue();
    ASSERT_TRUE(WaitForResult());
    EXPECT_EQ(UpdatesOf(second.GetID()), 1) << "only the newer request's result arrives";
    EXPECT_DOUBLE_EQ(LastUpdateOf(second.GetID())->selection.GetLowValue().GetRawValue(), -0.5);
    // One more read is allowed for the block under way and ten for the full second scan. With 2
    // reads at the new request the limit is 13, while two complete scans would need 20.
    EXPECT_LE(x.GetBlockReads(), readsAtNewRequest + 1 + 10) << "the first scan was not abandoned";
    EXPECT_EQ(RunsIn(kYColumn), Runs({{50, 50}}));
}

// The removed selection takes no part in the scan; it merely sits on the same column as the second
// one. Removing it must still abandon the running scan.
TEST_F(SelectionThreadTest, RemovingASelectionDuringAScanAbandonsIt)
{
    const QUuid other = manager->CreateSelection(kYColumn, scopeId);
    SetMatches(100000, {50});
    x.SetBlockDelayMs(5);
    Queue();
    ASSERT_TRUE(WaitUntil([&] { return x.GetBlockReads() >= 2; }));
    manager->RemoveSelection(other);
    ASSERT_TRUE(WaitUntil([&] { return Thread().IsIdle(); }));
    // Turns the event loop after the worker is idle, so that a result posted by mistake would be
    // delivered and counted.
    SpinEventLoop(30);
    EXPECT_EQ(UpdatesOf(second.GetID()), 0);
    // A complete scan would read all ten blocks, so fewer than ten proves that it stopped early.
    EXPECT_LT(x.GetBlockReads(), 10);
}

TEST_F(SelectionThreadTest, ForgottenColumnIsNeverReadAgain)
{
    // Held by pointer so that the test can destroy it midway, as happens when a data set goes.
    // Every sample matches, so a scan that ran to its end would have plenty to report.
    auto doomed = std::make_unique<FakeSelectionColumn>(kXColumn);
    doomed->SetDoubles(std::vector<double>(100000, 1.0));
    y.SetDoubles(std::vector<double>(100000, 1.0));
    doomed->SetBlockDelayMs(5);
    // Cleared by hand because Queue() always passes the fixture's own x column.
    recorder->entries.clear();
    manager->QueueSelectionUpdate(first, second, doomed.get(), &y);
    ASSERT_TRUE(WaitUntil([&] { return doomed->GetBlockReads() >= 2; }));
    // By the time this returns the worker must have let go of the column. Reads are counted as
    // late from the very next statement, so merely asking the scan to stop would not be enough.
    manager->ForgetReader(doomed.get());
    doomed->MarkForgotten();
    SpinEventLoop(30);
    EXPECT_EQ(doomed->GetReadsAfterForgotten(), 0);
    EXPECT_EQ(UpdatesOf(second.GetID()), 0);
    doomed.reset(); // the column's data set goes
    SpinEventLoop(10);
}

// Covers the gap between posting and delivery: the scan is finished and its result waits in the
// queue when the column is forgotten.
TEST_F(SelectionThreadTest, AResultPostedBeforeItsColumnIsForgottenIsDropped)
{
    SetMatches(20, {3, 4});
    Queue();
    // The scan ends and posts its result; the event loop has not delivered it.
    QElapsedTimer waited;
    waited.start();
    // Sleeps instead of calling WaitUntil, which would turn the event loop and deliver the result
    // too early. The time limit keeps a stuck worker from hanging the test.
    while (!Thread().IsIdle() && waited.elapsed() < ScaledMs(5000))
        QThread::msleep(1);
    ASSERT_TRUE(Thread().IsIdle());
    manager->ForgetReader(&x);
    SpinEventLoop(30);
    EXPECT_EQ(UpdatesOf(second.GetID()), 0);
    EXPECT_TRUE(RunsIn(kYColumn).empty());
}

// Sample 5 matches in both columns, so the missing update is due to the failed read and not to a
// lack of matches. The wait is for an idle thread because no result will come.
TEST_F(SelectionThreadTest, FailedReadEndsTheScanWithoutResult)
{
    SetMatches(100, {5});
    y.SetFailingReads(true);
    Queue();
    ASSERT_TRUE(WaitUntil([&] { return Thread().IsIdle(); }));
    SpinEventLoop(30);
    EXPECT_EQ(UpdatesOf(second.GetID()), 0);
}

TEST_F(SelectionThreadTest, TimeColumnAsFirstColumnGetsNoRuns)
{
    MasterTimeServices services;
    ZSelectionTokenServices::Install(&services);
    FakeSelectionBundle timeBundle(scopeId);
    // The 1002 given to this input is the number the services put in the master time token, and it
    // makes X the time column of this bundle.
    timeBundle.AddInput(kXColumn, 1002);
    FakeSelectionInput& mapped = timeBundle.AddInput(kYColumn, 0);
    // Matches at samples 3 and 4 must come out as 103 and 104, both in the run and in the stored
    // selection's indices.
    mapped.SetMapping({{3, 103}, {4, 104}});
    first.SetOwningBundle(&timeBundle);
    second.SetOwningBundle(&timeBundle);
    SetMatches(10, {3, 4});
    Queue();
    const bool arrived = WaitForResult();
    // The services are a local object behind a global pointer, so they are removed before the
    // ASSERT, which would leave the test at once on failure.
    ZSelectionTokenServices::Install(nullptr);
    ASSERT_TRUE(arrived);
    EXPECT_TRUE(RunsIn(kXColumn).empty());
    EXPECT_EQ(RunsIn(kYColumn), Runs({{103, 104}})) << "runs go through the input's index mapping";
    EXPECT_EQ(manager->FindSelection(second.GetID()).GetLowIndex(), 103u);
}

// The run's token combines two sources: the measurement from the master time token and the data
// set from the scanned column.
TEST_F(SelectionThreadTest, RunsOfATimeColumnCarryTheMasterTimeToken)
{
    MasterTimeServices services;
    ZSelectionTokenServices::Install(&services);
    FakeSelectionColumn time(kYColumn, 1002);
    time.SetDoubles({0.0, 1.0, 1.0});
    x.SetDoubles({0.0, 1.0, 1.0});
    manager->QueueSelectionUpdate(first, second, &x, &time);
    // Asks for the runs only once the worker is idle, so they are not read while it may still add
    // to them. They are taken from the thread itself, since RunsIn looks under the column's own
    // token.
    const bool arrived = WaitUntil([&] { return Thread().IsIdle() && !Thread().GetRuns().empty(); });
    ZSelectionTokenServices::Install(nullptr);
    ASSERT_TRUE(arrived);
    const ZSelection run = Thread().GetRuns().front();
    EXPECT_EQ(run.GetToken().GetEUID(), services.masterTime);
    EXPECT_EQ(run.GetToken().GetDataSetID(), kSampledRunSet);
}

// At 5 ms a block, the 200000 samples keep the worker busy well past the reset. The column
// outlives the manager here, so its read counter can show whether anything still runs.
TEST_F(SelectionThreadTest, DestroyingEverythingDuringAScanWaitsForTheWorker)
{
    SetMatches(200000, {});
    x.SetBlockDelayMs(5);
    Queue();
    ASSERT_TRUE(WaitUntil([&] { return x.GetBlockReads() >= 1; }));
    recorder.reset();
    manager.reset(); // scopes, sets and the thread go; the worker must be gone first
    const int reads = x.GetBlockReads();
    // Four block delays long, enough for a surviving worker to raise the counter.
    QThread::msleep(20);
    EXPECT_EQ(x.GetBlockReads(), reads);
}

TEST_F(SelectionThreadTest, StopEndsTheWorkerAndQueueStartsItAgain)
{
    SetMatches(30, {1});
    Queue();
    ASSERT_TRUE(WaitForResult());
    // Stopping must also drop the thread's runs. The later scan then has to find {2, 3} alone,
    // with nothing left from the match at 1.
    EXPECT_TRUE(manager->FindSetOfSelection(second.GetID())->StopThread());
    EXPECT_TRUE(Thread().GetRuns().empty());
    SetMatches(30, {2, 3});
    Queue();
    ASSERT_TRUE(WaitForResult());
    EXPECT_EQ(RunsIn(kYColumn), Runs({{2, 3}}));
}
