/*
 * Runs a whole plot area with its render sets, curves and aggregators over fake data bundles, and
 * checks what passes between them. Range requests go from the plot down through the sets and come
 * back combined. Hover events search for the nearest curve point and mark it, and later presses
 * and the S key act on the marked curve. Settings and notices given to the plot spread to the
 * curves of its sets. The bundles must outlive the curves that read them, so the fixture empties
 * the scene first.
 */
#include "Analysis/ZFindNearestPointEventArgs.h"
#include "Plot/ZLinearAxis.h"
#include "Plot/ZUndoStack.h"
#include "Render/Contracts/IPlotAreaOwner.h"
#include "Render/PlotArea/ZAxisUsage.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/RenderSets/ZRenderSet.h"
#include "Render/RenderSets/ZRenderSetAggregator.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "Render/TwoDimension/ZTwoDimensionDataRenderAggregator.h"
#include "fakes/FakeRendererDataBundle.h"

#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QUndoStack>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Keeps each notice in order, so a test can tell no notice from one notice carrying false.
class RangesOwner : public IPlotAreaOwner
{
public:
    void OnDataRangesReady(bool ready) override { readyNotices.push_back(ready); }
    std::vector<bool> readyNotices;
};

// A plot area that notes the hover hook and the renderer presses its sets
// relay.
class HoverPlotArea : public ZPlotArea
{
public:
    struct Shown
    {
        int code;
        ZTwoDimensionDataRender* renderer;
        int distance;
    };
    // The first flag of the hook is dropped; set, renderer and the two keys are what the tests
    // compare.
    struct Pressed
    {
        ZRenderSet* set;
        ZTwoDimensionDataRender* renderer;
        bool control;
        bool shift;
    };

    explicit HoverPlotArea(IPlotAreaOwner* owner) : ZPlotArea(nullptr, owner) {}

    void OnHoverPointShown(int code, ZTwoDimensionDataRender* renderer,
                           const ZData::ZFindNearestPointEventArgs&, int distance) override
    {
        shown.push_back({code, renderer, distance});
    }
    void OnRenderSetRendererPressed(ZRenderSet* set, ZTwoDimensionDataRender* renderer, bool, bool control,
                                    bool shift) override
    {
        pressed.push_back({set, renderer, control, shift});
    }

    std::vector<Shown> shown;
    std::vector<Pressed> pressed;
};

// A plot 400 x 300 in a scene, axes 0..10 both ways, one dependent axis with
// the render set the plot's own factory makes, and curves over fake bundles
// whose nearest-point searches answer at once.
class PlotAreaAggregatorTest : public ::testing::Test
{
protected:
    // The set is given its dependent axis before it joins the plot. Ranges come last, once both
    // axes belong to the plot, so that data values map to known positions in the tests.
    void SetUp() override
    {
        plot = new HoverPlotArea(&owner);
        scene.addItem(plot);
        plot->resize(400, 300);
        axis = plot->CreateLinearAxis(0);
        plot->AddDependentAxis(axis, ZAxisUsage(plot, ZAxisUsage::LeftDependent, -1));
        set = plot->CreateRenderSet();
        set->SetDependentAxis(axis);
        plot->AddRenderSet(set);
        plot->GetIndependentAxis()->SetUnitRange(0.0, 10.0);
        axis->SetUnitRange(0.0, 10.0);
    }
    void TearDown() override
    {
        // The scene deletes the plot, and with it the curves, before the
        // bundles they read go.
        scene.clear();
        bundles.clear();
    }

    // Makes a curve whose bundle reports the given points together with their bounds. The points
    // must not be empty, as the bounds start from the first one.
    ZTwoDimensionDataRender* AddCurve(const QVector<QPointF>& points)
    {
        bundles.push_back(std::make_unique<FakeRendererDataBundle>());
        // The reference is to the heap object, not to the vector's slot, so the pointer given to
        // the curve stays valid when later curves make the vector grow.
        FakeRendererDataBundle& bundle = *bundles.back();
        bundle.SetPoints(points);
        bundle.SetSeries(points);
        double xLow = points.first().x(), xHigh = xLow, yLow = points.first().y(), yHigh = yLow;
        for (const QPointF& p : points) {
            xLow = std::min(xLow, p.x());
            xHigh = std::max(xHigh, p.x());
            yLow = std::min(yLow, p.y());
            yHigh = std::max(yHigh, p.y());
        }
        // Range 0 holds the x bounds and range 1 the y bounds.
        bundle.SetRange(0, xLow, xHigh);
        bundle.SetRange(1, yLow, yHigh);
        auto* curve = new ZTwoDimensionDataRender(
            plot->GetDataArea(), &bundle, set, plot->GetIndependentAxis(), axis, set->GetRenderAggregator());
        // The new curve gets its geometry before it is returned, since the hover tests map
        // positions into its pixels.
        set->UpdateRendererGeometry();
        return curve;
    }

