/*
 * Plays mouse drags, wheel turns and key presses on a linear axis in a real graphics scene, then
 * checks the range it ends with and the undo steps left behind. Mouse and wheel events enter
 * through the view's viewport, keys through the scene, and both are delivered synchronously, so a
 * check can follow at once. A test first calls AddAxis, and the axis must have focus before keys
 * can reach it. The undo stack is a shared instance made anew around each test, so step counts
 * start from nothing.
 */
#include "AxisTestSupport.h"

#include "Plot/UndoLinearAxisChange.h"
#include "Plot/ZUndoStack.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// A vertical axis of 60 x 300 pixels at the scene origin, shown in an
// offscreen view whose viewport coordinates are the scene's, with undo on.
class AxisGestureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZUndoStack::Initialize(true);
        m_scene.setSceneRect(0, 0, 400, 320);
        // A frame, scroll bars or centring would take room from the viewport or shift the scene in
        // it. Without them, and with the view as large as the scene rectangle, scene point (30,
        // 150) is viewport pixel (30, 150).
        m_view.setFrameShape(QFrame::NoFrame);
        m_view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_view.resize(400, 320);
        m_view.show();
        QApplication::setActiveWindow(&m_view);
        m_scene.addItem(&m_plot);
    }
    void TearDown() override
    {
        m_axis.reset();
        // The plot is a member of the fixture, but a scene deletes the items it still holds when
        // it is destroyed. Taking the plot out first keeps it from being deleted twice.
        m_scene.removeItem(&m_plot);
        m_view.hide();
        ZUndoStack::DestroyInstance();
    }

    // An axis with a parent already belongs to the parent's scene, so only a parentless one is
    // added. The fixture keeps ownership, and a second call would delete the axis that an earlier
    // reference points to.
    ZLinearAxis& AddAxis(bool horizontal, QGraphicsItem* parent = nullptr)
    {
        m_axis = MakeAxis(horizontal, 300, nullptr, nullptr, parent);
        if (!parent)
            m_scene.addItem(m_axis.get());
        m_axis->setPos(0, 0);
        return *m_axis;
    }

    void Mouse(QEvent::Type type, QPointF scenePoint, Qt::MouseButtons buttons)
    {
        const QPoint at = m_view.mapFromScene(scenePoint);
        // Qt reports the button that caused an event apart from the buttons held during it: a move
        // is caused by none, and a release names the left button while the held set is already
        // empty.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, m_view.viewport()->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(m_view.viewport(), &event);
    }
    void Drag(QPointF from, QPointF to)
    {
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        Mouse(QEvent::MouseMove, to, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    void Wheel(QPointF scenePoint, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPoint at = m_view.mapFromScene(scenePoint);
        // The delta is the angle in Qt's eighths of a degree, where 120 is one usual notch. The
        // pixel delta stays null.
        QWheelEvent event(at, m_view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_view.viewport(), &event);
    }
    // The scene hands the key to its focus item, and the result tells whether it was accepted
    // there.
    bool Key(int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&m_scene, &event);
        return event.isAccepted();
    }
    int UndoSteps() { return ZUndoStack::Instance()->GetMainStack()->count(); }

    // The order of these members matters: the plot copies the log pointer and the view takes the
    // scene, so each must come after what it uses.
    std::shared_ptr<QStringList> m_log = std::make_shared<QStringList>();
    FakePlotArea m_plot{m_log};
    QGraphicsScene m_scene;
    QGraphicsView m_view{&m_scene};
    std::unique_ptr<ZLinearAxis> m_axis;
};

} // namespace

TEST_F(AxisGestureTest, DraggingAVerticalAxisUpStretchesTheMaximumUnderThePointer)
{
    ZLinearAxis& axis = AddAxis(false);
    ASSERT_TRUE(axis.SetUnitRange(0, 10));
    ASSERT_DOUBLE_EQ(axis.ValueToPosition(5), 150.0);
    // At 30 pixels per unit, value 5 lies 150 pixels above zero, which is at y 300. Dragged to y
    // 100 it lies 200 pixels above, giving 40 pixels per unit and a maximum of 300 / 40 = 7.5.
    Drag(QPointF(30, 150), QPointF(30, 100));
    EXPECT_DOUBLE_EQ(axis.GetMaximum(), 7.5);
    EXPECT_EQ(axis.GetMinimum(), 0.0);
    EXPECT_NEAR(axis.PositionToValue(100), 5.0, 1e-9) << "the grabbed value follows the pointer";
    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_EQ(axis.GetPendingChange(), nullptr);

    ZUndoStack::Instance()->Undo();
    EXPECT_EQ(axis.GetMaximum(), 10.0);
    ZUndoStack::Instance()->Redo();
    EXPECT_EQ(axis.GetMaximum(), 7.5);
}

TEST_F(AxisGestureTest, DraggingBelowTheZeroLineOrWithoutMovingChangesNothing)
{
    ZLinearAxis& axis = AddAxis(false);
    ASSERT_TRUE(axis.SetUnitRange(0, 10));
    // Zero lies at y 300, so a pointer at 310 has passed it and no positive scale could put value
    // 5 there.
    Drag(QPointF(30, 150), QPointF(30, 310));
    EXPECT_EQ(axis.GetMaximum(), 10.0);
    Drag(QPointF(30, 150), QPointF(30, 150));
    EXPECT_EQ(axis.GetMaximum(), 10.0);
    EXPECT_EQ(UndoSteps(), 0) << "a release without a range change deletes its command";
    EXPECT_EQ(axis.GetPendingChange(), nullptr);
}

