#include "Render/RenderSets/ZRenderSetScaling.h"
#include "DataStore/Values/ZDataCodes.h"
#include "NonFiniteValues.h"
#include "Render/RenderSets/ZRenderSetRoster.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "RenderTestSupport.h"
#include "fakes/FakeAxisDataBundle.h"

#include <QUndoStack>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

// An answered range is a list of two quantities, the low end first. A list of any other length
// stands for no answer in these tests.
QList<ZPhysicalQuantity> UnitlessRange(double low, double high)
{
    return {ZPhysicalQuantity(low, ZData::UnitType(0)), ZPhysicalQuantity(high, ZData::UnitType(0))};
}

// A render set whose renderers' answers and measurement range the test writes.
class AnsweringRenderSet : public ZRenderSet
{
public:
    explicit AnsweringRenderSet(ZPlotArea* plotArea) : ZRenderSet(plotArea, nullptr) {}

    QList<ZPhysicalQuantity> GetAnsweredRange(bool independent) const override
    {
        return independent ? independentAnswer : dependentAnswer;
    }
    bool GetMeasurementRange(ZLinearAxis* axis, const ZDataToken&, double& minimum,
                             double& maximum) const override
    {
        // A null axis counts as vertical and gets the dependent range.
        const bool horizontal = axis && axis->IsHorizontal();
        // On false the two outputs keep what the caller put in them.
        if (!(horizontal ? hasIndependentMeasurementRange : hasDependentMeasurementRange))
            return false;
        minimum = horizontal ? independentMeasurementRange.first : dependentMeasurementRange.first;
        maximum = horizontal ? independentMeasurementRange.second : dependentMeasurementRange.second;
        return true;
    }

    QList<ZPhysicalQuantity> independentAnswer;
    QList<ZPhysicalQuantity> dependentAnswer;
    bool hasDependentMeasurementRange = false;
    bool hasIndependentMeasurementRange = false;
    std::pair<double, double> dependentMeasurementRange{0.0, 0.0};
    std::pair<double, double> independentMeasurementRange{0.0, 0.0};
};

// A vertical axis that adds no room around a data range, so that the
// extents a test gives are the extents the set works with.
class UnpaddedAxis : public ZLinearAxis
{
public:
    explicit UnpaddedAxis(ZPlotArea* plotArea) : ZLinearAxis(plotArea, plotArea, plotArea, false, true)
    {
        InitializeDataSelector();
    }
    int PadRange(double&, double&) const override { return 0; }
};

// A plot of 400 x 300 whose render sets answer as the test says.
class ScalingPlotArea : public TestPlotArea
{
public:
    explicit ScalingPlotArea(IPlotAreaOwner* owner) : TestPlotArea(owner) {}
    // The fixture's cast to AnsweringRenderSet depends on this override.
    ZRenderSet* CreateRenderSet() override { return new AnsweringRenderSet(this); }
};

class IncludeZeroOwner : public RecordingPlotAreaOwner
{
public:
    bool ShouldIncludeZero() override { return includeZero; }
    bool includeZero = false;
};

class RenderSetScaling : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plot = new ScalingPlotArea(&owner);
        scene.addItem(plot);
        plot->resize(400, 300);
        plot->AddDependentAxisOnEmptierSide();
        // Read after the axis was added, so that the set already has its dependent axis.
        set = static_cast<AnsweringRenderSet*>(plot->GetRenderSets().first());
        dependent = set->GetDependentAxis();
        independent = plot->GetIndependentAxis();
        // Both axes start at 0..10, the range that the tests below measure changes and undo
        // against.
        dependent->SetUnitRange(0.0, 10.0);
        independent->SetUnitRange(0.0, 10.0);
    }

    // A renderer of the set with no bundle, active and shown.
    ZTwoDimensionDataRender* AddRenderer()
    {
        auto* renderer = new ZTwoDimensionDataRender(nullptr, nullptr, set, nullptr, nullptr, nullptr);
        // Registering hands the renderer to the set without a data token, so no measurement is
        // needed.
        set->Roster().RegisterRenderer(renderer);
        return renderer;
    }

    // Declared before the scene and so destroyed after it. The scene deletes the plot, and the
    // plot still refers to its owner until then.
    IncludeZeroOwner owner;
    QGraphicsScene scene;
    ScalingPlotArea* plot = nullptr;
    AnsweringRenderSet* set = nullptr;
    ZLinearAxis* dependent = nullptr;
    ZLinearAxis* independent = nullptr;
};

