/*
 * Tests finding y for a given x at three levels: the arithmetic helpers, the controller, and the
 * worker that scans unordered columns. A request on an ordered column is searched and answered
 * inside the call, while an unordered one goes to the worker and its result returns through the
 * message queue, so tests either check at once or wait. A scan yields one value per crossing of x,
 * and a newer request or a cancellation stops it. Semaphores in the scan's check hook hold or
 * observe a running scan at a known point. The worker is also compared with a plain
 * sample-by-sample reference.
 */
#include "Analysis/ZInterpolationController.h"
#include "Analysis/InterpolateValues.h"
#include "Analysis/ZInterpolationWorker.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Storage/ZDataCache.h"
#include "Foundation/Numerics/NumericUtilities.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "fakes/FakeDataRead.h"
#include "fakes/ScopedStagingFolder.h"
#include "support/TestTimeScale.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

ZDataValue V(double value)
{
    return ZDataValue(value);
}

struct HelperCase
{
    const char* name;
    uint32_t type;
    double x;
    double expected;
};

TEST(InterpolateValues, EachTypeTakesItsValueFromTheNeighbours)
{
    // Samples (1, 10) and (3, 30).
    const HelperCase cases[] = {
        {"linear", 1, 2.5, 25.0},         {"next", 2, 1.2, 30.0},         {"previous", 3, 2.9, 10.0},
        {"nearest midway", 4, 2.0, 10.0}, {"nearest late", 4, 2.5, 30.0}, {"nearest early", 4, 1.5, 10.0},
    };
    // Linear at 2.5 goes three quarters of the way from 10 to 30, hence 25. Nearest at the
    // midpoint 2.0 settles for the earlier sample.
    for (const HelperCase& c : cases) {
        const ZDataValue result = InterpolateByType(c.type, V(c.x), V(1.0), V(3.0), V(10.0), V(30.0));
        EXPECT_DOUBLE_EQ(c.expected, result.ToDouble()) << c.name;
    }
    // An unknown type gives an empty value rather than a number.
    EXPECT_TRUE(InterpolateByType(0, V(2.0), V(1.0), V(3.0), V(10.0), V(30.0)).IsEmpty());
}

TEST(InterpolateValues, LinearMarksTheValueInterpolatedAndKeepsOnlyItsCarriedBits)
{
    // The first neighbour alone carries marks, so whatever the result shows besides 0x100 came
    // from it.
    const ZDataValue y0(0x20000 | 0x10000 | 0x800, 10.0);
    const ZDataValue result = InterpolateLinear(V(2.0), V(1.0), V(3.0), y0, V(30.0));
    EXPECT_DOUBLE_EQ(20.0, result.ToDouble());
    EXPECT_TRUE(result.HasAttributes(0x100));
    EXPECT_TRUE(result.HasAttributes(0x20000)) << "excluded travels with the value";
    EXPECT_TRUE(result.HasAttributes(0x800));
    EXPECT_FALSE(result.HasAttributes(0x10000)) << "the selection mark does not";
    // One empty operand is enough to make the result empty.
    EXPECT_TRUE(InterpolateLinear(V(2.0), V(1.0), V(3.0), ZDataValue(), V(30.0)).IsEmpty());
}

