/*
 * Sends wheel, hover and key events to a plot and checks which axis ranges change, by how much and
 * in how many undo steps. Wheel delivers an event at a fixed point of the data area, PointerValue
 * reads the axis value there, and ExpectZoomed compares the new range with a scaling about that
 * value. PointerValue has to be called before the zoom, and ExpectZoomed holds only for an axis
 * that started at 0..10. Tests that need a fresh plot call SetUp again; the earlier plot stays in
 * the scene.
 */
#include "RenderTestSupport.h"

#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneWheelEvent>
#include <QKeyEvent>
#include <QUndoCommand>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// A plot of 400 x 300 with two dependent axes (each with its render set) and
// every range 0..10.
class PlotAreaWheel : public ::testing::Test
{
protected:
    // Relies on the first axis going to the left and the second to the right; first() on an empty
    // side would be invalid.
    void SetUp() override
    {
        plot = MakePlot();
        independent = plot->GetIndependentAxis();
        dependent = {plot->GetLeftAxes().first(), plot->GetRightAxes().first()};
    }

    // Leaves the fixture's own plot pointer alone, so a test can put a second plot beside the
    // first. Both share one owner.
    TestPlotArea* MakePlot()
    {
        auto* made = new TestPlotArea(&owner);
        scene.addItem(made);
        made->resize(400, 300);
        made->AddDependentAxisOnEmptierSide();
        made->AddDependentAxisOnEmptierSide();
        QList<ZLinearAxis*> axes;
        made->GetDependentAxes(axes);
        axes.append(made->GetIndependentAxis());
        for (ZLinearAxis* axis : axes)
            axis->SetUnitRange(0.0, 10.0);
        return made;
    }

    bool Wheel(ZPlotArea* target, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QGraphicsSceneWheelEvent event(QEvent::GraphicsSceneWheel);
        event.setPos(Pointer());
        event.setDelta(delta);
        event.setModifiers(modifiers);
        event.setOrientation(Qt::Vertical);
        // Cleared first, so the returned flag is true only if the plot accepted the event.
        // sendEvent hands it straight to the target, so overlapping plots do not matter.
        event.ignore();
        scene.sendEvent(target, &event);
        return event.isAccepted();
    }
    // Measured on the fixture's current plot even when another plot is the target; this fits
    // because all plots here have the same size and layout.
    QPointF Pointer() const { return plot->GetDataArea()->geometry().topLeft() + QPointF(120, 90); }

    // The value under the pointer on an axis before the zoom.
    double PointerValue(ZLinearAxis* axis) const
    {
        const QPointF local = Pointer() - plot->GetDataArea()->geometry().topLeft();
        return axis->PositionToValue(axis->IsHorizontal() ? int(local.x()) : int(local.y()));
    }

    static void ExpectZoomed(ZLinearAxis* axis, double factor, double about)
    {
        // The zoom keeps the value under the pointer and scales the span.
        EXPECT_NEAR(axis->GetMaximum() - axis->GetMinimum(), 10.0 * factor, 1e-9);
        // With 4 under the pointer and a factor of 1.1, 0..10 becomes -0.4..10.6: the minimum is 4
        // - 4.4 and the span is 11.
        EXPECT_NEAR(axis->GetMinimum(), about - about * factor, 1e-9);
    }
    static void ExpectUntouched(ZLinearAxis* axis)
    {
        EXPECT_DOUBLE_EQ(axis->GetMinimum(), 0.0);
        EXPECT_DOUBLE_EQ(axis->GetMaximum(), 10.0);
    }

    RecordingPlotAreaOwner owner;
    QGraphicsScene scene;
    TestPlotArea* plot = nullptr;
    ZLinearAxis* independent = nullptr;
    QList<ZLinearAxis*> dependent;
};

TEST_F(PlotAreaWheel, OneNotchScalesEveryRangeByOneStepAboutThePointer)
{
    struct Case
    {
        int delta;
        double factor;
    };
    // Only the sign of the delta counts: 5 widens as much as 120, and -3 narrows as much as -120.
    for (const Case& c : {Case{120, 1.1}, Case{-120, 1.0 / 1.1}, Case{5, 1.1}, Case{-3, 1.0 / 1.1}}) {
        SetUp();
        const double x = PointerValue(independent);
        const double y0 = PointerValue(dependent[0]);
        const double y1 = PointerValue(dependent[1]);
        EXPECT_TRUE(Wheel(plot, c.delta));
        ExpectZoomed(independent, c.factor, x);
        ExpectZoomed(dependent[0], c.factor, y0);
        ExpectZoomed(dependent[1], c.factor, y1);
    }
}

TEST_F(PlotAreaWheel, ModifiersChooseTheAxesAndOtherModesDoNothing)
{
    const double x = PointerValue(independent);
    const double y = PointerValue(dependent[0]);
    Wheel(plot, 120, Qt::ShiftModifier);
    ExpectZoomed(independent, 1.1, x);
    ExpectUntouched(dependent[0]);

    SetUp();
    Wheel(plot, 120, Qt::ControlModifier);
    ExpectUntouched(independent);
    // The value was read on the first plot's left axis. It serves for the right axis of the new
    // plot because size, range and pointer height are the same.
    ExpectZoomed(dependent[1], 1.1, y);

    SetUp();
    owner.interactionMode = 4;
    EXPECT_FALSE(Wheel(plot, 120));
    ExpectUntouched(independent);
    owner.interactionMode = 0;
    EXPECT_FALSE(Wheel(plot, 0));
    ExpectUntouched(dependent[0]);
}

