// A sensor's sample period on its own: the periods it takes or refuses and
// the limits its datasheet gives.
#include "SensorModelFixture.h"

#include "Hardware/NorvaSensorRate.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

// The answer is the return code expected from SetSamplePeriod, 0 for taken and 1 for refused; the
// period is what the sensor must hold afterwards.
struct AskedPeriodCase
{
    const char* name;
    double asked;
    int answer;
    double period;
};

class SensorRatePeriodTest : public SensorModelTest, public ::testing::WithParamInterface<AskedPeriodCase>
{
};

TEST_P(SensorRatePeriodTest, APeriodThatIsNoTimeIsRefusedAndAnyOtherTaken)
{
    const AskedPeriodCase& c = GetParam();
    NorvaSensor& counter = Make(5001);
    NorvaSensorRate rate(counter);
    EXPECT_EQ(rate.SetSamplePeriod(c.asked), c.answer);
    EXPECT_DOUBLE_EQ(counter.GetSamplePeriod(true), c.period);
    // A refused period must leave both readings at the 0.05 s of the counter's datasheet.
    EXPECT_DOUBLE_EQ(counter.GetSamplePeriod(false), c.answer == 0 ? c.period : 0.05);
}

// Zero is taken here, although loading a saved element with a period of 0 keeps the old one. NaN
// needs its own case because every ordered comparison with it is false.
INSTANTIATE_TEST_SUITE_P(
    Cases, SensorRatePeriodTest,
    ::testing::Values(AskedPeriodCase{"Taken", 0.2, 0, 0.2}, AskedPeriodCase{"Zero", 0.0, 0, 0.0},
                      AskedPeriodCase{"Negative", -1.0, 1, 0.05},
                      AskedPeriodCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), 1, 0.05},
                      AskedPeriodCase{"Infinite", std::numeric_limits<double>::infinity(), 1, 0.05}),
    [](const ::testing::TestParamInfo<AskedPeriodCase>& info) { return std::string(info.param.name); });

TEST_F(SensorModelTest, TheLimitsAreTheDatasheetsAndAGainSwitcherHasNone)
{
    NorvaSensor& late = Make(5002);
    NorvaSensorRate lateRate(late);
    // The slowest rate has the longest period, so the minimum rate gives 0.5 s and the maximum
    // rate 0.005 s.
    EXPECT_DOUBLE_EQ(lateRate.GetMinRatePeriod(), 0.5);
    EXPECT_DOUBLE_EQ(lateRate.GetMaxRatePeriod(false, false), 0.005);
    EXPECT_DOUBLE_EQ(lateRate.GetMaxRatePeriod(true, true), 0.005) << "no interface rounds it";

    NorvaSensor& gain = Make(5006);
    NorvaSensorRate gainRate(gain);
    // The gain switcher answers the same tiny period, 1e-7 s, whichever way the second flag is
    // set.
    EXPECT_DOUBLE_EQ(gainRate.GetMaxRatePeriod(false, false), 1e-7);
    EXPECT_DOUBLE_EQ(gainRate.GetMaxRatePeriod(false, true), 1e-7);
}

} // namespace
