// The manager's timers on their own: their pace through a suspension and the
// ticks they drop while another tick's work still runs.
#include "Hardware/NorvaHardwareTimers.h"
#include "Foundation/Timers/ZTimer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Drives one NorvaHardwareTimers object without waiting for real time. The pace test calls
// Suspend, Resume or Stop and then reads interval and active state from the three timers, while
// the other two tests raise Elapsed by hand and count which callbacks ran. All of them share these
// intervals, in the order rescan, rescan while suspended, poll and on-board delay, each different
// so that a mix-up shows in the expected values.
const NorvaHardwareTimers::Intervals kTimerIntervals{1000, 240000, 50, 700};

// Runs the handlers synchronously, so a callback can raise a second tick in the middle of its own
// work. The null assertion leaves only this helper: the calling test goes on with the failure
// recorded.
void RaiseTick(ZTimer* timer)
{
    ASSERT_NE(timer, nullptr);
    ZTimerElapsedEventArgs args(-1);
    timer->Elapsed.Raise(*timer, args);
}

enum class TimerStep
{
    None,
    Suspend,
    SuspendThenResume,
    Stop
};

struct TimerPaceCase
{
    const char* name;
    TimerStep step;
    int rescanMs;
    bool rescanActive;
    bool pollActive;
};

class NorvaHardwareTimersPaceTest : public ::testing::TestWithParam<TimerPaceCase>
{
};

TEST_P(NorvaHardwareTimersPaceTest, RescanAndPollKeepThePaceOfTheComputersState)
{
    const TimerPaceCase& c = GetParam();
    NorvaHardwareTimers timers(kTimerIntervals, {});
    switch (c.step) {
    case TimerStep::None:
        break;
    case TimerStep::Suspend:
        timers.Suspend();
        break;
    case TimerStep::SuspendThenResume:
        timers.Suspend();
        timers.Resume();
        break;
    case TimerStep::Stop:
        timers.Stop();
        break;
    }
    // Suspending slows the rescan from 1000 to 240000 but keeps it active, whereas the poll keeps
    // its 50 and is switched off.
    EXPECT_EQ(timers.GetRescanTimer()->GetInterval(), c.rescanMs);
    EXPECT_EQ(timers.GetRescanTimer()->IsActive(), c.rescanActive);
    EXPECT_EQ(timers.GetPollTimer()->GetInterval(), 50);
    EXPECT_EQ(timers.GetPollTimer()->IsActive(), c.pollActive);
    EXPECT_FALSE(timers.GetRescanTimer()->IsSingleShot());
    EXPECT_FALSE(timers.GetPollTimer()->IsSingleShot());
    EXPECT_TRUE(timers.GetOnBoardTimer()->IsSingleShot());
    EXPECT_EQ(timers.GetOnBoardTimer()->GetInterval(), 700);
    EXPECT_FALSE(timers.GetOnBoardTimer()->IsActive()) << "it waits to be asked for";
}

// The Stopped row still expects 1000: stopping ends the ticks without changing the interval.
INSTANTIATE_TEST_SUITE_P(
    Steps, NorvaHardwareTimersPaceTest,
    ::testing::Values(TimerPaceCase{"AtStart", TimerStep::None, 1000, true, true},
                      TimerPaceCase{"Suspended", TimerStep::Suspend, 240000, true, false},
                      TimerPaceCase{"Resumed", TimerStep::SuspendThenResume, 1000, true, true},
                      TimerPaceCase{"Stopped", TimerStep::Stop, 1000, false, false}),
    [](const ::testing::TestParamInfo<TimerPaceCase>& info) { return std::string(info.param.name); });

TEST(NorvaHardwareTimers, ATickDuringAnotherTicksWorkIsDroppedAndTheNextOneRuns)
{
    int rescans = 0;
    int polls = 0;
    // The callbacks are handed over during construction, so they reach the timers through this
    // pointer, which must be set before the first tick is raised.
    NorvaHardwareTimers* self = nullptr;
    NorvaHardwareTimers timers(kTimerIntervals, {[&] {
                                                     ++rescans;
                                                     // Another tick arrives while this work runs.
                                                     RaiseTick(self->GetPollTimer());
                                                     // Were this tick not dropped, the callback would
                                                     // enter itself again without end.
                                                     RaiseTick(self->GetRescanTimer());
                                                 },
                                                 [&] { ++polls; },
                                                 {}});
    self = &timers;

    RaiseTick(timers.GetRescanTimer());
    EXPECT_EQ(rescans, 1);
    EXPECT_EQ(polls, 0);
    RaiseTick(timers.GetPollTimer());
    EXPECT_EQ(polls, 1) << "the work is over: the next tick runs";
    // Raises both nested ticks once more; they are dropped again, so the count goes from 1 to 2
    // and no further.
    RaiseTick(timers.GetRescanTimer());
    EXPECT_EQ(rescans, 2);
}

TEST(NorvaHardwareTimers, TheOnBoardTickStopsItsTimerBeforeItsWorkEvenDuringARescan)
{
    // Starts as true so that only a callback that ran and found the timer inactive can turn it
    // false.
    bool activeDuringWork = true;
    int onBoard = 0;
    NorvaHardwareTimers* self = nullptr;
    // Unlike a nested poll or rescan, the on-board tick raised here must get through, giving a
    // count of 1.
    NorvaHardwareTimers timers(kTimerIntervals, {[&] { RaiseTick(self->GetOnBoardTimer()); },
                                                 {},
                                                 [&] {
                                                     ++onBoard;
                                                     activeDuringWork = self->GetOnBoardTimer()->IsActive();
                                                 }});
    self = &timers;

    // The timer has to be running first, or finding it inactive during the work would prove
    // nothing.
    timers.StartOnBoardDelay();
    EXPECT_TRUE(timers.GetOnBoardTimer()->IsActive());
    RaiseTick(timers.GetRescanTimer());
    EXPECT_EQ(onBoard, 1);
    EXPECT_FALSE(activeDuringWork);
    EXPECT_FALSE(timers.GetOnBoardTimer()->IsActive()) << "it fires once";
}

} // namespace
