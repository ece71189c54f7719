/*
 * Checks the axis as a whole: mapping between values and pixels, moves and zooms with their locks,
 * auto scaling, links between axes, and what customers hear. Most tests set a simple range over a
 * simple pixel length so that the expected numbers can be worked out by hand. Customers and fake
 * plots write to one shared string list, which shows both who was told and in what order. Since
 * axes, customers, owners and bundles refer to each other by pointer, the order of declaration in
 * a test decides who is still alive when the axis goes.
 */
#include "AxisTestSupport.h"

#include "fakes/FakeAxisDataBundle.h"

#include <QRegularExpression>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// One row gives a mechanism, an orientation and the top of the new data; the data starts at 1 and
// the axis at 0..10 in each case.
struct AutoScaleCase
{
    const char* name;
    int mechanism;
    bool horizontal;
    double high;
    double expectedMinimum;
    // Not used for mechanism 2, whose maximum the test works out from the pixel scale.
    double expectedMaximum;
};

class AutoScaleTest : public ::testing::TestWithParam<AutoScaleCase>
{
};

} // namespace

TEST(ZLinearAxisTest, NewAxesHaveTheirOrientationsRangeAndCounts)
{
    // The fourth argument selects the orientation, and with it the default range and the limits on
    // the number of major divisions.
    ZLinearAxis vertical(nullptr, nullptr, nullptr, false, true);
    EXPECT_EQ(vertical.GetMinimum(), -10.0);
    EXPECT_EQ(vertical.GetMaximum(), 10.0);
    EXPECT_EQ(vertical.GetMaximumMajorCount(), 12.0);
    EXPECT_EQ(vertical.GetMinimumMajorCount(), 6.0);
    ZLinearAxis horizontal(nullptr, nullptr, nullptr, true, true);
    EXPECT_EQ(horizontal.GetMinimum(), -1.0);
    EXPECT_EQ(horizontal.GetMaximum(), 10.0);
    EXPECT_EQ(horizontal.GetMaximumMajorCount(), 15.0);
    EXPECT_EQ(horizontal.GetMinimumMajorCount(), 4.0);
    EXPECT_EQ(horizontal.GetSnapToZero(), true);
    EXPECT_EQ(horizontal.GetSnapDistance(), 10.0);
}

TEST(ZLinearAxisTest, SetUnitRangeRefusesNonFiniteEndsAndClampsToAllowableValues)
{
    auto axis = MakeAxis(true, 300);
    // The last pair is finite but has no span, which would leave nothing to divide the pixels by.
    for (const auto& pair : {std::pair<double, double>{NAN, 5}, {0, INFINITY}, {-INFINITY, 1}, {3, 3}}) {
        EXPECT_FALSE(axis->SetUnitRange(pair.first, pair.second));
        EXPECT_EQ(axis->GetMinimum(), -1.0);
        EXPECT_EQ(axis->GetMaximum(), 10.0);
    }
    axis->SetEnforceMinimumAllowableUnitValue(true);
    axis->SetMinimumAllowableUnitValue(-5);
    axis->SetEnforceMaximumAllowableUnitValue(true);
    axis->SetMaximumAllowableUnitValue(50);
    // Limiting both ends still counts as success, unlike the refused pairs above.
    ASSERT_TRUE(axis->SetUnitRange(-20, 80));
    EXPECT_EQ(axis->GetMinimum(), -5.0);
    EXPECT_EQ(axis->GetMaximum(), 50.0);
}