TEST_F(AxisGestureTest, KeysStepOnlyAlongTheAxisAndNeverMerge)
{
    ZLinearAxis& axis = AddAxis(false);
    ASSERT_TRUE(axis.SetUnitRange(2, 12));
    axis.setFocus();
    ASSERT_TRUE(axis.hasFocus());
    EXPECT_FALSE(Key(Qt::Key_Left));
    EXPECT_EQ(UndoSteps(), 0);
    EXPECT_EQ(axis.GetMinimum(), 2.0);

    // The step is given in pixels as 1.1 snap distances and turned into units; the range 2 to 12
    // over 300 pixels makes 30 pixels per unit.
    const double shift = 1.1 * axis.GetSnapDistance() / axis.GetPixelsPerUnit();
    EXPECT_TRUE(Key(Qt::Key_Up));
    EXPECT_NEAR(axis.GetMinimum(), 2.0 - shift, 1e-9);
    EXPECT_TRUE(Key(Qt::Key_Up));
    EXPECT_EQ(UndoSteps(), 2) << "each key step is its own undo step";

    EXPECT_TRUE(Key(Qt::Key_T));
    EXPECT_FALSE(axis.GetShowMajorDivisions());
    EXPECT_TRUE(Key(Qt::Key_I));
    EXPECT_TRUE(axis.GetIntegerLabels());
    EXPECT_FALSE(Key(Qt::Key_Q));
}

TEST_F(AxisGestureTest, TwoWheelNotchesLeaveOneUndoStep)
{
    ZLinearAxis& axis = AddAxis(false);
    ASSERT_TRUE(axis.SetUnitRange(0, 10));
    // Each notch widens the span by a tenth, 10 to 11 to 12.1, yet the two merge, so a single undo
    // goes back to 0 to 10.
    Wheel(QPointF(30, 150), 120);
    EXPECT_NEAR(axis.GetMaximum() - axis.GetMinimum(), 11.0, 1e-9);
    Wheel(QPointF(30, 150), 120);
    EXPECT_NEAR(axis.GetMaximum() - axis.GetMinimum(), 12.1, 1e-9);
    EXPECT_EQ(UndoSteps(), 1);
    ZUndoStack::Instance()->Undo();
    EXPECT_EQ(axis.GetMinimum(), 0.0);
    EXPECT_EQ(axis.GetMaximum(), 10.0);

    // A key step after the wheel is a step of its own.
    ZUndoStack::Instance()->Redo();
    axis.setFocus();
    Key(Qt::Key_Down);
    EXPECT_EQ(UndoSteps(), 2);
}

TEST_F(AxisGestureTest, PartialWheelDeltasAddUpToANotchInTheirDirection)
{
    ZLinearAxis& axis = AddAxis(false);
    ASSERT_TRUE(axis.SetUnitRange(0, 10));
    // The deltas add up to 0 + 1 + 60 = 61, short of 120, until the 59 below completes the notch.
    // The two steps of -60 then make one notch back, 11 / 1.1 = 10.
    Wheel(QPointF(30, 150), 0);
    Wheel(QPointF(30, 150), 1);
    Wheel(QPointF(30, 150), 60);
    EXPECT_EQ(axis.GetMaximum(), 10.0) << "less than a notch so far";
    Wheel(QPointF(30, 150), 59);
    EXPECT_NEAR(axis.GetMaximum() - axis.GetMinimum(), 11.0, 1e-9) << "a whole notch zooms out";
    Wheel(QPointF(30, 150), -60);
    Wheel(QPointF(30, 150), -60);
    EXPECT_NEAR(axis.GetMaximum() - axis.GetMinimum(), 10.0, 1e-9) << "a notch back zooms in";
}

TEST_F(AxisGestureTest, LockedAxisIgnoresTheWheel)
{
    ZLinearAxis& axis = AddAxis(true);
    ASSERT_TRUE(axis.SetUnitRange(0, 10));
    axis.SetTranslationLocked(true);
    Wheel(QPointF(150, 20), 120);
    Wheel(QPointF(150, 20), 120, Qt::ShiftModifier);
    EXPECT_EQ(axis.GetMinimum(), 0.0);
    EXPECT_EQ(axis.GetMaximum(), 10.0);
    EXPECT_EQ(UndoSteps(), 0);
}

TEST_F(AxisGestureTest, UndoOfAScaleDragRestoresThePlotsScalesLockedFlag)
{
    m_plot.scalesLocked = true;
    m_plot.anyScalingLocked = true;
    ZLinearAxis& axis = AddAxis(false, &m_plot);
    ASSERT_EQ(axis.GetPlotArea(), &m_plot);
    ASSERT_TRUE(axis.SetUnitRange(0, 10));
    Drag(QPointF(30, 150), QPointF(30, 100));
    EXPECT_FALSE(m_plot.scalesLocked) << "a scale drag unlocks the plot's shared scales";
    // The range and the plot's flag belong to the same step, so one undo has to bring both back.
    ASSERT_EQ(UndoSteps(), 1);
    ZUndoStack::Instance()->Undo();
    EXPECT_TRUE(m_plot.scalesLocked);
    EXPECT_EQ(axis.GetMaximum(), 10.0);
}
