/*
 * Checks the plot-wide settings of the plot area: scaling mechanisms, locks, axis links,
 * divisions, visibility, interaction modes and user texts. Most tests set a value through the plot
 * and read it back from the single axes, which the fixture keeps as raw pointers. Many calls take
 * an axis choice, where 0 means both directions, 1 the dependent axis and 2 the independent axis.
 * A choice outside these is refused with a captured message in the tests that try one.
 */
#include "RenderTestSupport.h"
#include "support/MessageCapture.h"

#include <gtest/gtest.h>

namespace {

class PlotAreaBehavior : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plot = std::make_unique<TestPlotArea>(&owner);
        // The left axis is added first and becomes the master in the link tests; the right one is
        // then linked to it.
        master = plot->AddAxis(ZAxisUsage::LeftDependent, 30);
        second = plot->AddAxis(ZAxisUsage::RightDependent, 30);
        independent = plot->GetIndependentAxis();
    }

    // The owner is declared before the plot that holds its address, so the plot is destroyed
    // first.
    RecordingPlotAreaOwner owner;
    std::unique_ptr<TestPlotArea> plot;
    ZLinearAxis* master = nullptr;
    ZLinearAxis* second = nullptr;
    ZLinearAxis* independent = nullptr;
};

TEST_F(PlotAreaBehavior, PlotLevelCodesGiveEachAxisItsMechanism)
{
    struct Case
    {
        int code;
        int dependent;
        int independent;
    };
    // Codes 0, 2 and 5 go to the axes unchanged. Code 6 splits them into 3 for the dependent axes
    // and 5 for the independent one, while 7 and -1 give 3 to both.
    for (const Case& c :
         {Case{0, 0, 0}, Case{2, 2, 2}, Case{5, 5, 5}, Case{6, 3, 5}, Case{7, 3, 3}, Case{-1, 3, 3}}) {
        plot->ApplyAutoScalingBehaviorWhenDataPointChanges(c.code);
        EXPECT_EQ(master->GetAutomaticScalingMechanism(), c.dependent) << c.code;
        EXPECT_EQ(second->GetAutomaticScalingMechanism(), c.dependent) << c.code;
        EXPECT_EQ(independent->GetAutomaticScalingMechanism(), c.independent) << c.code;
    }
    // The last code applied was -1, and the plot reports the 3 that the axes received, not the
    // code passed in.
    EXPECT_EQ(plot->GetAutoScalingBehaviorWhenDataPointChanges(), 3);
}

TEST_F(PlotAreaBehavior, ReadingTheMechanismOfBothAxesAgreesOnlyWhenTheyDo)
{
    int mechanism = -1;
    independent->SetAutomaticScalingMechanism(3);
    master->SetAutomaticScalingMechanism(5);
    EXPECT_FALSE(plot->GetAxisAutoScalingBehaviorWhenDataPointChanges(0, mechanism));
    // When the two axes differ, the call answers false but still writes the dependent axis's
    // mechanism: 5 here, not the independent axis's 3.
    EXPECT_EQ(mechanism, 5);
    master->SetAutomaticScalingMechanism(3);
    EXPECT_TRUE(plot->GetAxisAutoScalingBehaviorWhenDataPointChanges(0, mechanism));
    EXPECT_EQ(mechanism, 3);
    EXPECT_TRUE(plot->GetAxisAutoScalingBehaviorWhenDataPointChanges(2, mechanism));
    MessageCapture capture;
    EXPECT_FALSE(plot->GetAxisAutoScalingBehaviorWhenDataPointChanges(4, mechanism));
    EXPECT_EQ(capture.GetLines(),
              QStringList{QStringLiteral("ZPlotArea::GetAxisAutoScalingBehaviorWhenDataPointChanges - "
                                         "AffectedAxisChoice is not valid for this request")});
}

TEST_F(PlotAreaBehavior, LocksFollowTheChoiceAndGettersRefuseBoth)
{
    // Choice 0 reaches the independent axis and the first dependent axis; the second dependent
    // axis stays unlocked.
    plot->SetTranslationLocked(0, true);
    EXPECT_TRUE(independent->GetTranslationLocked());
    EXPECT_TRUE(master->GetTranslationLocked());
    EXPECT_FALSE(second->GetTranslationLocked());
    {
        // The inner scope ends this capture before the next one begins further down.
        MessageCapture capture;
        // One flag can't speak for two axes, so the getter answers false and logs a message even
        // though both are locked.
        EXPECT_FALSE(plot->GetTranslationLocked(0));
        EXPECT_EQ(capture.GetLines(),
                  QStringList{QStringLiteral("AffectedAxisChoice is not valid for this request")});
    }
    EXPECT_TRUE(plot->GetTranslationLocked(1));
    plot->SetScalingLocked(2, true);
    EXPECT_TRUE(plot->GetScalingLocked(2));
    EXPECT_FALSE(plot->GetScalingLocked(1));
    MessageCapture capture;
    // An invalid choice changes no lock on the master and logs exactly one message.
    plot->SetScalingLocked(9, true);
    EXPECT_FALSE(master->GetScalingLocked());
    EXPECT_EQ(capture.GetLines().size(), 1);

    plot->SetMaximumAllowableUnitValue(1, 42.0);
    EXPECT_DOUBLE_EQ(plot->GetMaximumAllowableUnitValue(1), 42.0);
    // Reading with choice 0 gives 0.0, although the dependent axis holds 42.
    EXPECT_DOUBLE_EQ(plot->GetMaximumAllowableUnitValue(0), 0.0);
}