    // Each axis knows only its own direction, so x is taken from the independent axis and y from
    // the dependent one, both in scene coordinates. Tests can then aim at a data value without
    // knowing the layout.
    QPointF SceneOf(double x, double y) const
    {
        const QPointF onX = plot->GetIndependentAxis()->mapToScene(
            QPointF(plot->GetIndependentAxis()->ValueToPosition(x), 0.0));
        const QPointF onY = axis->mapToScene(QPointF(0.0, axis->ValueToPosition(y)));
        return QPointF(onX.x(), onY.y());
    }

    // The event goes straight to the plot, with the plot's own position derived from the scene
    // position so that both name the same spot.
    void HoverAt(const QPointF& scenePosition)
    {
        QGraphicsSceneHoverEvent move(QEvent::GraphicsSceneHoverMove);
        move.setScenePos(scenePosition);
        move.setPos(plot->mapFromScene(scenePosition));
        scene.sendEvent(plot, &move);
    }

    QGraphicsScene scene;
    RangesOwner owner;
    HoverPlotArea* plot = nullptr;
    ZLinearAxis* axis = nullptr;
    ZRenderSet* set = nullptr;
    std::vector<std::unique_ptr<FakeRendererDataBundle>> bundles;
};

} // namespace

TEST_F(PlotAreaAggregatorTest, ThePlotMakesItsAggregatorAndEverySetItMakesRegistersWithIt)
{
    ZRenderSetAggregator* aggregator = plot->GetRenderSetAggregator();
    ASSERT_NE(aggregator, nullptr);
    EXPECT_EQ(aggregator->GetOwner(), plot);
    ASSERT_NE(set->GetRenderAggregator(), nullptr);
    EXPECT_EQ(aggregator->GetManagedRenderSetCount(), 1);
    EXPECT_EQ(set->GetRenderAggregator()->GetOwner(), aggregator);

    // A set taken off the plot leaves the aggregator; put back, it joins again.
    ASSERT_TRUE(plot->RemoveRenderSet(set));
    EXPECT_EQ(aggregator->GetManagedRenderSetCount(), 0);
    plot->AddRenderSet(set);
    EXPECT_EQ(aggregator->GetManagedRenderSetCount(), 1);
}

// Code 0 gathers the ranges silently, code 1 also notifies the owner. The sets span x 1 to 4 and
// -3 to 2, which combine to -3 to 4, and y 2 to 6 and -2 to 3, which combine to -2 to 6. The
// dependent ranges are merged although the two sets use different axes.
TEST_F(PlotAreaAggregatorTest, APlotWideRangeRequestCombinesEverySetAndOnlyCodeOneTellsTheOwner)
{
    AddCurve({{1.0, 2.0}, {4.0, 6.0}});
    ZLinearAxis* right = plot->CreateLinearAxis(0);
    plot->AddDependentAxis(right, ZAxisUsage(plot, ZAxisUsage::RightDependent, -1));
    ZRenderSet* second = plot->CreateRenderSet();
    second->SetDependentAxis(right);
    plot->AddRenderSet(second);
    // This bundle carries ranges but no points, which is enough for a range request.
    bundles.push_back(std::make_unique<FakeRendererDataBundle>());
    bundles.back()->SetRange(0, -3.0, 2.0);
    bundles.back()->SetRange(1, -2.0, 3.0);
    new ZTwoDimensionDataRender(plot->GetDataArea(), bundles.back().get(), second, plot->GetIndependentAxis(),
                                right, second->GetRenderAggregator());

    plot->RequestDataRangesFromRenderSets(0);
    EXPECT_TRUE(owner.readyNotices.empty());
    const QList<ZPhysicalQuantity>& independent = plot->GetRenderSetAggregator()->GetIndependentExtents();
    const QList<ZPhysicalQuantity>& dependent = plot->GetRenderSetAggregator()->GetDependentExtents();
    ASSERT_EQ(independent.size(), 2);
    ASSERT_EQ(dependent.size(), 2);
    EXPECT_DOUBLE_EQ(independent[0].ToDouble(), -3.0);
    EXPECT_DOUBLE_EQ(independent[1].ToDouble(), 4.0);
    EXPECT_DOUBLE_EQ(dependent[0].ToDouble(), -2.0);
    EXPECT_DOUBLE_EQ(dependent[1].ToDouble(), 6.0);

    plot->RequestDataRangesFromRenderSets(1);
    EXPECT_EQ(owner.readyNotices, std::vector<bool>({true}));
}