// Plain numbers are interpolated on a shorter road: it must give the very
// bits the value arithmetic gives (a selection mark on an operand takes the
// long road and is dropped from the result).
TEST(InterpolateValues, LinearGivesTheSameBitsForPlainAndMarkedOperands)
{
    // The rows include a zero distance between the two times and a NaN, where the two roads could
    // easily part ways.
    struct Case
    {
        const char* name;
        double x, x0, x1, y0, y1;
    } cases[] = {
        {"between", 0.3, 0.1, 0.7, 1.0 / 3.0, 2.0 / 7.0},
        {"before the first", -1.25, 0.5, 0.75, 10.0, -3.0},
        {"after the last", 1e6, 1.0, 1.0 + 1e-7, 0.1, 0.2},
        {"one time twice", 2.0, 1.0, 1.0, 5.0, 6.0},
        {"NaN x", kNaN, 1.0, 2.0, 5.0, 6.0},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // Operands whose last bits round differently under any other order of
    // the steps.
    for (int k = 1; k <= 200; ++k)
        all.push_back({"sweep", k * 0.013, 0.1 + k / 7.0, 0.4 + k / 7.0 + k / 11.0, k / 3.0, 1.0 - k / 9.0});
    for (const Case& c : all) {
        const ZDataValue plain = InterpolateLinear(V(c.x), V(c.x0), V(c.x1), V(c.y0), V(c.y1));
        // The mark sits on a time, not on a y value, so it chooses the road without adding
        // anything that the result would carry.
        const ZDataValue marked =
            InterpolateLinear(V(c.x), ZDataValue(0x10000, c.x0), V(c.x1), V(c.y0), V(c.y1));
        EXPECT_EQ(marked.GetFlags(), plain.GetFlags()) << c.name << " " << c.x;
        // Compares bytes because == would fail for two equal NaNs and would accept 0.0 for -0.0.
        EXPECT_EQ(0, std::memcmp(&marked, &plain, sizeof(ZDataValue))) << c.name << " " << c.x;
    }
}

TEST(InterpolateValues, ValidValuesExcludeEmptyImaginaryNaNAndExcluded)
{
    EXPECT_TRUE(IsInterpolationValueValid(V(1.0)));
    EXPECT_FALSE(IsInterpolationValueValid(ZDataValue()));
    EXPECT_FALSE(IsInterpolationValueValid(ZDataValue::MakeImaginary(1.0)));
    EXPECT_FALSE(IsInterpolationValueValid(V(kNaN)));
    // Either of these two bits is enough to rule a value out, although its number is an ordinary
    // 1.0.
    EXPECT_FALSE(IsInterpolationValueValid(ZDataValue(0x20000, 1.0)));
    EXPECT_FALSE(IsInterpolationValueValid(ZDataValue(0x10000000, 1.0)));
}

// Records what the controller raises. Results are collected rather than overwritten, so a test can
// prove that exactly one arrived.
class InterpolationResults : public ZEventHandlerHost
{
public:
    void On(ZInterpolationController&, ZData::ZInterpolatedValuesResultArgs& args)
    {
        received.push_back(args);
    }
    void OnIdle(ZInterpolationController&) { ++idle; }
    std::vector<ZData::ZInterpolatedValuesResultArgs> received;
    int idle = 0;
};

class InterpolationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        queue.reset(_ThreadWithMessageQueueQT::Create());
        queue->AttachToThread(QThread::currentThread());
        // The controller reads its time from now, so tests can cross the idle deadline by
        // assignment instead of waiting.
        controller = std::make_unique<ZInterpolationController>([this] { return now.load(); });
        controller->ResultReady.AddHandler(MakeDelegate(&results, &InterpolationResults::On));
        controller->Idle.AddHandler(MakeDelegate(&results, &InterpolationResults::OnIdle));
    }
    void TearDown() override
    {
        // Goes first, while the queue, the columns and the recorder it refers to still exist.
        controller.reset();
        queue.reset();
    }
    static void Fill(FakeDataRead& column, const std::vector<double>& values)
    {
        column.values.clear();
        for (double v : values)
            column.values.append(V(v));
    }
    // Builds a request that passes the controller's checks; tests then spoil single fields. It
    // points at the fixture's columns without copying them, so they must stay unchanged while a
    // scan runs. The ordered flag picks the immediate search or the worker.
    InterpolationParameters Request(uint32_t type, double x, bool ordered)
    {
        InterpolationParameters request;
        request.type = type;
        request.x = &xs;
        request.y = &ys;
        request.xValue = V(x);
        request.xIsDataSet = request.yIsDataSet = true;
        request.xOrdered = ordered;
        return request;
    }
    ZData::ZInterpolatedValuesResultArgs Ask(const InterpolationParameters& request)
    {
        // Remembering the old size makes the wait end on a new result, not on one left from an
        // earlier request. After a time-out the test has failed, and the last old result or an
        // empty one is returned.
        const size_t before = results.received.size();
        controller->RequestInterpolation(request);
        EXPECT_TRUE(WaitUntil([&] { return results.received.size() > before; }));
        return results.received.empty() ? ZData::ZInterpolatedValuesResultArgs() : results.received.back();
    }

    // Members are destroyed in reverse order, so the controller, declared last, goes before
    // everything it uses.
    std::unique_ptr<_ThreadWithMessageQueueQT> queue;
    std::atomic<int64_t> now{1000};
    FakeDataRead xs;
    FakeDataRead ys;
    InterpolationResults results;
    std::unique_ptr<ZInterpolationController> controller;
};

