/*
 * Checks the threaded nearest-point search by asking a fake source's points for a position and
 * reading the answers that come back by event. The fixture attaches a message queue to the test's
 * thread before it makes the finder; Find then sends one request and runs the event loop until
 * another answer has been stored. Tests that must act in the middle of a scan hook the source's
 * reads and carry their work from there to the main thread.
 */
#include "Analysis/ZNearestDataPoint.h"
#include "Analysis/ZNearestDataPointHistogram.h"
#include "Analysis/ZNearestDataPointThread.h"
#include "Foundation/Threads/ThreadHandOver.h"
#include "Foundation/Threads/ZThreadMessengerManager.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "fakes/FakeNearestPointSource.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Where the search thread and the main thread hand over to each other.
char handOverMark;

// Runs work on the main thread from the search thread and waits for it. Qt's
// blocking queued call orders the two threads inside Qt, where the thread
// sanitizer cannot see it: the hand-overs say so (marked at a fixed address,
// as the queued call's captures are themselves handed over).
void RunOnMainThread(const std::function<void()>& work)
{
    // The first pair of marks covers what the search thread wrote before work runs, the second
    // pair what work wrote before the search thread goes on. The main thread has to be running its
    // event loop, as it does inside WaitUntil, or the blocking call never returns; called on the
    // main thread itself, it would deadlock.
    HandOverToThread(&handOverMark);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&work] {
            TakeOverFromThread(&handOverMark);
            work();
            HandOverToThread(&handOverMark);
        },
        Qt::BlockingQueuedConnection);
    TakeOverFromThread(&handOverMark);
}

// Keeps a copy of each answer in order of arrival, so a test can count answers as well as read the
// last one. The vector has no lock, so the handler has to run on the thread that reads it.
class Answers : public ZEventHandlerHost
{
public:
    void OnFound(INearestPointSource&, ZData::ZFindNearestPointEventArgs& args) { received.push_back(args); }
    std::vector<ZData::ZFindNearestPointEventArgs> received;
};

class NearestPointTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        queue.reset(_ThreadWithMessageQueueQT::Create());
        queue->AttachToThread(QThread::currentThread());
        finder = std::make_unique<ZNearestDataPoint>();
        // Adds up the requested milliseconds instead of sleeping, so scans run without delay and
        // the total can be checked.
        finder->SetPauseFunction([this](int ms) { pauses += ms; });
        finder->SetSource(&source);
        finder->NearestPointFound.AddHandler(MakeDelegate(&answers, &Answers::OnFound));
    }
    void TearDown() override
    {
        // The finder has to go while the counter used by its pause function still exists. Left to
        // member destruction, pauses would go first, as it is declared after finder.
        finder.reset();
        queue.reset();
    }

    ZData::ZFindNearestPointEventArgs Find(double x, double y, double wx = 1.0, double wy = 1.0)
    {
        // Waiting for more answers than before, not just for one, keeps an earlier answer from
        // ending the wait. After a timeout the test fails but runs on, with the last earlier
        // answer or a default one.
        const size_t before = answers.received.size();
        finder->FindNearestPoint(x, y, wx, wy, false);
        EXPECT_TRUE(WaitUntil([&] { return answers.received.size() > before; }));
        return answers.received.empty() ? ZData::ZFindNearestPointEventArgs() : answers.received.back();
    }

    std::unique_ptr<_ThreadWithMessageQueueQT> queue;
    FakeNearestPointSource source;
    Answers answers;
    std::unique_ptr<ZNearestDataPoint> finder;
    std::atomic<int> pauses{0};
};

// A search without points still sends an answer, with Found false and the last hit's index and
// values. Here (5.2, 6.9) hits index 1 at (5, 7), and the empty search afterwards repeats 1, 5 and
// 7; before the first hit these are all 0.
TEST_F(NearestPointTest, NoPointsReportNotFoundWithThePreviousAnswer)
{
    ZData::ZFindNearestPointEventArgs first = Find(1, 1);
    EXPECT_FALSE(first.Found);
    EXPECT_EQ(first.PointIndex, 0);
    EXPECT_EQ(first.ValueX, 0.0);
    EXPECT_EQ(first.ValueY, 0.0);

    source.SetPlainPoints({{0, 0}, {5, 7}, {9, 9}});
    ZData::ZFindNearestPointEventArgs hit = Find(5.2, 6.9);
    EXPECT_TRUE(hit.Found);
    EXPECT_EQ(hit.PointIndex, 1);

    source.SetPlainPoints({});
    ZData::ZFindNearestPointEventArgs empty = Find(0, 0);
    EXPECT_FALSE(empty.Found);
    EXPECT_EQ(empty.PointIndex, 1);
    EXPECT_EQ(empty.ValueX, 5.0);
    EXPECT_EQ(empty.ValueY, 7.0);
    EXPECT_FALSE(empty.HasPointsBefore);
    EXPECT_FALSE(empty.HasPointsAfter);
}

