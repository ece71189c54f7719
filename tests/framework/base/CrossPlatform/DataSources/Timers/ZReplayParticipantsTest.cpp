/*
 * Checks how a ZReplayParticipants list picks a master, passes on that master's time events and
 * hands commands to its members. ScriptedParticipant plays the media: RaiseTimes fires its three
 * events, and its play counter shows which Play commands arrived through Tell. MasterEvents builds
 * a list whose callbacks write each event as a line of text, so a test can compare what came
 * through with what was raised. Participants are added first and SelectMaster is called next,
 * since the tests expect events only from the participant it chose.
 */
#include "DataSources/Timers/ZReplayParticipants.h"
#include "DataStore/Contracts/IDataTimeSyncAndControl.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A participant with a set resolution and offset that counts the commands it
// is given; a command may run a hook (to leave the list, say).
class ScriptedParticipant : public ZData::IDataTimeSyncAndControl
{
public:
    ScriptedParticipant(double resolution, double offset) : m_resolution(resolution), m_offset(offset) {}
    double GetTimeResolution() const override { return m_resolution; }
    void GetFrameRange(int& first, int& last) const override { first = last = 0; }
    double GetTimeOffset(const QUuid&) const override { return m_offset; }
    double GetDuration(const QUuid&) const override { return 0.0; }
    double GetStartTime() const override { return 0.0; }
    bool IsPlaying() const override { return false; }
    bool IsTimeSyncActive() const override { return false; }
    void Play() override
    {
        // Counted before the hook runs, so the count already stands when the hook changes the
        // list.
        ++plays;
        // Calling an empty std::function throws, so a participant without a hook has to skip the
        // call.
        if (onPlay)
            onPlay();
    }
    void Pause() override {}
    void Seek(double) override {}
    void Rewind() override {}
    void Stop() override {}
    void SetSpeed(int) override {}
    void SetMuted(bool) override {}
    void SetVolume(double) override {}

    // Raises updated, released and offset changed, in that order and with the same number. The
    // expected lines in the tests depend on this order.
    void RaiseTimes(double time)
    {
        ZData::ZDataReplayTimeUpdatedEventArgs args{ZDataValue(time)};
        ReplayTimeUpdated.Raise(*this, args);
        ReplayTimeReleased.Raise(*this, args);
        ZData::ZDataReplayTimeOffsetChangedEventArgs offset(time);
        ReplayTimeOffsetChanged.Raise(*this, offset);
    }

    int plays = 0;
    std::function<void()> onPlay;

private:
    double m_resolution;
    double m_offset;
};

// What the participants passed on from their master, one line an event.
struct MasterEvents
{
    std::vector<std::string> lines;

    // The callbacks capture this, so the MasterEvents must stay where it is and outlive the list
    // it returns. The tests declare it before the list, which makes the list go first.
    ZReplayParticipants Make()
    {
        return ZReplayParticipants(
            [this](ZData::ZDataReplayTimeUpdatedEventArgs& a) { Add("time", a.GetTime().ToDouble()); },
            [this](ZData::ZDataReplayTimeUpdatedEventArgs& a) { Add("released", a.GetTime().ToDouble()); },
            [this](ZData::ZDataReplayTimeOffsetChangedEventArgs& a) { Add("offset", a.GetOffset()); });
    }
    void Add(const char* what, double value)
    {
        // The std::string in the middle makes this a string concatenation rather than pointer
        // arithmetic. std::to_string writes six decimals, so "time" and 1.0 become "time
        // 1.000000".
        lines.push_back(what + std::string(" ") + std::to_string(value));
    }
};

} // namespace

// Each case fills a new list and compares the chosen master by address. Any offset other than zero
// counts, negative ones too: with {0.5, -1.0} and {0.001, 0.0} the first wins although 0.001 is
// finer. Without offsets the smallest resolution above zero wins, so 0.01 is taken out of 0.04,
// 0.01 and 0.02, and a tie stays with the earlier one.
TEST(ReplayParticipantsTest, MasterIsTheFirstOffsetParticipantElseTheFinestResolution)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<double, double>> participants; // resolution, offset
        int master;                                          // index, -1 for none
    } cases[] = {
        {"nobody", {}, -1},
        {"finest positive resolution", {{0.04, 0.0}, {0.01, 0.0}, {0.02, 0.0}}, 1},
        {"no positive resolution", {{0.0, 0.0}, {-1.0, 0.0}}, -1},
        {"offset beats a finer resolution", {{0.001, 0.0}, {0.5, 2.0}}, 1},
        {"first offset stays", {{0.5, 2.0}, {0.001, 3.0}}, 0},
        {"resolution after an offset is skipped", {{0.5, -1.0}, {0.001, 0.0}}, 0},
        {"equal resolutions keep the first", {{0.01, 0.0}, {0.01, 0.0}}, 0},
    };
    for (const auto& c : cases) {
        // The media outlive the list that names them.
        std::vector<std::unique_ptr<ScriptedParticipant>> media;
        MasterEvents events;
        ZReplayParticipants participants = events.Make();
        for (const auto& [resolution, offset] : c.participants) {
            // The list is given raw pointers. Holding each participant in a unique_ptr keeps its
            // address the same when the vector grows.
            media.push_back(std::make_unique<ScriptedParticipant>(resolution, offset));
            ASSERT_TRUE(participants.Add(media.back().get())) << c.name;
        }
        // ScriptedParticipant ignores the id when asked for its offset, so a random one does.
        participants.SelectMaster(QUuid::createUuid());
        // The test for -1 comes before the cast, which would turn it into a huge index.
        ZData::IDataTimeSyncAndControl* expected = c.master < 0 ? nullptr : media[size_t(c.master)].get();
        EXPECT_EQ(participants.GetMaster(), expected) << c.name;
        // FollowMaster is not called here: choosing a master is enough to start following it, and
        // without a master there is nothing to follow.
        EXPECT_EQ(participants.IsFollowingMaster(), expected != nullptr) << c.name;
    }
}