TEST_F(InterpolationTest, InvalidRequestsAndWrongColumnsAreAnsweredAtOnce)
{
    Fill(xs, {0, 1, 2});
    Fill(ys, {0, 10, 20});
    struct Case
    {
        const char* name;
        uint32_t type;
        ZDataValue x;
        bool yIsDataSet;
        int error;
    } cases[] = {
        {"type 0", 0, V(1.0), true, 12},
        {"empty x", 1, ZDataValue(), true, 12},
        {"imaginary x", 1, ZDataValue::MakeImaginary(1.0), true, 12},
        {"NaN x", 1, V(kNaN), true, 12},
        {"y not a data set", 1, V(1.0), false, 8},
    };
    for (const Case& c : cases) {
        InterpolationParameters request = Request(c.type, 0.0, true);
        request.xValue = c.x;
        request.yIsDataSet = c.yIsDataSet;
        // Clearing first lets the count of one, checked without any waiting, prove that the answer
        // came inside the call. Error 12 stands for a bad type or x, 8 for a y that is not a data
        // set.
        results.received.clear();
        controller->RequestInterpolation(request);
        ASSERT_EQ(1u, results.received.size()) << c.name << ": answered synchronously";
        EXPECT_EQ(c.error, results.received[0].error) << c.name;
        EXPECT_TRUE(results.received[0].values.isEmpty()) << c.name;
    }
    // Requests refused up front do not start a thread.
    EXPECT_FALSE(controller->HasWorker());
}

TEST_F(InterpolationTest, AnOrderedColumnIsSearchedAtOnce)
{
    Fill(xs, {0.0, 1.0, 2.0, 3.0});
    Fill(ys, {0.0, 10.0, 20.0, 40.0});
    // The first row shows the tolerance: 5e-10 past the sample at 2 must give exactly its y of 20,
    // where interpolation would give 20.00000001. The before and after flags tell whether samples
    // exist on that side of x, so they are false at the matching end of the column.
    struct Case
    {
        const char* name;
        uint32_t type;
        double x;
        int error;
        double y;
        bool before;
        bool after;
    } cases[] = {
        {"on a sample within 1e-9", 1, 2.0 + 5e-10, 0, 20.0, true, true},
        {"on the first sample", 1, 0.0, 0, 0.0, false, true},
        {"on the last sample", 1, 3.0, 0, 40.0, true, false},
        {"between samples", 1, 2.5, 0, 30.0, true, true},
        {"nearest midway takes the earlier", 4, 2.5, 0, 20.0, true, true},
        {"before the first sample", 1, -1.0, 5, 0.0, false, false},
        {"after the last sample", 1, 4.0, 5, 0.0, false, false},
    };
    for (const Case& c : cases) {
        results.received.clear();
        controller->RequestInterpolation(Request(c.type, c.x, true));
        ASSERT_EQ(1u, results.received.size()) << c.name;
        const auto& r = results.received[0];
        EXPECT_EQ(c.error, r.error) << c.name;
        EXPECT_FALSE(r.fromWorker) << c.name;
        // Error 5 comes without a value, so there is nothing further to compare.
        if (c.error != 0)
            continue;
        ASSERT_EQ(1, r.values.size()) << c.name;
        EXPECT_DOUBLE_EQ(c.y, r.values[0].ToDouble()) << c.name;
        EXPECT_EQ(c.before, r.dataBefore) << c.name;
        EXPECT_EQ(c.after, r.dataAfter) << c.name;
    }
    // Invalid samples around x are stepped over.
    Fill(xs, {0.0, 1.0, kNaN, 3.0});
    results.received.clear();
    controller->RequestInterpolation(Request(1, 2.0, true));
    ASSERT_EQ(1u, results.received.size());
    ASSERT_EQ(1, results.received[0].values.size());
    // The y of 20 beside the NaN must not be used: x = 2 lies halfway between 10 and 40, which
    // gives 25.
    EXPECT_DOUBLE_EQ(25.0, results.received[0].values[0].ToDouble()) << "between (1, 10) and (3, 40)";
}