// One scan: the points, the indexes to mark as excluded, the position asked for, and the expected
// index and neighbour flags.
struct ScanCase
{
    const char* name;
    std::vector<std::pair<double, double>> points;
    std::vector<int> excluded;
    double x, y;
    int index;
    bool before, after;
};

class NearestPointScan : public NearestPointTest, public ::testing::WithParamInterface<ScanCase>
{
};

TEST_P(NearestPointScan, ReportsTheNearestUsablePoint)
{
    const ScanCase& c = GetParam();
    QVector<ZDataValue> xs, ys;
    for (size_t i = 0; i < c.points.size(); ++i) {
        // The mark goes on the x value only, so an excluded x is enough to rule the point out.
        const bool out = std::find(c.excluded.begin(), c.excluded.end(), int(i)) != c.excluded.end();
        xs.append(ZDataValue(out ? 0x20000u : 0u, c.points[i].first));
        ys.append(ZDataValue(c.points[i].second));
    }
    source.SetPoints(xs, ys);
    const ZData::ZFindNearestPointEventArgs answer = Find(c.x, c.y);
    EXPECT_TRUE(answer.Found);
    EXPECT_EQ(answer.PointIndex, c.index);
    EXPECT_EQ(answer.ValueX, c.points[size_t(c.index)].first);
    EXPECT_EQ(answer.PositionY, c.points[size_t(c.index)].second);
    EXPECT_EQ(answer.HasPointsBefore, c.before);
    EXPECT_EQ(answer.HasPointsAfter, c.after);
}

// In the tie, (0, 0) and (2, 0) both lie 1 away from (1, 0), and index 0 wins. Excluded points
// still set the neighbour flags, which go by x and not by index: with x values 1 and 1 + 5e-10,
// the hit at index 1 has nothing before it. The last case uses Find's default weights of 1, so
// both points are at a squared distance of 16 + 36 = 52 and the tie rule decides.
INSTANTIATE_TEST_SUITE_P(
    Scan, NearestPointScan,
    ::testing::Values(
        ScanCase{"TieGoesToTheLowerIndex", {{0, 0}, {2, 0}, {1, 5}}, {}, 1, 0, 0, false, true},
        ScanCase{"FirstPointHasOnlyPointsAfter", {{0, 0}, {1, 1}, {2, 2}}, {}, -1, 0, 0, false, true},
        ScanCase{"MiddlePointHasBoth", {{0, 0}, {1, 1}, {2, 2}}, {}, 1, 1, 1, true, true},
        ScanCase{"ExcludedNeverReportedButCounted", {{0, 0}, {1, 1}, {2, 2}}, {0, 2}, 0, 0, 1, true, true},
        ScanCase{"NearlyEqualXIsTheSameX", {{1, 0}, {1 + 5e-10, 3}, {2, 0}}, {}, 1, 3, 1, false, true},
        ScanCase{"WeightsAreApplied", {{0, 10}, {10, 0}}, {}, 4, 4, 0, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// 25000 points take two full blocks of 10000 and a rest of 5000. The nearest point, 24321, lies in
// the last block, and the total of three pauses shows that the last block is followed by one too.
TEST_F(NearestPointTest, ReadsInBlocksWithAPauseAfterEach)
{
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 25000; ++i)
        points.emplace_back(i, 0.0);
    source.SetPlainPoints(points);
    const ZData::ZFindNearestPointEventArgs answer = Find(24321.2, 0);
    EXPECT_EQ(answer.PointIndex, 24321);
    const std::vector<std::pair<int, int>> expected = {{0, 10000}, {10000, 10000}, {20000, 5000}};
    EXPECT_EQ(source.Reads(), expected);
    EXPECT_EQ(pauses.load(), 3 * ZNearestDataPointThread::BlockPauseMs);
}

TEST_F(NearestPointTest, SuppressedSearchGivesNoAnswer)
{
    source.SetPlainPoints({{0, 0}});
    finder->FindNearestPoint(0, 0, 1, 1, true);
    // A missing answer cannot be waited for, so the loop runs for a while to give an unwanted one
    // time to arrive.
    SpinEventLoop(100);
    EXPECT_TRUE(answers.received.empty());
}

// Kinds 4 and 8 end the scan with Found false, while 1 and 3 let it reach its hit. Asking for the
// very last point makes the scan go on past the second block, where the change is reported.
TEST_F(NearestPointTest, DeletionOrCompletedFrameEndsAScanOtherChangesDoNot)
{
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 30000; ++i)
        points.emplace_back(i, 0.0);
    source.SetPlainPoints(points);
    for (int kind : {1, 3, 4, 8}) {
        std::atomic<bool> notified{false};
        source.SetBeforeRead([&](int start) {
            if (start == 10000 && !notified.exchange(true))
                RunOnMainThread([&, kind] { finder->OnDataChangeKind(kind); });
        });
        const ZData::ZFindNearestPointEventArgs answer = Find(29999, 0);
        EXPECT_EQ(answer.Found, kind != 4 && kind != 8) << kind;
        // The hook refers to notified, which ends with this pass of the loop, so it must not stay
        // in the source.
        source.SetBeforeRead(nullptr);
    }
}

TEST_F(NearestPointTest, FailingReadsGiveUpAfterABoundedNumber)
{
    source.SetPlainPoints({{0, 0}, {1, 1}});
    // Far more failures than the search tolerates, so the number of reads is set by its own limit.
    source.FailReads(1000000);
    const ZData::ZFindNearestPointEventArgs answer = Find(1, 1);
    EXPECT_FALSE(answer.Found);
    EXPECT_EQ(int(source.Reads().size()), ZNearestDataPointThread::MaximumFailedReads);

    // Three more failures are overcome even though the request before gave up, so failures are not
    // carried over from one request to the next.
    source.FailReads(3);
    const ZData::ZFindNearestPointEventArgs recovered = Find(1, 1);
    EXPECT_TRUE(recovered.Found);
    EXPECT_EQ(recovered.PointIndex, 1);
}

// Point 100 lies in the first block, which the running scan has already passed when the new
// request comes in. Only a scan from the start can report it, and the replaced request must give
// no answer of its own.
TEST_F(NearestPointTest, ANewRequestDuringAScanGetsAFreshAnswer)
{
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 30000; ++i)
        points.emplace_back(i, 0.0);
    source.SetPlainPoints(points);
    std::atomic<bool> asked{false};
    // The fresh scan reads the block at 10000 as well; asked keeps it from sending yet another
    // request.
    source.SetBeforeRead([&](int start) {
        if (start == 10000 && !asked.exchange(true))
            RunOnMainThread([&] { finder->FindNearestPoint(100, 0, 1, 1, false); });
    });
    finder->FindNearestPoint(29000, 0, 1, 1, false);
    ASSERT_TRUE(WaitUntil([&] { return !answers.received.empty(); }));
    SpinEventLoop(50);
    ASSERT_EQ(answers.received.size(), 1u);
    EXPECT_EQ(answers.received[0].PointIndex, 100);
}