TEST_F(PlotAreaAggregatorTest, HoveringMarksThePointUnderThePointerAndLeavingClearsIt)
{
    ZTwoDimensionDataRender* curve = AddCurve({{2.0, 2.0}, {5.0, 7.0}, {8.0, 3.0}});
    const QPointF point = SceneOf(5.0, 7.0);

    // Slightly off the point, yet within the ten pixels that the search allows.
    HoverAt(point + QPointF(2.0, 1.0));
    ASSERT_EQ(plot->shown.size(), 1u);
    EXPECT_EQ(plot->shown[0].code, 1);
    EXPECT_EQ(plot->shown[0].renderer, curve);
    EXPECT_EQ(plot->GetHoverMarker().GetHoveredRenderer(), curve);
    EXPECT_EQ(curve->markerState, 1);
    // The marker sits on the data point, in the curve's pixels.
    const QPointF expected = curve->mapFromScene(point);
    EXPECT_NEAR(curve->markerDataPoint.x(), expected.x(), 1.0);
    EXPECT_NEAR(curve->markerDataPoint.y(), expected.y(), 1.0);

    // Beyond ten pixels of every point nothing is marked.
    HoverAt(SceneOf(6.5, 1.0));
    // Losing the mark is reported too: the hook runs a second time with code 0.
    ASSERT_EQ(plot->shown.size(), 2u);
    EXPECT_EQ(plot->shown[1].code, 0);
    EXPECT_EQ(curve->markerState, 0);

    HoverAt(SceneOf(8.0, 3.0));
    EXPECT_EQ(curve->markerState, 1);
    QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
    scene.sendEvent(plot, &leave);
    EXPECT_EQ(curve->markerState, 0);
    // Leaving hides the marker but keeps the curve it was last on, so the hovered renderer alone
    // does not tell whether a marker is showing.
    EXPECT_EQ(plot->GetHoverMarker().GetHoveredRenderer(), curve);
}

TEST_F(PlotAreaAggregatorTest, TheMarkerMovesToTheCurveNearestThePointer)
{
    ZTwoDimensionDataRender* low = AddCurve({{2.0, 2.0}, {6.0, 2.0}});
    ZTwoDimensionDataRender* high = AddCurve({{2.0, 8.0}, {6.0, 8.0}});

    HoverAt(SceneOf(6.0, 2.0));
    EXPECT_EQ(low->markerState, 1);
    EXPECT_EQ(high->markerState, 0);
    // Only one curve may carry the marker, so marking the upper one has to clear the lower one.
    HoverAt(SceneOf(2.0, 8.0) + QPointF(1.0, 1.0));
    EXPECT_EQ(high->markerState, 1);
    EXPECT_EQ(low->markerState, 0);
    EXPECT_EQ(plot->GetHoverMarker().GetHoveredRenderer(), high);

    // A curve that goes takes its marker with it.
    delete high;
    EXPECT_EQ(plot->GetHoverMarker().GetHoveredRenderer(), nullptr);
    // A leave after the deletion would reach for the old curve if the marker still held it.
    QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
    scene.sendEvent(plot, &leave);
}

