/*
 * Checks that a ZSensorTimeFollower turns the data blocks of one stream into times, and that it
 * lets go of a stream that is destroyed. SendBlock raises a block on a stream, and FollowerProbe
 * records what the follower hands to its two callbacks, one for times and one for a lost stream. A
 * test calls Follow before it sends, and reads the result straight after the send.
 */
#include "DataSources/Timers/ZSensorTimeFollower.h"
#include "HardwareInterfaces/IDataStreamProvider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Raises a block of (time, value) records with the given times on the stream.
void SendBlock(Zuzer::IDataStreamProvider& stream, const std::vector<double>& times)
{
    std::vector<double> records;
    for (double t : times) {
        records.push_back(t);
        records.push_back(7.0);
    }
    // The count is in records, not doubles: three times make six doubles and a count of 3. The
    // pointer leads into the local vector, which therefore has to live until Raise returns.
    Zuzer::ZNewDataEventArgs args(records.empty() ? nullptr : records.data(), int32_t(times.size()));
    stream.NewData.Raise(stream, args);
}

// A follower that notes the times it passes on and the streams it lost.
struct FollowerProbe
{
    std::vector<double> times;
    int lost = 0;
    // Declared last, so it is built after the members its callbacks write to and destroyed before
    // them. The callbacks capture this, so a probe must not be copied or moved.
    ZSensorTimeFollower follower{[this](double t) { times.push_back(t); }, [this] { ++lost; }};
};

} // namespace

// Only the last sample decides. For {0.05, nan} nothing is passed on, as the follower does not
// fall back to the valid 0.05 before it.
TEST(SensorTimeFollowerTest, PassesOnTheTimeOfEachBlocksLastSample)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char* name;
        std::vector<double> block;
        std::vector<double> passed;
    } cases[] = {
        {"one sample", {0.05}, {0.05}},    {"last of several", {0.05, 0.10, 0.15}, {0.15}},
        {"empty block", {}, {}},           {"last time not a number", {0.05, nan}, {}},
        {"last time infinite", {inf}, {}},
    };
    for (const auto& c : cases) {
        FollowerProbe probe;
        // Declared after the probe, so the stream goes first while still followed, and the lost
        // callback finds a live counter.
        Zuzer::IDataStreamProvider stream;
        probe.follower.Follow(stream);
        SendBlock(stream, c.block);
        EXPECT_EQ(probe.times, c.passed) << c.name;
    }
}

TEST(SensorTimeFollowerTest, FollowsOneStreamAtATime)
{
    FollowerProbe probe;
    Zuzer::IDataStreamProvider first;
    Zuzer::IDataStreamProvider second;
    probe.follower.Follow(first);
    // No Release in between: following a second stream drops the first by itself, so the 1.0 sent
    // on it below must not show up.
    probe.follower.Follow(second);
    EXPECT_EQ(probe.follower.GetStream(), &second);
    SendBlock(first, {1.0});
    SendBlock(second, {2.0});
    EXPECT_EQ(probe.times, std::vector<double>{2.0});

    probe.follower.Release();
    EXPECT_EQ(probe.follower.GetStream(), nullptr);
    SendBlock(second, {3.0});
    EXPECT_EQ(probe.times, std::vector<double>{2.0});
}

TEST(SensorTimeFollowerTest, StreamThatGoesIsLetGoAndReportedOnce)
{
    FollowerProbe probe;
    auto followed = std::make_unique<Zuzer::IDataStreamProvider>();
    probe.follower.Follow(*followed);
    // Destroying the stream is what triggers the report. The follower must also clear its pointer,
    // which would dangle otherwise.
    followed.reset();
    EXPECT_EQ(probe.lost, 1);
    EXPECT_EQ(probe.follower.GetStream(), nullptr);

    // A stream let go before it goes is not reported.
    auto released = std::make_unique<Zuzer::IDataStreamProvider>();
    // The same follower can take a new stream after losing one.
    probe.follower.Follow(*released);
    probe.follower.Release();
    released.reset();
    EXPECT_EQ(probe.lost, 1);
}
