/*
 * Drives ZAnalysis::ZDataStats over an in-memory column and checks the results it announces
 * through StatsCalculated. The fixture attaches a message queue to the test's thread, connects the
 * column and the recorder, and takes them down with the statistics first and the queue last. Tests
 * set values with Replace, start work with Calculate or Change, then wait on the recorded results,
 * since a pass may run beside the test. The column's mutex is what lets both sides touch the
 * values.
 */
#include "Analysis/ZDataStats.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "fakes/FakeDataInfo.h"
#include "fakes/FakeDataRead.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QMutex>
#include <QThread>

#include <memory>
#include <vector>

namespace {

// A column with a data set description and reads the worker may make while
// the test changes the values.
class Column : public FakeDataRead
{
public:
    ZData::IDataInfo* GetDataInfo() override { return &info; }
    uint32_t GetDataCount() const override
    {
        // Count and values are locked separately, so a count may be out of date by the time the
        // values are read.
        QMutexLocker lock(&mutex);
        return FakeDataRead::GetDataCount();
    }
    ZData::DataError GetDataAtIndices(uint32_t first, uint32_t& count,
                                      QVector<ZDataValue>& out) const override
    {
        QMutexLocker lock(&mutex);
        return FakeDataRead::GetDataAtIndices(first, count, out);
    }
    // Swaps the whole content under one lock, so a reader sees the old column or the new one, not
    // a half-filled mix. It announces nothing: Change has to follow when the statistics should
    // react.
    void Replace(std::initializer_list<double> replaced)
    {
        {
            QMutexLocker lock(&mutex);
            values.clear();
            for (double v : replaced)
                values.append(ZDataValue(v));
        }
    }
    void Change(ZData::DataChangeType kind)
    {
        // Raised without holding the mutex, because a handler that reads the column on this thread
        // would deadlock on the non-recursive lock.
        ZData::ZDataChangedEventArgs args(0, 0, kind);
        DataChanged.Raise(*this, args);
    }

    FakeDataInfo info;
    mutable QMutex mutex;
};

class Announcements : public ZEventHandlerHost
{
public:
    void OnStats(ZData::IDataRead&, ZData::ZDataStatsEventArgs& args)
    {
        // Partial results are kept as well, which is why tests look at complete or at the count of
        // the last entry before they trust it.
        received.push_back(args.GetResult());
    }
    std::vector<ZDataStatsResult> received;
};

class DataStatsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        queue.reset(_ThreadWithMessageQueueQT::Create());
        queue->AttachToThread(QThread::currentThread());
        stats = std::make_unique<ZAnalysis::ZDataStats>();
        // Polls every 5 ms whatever argument is passed, which keeps the tests short.
        stats->SetPollFunction([](int) { QThread::msleep(5); });
        stats->SetSource(&column, 1, nullptr);
        stats->StatsCalculated.AddHandler(MakeDelegate(&announcements, &Announcements::OnStats));
    }
    void TearDown() override
    {
        // The statistics go before the queue they were created with.
        stats.reset();
        queue.reset();
    }

    double Count(const ZDataStatsResult& r) { return r.statistics[ZDataStatsResult::Count].ToDouble(); }

    std::unique_ptr<_ThreadWithMessageQueueQT> queue;
    Column column;
    Announcements announcements;
    std::unique_ptr<ZAnalysis::ZDataStats> stats;
};

TEST_F(DataStatsTest, CalculationAnnouncesTheColumnsStatistics)
{
    column.Replace({1, 2, 3, 4});
    column.info.live = true;
    stats->Calculate(1, QStringLiteral("Position"));
    ASSERT_TRUE(
        WaitUntil([&] { return !announcements.received.empty() && announcements.received.back().complete; }));
    const ZDataStatsResult& result = announcements.received.back();
    EXPECT_EQ(Count(result), 4.0);
    EXPECT_EQ(result.progress, 100);
    EXPECT_EQ(result.inputIndex, 1);
    EXPECT_TRUE(result.live1);
    EXPECT_FALSE(result.live2);
    EXPECT_EQ(result.dataSetId, column.info.id);
    column.info.live = false;
}