TEST_F(PlotAreaAggregatorTest, TheCurveSearchMarksAPointOnTheSegmentUnderThePointer)
{
    ZTwoDimensionDataRender* curve = AddCurve({{2.0, 5.0}, {8.0, 5.0}});
    plot->GetHoverMarker().SetSearchFlags(ZPlotAreaHoverMarker::kCurveSearchFlag);
    // Between the two points, just above the line: the segment is nearer
    // than either point.
    HoverAt(SceneOf(4.5, 5.0) + QPointF(0.0, -3.0));
    ASSERT_FALSE(plot->shown.empty());
    // Either of the two codes is accepted for a hit on a segment; what matters is that the curve
    // carries the same code as the hook was given.
    const int code = plot->shown.back().code;
    EXPECT_TRUE(code == 2 || code == 3) << code;
    EXPECT_EQ(curve->markerState, code);
    // The pointer is three pixels above the line at x 4.5, but the marker must lie on the line
    // itself, at the height of value 5.
    EXPECT_NEAR(curve->markerDataPoint.y(), curve->mapFromScene(SceneOf(4.5, 5.0)).y(), 1.0);
}

TEST_F(PlotAreaAggregatorTest, APressOnAMarkedCurveThatIsNotActiveIsRelayedWithTheKeysHeld)
{
    ZTwoDimensionDataRender* curve = AddCurve({{2.0, 2.0}, {5.0, 7.0}});
    HoverAt(SceneOf(5.0, 7.0));
    ASSERT_EQ(curve->markerState, 1);
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    press.setModifiers(Qt::ControlModifier);

    // While the plot lays itself out a press only starts the axes' changes.
    plot->OnDataAreaMousePressed(&press);
    EXPECT_TRUE(plot->pressed.empty());

    // From here the same event is sent twice, and only the active flag differs: an active curve is
    // not reported, an inactive one is, with Control held and Shift not.
    plot->SetSelfLayout(false);
    curve->active = true;
    plot->OnDataAreaMousePressed(&press);
    EXPECT_TRUE(plot->pressed.empty());
    curve->active = false;
    plot->OnDataAreaMousePressed(&press);
    ASSERT_EQ(plot->pressed.size(), 1u);
    EXPECT_EQ(plot->pressed[0].set, set);
    EXPECT_EQ(plot->pressed[0].renderer, curve);
    EXPECT_TRUE(plot->pressed[0].control);
    EXPECT_FALSE(plot->pressed[0].shift);
    // Qt creates events accepted, so the plot must have ignored this one after relaying it.
    EXPECT_FALSE(press.isAccepted());
}

// The curve whose point the marker shows is the statistics-selection
// reference: S shows its statistics lines alone. A press clears the
// reference, and S then applies to every active curve; each S is one undo
// step.
TEST_F(PlotAreaAggregatorTest, TheStatisticsKeyAppliesToTheMarkedCurveUntilAPressClearsIt)
{
    // The undo stack is shared by the whole process, so this test creates it here and destroys it
    // at the end, leaving none for the tests that follow.
    ZUndoStack::Initialize(true);
    ZTwoDimensionDataRender* low = AddCurve({{2.0, 2.0}, {6.0, 2.0}});
    ZTwoDimensionDataRender* high = AddCurve({{2.0, 8.0}, {6.0, 8.0}});
    low->active = true;
    high->active = true;
    // The event starts out accepted, so a false result means that the key was turned down.
    const auto pressS = [this]() {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
        scene.sendEvent(plot, &key);
        return key.isAccepted();
    };
    QUndoStack* stack = ZUndoStack::Instance()->GetMainStack();

    // Both curves are active, so only the reference made by this hover can explain why a single
    // curve changes.
    HoverAt(SceneOf(2.0, 8.0));
    ASSERT_EQ(plot->GetHoverMarker().GetStatisticsSelection(), high);
    EXPECT_TRUE(pressS());
    EXPECT_TRUE(high->showSelectedStatistics);
    EXPECT_TRUE(high->showMinimumStatistic && high->showMaximumStatistic && high->showMeanStatistic);
    EXPECT_FALSE(low->showSelectedStatistics) << "only the marked curve";
    ASSERT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->text(0), QStringLiteral("ZPA Update Selected Statistics"));

    // Halfway between the curves nothing is within reach, and the reference goes together with the
    // mark.
    HoverAt(SceneOf(4.0, 5.0));
    EXPECT_EQ(plot->GetHoverMarker().GetStatisticsSelection(), nullptr) << "nothing marked, nothing referred to";
    HoverAt(SceneOf(2.0, 8.0));
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    // The pointer is still on the upper curve, but the press drops the reference, so the next S
    // looks at all active curves.
    plot->OnDataAreaMousePressed(&press);
    EXPECT_EQ(plot->GetHoverMarker().GetStatisticsSelection(), nullptr) << "a press clears the reference";
    // Without a reference S switches the curves together. The upper one was still showing its
    // lines from the first S, so this one hides them everywhere, and the next shows them on both.
    // That makes three steps in all.
    EXPECT_TRUE(pressS());
    EXPECT_FALSE(high->showSelectedStatistics) << "one curve showed its lines: every curve hides them";
    EXPECT_FALSE(low->showSelectedStatistics);
    EXPECT_TRUE(pressS());
    EXPECT_TRUE(high->showSelectedStatistics);
    EXPECT_TRUE(low->showSelectedStatistics);
    EXPECT_EQ(stack->count(), 3);
    // Takes back only the last S and leaves the stack at index 2 of 3.
    ZUndoStack::Instance()->Undo();
    EXPECT_FALSE(low->showSelectedStatistics);

    // With no active curve and no reference the key is not accepted and no step is pushed, so the
    // index stays at 2.
    low->active = false;
    high->active = false;
    EXPECT_FALSE(pressS()) << "no curve to apply to";
    EXPECT_EQ(stack->index(), 2);
    ZUndoStack::DestroyInstance();
}

