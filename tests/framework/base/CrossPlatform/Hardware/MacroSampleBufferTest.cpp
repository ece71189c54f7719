/*
 * Feeds time and value pairs to a MacroSampleBuffer and checks what reaches a fake owner: the size
 * of the runs handed over, the pairs themselves and the frame completions. Two tests run the
 * buffer alone, in batch mode or without storage. The others run it as a ring beside the hardware
 * manager's trigger state, which the buffer and the test both change: the test arms it before
 * adding pairs, a crossing fires it, and the test then moves the run to trigger time by hand.
 */
#include "HardwareFixture.h"

#include "Hardware/Macros/MacroSampleBuffer.h"
#include "fakes/FakeMacroOwner.h"

#include <vector>

namespace {

TEST(MacroSampleBuffer, InBatchModeAFullStorageIsHandedOverAndTheRestAtTheFlush)
{
    FakeMacroOwner owner(1);
    MacroSampleBuffer buffer;
    buffer.SetOwner(&owner);
    buffer.Resize(4);
    buffer.SetBatchMode(true);
    for (int i = 0; i < 4; ++i)
        buffer.Add(i * 0.5, i);
    EXPECT_EQ(owner.handOvers, std::vector<int>{4}) << "handed over during the fourth Add";
    // The fifth pair finds the storage empty again and waits there, so the flush hands over a run
    // of one.
    buffer.Add(2.0, 4);
    buffer.Flush(false);
    EXPECT_EQ(owner.handOvers, (std::vector<int>{4, 1}));
    EXPECT_EQ(owner.times, (std::vector<double>{0, 0.5, 1.0, 1.5, 2.0}));
    EXPECT_EQ(owner.values, (std::vector<double>{0, 1, 2, 3, 4}));
    // A flush with nothing stored does not call the owner, so the count of hand-overs stays at
    // two.
    buffer.Flush(true);
    EXPECT_EQ(owner.handOvers.size(), 2u) << "nothing waits";
}

TEST(MacroSampleBuffer, WithoutStorageEveryPairGoesOverAtOnceInEitherMode)
{
    for (const bool batch : {true, false}) {
        FakeMacroOwner owner(1);
        MacroSampleBuffer buffer;
        buffer.SetOwner(&owner);
        buffer.Resize(0);
        buffer.SetBatchMode(batch);
        buffer.Add(1.0, 2.0);
        buffer.Add(1.5, 3.0);
        EXPECT_EQ(owner.handOvers, (std::vector<int>{1, 1})) << batch;
        EXPECT_EQ(owner.values, (std::vector<double>{2, 3}));
        // A negative size is taken as zero, which keeps the buffer in the mode without storage.
        buffer.Resize(-5);
        EXPECT_EQ(buffer.GetCapacity(), 0);
    }
}

// Ring mode with the manager's trigger state.
class TriggerBufferTest : public HardwareTest
{
protected:
    void SetUp() override
    {
        HardwareTest::SetUp();
        buffer.SetOwner(&owner);
        buffer.SetTriggerState(&trigger());
        buffer.Resize(8);
        buffer.SetBatchMode(false);
    }
    void TearDown() override
    {
        // Arm gave the trigger state the address of owner, a member of this fixture, so the state
        // is cleared while owner still exists.
        trigger().Reset();
        HardwareTest::TearDown();
    }
    NorvaTriggerState& trigger() { return hardware->GetNorvaTriggerState(); }
    void Arm(int edgeKind, double level, double pre, double post)
    {
        trigger().SetTrigger(edgeKind, &owner, false, level, pre, post);
    }

