/*
 * Checks the rules by which ZLinearAxisRange changes the range of the axis it is built on: limits,
 * refusals, the stop at zero, division steps and silent changes. The helper works on the axis by
 * reference, so the tests act through the helper and read the result from the axis. All start from
 * MakeLimitedAxis, where 100 pixels show 0..10, which makes one unit 10 pixels.
 */
#include "AxisTestSupport.h"

#include "Plot/ZLinearAxisRange.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// One row holds the pair passed in, the pair expected back and, in moved, the expected return
// value.
struct AllowableLimitCase
{
    // Becomes part of the test's name, so it must be unique among the rows and contain no spaces.
    const char* name;
    bool enforceMinimum;
    bool enforceMaximum;
    double minimum;
    double maximum;
    double expectedMinimum;
    double expectedMaximum;
    bool moved;
};

// Adds nothing of its own; GoogleTest needs the type to tie the rows to the test body.
class AllowableLimitTest : public ::testing::TestWithParam<AllowableLimitCase>
{
};

// A horizontal axis 100 pixels long over 0..10 whose allowable values are
// -5..50 (enforced as the case says).
std::unique_ptr<ZLinearAxis> MakeLimitedAxis(bool enforceMinimum, bool enforceMaximum)
{
    auto axis = MakeAxis(true, 100);
    // With snapping on, an end that lands near zero could be pulled onto it and spoil the exact
    // numbers expected later.
    axis->SetSnapToZero(false);
    axis->SetMinimumAllowableUnitValue(-5);
    axis->SetMaximumAllowableUnitValue(50);
    axis->SetEnforceMinimumAllowableUnitValue(enforceMinimum);
    axis->SetEnforceMaximumAllowableUnitValue(enforceMaximum);
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns one.
    EXPECT_TRUE(axis->SetUnitRange(0, 10));
    return axis;
}

} // namespace

TEST_P(AllowableLimitTest, EndsArePulledInsideOnlyWhereEnforced)
{
    const AllowableLimitCase& c = GetParam();
    auto axis = MakeLimitedAxis(c.enforceMinimum, c.enforceMaximum);
    ZLinearAxisRange range(*axis);
    // The limits are applied in place, so the constant row is copied first.
    double minimum = c.minimum;
    double maximum = c.maximum;
    EXPECT_EQ(range.ApplyAllowableLimits(minimum, maximum), c.moved);
    EXPECT_EQ(minimum, c.expectedMinimum);
    EXPECT_EQ(maximum, c.expectedMaximum);
}

// Each end is judged alone. In MinimumNotEnforced, -9 stays although it lies below -5, and the
// call still reports a move because 60 became 50.
INSTANTIATE_TEST_SUITE_P(
    Cases, AllowableLimitTest,
    ::testing::Values(AllowableLimitCase{"Inside", true, true, -1, 20, -1, 20, false},
                      AllowableLimitCase{"BelowMinimum", true, true, -9, 20, -5, 20, true},
                      AllowableLimitCase{"AboveMaximum", true, true, 0, 60, 0, 50, true},
                      AllowableLimitCase{"BothEnds", true, true, -9, 60, -5, 50, true},
                      AllowableLimitCase{"MinimumNotEnforced", false, true, -9, 60, -9, 50, true},
                      AllowableLimitCase{"NothingEnforced", false, false, -9, 60, -9, 60, false}),
    [](const ::testing::TestParamInfo<AllowableLimitCase>& info) { return std::string(info.param.name); });

TEST(ZLinearAxisRangeTest, AcceptRefusesNonFiniteEndsAndLeavesTheRange)
{
    auto axis = MakeLimitedAxis(true, true);
    ZLinearAxisRange range(*axis);
    EXPECT_FALSE(range.Accept(NAN, 3));
    EXPECT_FALSE(range.Accept(1, INFINITY));
    EXPECT_EQ(axis->GetMinimum(), 0.0);
    EXPECT_EQ(axis->GetMaximum(), 10.0);
    // Being limited is not a refusal: -20..5 becomes -5..5 and the call succeeds.
    EXPECT_TRUE(range.Accept(-20, 5));
    EXPECT_EQ(axis->GetMinimum(), -5.0) << "pulled to the allowable minimum";
}

