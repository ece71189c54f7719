/*
 * Checks how one axis follows the range of another: when it copies, when it stops and which
 * notices it ignores. Linking syncs the follower at once; after that a horizontal follower moves
 * with its master, while a vertical one waits for an explicit sync. The axes are all 300 pixels
 * long, so equal spans also mean equal scales.
 */
#include "AxisTestSupport.h"

#include "Plot/ZLinearAxisLink.h"

#include <gtest/gtest.h>

TEST(ZLinearAxisLinkTest, LinkedAxesAreEachOthersCustomersUntilRelinked)
{
    auto follower = MakeAxis(true, 300);
    auto first = MakeAxis(true, 300);
    auto second = MakeAxis(true, 300);
    ASSERT_TRUE(first->SetUnitRange(0, 30));
    ASSERT_TRUE(second->SetUnitRange(50, 80));
    follower->LinkToAxis(first.get(), ZLinearAxis::CopyLink);
    EXPECT_EQ(follower->GetMasterAxis(), first.get());
    EXPECT_EQ(follower->GetMinimum(), 0.0);

    follower->LinkToAxis(second.get(), ZLinearAxis::CopyLink);
    EXPECT_EQ(follower->GetMinimum(), 50.0);
    // Were the follower still attached to its first master, its minimum would now be -7.
    ASSERT_TRUE(first->SetUnitRange(-7, 3));
    EXPECT_EQ(follower->GetMinimum(), 50.0) << "the old master is left";
    ASSERT_TRUE(second->SetUnitRange(60, 90));
    EXPECT_EQ(follower->GetMinimum(), 60.0);
}

TEST(ZLinearAxisLinkTest, AGoneMasterIsForgotten)
{
    auto follower = MakeAxis(true, 300);
    auto master = MakeAxis(true, 300);
    follower->LinkToAxis(master.get(), ZLinearAxis::CopyLink);
    // The follower outlives its master here, so it has to drop the pointer before its own next
    // range change.
    master.reset();
    EXPECT_EQ(follower->GetMasterAxis(), nullptr);
    EXPECT_TRUE(follower->SetUnitRange(1, 2)) << "nothing is told to the gone master";
}

TEST(ZLinearAxisLinkTest, OnlyTheMastersNotificationsAreFollowed)
{
    auto follower = MakeAxis(true, 300);
    auto master = MakeAxis(true, 300);
    auto stranger = MakeAxis(true, 300);
    ASSERT_TRUE(stranger->SetUnitRange(500, 600));
    // This link stands on its own, so the test can call MasterMoved by hand. It has a copying mode
    // but no master yet, and a notice from the stranger at 500 to 600 must not reach the follower.
    ZLinearAxisLink link(*follower);
    link.SetMode(ZLinearAxis::CopyLink);
    link.MasterMoved(ZLinearAxis::RangeChangedType, stranger.get());
    EXPECT_NE(follower->GetMinimum(), 500.0);
    link.LinkTo(master.get(), ZLinearAxis::CopyLink);
    EXPECT_EQ(link.GetMaster(), master.get());
    // Unlinks while the master and the follower are both still alive.
    link.LinkTo(nullptr, ZLinearAxis::NoLink);
}

TEST(ZLinearAxisLinkTest, VerticalFollowerKeepsItsRangeWhenTheMasterMoves)
{
    auto follower = MakeAxis(false, 300);
    auto master = MakeAxis(false, 300);
    ASSERT_TRUE(master->SetUnitRange(-10, 20));
    follower->LinkToAxis(master.get(), ZLinearAxis::CopyLink);
    ASSERT_EQ(follower->GetMinimum(), -10.0);
    ASSERT_TRUE(master->SetUnitRange(0, 5));
    EXPECT_EQ(follower->GetMinimum(), -10.0) << "a vertical follower syncs only when linked";
    follower->SyncWithAxis(ZLinearAxis::RangeChangedType, master.get());
    EXPECT_EQ(follower->GetMinimum(), 0.0);
}

TEST(ZLinearAxisLinkTest, CopyingTheScaleOverridesAZeroLineLinkOnce)
{
    auto follower = MakeAxis(true, 300);
    auto master = MakeAxis(true, 300);
    ASSERT_TRUE(master->SetUnitRange(-10, 20));
    ASSERT_TRUE(follower->SetUnitRange(0, 3));
    follower->SetSnapToZero(false);
    follower->SetLinkMode(ZLinearAxis::ZeroLineLink);
    // Copies the master's -10 to 20 as it is, despite the zero line mode. The plain sync further
    // down goes by that mode again, and only the span of 30 is checked for it.
    follower->SyncWithAxisCopyingScale(ZLinearAxis::RangeChangedType, master.get());
    EXPECT_EQ(follower->GetMinimum(), -10.0);
    EXPECT_EQ(follower->GetMaximum(), 20.0);
    EXPECT_EQ(follower->GetLinkMode(), ZLinearAxis::ZeroLineLink) << "the mode itself stays";
    follower->SyncWithAxis(ZLinearAxis::RangeChangedType, master.get());
    EXPECT_NEAR(follower->GetMaximum() - follower->GetMinimum(), 30.0, 1e-9);
}

TEST(ZLinearAxisLinkTest, AnAxisDoesNotFollowItself)
{
    auto axis = MakeAxis(true, 300);
    ASSERT_TRUE(axis->SetUnitRange(2, 4));
    axis->SetLinkMode(ZLinearAxis::CopyLink);
    // Neither the axis itself nor a null master may change the range, even in copying mode.
    axis->SyncWithAxis(ZLinearAxis::RangeChangedType, axis.get());
    axis->SyncWithAxis(ZLinearAxis::RangeChangedType, nullptr);
    EXPECT_EQ(axis->GetMinimum(), 2.0);
}
