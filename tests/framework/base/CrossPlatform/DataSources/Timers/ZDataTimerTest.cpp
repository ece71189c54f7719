/*
 * Runs the real data timer inside the process's repository, where the other columns, the sensors
 * and the clock are fakes. TimerWorld sets this up; the fixture builds one per test on top of the
 * staging folder. Recording tests add sensors before BeginRun, then send sample blocks or tick the
 * clock and read the timer's column. Replay tests put a finished run into the repository's time
 * column, open it with BeginPreview and watch the position, the events and the commands passed to
 * participants. The last test checks what is saved and loaded.
 */
#include "DataSources/Timers/ZDataTimer.h"
#include "DataStore/Contracts/IDataTimeSyncAndControl.h"
#include "DataStore/Contracts/IDatasheetLookup.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Storage/ZDataStorageFactory.h"
#include "fakes/FakeDataSource.h"
#include "fakes/FakeMonotonicClock.h"
#include "fakes/FakeZuzer.h"
#include "fakes/ScopedDatasheetLookup.h"
#include "framework/base/CrossPlatform/DataStore/StagingFolderFixture.h"
#include "framework/base/CrossPlatform/DataSources/TimerTestValues.h"

#include <QDomDocument>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

// The datasheets' sensor group 22 holds this sensor alone.
constexpr int kGroup22Sensor = 2222;

// Only the group question gets a real answer. The index is empty and no default units are known,
// so nothing else in the timer's choice of sensor can depend on this lookup.
class Group22Lookup : public ZData::IDatasheetLookup
{
public:
    QDomDocument GetIndex() override { return QDomDocument(); }
    bool GetDefaultUnitTypes(int, int, int&, int&) const override { return false; }
    bool IsSensorInGroup(int sensorId, int groupId) override
    {
        return groupId == 22 && sensorId == kGroup22Sensor;
    }
};

// A replay participant that records the commands it is given; resolution 0
// and offset 0 keep it from driving the replay.
class RecordingTimeSync : public ZData::IDataTimeSyncAndControl
{
public:
    double GetTimeResolution() const override { return 0.0; }
    void GetFrameRange(int& first, int& last) const override { first = last = 0; }
    double GetTimeOffset(const QUuid&) const override { return 0.0; }
    double GetDuration(const QUuid&) const override { return 0.0; }
    double GetStartTime() const override { return 0.0; }
    bool IsPlaying() const override { return false; }
    bool IsTimeSyncActive() const override { return false; }
    void Play() override { calls << QStringLiteral("Play"); }
    void Pause() override { calls << QStringLiteral("Pause"); }
    void Seek(double time) override { calls << QStringLiteral("Seek %1").arg(time); }
    void Rewind() override { calls << QStringLiteral("Rewind"); }
    void Stop() override { calls << QStringLiteral("Stop"); }
    void SetSpeed(int exponent) override { calls << QStringLiteral("SetSpeed %1").arg(exponent); }
    void SetMuted(bool muted) override { calls << QStringLiteral("SetMuted %1").arg(muted); }
    void SetVolume(double volume) override { calls << QStringLiteral("SetVolume %1").arg(volume); }

    // Kept in the order of arrival, so a test can compare the whole sequence or just the last
    // command.
    QStringList calls;
};

// The replay control's events as lines.
class ReplayEvents : public ZEventHandlerHost
{
public:
    explicit ReplayEvents(ZData::IDataReplayControl& control)
    {
        control.PlaybackStarted.AddHandler(MakeDelegate(this, &ReplayEvents::OnStarted));
        control.PlaybackPaused.AddHandler(MakeDelegate(this, &ReplayEvents::OnPaused));
        control.SpeedChanged.AddHandler(MakeDelegate(this, &ReplayEvents::OnSpeed));
        control.ReplayTimeUpdated.AddHandler(MakeDelegate(this, &ReplayEvents::OnTime));
        control.ReplayVolumeChanged.AddHandler(MakeDelegate(this, &ReplayEvents::OnVolume));
    }

