/*
 * Checks how replay of runs is entered, switched, left and resumed on one settings set. The tests
 * call ZSettingsPlayback directly, then compare the state of the settings, the calls that reached
 * the run control and the replay clock, and the events the fixture logged. Those logs build up
 * through a test, so they are cleared where a later step has to be judged alone.
 */
#include "ExperimentControl/ZSettingsPlayback.h"

#include "ExperimentControlFixture.h"
#include "ExperimentControlTestValues.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "fakes/FakeReplayControl.h"

using namespace ExperimentControls;

// Settings 1, active, over two runs, with a replay clock over 0..8 s; the
// playback run's changes are written as "<run> <second>".
class SettingsPlaybackTest : public ExperimentControlTest, public ZEventHandlerHost
{
public:
    void SetUp() override
    {
        ExperimentControlTest::SetUp();
        runControl.replayControl = &replay;
        replay.SetRange(0.0, 8.0);
        settings = control->CreateSettings(1, false);
        control->SetActiveSettingsId(1);
        control->CreateRun();
        control->CreateRun();
        // The handlers are added last, so events raised while the settings and runs are being made
        // do not reach the logs.
        settings->PlaybackRunChanged.AddHandler(MakeDelegate(this, &SettingsPlaybackTest::OnPlaybackRun));
        settings->ToolModeChanged.AddHandler(MakeDelegate(this, &SettingsPlaybackTest::OnToolMode));
    }
    void OnPlaybackRun(IExperimentSettings&, ZRunEventArgs& args)
    {
        runChanges.append(QStringLiteral("%1 %2").arg(args.GetRunNumber()).arg(args.GetSecondNumber()));
    }
    void OnToolMode(IExperimentSettings&, ZExperimentSettingsEventArgs&) { ++toolModeChanges; }

    FakeReplayControl replay;
    ZExperimentSettings* settings = nullptr;
    QStringList runChanges;
    int toolModeChanges = 0;
};

TEST_F(SettingsPlaybackTest, EachRunKeepsThePositionItWasLeftAt)
{
    ZSettingsPlayback playback(*settings);
    playback.SetPlaybackRun(RunNo(1));
    playback.SetToolMode(ToolMode::Playback);
    ASSERT_TRUE(control->IsPlayingBack());
    EXPECT_EQ(toolModeChanges, 1);
    replay.Seek(3.0);
    runControl.calls.clear();

    // Switching runs during replay has to end the running replay before the next begins. The clock
    // stood at 3.0, and that position is stored under run 1, the run being left.
    playback.SetPlaybackRun(RunNo(2));
    EXPECT_EQ((QStringList{"EndReplay", "BeginReplay 1 2"}), runControl.calls);
    EXPECT_EQ(runChanges, QStringList{"2 1"});
    EXPECT_DOUBLE_EQ(settings->GetPlaybackPosition(1), 3.0);

    replay.Seek(5.0);
    playback.Leave();
    EXPECT_FALSE(control->IsPlayingBack());
    EXPECT_DOUBLE_EQ(settings->GetPlaybackPosition(2), 5.0);

    // Entering again replays run 2 from where it was left.
    runControl.calls.clear();
    replay.calls.clear();
    playback.EnterPlayback();
    // Only a begin is expected: Leave ended the replay earlier, so there is nothing to end here.
    EXPECT_EQ(QStringList{"BeginReplay 1 2"}, runControl.calls);
    EXPECT_TRUE(replay.calls.contains(QStringLiteral("Seek 5")));
    EXPECT_EQ(settings->GetToolMode(), ToolMode::Playback);
}

TEST_F(SettingsPlaybackTest, ARunPlayedBeforeThatGoesOrComesBackIsAnnounced)
{
    ZSettingsPlayback playback(*settings);
    playback.SetPlaybackRun(RunNo(1));
    playback.SetToolMode(ToolMode::Playback);
    playback.SetPlaybackRun(RunNo(2)); // run 1 was played
    runChanges.clear();

    playback.OnRunDeleted(7);
    EXPECT_TRUE(runChanges.isEmpty()) << "a run never played is nobody's business";
    playback.OnRunDeleted(1);
    // The run number announced is 2, the playback run that stays, not the number of the run that
    // was deleted.
    EXPECT_EQ(runChanges, QStringList{"2 1"});
    runChanges.clear();
    playback.OnRunRestored(1);
    EXPECT_TRUE(runChanges.isEmpty()) << "forgotten once deleted";
}

TEST_F(SettingsPlaybackTest, ARestoredPlayedRunBecomesThePlaybackRun)
{
    ZSettingsPlayback playback(*settings);
    playback.SetPlaybackRun(RunNo(1));
    playback.SetToolMode(ToolMode::Playback);
    playback.SetPlaybackRun(RunNo(2));
    runChanges.clear();
    // No deletion was reported first, so run 1 still counts as played. That is the difference from
    // the test above, where OnRunDeleted had dropped it.
    playback.OnRunRestored(1);
    EXPECT_EQ(runChanges, QStringList{"1 1"});
    EXPECT_EQ(settings->GetPlaybackRun(), RunNo(1));
}

TEST_F(SettingsPlaybackTest, ResumingPlaybackWithoutARunFallsBackToRecording)
{
    ZSettingsPlayback playback(*settings);
    playback.SetPlaybackRun(Namespaces::ZNumberedObjectID::Null());
    // The mode is set on the settings themselves, not through the playback object, which leaves
    // them in Playback with a null run for Resume to find.
    settings->SetToolMode(ToolMode::Playback);
    control->Stop();
    toolModeChanges = 0;
    playback.Resume();
    EXPECT_EQ(settings->GetToolMode(), ToolMode::Record);
    EXPECT_EQ(toolModeChanges, 1);

    // The current run becomes the playback run only while there is none.
    playback.OnCurrentRunChanged(2);
    EXPECT_EQ(settings->GetPlaybackRun(), RunNo(2));
    // Run 2 filled the empty place a moment ago, so a further change of the current run must not
    // displace it.
    playback.OnCurrentRunChanged(1);
    EXPECT_EQ(settings->GetPlaybackRun(), RunNo(2));
}