TEST(ZLinearAxisTest, MappingFollowsOrientation)
{
    auto horizontal = MakeAxis(true, 200);
    ASSERT_TRUE(horizontal->SetUnitRange(0, 10));
    // 200 pixels over 10 units give 20 pixels a unit, so 5 lies at 100 and pixel 50 is 2.5.
    EXPECT_DOUBLE_EQ(horizontal->ValueToPosition(5), 100.0);
    EXPECT_DOUBLE_EQ(horizontal->PositionToValue(50), 2.5);
    auto vertical = MakeAxis(false, 100);
    ASSERT_TRUE(vertical->SetUnitRange(0, 10));
    // Pixel rows grow downwards, so the minimum lies at the bottom, 100, and the maximum at 0. Row
    // 25 is therefore (100 - 25) / 10 = 7.5.
    EXPECT_DOUBLE_EQ(vertical->ValueToPosition(0), 100.0);
    EXPECT_DOUBLE_EQ(vertical->ValueToPosition(10), 0.0);
    EXPECT_DOUBLE_EQ(vertical->PositionToValue(25), 7.5);
    EXPECT_DOUBLE_EQ(vertical->PixelsToUnits(20), 2.0);
    // An infinite end gives no usable scale, and the result is 0 rather than infinity or NaN.
    EXPECT_EQ(vertical->PixelsToUnitsInRange(10, 0, INFINITY), 0.0);
    // The position is held at the largest finite float instead of growing past what a float can
    // carry.
    EXPECT_EQ(vertical->ValueToPosition(-1e300), 3.4028234663852886e38);
}

TEST(ZLinearAxisTest, TranslateSnapsToZeroOnceAndThenRefuses)
{
    auto axis = MakeAxis(true, 100);
    ASSERT_TRUE(axis->SetUnitRange(-0.5, 9.5));
    // At 10 pixels a unit this distance is one unit, so a minimum that lands within 1 of zero is
    // pulled onto it.
    axis->SetSnapDistance(10);
    ASSERT_DOUBLE_EQ(axis->GetPixelsPerUnit(), 10.0);
    // The minimum would become -0.5 + 0.4 = -0.1, which snaps to 0; the maximum follows, so the
    // span stays 10.
    EXPECT_TRUE(axis->Translate(-0.4, true));
    EXPECT_EQ(axis->GetMinimum(), 0.0);
    EXPECT_EQ(axis->GetMaximum(), 10.0);
    // The move to 0.4 snaps back to the 0 it came from. Nothing changes, and the call says so.
    EXPECT_FALSE(axis->Translate(-0.4, true));
    EXPECT_EQ(axis->GetMinimum(), 0.0);
    // A move beyond the snap distance leaves zero.
    EXPECT_TRUE(axis->Translate(-2, true));
    // 0 + 2 = 2 is 20 pixels from zero, outside the snap distance of 10.
    EXPECT_EQ(axis->GetMinimum(), 2.0);
}

TEST(ZLinearAxisTest, LocksRefuseTheirOperations)
{
    auto axis = MakeAxis(true, 200);
    ASSERT_TRUE(axis->SetUnitRange(2, 12));
    axis->SetTranslationLocked(true);
    EXPECT_FALSE(axis->Translate(1, true));
    // Zooming also shifts the ends, so the translation lock stops it as well as the scaling lock
    // does.
    axis->ZoomAbout(1.1, 5, true);
    EXPECT_EQ(axis->GetMinimum(), 2.0);
    EXPECT_EQ(axis->GetMaximum(), 12.0);

    axis->SetTranslationLocked(false);
    axis->SetScalingLocked(true);
    EXPECT_FALSE(axis->Scale(QRectF(QPointF(0, 0), QPointF(30, 30)), 5, true));
    axis->ZoomAbout(1.1, 5, true);
    // These two only shift the range, yet the scaling lock holds them back too, while Translate
    // stays free.
    axis->StartAtZero();
    axis->CenterOnZero();
    EXPECT_EQ(axis->GetMinimum(), 2.0);
    EXPECT_EQ(axis->GetMaximum(), 12.0);
    EXPECT_TRUE(axis->Translate(1, true)) << "scaling lock leaves translation";
}

