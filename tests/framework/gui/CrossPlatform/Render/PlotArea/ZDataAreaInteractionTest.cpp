/*
 * Sends mouse, key and touch events to the data area of a plot in a graphics scene and checks how
 * the axis ranges answer. A press opens a pending change on each axis, moves shift the ranges, and
 * the release either turns the changes into undo steps or drops them. Keys switch grid flags and
 * colours or centre the ranges, and touch points drive a pinch. Events go straight to the item
 * through the scene, so no window or hit testing is involved, and the fixture rebuilds the plot
 * for each test.
 */
#include "RenderTestSupport.h"

#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QTouchDevice>
#include <QTouchEvent>
#include <gtest/gtest.h>

namespace {

// A plot of 400 x 300 with two left axes in a scene, ranges 0..10.
class DataAreaInteraction : public ::testing::Test
{
protected:
    // The scene takes ownership of the plot, and the plot provides the axes and data area; the
    // fixture keeps plain pointers to them. Equal ranges let a test compare all three axes with
    // the same numbers.
    void SetUp() override
    {
        plot = new TestPlotArea(&owner);
        scene.addItem(plot);
        plot->resize(400, 300);
        left0 = plot->AddAxis(ZAxisUsage::LeftDependent, 40);
        left1 = plot->AddAxis(ZAxisUsage::LeftDependent, 40);
        for (ZLinearAxis* axis : {left0, left1, plot->GetIndependentAxis()})
            axis->SetUnitRange(0.0, 10.0);
        area = plot->GetDataArea();
    }

    // The position is in the data area's own coordinates, and the scene position is derived from
    // it so that the two agree. As Qt does for real events, a move names no causing button and
    // carries the held ones in buttons.
    void Mouse(QEvent::Type type, const QPointF& position, Qt::MouseButtons buttons)
    {
        QGraphicsSceneMouseEvent event(type);
        event.setPos(position);
        event.setScenePos(area->mapToScene(position));
        event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
        event.setButtons(buttons);
        scene.sendEvent(area, &event);
    }
    void Drag(const QPointF& from, const QPointF& to)
    {
        Mouse(QEvent::GraphicsSceneMousePress, from, Qt::LeftButton);
        Mouse(QEvent::GraphicsSceneMouseMove, to, Qt::LeftButton);
        Mouse(QEvent::GraphicsSceneMouseRelease, to, Qt::NoButton);
    }
    bool Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        // Qt creates events already accepted. Ignoring this one first means that a true result can
        // only come from a handler that took the key.
        event.ignore();
        scene.sendEvent(area, &event);
        return event.isAccepted();
    }
    QList<ZLinearAxis*> AllAxes() const { return {left0, left1, plot->GetIndependentAxis()}; }

    // Declared before the scene so that it is destroyed after it: the plot, which the scene
    // deletes, was given a pointer to this owner.
    RecordingPlotAreaOwner owner;
    QGraphicsScene scene;
    TestPlotArea* plot = nullptr;
    ZLinearAxis* left0 = nullptr;
    ZLinearAxis* left1 = nullptr;
    ZDataArea* area = nullptr;
};

TEST_F(DataAreaInteraction, APressBeginsAPendingChangeOnEveryAxisAndAClickLeavesNoStep)
{
    UndoStackOn undo;
    Mouse(QEvent::GraphicsSceneMousePress, QPointF(50, 50), Qt::LeftButton);
    for (ZLinearAxis* axis : AllAxes())
        EXPECT_NE(axis->GetPendingChange(), nullptr);
    // The pointer has not moved, so the ranges are unchanged; the release must discard the pending
    // changes instead of pushing empty steps.
    Mouse(QEvent::GraphicsSceneMouseRelease, QPointF(50, 50), Qt::NoButton);
    for (ZLinearAxis* axis : AllAxes())
        EXPECT_EQ(axis->GetPendingChange(), nullptr);
    EXPECT_EQ(undo.Steps(), 0);
}

