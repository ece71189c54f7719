/*
 * Checks that a SurrogateTimeSync is in the data timer's list of time syncs while it lives, and
 * that it answers fixed values and raises no events on playback commands. The registration is read
 * from the fake timer behind the repository, and the silence is measured by a listener that counts
 * events.
 */
#include "DataStore/Repository/SurrogateTimeSync.h"
#include "DataStore/Values/ZDataValue.h"
#include "RepositoryFixture.h"

namespace {

// Counts the events of a time sync.
struct TimeSyncListener : ZEventHandlerHost
{
    void OnTime(ZData::IDataTimeSyncAndControl&, ZData::ZDataReplayTimeUpdatedEventArgs&) { ++events; }
    void OnOffset(ZData::IDataTimeSyncAndControl&, ZData::ZDataReplayTimeOffsetChangedEventArgs&)
    {
        ++events;
    }
    int events = 0;
};

} // namespace

class SurrogateTimeSyncTest : public RepositoryTest
{
protected:
    // Returns the fake timer's own list by reference, so each call sees the present registrations.
    const std::vector<ZData::IDataTimeSyncAndControl*>& TimerSyncs() const
    {
        return dynamic_cast<FakeDataSource*>(repository.GetDataTimerSource())->m_timeSyncs;
    }
};

TEST_F(SurrogateTimeSyncTest, IsRegisteredWithTheDataTimerExactlyWhileItLives)
{
    {
        SurrogateTimeSync sync(repository);
        ASSERT_EQ(TimerSyncs().size(), 1u);
        EXPECT_EQ(TimerSyncs().front(), &sync);
    }
    EXPECT_TRUE(TimerSyncs().empty());
}

// The data timer picks its master by these answers: a stand-in must offer a
// usable resolution, no offset or duration of its own, and never move by itself.
TEST_F(SurrogateTimeSyncTest, AnswersAMillisecondResolutionAndZerosAndIgnoresCommands)
{
    SurrogateTimeSync sync(repository);
    TimeSyncListener listener;
    sync.ReplayTimeUpdated.AddHandler(MakeDelegate(&listener, &TimeSyncListener::OnTime));
    // Released shares its handler with Updated, so one counter covers all three events.
    sync.ReplayTimeReleased.AddHandler(MakeDelegate(&listener, &TimeSyncListener::OnTime));
    sync.ReplayTimeOffsetChanged.AddHandler(MakeDelegate(&listener, &TimeSyncListener::OnOffset));

    const QUuid run = QUuid::createUuid();
    EXPECT_DOUBLE_EQ(sync.GetTimeResolution(), 0.001);
    // Start values other than 0 show that the call really writes both numbers.
    int first = 7, last = 9;
    sync.GetFrameRange(first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(sync.GetTimeOffset(run), 0.0);
    EXPECT_EQ(sync.GetDuration(run), 0.0);
    EXPECT_EQ(sync.GetStartTime(), 0.0);

    sync.Play();
    sync.Seek(4.0);
    sync.SetSpeed(2);
    sync.SetMuted(true);
    sync.SetVolume(80.0);
    sync.Pause();
    sync.Rewind();
    sync.Stop();
    EXPECT_FALSE(sync.IsPlaying());
    EXPECT_FALSE(sync.IsTimeSyncActive());
    EXPECT_EQ(listener.events, 0);
    // None of the commands, Stop included, takes the sync off the timer.
    EXPECT_EQ(TimerSyncs().size(), 1u);
}
