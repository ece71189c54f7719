/*
 * Drives the clock timer with a hand-moved clock, so that the samples it appends can be compared
 * exactly with a computed grid. In the fixture a test starts a run, then moves the clock and
 * ticks, and after each step compares the recording data set with the grid. Column() dereferences
 * that data set, so StartRun has to come first and the run must still be recording. The tests
 * outside the fixture move no clock: they cover the tick interval, data sets of fixed length,
 * refused periods and the XML form.
 */
#include "DataSources/Timers/ZClockTimerMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "fakes/FakeMonotonicClock.h"
#include "framework/base/CrossPlatform/DataSources/TimerTestValues.h"

#include <QDomDocument>
#include <QDomElement>
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace {

const double kInf = std::numeric_limits<double>::infinity();


// k x period for k = 0 .. count - 1, as the column should hold them.
std::vector<double> Grid(uint32_t count, double period, double start = 0.0)
{
    std::vector<double> out;
    // Each value is computed from k itself rather than by adding the period again and again, so
    // rounding errors do not build up over a long column.
    for (uint32_t k = 0; k < count; ++k)
        out.push_back(start + double(k) * period);
    return out;
}

void ExpectGrid(const ZDataSet& dataSet, uint32_t count, double period, double start = 0.0)
{
    // A failed read comes back from Values as an empty vector and so shows up below as a size
    // mismatch. The size check also guards the indexing; when it fails it leaves only this helper,
    // and the calling test goes on.
    const std::vector<double> actual = Values(dataSet);
    const std::vector<double> expected = Grid(count, period, start);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-9) << "sample " << i;
}

} // namespace

// A clock column that follows runs, on a clock the test moves.
class ClockTimerTest : public ::testing::Test
{
protected:
    // Takes a positive, finite period: SetPeriod refuses anything else, and the helper then
    // returns before the recording begins. The run id given here becomes the id of the recording
    // data set.
    void StartRun(double period)
    {
        ASSERT_TRUE(m_clockTimer.SetPeriod(period));
        m_clockTimer.BeginRecording(m_runId, kRunGroup, 1, kContinuous, 0.0, false, DBL_MAX, true);
        ASSERT_NE(m_clockTimer.GetRecordingDataSet(), nullptr);
    }
    // Moves the clock and lets the timer tick.
    void TickAfter(double ms)
    {
        // The clock moves before the tick, so the tick already sees the new time. A negative step
        // turns the time source back.
        m_clock.AdvanceMs(ms);
        m_clockTimer.Tick();
    }
    ZDataSet& Column() { return *m_clockTimer.GetRecordingDataSet(); }

    // Declared before the timer, which keeps a pointer to it: members are destroyed in reverse
    // order, so the clock outlives its user.
    FakeMonotonicClock m_clock;
    ZClockTimerMeasurement m_clockTimer{QUuid::createUuid(), true, false};
    QUuid m_runId = QUuid::createUuid();

    // The fake clock goes in before any run begins, so a run's reference time and its ticks come
    // from the same source.
    void SetUp() override { m_clockTimer.SetTimeSource(&m_clock); }
};

TEST(ClockTimerIntervalTest, IntervalIsThePeriodInMillisecondsButNeverBelowFiftyOrPastTheTimersRange)
{
    // Fractions are not simply cut off: 1.0005 s is 1000.5 ms and gives 1001. The result then
    // stays between 50 and INT_MAX, so 0.02 s (20 ms) gives 50 and 1e12 s gives INT_MAX. Infinity
    // counts as unusable and gets the lower bound, not the upper one.
    const struct
    {
        double period;
        int interval;
    } cases[] = {{0.1, 100},
                 {0.02, 50},
                 {0.05, 50},
                 {0.0495, 50},
                 {0.5, 500},
                 {1.0005, 1001},
                 {1e12, INT_MAX},
                 // Unusable periods never reach the timer as such.
                 {0.0, 50},
                 {-1.0, 50},
                 {kNaN, 50},
                 {kInf, 50}};
    for (const auto& c : cases)
        EXPECT_EQ(ZClockTimerBase::IntervalForPeriod(c.period), c.interval) << c.period;
}

TEST_F(ClockTimerTest, RecordingStartsTheClockAtThePeriodsInterval)
{
    StartRun(0.1);
    EXPECT_TRUE(m_clockTimer.IsRunning());
    EXPECT_TRUE(m_clockTimer.IsClockActive());
    EXPECT_EQ(m_clockTimer.GetClockInterval(), 100);
    EXPECT_EQ(Column().GetDataSetID(), m_runId);
    m_clockTimer.ClearRecordingState(DBL_MAX);
    EXPECT_FALSE(m_clockTimer.IsClockActive());
    EXPECT_EQ(m_clockTimer.GetRecordingDataSet(), nullptr);
}