TEST_F(DataAreaInteraction, ADragPushesOneChangePerAxisThatUndoRestores)
{
    UndoStackOn undo;
    // The drag moves 40 pixels across and 30 down, so the independent axis and both left axes
    // change. That makes three steps, one per axis, and three undos are needed to bring all of
    // them back to 0 to 10.
    Drag(QPointF(100, 100), QPointF(140, 130));
    EXPECT_EQ(undo.Steps(), 3);
    for (ZLinearAxis* axis : AllAxes()) {
        EXPECT_NE(axis->GetMinimum(), 0.0);
        EXPECT_EQ(axis->GetPendingChange(), nullptr);
    }
    for (int i = 0; i < 3; ++i)
        ZUndoStack::Instance()->Undo();
    for (ZLinearAxis* axis : AllAxes()) {
        EXPECT_DOUBLE_EQ(axis->GetMinimum(), 0.0);
        EXPECT_DOUBLE_EQ(axis->GetMaximum(), 10.0);
    }
}

TEST_F(DataAreaInteraction, ADragAlsoRecordsStepsWhileTheOwnerLaysThePlotOut)
{
    UndoStackOn undo;
    // Switches off the plot's own layout; the drag must record the same three steps as before.
    plot->SetSelfLayout(false);
    Drag(QPointF(100, 100), QPointF(140, 130));
    EXPECT_EQ(undo.Steps(), 3);
}