TEST(ZLinearAxisRangeTest, TranslationThatWouldCrossAnEnforcedEndIsRefused)
{
    auto axis = MakeLimitedAxis(true, true);
    ZLinearAxisRange range(*axis);
    // A horizontal axis moves its range against the drag.
    EXPECT_FALSE(range.Translate(6, true, false)) << "the minimum would fall below -5";
    // The move is refused whole, since 0 - 6 = -6; the range is not shifted part of the way to -5.
    EXPECT_EQ(axis->GetMinimum(), 0.0);
    EXPECT_TRUE(range.Translate(4, true, false));
    EXPECT_EQ(axis->GetMinimum(), -4.0);
    EXPECT_EQ(axis->GetMaximum(), 6.0);
    EXPECT_FALSE(range.Translate(NAN, true, false));
}

TEST(ZLinearAxisRangeTest, StopAtZeroKeepsZeroFromLeavingUnlessDivisionsAreKept)
{
    auto axis = MakeLimitedAxis(false, false);
    axis->SetStopAtZero(true);
    ZLinearAxisRange range(*axis);
    // The move would give 1..11, which no longer contains zero.
    EXPECT_FALSE(range.Translate(-1, true, false)) << "zero would leave past the minimum";
    EXPECT_EQ(axis->GetMinimum(), 0.0);
    EXPECT_TRUE(range.Translate(1, true, false)) << "towards zero is free";
    EXPECT_EQ(axis->GetMinimum(), -1.0);
    // Back to 0..10, so the next call repeats the refused move with only the last flag changed.
    ASSERT_TRUE(range.Set(0, 10));
    EXPECT_TRUE(range.Translate(-1, true, true));
    EXPECT_EQ(axis->GetMinimum(), 1.0);
}

TEST(ZLinearAxisRangeTest, ManualDragStepsTheDivisionSizeByDirection)
{
    auto axis = MakeLimitedAxis(false, false);
    ZLinearAxisRange range(*axis);
    const double size = axis->GetScaleValues().GetMajorDivisionSize();
    // Less than three tenths of a division (10 pixels a unit) does nothing.
    EXPECT_FALSE(range.StepDivisionsByPixels(0.2 * size * 10.0));
    EXPECT_EQ(axis->GetScaleValues().GetMajorDivisionSize(), size);
    EXPECT_TRUE(range.StepDivisionsByPixels(size * 10.0));
    EXPECT_LT(axis->GetScaleValues().GetMajorDivisionSize(), size);
    // One step back might only undo the step before, so two are made to end above the starting
    // size.
    EXPECT_TRUE(range.StepDivisionsByPixels(-size * 10.0));
    EXPECT_TRUE(range.StepDivisionsByPixels(-size * 10.0));
    EXPECT_GT(axis->GetScaleValues().GetMajorDivisionSize(), size);
}

TEST(ZLinearAxisRangeTest, QuietChangeTellsNoCustomerAndLeavesTheAxisTelling)
{
    auto log = std::make_shared<QStringList>();
    RecordingCustomer customer(QStringLiteral("c"), log);
    auto axis = MakeLimitedAxis(false, false);
    axis->AddCustomer(&customer);
    ZLinearAxisRange range(*axis);
    // A span of 1000 also needs larger divisions, which is a second thing customers could be told
    // about.
    ASSERT_TRUE(range.SetQuietly(0, 1000));
    EXPECT_TRUE(log->isEmpty()) << "not even the new divisions";
    ASSERT_TRUE(range.Set(0, 20));
    EXPECT_TRUE(log->contains(QStringLiteral("c:range"))) << "the quiet change ended quiet";
}

TEST(ZLinearAxisRangeTest, DataExtentsAreKeptInOrderAndAnEmptyPairIsIgnored)
{
    auto axis = MakeLimitedAxis(false, false);
    ZLinearAxisRange range(*axis);
    // The reversed pair is stored as 20..30. The pair 4, 4 has no width and must not replace it.
    range.SetDataExtents(30, 20);
    range.SetDataExtents(4, 4);
    EXPECT_EQ(axis->GetScaleState().lastCommandedMinimum, 20.0);
    EXPECT_EQ(axis->GetScaleState().lastCommandedMaximum, 30.0);
    range.ScaleToDataExtents();
    EXPECT_EQ(axis->GetMinimum(), 20.0);
    EXPECT_EQ(axis->GetMaximum(), 30.0);
}
