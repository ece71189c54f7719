/*
 * Exercises the background statistics worker against a column that can change while it is read. A
 * test links the column, an optional partner and a context to the worker, sets a completion
 * callback, then calls Start; the worker reads the column and posts partial and complete results,
 * which StatsResults collects. The context describes what a pass computes and whether the column
 * is still filling. Test and worker threads share the column, guarded by its mutex, and the
 * context's atomic fields.
 */
#include "Analysis/ZDataStatsCalculation.h"
#include "Analysis/IStatsPassContext.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "fakes/FakeDataRead.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QReadWriteLock>
#include <QThread>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// A column whose values the test may change while the worker reads.
class GuardedColumn : public FakeDataRead
{
public:
    void Append(std::initializer_list<double> more)
    {
        QMutexLocker lock(&mutex);
        for (double v : more)
            values.append(ZDataValue(v));
    }
    void Set(const QVector<ZDataValue>& replaced)
    {
        QMutexLocker lock(&mutex);
        values = replaced;
    }
    // The base method is called by its qualified name: calling the override again would lock the
    // non-recursive mutex twice and hang. Count and values are read under separate locks, so the
    // column may grow between the two.
    uint32_t GetDataCount() const override
    {
        QMutexLocker lock(&mutex);
        return FakeDataRead::GetDataCount();
    }
    ZData::DataError GetDataAtIndices(uint32_t first, uint32_t& count,
                                      QVector<ZDataValue>& out) const override
    {
        QMutexLocker lock(&mutex);
        // Keeps the first index of each read, so a test can see where a pass began and whether
        // anything was read.
        reads.push_back(first);
        return FakeDataRead::GetDataAtIndices(first, count, out);
    }
    std::vector<uint32_t> Reads() const
    {
        QMutexLocker lock(&mutex);
        return reads;
    }

    mutable QMutex mutex;
    mutable std::vector<uint32_t> reads;
};

class FixedContext : public IStatsPassContext
{
public:
    // The worker may ask while the test changes a field, hence the atomics. They are loaded one
    // after another, so a change of several fields is not seen as one; the tests set them before
    // Start, except for switching live off.
    Pass DescribePass() const override
    {
        Pass p;
        p.role = IStatsPassContext::PartnerRole(role.load());
        p.selection = selection.load();
        p.area = area.load();
        p.live = live.load();
        return p;
    }
    QReadWriteLock* GetReadLock() const override { return chainLock; }
    QReadWriteLock* chainLock = nullptr;
    std::atomic<int> role{NoPartner};
    std::atomic<bool> selection{false};
    std::atomic<bool> area{false};
    std::atomic<bool> live{false};
};

class StatsResults
{
public:
    void OnComplete(ZDataStatsCompleteArgs args) { received.push_back(args); }
    std::vector<ZDataStatsCompleteArgs> received;
    // The pointer leads into received, so it holds until the next result is appended, which may
    // move the vector's contents.
    const ZDataStatsCompleteArgs* LastComplete() const
    {
        for (auto it = received.rbegin(); it != received.rend(); ++it)
            if (it->complete)
                return &*it;
        return nullptr;
    }
};

class StatsWorkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        queue.reset(_ThreadWithMessageQueueQT::Create());
        queue->AttachToThread(QThread::currentThread());
        worker = std::make_unique<ZDataStatsCalculation>(QStringLiteral("Position"));
        worker->SetCompletionCallback(std::make_unique<ZThreadCompletionCallback<ZDataStatsCompleteArgs>>(
            &results, &StatsResults::OnComplete));
        worker->SetLinks(&input, nullptr, &context);
        // Cuts the waits between polls to a twentieth, 200 ms to 10 for example, so that tests of
        // a filling column finish quickly. The worker calls it on its own thread, which is why
        // polls is atomic.
        worker->SetPollFunction([this](int ms) {
            polls += 1;
            QThread::msleep(ms / 20);
        });
    }
    void TearDown() override
    {
        worker.reset();
        queue.reset();
    }

    // Counts complete results since the test began, so a second pass is awaited with 2. The
    // reference points into results and is good until another result arrives; a test that waits
    // again has to copy it. On a timeout the failure is recorded and the last complete result, or
    // an empty one, is returned.
    const ZDataStatsCompleteArgs& WaitForComplete(size_t completes)
    {
        EXPECT_TRUE(WaitUntil([&] {
            size_t n = 0;
            for (const auto& r : results.received)
                n += r.complete ? 1 : 0;
            return n >= completes;
        }));
        static ZDataStatsCompleteArgs none;
        const ZDataStatsCompleteArgs* last = results.LastComplete();
        return last ? *last : none;
    }

    std::unique_ptr<_ThreadWithMessageQueueQT> queue;
    GuardedColumn input;
    GuardedColumn partner; // the links outlive the worker
    FixedContext context;
    StatsResults results;
    std::unique_ptr<ZDataStatsCalculation> worker;
    std::atomic<int> polls{0};
};

double Value(const ZDataStatsList& list, int position)
{
    return list[position].ToDouble();
}