TEST_F(DataAreaInteraction, ATranslationLockedAxisStaysAndKeepsItsAnchor)
{
    left0->SetTranslationLocked(true);
    left1->SetTranslationLocked(true);
    Mouse(QEvent::GraphicsSceneMousePress, QPointF(100, 100), Qt::LeftButton);
    Mouse(QEvent::GraphicsSceneMouseMove, QPointF(130, 125), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(left0->GetMinimum(), 0.0);
    EXPECT_DOUBLE_EQ(left1->GetMinimum(), 0.0);
    // The anchor advances only in the direction that moved. From (100, 100) to (130, 125) the
    // independent axis follows to x 130, while y stays at 100 because both left axes are locked.
    EXPECT_EQ(area->GetDragAnchor(), QPointF(130, 100));
    EXPECT_NE(plot->GetIndependentAxis()->GetMinimum(), 0.0);
    Mouse(QEvent::GraphicsSceneMouseRelease, QPointF(130, 125), Qt::NoButton);
}

TEST_F(DataAreaInteraction, InAnotherInteractionModeAPressDoesNothing)
{
    // A press in this mode opens no pending change, and the move that follows must then not drag
    // either, although the left button is held.
    owner.interactionMode = 5;
    Mouse(QEvent::GraphicsSceneMousePress, QPointF(100, 100), Qt::LeftButton);
    EXPECT_EQ(left0->GetPendingChange(), nullptr);
    Mouse(QEvent::GraphicsSceneMouseMove, QPointF(150, 150), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(plot->GetIndependentAxis()->GetMinimum(), 0.0);
}

TEST_F(DataAreaInteraction, KeysToggleTheGridRecolourAndCentre)
{
    // Lines must exist before G is pressed, or the empty list afterwards would prove nothing.
    area->RecomputeGridlines();
    ASSERT_FALSE(area->GetMajorLines().isEmpty());
    EXPECT_TRUE(Key(Qt::Key_G));
    EXPECT_FALSE(area->GetShowMajorDivisions());
    EXPECT_TRUE(area->GetMajorLines().isEmpty());
    EXPECT_TRUE(Key(Qt::Key_M));
    EXPECT_FALSE(area->GetShowMinorDivisions());
    EXPECT_TRUE(Key(Qt::Key_O));
    EXPECT_FALSE(area->GetUseOpacity());
    EXPECT_TRUE(Key(Qt::Key_W));
    EXPECT_EQ(area->GetMajorGridColor(), QColor(Qt::cyan));
    EXPECT_EQ(area->GetMinorGridColor(), QColor(Qt::lightGray));
    EXPECT_EQ(area->GetOriginColor(), QColor(Qt::darkMagenta));
    EXPECT_EQ(area->GetBorderColor(), QColor(Qt::darkCyan));
    // A key without a meaning here is left unaccepted, so it can still be handled elsewhere.
    EXPECT_FALSE(Key(Qt::Key_Q));
}

TEST_F(DataAreaInteraction, ZCentresTheGridAxisUnlessShiftAndTheIndependentAxisUnlessControl)
{
    struct Case
    {
        Qt::KeyboardModifiers modifiers;
        bool gridCentred;
        bool independentCentred;
    };
    // Shift spares the grid axis and Control the independent one, so holding both leaves each
    // range alone while the key is still accepted.
    const Case cases[] = {{Qt::NoModifier, true, true},
                          {Qt::ShiftModifier, false, true},
                          {Qt::ControlModifier, true, false},
                          {Qt::ShiftModifier | Qt::ControlModifier, false, false}};
    for (const Case& c : cases) {
        // Centring from the previous case would otherwise carry over. Each case starts from 0 to
        // 10, where putting zero in the middle of the ten units moves the minimum to -5.
        for (ZLinearAxis* axis : AllAxes())
            axis->SetUnitRange(0.0, 10.0);
        EXPECT_TRUE(Key(Qt::Key_Z, c.modifiers));
        EXPECT_EQ(left0->GetMinimum() == -5.0, c.gridCentred) << int(c.modifiers);
        EXPECT_EQ(plot->GetIndependentAxis()->GetMinimum() == -5.0, c.independentCentred) << int(c.modifiers);
    }
}

// The last position gives the finger's movement since the previous event, which the pinch works
// from.
QTouchEvent::TouchPoint Point(int id, const QPointF& position, const QPointF& last)
{
    QTouchEvent::TouchPoint point(id);
    point.setPos(position);
    point.setLastPos(last);
    return point;
}

TEST_F(DataAreaInteraction, APinchMovesEachEndOfTheRangeAndTouchEndGivesTheMouseBack)
{
    QTouchDevice device;
    device.setType(QTouchDevice::TouchScreen);
    auto send = [&](QEvent::Type type, const QList<QTouchEvent::TouchPoint>& points) {
        QTouchEvent event(type, &device, Qt::NoModifier, Qt::TouchPointMoved, points);
        return scene.sendEvent(area, &event);
    };
    // A touch without points is refused, yet it already switches the area to touch mode 1.
    EXPECT_FALSE(send(QEvent::TouchBegin, {}));
    EXPECT_EQ(area->GetTouchMode(), 1);
    EXPECT_TRUE(send(QEvent::TouchBegin, {Point(0, QPointF(100, 100), QPointF(100, 100))}));

    ZLinearAxis* independent = plot->GetIndependentAxis();
    // Taken before the pinch changes the range, so that ten pixels are converted at the scale the
    // fingers started from.
    const double units = independent->PixelsToUnits(10);
    const double snap = independent->GetSnapDistance();
    // Fingers spread horizontally: the left finger moves left, the right one right.
    EXPECT_TRUE(send(QEvent::TouchUpdate, {Point(0, QPointF(90, 100), QPointF(100, 100)),
                                           Point(1, QPointF(210, 100), QPointF(200, 100))}));
    EXPECT_EQ(area->GetTouchMode(), 2);
    // Each finger drives one end. The left one moves 10 pixels left and raises the minimum by that
    // many units; the right one moves 10 right and lowers the maximum equally. Spreading the
    // fingers thus narrows the range, which magnifies the data.
    EXPECT_NEAR(independent->GetMinimum(), units, 1e-9);
    EXPECT_NEAR(independent->GetMaximum(), 10.0 - units, 1e-9);
    // The fingers stayed at the same height, so the left axis must not move.
    EXPECT_DOUBLE_EQ(left0->GetMinimum(), 0.0);
    EXPECT_EQ(independent->GetSnapDistance(), snap);

    const QList<QTouchEvent::TouchPoint> three = {Point(0, QPointF(1, 1), QPointF(1, 1)),
                                                  Point(1, QPointF(2, 2), QPointF(2, 2)),
                                                  Point(2, QPointF(3, 3), QPointF(3, 3))};
    EXPECT_FALSE(send(QEvent::TouchUpdate, three));
    // One finger during a pinch does not drag.
    EXPECT_FALSE(send(QEvent::TouchUpdate, {Point(0, QPointF(50, 50), QPointF(60, 60))}));
    EXPECT_TRUE(send(QEvent::TouchEnd, {}));
    EXPECT_EQ(area->GetTouchMode(), 0);

    const double before = independent->GetMinimum();
    // A mouse drag has to work again once the touch has ended and the mode is back to 0.
    Drag(QPointF(100, 100), QPointF(150, 100));
    EXPECT_NE(independent->GetMinimum(), before);
}

} // namespace