    FakeNorvaSensor sensor{21130};
    FakeMacroOwner owner{1, &sensor};
    MacroSampleBuffer buffer;
};

TEST_F(TriggerBufferTest, BeforeTheTriggerTheRingKeepsTheNewestPairsAndHandsNothingOver)
{
    // The level of 100 lies above the values 0 to 19 added here, so no crossing can fire the
    // trigger.
    Arm(2, 100.0, 0.0, 1.0);
    for (int i = 0; i < 20; ++i)
        buffer.Add(i * 0.1, i);
    buffer.Flush(true);
    EXPECT_TRUE(owner.handOvers.empty());
    EXPECT_EQ(buffer.GetCount(), 8);
    EXPECT_FALSE(trigger().IsFired());

    // Once the run moves to trigger time the newest eight go over, oldest
    // first, in two runs where the ring wrapped.
    trigger().SetTimeShifted(true);
    buffer.Flush(true);
    // Twenty pairs in eight slots leave the oldest, 12, at slot 20 mod 8 = 4. Slots 4 to 7 give 12
    // to 15, then slots 0 to 3 give 16 to 19.
    EXPECT_EQ(owner.handOvers, (std::vector<int>{4, 4}));
    EXPECT_EQ(owner.values, (std::vector<double>{12, 13, 14, 15, 16, 17, 18, 19}));
}

struct EdgeCase
{
    const char* name;
    int edgeKind;
    double previous;
    double next;
    bool fires;
};

class EdgeTest : public TriggerBufferTest, public ::testing::WithParamInterface<EdgeCase>
{
};

TEST_P(EdgeTest, FiresOnlyWhenTheValueCrossesTheLevelTheWayTheEdgeSays)
{
    const EdgeCase& c = GetParam();
    // A pre-trigger time of zero lets the second pair fire, with no wait for earlier data.
    Arm(c.edgeKind, 1.0, 0.0, 1.0);
    buffer.Add(0.5, c.previous);
    EXPECT_FALSE(trigger().IsFired()) << "one pair cannot cross";
    buffer.Add(0.75, c.next);
    EXPECT_EQ(trigger().IsFired(), c.fires);
    if (c.fires) {
        // The trigger time is that of the pair past the level, not interpolated: 0.9 at 0.5 s and
        // 1.1 at 0.75 s give 0.75, not 0.625.
        EXPECT_EQ(trigger().GetTriggerTime(), 0.75);
    }
}

// A rising edge (2) needs previous <= level < next, a falling edge (3) previous >= level > next.
// Starting on the level therefore counts as a crossing and ending on it does not.
INSTANTIATE_TEST_SUITE_P(Edges, EdgeTest,
                         ::testing::Values(EdgeCase{"RisingThrough", 2, 0.9, 1.1, true},
                                           EdgeCase{"RisingFromTheLevel", 2, 1.0, 1.1, true},
                                           EdgeCase{"RisingStaysAtTheLevel", 2, 1.0, 1.0, false},
                                           EdgeCase{"RisingWhileFalling", 2, 1.1, 0.9, false},
                                           EdgeCase{"FallingFromTheLevel", 3, 1.0, 0.9, true},
                                           EdgeCase{"FallingToTheLevel", 3, 1.1, 1.0, false},
                                           EdgeCase{"FallingWhileRising", 3, 0.9, 1.1, false},
                                           EdgeCase{"AnyOtherKindFiresAtOnce", 0, 5.0, 5.0, true}),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(TriggerBufferTest, TheTriggerWaitsForThePreTriggerWindowAndForItsOwnMeasurement)
{
    Arm(2, 1.0, 0.5, 1.0);
    buffer.Add(0.1, 0.0);
    buffer.Add(0.2, 2.0);
    EXPECT_FALSE(trigger().IsFired()) << "no pre-trigger data yet";
    // Brings the value back below the level, so that the next 2.0 is a fresh rise and inhibition
    // alone holds the trigger back.
    buffer.Add(0.5, 0.0);
    trigger().SetInhibited(true);
    buffer.Add(0.6, 2.0);
    EXPECT_FALSE(trigger().IsFired()) << "inhibited while the interfaces configure";
    trigger().SetInhibited(false);

    // Same sensor and same trigger state but another owner than the armed one, so its rise from 0
    // to 2 must be ignored.
    FakeMacroOwner other(2, &sensor);
    MacroSampleBuffer otherBuffer;
    otherBuffer.SetOwner(&other);
    otherBuffer.SetTriggerState(&trigger());
    otherBuffer.Resize(8);
    otherBuffer.Add(0.7, 0.0);
    otherBuffer.Add(0.8, 2.0);
    EXPECT_FALSE(trigger().IsFired()) << "only the trigger measurement's pairs fire";

    buffer.Add(0.7, 0.0);
    buffer.Add(0.8, 2.0);
    EXPECT_TRUE(trigger().IsFired());
    EXPECT_EQ(trigger().GetTriggerTime(), 0.8);
}

TEST_F(TriggerBufferTest, TheTriggerWindowKeepsThePreTriggerPairsInTriggerTime)
{
    // Times 10 - 0.375 ... 10 + 0.25 around a trigger at 10 s.
    Arm(2, 1.0, 0.25, 1.0);
    for (int i = -3; i <= 2; ++i)
        buffer.Add(10.0 + i * 0.125, i);
    // The trigger is placed by hand at 10 s. Steps of 0.125 are exact in binary, so the shifted
    // times can be compared for equality.
    trigger().SetFired(true);
    trigger().SetTriggerTime(10.0);
    trigger().SetTimeShifted(true);
    buffer.ApplyTriggerWindow();
    // The pair at 9.625 s becomes -0.375, before the window's start at -0.25, and is dropped.
    EXPECT_EQ(owner.times, (std::vector<double>{-0.25, -0.125, 0, 0.125, 0.25}));
    EXPECT_EQ(owner.values, (std::vector<double>{-2, -1, 0, 1, 2}));
    EXPECT_EQ(owner.frameCompletions, 0);

    // Later pairs arrive in trigger time until one lies past the window.
    buffer.Add(10.5, 4);
    buffer.Flush(true);
    EXPECT_EQ(owner.times.back(), 0.5);
    // 11.25 s is 1.25 s after the trigger, past the post-trigger time of 1 s, so this pair ends
    // the frame.
    buffer.Add(11.25, 5);
    EXPECT_EQ(owner.frameCompletions, 1);
    EXPECT_TRUE(sensor.frameComplete);
    EXPECT_EQ(owner.values.back(), 4.0) << "the pair past the window is not kept";
    EXPECT_EQ(buffer.GetCount(), 0);
}

TEST_F(TriggerBufferTest, AWindowThatAlreadyReachesPastThePostTriggerTimeCompletesTheFrame)
{
    Arm(2, 1.0, 0.25, 0.25);
    // Seven pairs from 0 to 0.75 s become -0.25 to 0.5 around the trigger at 0.25 s; the last one
    // is cut.
    for (int i = 0; i < 7; ++i)
        buffer.Add(i * 0.125, i);
    trigger().SetTriggerTime(0.25);
    trigger().SetTimeShifted(true);
    buffer.ApplyTriggerWindow();
    // -0.25 ... 0.375: the first pair past 0.25 stays, those after it go.
    EXPECT_EQ(owner.times, (std::vector<double>{-0.25, -0.125, 0, 0.125, 0.25, 0.375}));
    EXPECT_EQ(owner.frameCompletions, 1);
}

} // namespace