TEST_F(ClockTimerTest, FirstTickAppendsTheStartAndOnePeriodLaterThenOneSampleATick)
{
    StartRun(0.1);
    // The reference lies one period before the start, so 100 ms after it 200 ms have passed: two
    // periods, hence the samples 0.0 and 0.1.
    TickAfter(100);
    ExpectGrid(Column(), 2, 0.1);
    TickAfter(100);
    ExpectGrid(Column(), 3, 0.1);
    // Less than a period since the last one counted: nothing.
    TickAfter(60);
    ExpectGrid(Column(), 3, 0.1);
    // The 60 ms of the tick before are not lost. The reference moves only by whole periods, so 60
    // + 40 ms complete the next one.
    TickAfter(40);
    ExpectGrid(Column(), 4, 0.1);
}

TEST_F(ClockTimerTest, ShortPeriodAppendsSeveralSamplesATick)
{
    StartRun(0.02);
    // The period is 20 ms but the timer ticks no faster than every 50 ms, so one tick has to
    // append several samples. Counting from one period before the start, 70 / 20 gives 3, 120 / 20
    // gives 6 and 170 / 20 gives 8.
    EXPECT_EQ(m_clockTimer.GetClockInterval(), 50);
    // The column shows the elapsed time on its grid: 50 ms after the start,
    // 0.00 to 0.04; then two or three samples a tick.
    TickAfter(50);
    ExpectGrid(Column(), 3, 0.02);
    TickAfter(50);
    ExpectGrid(Column(), 6, 0.02);
    TickAfter(50);
    ExpectGrid(Column(), 8, 0.02);
}

// Whatever the ticks' rhythm (late, early, a stall of seconds), the column
// holds exactly one sample per whole period elapsed since the start, and the
// reference advances by exactly the periods counted.
TEST_F(ClockTimerTest, StallsCatchUpExactlyWithoutLosingOrAddingSamples)
{
    StartRun(0.05);
    const qint64 startReference = m_clockTimer.GetReferenceTime();
    const double steps[] = {50, 73, 12, 49, 5000, 51, 1, 999, 50, 3.5};
    double elapsed = 50.0; // the reference starts one interval back
    for (double step : steps) {
        TickAfter(step);
        elapsed += step;
        // The inner floor drops fractions of a millisecond, the outer one counts whole periods.
        // After the 5000 ms stall, for example, elapsed is 5234, which makes 104 samples; the 51
        // ms that follow make it 5285 and 105.
        const uint32_t periods = uint32_t(std::floor(std::floor(elapsed) / 50.0));
        ExpectGrid(Column(), periods, 0.05);
        EXPECT_EQ(m_clockTimer.GetReferenceTime(), startReference + qint64(periods) * 50) << elapsed;
    }
}

// The product's clock is monotonic, but a time source that steps back (as a
// wall clock set back would) only makes the ticks wait: nothing is appended
// or removed, and the count resumes where it was.
TEST_F(ClockTimerTest, TimeSourceSteppingBackAppendsNothingUntilItHasCaughtUp)
{
    StartRun(0.1);
    TickAfter(300);
    ExpectGrid(Column(), 4, 0.1);
    TickAfter(-3000);
    ExpectGrid(Column(), 4, 0.1);
    // The clock now stands at 300 - 3000 + 2999 = 299 ms, just short of the last sample. The next
    // 101 ms bring it to 400, where sample 0.4 is due.
    TickAfter(2999);
    ExpectGrid(Column(), 4, 0.1);
    TickAfter(101);
    ExpectGrid(Column(), 5, 0.1);
}

TEST_F(ClockTimerTest, TenSecondsAtFiftyMillisecondsHoldTwoHundredAndOneSamples)
{
    StartRun(0.05);
    // 10 s after the first sample, ticked at an uneven pace.
    for (int i = 0; i < 180; ++i)
        TickAfter(i % 3 == 0 ? 61 : 47);
    // The loop has used 60 x 61 + 120 x 47 = 9300 ms, so this last tick adds the missing 700. At
    // 50 ms a sample, 10 s are 200 periods, plus the sample at 0.
    TickAfter(10000 - (60 * 61 + 120 * 47));
    ExpectGrid(Column(), 201, 0.05);
}

TEST_F(ClockTimerTest, TickWithoutARecordingOrAfterItAppendsNothing)
{
    m_clock.AdvanceMs(500);
    // OnTick is called directly as well, so the check covers the tick's own handling of a missing
    // recording and not just what Tick does.
    m_clockTimer.OnTick(m_clockTimer.GetNowMs());
    EXPECT_EQ(m_clockTimer.CountDataSets(ZData::IDataMeasurement::AllDataSets), 0);
    StartRun(0.1);
    TickAfter(100);
    // Taken while the run still records: after ClearRecordingState GetRecordingDataSet returns
    // null, though the timer still holds the finished data set.
    ZDataSet& column = Column();
    m_clockTimer.ClearRecordingState(DBL_MAX);
    TickAfter(1000);
    m_clockTimer.OnTick(m_clockTimer.GetNowMs());
    ExpectGrid(column, 2, 0.1);
}