TEST(ZLinearAxisTest, ZoomAboutKeepsTheValueInPlace)
{
    auto axis = MakeAxis(true, 200);
    ASSERT_TRUE(axis->SetUnitRange(0, 10));
    // Each end's distance from 5 grows by the factor: 5 - 5 * 1.1 = -0.5 and 5 + 5 * 1.1 = 10.5.
    axis->ZoomAbout(1.1, 5, true);
    EXPECT_DOUBLE_EQ(axis->GetMinimum(), -0.5);
    EXPECT_DOUBLE_EQ(axis->GetMaximum(), 10.5);
    axis->ZoomAbout(1.1, NAN, true);
    EXPECT_DOUBLE_EQ(axis->GetMinimum(), -0.5);
}

TEST(ZLinearAxisTest, StartAtZeroAndCenterOnZeroKeepTheSpan)
{
    auto axis = MakeAxis(true, 200);
    ASSERT_TRUE(axis->SetUnitRange(3, 7));
    // 3..7 has a span of 4, which becomes 0..4 here and -2..2 when centred.
    axis->StartAtZero();
    EXPECT_EQ(axis->GetMinimum(), 0.0);
    EXPECT_EQ(axis->GetMaximum(), 4.0);
    axis->CenterOnZero();
    EXPECT_EQ(axis->GetMinimum(), -2.0);
    EXPECT_EQ(axis->GetMaximum(), 2.0);
}

TEST_P(AutoScaleTest, FollowsNewDataByTheMechanism)
{
    const AutoScaleCase& c = GetParam();
    RecordingAxisOwner owner;
    auto axis = MakeAxis(c.horizontal, 200, &owner);
    ASSERT_TRUE(axis->SetUnitRange(0, 10));
    axis->SetAutomaticScalingMechanism(c.mechanism);
    // Must be read before auto scaling, which changes the pixels per unit. Here 200 pixels show 10
    // units, so 5 pixels are 0.25 and mechanism 2 should end at 12.25.
    const double pixelMargin = axis->PixelsToUnits(5);
    EXPECT_TRUE(axis->AutoScaleToIncludeRange(1, c.high));
    const double expectedMaximum = c.mechanism == 2 ? c.high + pixelMargin : c.expectedMaximum;
    EXPECT_DOUBLE_EQ(axis->GetMinimum(), c.expectedMinimum);
    EXPECT_DOUBLE_EQ(axis->GetMaximum(), expectedMaximum);
}