    QStringList lines;
    // Replay times are kept apart from the lines, so that tests can compare the other events as a
    // complete list however many time updates come between them.
    std::vector<double> times;

private:
    void OnStarted(ZData::IDataReplayControl&) { lines << QStringLiteral("started"); }
    void OnPaused(ZData::IDataReplayControl&) { lines << QStringLiteral("paused"); }
    void OnSpeed(ZData::IDataReplayControl& c) { lines << QStringLiteral("speed %1").arg(c.GetSpeed()); }
    void OnTime(ZData::IDataReplayControl&, ZData::ZDataReplayTimeUpdatedEventArgs& args)
    {
        times.push_back(args.GetTime().ToDouble());
    }
    void OnVolume(ZData::IDataReplayControl&, ZData::ZDataReplayVolumeChangedEventArgs& args)
    {
        lines << QStringLiteral("volume %1 %2").arg(args.GetVolume()).arg(args.IsMuted());
    }
};


// The cases fill this by position, so the order of the fields matters: {0.01, 1000, true, false}
// is an active sensor that is not ready. A new field belongs at the end, with a default.
struct SensorSetup
{
    double period;
    int sensorId = 1000;
    bool active = true;
    bool ready = true;
    bool photogate = false;
};

// The process's repository with fake columns of every kind but the real data
// timer, on a clock the test moves; hardware sensors the test adds, each with
// one measurement and a sensor column following it.
class TimerWorld
{
public:
    TimerWorld()
    {
        // The order counts. The kinds member has already been constructed when this body runs, so
        // the real timer is registered after the fakes, and it must be registered before the
        // repository is created for the repository to use it. If GetDataTimer still returns
        // another class the cast leaves timer null, which the fixture's SetUp checks.
        ZDataTimer::Register();
        ZDataRepository::CreateInstance();
        timer = dynamic_cast<ZDataTimer*>(ZDataRepository::Instance()->GetDataTimer());
        if (timer)
            timer->SetTimeSource(&clock);
    }
    // Destroying the repository in the body means that the timer and the columns go first, while
    // the sensors, the fake kinds and the clock they point to still exist as members.
    ~TimerWorld() { ZDataRepository::DestroyInstance(); }
    TimerWorld(const TimerWorld&) = delete;
    TimerWorld& operator=(const TimerWorld&) = delete;

    static ZDataRepository& Repository() { return *ZDataRepository::Instance(); }