TEST_F(PlotAreaAggregatorTest, TheColourChoiceOfThePlotReachesEveryCurve)
{
    ZTwoDimensionDataRender* first = AddCurve({{1.0, 1.0}});
    ZTwoDimensionDataRender* second = AddCurve({{2.0, 2.0}});
    // Setting the field alone is not enough here: the apply call that follows hands the value to
    // the curves.
    plot->GetRendererDefaults().colorChoiceStrategy = 7;
    plot->GetRendererDefaults().ApplyColorChoiceStrategy();
    EXPECT_EQ(first->colorChoiceStrategy, 7);
    EXPECT_EQ(second->colorChoiceStrategy, 7);
}

namespace {

// A curve that counts the plot-wide notices its set passes on.
class NoticeCountingCurve : public ZTwoDimensionDataRender
{
public:
    using ZTwoDimensionDataRender::ZTwoDimensionDataRender;
    // The base versions are not called; counting is all these overrides do.
    void OnPlotNoticeA() override { ++noticesA; }
    void OnPlotNoticeB() override { ++noticesB; }
    int noticesA = 0;
    int noticesB = 0;
};

} // namespace

TEST_F(PlotAreaAggregatorTest, PlotWideNoticesReachEveryActiveCurveOfEverySet)
{
    bundles.push_back(std::make_unique<FakeRendererDataBundle>());
    auto* first = new NoticeCountingCurve(plot->GetDataArea(), bundles.back().get(), set,
                                          plot->GetIndependentAxis(), axis, set->GetRenderAggregator());
    bundles.push_back(std::make_unique<FakeRendererDataBundle>());
    auto* second = new NoticeCountingCurve(plot->GetDataArea(), bundles.back().get(), set,
                                           plot->GetIndependentAxis(), axis, set->GetRenderAggregator());
    // Called on the set directly, this returns the number of curves reached and already counts
    // once for each. The plot-wide call below adds the second A notice, while B is sent only once,
    // hence 2 and 1.
    EXPECT_EQ(set->NotifyActiveRenderersA(), 2);
    plot->ForwardToRenderSetsA();
    plot->ForwardToRenderSetsB();
    EXPECT_EQ(first->noticesA, 2);
    EXPECT_EQ(second->noticesA, 2);
    EXPECT_EQ(first->noticesB, 1);
    EXPECT_EQ(second->noticesB, 1);
}

TEST_F(PlotAreaAggregatorTest, WithoutAMeasurementLabelTheDependentAxisNameIsTheErrorText)
{
    // The plot's own axes make no measurement label.
    EXPECT_EQ(set->GetDependentAxisName(), QStringLiteral("ZRS Error: Dependent Axis Not Available"));
    // An axis without a measurement label and no axis at all must give the same text, so the name
    // can be asked for at any time.
    set->SetDependentAxis(nullptr);
    EXPECT_EQ(set->GetDependentAxisName(), QStringLiteral("ZRS Error: Dependent Axis Not Available"));
}