TEST_F(StatsWorkerTest, FullPassPostsTheCompleteStatistics)
{
    input.Append({1, 2, 3, 4});
    worker->Start(1);
    const ZDataStatsCompleteArgs& result = WaitForComplete(1);
    EXPECT_EQ(result.progress, 100);
    EXPECT_EQ(Value(result.statistics, ZDataStatsResult::Count), 4.0);
    EXPECT_DOUBLE_EQ(Value(result.statistics, ZDataStatsResult::Mean), 2.5);
    // The squared deviations from 2.5 are 2.25 + 0.25 + 0.25 + 2.25 = 5, divided by n - 1 = 3: the
    // sample deviation.
    EXPECT_NEAR(Value(result.statistics, ZDataStatsResult::StdDev), std::sqrt(5.0 / 3.0), 1e-15);
    EXPECT_TRUE(result.statistics[ZDataStatsResult::ExaminedCount].IsValid());
    EXPECT_EQ(Value(result.statistics, ZDataStatsResult::ExaminedCount), 4.0);
    EXPECT_FALSE(result.statistics[ZDataStatsResult::Mode].IsValid());
}

TEST_F(StatsWorkerTest, AppendedValuesRunAnIncrementalPassEqualToAFullOne)
{
    // Squares near 1e18 lie 128 apart as doubles, while the variance here is about 0.5. Sums of
    // raw squares would lose it, so joining the appended values to the earlier sums has to work
    // with differences from a nearby value such as the mean.
    QVector<ZDataValue> values;
    for (int i = 0; i < 25000; ++i)
        values.append(ZDataValue(1e9 + std::sin(i * 0.1)));
    input.Set(values);
    worker->Start(1);
    WaitForComplete(1);
    const size_t readsBefore = input.Reads().size();
    input.Append({1e9 + 5, 1e9 - 5, 1e9 + 0.25});
    worker->Start(3);
    const ZDataStatsCompleteArgs incremental = WaitForComplete(2);
    const std::vector<uint32_t> reads = input.Reads();
    ASSERT_GT(reads.size(), readsBefore);
    EXPECT_EQ(reads[readsBefore], 25000u) << "the incremental pass starts where the last one ended";

    ZDataStatsCalculation full(QStringLiteral("again"));
    StatsResults fullResults;
    full.SetCompletionCallback(std::make_unique<ZThreadCompletionCallback<ZDataStatsCompleteArgs>>(
        &fullResults, &StatsResults::OnComplete));
    full.SetLinks(&input, nullptr, &context);
    full.Start(1);
    ASSERT_TRUE(WaitUntil([&] { return fullResults.LastComplete() != nullptr; }));
    const ZDataStatsList& a = incremental.statistics;
    const ZDataStatsList& b = fullResults.LastComplete()->statistics;
    EXPECT_EQ(Value(a, ZDataStatsResult::Count), 25003.0);
    EXPECT_EQ(Value(a, ZDataStatsResult::Count), Value(b, ZDataStatsResult::Count));
    EXPECT_DOUBLE_EQ(Value(a, ZDataStatsResult::Mean), Value(b, ZDataStatsResult::Mean));
    EXPECT_NEAR(Value(a, ZDataStatsResult::StdDev), Value(b, ZDataStatsResult::StdDev), 1e-9);
}

TEST_F(StatsWorkerTest, SelectionCoveringNoValueLeavesNoValidEntry)
{
    input.Append({1, 2, 3});
    // No value of the column is selected, so nothing enters the sums. The entries ahead of
    // ExaminedCount must be invalid rather than 0, which could pass for a real statistic.
    context.selection = true;
    worker->Start(1);
    const ZDataStatsCompleteArgs& result = WaitForComplete(1);
    for (int p = 0; p < ZDataStatsResult::ExaminedCount; ++p)
        EXPECT_FALSE(result.statistics[p].IsValid()) << p;
}

TEST_F(StatsWorkerTest, PartnerGivesTheAreaUpToTheShorterColumn)
{
    // The partner supplies x, and pairs end with the shorter column: three pairs of height 2 over
    // x from 0 to 2 give the area 2 * 2 = 4. A maximum of 2 shows that 99, which has no partner,
    // was left out.
    input.Append({2, 2, 2, 99});
    partner.Append({0, 1, 2});
    context.role = IStatsPassContext::Abscissa;
    context.area = true;
    worker->SetLinks(&input, &partner, &context);
    worker->Start(1);
    const ZDataStatsCompleteArgs& result = WaitForComplete(1);
    EXPECT_EQ(Value(result.statistics, ZDataStatsResult::Count), 3.0);
    EXPECT_DOUBLE_EQ(Value(result.statistics, ZDataStatsResult::Area), 4.0);
    EXPECT_EQ(Value(result.statistics, ZDataStatsResult::Max), 2.0);
}

