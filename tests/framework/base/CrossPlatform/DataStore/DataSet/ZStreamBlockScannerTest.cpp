/*
 * Feeds blocks of time and value records to ZStreamBlockScanner and checks which records it lets
 * through. Records() lays out the stream, the scanner gets an offset, the newest time so far and a
 * stop value, and TakeStreamBlockByRuns turns its runs into taken indices, a new newest time and a
 * stop flag. A table fixes the rules case by case, further tests call the scanner's checks
 * directly, and a random test compares the runs with ReadStreamBlockOneByOne. A newest time of NaN
 * stands for a stream that has no earlier record.
 */
#include "DataStore/DataSet/ZStreamBlockScanner.h"
#include "DataStoreTestValues.h"
#include "support/StreamScanReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using BlockRun = ZStreamBlockScanner::Run;

using storagetest::kNaN;
const double kTolerance = ZStreamBlockScanner::Tolerance;

// Stream records for the times: each time followed by a value.
std::vector<double> Records(const std::vector<double>& times)
{
    // Record i has its time at index 2 * i and its value at 2 * i + 1, so the times {0.1, 0.2}
    // become 0.1, 100, 0.2, 101.
    std::vector<double> records;
    for (size_t i = 0; i < times.size(); ++i) {
        records.push_back(times[i]);
        records.push_back(100.0 + double(i));
    }
    return records;
}

bool SameTime(double a, double b)
{
    // NaN never equals itself, yet two NaNs must match here because a scan that takes nothing can
    // leave the newest time at NaN. With just one NaN the comparison is false. The limit of 1e-12
    // still tells 0.3 from 0.3 - 5e-10, a step the table relies on.
    return (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) <= 1e-12;
}

// The times are as they stand in the stream, while newest, stop and lastTaken include the offset:
// 0.3 with offset 1.0 gives a lastTaken of 1.3. When nothing is taken, lastTaken equals newest.
struct ScanCase
{
    const char* name;
    std::vector<double> times;
    double offset;
    double newest;
    double stop;
    std::vector<int32_t> taken;
    double lastTaken;
    bool stopReached;
};

std::ostream& operator<<(std::ostream& out, const ScanCase& c)
{
    return out << c.name;
}

const ScanCase kScanCases[] = {
    {"AFirstBlockIsTakenWhole", {0.0, 0.1, 0.2, 0.3}, 0.0, kNaN, 10.0, {0, 1, 2, 3}, 0.3, false},
    {"ABlockAfterTheNewestTimeIsTakenWhole", {0.5, 0.6}, 0.0, 0.4, 10.0, {0, 1}, 0.6, false},
    {"LeadingRepeatsOfAnEarlierBlockAreSkipped", {0.1, 0.2, 0.3, 0.4}, 0.0, 0.2, 10.0, {2, 3}, 0.4, false},
    {"ATimeWithinTheToleranceOfTheNewestIsARepeat", {0.2 + 5e-10, 0.3}, 0.0, 0.2, 10.0, {1}, 0.3, false},
    {"AStepBackDropsOnlyThatRecord", {0.1, 0.2, 0.15, 0.3}, 0.0, kNaN, 10.0, {0, 1, 3}, 0.3, false},
    {"ARepeatedTimeDropsOnlyThatRecord", {0.1, 0.2, 0.2, 0.3}, 0.0, kNaN, 10.0, {0, 1, 3}, 0.3, false},
    {"RecordsBehindAJumpAheadAreDropped", {0.1, 0.5, 0.2, 0.3, 0.6}, 0.0, kNaN, 10.0, {0, 1, 4}, 0.6, false},
    {"ALeadingTimeThatIsNotANumberIsSkipped", {kNaN, 0.1, 0.2}, 0.0, kNaN, 10.0, {1, 2}, 0.2, false},
    {"ATimeThatIsNotANumberDropsOnlyThatRecord", {0.1, kNaN, 0.3}, 0.0, kNaN, 10.0, {0, 2}, 0.3, false},
    {"SeveralBadRecordsInARow", {0.1, kNaN, 0.05, 0.1, 0.2, kNaN}, 0.0, kNaN, 10.0, {0, 4}, 0.2, false},
    {"TheRecordAtTheStopValueIsTheLastOneTaken", {0.1, 0.2, 0.3, 0.4}, 0.0, kNaN, 0.3, {0, 1, 2}, 0.3, true},
    {"ABadRecordBeforeTheStopValue", {0.1, 0.1, 0.3, 0.4}, 0.0, kNaN, 0.3, {0, 2}, 0.3, true},
    {"ARecordWithinToleranceOfTheStopReachesIt", {0.3 - 5e-10, 0.4}, 0.0, kNaN, 0.3, {0}, 0.3 - 5e-10, true},
    {"ARecordPastTheStopValueEndsTheBlock", {0.1, 0.5, 0.2}, 0.0, kNaN, 0.3, {0}, 0.1, false},
    {"AFirstRecordPastTheStopValueTakesNothing", {0.5, 0.6}, 0.0, kNaN, 0.3, {}, kNaN, false},
    {"TimesAreComparedMovedByTheOffset", {0.1, 0.2, 0.3}, 1.0, 1.2, 10.0, {2}, 1.3, false},
    {"AnEmptyBlockTakesNothingAndKeepsTheNewestTime", {}, 0.0, 0.7, 10.0, {}, 0.7, false},
};