TEST_F(InterpolationTest, AScanGivesOneValuePerCrossing)
{
    // Goes up through 1.5, back down and up again: three crossings, and a
    // sample exactly on x gives its own y.
    Fill(xs, {0, 1, 2, 3, 2, 1, 0, 1, 2});
    Fill(ys, {0, 10, 20, 30, 40, 50, 60, 70, 80});
    // x passes 1.5 between samples 1 and 2, 4 and 5, and 7 and 8, each time halfway, so the values
    // are 15, 45 and 75.
    ZData::ZInterpolatedValuesResultArgs r = Ask(Request(1, 1.5, false));
    EXPECT_TRUE(r.fromWorker);
    EXPECT_EQ(0, r.error);
    ASSERT_EQ(3, r.values.size());
    EXPECT_DOUBLE_EQ(15.0, r.values[0].ToDouble());
    EXPECT_DOUBLE_EQ(45.0, r.values[1].ToDouble());
    EXPECT_DOUBLE_EQ(75.0, r.values[2].ToDouble());
    EXPECT_TRUE(r.dataBefore);
    EXPECT_TRUE(r.dataAfter);

    // The peak touches 3 in one sample. Its own y is reported once, and the steps up to it and
    // down from it add no crossings.
    r = Ask(Request(3, 3.0, false));
    ASSERT_EQ(1, r.values.size());
    EXPECT_DOUBLE_EQ(30.0, r.values[0].ToDouble());

    // Nothing reaches 9, but the flags still tell that samples lie below it and none above.
    r = Ask(Request(1, 9.0, false));
    EXPECT_EQ(5, r.error);
    EXPECT_TRUE(r.dataBefore);
    EXPECT_FALSE(r.dataAfter);
}

// A sawtooth x = i % 8 over 250,000 samples (two block ends and fifty checks
// of the cancel flag fall inside pairs) asked for x = 3: each period gives the
// y of its sample at 3 (y = i) and the drop from 7 to 0 crosses 3 at 4/7 of
// the way. Every fiftieth period's sample at 7 has no y, so that drop is
// taken from 6 instead, halfway.
TEST_F(InterpolationTest, ALongScanFindsEveryCrossingAcrossBlocksAndChecks)
{
    constexpr int kSamples = 250000;
    constexpr int kPeriods = kSamples / 8;
    std::vector<double> x(kSamples);
    std::vector<double> y(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        x[i] = double(i % 8);
        // 400 samples are 50 periods, so the missing y falls on the sample at 7 of periods 0, 50,
        // 100 and so on.
        y[i] = i % 400 == 7 ? kNaN : double(i);
    }
    Fill(xs, x);
    Fill(ys, y);
    const ZData::ZInterpolatedValuesResultArgs r = Ask(Request(1, 3.0, false));
    ASSERT_EQ(0, r.error);
    // The last period's drop has no sample after it.
    ASSERT_EQ(2 * kPeriods - 1, r.values.size());
    for (int p = 0; p < kPeriods; ++p) {
        const int base = 8 * p;
        ASSERT_DOUBLE_EQ(base + 3.0, r.values[2 * p].ToDouble()) << "period " << p;
        if (p == kPeriods - 1)
            break;
        // From (7, base + 7) to (0, base + 8) the line meets 3 after 4/7 of a step. Without the
        // sample at 7 it runs from (6, base + 6) over two steps and meets 3 halfway, at base + 7.
        const double drop = p % 50 == 0 ? base + 7.0 : base + 7.0 + 4.0 / 7.0;
        ASSERT_NEAR(drop, r.values[2 * p + 1].ToDouble(), 1e-9) << "period " << p;
        // The drops are interpolated and carry the mark 0x100.
        EXPECT_TRUE(r.values[2 * p + 1].HasAttributes(0x100));
    }
    EXPECT_TRUE(r.dataBefore);
    EXPECT_TRUE(r.dataAfter);
}