TEST_F(StatsWorkerTest, AFillingColumnIsPolledAndReportsPartialResults)
{
    context.live = true;
    QVector<ZDataValue> values;
    for (int i = 0; i < 15000; ++i)
        values.append(ZDataValue(double(i)));
    input.Set(values);
    worker->Start(1);
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& r : results.received)
            if (!r.complete && r.progress > 0 && r.progress < 100)
                return true;
        return false;
    }));
    WaitForComplete(1);
    const size_t before = results.received.size();
    input.Append({15000, 15001});
    ASSERT_TRUE(WaitUntil([&] {
        const ZDataStatsCompleteArgs* last = results.LastComplete();
        return last && Value(last->statistics, ZDataStatsResult::Count) == 15002.0;
    }));
    // A pass over one block reports once, complete: no progress report with
    // the same sums goes ahead of it.
    for (size_t i = before; i < results.received.size(); ++i)
        EXPECT_TRUE(results.received[i].complete) << i;
    EXPECT_GT(polls.load(), 0);
    context.live = false;
}

// Between the polls of a filling column the worker sleeps: appended values
// wait for the next poll instead of waking it for a pass each.
TEST_F(StatsWorkerTest, AFillingColumnTakesAppendsAtItsNextPollNotAtEachAppend)
{
    context.live = true;
    input.Append({1, 2, 3});
    // The test uses its own worker without the shortened poll, because it needs the real pause
    // between polls. filled is declared ahead of that worker and so outlives it.
    StatsResults filled;
    ZDataStatsCalculation filling(QStringLiteral("Filling"));
    filling.SetCompletionCallback(std::make_unique<ZThreadCompletionCallback<ZDataStatsCompleteArgs>>(
        &filled, &StatsResults::OnComplete));
    filling.SetLinks(&input, nullptr, &context);
    filling.Start(1);
    ASSERT_TRUE(WaitUntil([&] { return filled.LastComplete() != nullptr; }));
    const size_t readsBefore = input.Reads().size();
    for (int i = 0; i < 5; ++i) {
        input.Append({10.0 + i});
        filling.Start(3);
        QThread::msleep(10);
    }
    // The five appends take about 50 ms, in which at most one poll may fall; a worker woken by
    // each Start could have read five times.
    EXPECT_LE(input.Reads().size() - readsBefore, 1u);
    ASSERT_TRUE(WaitUntil([&] {
        const ZDataStatsCompleteArgs* last = filled.LastComplete();
        return last && Value(last->statistics, ZDataStatsResult::Count) == 8.0;
    }));
    EXPECT_DOUBLE_EQ(Value(filled.LastComplete()->statistics, ZDataStatsResult::Max), 14.0);
    context.live = false;
}

TEST_F(StatsWorkerTest, DestroyedDuringAPassJoinsAndDropsTheResult)
{
    QVector<ZDataValue> values;
    for (int i = 0; i < 200000; ++i)
        values.append(ZDataValue(double(i)));
    input.Set(values);
    context.live = true;
    worker->Start(1);
    // Waits for the first read, so that the worker is destroyed after its pass began and not
    // before.
    ASSERT_TRUE(WaitUntil([&] { return !input.Reads().empty(); }));
    worker.reset();
    const size_t seen = results.received.size();
    SpinEventLoop(30);
    EXPECT_EQ(results.received.size(), seen);
}

TEST_F(StatsWorkerTest, CancelledWorkerIgnoresRequestsUntilCleared)
{
    input.Append({1, 2});
    worker->SetCancel(true);
    worker->Start(1);
    SpinEventLoop(50);
    EXPECT_EQ(results.LastComplete(), nullptr);
    worker->SetCancel(false);
    worker->Start(1);
    EXPECT_EQ(Value(WaitForComplete(1).statistics, ZDataStatsResult::Count), 2.0);
}

// The owner holds the chain lock for writing while it changes what the
// columns read through: no block may be read meanwhile, and a pass waiting
// for the lock must still see a stop (the owner may wait for it holding it).
TEST_F(StatsWorkerTest, NoColumnIsReadWhileTheOwnerChangesItsChain)
{
    QReadWriteLock chain(QReadWriteLock::Recursive);
    context.chainLock = &chain;
    input.Append({1, 2, 3});
    // Taken before Start, or the pass could read a block before the lock is held. The 150 ms then
    // give the worker ample time to try.
    chain.lockForWrite();
    worker->Start(1);
    SpinEventLoop(150);
    EXPECT_TRUE(input.Reads().empty());
    EXPECT_EQ(results.LastComplete(), nullptr);
    chain.unlock();
    EXPECT_EQ(Value(WaitForComplete(1).statistics, ZDataStatsResult::Count), 3.0);
}

TEST_F(StatsWorkerTest, AWorkerWaitingForTheChainLockStopsWhenDestroyed)
{
    QReadWriteLock chain(QReadWriteLock::Recursive);
    context.chainLock = &chain;
    input.Append({1, 2, 3});
    chain.lockForWrite();
    worker->Start(1);
    // Time for the worker to reach the lock. It is then destroyed with the write lock still held,
    // so its wait must be broken up to check for a stop; a plain blocking lock would never return.
    SpinEventLoop(50);
    worker.reset(); // hangs here if the waiting pass never looks at the stop
    chain.unlock();
    SpinEventLoop(30);
    EXPECT_TRUE(input.Reads().empty());
    EXPECT_EQ(results.LastComplete(), nullptr);
}

} // namespace