class StreamBlockScanCases : public ::testing::TestWithParam<ScanCase>
{
};

} // namespace

TEST_P(StreamBlockScanCases, TakesExactlyTheRecordsThatFollowInOrder)
{
    const ScanCase& c = GetParam();
    const std::vector<double> records = Records(c.times);
    const ZStreamBlockScanner scanner(c.offset, c.newest, c.stop);
    const StreamBlockTaking taking =
        TakeStreamBlockByRuns(scanner, records.data(), int32_t(c.times.size()), c.newest);
    EXPECT_EQ(taking.taken, c.taken);
    EXPECT_TRUE(SameTime(taking.newest, c.lastTaken)) << taking.newest;
    EXPECT_EQ(taking.stopReached, c.stopReached);
}

// The case names become parts of the test names, so they must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Blocks, StreamBlockScanCases, ::testing::ValuesIn(kScanCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every block length around the two-gaps-a-step stride, with one step back at
// every position: the checks without branches must see it wherever it lies.
TEST(StreamBlockScannerTest, OrderCheckFindsAStepBackAtEveryPositionOfEveryLength)
{
    for (int length = 1; length <= 17; ++length) {
        std::vector<double> times;
        for (int i = 0; i < length; ++i)
            times.push_back(0.5 + i * 0.01);
        // With no newest time and a stop far above the last time of 0.66, nothing but the order
        // inside the block can make a check fail.
        const ZStreamBlockScanner scanner(0.0, kNaN, 10.0);
        std::vector<double> records = Records(times);
        EXPECT_TRUE(scanner.RisesThroughout(records.data(), length)) << length;
        EXPECT_TRUE(scanner.FollowsAndEndsBeforeStop(records.data(), length)) << length;
        for (int back = 1; back < length; ++back) {
            records = Records(times);
            // The changed time is still half a tolerance above the one before it, so a plain
            // greater-than test would let it pass; it has to count as a repeat.
            records[2 * back] = records[2 * (back - 1)] + kTolerance / 2;
            EXPECT_FALSE(scanner.RisesThroughout(records.data(), length)) << length << " back at " << back;
            // The run ends at the first bad record. With back = 3, records 0 to 2 are counted and
            // next is 3, the index of the bad record itself.
            const BlockRun run = scanner.Scan(records.data(), length);
            EXPECT_EQ(run.counted, uint32_t(back)) << length << " back at " << back;
            EXPECT_EQ(run.next, back) << length << " back at " << back;
        }
    }
}

