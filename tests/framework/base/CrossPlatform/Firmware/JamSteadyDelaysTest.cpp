#include "Firmware/Jam/JamSteadyDelays.h"
#include "Platform/IMonotonicClock.h"

#include <gtest/gtest.h>

namespace {

// A microsecond clock that moves 100 us every time it is read.
class SteppingClock : public IMonotonicClock
{
public:
    qint64 GetCounter() const override
    {
        ++reads;
        return counter += 100;
    }
    qint64 GetFrequency() const override { return 1000000; }

    mutable qint64 counter = 0;
    mutable int reads = 0;
};

// A wait ends once the clock has moved by the time asked, whatever the
// thread did meanwhile: here after ten steps of 100 us.
TEST(JamSteadyDelays, WaitEndsWhenTheClockHasMovedEnough)
{
    const struct
    {
        std::int64_t us;
        int reads;
    } cases[] = {{1000, 1 + 10}, {250, 1 + 3}, {0, 0}, {-5, 0}};
    for (const auto& c : cases) {
        SteppingClock clock;
        JamSteadyDelays delays(clock);
        delays.WaitMicroseconds(c.us);
        EXPECT_EQ(clock.reads, c.reads) << c.us;
    }
    SteppingClock clock;
    JamSteadyDelays delays(clock);
    delays.SleepMilliseconds(1);
    EXPECT_EQ(clock.reads, 11);
}

} // namespace
