#include "Platform/ZLocalTime.h"
#include "fakes/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct LocalCase
{
    const char* zone;
    qint64 instant;
    ZLocalDateTime expected;
};

// Readings worked out apart from this code with zdump -v and date(1) over the
// same zone database. Outside 1970 to 2037 too: the daylight-saving rule of the
// year itself must apply.
const LocalCase kCases[] = {
    // 1959-07-01 16:00 UTC: New York kept daylight saving that summer.
    {"America/New_York", -331459200, {1959, 7, 1, 12, 0, 0, -14400, true}},
    // 1959-01-15 17:00 UTC: winter, standard time.
    {"America/New_York", -345884400, {1959, 1, 15, 12, 0, 0, -18000, false}},
    // 1941-11-15 06:00 UTC: India kept +06:30 from October 1941.
    {"Asia/Kolkata", -887652000, {1941, 11, 15, 12, 30, 0, 23400, true}},
    // 2050-01-15 17:00 UTC, beyond 2037.
    {"America/New_York", 2525878800, {2050, 1, 15, 12, 0, 0, -18000, false}},
    {"UTC", 0, {1970, 1, 1, 0, 0, 0, 0, false}},
};

TEST(ZLocalTime, ReadsEveryInstantWithTheRuleOfItsOwnYear)
{
    for (const LocalCase& c : kCases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.instant));
        ScopedTimeZone zone(c.zone);
        ZLocalDateTime local;
        ASSERT_TRUE(ZLocalTime::Instance().ToLocal(c.instant, local));
        EXPECT_EQ(local.year, c.expected.year);
        EXPECT_EQ(local.month, c.expected.month);
        EXPECT_EQ(local.day, c.expected.day);
        EXPECT_EQ(local.hour, c.expected.hour);
        EXPECT_EQ(local.minute, c.expected.minute);
        EXPECT_EQ(local.second, c.expected.second);
        EXPECT_EQ(local.utcOffset, c.expected.utcOffset);
        EXPECT_EQ(local.daylightSaving, c.expected.daylightSaving);
    }
}

TEST(ZLocalTime, FollowsAZoneChangedWhileRunning)
{
    ZLocalDateTime local;
    {
        ScopedTimeZone zone("Asia/Kolkata");
        ASSERT_TRUE(ZLocalTime::Instance().ToLocal(0, local));
        EXPECT_EQ(local.utcOffset, 19800);
    }
    ScopedTimeZone zone("America/New_York");
    ASSERT_TRUE(ZLocalTime::Instance().ToLocal(0, local));
    EXPECT_EQ(local.utcOffset, -18000);
    EXPECT_EQ(local.year, 1969);
}

TEST(ZLocalTime, AYearBeyondTheCLibraryIsNoReading)
{
    ScopedTimeZone zone("UTC");
    ZLocalDateTime local;
    EXPECT_FALSE(ZLocalTime::Instance().ToLocal(std::numeric_limits<qint64>::max(), local));
    EXPECT_FALSE(ZLocalTime::Instance().ToLocal(std::numeric_limits<qint64>::min(), local));
}

} // namespace