TEST_F(DataStatsTest, AppendingRunsAnIncrementalPass)
{
    column.Replace({1, 2, 3, 4});
    stats->Calculate(1);
    // The empty check comes first because back() on an empty vector is undefined.
    ASSERT_TRUE(WaitUntil(
        [&] { return !announcements.received.empty() && Count(announcements.received.back()) == 4; }));
    column.Replace({1, 2, 3, 4, 10});
    column.Change(ZData::DataChangeType::Appended);
    ASSERT_TRUE(WaitUntil([&] { return Count(announcements.received.back()) == 5; }));
    // (1 + 2 + 3 + 4 + 10) / 5 = 4, while the first four alone would give 2.5.
    EXPECT_DOUBLE_EQ(announcements.received.back().statistics[ZDataStatsResult::Mean].ToDouble(), 4.0);
}

TEST_F(DataStatsTest, DeletingAllValuesAnnouncesTheResetAtOnce)
{
    column.Replace({1, 2, 3});
    stats->Calculate(1);
    ASSERT_TRUE(WaitUntil(
        [&] { return !announcements.received.empty() && Count(announcements.received.back()) == 3; }));
    const size_t before = announcements.received.size();
    column.Replace({});
    column.Change(ZData::DataChangeType::Deleted);
    ASSERT_GT(announcements.received.size(), before) << "the reset is announced synchronously";
    // The entry at the old size is the first one that Change caused.
    const ZDataStatsResult& reset = announcements.received[before];
    EXPECT_TRUE(reset.complete);
    EXPECT_EQ(reset.progress, 100);
    EXPECT_FALSE(reset.statistics[ZDataStatsResult::Min].IsValid());
    EXPECT_FALSE(reset.statistics[ZDataStatsResult::Count].IsValid());
}

TEST_F(DataStatsTest, SaveThenLoadRestoresTheValuesAsComplete)
{
    column.Replace({2, 4, 9});
    stats->Calculate(1);
    ASSERT_TRUE(WaitUntil(
        [&] { return !announcements.received.empty() && Count(announcements.received.back()) == 3; }));
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Statistics"));
    stats->Save(element);

    // This object gets no source, so its values can come from the element alone: maximum 9 and
    // mean (2 + 4 + 9) / 3 = 5.
    ZAnalysis::ZDataStats loaded;
    loaded.Load(element);
    ZDataStatsResult result;
    loaded.GetResult(result);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.progress, 100);
    EXPECT_EQ(result.statistics[ZDataStatsResult::Max].ToDouble(), 9.0);
    EXPECT_DOUBLE_EQ(result.statistics[ZDataStatsResult::Mean].ToDouble(), 5.0);
    EXPECT_EQ(result.statistics[ZDataStatsResult::Count].ToDouble(), 3.0);
    EXPECT_FALSE(result.statistics[ZDataStatsResult::Mode].IsValid());
}

TEST_F(DataStatsTest, RangeCoversEveryNumberOfTheColumn)
{
    column.Replace({3, -2, 7});
    ZDataStatsList list;
    // Answered within the call, with no Calculate and no waiting.
    stats->GetRange(list);
    EXPECT_EQ(list[ZDataStatsResult::Min].ToDouble(), -2.0);
    EXPECT_EQ(list[ZDataStatsResult::Max].ToDouble(), 7.0);
    EXPECT_TRUE(list[ZDataStatsResult::Max].IsValid());
}

TEST_F(DataStatsTest, DisabledStatisticsMakeNoWorker)
{
    column.Replace({1, 2});
    stats->SetDisabled(true);
    stats->Calculate(1);
    // Gives an unwanted result 50 ms to turn up before its absence is checked.
    SpinEventLoop(50);
    EXPECT_TRUE(announcements.received.empty());
}

} // namespace