TEST_F(InterpolationTest, ANewerRequestStopsARunningScanAndOnlyItIsReported)
{
    std::vector<double> x(200000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = double(i % 1000);
    Fill(xs, x);
    Fill(ys, x);
    QSemaphore reachedCheck;
    QSemaphore resume;
    std::atomic<int> firstChecks{0};
    std::atomic<bool> holdFirst{true};
    std::atomic<uint32_t> lastCheckOfFirst{0};
    // The first check parks the scan until the test releases it. The next check, from whichever
    // scan makes it, stores its count and switches the holding off. Had the first scan carried on,
    // that count would be above 5000.
    controller->SetScanCheckHook([&](uint32_t scanned) {
        if (holdFirst.load()) {
            lastCheckOfFirst = scanned;
            if (++firstChecks == 1) {
                reachedCheck.release();
                resume.acquire();
            } else {
                holdFirst = false;
            }
        }
    });
    controller->RequestInterpolation(Request(1, 500.5, false));
    // Waits with a limit, so a scan that never gets to its check fails the test instead of hanging
    // it.
    ASSERT_TRUE(reachedCheck.tryAcquire(1, 10000));
    // The first scan waits at its first check: a newer request arrives.
    InterpolationParameters pending;
    controller->RequestInterpolation(Request(1, 250.5, false));
    // While the worker is held in the old scan, the newer request can be read back as pending.
    ASSERT_TRUE(controller->GetPendingParameters(pending));
    EXPECT_DOUBLE_EQ(250.5, pending.xValue.ToDouble());
    resume.release();
    ASSERT_TRUE(WaitUntil([&] { return !results.received.empty(); }));
    // A report from the stopped scan would arrive late, so the queue is served a little longer
    // before counting.
    SpinEventLoop(50);
    ASSERT_EQ(1u, results.received.size()) << "the stopped scan reports nothing";
    EXPECT_DOUBLE_EQ(250.5, results.received[0].xValue.ToDouble());
    // Each rise through 250.5 and each fall from 999 to 0 is a crossing.
    EXPECT_EQ(200 + 199, results.received[0].values.size());
    EXPECT_LE(lastCheckOfFirst.load(), 5000u) << "the first scan stopped at its first check";
}

TEST_F(InterpolationTest, CancellingForAColumnWaitsUntilTheScanHasLeftIt)
{
    // Kept on the heap so that it can be deleted in the middle of the test and a later read would
    // touch freed memory.
    auto doomed = std::make_unique<FakeDataRead>();
    std::vector<double> x(300000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = double(i % 7);
    Fill(*doomed, x);
    Fill(ys, x);
    QSemaphore started;
    controller->SetScanCheckHook([&](uint32_t scanned) {
        // Signals without blocking, so the scan is still moving when the cancellation comes.
        if (scanned == 5000)
            started.release();
    });
    InterpolationParameters request = Request(1, 3.5, false);
    request.x = doomed.get();
    controller->RequestInterpolation(request);
    ASSERT_TRUE(started.tryAcquire(1, 10000));
    // Must not return before the scan has let go of the column, since the caller may delete it
    // straight afterwards.
    controller->CancelRequestFor(doomed.get());
    InterpolationParameters pending;
    EXPECT_FALSE(controller->GetPendingParameters(pending));
    // Nothing reads the column any more: deleting it is safe (ASan watches).
    doomed.reset();
    SpinEventLoop(50);
    EXPECT_TRUE(results.received.empty());
}

TEST_F(InterpolationTest, TheIdleEventFiresOnceFifteenSecondsAfterTheLastActivity)
{
    Fill(xs, {0, 1});
    Fill(ys, {0, 1});
    EXPECT_EQ(ZInterpolationController::NoDeadline, controller->GetDeadline());
    controller->CheckIdle();
    EXPECT_EQ(0, results.idle) << "no deadline, no idle";
    // A request answered at once counts as activity too and sets the deadline to 1000 + 15000 =
    // 16000.
    controller->RequestInterpolation(Request(1, 0.5, true));
    EXPECT_EQ(1000 + 15000, controller->GetDeadline());
    EXPECT_TRUE(controller->IsTimerActive());
    // One millisecond early must not fire, while reaching the deadline exactly must.
    now = 1000 + 14999;
    controller->CheckIdle();
    EXPECT_EQ(0, results.idle);
    now = 1000 + 15000;
    controller->CheckIdle();
    EXPECT_EQ(1, results.idle);
    EXPECT_FALSE(controller->IsTimerActive());
    EXPECT_EQ(ZInterpolationController::NoDeadline, controller->GetDeadline());
    // Firing cleared the deadline, so a much later check finds nothing due.
    now = 1000 + 60000;
    controller->CheckIdle();
    EXPECT_EQ(1, results.idle) << "once";

    // A cancellation arms the deadline again.
    controller->CancelRequest();
    // Counted from the clock at the time of the cancellation: 61000 + 15000 = 76000.
    EXPECT_EQ(60000 + 1000 + 15000, controller->GetDeadline());
}

TEST_F(InterpolationTest, DestroyingTheControllerDuringAScanJoinsTheWorker)
{
    // Every sample is 1, so a scan for 3 finds no crossing and has the whole column to go through.
    std::vector<double> x(400000, 1.0);
    Fill(xs, x);
    Fill(ys, x);
    QSemaphore started;
    controller->SetScanCheckHook([&](uint32_t scanned) {
        if (scanned == 5000)
            started.release();
    });
    controller->RequestInterpolation(Request(1, 3.0, false));
    ASSERT_TRUE(started.tryAcquire(1, 10000));
    // Ends the worker while the columns and the semaphore used by the hook are still alive.
    controller.reset();
    // Delivers whatever the worker may have posted before it ended, so that a late result would
    // show up here.
    QCoreApplication::processEvents();
    EXPECT_TRUE(results.received.empty()) << "a late result is dropped";
}

// The column of FakeDataRead handing its samples over split, as a data set
// or a bundle input over one does.
class SplitDataRead : public FakeDataRead
{
public:
    // Returning true says that this column supports split reads, even when the read itself fails:
    // a start past the end gives count 0 and InvalidIndex through error. count is the room on
    // entry and the number delivered on return, so asking for 5 from index 8 of 10 gives 2.
    bool ReadPlainValues(uint32_t first, uint32_t& count, double* out, uint32_t* flags, bool& plain,
                         DataError& error) const override
    {
        // The read is const in the interface, so the counter needs the cast.
        ++const_cast<SplitDataRead*>(this)->splitReads;
        plain = false;
        if (first >= uint32_t(values.size())) {
            count = 0;
            error = DataError::InvalidIndex;
            return true;
        }
        count = std::min<uint32_t>(count, uint32_t(values.size()) - first);
        plain = true;
        for (uint32_t i = 0; i < count; ++i) {
            // Takes the raw number and the flags apart, so marked, empty and imaginary samples can
            // be put together again without loss.
            out[i] = values[int(first + i)].GetRawValue();
            flags[i] = values[int(first + i)].GetFlags();
            // One sample with any other flags clears plain for the whole block.
            plain = plain && flags[i] == ZDataValue::Real;
        }
        error = DataError::NoError;
        return true;
    }
    int splitReads = 0;
};

// What a scan must report, sample by sample as the rules say: each valid
// sample at x gives its y and starts over; each valid pair on two sides
// gives the type's value.
InterpolationThreadCompletionArgs ExpectedScan(uint32_t type, const ZDataValue& xValue,
                                               const QVector<ZDataValue>& x, const QVector<ZDataValue>& y)
{
    InterpolationThreadCompletionArgs expected;
    const double target = xValue.ToDouble();
    bool havePrevious = false;
    int previousSide = 0;
    ZDataValue previousX, previousY;
    for (int i = 0; i < std::min(x.size(), y.size()); ++i) {
        // Skipping leaves the previous valid sample in place, so a pair may span a gap of unusable
        // ones.
        if (!IsInterpolationValueValid(x[i]) || !IsInterpolationValueValid(y[i]))
            continue;
        // Gives 0 for a sample within the tolerance of the target, otherwise the sign of the side
        // it lies on.
        const int side = CompareDoubles(x[i].ToDouble(), target, kInterpolationTolerance);
        expected.dataBefore |= side < 0;
        expected.dataAfter |= side > 0;
        if (side == 0) {
            expected.values.append(y[i]);
            // Forgetting the previous sample stops a rise such as 1, 2, 3 with target 2 from
            // counting twice, once for the hit and once for the pair around it.
            havePrevious = false;
            continue;
        }
        if (havePrevious && side != previousSide)
            expected.values.append(InterpolateByType(type, xValue, previousX, x[i], previousY, y[i]));
        // Updated on the same side as well, so a crossing is taken between the closest valid
        // samples and not from the start of a run.
        havePrevious = true;
        previousSide = side;
        previousX = x[i];
        previousY = y[i];
    }
    expected.error = expected.values.isEmpty() ? 5 : 0;
    return expected;
}

// Receives a worker's reports on the worker's thread; the test's thread
// takes them one at a time (a standard lock, so that the hand-over is seen by
// the thread checker too).
struct WorkerReports
{
    void OnDone(InterpolationThreadCompletionArgs args)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // There is one slot, so a second report would replace an untaken one. RunScan posts a
        // request and takes its report before the next is posted.
        last = args;
        ++waiting;
        arrived.notify_all();
    }
    bool Take(InterpolationThreadCompletionArgs& report)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers a report that came before the wait began as well as spurious
        // wake-ups. The time limit grows with the test time scale.
        if (!arrived.wait_for(lock, std::chrono::milliseconds(ScaledMs(10000)), [this] { return waiting > 0; }))
            return false;
        --waiting;
        report = last;
        return true;
    }
    std::mutex mutex;
    std::condition_variable arrived;
    InterpolationThreadCompletionArgs last;
    int waiting = 0;
};

