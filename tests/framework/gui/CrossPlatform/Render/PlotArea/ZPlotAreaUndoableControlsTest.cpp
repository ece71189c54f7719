/*
 * Checks what the plot's undoable operations do to axes, renderers and the owner, and how many
 * steps each leaves on the undo stack. The fixture switches the stack on, builds a plot whose
 * render sets answer ranges chosen by the test, and clears the stack so that counts start at zero.
 * A test then calls an operation or sends a scene event, reads the stack's count, texts and child
 * commands, and often undoes the steps to see the old values return. The division search runs
 * without a plot, and the render set creation test builds its own plot and stack.
 */
#include "Render/PlotArea/ZPlotAreaUndoableControls.h"
#include "Render/PlotArea/ZDataArea.h"
#include "Plot/ZUndoMacroScope.h"
#include "Render/Contracts/IPlotAreaUndoableControls.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "RenderTestSupport.h"
#include "support/SceneDoubleClick.h"

#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QUndoStack>
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace {

// Lets a test switch on the owner's wish to have zero in a scaled range; it is off by default, so
// data far from zero can be fitted closely.
class ZeroOwner : public RecordingPlotAreaOwner
{
public:
    bool ShouldIncludeZero() override { return includeZero; }
    bool includeZero = false;
};

// A render set that answers the dependent data range the test gives.
class RangeRenderSet : public ZRenderSet
{
public:
    explicit RangeRenderSet(ZPlotArea* plotArea) : ZRenderSet(plotArea, nullptr) {}
    QList<ZPhysicalQuantity> GetAnsweredRange(bool independent) const override
    {
        // An empty list means there is no range to scale to. The independent axis gets this answer
        // even when low and high are set, so fitting it leads to the default range or to no
        // change.
        if (independent || !answered)
            return {};
        return {ZPhysicalQuantity(low, ZData::UnitType(0)), ZPhysicalQuantity(high, ZData::UnitType(0))};
    }
    bool answered = false;
    double low = 0.0;
    double high = 0.0;
};

// Makes the plot's own factory produce RangeRenderSet, which is what the cast in the fixture's Set
// relies on.
class ControlsPlotArea : public TestPlotArea
{
public:
    explicit ControlsPlotArea(IPlotAreaOwner* owner) : TestPlotArea(owner) {}
    ZRenderSet* CreateRenderSet() override { return new RangeRenderSet(this); }
};

// A plot of 400 x 300 with three dependent axes, each with its render set
// and one renderer, every range 0..10; the undo stack is on.
class PlotAreaControls : public ::testing::Test
{
protected:
    // The undo instance has to exist before the plot adds its axes. Those additions are steps
    // themselves, so the stack is cleared last; otherwise the counts in the tests would include
    // them.
    void SetUp() override
    {
        ZUndoStack::Initialize(true);
        plot = new ControlsPlotArea(&owner);
        scene.addItem(plot);
        plot->resize(400, 300);
        for (int i = 0; i < 3; ++i)
            plot->AddDependentAxisOnEmptierSide();
        QList<ZLinearAxis*> axes;
        plot->GetDependentAxes(axes);
        axes.append(plot->GetIndependentAxis());
        for (ZLinearAxis* axis : axes)
            axis->SetUnitRange(0.0, 10.0);
        for (ZRenderSet* set : plot->GetRenderSets())
            renderers.append(new ZTwoDimensionDataRender(nullptr, nullptr, set, nullptr, nullptr, nullptr));
        Stack()->clear();
    }
    // Runs before the fixture's members are destroyed, so the undo instance goes while the scene
    // still holds the plot.
    void TearDown() override { ZUndoStack::DestroyInstance(); }

    static QUndoStack* Stack() { return ZUndoStack::Instance()->GetMainStack(); }
    // The index follows the order of GetRenderSets, which is also the order in which the renderers
    // were appended. There is no bounds check; the fixture gives 0 to 2.
    RangeRenderSet* Set(int i) const { return static_cast<RangeRenderSet*>(plot->GetRenderSets()[i]); }

    // Declared before the scene and so destroyed after it: the plot, which the scene deletes, is
    // built with a pointer to this owner.
    ZeroOwner owner;
    QGraphicsScene scene;
    ControlsPlotArea* plot = nullptr;
    QList<ZTwoDimensionDataRender*> renderers;
};

// The checked flag carries the state being asked for, not the current one: true gives Show or Lock
// in the step's text, false gives Hide or Unlock.
ZAvailableDataSetListItem Item(int group, const QString& name, bool checked)
{
    ZAvailableDataSetListItem item;
    item.dataGroup = group;
    item.name = name;
    item.checked = checked;
    return item;
}

// With three render sets, a step for each set would make the first count 3 instead of 1. The final
// check makes sure no macro is left open to swallow later changes.
TEST_F(PlotAreaControls, ShowingARunIsOneStepHoweverManySetsThePlotHas)
{
    plot->SetDataSetVisible(Item(1, QStringLiteral("Run 2"), true));
    ASSERT_EQ(Stack()->count(), 1);
    EXPECT_EQ(Stack()->text(0), QStringLiteral("ZPA Show this run of data: Run 2"));
    plot->SetDataSetLocked(Item(4095, QStringLiteral("Mine"), false));
    ASSERT_EQ(Stack()->count(), 2);
    EXPECT_EQ(Stack()->text(1), QStringLiteral("ZPA Unlock this user entered data set: Mine"));
    EXPECT_FALSE(ZUndoStack::Instance()->IsInMacro());
}

// Group 1 reads as a run and 4095 as a user entered data set; the groups 0, 2 and 7 stand for the
// remaining values, which read as a data stream.
TEST_F(PlotAreaControls, ItemTextsFollowTheDataGroupAndTheCheckedFlag)
{
    struct Case
    {
        int group;
        bool checked;
        bool lock;
        const char* text;
    };
    const Case cases[] = {
        {1, true, false, "ZPA Show this run of data: %"},
        {1, false, false, "ZPA Hide this run of data: %"},
        {1, true, true, "ZPA Lock this run of data: %"},
        {1, false, true, "ZPA Unlock this run of data: %"},
        {4095, true, false, "ZPA Show this user entered data set: %"},
        {4095, false, false, "ZPA Hide this user entered data set: %"},
        {4095, true, true, "ZPA Lock this user entered data set: %"},
        {4095, false, true, "ZPA Unlock this user entered data set: %"},
        {2, true, false, "ZPA Show data stream: %"},
        {0, false, false, "ZPA Hide data stream: %"},
        {7, true, true, "ZPA Lock data stream: %"},
        {7, false, true, "ZPA Unlock data stream: %"},
    };
    for (const Case& c : cases) {
        // A name holding a placeholder of its own is taken as it is.
        const QString name = QStringLiteral("A %1");
        // The expected text is made by replacing the lone % with the name, and the inserted text
        // is not scanned again. "A %1" must therefore appear unchanged, which it would not if the
        // name were treated as a format by a later substitution.
        EXPECT_EQ(plot->GetDataSetItemText(Item(c.group, name, c.checked), c.lock),
                  QString::fromLatin1(c.text).replace(QLatin1Char('%'), name))
            << c.group << c.checked << c.lock;
    }
}

// Choice 1 with mode 1 sets the dependent offset. Three renderers give three child commands under
// one entry, so a single undo takes all of them from 2.5 back to 0.
TEST_F(PlotAreaControls, OffsetsAreOneMacroOfEveryRenderersSteps)
{
    plot->OffsetRenderers(1, 1, 2.5);
    ASSERT_EQ(Stack()->count(), 1);
    EXPECT_EQ(Stack()->text(0), QStringLiteral("ZPA Set Dependent Offset to 2.5"));
    EXPECT_EQ(Stack()->command(0)->childCount(), 3);
    for (ZTwoDimensionDataRender* renderer : renderers)
        EXPECT_DOUBLE_EQ(renderer->dependentOffset, 2.5);
    Stack()->undo();
    for (ZTwoDimensionDataRender* renderer : renderers)
        EXPECT_DOUBLE_EQ(renderer->dependentOffset, 0.0);

    struct Case
    {
        int choice;
        int mode;
        const char* text;
    };
    // The first number picks the offsets (0 both, 1 dependent, 2 independent) and the second the
    // action (0 remove, 1 set, 2 increment). Only the set texts carry the value 3, and mode 4
    // yields an empty text.
    const Case texts[] = {{0, 0, "ZPA Remove Both Dependent and Independent Offsets"},
                          {2, 0, "ZPA Remove Independent Offset"},
                          {0, 1, "ZPA Set Both Offsets to 3"},
                          {2, 1, "ZPA Set Independent Offset to 3"},
                          {1, 2, "ZPA Increment Dependent Offset"},
                          {1, 4, ""}};
    for (const Case& c : texts)
        EXPECT_EQ(plot->GetOffsetText(c.choice, c.mode, 3.0), QString::fromLatin1(c.text))
            << c.choice << c.mode;
}

TEST_F(PlotAreaControls, SmoothingAndAreaUnderCurveAddNoMacro)
{
    // Menus reach the plot through its undoable controls.
    IPlotAreaUndoableControls* controls = plot;
    controls->SetDataSmoothingSpan(5);
    controls->SetShowAreaUnderCurve(true);
    // Two settings on three renderers make 2 * 3 = 6 separate entries. No entry has children, so
    // undoing one setting completely takes three undos.
    ASSERT_EQ(Stack()->count(), 6);
    for (int i = 0; i < Stack()->count(); ++i)
        EXPECT_EQ(Stack()->command(i)->childCount(), 0);
    for (ZTwoDimensionDataRender* renderer : renderers) {
        EXPECT_EQ(renderer->smoothingPointCount, 5);
        EXPECT_TRUE(renderer->showAreaUnderCurve);
    }
}

// The second argument of ScaleIndependentAxis decides what happens when no data range is answered:
// true applies the default range, false leaves the axis alone. Both default scalings start from
// 0..10, so that is the range the undos have to bring back.
TEST_F(PlotAreaControls, TheIndependentAxisTakesTheDefaultRangeAsOneStep)
{
    ZLinearAxis* axis = plot->GetIndependentAxis();
    plot->ScaleIndependentAxis(false, true);
    EXPECT_DOUBLE_EQ(axis->GetMinimum(), -6.6);
    EXPECT_DOUBLE_EQ(axis->GetMaximum(), 66.6);
    EXPECT_EQ(Stack()->count(), 1);

    // Zero is already inside the default range.
    owner.includeZero = true;
    axis->SetUnitRange(0.0, 10.0);
    plot->ScaleIndependentAxis(false, true);
    EXPECT_DOUBLE_EQ(axis->GetMinimum(), -6.6);

    // Without a range to scale to the axis keeps its own.
    axis->SetUnitRange(1.0, 2.0);
    plot->ScaleIndependentAxis(false, false);
    EXPECT_DOUBLE_EQ(axis->GetMinimum(), 1.0);
    EXPECT_DOUBLE_EQ(axis->GetMaximum(), 2.0);

    Stack()->undo();
    Stack()->undo();
    EXPECT_DOUBLE_EQ(axis->GetMinimum(), 0.0);
    EXPECT_DOUBLE_EQ(axis->GetMaximum(), 10.0);
}

// A double click on the data area asks the owner to fit the plot: a busy
// owner gets nothing, one that takes the request does it its own way, and
// otherwise the plot fits both axes as one step and tells the owner.
TEST_F(PlotAreaControls, ADoubleClickOnTheDataAreaFitsThePlotThroughItsOwner)
{
    ZLinearAxis* axis = plot->GetIndependentAxis();
    // Goes through the scene to the data area's centre, so the route from mouse event to owner is
    // tested and not just the scaling call.
    const auto doubleClick = [this]() {
        ZDataArea* area = plot->GetDataArea();
        DoubleClickItemAt(scene, area, area->rect().center());
    };

    owner.busy = true;
    owner.operations.clear();
    doubleClick();
    EXPECT_FALSE(owner.operations.contains(100)) << "a busy owner is not asked";
    EXPECT_EQ(Stack()->count(), 0);
    EXPECT_DOUBLE_EQ(axis->GetMinimum(), 0.0);

    owner.busy = false;
    owner.takesAutoScale = true;
    doubleClick();
    EXPECT_EQ(owner.operations.count(100), 1);
    EXPECT_EQ(Stack()->count(), 0) << "the owner fitted the plot its own way";
    EXPECT_DOUBLE_EQ(axis->GetMinimum(), 0.0);

    owner.takesAutoScale = false;
    owner.operations.clear();
    // Only the middle set has data. Its axis must move to just below 40, while the independent
    // axis, still without an answer, takes its default range within the same step.
    Set(1)->answered = true;
    Set(1)->low = 40.0;
    Set(1)->high = 50.0;
    doubleClick();
    EXPECT_EQ(owner.operations.count(100), 1);
    EXPECT_EQ(owner.operations.count(101), 1) << "the owner hears the plot was fitted";
    EXPECT_DOUBLE_EQ(axis->GetMinimum(), -6.6);
    EXPECT_GT(Set(1)->GetDependentAxis()->GetMinimum(), 39.0);
    ASSERT_EQ(Stack()->count(), 1);
    EXPECT_EQ(Stack()->text(0), QStringLiteral("AutoScale"));
    Stack()->undo();
    EXPECT_DOUBLE_EQ(axis->GetMinimum(), 0.0);
    EXPECT_DOUBLE_EQ(Set(1)->GetDependentAxis()->GetMinimum(), 0.0);
}

// The owner hears when the plot's font or its independent axis's showing
// changed, and when its hover highlight goes on and off.
TEST_F(PlotAreaControls, TheOwnerHearsTheAppearanceAndHighlightChanges)
{
    owner.operations.clear();
    plot->SetFont(QFont(QStringLiteral("DejaVu Sans"), 15));
    plot->SetShowIndependentAxis(false);
    EXPECT_EQ(owner.operations.count(102), 2);

    // The highlight needs the owner's consent and a mode other than 0. Comparing the whole list
    // also proves that enter and leave report nothing besides 103 and -103, in that order.
    owner.highlightOnHover = true;
    owner.interactionMode = 1;
    owner.operations.clear();
    QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
    scene.sendEvent(plot, &enter);
    QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
    scene.sendEvent(plot, &leave);
    EXPECT_EQ(owner.operations, QList<int>({103, -103}));
}

TEST_F(PlotAreaControls, UnlinkedAxesEachFitTheirOwnDataInAStepOfTheirOwn)
{
    Set(0)->answered = true;
    Set(0)->low = 20.0;
    Set(0)->high = 30.0;
    Set(2)->answered = true;
    Set(2)->low = -5.0;
    Set(2)->high = -1.0;
    // The first argument makes the dependent axes fit as well. Set 1 answers no range but still
    // has its step, so the count is 1 + 3 = 4, and the three undos below take back the render
    // sets' steps.
    plot->ScaleIndependentAxis(true, false);
    // The independent step, then one per render set.
    EXPECT_EQ(Stack()->count(), 4);
    EXPECT_LT(Set(0)->GetDependentAxis()->GetMinimum(), 20.0);
    // The margin is less than 1 below data of 20..30. For -5..-1 the upper end stays under 0, so
    // zero is not pulled into the range.
    EXPECT_GT(Set(0)->GetDependentAxis()->GetMinimum(), 19.0);
    EXPECT_GT(Set(2)->GetDependentAxis()->GetMaximum(), -1.0);
    EXPECT_LT(Set(2)->GetDependentAxis()->GetMaximum(), 0.0);
    Stack()->undo();
    Stack()->undo();
    Stack()->undo();
    EXPECT_DOUBLE_EQ(Set(0)->GetDependentAxis()->GetMinimum(), 0.0);
    EXPECT_DOUBLE_EQ(Set(2)->GetDependentAxis()->GetMaximum(), 10.0);
}

TEST_F(PlotAreaControls, LockedOriginsKeepEveryAxisFittingItsData)
{
    plot->SetMultiAxisLockMode(4);
    // The ranges differ in both start and span (2..8, 10..40 and 3..5). Matching the axes to one
    // another could cut data off, so each end is compared with that set's own data.
    const double lows[] = {2.0, 10.0, 3.0};
    const double highs[] = {8.0, 40.0, 5.0};
    for (int i = 0; i < 3; ++i) {
        Set(i)->answered = true;
        Set(i)->low = lows[i];
        Set(i)->high = highs[i];
    }
    plot->RescaleDependentAxes();
    for (int i = 0; i < 3; ++i) {
        ZLinearAxis* axis = Set(i)->GetDependentAxis();
        EXPECT_LE(axis->GetMinimum(), lows[i]) << i;
        EXPECT_GE(axis->GetMaximum(), highs[i]) << i;
    }
    EXPECT_FALSE(ZUndoStack::Instance()->IsInMacro());
}

// Direction 0 tries 1, 2, 3 and on up to the limit, direction 1 tries -1, -2, -3 and on down to
// it. A count that fails does not end the search: with 1, 2 and 4 fitting, 3 is refused but 4 is
// still tried and kept. The result is 1 when nothing fits or the limit leaves nothing to try, on
// the negative side too.
TEST(PlotAreaDivisionSearch, TheLastCountWhoseRoundFitsIsKept)
{
    struct Case
    {
        const char* name;
        int limit;
        int direction;
        std::set<int> fitting;
        int expected;
        std::vector<int> tried;
    };
    const Case cases[] = {
        {"some fit", 5, 0, {1, 2, 4}, 4, {1, 2, 3, 4, 5}},
        {"none fit", 5, 0, {}, 1, {1, 2, 3, 4, 5}},
        {"all fit", 5, 0, {1, 2, 3, 4, 5}, 5, {1, 2, 3, 4, 5}},
        {"limit below one", 0, 0, {0}, 1, {}},
        {"negative side", -5, 1, {-1, -3}, -3, {-1, -2, -3, -4, -5}},
        {"negative none", -5, 1, {}, 1, {-1, -2, -3, -4, -5}},
        {"negative limit above minus one", 2, 1, {1}, 1, {}},
    };
    for (const Case& c : cases) {
        std::vector<int> tried;
        const int result =
            ZPlotAreaUndoableControls::SearchDivisionCount(c.limit, c.direction, [&](int count) {
                tried.push_back(count);
                return c.fitting.count(count) > 0;
            });
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(tried, c.tried) << c.name;
    }
}

} // namespace

