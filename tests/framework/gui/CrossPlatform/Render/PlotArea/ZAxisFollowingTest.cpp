/*
 * Checks which calls ZAxisFollowing makes on an axis when a data range runs past it, for each
 * combination of the translation and scaling locks. A parameterised case sets the locks and the
 * range, Follow runs against a fake axis, and the fake writes each request down as text. The case
 * then compares the whole list, so the number, order and arguments of the calls all matter.
 */
#include "Render/PlotArea/ZAxisFollowing.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// An axis from 0 to 10 that records what the following asks of it.
class RecordingAxis : public ZAxisFollowing::IAxis
{
public:
    // The limits are fixed: a request is recorded but moves nothing, so Follow sees 0 to 10
    // throughout a case.
    double GetMinimum() const override { return 0.0; }
    double GetMaximum() const override { return 10.0; }
    bool IsTranslationLocked() const override { return translationLocked; }
    bool IsScalingLocked() const override { return scalingLocked; }
    void ScaleTowards(double low, double high, double amount) override
    {
        calls << QStringLiteral("scale %1 %2 by %3").arg(low).arg(high).arg(amount);
    }
    bool AutoScaleToIncludeRange(double low, double high) override
    {
        calls << QStringLiteral("include %1 %2").arg(low).arg(high);
        return true;
    }
    bool translationLocked = false;
    bool scalingLocked = false;
    QStringList calls;
};

struct FollowCase
{
    const char* name;
    bool translationLocked;
    bool scalingLocked;
    double minimum;
    double maximum;
    bool hasValues;
    QStringList calls;
};

class AxisFollowing : public ::testing::TestWithParam<FollowCase>
{
};

} // namespace

TEST_P(AxisFollowing, HonoursTheLocks)
{
    const FollowCase& c = GetParam();
    RecordingAxis axis;
    axis.translationLocked = c.translationLocked;
    axis.scalingLocked = c.scalingLocked;
    // The margins widen by one unit each way.
    ZAxisFollowing::Follow(axis, c.minimum, c.maximum, c.hasValues, [](double& low, double& high) {
        low -= 1.0;
        high += 1.0;
        return true;
    });
    EXPECT_EQ(axis.calls, c.calls);
}

// With translation locked, the end that lies further outside decides. Data from -6 to 12 passes 0
// by 6 and 10 by 2, so only the low end moves: scale -6 10 by 6. With no lock the raw range 2 to
// 14 is included first, then the widened 1 to 15.
INSTANTIATE_TEST_SUITE_P(
    ZAxisFollowingTest, AxisFollowing,
    ::testing::Values(
        FollowCase{"BothLocksLeaveTheAxisAlone", true, true, -5, 20, true, {}},
        FollowCase{
            "TranslationLockedWidensUpwardsAboutTheLowEnd", true, false, 2, 14, true, {"scale 0 14 by 4"}},
        FollowCase{"TranslationLockedWidensDownwardsWhenBelowIsFurther",
                   true,
                   false,
                   -6,
                   12,
                   true,
                   {"scale -6 10 by 6"}},
        FollowCase{"TranslationLockedInsideDoesNothing", true, false, 2, 8, true, {}},
        FollowCase{"ScalingLockedSlidesOnce", false, true, 2, 14, true, {"include 2 14"}},
        FollowCase{"ScalingLockedInsideDoesNothing", false, true, 2, 8, true, {}},
        FollowCase{
            "NoLockIncludesRawThenWidened", false, false, 2, 14, true, {"include 2 14", "include 1 15"}},
        FollowCase{"NoValuesNoChange", false, false, 2, 14, false, {}}),
    [](const ::testing::TestParamInfo<FollowCase>& info) { return std::string(info.param.name); });