// Runs one request straight through the worker, past the controller and its checks. The worker
// must be started and report into the same reports object, and both columns must live until the
// report is taken. On a time-out the test fails and a default report is returned.
InterpolationThreadCompletionArgs RunScan(ZInterpolationWorker& worker, WorkerReports& reports, uint32_t type,
                                          double target, ZData::IDataRead& x, ZData::IDataRead& y)
{
    InterpolationParameters request;
    request.type = type;
    request.x = &x;
    request.y = &y;
    request.xValue = V(target);
    request.xIsDataSet = request.yIsDataSet = true;
    worker.Post(request);
    InterpolationThreadCompletionArgs report;
    EXPECT_TRUE(reports.Take(report));
    return report;
}

void ExpectSameReport(const InterpolationThreadCompletionArgs& expected,
                      const InterpolationThreadCompletionArgs& actual, const std::string& name)
{
    EXPECT_EQ(expected.error, actual.error) << name;
    EXPECT_EQ(expected.dataBefore, actual.dataBefore) << name;
    EXPECT_EQ(expected.dataAfter, actual.dataAfter) << name;
    // Stops here on a different size, since the loop below indexes both lists.
    ASSERT_EQ(expected.values.size(), actual.values.size()) << name;
    for (int i = 0; i < expected.values.size(); ++i) {
        const double e = expected.values[i].GetRawValue();
        const double a = actual.values[i].GetRawValue();
        ASSERT_EQ(expected.values[i].GetFlags(), actual.values[i].GetFlags()) << name << ", value " << i;
        // Compares the bits, so even a last-digit difference between the fast and the plain
        // arithmetic is noticed.
        ASSERT_TRUE(std::memcmp(&e, &a, sizeof e) == 0) << name << ", value " << i << ": " << e << " " << a;
    }
}