    // The sensor stays owned by this object and the column goes to the repository; the returned
    // pointer and the entry in columns are only borrowed. Sensors have to be added before BeginRun
    // for the timer to consider them when the run begins.
    FakeSensor* AddSensor(const SensorSetup& setup)
    {
        sensors.push_back(std::make_unique<FakeSensor>(setup.sensorId, setup.period));
        FakeSensor* sensor = sensors.back().get();
        sensor->m_active = setup.active;
        sensor->m_ready = setup.ready;
        sensor->m_photogate = setup.photogate;
        ZDataSourceFactory::Args args;
        args.euid = QUuid::createUuid();
        auto column = std::make_unique<FakeDataSource>(1000, args, &kinds.log);
        column->m_hardwareMeasurement = sensor->AddMeasurement(QStringLiteral("Position"));
        // The plain pointer is stored before the move below, which leaves column empty.
        columns.push_back(column.get());
        Repository().AddDataSource(std::move(column));
        return sensor;
    }
    // A block of the sensor's samples at the given times.
    static void Send(FakeSensor& sensor, const std::vector<double>& times)
    {
        // Each record is a pair of time and value, the value being always 1.0. Times {0.0, 0.5}
        // become 0.0, 1.0, 0.5, 1.0, and the event is given the number of records, 2, not the
        // number of doubles. The sensor must still have its measurement.
        std::vector<double> records;
        for (double t : times) {
            records.push_back(t);
            records.push_back(1.0);
        }
        Zuzer::IDataStreamProvider* stream = sensor.m_measurements.front()->GetDataStreamProvider();
        Zuzer::ZNewDataEventArgs args(records.data(), int32_t(times.size()));
        stream->NewData.Raise(*stream, args);
    }
    static std::vector<double> Times(double from, double to, double step)
    {
        std::vector<double> times;
        // The end is included: the small tolerance keeps the last time from being lost to
        // rounding, so 0 to 1 by 0.05 gives 21 times. The step must be positive, or the loop does
        // not end.
        for (int k = 0; from + k * step <= to + 1e-9; ++k)
            times.push_back(from + k * step);
        return times;
    }
    void BeginRun(double stopTime = DBL_MAX, double startTime = 0.0, bool startSet = false)
    {
        // The repository takes the start before the stop, while this helper has the stop first, as
        // tests set it more often alone. With DBL_MAX the run has no stop within reach.
        Repository().BeginDataCollection(kRunGroup, 1, QStringLiteral("Run 1"), kContinuous, startTime,
                                         startSet, stopTime);
    }
    ZDataSet& Column() { return *timer->GetRecordingDataSet(); }
    // A recorded run of the given length in the repository's time column.
    QUuid AddRecordedRun(double length, double period = 0.05)
    {
        auto* time = dynamic_cast<FakeDataSource*>(Repository().GetMasterTimeMeasurement());
        const QUuid runId = QUuid::createUuid();
        // The run's independent and dependent values are both plain grids reaching up to the
        // length. The data set goes straight into the fake time column, without a recording, under
        // a new id, so one test can add several runs.
        auto independent = ZDataStorageFactory::CreateIntervalCache(period);
        auto dependent = ZDataStorageFactory::CreateIntervalCache(period);
        independent->ExtendToValue(ZDataValue(length), false);
        dependent->ExtendToValue(ZDataValue(length), false);
        time->m_dataSets.push_back(std::make_unique<ZDataSet>(
            runId, 1, kRunGroup, true, 1, std::move(independent), std::move(dependent), nullptr));
        // Borrowed from the time column and overwritten by the next call, so it refers to the run
        // added last.
        recordedTimes = time->m_dataSets.back().get();
        return runId;
    }
    void Tick(double ms)
    {
        clock.AdvanceMs(ms);
        timer->Tick();
    }

    // Declared first so that they outlive the repository and its columns.
    std::vector<std::unique_ptr<FakeSensor>> sensors;
    ScopedFakeSourceKinds kinds;
    FakeMonotonicClock clock;
    ZDataTimer* timer = nullptr;
    std::vector<FakeDataSource*> columns;
    ZDataSet* recordedTimes = nullptr;
};

void ExpectGrid(const ZDataSet& dataSet, double first, double last, double period)
{
    const std::vector<double> values = Values(dataSet);
    // Rounded rather than cut off, since the quotient of two decimals can fall just below a whole
    // number. From 0.0 to 9.95 by 0.05 gives 199 steps and so 200 samples.
    const size_t count = size_t(std::llround((last - first) / period)) + 1;
    ASSERT_EQ(values.size(), count);
    for (size_t k = 0; k < count; ++k)
        EXPECT_NEAR(values[k], first + double(k) * period, 1e-9) << "sample " << k;
}

} // namespace

class DataTimerTest : public StagingFolderTest
{
protected:
    void SetUp() override
    {
        StagingFolderTest::SetUp();
        m_world = std::make_unique<TimerWorld>();
        ASSERT_NE(m_world->timer, nullptr);
    }
    void TearDown() override
    {
        // The repository goes before the staging folder it was set up on, the reverse of SetUp.
        m_world.reset();
        StagingFolderTest::TearDown();
    }
    TimerWorld& World() { return *m_world; }
    ZDataTimer& Timer() { return *m_world->timer; }

private:
    std::unique_ptr<TimerWorld> m_world;
};

// ---- recording ----------------------------------------------------------------------------------

