/*
 * Checks that error modes, amounts and columns set through the uncertainty collaborator reach the
 * bundle of its renderer, in the right cell and the right order. The tests put values straight
 * into the fake bundle's arrays, call the collaborator, then compare the arrays or the bundle's
 * list of recorded calls. The arrays are indexed by input, 0 independent and 1 dependent, and then
 * by bound, 0 maximum and 1 minimum.
 */
#include "Render/TwoDimension/ZTwoDimensionDataRenderUncertainty.h"
#include "Plot/ZLinearAxis.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "fakes/FakeRendererDataBundle.h"

#include <QStringList>
#include <QUuid>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A renderer over a fake bundle whose error-option writes are recorded, and
// an uncertainty collaborator over it.
struct UncertaintyRig
{
    UncertaintyRig() : x(nullptr, nullptr, nullptr, true, false), y(nullptr, nullptr, nullptr, false, false)
    {
        renderer = std::make_unique<ZTwoDimensionDataRender>(nullptr, &bundle, nullptr, &x, &y, nullptr);
        uncertainty = std::make_unique<ZTwoDimensionDataRenderUncertainty>(*renderer);
        // Building the renderer and collaborator may already have written options, so the record
        // starts empty for the test.
        bundle.errorCalls.clear();
    }
    // Members are destroyed in reverse order, so the declaration order matters: the collaborator
    // refers to the renderer, which in turn refers to the bundle and the axes.
    ZLinearAxis x;
    ZLinearAxis y;
    FakeRendererDataBundle bundle;
    std::unique_ptr<ZTwoDimensionDataRender> renderer;
    std::unique_ptr<ZTwoDimensionDataRenderUncertainty> uncertainty;
};

struct ModeCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    int input;
    int mode;
    // Expected calls in order, written as "mode input mode" or "value input bound amount".
    QStringList calls;
};

class ZTwoDimensionDataRenderUncertaintyModeTest : public ::testing::TestWithParam<ModeCase>
{
};

} // namespace

// Reapplying a mode writes the mode back; in the percent and amount modes
// both bounds of that input are written back too, with the bundle's values.
TEST_P(ZTwoDimensionDataRenderUncertaintyModeTest, ReapplyingAModeWritesBackWhatTheModeUses)
{
    const ModeCase& c = GetParam();
    UncertaintyRig rig;
    // Written directly into the fake, which records nothing, so the calls compared below come from
    // the reapplying alone.
    rig.bundle.errorMode[c.input] = c.mode;
    rig.bundle.errorValue[c.input][0] = 2.5;
    rig.bundle.errorValue[c.input][1] = 0.75;
    rig.uncertainty->ReapplyErrorMode(c.input);
    EXPECT_EQ(rig.bundle.errorCalls, c.calls);
    EXPECT_EQ(rig.bundle.errorMode[c.input], c.mode);
    EXPECT_EQ(rig.bundle.errorValue[c.input][0], 2.5);
    EXPECT_EQ(rig.bundle.errorValue[c.input][1], 0.75);
}