TEST(ReplayParticipantsTest, OnlyTheMastersEventsArePassedOnWhileFollowed)
{
    ScriptedParticipant coarse(0.1, 0.0);
    ScriptedParticipant fine(0.01, 0.0);
    MasterEvents events;
    ZReplayParticipants participants = events.Make();
    participants.Add(&coarse);
    participants.SelectMaster(QUuid());
    coarse.RaiseTimes(1.0);
    EXPECT_EQ(events.lines,
              (std::vector<std::string>{"time 1.000000", "released 1.000000", "offset 1.000000"}));

    // A finer participant takes over: the old master is no longer heard.
    participants.Add(&fine);
    // With no offsets in play, 0.01 is finer than 0.1, so the new choice moves from coarse to
    // fine.
    participants.SelectMaster(QUuid());
    events.lines.clear();
    // The old master speaks first, so a subscription left on it would put lines with 2.000000
    // ahead of the expected ones.
    coarse.RaiseTimes(2.0);
    fine.RaiseTimes(3.0);
    EXPECT_EQ(events.lines,
              (std::vector<std::string>{"time 3.000000", "released 3.000000", "offset 3.000000"}));

    events.lines.clear();
    participants.FollowMaster(false);
    fine.RaiseTimes(4.0);
    EXPECT_TRUE(events.lines.empty());
    participants.FollowMaster(true);
    // A second subscription would double the three lines to six.
    participants.FollowMaster(true);
    fine.RaiseTimes(5.0);
    EXPECT_EQ(events.lines.size(), 3u) << "following twice subscribes once";

    // The master leaves: no master, nothing heard from it.
    events.lines.clear();
    EXPECT_TRUE(participants.Remove(&fine));
    // coarse is still listed with a usable resolution, yet removing the master does not promote
    // it.
    EXPECT_EQ(participants.GetMaster(), nullptr);
    EXPECT_FALSE(participants.IsFollowingMaster());
    fine.RaiseTimes(6.0);
    EXPECT_TRUE(events.lines.empty());
}

TEST(ReplayParticipantsTest, EachParticipantIsListedOnce)
{
    ScriptedParticipant media(0.01, 0.0);
    MasterEvents events;
    ZReplayParticipants participants = events.Make();
    EXPECT_FALSE(participants.Add(nullptr));
    EXPECT_TRUE(participants.Add(&media));
    EXPECT_FALSE(participants.Add(&media));
    // The refused second Add must leave no trace: a double entry would make the count 2.
    participants.Tell([](ZData::IDataTimeSyncAndControl& p) { p.Play(); });
    EXPECT_EQ(media.plays, 1);
    EXPECT_FALSE(participants.Remove(nullptr));
    EXPECT_TRUE(participants.Remove(&media));
    EXPECT_FALSE(participants.Remove(&media));
    EXPECT_TRUE(participants.IsEmpty());
}

TEST(ReplayParticipantsTest, ParticipantThatLeavesWhileToldIsNotToldAfterwards)
{
    ScriptedParticipant first(0.01, 0.0);
    ScriptedParticipant second(0.02, 0.0);
    MasterEvents events;
    ZReplayParticipants participants = events.Make();
    participants.Add(&first);
    participants.Add(&second);
    // first was added first and is told first, so its hook removes second while Tell is still
    // going through the list. Tell has to cope with a list that shrinks under it and must not
    // reach second from an earlier copy.
    first.onPlay = [&] { participants.Remove(&second); };
    participants.Tell([](ZData::IDataTimeSyncAndControl& p) { p.Play(); });
    EXPECT_EQ(first.plays, 1);
    EXPECT_EQ(second.plays, 0);
}