TEST_F(DataTimerTest, RecordingFollowsTheFastestUsableSensor)
{
    // Declared before the scoped registration, so it is still there when that is undone at the end
    // of the test.
    Group22Lookup lookup;
    ScopedDatasheetLookup scoped(&lookup);
    const struct
    {
        const char* name;
        std::vector<SensorSetup> sensors;
        int bound; // index of the sensor followed, -1 for none
        double period;
        bool clockRuns;
    } cases[] = {
        {"two sensors", {{0.02}, {0.01}}, 1, 0.01, false},
        {"motion sensor", {{0.05}}, 0, 0.05, false},
        {"slow sensor", {{0.5}}, 0, 0.1, true},
        {"no sensor", {}, -1, 0.05, true},
        {"faster one inactive", {{0.05}, {0.01, 1000, false}}, 0, 0.05, false},
        {"faster one not connected", {{0.05}, {0.01, 1000, true, false}}, 0, 0.05, false},
        {"faster one a photogate", {{0.05}, {0.01, 1000, true, true, true}}, 0, 0.05, false},
        {"group 22 gives way", {{0.01, kGroup22Sensor}, {0.05}}, 1, 0.05, false},
        {"sensor with no usable period", {{kNaN}}, 0, 0.05, true},
    };
    for (const auto& c : cases) {
        TimerWorld world;
        std::vector<FakeSensor*> sensors;
        for (const SensorSetup& setup : c.sensors)
            sensors.push_back(world.AddSensor(setup));
        world.BeginRun();
        ZDataTimer& timer = *world.timer;
        // Being followed and driving the column alone are separate matters: the slow sensor and
        // the one without a usable period are both bound, yet the clock runs beside them. The slow
        // one, at 0.5 s, leaves the timer's period at 0.1.
        Zuzer::IDataStreamProvider* expected =
            c.bound < 0 ? nullptr : sensors[size_t(c.bound)]->m_measurements.front()->GetDataStreamProvider();
        EXPECT_EQ(timer.GetBoundStream(), expected) << c.name;
        EXPECT_DOUBLE_EQ(timer.GetPeriod(), c.period) << c.name;
        EXPECT_EQ(timer.IsClockActive(), c.clockRuns) << c.name;
        if (c.clockRuns) {
            EXPECT_EQ(timer.GetClockInterval(), ZClockTimerBase::IntervalForPeriod(c.period)) << c.name;
        }
    }
}

TEST_F(DataTimerTest, WallClockRecordingFollowsNoSensor)
{
    World().AddSensor({0.05});
    // Set before the run begins, because that is when the timer picks its sensor. This 0.05 s
    // sensor would otherwise be followed and the clock would stand.
    Timer().SetUseWallClock(true);
    World().BeginRun();
    EXPECT_EQ(Timer().GetBoundStream(), nullptr);
    EXPECT_TRUE(Timer().IsClockActive());
    EXPECT_EQ(Timer().GetClockInterval(), 50);
}

TEST_F(DataTimerTest, ColumnFollowsTheSensorsSampleTimesNotTheirArrival)
{
    FakeSensor* motion = World().AddSensor({0.05});
    World().BeginRun();
    TimerWorld::Send(*motion, TimerWorld::Times(0.0, 1.0, 0.05));
    ExpectGrid(World().Column(), 0.0, 1.0, 0.05);
    TimerWorld::Send(*motion, TimerWorld::Times(1.05, 1.5, 0.05));
    ExpectGrid(World().Column(), 0.0, 1.5, 0.05);
    // An older block and an empty one change nothing.
    TimerWorld::Send(*motion, {0.7});
    TimerWorld::Send(*motion, {});
    ExpectGrid(World().Column(), 0.0, 1.5, 0.05);
    // The clock stands: the sensor alone drives the column.
    World().Tick(5000);
    ExpectGrid(World().Column(), 0.0, 1.5, 0.05);
}

TEST_F(DataTimerTest, SlowSensorLeavesTheClockAdvancingBetweenItsBlocks)
{
    FakeSensor* slow = World().AddSensor({0.5});
    World().BeginRun();
    World().Tick(100);
    ExpectGrid(World().Column(), 0.0, 0.1, 0.1);
    World().Tick(100);
    ExpectGrid(World().Column(), 0.0, 0.2, 0.1);
    // The ticks alone have brought the column to 0.2; the block carries it on to 0.5 and the grid
    // between is filled in. The next tick then counts from 0.5 and gives 0.6, not the 0.3 the
    // clock would have reached by itself.
    TimerWorld::Send(*slow, {0.0, 0.5});
    ExpectGrid(World().Column(), 0.0, 0.5, 0.1);
    World().Tick(100);
    ExpectGrid(World().Column(), 0.0, 0.6, 0.1);
}