// Modes 0 and 3 write back only the mode, while 1 and 2 add both bounds. Mode 1 on input 1 gives
// "mode 1 1", then "value 1 0 2.5", then "value 1 1 0.75".
INSTANTIATE_TEST_SUITE_P(
    Cases, ZTwoDimensionDataRenderUncertaintyModeTest,
    ::testing::Values(ModeCase{"NoErrorDependent", 1, 0, {QStringLiteral("mode 1 0")}},
                      ModeCase{"PercentDependent",
                               1,
                               1,
                               {QStringLiteral("mode 1 1"), QStringLiteral("value 1 0 2.5"),
                                QStringLiteral("value 1 1 0.75")}},
                      ModeCase{"AmountIndependent",
                               0,
                               2,
                               {QStringLiteral("mode 0 2"), QStringLiteral("value 0 0 2.5"),
                                QStringLiteral("value 0 1 0.75")}},
                      ModeCase{"ColumnIndependent", 0, 3, {QStringLiteral("mode 0 3")}}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST(ZTwoDimensionDataRenderUncertaintyTest, ResetTakesTheCurrentOrTheProposedModeDependentFirst)
{
    UncertaintyRig rig;
    // Current and default modes are four different numbers, so each recorded call shows which of
    // them it was taken from.
    rig.bundle.errorMode[0] = 2;
    rig.bundle.errorMode[1] = 1;
    rig.bundle.defaultErrorMode[0] = 3;
    rig.bundle.defaultErrorMode[1] = 0;

    // With false each input keeps its current mode; the mode is written before that input's reset,
    // and input 1 is finished before input 0 starts.
    rig.uncertainty->ResetErrorOptions(false);
    EXPECT_EQ(rig.bundle.errorCalls, (QStringList{QStringLiteral("mode 1 1"), QStringLiteral("reset 1"),
                                                  QStringLiteral("mode 0 2"), QStringLiteral("reset 0")}));

    rig.bundle.errorCalls.clear();
    rig.uncertainty->ResetErrorOptions(true);
    EXPECT_EQ(rig.bundle.errorCalls, (QStringList{QStringLiteral("mode 1 0"), QStringLiteral("reset 1"),
                                                  QStringLiteral("mode 0 3"), QStringLiteral("reset 0")}));
    // The proposed modes have now become the current ones.
    EXPECT_EQ(rig.uncertainty->GetDependentAccuracyType(), 0);
    EXPECT_EQ(rig.uncertainty->GetIndependentAccuracyType(), 3);
}

// The amounts and columns reach the bounds of the input they name, and the
// renderer's own accessors go through the same collaborator.
TEST(ZTwoDimensionDataRenderUncertaintyTest, AmountsAndColumnsReachTheNamedInputAndBound)
{
    UncertaintyRig rig;
    rig.uncertainty->SetErrorAmount(1, 1, 4.0);
    rig.uncertainty->SetErrorAmount(0, 0, 9.0);
    EXPECT_EQ(rig.bundle.errorValue[1][1], 4.0);
    EXPECT_EQ(rig.bundle.errorValue[0][0], 9.0);
    // The other bound of the same input must stay untouched.
    EXPECT_EQ(rig.bundle.errorValue[1][0], 0.0);
    EXPECT_EQ(rig.uncertainty->ErrorAmount(1, 1), 4.0);
    // Value and percent accessors read the same cells: bound 1 of input 1 is the dependent
    // minimum, bound 0 of input 0 the independent maximum.
    EXPECT_EQ(rig.renderer->GetDependentMinAccuracyValue(), 4.0);
    EXPECT_EQ(rig.renderer->GetIndependentMaxAccuracyPercent(), 9.0);

    const ZDataToken column(QUuid::createUuid(), QUuid(), 1000, ZData::UnitType(0));
    rig.uncertainty->SetErrorColumn(0, 1, column);
    EXPECT_EQ(rig.bundle.errorTokens[0][1], column);
    EXPECT_EQ(ZDataToken(rig.uncertainty->ErrorColumn(0, 1)), column);
    EXPECT_EQ(ZDataToken(rig.renderer->GetIndependentMinErrorToken()), column);
}

TEST(ZTwoDimensionDataRenderUncertaintyTest, WithoutABundleEverythingReadsAsNothingAndNothingBreaks)
{
    ZLinearAxis x(nullptr, nullptr, nullptr, true, false);
    ZLinearAxis y(nullptr, nullptr, nullptr, false, false);
    ZTwoDimensionDataRender renderer(nullptr, nullptr, nullptr, &x, &y, nullptr);
    ZTwoDimensionDataRenderUncertainty uncertainty(renderer);
    // Without a bundle there is nowhere to keep a setting, so each of these calls must return
    // without effect.
    uncertainty.SetDependentAccuracyType(2);
    uncertainty.SetErrorAmount(1, 0, 3.0);
    uncertainty.SetErrorColumn(1, 0, ZDataToken(QUuid::createUuid(), QUuid(), 1000, ZData::UnitType(0)));
    uncertainty.ReapplyErrorMode(1);
    uncertainty.ReapplyErrorAmount(0, 1);
    uncertainty.ReapplyErrorColumn(0, 1);
    uncertainty.ResetErrorOptions(true);
    // The 2 and the 3.0 given above are not remembered; reading yields mode 0, amount 0.0 and the
    // default token.
    EXPECT_EQ(uncertainty.GetDependentAccuracyType(), 0);
    EXPECT_EQ(uncertainty.ErrorAmount(1, 0), 0.0);
    EXPECT_EQ(ZDataToken(uncertainty.ErrorColumn(1, 0)), ZDataToken::DefaultToken());
}