TEST_F(ClockTimerTest, DisabledClockMovesOnlyThroughTheCurrentTime)
{
    m_clockTimer.SetClockEnabled(false);
    StartRun(0.1);
    EXPECT_FALSE(m_clockTimer.IsClockActive());
    m_clockTimer.SetCurrentTime(ZDataValue(0.3), false);
    ExpectGrid(Column(), 4, 0.1);
}

TEST_F(ClockTimerTest, SettingAnEarlierTimeTruncatesOrHoldsTheClockBack)
{
    StartRun(0.1);
    m_clockTimer.SetCurrentTime(ZDataValue(1.0), false);
    ExpectGrid(Column(), 11, 0.1);

    // Without truncation nothing goes, and the ticks wait until the clock
    // has passed the last value again.
    m_clockTimer.SetCurrentTime(ZDataValue(0.5), false);
    ExpectGrid(Column(), 11, 0.1);
    // 0.5 s plus 400 ms is 0.9 s, still below the last value of 1.0, so nothing is due yet.
    TickAfter(400);
    ExpectGrid(Column(), 11, 0.1);

    // With truncation the samples after 0.5 go, which leaves 0.0 to 0.5, and the next period
    // appends 0.6 at once.
    m_clockTimer.SetCurrentTime(ZDataValue(0.5), true);
    ExpectGrid(Column(), 6, 0.1);
    TickAfter(100);
    ExpectGrid(Column(), 7, 0.1);
}

TEST_F(ClockTimerTest, ClockThatDoesNotFollowRunsIgnoresRecordings)
{
    // The two flags are whether the clock follows runs and whether it makes data sets of fixed
    // length. The fixture's clock has them the other way round, so below it refuses
    // AddTimerDataSet and leaves the id null.
    ZClockTimerMeasurement standalone(QUuid::createUuid(), false, true);
    standalone.SetTimeSource(&m_clock);
    standalone.BeginRecording(m_runId, kRunGroup, 1, kContinuous, 0.0, false, DBL_MAX, true);
    EXPECT_FALSE(standalone.IsRunning());
    EXPECT_EQ(standalone.GetRecordingDataSet(), nullptr);
    EXPECT_EQ(standalone.CountDataSets(ZData::IDataMeasurement::AllDataSets), 0);

    QUuid id;
    m_clockTimer.AddTimerDataSet(id, QStringLiteral("Set #%1"), 10.0);
    EXPECT_TRUE(id.isNull());
    EXPECT_EQ(m_clockTimer.CountDataSets(ZData::IDataMeasurement::AllDataSets), 0);
}

TEST(ClockTimerDataSetTest, FixedLengthDataSetsHoldOneSamplePerPeriodOfTheirLength)
{
    ZClockTimerMeasurement clockTimer(QUuid::createUuid(), false, true);
    ASSERT_TRUE(clockTimer.SetPeriod(0.05));
    QUuid first, second, empty;
    clockTimer.AddTimerDataSet(first, QStringLiteral("Set #%1"), 10.0);
    clockTimer.AddTimerDataSet(second, QStringLiteral("Set #%1"), 2.5);
    // Without a length the data set still gets its first sample, at 0, and takes a group number of
    // its own, which is why the next number is 4.
    clockTimer.AddTimerDataSet(empty, QString());
    ZDataSet* ten = clockTimer.GetDataSet(first);
    ASSERT_NE(ten, nullptr);
    ExpectGrid(*ten, 201, 0.05);
    EXPECT_EQ(ten->GetName(), QStringLiteral("Set #1"));
    EXPECT_EQ(ten->GetDataGroupNumber(), 1u);
    ASSERT_NE(clockTimer.GetDataSet(second), nullptr);
    ExpectGrid(*clockTimer.GetDataSet(second), 51, 0.05);
    EXPECT_EQ(clockTimer.GetDataSet(second)->GetName(), QStringLiteral("Set #2"));
    ASSERT_NE(clockTimer.GetDataSet(empty), nullptr);
    ExpectGrid(*clockTimer.GetDataSet(empty), 1, 0.05);
    EXPECT_EQ(clockTimer.GetNextGroupNumber(), 4);

    // A new period keeps the length at the new spacing.
    ASSERT_TRUE(clockTimer.SetPeriod(0.1));
    // The lengths of 10 s and 2.5 s stay, so the counts become 10 / 0.1 + 1 = 101 and 2.5 / 0.1 +
    // 1 = 26.
    ExpectGrid(*clockTimer.GetDataSet(first), 101, 0.1);
    ExpectGrid(*clockTimer.GetDataSet(second), 26, 0.1);
}