// Sliding keeps the span of 10 and ends at the new value, 2..12. Paging starts the next page
// there, 12..22, but only on a horizontal axis: the vertical row uses the same mechanism 4 and
// slides. ExtendWithMargin keeps the minimum and adds a seventh of the old span, 10 / 7, above 12.
INSTANTIATE_TEST_SUITE_P(Mechanisms, AutoScaleTest,
                         ::testing::Values(AutoScaleCase{"Slide", 5, true, 12, 2, 12},
                                           AutoScaleCase{"PageHorizontal", 4, true, 12, 12, 22},
                                           AutoScaleCase{"SlideVertical", 4, false, 12, 2, 12},
                                           AutoScaleCase{"ExtendWithMargin", 1, true, 12, 0, 12 + 10.0 / 7},
                                           AutoScaleCase{"ExtendExactly", 3, true, 12, 0, 12},
                                           AutoScaleCase{"ExtendWithPixels", 2, false, 12, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZLinearAxisTest, AutoScaleRespectsLimitsThresholdsLocksAndTheOwner)
{
    RecordingAxisOwner owner;
    auto axis = MakeAxis(true, 200, &owner);
    ASSERT_TRUE(axis->SetUnitRange(0, 10));
    axis->SetAutomaticScalingMechanism(3);
    axis->SetEnforceMaximumAllowableUnitValue(true);
    axis->SetMaximumAllowableUnitValue(100);
    EXPECT_TRUE(axis->AutoScaleToIncludeRange(0, 150));
    EXPECT_EQ(axis->GetMaximum(), 100.0);

    // Back to 0..10, because the next checks measure how far new data passes a maximum of 10.
    ASSERT_TRUE(axis->SetUnitRange(0, 10));
    // Data must pass the end by more than a tenth of a minor division to count; half of that is
    // ignored, so tiny overshoots do not rescale the axis.
    const double tenthOfMinor =
        axis->GetScaleValues().GetMajorDivisionSize() / axis->GetScaleValues().GetMinorDivisionCount() / 10;
    EXPECT_FALSE(axis->AutoScaleToIncludeRange(0, 10 + tenthOfMinor / 2));
    EXPECT_EQ(axis->GetMaximum(), 10.0);
    EXPECT_FALSE(axis->AutoScaleToIncludeRange(0, NAN));
    EXPECT_FALSE(axis->AutoScaleToIncludeRange(2, 8)) << "already in view";

    // A scaling-locked axis pages instead of extending.
    axis->SetScalingLocked(true);
    // Extending to 0..12 would change the span, which the lock forbids. Paging keeps it at 10.
    EXPECT_TRUE(axis->AutoScaleToIncludeRange(0, 12));
    EXPECT_EQ(axis->GetMinimum(), 12.0);
    EXPECT_EQ(axis->GetMaximum(), 22.0);

    // The owner has a veto. Mechanism 0 also means no auto scaling, and an axis without an owner
    // is refused even with a working mechanism.
    owner.autoScalingAllowed = false;
    EXPECT_FALSE(axis->AutoScaleToIncludeRange(0, 40));
    owner.autoScalingAllowed = true;
    axis->SetAutomaticScalingMechanism(0);
    EXPECT_FALSE(axis->AutoScaleToIncludeRange(0, 40));
    auto ownerless = MakeAxis(true, 200);
    ownerless->SetAutomaticScalingMechanism(3);
    EXPECT_FALSE(ownerless->AutoScaleToIncludeRange(0, 40));
}

TEST(ZLinearAxisTest, LoadedMinorCountOfZeroStillLetsAutoScalingWork)
{
    RecordingAxisOwner owner;
    auto axis = MakeAxis(true, 200, &owner);
    ASSERT_TRUE(axis->SetUnitRange(0, 10));
    ZScaleState state = axis->GetScaleState();
    // The smallest overshoot that counts is derived by dividing by the minor count. Divided by 0
    // it would be infinite, and no new data could ever move the axis.
    state.minorCount = 0;
    axis->SetScaleState(state);
    axis->SetAutomaticScalingMechanism(5);
    EXPECT_TRUE(axis->AutoScaleToIncludeRange(0, 15));
    EXPECT_EQ(axis->GetMaximum(), 15.0);
}

TEST(ZLinearAxisTest, VerticalAxisTellsPeersOnlyForcedNotifications)
{
    // Shared by the plot and the renderer, so the order between them can be checked.
    auto log = std::make_shared<QStringList>();
    FakePlotArea plot(log);
    RecordingCustomer renderer(QStringLiteral("renderer"), log);
    auto linked = MakeAxis(false, 200);
    auto vertical = MakeAxis(false, 200, nullptr, nullptr, &plot);
    vertical->AddCustomer(&renderer);
    vertical->AddCustomer(linked.get());
    vertical->AddCustomer(&plot);
    // Added a second time on purpose: the renderer must still appear once in each list below.
    vertical->AddCustomer(&renderer);
    // The linked axis and the plot are customers as well, but without force only the renderer is
    // told.
    vertical->NotifyCustomers(ZLinearAxis::RangeChangedType, false);
    EXPECT_EQ(*log, QStringList{QStringLiteral("renderer:range")});
    log->clear();
    vertical->NotifyCustomers(ZLinearAxis::RangeChangedType, true);
    EXPECT_EQ(*log, (QStringList{QStringLiteral("renderer:range"), QStringLiteral("plot:range")}));
    EXPECT_EQ(vertical->GetPlotArea(), &plot);
    // Once removed, the plot must not hear of the destruction; the renderer, still registered,
    // must.
    vertical->RemoveCustomer(&plot);
    log->clear();
    vertical.reset();
    EXPECT_EQ(*log, QStringList{QStringLiteral("renderer:destroyed")});
}

TEST(ZLinearAxisTest, ChangeDuringNotificationIsNotNotifiedAgain)
{
    auto log = std::make_shared<QStringList>();
    RecordingCustomer changer(QStringLiteral("changer"), log);
    auto axis = MakeAxis(true, 200);
    // The handler changes the range from inside the notification. Telling customers again at that
    // point would re-enter this same handler.
    changer.onRange = [](ZLinearAxis* a) { a->SetUnitRange(0, 50); };
    axis->AddCustomer(&changer);
    ASSERT_TRUE(axis->SetUnitRange(0, 10));
    EXPECT_EQ(axis->GetMaximum(), 50.0) << "the change itself happens";
    EXPECT_EQ(log->count(QStringLiteral("changer:range")), 1);
}

TEST(ZLinearAxisTest, DestructionReachesEveryCustomerEvenFromInsideANotification)
{
    auto log = std::make_shared<QStringList>();
    RecordingCustomer first(QStringLiteral("first"), log);
    RecordingCustomer second(QStringLiteral("second"), log);
    RecordingCustomer third(QStringLiteral("third"), log);
    {
        // The inner scope destroys the axis while its three customers are registered and still
        // alive.
        auto axis = MakeAxis(true, 200);
        axis->AddCustomer(&first);
        axis->AddCustomer(&second);
        axis->AddCustomer(&third);
    }
    EXPECT_EQ(log->filter(QStringLiteral("destroyed")).size(), 3);
    log->clear();

    // A customer that destroys the axis while being told, and one that
    // removes itself.
    ZLinearAxis* axis = MakeAxis(true, 200).release();
    RecordingCustomer leaver(QStringLiteral("leaver"), log);
    // Shrinks the customer list while the axis is walking through it; those that follow must not
    // be skipped.
    leaver.onRange = [&leaver](ZLinearAxis* a) { a->RemoveCustomer(&leaver); };
    // Deletes the axis in the middle of its own notification, so the walk must stop without
    // touching the axis again.
    first.onRange = [](ZLinearAxis* a) { delete a; };
    axis->AddCustomer(&leaver);
    axis->AddCustomer(&first);
    axis->AddCustomer(&second);
    // The axis no longer exists when this call returns, so the pointer must not be used
    // afterwards.
    axis->SetUnitRange(0, 20);
    *log = log->filter(QRegularExpression(QStringLiteral("range|destroyed")));
    // The leaver had gone before the destruction and hears nothing of it. The second customer
    // never gets the range change, because the axis died first, but is still told of the
    // destruction.
    EXPECT_EQ(*log, (QStringList{QStringLiteral("leaver:range"), QStringLiteral("first:range"),
                                 QStringLiteral("first:destroyed"), QStringLiteral("second:destroyed")}));
}

TEST(ZLinearAxisTest, LinkedAxisCopiesTheMastersScale)
{
    auto master = MakeAxis(true, 300);
    auto follower = MakeAxis(true, 300);
    ASSERT_TRUE(master->SetUnitRange(-3, 27));
    // Linking copies the scale at once, without waiting for the master to change.
    follower->LinkToAxis(master.get(), ZLinearAxis::CopyLink);
    EXPECT_EQ(follower->GetMinimum(), -3.0);
    EXPECT_EQ(follower->GetMaximum(), 27.0);
    EXPECT_EQ(follower->GetScaleValues().GetMajorDivisionSize(),
              master->GetScaleValues().GetMajorDivisionSize());
    ASSERT_TRUE(master->SetUnitRange(100, 200));
    EXPECT_EQ(follower->GetMinimum(), 100.0) << "a horizontal follower syncs on every range change";
    // A null master ends the link: the follower keeps 100..200 when the master moves on.
    follower->LinkToAxis(nullptr, ZLinearAxis::NoLink);
    ASSERT_TRUE(master->SetUnitRange(0, 1));
    EXPECT_EQ(follower->GetMinimum(), 100.0);
}

TEST(ZLinearAxisTest, ZeroLineLinkKeepsTheMastersZeroPosition)
{
    auto master = MakeAxis(false, 300);
    auto follower = MakeAxis(false, 300);
    ASSERT_TRUE(master->SetUnitRange(-10, 20));
    ASSERT_TRUE(follower->SetUnitRange(0, 3));
    follower->SetSnapToZero(false);
    // The master's zero lies 20 / 30 of the way down, at pixel 200. With its span of 3 kept, the
    // follower has to move from 0..3 to about -1..2 to put its own zero there.
    follower->LinkToAxis(master.get(), ZLinearAxis::ZeroLineLink);
    EXPECT_NEAR(follower->ValueToPosition(0), master->ValueToPosition(0), 1.0);
    EXPECT_NEAR(follower->GetMaximum() - follower->GetMinimum(), 3.0, 1e-9) << "the span stays";
}

TEST(ZLinearAxisTest, AlignedGridMatchesTheMastersTickLines)
{
    auto master = MakeAxis(false, 300);
    auto follower = MakeAxis(false, 300);
    ASSERT_TRUE(master->SetUnitRange(-10, 20));
    ASSERT_TRUE(follower->SetUnitRange(-1, 4));
    follower->LinkToAxis(master.get(), ZLinearAxis::AlignedGridLink);
    QList<QLineF> masterMajor, masterMinor, ownMajor, ownMinor;
    master->ComputeTickLines(masterMajor, masterMinor);
    follower->ComputeTickLines(ownMajor, ownMinor);
    // Guards the loop below, which would pass without comparing anything if there were no lines.
    ASSERT_GE(masterMajor.size(), 2);
    // The follower may have one line fewer, so the loop compares only the lines that both have.
    ASSERT_GE(ownMajor.size(), masterMajor.size() - 1);
    for (int i = 0; i < std::min(ownMajor.size(), masterMajor.size()); ++i)
        EXPECT_NEAR(ownMajor[i].y1(), masterMajor[i].y1(), 1.0) << i;
    // Alignment may widen the follower's range but must not cut off anything of the -1..4 it
    // showed.
    EXPECT_LE(follower->GetMinimum(), -1.0);
    EXPECT_GE(follower->GetMaximum(), 4.0);
}

TEST(ZLinearAxisTest, UnitChangeConvertsTheRangeAndKeepsItWhenTheConversionFails)
{
    FakeAxisDataBundle bundle;
    // Slot 1 belongs to the vertical axis; the clock time test uses slot 0 for a horizontal one.
    bundle.units[1] = 0x0100;
    auto axis = MakeAxis(false, 300);
    axis->SetDataBundle(&bundle);
    auto log = std::make_shared<QStringList>();
    RecordingCustomer customer(QStringLiteral("c"), log);
    axis->AddCustomer(&customer);
    ASSERT_TRUE(axis->SetUnitRange(0, 10));
    // Units of different groups do not convert: the range stays as it is.
    axis->SetUnitType(0x0700);
    EXPECT_EQ(axis->GetMinimum(), 0.0);
    EXPECT_EQ(axis->GetMaximum(), 10.0);
    // The new unit is stored even though the range could not be converted to it.
    EXPECT_EQ(bundle.units[1], 0x0700);
    // The log writes the units in decimal: 0x0100 is 256 and 0x0700 is 1792.
    EXPECT_TRUE(log->contains(QStringLiteral("c:unit 256->1792")));
    // The customer was declared after the axis and is destroyed before it, so it has to be removed
    // or the axis would call a dead object.
    axis->RemoveCustomer(&customer);
}

TEST(ZLinearAxisTest, PadRangeWidensByTenPixelsAndReportsTheZeroClass)
{
    auto axis = MakeAxis(true, 100);
    double low = 0;
    double high = 10;
    // The scale comes from the pair passed in, not from the axis's own -1..10: 10 units over 100
    // pixels make ten pixels 1 unit. Both ends are changed in place.
    EXPECT_EQ(axis->PadRange(low, high), 2);
    EXPECT_DOUBLE_EQ(low, -1.0);
    EXPECT_DOUBLE_EQ(high, 11.0);
    low = 2;
    high = 12;
    // The result is 2 for a pair that starts at zero and 0 for this one, which stays clear of zero
    // even when padded to 1..13.
    EXPECT_EQ(axis->PadRange(low, high), 0);
}

TEST(ZLinearAxisTest, ScaleAboutZeroRefusesARangeThatDividesByZero)
{
    auto axis = MakeAxis(false, 200);
    ASSERT_TRUE(axis->SetUnitRange(-10, 10));
    // Window y pair (-5, 5): the zero line stays, the span halves.
    EXPECT_TRUE(axis->Scale(QRectF(QPointF(0, -5), QPointF(1, 5)), 3, true));
    EXPECT_DOUBLE_EQ(axis->GetMinimum(), -5.0);
    EXPECT_DOUBLE_EQ(axis->GetMaximum(), 5.0);

    // Now zero lies exactly on the bottom edge, the one place where the ratio below has zero on
    // both sides.
    ASSERT_TRUE(axis->SetUnitRange(0, 10));
    EXPECT_FALSE(axis->Scale(QRectF(QPointF(0, 0), QPointF(1, 0)), 3, true)) << "0 / 0 at the bottom edge";
    EXPECT_EQ(axis->GetMinimum(), 0.0);
    EXPECT_EQ(axis->GetMaximum(), 10.0);
    EXPECT_FALSE(axis->Scale(QRectF(QPointF(0, 2), QPointF(1, 8)), 0, true)) << "no amount, no change";
}

TEST(ZLinearAxisTest, DragScaleWithThePointerOrTheGrabOnTheZeroLineChangesNothing)
{
    auto axis = MakeAxis(false, 200);
    ASSERT_TRUE(axis->SetUnitRange(-10, 10));
    // At 10 pixels a unit the zero line is at row 100, so this grabs the value 5. No scale about
    // zero can bring 5 onto the zero line itself.
    axis->BeginDrag(QPointF(30, 50));
    EXPECT_FALSE(axis->DragScale(QPointF(30, 100), true)) << "the pointer on the zero line";
    // Zero stays at row 100 at any scale, so it cannot follow the pointer to row 90.
    axis->BeginDrag(QPointF(30, 100));
    EXPECT_FALSE(axis->DragScale(QPointF(30, 90), true)) << "zero grabbed";
    EXPECT_EQ(axis->GetMinimum(), -10.0);
    EXPECT_EQ(axis->GetMaximum(), 10.0);
    axis->BeginDrag(QPointF(30, 50));
    EXPECT_TRUE(axis->DragScale(QPointF(30, 75), true));
    // The grabbed 5 follows the pointer from row 50 to row 75. With zero held at 100, 5 units now
    // take 25 pixels instead of 50.
    EXPECT_NEAR(axis->PositionToValue(75), 5.0, 1e-9);
    // Drops what the drag left pending, so that no unfinished change remains when the axis is
    // destroyed.
    axis->DiscardPendingChange();
}

TEST(ZLinearAxisTest, ClockTimeMeasurementSwitchesToDateTimeFromTheOwnersOrigin)
{
    FakeAxisDataBundle bundle;
    bundle.clockTime[0] = true;
    RecordingAxisOwner owner;
    // The bundle is handed over through the owner only; the axis has to fetch it from there.
    owner.bundle = &bundle;
    auto axis = MakeAxis(true, 400, &owner);
    ASSERT_EQ(axis->GetDataBundle(), &bundle);
    // A fresh identifier, so the comparisons below can only match if this very token was passed
    // on.
    const ZDataToken token(QUuid::createUuid(), QUuid(), 1002, 0);
    axis->SetMeasurement(token);
    EXPECT_EQ(bundle.tokens[0], token);
    EXPECT_TRUE(axis->GetScaleValues().IsDateTimeMode());
    // The range is replaced, not shifted: it starts at the origin and is 10 wide, while the
    // default -1..10 is 11 wide.
    EXPECT_EQ(axis->GetMinimum(), 1.7e9);
    EXPECT_EQ(axis->GetMaximum(), 1.7e9 + 10);
    EXPECT_EQ(axis->GetMeasurementToken(), token);
}

TEST(ZLinearAxisTest, QuietRangeChangeLetsThePlotFollowInsteadOfTellingCustomers)
{
    auto log = std::make_shared<QStringList>();
    FakePlotArea plot(log);
    RecordingCustomer renderer(QStringLiteral("renderer"), log);
    auto axis = MakeAxis(false, 200, nullptr, nullptr, &plot);
    axis->AddCustomer(&renderer);
    ASSERT_TRUE(axis->SetUnitRangeQuietly(0, 40));
    // The exact match matters: one request to the plot, and no entry from the renderer.
    EXPECT_EQ(*log, QStringList{QStringLiteral("plot:follow")});
    EXPECT_EQ(axis->GetMaximum(), 40.0);
    axis->RemoveCustomer(&renderer);
}

TEST(ZLinearAxisTest, CustomersDataRangeCombinesThoseThatAnswer)
{
    // Writes its values even when it answers false, so the axis must go by the result and not by
    // the numbers.
    struct Ranged : ZLinearAxisCustomer
    {
        Ranged(bool answers, double low, double high) : m_answers(answers), m_low(low), m_high(high) {}
        void AxisDestroyed(ZLinearAxis*) override {}
        bool GetDataRange(ZLinearAxis*, double& minimum, double& maximum) override
        {
            minimum = m_low;
            maximum = m_high;
            return m_answers;
        }
        bool m_answers;
        double m_low;
        double m_high;
    };
    Ranged a(true, 0, 5);
    // Its range is wider than both others, so it would show at both ends if it were counted.
    Ranged silent(false, -100, 100);
    Ranged b(true, -2, 3);
    auto axis = MakeAxis(true, 200);
    double minimum = 0;
    double maximum = 0;
    // With no customers there is no range to report, and the call says so.
    EXPECT_FALSE(axis->GetCustomersDataRange(minimum, maximum));
    axis->AddCustomer(&a);
    axis->AddCustomer(&silent);
    axis->AddCustomer(&b);
    ASSERT_TRUE(axis->GetCustomersDataRange(minimum, maximum));
    EXPECT_EQ(minimum, -2.0);
    EXPECT_EQ(maximum, 5.0);
}

TEST(ZLinearAxisTest, DivisionPatternSetsTheRangeFromTheGrid)
{
    auto axis = MakeAxis(false, 300);
    ASSERT_TRUE(axis->SetUnitRange(-3, 17));
    axis->ApplyDivisionPattern(5, 2, -1, 3);
    const double size = axis->GetScaleValues().GetMajorDivisionSize();
    EXPECT_EQ(axis->GetMinimum(), -size);
    EXPECT_EQ(axis->GetMaximum(), 4 * size);
    EXPECT_EQ(axis->GetScaleValues().GetMajorDivisionCount(), 5.0);
    EXPECT_LE(axis->GetMinimum(), -3.0);
    EXPECT_GE(axis->GetMaximum(), 17.0);
    // The pixel scale must follow the new span of five divisions and not keep the value for the
    // old span of 20.
    EXPECT_DOUBLE_EQ(axis->GetPixelsPerUnit(), 300.0 / (5 * size));
}