TEST_F(DataTimerTest, RunStartingAtATimeCountsFromMinusThatTime)
{
    FakeSensor* motion = World().AddSensor({0.05});
    World().BeginRun(10.0, 3.0, true);
    // The sensor's own times still begin at 0. The timer shifts them by the start time, so 0 to 1
    // s appear in the column as -3 to -2.
    TimerWorld::Send(*motion, TimerWorld::Times(0.0, 1.0, 0.05));
    ExpectGrid(World().Column(), -3.0, -2.0, 0.05);
    ZDataValue value;
    Timer().GetTimerValue(value);
    EXPECT_NEAR(value.ToDouble(), -2.0, 1e-9);
}

// The game's run: stop time 10 s. Until every column has reached the stop the
// timer stays one period before it; then it goes on to the stop itself.
TEST_F(DataTimerTest, RunWithAStopTimeHoldsOnePeriodBeforeItUntilTheStopIsReached)
{
    FakeSensor* motion = World().AddSensor({0.05});
    FakeDataSource& sensorColumn = *World().columns.front();
    // Makes the repository count this column among those that must reach the stop before the run's
    // last period is released.
    sensorColumn.m_takingPart = true;
    World().BeginRun(10.0);
    EXPECT_FALSE(Timer().GetIncludeStopTime());
    // Past the stop at once, and then by block.
    TimerWorld::Send(*motion, TimerWorld::Times(0.0, 12.0, 0.05));
    ExpectGrid(World().Column(), 0.0, 9.95, 0.05);
    TimerWorld::Send(*motion, {12.05, 12.1});
    ExpectGrid(World().Column(), 0.0, 9.95, 0.05);
    // A notification alone is not enough: the repository asks the columns, and this one has not
    // reached the stop yet.
    TimerWorld::Repository().NotifyColumnReachedStop();
    EXPECT_FALSE(Timer().GetIncludeStopTime());

    sensorColumn.m_reachedStop = true;
    TimerWorld::Repository().NotifyColumnReachedStop();
    EXPECT_TRUE(Timer().GetIncludeStopTime());
    // The held-back sample at 10.0 appears with the notification itself, without a further block
    // from the sensor.
    ExpectGrid(World().Column(), 0.0, 10.0, 0.05);

    TimerWorld::Repository().EndDataCollection();
    EXPECT_EQ(Timer().GetBoundStream(), nullptr);
    EXPECT_FALSE(Timer().IsClockActive());
    TimerWorld::Send(*motion, {12.5});
    // The data timer still returns its data set after the run, so the column can be read here, and
    // the late block has left it unchanged.
    ExpectGrid(World().Column(), 0.0, 10.0, 0.05);
}

// An unplugged sensor takes its stream along: the timer lets go of it and its
// own clock carries the run's time on.
TEST_F(DataTimerTest, SensorRemovedMidRunEndsTheBindingAndTheClockTakesOver)
{
    FakeSensor* motion = World().AddSensor({0.05});
    World().BeginRun();
    TimerWorld::Send(*motion, TimerWorld::Times(0.0, 1.0, 0.05));
    ASSERT_NE(Timer().GetBoundStream(), nullptr);
    // The column lets go of the measurement before the sensor drops it in the next line; otherwise
    // it would be left pointing at something that is gone.
    World().columns.front()->m_hardwareMeasurement = nullptr;
    motion->m_measurements.clear();
    EXPECT_EQ(Timer().GetBoundStream(), nullptr);
    EXPECT_TRUE(Timer().IsClockActive());
    // The clock carries on from the last sensor time: 1.0 s plus 100 ms is 1.1 s, two more samples
    // at the run's period of 0.05.
    World().Tick(100);
    ExpectGrid(World().Column(), 0.0, 1.1, 0.05);
    TimerWorld::Repository().EndDataCollection();
}