// Columns of several blocks around a target: runs that cross it inside and
// at the ends of the scan's groups of samples, samples on it and within its
// tolerance, NaN in x or y, and a stretch of marked, empty, imaginary and
// excluded samples. Both ways a column hands its samples over (split and as
// records) give what the rules give, for every type.
TEST(InterpolationWorkerScan, SplitAndRecordReadsGiveTheRulesValuesForEveryType)
{
    // Three full blocks and a partial one, so the scan also meets a short last read.
    constexpr int kSamples = 3 * int(ZInterpolationWorker::BlockSize) + 777;
    constexpr double kTarget = 0.25;
    // The fixed seed gives the same columns in every run, so a failure can be repeated.
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    QVector<ZDataValue> x, y;
    double position = 0.0;
    for (int i = 0; i < kSamples; ++i) {
        // Long runs on one side, broken by swings across the target.
        if (u(random) < 0.02)
            position = position < kTarget ? kTarget + u(random) : kTarget - u(random);
        double value = position + 0.001 * u(random);
        // One draw decides the sample's kind. The ranges do not overlap, so a sample is on the
        // target, within tolerance of it, without x or without y, but not two of these at once.
        const double pick = u(random);
        if (pick < 0.003)
            value = kTarget;
        else if (pick < 0.006)
            value = kTarget + 4e-10;
        x.append(V(pick > 0.995 ? kNaN : value));
        y.append(V(pick > 0.01 && pick < 0.015 ? kNaN : double(i)));
    }
    // A stretch inside the second block with samples of every kind.
    const ZDataValue odd[] = {ZDataValue(),
                              ZDataValue::MakeImaginary(0.1),
                              ZDataValue(0x20000, 0.9),
                              ZDataValue(0x10000000, 0.9),
                              ZDataValue(0x200, 0.9),
                              ZDataValue(0x800, 0.1)};
    // i / 7 grows by one per step, so both columns go through all six kinds. The offset of 3 keeps
    // an odd x and an odd y from meeting in one sample, so each is tested against an ordinary
    // partner.
    for (int i = 5000; i < 5600; i += 7) {
        x[i] = odd[(i / 7) % 6];
        y[i + 3] = odd[(i / 7 + 2) % 6];
    }

    SplitDataRead splitX, splitY;
    FakeDataRead recordX, recordY;
    splitX.values = recordX.values = x;
    splitY.values = recordY.values = y;
    WorkerReports reports;
    ZInterpolationWorker worker;
    // Set before the thread starts, so that the first report already has somewhere to go.
    worker.SetCompletionCallback(
        std::make_unique<ZThreadCompletionCallback<InterpolationThreadCompletionArgs>>(
            &reports, &WorkerReports::OnDone));
    worker.start();
    for (uint32_t type = 1; type <= 4; ++type) {
        const InterpolationThreadCompletionArgs expected = ExpectedScan(type, V(kTarget), x, y);
        // Guards against columns that hardly cross the target, with which the comparisons would
        // prove little.
        ASSERT_GT(expected.values.size(), 100) << "the columns cross the target often";
        ExpectSameReport(expected, RunScan(worker, reports, type, kTarget, splitX, splitY),
                         "split, type " + std::to_string(type));
        ExpectSameReport(expected, RunScan(worker, reports, type, kTarget, recordX, recordY),
                         "records, type " + std::to_string(type));
        // Mixing the two ways checks that the scan decides for x and y separately.
        ExpectSameReport(expected, RunScan(worker, reports, type, kTarget, splitX, recordY),
                         "split x, records y, type " + std::to_string(type));
    }
    // Shows that the split road was really taken; equal results alone would not tell.
    EXPECT_GT(splitX.splitReads, 0);
    EXPECT_EQ(0, splitX.blockReads) << "a column that splits is not read as records";
    // The thread has to end before its object is destroyed, as Qt aborts on destroying a running
    // QThread.
    worker.Quit();
    worker.wait();
}