TEST(StreamBlockScannerTest, UsualBlockMustFollowTheNewestTimeAndEndBelowTheStopValue)
{
    const std::vector<double> records = Records({1.0, 2.0, 3.0});
    EXPECT_TRUE(ZStreamBlockScanner(0.0, 0.5, 4.0).FollowsAndEndsBeforeStop(records.data(), 3));
    // A first time equal to the newest one, or within the tolerance above it, is a repeat and does
    // not follow it.
    EXPECT_FALSE(ZStreamBlockScanner(0.0, 1.0, 4.0).FollowsAndEndsBeforeStop(records.data(), 3));
    EXPECT_FALSE(
        ZStreamBlockScanner(0.0, 1.0 - kTolerance / 2, 4.0).FollowsAndEndsBeforeStop(records.data(), 3));
    // Ending on the stop value, or less than the tolerance below it, is not ending before it, so
    // such a block is no usual block.
    EXPECT_FALSE(ZStreamBlockScanner(0.0, 0.5, 3.0).FollowsAndEndsBeforeStop(records.data(), 3));
    EXPECT_FALSE(
        ZStreamBlockScanner(0.0, kNaN, 3.0 + kTolerance / 2).FollowsAndEndsBeforeStop(records.data(), 3));
    // The offset turns 1, 2, 3 into -1, 0, 1, and the last one meets the stop value of 1.
    EXPECT_FALSE(ZStreamBlockScanner(-2.0, kNaN, 1.0).FollowsAndEndsBeforeStop(records.data(), 3));
    const std::vector<double> notANumber = Records({kNaN, 2.0});
    EXPECT_FALSE(ZStreamBlockScanner(0.0, kNaN, 4.0).FollowsAndEndsBeforeStop(notANumber.data(), 2));
}

TEST(StreamBlockScannerTest, TimesCompareWithinTheTolerance)
{
    EXPECT_EQ(ZStreamBlockScanner::CompareTimes(1.0, 1.0 + kTolerance / 2), 0);
    EXPECT_EQ(ZStreamBlockScanner::CompareTimes(1.0, 1.0 + 2 * kTolerance), -1);
    EXPECT_EQ(ZStreamBlockScanner::CompareTimes(1.0 + 2 * kTolerance, 1.0), 1);
    const double infinity = std::numeric_limits<double>::infinity();
    // Infinity minus infinity is NaN, so a comparison by difference alone would not find these two
    // equal.
    EXPECT_EQ(ZStreamBlockScanner::CompareTimes(infinity, infinity), 0);
}

// Random blocks of near repeats, steps back, gaps of about the tolerance and
// times that are not numbers: the runs agree with reading record by record.
TEST(StreamBlockScannerTest, ScanAgreesWithReadingTheRecordsOneByOne)
{
    // The fixed seed makes a failing round repeatable with the same standard library; the
    // distributions may give other numbers in another one.
    std::mt19937 random(20240611);
    const double jitters[] = {0.0, kTolerance / 2, -kTolerance / 2, 2 * kTolerance, -2 * kTolerance};
    std::uniform_int_distribution<int> length(0, 12);
    std::uniform_int_distribution<int> pick(0, 19);
    for (int round = 0; round < 20000; ++round) {
        const int total = length(random);
        std::vector<double> times;
        double time = 1.0;
        for (int i = 0; i < total; ++i) {
            const int what = pick(random);
            if (what == 0)
                times.push_back(kNaN);
            else if (what == 1)
                times.push_back(time - 0.05); // a step back
            else
                times.push_back(time + jitters[what % 5]);
            // A pick of 2 holds the base time still, so the next record is built on the same time
            // and often comes out as a near repeat.
            time += what == 2 ? 0.0 : 0.01;
        }
        const double offset = pick(random) < 5 ? 0.25 : 0.0;
        // Newest and stop include the offset, as the scanner expects. Newest falls on one of the
        // first four base times and stop on one of fourteen, so both often lie inside a block of
        // up to twelve records.
        const double newest = pick(random) < 10 ? kNaN : 1.0 + offset + 0.01 * (pick(random) % 4);
        const double stop = pick(random) < 10 ? 1e300 : 1.0 + offset + 0.01 * (pick(random) % 14);
        const std::vector<double> records = Records(times);
        const StreamBlockTaking expected =
            ReadStreamBlockOneByOne(records.data(), total, 2, offset, newest, stop);
        const StreamBlockTaking taking =
            TakeStreamBlockByRuns(ZStreamBlockScanner(offset, newest, stop), records.data(), total, newest);
        ASSERT_EQ(taking.taken, expected.taken) << "round " << round;
        ASSERT_TRUE(SameTime(taking.newest, expected.newest)) << "round " << round;
        ASSERT_EQ(taking.stopReached, expected.stopReached) << "round " << round;
    }
}