// Class 0 has all data above zero, 1 all below, 2 reaches further below and 3 reaches further
// above or equally far. When zero lies inside, f1 and f2 are the upper and lower side, each
// divided by the longer one: -2..8 gives 8/8 = 1 and 2/8 = 0.25. When zero lies outside, one of
// them is the near end over the far end: 2..8 gives f1 = 2/8 = 0.25 and f2 = 0.
TEST(RenderSetOrigin, ZeroIsClassifiedWithTheShareOfEachSide)
{
    struct Case
    {
        const char* name;
        bool answered;
        double low;
        double high;
        int dependentClass;
        double f1;
        double f2;
    };
    // The last two rows guard the arithmetic. The span of the whole double range overflows to
    // infinity, and a range of only zero has a longer side of 0, which must not be divided by.
    const Case cases[] = {
        {"no answers yet", false, 0, 0, 3, 1.0, 1.0},
        {"all above zero", true, 2, 8, 0, 0.25, 0.0},
        {"all below zero", true, -8, -2, 1, 0.0, 0.25},
        {"mostly above", true, -2, 8, 3, 1.0, 0.25},
        {"mostly below", true, -8, 2, 2, 0.25, 1.0},
        {"the whole double range", true, -DBL_MAX, DBL_MAX, 3, 1.0, 1.0},
        {"nothing but zero", true, 0, 0, 3, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        // No plot area and no axes are needed, since the classification uses only the answers.
        AnsweringRenderSet bare(nullptr);
        if (c.answered)
            bare.dependentAnswer = UnitlessRange(c.low, c.high);
        // No valid class or share is negative, so a -1 left over shows an output that was not
        // written.
        int xClass = -1;
        double xF1 = -1;
        double xF2 = -1;
        int yClass = -1;
        double yF1 = -1;
        double yF2 = -1;
        EXPECT_EQ(bare.Scaling().GetOriginPosition(xClass, xF1, xF2, yClass, yF1, yF2), c.answered) << c.name;
        EXPECT_EQ(yClass, c.dependentClass) << c.name;
        EXPECT_DOUBLE_EQ(yF1, c.f1) << c.name;
        EXPECT_DOUBLE_EQ(yF2, c.f2) << c.name;
        if (!c.answered) {
            // The independent stand-in range is -1..10.
            EXPECT_EQ(xClass, 3);
            EXPECT_DOUBLE_EQ(xF1, 1.0);
            EXPECT_DOUBLE_EQ(xF2, 0.1);
        }
    }
}

TEST(RenderSetOrigin, AnswersThatAreNotRealFiniteNumbersCountAsNone)
{
    // Covers a NaN, an infinity at one end and at both, a list that is too short, and a quantity
    // without a value.
    const QList<ZPhysicalQuantity> broken[] = {
        UnitlessRange(kNaN, 3.0),
        UnitlessRange(1.0, kInf),
        UnitlessRange(-kInf, kInf),
        {ZPhysicalQuantity(2.0, ZData::UnitType(0))},
        {ZPhysicalQuantity(), ZPhysicalQuantity(1.0, ZData::UnitType(0))}};
    for (const QList<ZPhysicalQuantity>& answer : broken) {
        AnsweringRenderSet bare(nullptr);
        bare.dependentAnswer = answer;
        bare.independentAnswer = answer;
        QPointF low;
        QPointF high;
        // Starts as true so that the call has to write false itself.
        bool hasData = true;
        EXPECT_FALSE(bare.GetDataExtents(low, high, hasData));
        EXPECT_FALSE(hasData);
        // Even without data the extents must be finite, because callers may set them on an axis.
        EXPECT_TRUE(std::isfinite(low.x()) && std::isfinite(low.y()));
        EXPECT_TRUE(std::isfinite(high.x()) && std::isfinite(high.y()));
    }
}

// Modes 0 and 1 put the whole axis on one side of zero, modes 2 and 3 keep zero inside, and mode 7
// takes the extents as they are. In mode 0 the low end is b times the high end, 0.5 x 8 = 4. In
// mode 1 the high end is c times the low end, 0.25 x -8 = -2. In mode 2 data up to 8 gets a low
// end of -0.25 x 8 = -2, and data down to -8 gets a high end of 0.5 x 8 = 4.
TEST_F(RenderSetScaling, AlignDependentOriginFollowsTheModeAndTheDataClass)
{
    // The plot's axis pads nothing, so the extents are the answers.
    auto* axis = new UnpaddedAxis(plot);
    // The old axis leaves the plot before it is deleted, so that the plot does not keep a pointer
    // to it.
    plot->RemoveDependentAxis(ZAxisUsage(plot, 1, 0));
    delete dependent;
    plot->AddDependentAxis(axis, ZAxisUsage(plot, 1, 0));
    set->SetDependentAxis(axis);
    struct Case
    {
        int mode;
        double low;
        double high;
        double expectedLow;
        double expectedHigh;
    };
    // b = 0.5, c = 0.25; classes 0 (2..8), 3 (-2..8), 1 (-8..-2), 2 (-8..2).
    const Case cases[] = {
        {0, 2, 8, 4, 8},   {0, -2, 8, 4, 8},   {0, -8, -2, 1, 2},   {0, -8, 2, 1, 2},
        {1, 2, 8, -8, -2}, {1, -2, 8, -8, -2}, {1, -8, -2, -8, -2}, {1, -8, 2, -8, -2},
        {2, 2, 8, -2, 8},  {2, -2, 8, -2, 8},  {2, -8, -2, -8, 4},  {2, -8, 2, -8, 4},
        {3, 2, 8, -2, 8},  {3, -8, 2, -8, 4},  {7, 2, 8, 2, 8},     {7, -8, 2, -8, 2},
    };
    for (const Case& c : cases) {
        set->dependentAnswer = UnitlessRange(c.low, c.high);
        // Many rows expect the same range as the row before. Starting each one from -100..100
        // keeps an untouched axis from passing.
        axis->SetUnitRange(-100.0, 100.0);
        EXPECT_TRUE(set->Scaling().AlignDependentOrigin(c.mode, 0.5, 0.25)) << c.mode << " " << c.low;
        EXPECT_DOUBLE_EQ(axis->GetMinimum(), c.expectedLow) << c.mode << " " << c.low << ".." << c.high;
        EXPECT_DOUBLE_EQ(axis->GetMaximum(), c.expectedHigh) << c.mode << " " << c.low << ".." << c.high;
    }
}

TEST_F(RenderSetScaling, LockedAxesZoomOrSlideAndOneUndoRestoresBoth)
{
    UndoStackOn stack;
    set->dependentAnswer = UnitlessRange(2.0, 30.0);
    set->independentAnswer = UnitlessRange(5.0, 40.0);
    // A locked translation leaves zooming as the only way to reach the data, and a locked scaling
    // leaves only sliding. Each axis gets a different lock, so one call goes through both paths.
    dependent->SetTranslationLocked(true);
    independent->SetScalingLocked(true);
    const ZScaleState dependentBefore = dependent->GetScaleState();
    const ZScaleState independentBefore = independent->GetScaleState();
    // Kept from before the change, as the zoom must leave the value 0 at this pixel.
    const double zeroPixel = dependent->ValueToPosition(0.0);
    QPointF low;
    QPointF high;
    bool hasData = false;
    // Gives the padded extents, which are what the axes are fitted to, not the bare answers of 30
    // and 40.
    ASSERT_TRUE(set->GetDataExtents(low, high, hasData));

    set->Scaling().ScaleAxesToData(true, true);

    // The zoom keeps the origin where it was and reaches the data.
    EXPECT_NEAR(dependent->ValueToPosition(0.0), zeroPixel, 1e-6);
    EXPECT_GT(dependent->GetMaximum() - dependent->GetMinimum(), 10.0);
    // With the start at 0..10 the high end has to grow to at least 30, while zero stays put.
    EXPECT_GE(dependent->GetMaximum(), 30.0);
    // The slide keeps the span and brings the maximum to the data's.
    EXPECT_NEAR(independent->GetMaximum() - independent->GetMinimum(), 10.0, 1e-9);
    // If the padded high end is h, the axis slides from 0..10 to h - 10..h.
    EXPECT_NEAR(independent->GetMaximum(), high.x(), 1e-9);
    // Both axes change within one step, so a single undo has to bring both back.
    EXPECT_EQ(stack.Steps(), 1);
    EXPECT_EQ(ZUndoStack::Instance()->GetMainStack()->text(0),
              QStringLiteral("ZRS UICommandToAdjustScalesToFitData"));

    ZUndoStack::Instance()->Undo();
    // Compared exactly, because undo must put the saved limits back and not compute them again.
    EXPECT_EQ(dependent->GetMinimum(), dependentBefore.minimum);
    EXPECT_EQ(dependent->GetMaximum(), dependentBefore.maximum);
    EXPECT_EQ(independent->GetMinimum(), independentBefore.minimum);
    EXPECT_EQ(independent->GetMaximum(), independentBefore.maximum);
}

TEST_F(RenderSetScaling, FreeAxesTakeThePaddedDataAndZeroWhenTheOwnerWantsIt)
{
    set->dependentAnswer = UnitlessRange(2.0, 8.0);
    QPointF low;
    QPointF high;
    bool hasData = false;
    // With no locks the axis must take exactly these extents. They are read first and checked to
    // be wider than 2..8, so the padding is known to be in them.
    ASSERT_TRUE(set->GetDataExtents(low, high, hasData));
    EXPECT_LT(low.y(), 2.0);
    EXPECT_GT(high.y(), 8.0);

    set->Scaling().ScaleAxesToData(true, false);
    EXPECT_DOUBLE_EQ(dependent->GetMinimum(), low.y());
    EXPECT_DOUBLE_EQ(dependent->GetMaximum(), high.y());
    // The second argument was false, so the independent axis keeps its range.
    EXPECT_DOUBLE_EQ(independent->GetMaximum(), 10.0);

    owner.includeZero = true;
    set->Scaling().ScaleAxesToData(true, false);
    // Zero becomes the low end of the data and is then padded, so the axis starts a little below
    // it, though by less than 2.
    EXPECT_LT(dependent->GetMinimum(), 0.0);
    EXPECT_GT(dependent->GetMinimum(), -2.0);
}

// No UndoStackOn is created here, so the fit has to reach the axis without a command to carry it
// out. No macro may be left open afterwards either.
TEST_F(RenderSetScaling, WithTheStackOffTheFitIsMadeOnceAndNothingIsRecorded)
{
    set->dependentAnswer = UnitlessRange(-50.0, 50.0);
    set->Scaling().ScaleAxesToData(true, false);
    EXPECT_LT(dependent->GetMinimum(), -50.0);
    EXPECT_GT(dependent->GetMaximum(), 50.0);
    EXPECT_FALSE(ZUndoStack::Instance()->IsInMacro());
}

TEST_F(RenderSetScaling, ExplicitRangesAreOneStepAndAOneValueListIsIgnored)
{
    UndoStackOn stack;
    // The independent range comes first and the dependent one second, so -1..4 goes to the
    // horizontal axis and 3..9 to the vertical one.
    set->Scaling().SetAxisRangesWithUndo(true, true, {-1.0, 4.0}, {3.0, 9.0});
    EXPECT_DOUBLE_EQ(dependent->GetMinimum(), 3.0);
    EXPECT_DOUBLE_EQ(independent->GetMaximum(), 4.0);
    EXPECT_EQ(stack.Steps(), 1);
    // Neither one value nor an empty list makes a range, so both axes keep the limits from the
    // call before.
    set->Scaling().SetAxisRangesWithUndo(true, true, {7.0}, {});
    EXPECT_DOUBLE_EQ(dependent->GetMaximum(), 9.0);
    EXPECT_DOUBLE_EQ(independent->GetMaximum(), 4.0);
    ZUndoStack::Instance()->Undo();
    ZUndoStack::Instance()->Undo();
    EXPECT_DOUBLE_EQ(dependent->GetMaximum(), 10.0);
    EXPECT_DOUBLE_EQ(independent->GetMinimum(), 0.0);
}

TEST_F(RenderSetScaling, WithoutDataASingleAxisCentresATenthOfTheMeasurementRange)
{
    set->hasDependentMeasurementRange = true;
    set->dependentMeasurementRange = {0.0, 10.0};
    set->AutoScaleDependentAxis({}, {});
    EXPECT_DOUBLE_EQ(dependent->GetMinimum(), 4.5);
    EXPECT_DOUBLE_EQ(dependent->GetMaximum(), 5.5);

    // Without a measurement range the stand-in -10..10 is centred.
    set->hasDependentMeasurementRange = false;
    set->AutoScaleDependentAxis({}, {});
    EXPECT_DOUBLE_EQ(dependent->GetMinimum(), -1.0);
    EXPECT_DOUBLE_EQ(dependent->GetMaximum(), 1.0);

    // With a second dependent axis the range stays.
    plot->AddDependentAxisOnEmptierSide();
    // Puts back a range that differs from the centred 4.5..5.5, so that an unwanted change would
    // be seen.
    dependent->SetUnitRange(0.0, 10.0);
    set->hasDependentMeasurementRange = true;
    set->AutoScaleDependentAxis({}, {});
    EXPECT_DOUBLE_EQ(dependent->GetMinimum(), 0.0);
    EXPECT_DOUBLE_EQ(dependent->GetMaximum(), 10.0);
}

TEST_F(RenderSetScaling, AnsweredRangesArePaddedAndSet)
{
    // The independent answer is the first argument and the dependent one the second.
    EXPECT_TRUE(set->AutoScaleDependentAxis(UnitlessRange(1.0, 3.0), UnitlessRange(-4.0, 6.0)));
    EXPECT_LT(dependent->GetMinimum(), -4.0);
    EXPECT_GT(dependent->GetMaximum(), 6.0);
    EXPECT_LT(independent->GetMinimum(), 1.0);
    EXPECT_GT(independent->GetMaximum(), 3.0);
    // Bounds the padding from above: a range of 1..3 may not grow by a whole unit.
    EXPECT_LT(independent->GetMaximum(), 4.0);
}

// Time and index take the whole measurement range with padding, so 0..20 ends up below 0 and above
// 20. Frequency leaves the axis alone. A sensor measurement is centred as the dependent axis is:
// the middle is 10 and a tenth of 20 is 2, which gives 9..11.
TEST_F(RenderSetScaling, TheIndependentMeasurementsKindDecidesItsRangeWithoutData)
{
    FakeAxisDataBundle bundle;
    independent->SetDataBundle(&bundle);
    set->hasIndependentMeasurementRange = true;
    set->independentMeasurementRange = {0.0, 20.0};
    struct Case
    {
        ZData::DataSourceType type;
        bool changes;
        bool widened;
    };
    const Case cases[] = {{ZData::DataSourceType::Time, true, true},
                          {ZData::DataSourceType::Index, true, true},
                          {ZData::DataSourceType::Frequency, false, false},
                          {ZData::DataSourceType::SensorMeasurement, true, false}};
    for (const Case& c : cases) {
        bundle.tokens[0] = ZDataToken(QUuid::createUuid(), QUuid(), int32_t(c.type), ZData::UnitType(0));
        // Lies far from 0..20, so a kept range and a new one cannot be confused.
        independent->SetUnitRange(100.0, 200.0);
        // Despite its name the call also decides the range of the independent axis.
        set->AutoScaleDependentAxis({}, {});
        if (!c.changes) {
            EXPECT_DOUBLE_EQ(independent->GetMinimum(), 100.0) << int(c.type);
            continue;
        }
        if (c.widened) {
            EXPECT_LT(independent->GetMinimum(), 0.0) << int(c.type);
            EXPECT_GT(independent->GetMaximum(), 20.0) << int(c.type);
        } else {
            EXPECT_DOUBLE_EQ(independent->GetMinimum(), 9.0) << int(c.type);
            EXPECT_DOUBLE_EQ(independent->GetMaximum(), 11.0) << int(c.type);
        }
    }
    // The bundle is local to the test while the axis lives on with the fixture, so the axis has to
    // let go of it first.
    independent->SetDataBundle(nullptr);
}

// The first argument picks the offsets, 1 for the dependent one and 0 for both. The second picks
// the change: 2 adds, 3 subtracts, 1 sets the value as given, and an unknown one such as 9 resets
// to 0. Adding and subtracting count in minor divisions, so with a step of 2 the offset goes 1 + 1
// x 2 = 3 and then 3 - 0.5 x 2 = 2.
TEST_F(RenderSetScaling, OffsetsStepByMinorDivisionsOfActiveRenderersOnly)
{
    // Major divisions of 10 with 5 minor divisions each: a step of 2.
    ZScaleState state = dependent->GetScaleState();
    state.divisionSize = 10.0;
    state.minorCount = 5.0;
    dependent->GetScaleValues().SetState(state);
    ZTwoDimensionDataRender* first = AddRenderer();
    ZTwoDimensionDataRender* idle = AddRenderer();
    idle->active = false;
    first->dependentOffset = 1.0;

    UndoStackOn stack;
    set->OffsetRenderers(1, 2, 1.0);
    EXPECT_DOUBLE_EQ(first->dependentOffset, 3.0);
    EXPECT_DOUBLE_EQ(first->independentOffset, 0.0);
    EXPECT_DOUBLE_EQ(idle->dependentOffset, 0.0);
    set->OffsetRenderers(1, 3, 0.5);
    EXPECT_DOUBLE_EQ(first->dependentOffset, 2.0);
    set->OffsetRenderers(0, 1, 7.0);
    EXPECT_DOUBLE_EQ(first->dependentOffset, 7.0);
    EXPECT_DOUBLE_EQ(first->independentOffset, 7.0);
    set->OffsetRenderers(0, 9, 7.0);
    EXPECT_DOUBLE_EQ(first->dependentOffset, 0.0);
    // Every offset is a step of its own: 1 + 1 + 2 + 2.
    EXPECT_EQ(stack.Steps(), 6);

    // Adds one more step for the one active renderer, which makes 7 with the 6 offset steps. The
    // loops below run through all of them.
    set->SetDataSmoothingSpan(9);
    EXPECT_EQ(first->smoothingPointCount, 9);
    EXPECT_EQ(idle->smoothingPointCount, 0);

    // A renderer deleted under its steps leaves them harmless.
    delete first;
    for (int i = 0; i < 7; ++i)
        ZUndoStack::Instance()->Undo();
    for (int i = 0; i < 7; ++i)
        ZUndoStack::Instance()->Redo();
    EXPECT_EQ(idle->smoothingPointCount, 0);
}

// These calls write the given value straight to the renderers: 1.5 stays 1.5 and is not multiplied
// by a minor division.
TEST_F(RenderSetScaling, DirectOffsetsAndSmoothingReachOnlyActiveRenderers)
{
    ZTwoDimensionDataRender* shown = AddRenderer();
    ZTwoDimensionDataRender* idle = AddRenderer();
    idle->active = false;
    set->Scaling().ApplyDependentOffset(1.5);
    set->Scaling().ApplyIndependentOffset(-2.5);
    set->Scaling().ApplySmoothingPointCount(4);
    EXPECT_DOUBLE_EQ(shown->dependentOffset, 1.5);
    EXPECT_DOUBLE_EQ(shown->independentOffset, -2.5);
    EXPECT_EQ(shown->smoothingPointCount, 4);
    EXPECT_DOUBLE_EQ(idle->dependentOffset, 0.0);
    EXPECT_DOUBLE_EQ(idle->independentOffset, 0.0);
    EXPECT_EQ(idle->smoothingPointCount, 0);
}

TEST_F(RenderSetScaling, ASetWhoseAxisIsGoneStillRecordsAndChangesNothing)
{
    UndoStackOn stack;
    set->dependentAnswer = UnitlessRange(2.0, 8.0);
    plot->RemoveDependentAxis(ZAxisUsage(plot, 1, 0));
    delete dependent;
    // The set must notice that its axis was deleted and answer null, or the calls below would use
    // a dangling pointer.
    ASSERT_EQ(set->GetDependentAxis(), nullptr);
    set->Scaling().ScaleAxesToData(true, false);
    set->SetAxisRanges(0, 0, 0, 2, 0.5, 0.5, QPointF(), false, true);
    EXPECT_FALSE(set->Scaling().AlignDependentOrigin(0, 1.0, 1.0));
    set->Scaling().StoreDataExtentsInAxis();
    set->AutoScaleDependentAxis({}, UnitlessRange(1.0, 2.0));
    // Only the scaling to data and the setting of ranges record a step. The other three calls find
    // no axis and leave the stack alone.
    EXPECT_EQ(stack.Steps(), 2);
    ZUndoStack::Instance()->Undo();
    ZUndoStack::Instance()->Undo();
    // Undo and redo run with the axis still missing, so the recorded steps have to cope with that
    // too.
    ZUndoStack::Instance()->Redo();
}

} // namespace