TEST(ClockTimerDataSetTest, UnusableLengthMakesNoDataSet)
{
    ZClockTimerMeasurement clockTimer(QUuid::createUuid(), false, true);
    ASSERT_TRUE(clockTimer.SetPeriod(0.05));
    // 1e300 is finite and positive but still refused: at 0.05 s a sample it would need far more
    // samples than a 32-bit count can hold.
    for (double length : {-1.0, kNaN, kInf, 1e300}) {
        QUuid id;
        clockTimer.AddTimerDataSet(id, QStringLiteral("Set #%1"), length);
        EXPECT_TRUE(id.isNull()) << length;
    }
    EXPECT_EQ(clockTimer.CountDataSets(ZData::IDataMeasurement::AllDataSets), 0);
}

TEST(ClockTimerPeriodTest, PeriodThatIsNotAPositiveNumberIsRefusedAndTheClockKeepsItsOwn)
{
    ZClockTimerMeasurement clockTimer(QUuid::createUuid(), true, false);
    for (double period : {0.0, -0.05, kNaN, kInf, -kInf}) {
        EXPECT_FALSE(clockTimer.SetPeriod(period)) << period;
        EXPECT_EQ(clockTimer.GetPeriod(), 0.1);
    }
}

// "Period" is seconds with "PeriodIsDouble" and integer milliseconds without;
// a period that does not read as a positive number leaves the clock's own.
TEST(ClockTimerXmlTest, LoadsThePeriodInEitherFormAndIgnoresUnusableOnes)
{
    // An expected 0.1 is the period a new clock starts with, so those rows show that the attribute
    // was ignored. "0.25" without the flag is one of them, because the millisecond form takes
    // integers only.
    const struct
    {
        const char* periodIsDouble; // null: absent
        const char* period;
        double expected;
    } cases[] = {
        {nullptr, "250", 0.25}, {"FALSE", "50", 0.05},   {"TRUE", "0.02", 0.02}, {"1", "0.5", 0.5},
        {"TRUE", "0", 0.1},     {"TRUE", "abc", 0.1},    {"TRUE", "-1", 0.1},    {"TRUE", "nan", 0.1},
        {"TRUE", "inf", 0.1},   {nullptr, "0", 0.1},     {nullptr, "abc", 0.1},  {nullptr, "-250", 0.1},
        {nullptr, "0.25", 0.1}, {nullptr, nullptr, 0.1},
    };
    for (const auto& c : cases) {
        ZClockTimerMeasurement clockTimer(QUuid::createUuid(), true, false);
        QDomDocument document;
        QDomElement element = document.createElement(QStringLiteral("DataSource"));
        if (c.periodIsDouble)
            element.setAttribute(QStringLiteral("PeriodIsDouble"), QString::fromLatin1(c.periodIsDouble));
        if (c.period)
            element.setAttribute(QStringLiteral("Period"), QString::fromLatin1(c.period));
        clockTimer.Load(element);
        EXPECT_DOUBLE_EQ(clockTimer.GetPeriod(), c.expected) << (c.period ? c.period : "(none)");
    }
}

TEST(ClockTimerXmlTest, SavedClockLoadsBackWithItsSettingsAndDataSets)
{
    ZClockTimerMeasurement saved(QUuid::createUuid(), false, true);
    ASSERT_TRUE(saved.SetPeriod(0.05));
    QUuid id;
    saved.AddTimerDataSet(id, QStringLiteral("Set #%1"), 1.0);
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("DataSource"));
    saved.Save(element);
    EXPECT_EQ(element.attribute(QStringLiteral("PeriodIsDouble")), QStringLiteral("TRUE"));
    EXPECT_EQ(element.attribute(QStringLiteral("TracksRuns")), QStringLiteral("FALSE"));
    EXPECT_EQ(element.attribute(QStringLiteral("UseFixedLengthDataSets")), QStringLiteral("TRUE"));
    EXPECT_EQ(element.attribute(QStringLiteral("NextGroupNumber")), QStringLiteral("2"));

    // Built with the default constructor, so the id, period, flags and data sets compared below
    // can only have come from the element.
    ZClockTimerMeasurement loaded;
    loaded.Load(element);
    EXPECT_EQ(loaded.GetEUID(), saved.GetEUID());
    EXPECT_DOUBLE_EQ(loaded.GetPeriod(), 0.05);
    EXPECT_FALSE(loaded.GetTracksRuns());
    EXPECT_TRUE(loaded.GetUseFixedLengthDataSets());
    EXPECT_EQ(loaded.GetNextGroupNumber(), 2);
    ASSERT_NE(loaded.GetDataSet(id), nullptr);
    ExpectGrid(*loaded.GetDataSet(id), 21, 0.05);
}