TEST_F(PlotAreaWheel, WithTheStackOffAZoomChangesTheAxesOnce)
{
    ZUndoStack::Initialize(false);
    const double x = PointerValue(independent);
    Wheel(plot, 120);
    // Applying the change a second time would give a span of 12.1 instead of 11.
    ExpectZoomed(independent, 1.1, x);
    EXPECT_FALSE(ZUndoStack::Instance()->CanUndo());
}

TEST_F(PlotAreaWheel, ConsecutiveZoomsOfOnePlotAreOneStep)
{
    UndoStackOn undo;
    for (int i = 0; i < 5; ++i)
        Wheel(plot, 120);
    EXPECT_EQ(undo.Steps(), 1);
    // Five merged notches span 10 * 1.1^5 = 16.1051. Undo must go back to the range before the
    // first notch, and redo to the one after the last.
    EXPECT_NEAR(independent->GetMaximum() - independent->GetMinimum(), 10.0 * std::pow(1.1, 5), 1e-9);
    ZUndoStack::Instance()->Undo();
    ExpectUntouched(independent);
    ExpectUntouched(dependent[0]);
    ExpectUntouched(dependent[1]);
    ZUndoStack::Instance()->Redo();
    EXPECT_NEAR(independent->GetMaximum() - independent->GetMinimum(), 10.0 * std::pow(1.1, 5), 1e-9);
}

TEST_F(PlotAreaWheel, AnotherCommandOrAnotherPlotOrOtherAxesStartANewStep)
{
    UndoStackOn undo;
    Wheel(plot, 120);
    ZUndoStack::Instance()->Push(new QUndoCommand(QStringLiteral("other")));
    Wheel(plot, 120);
    EXPECT_EQ(undo.Steps(), 3);

    // A second plot (its two axes are two more steps) zoomed in between.
    TestPlotArea* second = MakePlot();
    Wheel(second, 120);
    Wheel(plot, 120, Qt::ShiftModifier);
    // Three steps so far, two for the new plot's axes, one for its zoom and one for the shifted
    // zoom make 7. The two undos remove the last two, which leaves the first plot with two zooms,
    // a span of 12.1.
    EXPECT_EQ(undo.Steps(), 7);
    // Undoing the other plot's zoom leaves this plot's zooms alone.
    ZUndoStack::Instance()->Undo();
    ZUndoStack::Instance()->Undo();
    ExpectUntouched(second->GetIndependentAxis());
    EXPECT_NEAR(independent->GetMaximum() - independent->GetMinimum(), 10.0 * 1.1 * 1.1, 1e-9);
}

TEST_F(PlotAreaWheel, AZoomSurvivesARenderSetWhoseAxisWasDeleted)
{
    ZLinearAxis* gone = dependent[1];
    // The fixture's list still holds this pointer, so dependent[1] must not be used from here on.
    delete gone;
    EXPECT_EQ(plot->GetRightAxes().size(), 0);
    Wheel(plot, 120);
    EXPECT_NEAR(independent->GetMaximum() - independent->GetMinimum(), 11.0, 1e-9);
    EXPECT_NEAR(dependent[0]->GetMaximum() - dependent[0]->GetMinimum(), 11.0, 1e-9);
}

TEST_F(PlotAreaWheel, KeysGoOnToTheParentItem)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // Accepted beforehand, so a false flag afterwards shows that the plot itself ignored the key;
    // an ignored key event is what Qt passes on to the parent item.
    press.accept();
    scene.sendEvent(plot, &press);
    EXPECT_FALSE(press.isAccepted());
}

TEST_F(PlotAreaWheel, TheHighlightNeedsHoverAnotherModeAndTheOwnersConsent)
{
    struct Case
    {
        bool hovered;
        int mode;
        bool consent;
        bool shown;
    };
    const Case cases[] = {
        {true, 1, true, true}, {false, 1, true, false}, {true, 0, true, false}, {true, 1, false, false}};
    // One plot goes through all the cases, so the hover state carries over from one to the next,
    // and mode and consent are set before each event.
    for (const Case& c : cases) {
        owner.interactionMode = c.mode;
        owner.highlightOnHover = c.consent;
        QGraphicsSceneHoverEvent hover(c.hovered ? QEvent::GraphicsSceneHoverEnter
                                                 : QEvent::GraphicsSceneHoverLeave);
        scene.sendEvent(plot, &hover);
        EXPECT_EQ(plot->ShowsHoverHighlight(), c.shown) << c.hovered << c.mode << c.consent;
    }
}

} // namespace

namespace {

TEST_F(PlotAreaWheel, ALockedAxisKeepsItsRangeWhileTheOthersZoomAndUndoRestoresThem)
{
    UndoStackOn stack;
    // Either lock alone takes an axis out of the zoom, since zooming about the pointer would both
    // move and scale it. The free axis keeps x under the pointer through both notches, so one
    // check with 1.1 * 1.1 covers them.
    dependent[0]->SetTranslationLocked(true);
    dependent[1]->SetScalingLocked(true);
    const double x = PointerValue(independent);
    Wheel(plot, 120);
    Wheel(plot, 120);
    ExpectUntouched(dependent[0]);
    ExpectUntouched(dependent[1]);
    ExpectZoomed(independent, 1.1 * 1.1, x);
    EXPECT_EQ(stack.Steps(), 1);
    ZUndoStack::Instance()->Undo();
    ExpectUntouched(independent);
    ExpectUntouched(dependent[0]);
}

} // namespace
