/*
 * Checks how an experiment control replays recorded runs through a fake replay clock, and how
 * monitoring opens a run of its own. The playback fixture records two runs and then empties the
 * call lists, so what a test reads there comes from its own steps. A test drives the control or
 * its active settings and compares the clock's calls, the run control's calls and the lines logged
 * from playback events. Many of these checks are exact lists in order, so a test clears a list
 * before the step it wants to observe.
 */
#include "ExperimentControlFixture.h"
#include "fakes/FakeReplayControl.h"

#include <cmath>
#include <limits>

using namespace ExperimentControls;
using Namespaces::ZNumberedObjectID;

namespace {

// Writes the control's PlaybackEvent as "kind time speed second".
class PlaybackLog : public ZEventHandlerHost
{
public:
    explicit PlaybackLog(IExperimentControl& control)
    {
        control.PlaybackEvent.AddHandler(MakeDelegate(this, &PlaybackLog::On));
    }
    void On(IExperimentControl&, PlaybackEventArgs& args)
    {
        // A move of the clock to 2.5 at speed 0, with the run start at -0.5, is logged as "2 2.5 0
        // -0.5".
        lines.append(QStringLiteral("%1 %2 %3 %4")
                         .arg(args.GetKind())
                         .arg(args.GetTime())
                         .arg(args.GetSpeed())
                         .arg(args.GetSecondTime()));
    }
    QStringList lines;
};

// Two recorded runs and a replay clock over 0..8 s.
class PlaybackTest : public ExperimentControlTest
{
public:
    void SetUp() override
    {
        // The base set-up runs first, since the lines below work on the control and the run
        // control inherited from it.
        ExperimentControlTest::SetUp();
        runControl.replayControl = &replay;
        replay.SetRange(0.0, 8.0);
        // This value comes back as the last number of the logged lines, as in "0 0 0 -0.5".
        replay.m_runStart = -0.5;
        // With this setting off, a stop deletes a newly recorded run that got no data, and the
        // tests need both runs to stay.
        control->SetKeepEmptyRuns(true);
        RecordRun();
        control->Stop();
        RecordRun();
        control->Stop();
        // Attached after the two recordings, so the log starts without any lines from them.
        log = std::make_unique<PlaybackLog>(*control);
        replay.calls.clear();
        runControl.calls.clear();
    }
    void TearDown() override
    {
        // The log goes before the base tear-down, while the control whose event it handles is
        // still there.
        log.reset();
        ExperimentControlTest::TearDown();
    }
    ZExperimentSettings* Active() { return control->GetActiveSettings(); }