TEST_F(PlotAreaBehavior, WithoutDependentAxesOnlyTheIndependentAxisLocks)
{
    TestPlotArea bare(nullptr);
    bare.SetTranslationLocked(0, true);
    EXPECT_TRUE(bare.GetIndependentAxis()->GetTranslationLocked());
    // With no dependent axis to ask, the getter answers false.
    EXPECT_FALSE(bare.GetTranslationLocked(1));
}

// Mode 2 links by origin and mode 1 by scale. Both flags are remembered, and the scale lock wins
// while both are set.
TEST_F(PlotAreaBehavior, MultiAxisLocksChooseTheLinkMode)
{
    plot->SetOriginLockedForMultiAxis(true);
    EXPECT_EQ(plot->GetMultiAxisLockMode(), 2);
    EXPECT_EQ(second->GetMasterAxis(), master);
    EXPECT_EQ(second->GetLinkMode(), 2);
    plot->SetScalesLockedForMultiAxis(true);
    EXPECT_EQ(plot->GetMultiAxisLockMode(), 1);
    // Dropping the origin lock changes nothing visible, because the scale lock already decided the
    // mode.
    plot->SetOriginLockedForMultiAxis(false);
    EXPECT_EQ(plot->GetMultiAxisLockMode(), 1);
    EXPECT_EQ(second->GetLinkMode(), 1);
    plot->SetOriginLockedForMultiAxis(true);
    // The origin lock was set again just before, so releasing the scale lock falls back to mode 2.
    plot->SetScalesLockedForMultiAxis(false);
    EXPECT_EQ(plot->GetMultiAxisLockMode(), 2);
    EXPECT_EQ(second->GetLinkMode(), 2);
    EXPECT_EQ(master->GetMasterAxis(), nullptr);
}

TEST_F(PlotAreaBehavior, ShowingTheIndependentAxisLaysOutOnlyOnAChange)
{
    // With self layout off, the plot passes the layout request to the owner, where the test can
    // count it. Clearing the list then drops what the setup recorded.
    plot->SetSelfLayout(false);
    owner.operations.clear();
    // The axis is shown from the start, so this is no change and must not cause a request.
    plot->SetShowIndependentAxis(true);
    EXPECT_TRUE(owner.operations.isEmpty());
    plot->SetShowIndependentAxis(false);
    EXPECT_EQ(owner.operations, QList<int>{5});
    EXPECT_FALSE(independent->isVisible());
}

TEST_F(PlotAreaBehavior, DivisionSettingsTurnOffTheAutomaticCount)
{
    plot->SetMaximumNumberOfMajorDivisions(1, 7.0);
    EXPECT_FALSE(master->GetAutomaticDivisionCount());
    EXPECT_DOUBLE_EQ(master->GetMaximumNumberOfMajorDivisions(), 7.0);
    // Choice 1 leaves the independent axis on its automatic count.
    EXPECT_TRUE(independent->GetAutomaticDivisionCount());
    plot->SetNumberOfMinorDivisions(0, 4.0);
    EXPECT_DOUBLE_EQ(master->GetNumberOfMinorDivisions(), 4.0);
    EXPECT_DOUBLE_EQ(independent->GetNumberOfMinorDivisions(), 4.0);
}

TEST_F(PlotAreaBehavior, OwnerInteractionModesMapForTheAxes)
{
    // Indexed by the owner's mode. Modes 0 and 1 stay as they are, 3 to 7 move down by two, so 5
    // becomes 3, and both 2 and 8 give 0.
    const int expected[] = {0, 1, 0, 1, 2, 3, 4, 5, 0};
    for (int mode = 0; mode < 9; ++mode) {
        owner.interactionMode = mode;
        EXPECT_EQ(plot->GetOwnerInteractionMode(), expected[mode]) << mode;
    }
}

TEST(PlotAreaTexts, OffsetAndFitTextsByChoiceAndType)
{
    ZPlotAreaUITextProvider texts;
    // The two offset texts treat an unknown choice differently: incrementing gives an empty
    // string, removing gives a text that says so.
    EXPECT_EQ(texts.GetIncrementOffsetsText(3), QString());
    EXPECT_EQ(texts.GetIncrementOffsetsText(1), QStringLiteral("ZPA Increment Dependent Offset"));
    EXPECT_EQ(texts.GetRemoveOffsetsText(3), QStringLiteral("ZPA Unexpected Axis for Offset"));
    EXPECT_EQ(texts.GetRemoveOffsetsText(0),
              QStringLiteral("ZPA Remove Both Dependent and Independent Offsets"));
    // The %1 is still in place; the caller fills in the offset.
    EXPECT_EQ(texts.GetSetOffsetsText(2), QStringLiteral("ZPA Set Independent Offset to %1"));
    EXPECT_EQ(texts.GetIncrementOffsetsShortText(-1), QString());
    // Type 17 has no name although types on either side of it do, so the types are not one
    // unbroken range.
    EXPECT_EQ(texts.GetCurveFitName(17), QString());
    EXPECT_EQ(texts.GetCurveFitName(25), QString());
    EXPECT_EQ(texts.GetCurveFitName(-1), QString());
    EXPECT_EQ(texts.GetCurveFitName(0), QStringLiteral("ZPA CurvefitProportionalFit "));
    EXPECT_EQ(texts.GetCurveFitName(18), QStringLiteral("ZPA CubicFit "));
    EXPECT_EQ(texts.GetCurveFitName(22), QStringLiteral("ZPA CurveFitCosineSquared"));
    EXPECT_EQ(texts.GetUIText(8), QStringLiteral("ZPA Data Area Mousewheel Zoom"));
    EXPECT_EQ(texts.GetUIText(25), QString());
}

} // namespace