// Each point's x equals its index, so an answer that mixed two points while the source grows would
// show. A position of 1e6 lies beyond all the points, which makes the last one seen the nearest,
// with none after it.
TEST_F(NearestPointTest, SearchesWhileAnotherThreadAppendsPoints)
{
    source.SetPlainPoints({{0, 0}});
    std::atomic<bool> done{false};
    std::unique_ptr<QThread> recorder(QThread::create([&] {
        for (int i = 1; i <= 300 && !done.load(); ++i) {
            source.AppendPoint(i, 0.0);
            QThread::msleep(1);
        }
    }));
    recorder->start();
    for (int request = 0; request < 20; ++request) {
        const ZData::ZFindNearestPointEventArgs answer = Find(1e6, 0);
        EXPECT_TRUE(answer.Found);
        EXPECT_EQ(answer.ValueX, double(answer.PointIndex));
        EXPECT_FALSE(answer.HasPointsAfter);
    }
    done = true;
    // The recorder uses done and the source by reference, so it has to finish before the test
    // returns.
    recorder->wait();
}

// Pauses of 2 ms per block draw the scan out, so the finder is destroyed while it is likely still
// under way. The event loop then runs so that a late answer would reach the handler if it were
// still delivered.
TEST_F(NearestPointTest, DestroyedDuringAScanDropsTheLateAnswer)
{
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 30000; ++i)
        points.emplace_back(i, 0.0);
    source.SetPlainPoints(points);
    finder->SetPauseFunction([](int) { QThread::msleep(2); });
    finder->FindNearestPoint(5, 0, 1, 1, false);
    finder.reset();
    SpinEventLoop(50);
    EXPECT_TRUE(answers.received.empty());
}

} // namespace

// Position (5, 7) matches plain point 1 exactly, so an index of 0 with Found false shows that the
// plain points were not searched. The fixture's own finder gets no request here and adds nothing
// to pauses.
TEST_F(NearestPointTest, TheHistogramSearchAnswersASourceThatIsNoHistogramAtOnce)
{
    source.SetPlainPoints({{0, 0}, {5, 7}, {9, 9}});
    ZNearestDataPointHistogram histogramFinder;
    histogramFinder.SetPauseFunction([this](int ms) { pauses += ms; });
    histogramFinder.SetSource(&source);
    Answers histogramAnswers;
    histogramFinder.NearestPointFound.AddHandler(MakeDelegate(&histogramAnswers, &Answers::OnFound));
    histogramFinder.FindNearestPoint(5, 7, 1, 1, false);
    ASSERT_TRUE(WaitUntil([&] { return !histogramAnswers.received.empty(); }));
    const ZData::ZFindNearestPointEventArgs& answer = histogramAnswers.received.back();
    EXPECT_FALSE(answer.Found);
    EXPECT_EQ(answer.PointIndex, 0) << "the stored result, not the plain points";
    EXPECT_EQ(pauses.load(), 0) << "nothing was read";
}