namespace {

// Unwinding destroys the scope before the handler is entered, and that closes the macro. The later
// change must become an entry of its own: the emptied macro and the change make 2. In a macro left
// open it would have been swallowed as a child.
TEST_F(PlotAreaControls, AMacroIsClosedWhenAChangeThrowsInsideIt)
{
    try {
        ZUndoMacroScope macro(QStringLiteral("ZPA Show this run of data: x"));
        EXPECT_TRUE(ZUndoStack::Instance()->IsInMacro());
        throw std::runtime_error("render set failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(ZUndoStack::Instance()->IsInMacro());
    plot->SetDataSetVisible(Item(1, QStringLiteral("Run 1"), true));
    EXPECT_EQ(Stack()->count(), 2);
}

} // namespace

namespace {

// Undo takes the second set out of the plot without deleting it, since a redo would need it again;
// the death list stays empty until clearing the stack drops the command. The set still in the plot
// must survive the clearing, which is why its count stays 1.
TEST(RenderSetCreationStep, AnUndoneCreationOwnsTheSetUntilTheStackIsCleared)
{
    UndoStackOn undo;
    TestPlotArea plot(nullptr);
    plot.AddDependentAxisOnEmptierSide();
    plot.AddDependentAxisOnEmptierSide();
    ASSERT_EQ(plot.GetRenderSets().size(), 2);
    ZUndoStack::Instance()->Undo();
    EXPECT_EQ(plot.GetRenderSets().size(), 1);
    EXPECT_TRUE(plot.renderSetDeaths->isEmpty());
    ZUndoStack::Instance()->Clear();
    EXPECT_EQ(plot.renderSetDeaths->size(), 1);
    EXPECT_EQ(plot.GetRenderSets().size(), 1);
}

} // namespace