TEST_F(DataTimerTest, PeriodThatIsNotAPositiveNumberIsRefused)
{
    for (double period : {0.0, -0.1, kNaN, std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(Timer().SetPeriod(period)) << period;
        EXPECT_DOUBLE_EQ(Timer().GetPeriod(), 0.1);
    }
}

// Manual sampling: the repository's stand-in time source drives the column
// with the time of each entered sample, and goes with the sampling.
TEST_F(DataTimerTest, ManualSamplingTimesReachTheColumnThroughTheStandInTimeSource)
{
    TimerWorld::Repository().BeginManualSampling(kRunGroup, 1, QStringLiteral("Run 1"), kContinuous);
    ASSERT_NE(Timer().GetTimeSync(), nullptr);
    EXPECT_FALSE(Timer().IsClockActive());
    TimerWorld::Repository().UpdateManualSampleTime(ZDataValue(2.0));
    ZDataValue value;
    Timer().GetTimerValue(value);
    EXPECT_NEAR(value.ToDouble(), 2.0, 1e-9);
    TimerWorld::Repository().EndManualSampling();
    EXPECT_EQ(Timer().GetTimeSync(), nullptr);
}

// ---- replay ---------------------------------------------------------------------------------------

TEST_F(DataTimerTest, SpeedRangeGrowsWithTheRunsLengthAndClampsTheSpeed)
{
    // The speed is an exponent of two. At the expected maxima 4000 s play in 4000 / 2^6 = 62.5 s
    // and 1e7 s in about 76 s, while short runs stay at 4 and the longest at 20. The first length
    // comes again at the end to show that the range also shrinks after a long run.
    const struct
    {
        double length;
        int maximum;
    } cases[] = {{30.0, 4}, {600.0, 4}, {4000.0, 6}, {1e7, 17}, {1e9, 20}, {30.0, 4}};
    for (const auto& c : cases) {
        const QUuid run = World().AddRecordedRun(c.length, 1.0);
        Timer().BeginPreview(run, &Timer());
        int minimum = 0, maximum = 0;
        Timer().GetSpeedRange(minimum, maximum);
        EXPECT_EQ(minimum, -4) << c.length;
        EXPECT_EQ(maximum, c.maximum) << c.length;
        Timer().SetSpeed(1000);
        EXPECT_EQ(Timer().GetSpeed(), c.maximum);
        EXPECT_DOUBLE_EQ(Timer().GetRate(), std::ldexp(1.0, c.maximum));
        Timer().SetSpeed(-1000);
        EXPECT_EQ(Timer().GetSpeed(), -4);
        Timer().EndPreview();
        // The speed was left at -4, a rate of 1/16, so this shows that ending the preview resets
        // it.
        EXPECT_EQ(Timer().GetSpeed(), 0);
        EXPECT_DOUBLE_EQ(Timer().GetRate(), 1.0);
    }
}

TEST_F(DataTimerTest, ReplayRangeSpansTheRecordedRunFromOneStepBeforeIt)
{
    const QUuid run = World().AddRecordedRun(10.0);
    Timer().BeginPreview(run, &Timer());
    ASSERT_TRUE(Timer().IsReplayActive());
    ZDataValue start, end;
    Timer().GetRange(start, end);
    // The range begins 0.1 s before the first sample, and the replay stands there when it opens,
    // so that sample is still ahead.
    EXPECT_NEAR(start.ToDouble(), -0.1, 1e-9);
    EXPECT_NEAR(end.ToDouble(), 10.0, 1e-9);
    EXPECT_NEAR(Timer().GetCurrentReplayTime(), -0.1, 1e-9);
    Timer().EndPreview();
    Timer().GetRange(start, end);
    EXPECT_EQ(start.ToDouble(), 0.0);
    EXPECT_EQ(end.ToDouble(), 0.0);
    // Without a replay every command does nothing.
    Timer().Play();
    Timer().Seek(1.0);
    EXPECT_FALSE(Timer().IsPlaying());
}

TEST_F(DataTimerTest, SeekPastTheEndWaitsUntilTheRangeGrows)
{
    const QUuid run = World().AddRecordedRun(10.0);
    Timer().BeginPreview(run, &Timer());
    Timer().Seek(4.0);
    EXPECT_NEAR(Timer().GetCurrentReplayTime(), 4.0, 1e-9);
    // 15.0 lies past the end and is remembered, while -5.0 and NaN are dropped. They come after it
    // on purpose of the check below: a dropped seek must not cancel the waiting one, which is
    // carried out once the run reaches 20 s.
    for (double bad : {15.0, -5.0, kNaN})
        Timer().Seek(bad);
    EXPECT_NEAR(Timer().GetCurrentReplayTime(), 4.0, 1e-9);

    // The run grows; a participant joining makes the timer read the range again.
    ASSERT_EQ(World().recordedTimes->ExtendDataToValue(ZDataValue(20.0), false, true),
              ZData::DataError::NoError);
    RecordingTimeSync participant;
    Timer().AddTimeSync(&participant);
    EXPECT_NEAR(Timer().GetCurrentReplayTime(), 15.0, 1e-9);
    // The timer holds a plain pointer to the participant, which is a local of this test, so it has
    // to be removed before it goes out of scope.
    Timer().RemoveTimeSync(&participant);
}

TEST_F(DataTimerTest, PlayAtTheEndRewindsFirst)
{
    const QUuid run = World().AddRecordedRun(10.0);
    Timer().BeginPreview(run, &Timer());
    // Attached after the preview has begun, so the lines hold only what the commands below cause.
    ReplayEvents events(Timer());
    Timer().GoToEnd();
    EXPECT_NEAR(Timer().GetCurrentReplayTime(), 10.0, 1e-9);
    Timer().Play();
    EXPECT_TRUE(Timer().IsPlaying());
    EXPECT_TRUE(Timer().IsClockActive());
    EXPECT_NEAR(Timer().GetCurrentReplayTime(), -0.1, 1e-9);
    EXPECT_TRUE(events.lines.contains(QStringLiteral("started")));
    // Playing runs at the speed: one second of clock at speed 1 is two of replay.
    Timer().SetSpeed(1);
    World().Tick(1000);
    // One second at rate 2 from -0.1 gives 1.9.
    EXPECT_NEAR(Timer().GetCurrentReplayTime(), 1.9, 1e-9);
    ASSERT_FALSE(events.times.empty());
    EXPECT_NEAR(events.times.back(), 1.9, 1e-9);
}

TEST_F(DataTimerTest, ReachingTheEndLoopsOrPausesAndStopsTheParticipants)
{
    for (bool loop : {true, false}) {
        const QUuid run = World().AddRecordedRun(2.0);
        Timer().BeginPreview(run, &Timer());
        RecordingTimeSync participant;
        Timer().AddTimeSync(&participant);
        ReplayEvents events(Timer());
        Timer().SetLoop(loop);
        Timer().Play();
        // The range is 2.1 s long, so a single tick of 5 s runs well past the end. The excess is
        // not carried over: a looping replay stands at the start again, a plain one at the end.
        World().Tick(5000);
        // The end itself is shown, whatever comes next.
        EXPECT_TRUE(std::any_of(events.times.begin(), events.times.end(), [](double t) {
            return std::fabs(t - 2.0) < 1e-9;
        })) << loop;
        if (loop) {
            EXPECT_TRUE(Timer().IsPlaying());
            EXPECT_TRUE(Timer().IsClockActive());
            EXPECT_NEAR(Timer().GetCurrentReplayTime(), -0.1, 1e-9);
            EXPECT_TRUE(participant.calls.contains(QStringLiteral("Rewind")));
        } else {
            EXPECT_FALSE(Timer().IsPlaying());
            EXPECT_FALSE(Timer().IsClockActive());
            EXPECT_NEAR(Timer().GetCurrentReplayTime(), 2.0, 1e-9);
            EXPECT_TRUE(events.lines.contains(QStringLiteral("paused")));
            // Stop has to be the last command, so that no later one sets the participant going
            // again.
            EXPECT_EQ(participant.calls.last(), QStringLiteral("Stop"));
        }
        Timer().RemoveTimeSync(&participant);
        Timer().EndPreview();
    }
}

TEST_F(DataTimerTest, SteppingMovesByTheRunsSamplePeriodWithinTheRange)
{
    const QUuid run = World().AddRecordedRun(1.0);
    Timer().BeginPreview(run, &Timer());
    // One step is 0.1 s here, although the run is stored every 0.05 s: from -0.1 to 0.0, then 0.1,
    // and back.
    Timer().StepForward();
    EXPECT_NEAR(Timer().GetCurrentReplayTime(), 0.0, 1e-9);
    Timer().StepForward();
    EXPECT_NEAR(Timer().GetCurrentReplayTime(), 0.1, 1e-9);
    Timer().StepBack();
    EXPECT_NEAR(Timer().GetCurrentReplayTime(), 0.0, 1e-9);
    Timer().StepBack();
    EXPECT_NEAR(Timer().GetCurrentReplayTime(), -0.1, 1e-9);
    Timer().Seek(0.95);
    // 0.95 plus a step would be 1.05, past the end, so the replay stops at 1.0.
    Timer().StepForward();
    EXPECT_NEAR(Timer().GetCurrentReplayTime(), 1.0, 1e-9);
}

TEST_F(DataTimerTest, VolumeAndMutingAreAnnouncedOnlyWhenTheyChange)
{
    const QUuid run = World().AddRecordedRun(1.0);
    Timer().BeginPreview(run, &Timer());
    RecordingTimeSync participant;
    Timer().AddTimeSync(&participant);
    ReplayEvents events(Timer());
    // Announces nothing, because the volume is 50 already; NaN is refused, and the second
    // SetMuted(true) changes nothing. A volume set while muted is still passed on, with the muting
    // kept.
    Timer().SetVolume(50.0);
    Timer().SetVolume(kNaN);
    Timer().SetMuted(true);
    Timer().SetMuted(true);
    Timer().SetVolume(70.0);
    Timer().SetMuted(false);
    EXPECT_EQ(events.lines, (QStringList{QStringLiteral("volume 50 1"), QStringLiteral("volume 70 1"),
                                         QStringLiteral("volume 70 0")}));
    // The list is complete, so it also shows that joining a replay that is not playing sends the
    // participant no command.
    EXPECT_EQ(participant.calls, (QStringList{QStringLiteral("SetMuted 1"), QStringLiteral("SetVolume 70"),
                                              QStringLiteral("SetMuted 0")}));
    Timer().RemoveTimeSync(&participant);
}

// ---- persistence -------------------------------------------------------------------------------------

TEST_F(DataTimerTest, SavesThePeriodAndTheSourceAttributesOnly)
{
    ASSERT_TRUE(Timer().SetPeriod(0.02));
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("DataTimerMeasurement"));
    Timer().Save(element);
    EXPECT_EQ(element.attribute(QStringLiteral("PeriodIsDouble")), QStringLiteral("TRUE"));
    EXPECT_EQ(element.attribute(QStringLiteral("Period")), QStringLiteral("0.02"));
    // Unlike the clock column, the data timer writes neither a group nor its data sets, so its
    // recorded times are not part of what it saves.
    EXPECT_FALSE(element.hasAttribute(QStringLiteral("DataGroup")));
    EXPECT_TRUE(element.firstChildElement(QStringLiteral("DataSet")).isNull());

    ZDataTimer loaded;
    QDomElement old = document.createElement(QStringLiteral("DataTimerMeasurement"));
    // Without PeriodIsDouble the value is read as whole milliseconds, so 250 becomes 0.25 s.
    old.setAttribute(QStringLiteral("Period"), QStringLiteral("250"));
    loaded.Load(old);
    EXPECT_DOUBLE_EQ(loaded.GetPeriod(), 0.25);
    // Nothing was stored for it, yet the timer has a data set to record into after loading.
    ASSERT_NE(loaded.GetRecordingDataSet(), nullptr);
    EXPECT_FALSE(loaded.IsVisible());
}