    FakeReplayControl replay;
    std::unique_ptr<PlaybackLog> log;
};

TEST_F(PlaybackTest, PlaybackStartsWhereTheRunWasLeftOrAtItsStart)
{
    // After a recording the last run is the playback run at "no position".
    EXPECT_EQ(2, Active()->GetPlaybackRun().GetNumber());
    EXPECT_TRUE(std::isinf(Active()->GetPlaybackPosition(2)));
    // The clock is moved away from 0 so that the "Seek 0" below must come from the run's missing
    // position, not from where the clock happened to be.
    replay.MoveTo(5.0);
    Active()->SetPlaybackSpeed(1);
    replay.calls.clear();
    ASSERT_TRUE(control->StartPlayback());
    EXPECT_EQ(PlayingBack, control->GetState());
    EXPECT_TRUE(runControl.calls.contains(QStringLiteral("BeginReplay 1 2")));
    // The exact list also fixes the order: the speed is applied before the seek.
    EXPECT_EQ((QStringList{"SetSpeed 1", "Seek 0"}), replay.calls) << "+infinity: the range's start";
    EXPECT_EQ(2, LastPowerLevel());
    control->StopPlayback();

    // 6.5 lies inside the range 0 to 8, so it reaches the clock unchanged.
    Active()->SetPlaybackPosition(2, 6.5);
    replay.calls.clear();
    ASSERT_TRUE(control->StartPlayback());
    EXPECT_EQ(QStringLiteral("Seek 6.5"), replay.calls.last()) << "a saved position is used as it is";
    control->StopPlayback();
    EXPECT_EQ(Stopped, control->GetState());
    EXPECT_EQ(0, LastPowerLevel());
}

TEST_F(PlaybackTest, SeeksAreClampedToTheReplayRange)
{
    // Against the range 0 to 8, 12 becomes 8, -3 becomes 0, and 4.25 passes as it is.
    struct Case
    {
        double asked;
        const char* seek;
    } cases[] = {{12.0, "Seek 8"}, {-3.0, "Seek 0"}, {4.25, "Seek 4.25"}};
    for (const Case& c : cases) {
        replay.calls.clear();
        EXPECT_EQ(0, control->SeekPlayback(c.asked));
        EXPECT_EQ(QStringList{QLatin1String(c.seek)}, replay.calls) << c.asked;
    }
    replay.calls.clear();
    // NaN compares false with both bounds, so clamping could not catch it. It is refused with an
    // error code, and the clock gets no call.
    EXPECT_EQ(Error::InvalidParameterValue, control->SeekPlayback(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(replay.calls.isEmpty());
    // An empty bound does not clamp.
    replay.emptyStart = true;
    // Both start as 0, so a NaN start can only have been written by the call.
    double start = 0.0;
    double end = 0.0;
    control->GetPlaybackRange(start, end);
    EXPECT_TRUE(std::isnan(start));
    EXPECT_DOUBLE_EQ(8.0, end);
    // The same -3 was raised to 0 above; with no start bound it goes through.
    control->SeekPlayback(-3.0);
    EXPECT_EQ(QStringLiteral("Seek -3"), replay.calls.last());
}

TEST_F(PlaybackTest, TheOperationsReachTheReplayControl)
{
    ASSERT_TRUE(control->StartPlayback());
    // Drops the speed and seek calls made by the start, which would otherwise lead the exact list
    // below.
    replay.calls.clear();
    EXPECT_TRUE(control->CanPlay());
    // Starting playback only positions the clock; "Play" is sent by the resume, so a pause before
    // it has nothing to act on.
    EXPECT_FALSE(control->PausePlayback()) << "nothing to pause";
    Active()->SetPlaybackSpeed(2);
    EXPECT_TRUE(control->ResumePlayback());
    EXPECT_TRUE(control->IsReplaying());
    EXPECT_TRUE(control->PausePlayback());
    EXPECT_FALSE(control->IsReplaying());
    EXPECT_EQ(2, control->GetPlaybackSpeed());
    EXPECT_EQ((std::pair<int, int>(-4, 4)), control->GetPlaybackSpeedRange());
    EXPECT_TRUE(control->CanIncreaseSpeed());
    // 4 and -4 are the two ends of the speed range, so no further step is possible in that
    // direction.
    control->SetPlaybackSpeed(4);
    EXPECT_FALSE(control->CanIncreaseSpeed());
    control->SetPlaybackSpeed(-4);
    EXPECT_FALSE(control->CanDecreaseSpeed());
    control->SetPlaybackVolume(20.0);
    control->SetPlaybackMuted(true);
    EXPECT_TRUE(control->IsPlaybackMuted());
    // Eight kinds are asked for, but the list below holds six step calls, so two kinds never reach
    // the clock. The last call is "GoToEnd", which the position checks after the list depend on.
    for (int kind = -1; kind <= 6; ++kind)
        control->StepPlayback(kind);
    // The settings pass their speed on, and resuming applies it again.
    EXPECT_EQ(
        (QStringList{"SetSpeed 2", "SetSpeed 2", "Play", "Pause", "SetSpeed 4", "SetSpeed -4", "SetVolume 20",
                     "SetMuted 1", "StepForward", "StepBack", "StepBack", "Rewind", "Rewind", "GoToEnd"}),
        replay.calls);
    EXPECT_TRUE(control->IsAtPlaybackEnd());
    EXPECT_FALSE(control->IsAtPlaybackStart());
    EXPECT_DOUBLE_EQ(8.0, control->GetPlaybackTime());
    // Kind 3 takes the clock from the end back to the start.
    control->StepPlayback(3);
    EXPECT_TRUE(control->IsAtPlaybackStart());

    control->SetPlaybackLoopRange(1.0, 2.0);
    control->ClearPlaybackLoopRange();
    EXPECT_EQ((QStringList{"NotImplemented ZExperimentControl.cpp", "NotImplemented ZExperimentControl.cpp"}),
              LoggedErrors());
    Active()->SetPlaybackRepeat(true);
    EXPECT_TRUE(replay.GetLoop());
}

TEST_F(PlaybackTest, ReplayEventsBecomePlaybackEventsWhilePlayingBack)
{
    replay.MoveTo(1.0);
    EXPECT_TRUE(log->lines.isEmpty()) << "not followed before playback";
    // Starting seeks to the start of the run, which is why the first logged line has time 0
    // although the clock stood at 1.
    ASSERT_TRUE(control->StartPlayback());
    control->ResumePlayback();
    replay.MoveTo(2.5);
    control->PausePlayback();
    control->SetPlaybackSpeed(1);
    control->SetPlaybackVolume(10.0);
    // The move gives the line of kind 2. The pause, the speed change and the volume change then
    // each give one of kind 1, and the speed reads 1 from its change on.
    EXPECT_EQ((QStringList{"0 0 0 -0.5", "2 2.5 0 -0.5", "1 2.5 0 -0.5", "1 2.5 1 -0.5", "1 2.5 1 -0.5"}),
              log->lines);
    EXPECT_DOUBLE_EQ(2.5, control->GetPlaybackPosition());
    EXPECT_DOUBLE_EQ(2.5, control->GetRunSettings()->GetPlaybackPosition(2))
        << "the time is kept as the playback run's position";

    // Uses the general stop, not StopPlayback, to show that this one also ends the following of
    // the clock.
    control->Stop();
    log->lines.clear();
    replay.MoveTo(3.0);
    EXPECT_TRUE(log->lines.isEmpty()) << "no longer followed once stopped, by any way";
}

TEST_F(PlaybackTest, PlaybackAndItsRunsNeedEachOther)
{
    // Deleting the playback run while playing back replays the first run left.
    Active()->SetPlaybackPosition(1, 3.0);
    ASSERT_TRUE(control->StartPlayback());
    // Cleared after the start, so the replay of run 1 can only come from the deletion.
    replay.calls.clear();
    runControl.calls.clear();
    control->DeleteRun(ZNumberedObjectID(QStringLiteral("Run"), 2), false, 0);
    EXPECT_TRUE(runControl.calls.contains(QStringLiteral("BeginReplay 1 1")));
    EXPECT_EQ(QStringLiteral("Seek 3"), replay.calls.last());
    control->Stop();
    // Run 1 is still there, so playback stays possible until all runs are deleted.
    EXPECT_TRUE(control->CanPlayBack());
    control->DeleteAllRuns(false, 0);
    EXPECT_FALSE(control->CanPlayBack()) << "nothing to play back";
}

TEST_F(PlaybackTest, EnteringPlaybackReplaysThePlaybackRunAtItsPosition)
{
    // Run 2 is the playback run after the recordings, so choosing run 1 shows that the choice is
    // respected.
    Active()->SetPlaybackRun(ZNumberedObjectID(QStringLiteral("Run"), 1));
    Active()->SetPlaybackPosition(1, 2.0);
    runControl.calls.clear();
    EXPECT_EQ(0, Active()->EnterPlayback());
    // The whole list is compared: entering playback opens one replay and makes no other run
    // control call.
    EXPECT_EQ(QStringList{"BeginReplay 1 1"}, runControl.calls);
    EXPECT_EQ(QStringLiteral("Seek 2"), replay.calls.last());
    EXPECT_EQ(ToolMode::Playback, Active()->GetToolMode());
}

// Runs on the plain fixture, without recorded runs or a replay clock. The monitor run has the
// fixed number -4, and the control both deletes and opens it; the checks do not fix the order of
// the two. The final "max" stands where a timed recording has its stop time, such as 10.
TEST_F(ExperimentControlTest, MonitoringOpensTheMonitorRunWithoutAStopTime)
{
    ASSERT_TRUE(control->StartMonitoring());
    EXPECT_EQ(Monitoring, control->GetState());
    EXPECT_TRUE(runControl.calls.contains(QStringLiteral("DeleteRun 1 -4 0 0")));
    EXPECT_TRUE(runControl.calls.contains(QStringLiteral("BeginDataCollection 1 -4 * 3 0 0 max")))
        << runControl.calls.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(QStringList{"RunCreated -4"}, events->Matching(QStringLiteral("RunCreated")));
    EXPECT_EQ(-4, control->GetCurrentRunId().GetNumber());
    EXPECT_EQ(2, LastPowerLevel());
    control->Stop();
    EXPECT_EQ(1, runControl.CountCalls(QStringLiteral("EndDataCollection")));
}

} // namespace
