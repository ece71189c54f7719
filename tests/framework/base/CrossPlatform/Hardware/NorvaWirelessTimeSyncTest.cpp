// When the wireless sensors' clocks are synchronised again, and when the end
// of a synchronisation is due to be reported.
#include "Hardware/NorvaWirelessTimeSync.h"

#include "fakes/FakeNorvaInterface.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr qint64 kSyncIntervalMs = 300000;
// Larger than the interval, so that even the oldest case gives a positive time: 1000000 - 300001 =
// 699999.
constexpr qint64 kSyncNowMs = 1000000;

struct SyncDueCase
{
    const char* name;
    bool hasDriver;
    // Age of the last synchronisation at the moment of the check; the test subtracts it from
    // kSyncNowMs.
    qint64 sinceLastSyncMs;
    bool expectedDue;
};

class NorvaWirelessTimeSyncDueTest : public ::testing::TestWithParam<SyncDueCase>
{
};

// The limit is exclusive: an age of 300000 ms is not yet due, 300001 ms is, and without a driver
// no age makes the sensor due.
TEST_P(NorvaWirelessTimeSyncDueTest, ASensorWithItsDriverIsDueOnlyPastTheInterval)
{
    const SyncDueCase& c = GetParam();
    FakeBLEInterface sensor(ZData::WirelessTemperature, 0);
    if (c.hasDriver)
        sensor.bleDriver = FakeDriverHandle<NorvaBLEDriver>(1);
    sensor.lastTimeSync = kSyncNowMs - c.sinceLastSyncMs;
    // Not a wireless sensor, and listed first, so Check has to step over it to reach the one that
    // counts.
    FakeNorvaInterface wired(ZData::Tendril, 0);
    NorvaWirelessTimeSync sync(kSyncIntervalMs);

    const NorvaWirelessTimeSync::Step step = sync.Check({&wired, &sensor}, kSyncNowMs);
    EXPECT_EQ(step.due, c.expectedDue);
    EXPECT_FALSE(step.ended) << "nothing was started";
    EXPECT_EQ(sensor.timeSyncStarts, 0) << "checking starts nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NorvaWirelessTimeSyncDueTest,
    ::testing::Values(SyncDueCase{"JustSynchronised", true, 0, false},
                      SyncDueCase{"ExactlyTheInterval", true, kSyncIntervalMs, false},
                      SyncDueCase{"PastTheInterval", true, kSyncIntervalMs + 1, true},
                      SyncDueCase{"PastTheIntervalWithoutItsDriver", false, kSyncIntervalMs + 1, false}),
    [](const ::testing::TestParamInfo<SyncDueCase>& info) { return std::string(info.param.name); });

// Start begins a synchronisation on each listed wireless sensor that has a driver and stamps its
// time. Later checks watch those sensors and report the end in the one check that first finds none
// still syncing.
TEST(NorvaWirelessTimeSync, StartsEverySensorWithItsDriverAndReportsTheEndOnceNoneIsSyncing)
{
    FakeBLEInterface first(ZData::WirelessTemperature, 0);
    first.bleDriver = FakeDriverHandle<NorvaBLEDriver>(1);
    FakeBLEInterface second(ZData::WirelessTemperature, 0);
    second.bleDriver = FakeDriverHandle<NorvaBLEDriver>(2);
    FakeBLEInterface away(ZData::WirelessTemperature, 0);
    FakeNorvaInterface wired(ZData::Tendril, 0);
    const QVector<INorvaInterface*> listed{&first, &wired, &second, &away};
    NorvaWirelessTimeSync sync(kSyncIntervalMs);

    sync.Start(listed, kSyncNowMs);
    EXPECT_TRUE(sync.IsPending());
    EXPECT_EQ(first.timeSyncStarts, 1);
    EXPECT_EQ(second.timeSyncStarts, 1);
    EXPECT_EQ(first.lastTimeSync, kSyncNowMs);
    EXPECT_EQ(away.timeSyncStarts, 0) << "a sensor without its driver cannot be synchronised";

    // Clearing the fake's flag plays the device finishing; Check only reads it.
    first.syncing = false;
    EXPECT_FALSE(sync.Check(listed, kSyncNowMs + 10).ended) << "the second sensor is still at it";
    second.syncing = false;
    EXPECT_TRUE(sync.Check(listed, kSyncNowMs + 20).ended);
    EXPECT_FALSE(sync.IsPending());
    // The end is an event, not a state: the check that reported it also cleared the pending mark,
    // so this one has nothing to tell.
    EXPECT_FALSE(sync.Check(listed, kSyncNowMs + 30).ended) << "reported once";
}

} // namespace