// Data sets hand their samples over split to the scan.
TEST(InterpolationWorkerScan, ScansDataSetsThroughTheirSplitReads)
{
    // Declared first, so it outlives the data sets made below.
    ScopedStagingFolder staging;
    // Builds a data set from two caches, the positions 0, 1, 2 and so on as index and the given
    // numbers as values.
    auto dataSet = [](const std::vector<double>& values) {
        std::vector<double> index(values.size());
        for (size_t i = 0; i < index.size(); ++i)
            index[i] = double(i);
        auto store = [](const std::vector<double>& v) {
            auto cache = std::make_unique<ZDataCache>();
            cache->AppendDoubles(v.data(), v.data() + v.size(), uint32_t(v.size()), 1, 0);
            return cache;
        };
        return std::make_unique<ZDataSet>(QUuid::createUuid(), 0, 0xFFF, false, 0, store(index),
                                          store(values), nullptr);
    };
    const auto xs = dataSet({0, 1, 2, 3, 2, 1, 0, 1, 2});
    const auto ys = dataSet({0, 10, 20, 30, 40, 50, 60, 70, 80});
    uint32_t count = 9;
    double values[9];
    // flags, plain and error start out different from a good answer where they can, so the checks
    // below prove that the read wrote plain and error.
    uint32_t flags[9];
    bool plain = false;
    ZData::DataError error = ZData::DataError::InvalidIndex;
    // Called through the const interface, the way a reader that knows just IDataRead would reach
    // it.
    ASSERT_TRUE(
        static_cast<const ZData::IDataRead&>(*xs).ReadPlainValues(0, count, values, flags, plain, error));
    EXPECT_EQ(ZData::DataError::NoError, error);
    EXPECT_EQ(9u, count);
    EXPECT_TRUE(plain);

    WorkerReports reports;
    ZInterpolationWorker worker;
    worker.SetCompletionCallback(
        std::make_unique<ZThreadCompletionCallback<InterpolationThreadCompletionArgs>>(
            &reports, &WorkerReports::OnDone));
    worker.start();
    // The same samples as in AScanGivesOneValuePerCrossing, so real data sets must give the same
    // three values.
    const InterpolationThreadCompletionArgs r = RunScan(worker, reports, 1, 1.5, *xs, *ys);
    // Stopped before the checks, because a failing ASSERT leaves the function and would destroy a
    // thread that is still running.
    worker.Quit();
    worker.wait();
    ASSERT_EQ(3, r.values.size());
    EXPECT_DOUBLE_EQ(15.0, r.values[0].ToDouble());
    EXPECT_DOUBLE_EQ(45.0, r.values[1].ToDouble());
    EXPECT_DOUBLE_EQ(75.0, r.values[2].ToDouble());
}

} // namespace
