/*
 * Checks that an axis written into a QDom tree comes back the same, that absent or unusable
 * attributes fall back in a defined way, and that undo commands move an axis between recorded
 * states. The persistence tests hand Save and Load the parent element, and the axis data sits in
 * its ZLinearAxis child. The command tests run commands directly or through ZUndoStack and read
 * the axis after the steps. Three of them end by destroying the axis and running the command
 * again, since a command may outlive its axis.
 */
#include "AxisTestSupport.h"

#include "Plot/UndoLinearAxisChange.h"
#include "Plot/UndoRedoLockAxis.h"
#include "Plot/UndoRedoSetMinAndMaxAxisValues.h"
#include "Plot/ZUndoStack.h"
#include "fakes/FakeAxisDataBundle.h"

#include <QApplication>
#include <QDomDocument>
#include <QDomElement>
#include <QGraphicsScene>
#include <gtest/gtest.h>

namespace {

// The document belongs to the caller, so the tree is still there when the returned root is
// searched and loaded.
QDomElement SaveAxis(ZLinearAxis& axis, QDomDocument& document)
{
    QDomElement root = document.createElement(QStringLiteral("Root"));
    document.appendChild(root);
    axis.Save(root);
    return root;
}

} // namespace

TEST(ZLinearAxisPersistenceTest, LocksColoursAndRangeRoundTrip)
{
    // Declared before the axis so that it is destroyed after it; the axis is given only its
    // address.
    FakeAxisDataBundle bundle;
    auto axis = MakeAxis(true, 300);
    axis->SetDataBundle(&bundle);
    axis->SetScalingLocked(true);
    axis->SetTranslationLocked(true);
    axis->SetMajorGridColor(QColor(1, 2, 3, 4));
    axis->SetShowMinorDivisions(false);
    ASSERT_TRUE(axis->SetUnitRange(-4, 36));
    QDomDocument document;
    const QDomElement root = SaveAxis(*axis, document);
    const QDomElement element = root.firstChildElement(QStringLiteral("ZLinearAxis"));
    ASSERT_FALSE(element.isNull());
    // The two locks are stored in different forms, the scaling lock as an integer and the
    // translation lock as the word TRUE, so changing either form breaks reading of saved plots.
    EXPECT_EQ(element.attribute(QStringLiteral("ZLAScalingLocked")), QStringLiteral("1"));
    EXPECT_EQ(element.attribute(QStringLiteral("ZLATranslationLocked")), QStringLiteral("TRUE"));
    EXPECT_EQ(element.attribute(QStringLiteral("ZLAShowMinorDivisions")), QStringLiteral("0"));
    EXPECT_FALSE(element.firstChildElement(QStringLiteral("FakeBundle")).isNull());
    EXPECT_FALSE(element.firstChildElement(QStringLiteral("ZLinearAxisScaleValueController")).isNull());

    // This bundle took no part in the save. It is attached before Load so that the axis has
    // something to pass the saved bundle data to.
    FakeAxisDataBundle other;
    auto loaded = MakeAxis(true, 300);
    loaded->SetDataBundle(&other);
    loaded->Load(root);
    EXPECT_TRUE(other.loadedFromMarker);
    EXPECT_TRUE(loaded->GetScalingLocked());
    EXPECT_TRUE(loaded->GetTranslationLocked());
    EXPECT_FALSE(loaded->GetShowMinorDivisions());
    EXPECT_TRUE(loaded->GetShowMajorDivisions());
    EXPECT_EQ(loaded->GetMajorGridColor(), QColor(1, 2, 3, 4));
    EXPECT_EQ(loaded->GetMinimum(), -4.0);
    EXPECT_EQ(loaded->GetMaximum(), 36.0);
}

// The element is built by hand to mix good, absent and unreadable attributes; the fallback depends
// on the kind of value, not on one common rule.
TEST(ZLinearAxisPersistenceTest, MissingAndBadValuesFollowTheirRules)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Root"));
    document.appendChild(root);
    QDomElement element = document.createElement(QStringLiteral("ZLinearAxis"));
    element.setAttribute(QStringLiteral("ZLAScalingLocked"), QStringLiteral("abc"));
    element.setAttribute(QStringLiteral("ZLAShowMinorDivisions"), QStringLiteral("1"));
    // R cannot be read and the other components are absent, so no usable colour can be formed.
    QDomElement colour = document.createElement(QStringLiteral("ZLAScaleValueColor"));
    colour.setAttribute(QStringLiteral("R"), QStringLiteral("abc"));
    element.appendChild(colour);
    root.appendChild(element);

    // The scaling lock starts as true because the fallback for it is 0: only a real write by Load
    // can turn it false.
    auto axis = MakeAxis(true, 300);
    axis->SetShowScaleValues(false);
    axis->SetScalingLocked(true);
    axis->SetScaleValueColor(QColor(9, 9, 9));
    axis->Load(root);
    EXPECT_FALSE(axis->GetShowScaleValues()) << "a missing flag keeps its value";
    EXPECT_FALSE(axis->GetShowMajorDivisions()) << "a missing integer reads as 0";
    EXPECT_TRUE(axis->GetShowMinorDivisions());
    EXPECT_FALSE(axis->GetScalingLocked()) << "an unreadable integer reads as 0";
    // A bad colour is dropped as a whole and the old one stays, unlike a bad integer, which
    // overwrites the old value with 0.
    EXPECT_EQ(axis->GetScaleValueColor(), QColor(9, 9, 9));

    // Without the element nothing changes.
    axis->SetScalingLocked(true);
    QDomDocument empty;
    QDomElement nothing = empty.createElement(QStringLiteral("Root"));
    // Reading an absent lock as 0 would clear the one just set, so the lock shows that Load left
    // the axis alone.
    axis->Load(nothing);
    EXPECT_TRUE(axis->GetScalingLocked());
}

TEST(ZLinearAxisPersistenceTest, HostileScaleValuesLeaveAWorkingAxis)
{
    // Stepping from 0 to 10 by any of these sizes would fail: 0 never advances, 1e-12 needs 10 /
    // 1e-12 = 1e13 steps, nan never compares as reached, and -3 runs away from the end.
    for (const char* size : {"0", "1e-12", "nan", "-3"}) {
        QDomDocument document;
        QDomElement root = document.createElement(QStringLiteral("Root"));
        document.appendChild(root);
        QDomElement element = document.createElement(QStringLiteral("ZLinearAxis"));
        QDomElement values = document.createElement(QStringLiteral("ZLinearAxisScaleValueController"));
        values.setAttribute(QStringLiteral("ZLASVCMinimumUnitValue"), QStringLiteral("0"));
        values.setAttribute(QStringLiteral("ZLASVCMaximumUnitValue"), QStringLiteral("10"));
        values.setAttribute(QStringLiteral("ZLASVCMajorDivisionSize"), QString::fromLatin1(size));
        // A count of 0 adds a second trap, because the minor spacing is the major size divided by
        // this count.
        values.setAttribute(QStringLiteral("ZLASVCNumberOfMinorDivisions"), QStringLiteral("0"));
        element.appendChild(values);
        root.appendChild(element);
        // Auto scaling is refused on an axis without an owner, so the last check needs one.
        RecordingAxisOwner owner;
        auto axis = MakeAxis(true, 300, &owner);
        axis->Load(root);
        EXPECT_GT(axis->GetScaleValues().GetMajorDivisionSize(), 0.0) << size;
        QList<QLineF> major, minor;
        axis->ComputeTickLines(major, minor);
        EXPECT_GE(major.size(), 2) << size;
        axis->SetAutomaticScalingMechanism(5);
        EXPECT_TRUE(axis->AutoScaleToIncludeRange(0, 20)) << size;
    }
}

TEST(UndoLinearAxisChangeTest, CapturesOnlyRealChangesAndMergesOnlyMergeableSiblings)
{
    auto axis = MakeAxis(true, 300);
    auto other = MakeAxis(true, 300);
    // The constructor records the state before the change. The second argument selects translate
    // over scale, and the third says whether the command may merge.
    UndoLinearAxisChange change(axis.get(), false, true);
    EXPECT_EQ(change.id(), 727);
    EXPECT_EQ(change.text(), QStringLiteral("ZLA Axis Scale"));
    // The result tells whether the axis differs from the recorded before state; nothing has moved
    // yet.
    EXPECT_FALSE(change.CaptureAfterState());
    ASSERT_TRUE(axis->SetUnitRange(0, 50));
    EXPECT_TRUE(change.CaptureAfterState());
    EXPECT_EQ(change.GetAfterState().maximum, 50.0);

    // Built at 0..50 and captured at 0..70, so it continues exactly where the first command ended.
    UndoLinearAxisChange later(axis.get(), false, true);
    ASSERT_TRUE(axis->SetUnitRange(0, 70));
    later.CaptureAfterState();
    // Each of these three differs from the first command in one respect: not mergeable, the other
    // kind of change, or another axis. One difference is enough to refuse the merge.
    UndoLinearAxisChange keyStep(axis.get(), false, false);
    UndoLinearAxisChange translate(axis.get(), true, true);
    UndoLinearAxisChange elsewhere(other.get(), false, true);
    EXPECT_FALSE(change.mergeWith(&keyStep));
    EXPECT_FALSE(change.mergeWith(&translate));
    EXPECT_FALSE(change.mergeWith(&elsewhere));
    // Merging takes over the later after state, so the maximum to redo goes from 50 to 70.
    EXPECT_TRUE(change.mergeWith(&later));
    EXPECT_EQ(change.GetAfterState().maximum, 70.0);

    UndoLinearAxisChange translateText(axis.get(), true, false);
    EXPECT_EQ(translateText.text(), QStringLiteral("ZLA Axis Translate"));
}

TEST(UndoLinearAxisChangeTest, FirstRedoLeavesTheAxisAndACommandOutlivesItsAxis)
{
    // The stack is a shared instance: it must be initialized before Instance is used and is
    // destroyed at the end so that no command leaks into another test.
    ZUndoStack::Initialize(true);
    auto axis = MakeAxis(true, 300);
    ASSERT_TRUE(axis->SetUnitRange(0, 10));
    auto* change = new UndoLinearAxisChange(axis.get(), false, false);
    ASSERT_TRUE(axis->SetUnitRange(0, 30));
    change->CaptureAfterState();
    // Moves the axis past the captured 30. If Push replayed the change, the maximum would fall
    // back from 40 to 30.
    ASSERT_TRUE(axis->SetUnitRange(0, 40));
    ZUndoStack::Instance()->Push(change);
    EXPECT_EQ(axis->GetMaximum(), 40.0) << "pushing does not replay the change";
    ZUndoStack::Instance()->Undo();
    EXPECT_EQ(axis->GetMaximum(), 10.0);
    ZUndoStack::Instance()->Redo();
    EXPECT_EQ(axis->GetMaximum(), 30.0);
    // The command is still on the stack, so both calls below run it with no axis left to change.
    axis.reset();
    ZUndoStack::Instance()->Undo();
    ZUndoStack::Instance()->Redo();
    ZUndoStack::DestroyInstance();
}

TEST(UndoLinearAxisChangeTest, PendingChangeIsDiscardedOnFocusOut)
{
    QGraphicsScene scene;
    auto axis = MakeAxis(true, 300);
    scene.addItem(axis.get());
    // An item has focus only in an active scene, and no view is there to activate this one.
    // Without the event, clearFocus would have no focus to take away.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&scene, &activate);
    axis->setFocus();
    axis->EnsurePendingChange();
    ASSERT_NE(axis->GetPendingChange(), nullptr);
    axis->clearFocus();
    EXPECT_EQ(axis->GetPendingChange(), nullptr);
    // addItem made the scene the owner, so the axis is taken back before its smart pointer deletes
    // it.
    scene.removeItem(axis.get());
}

TEST(AxisLockCommandsTest, LockCommandsSetTheirLockAndUndoRestoresThePlotsLocks)
{
    auto log = std::make_shared<QStringList>();
    FakePlotArea plot(log);
    auto axis = MakeAxis(false, 300);
    // The first flag is the lock that redo sets. The other two are the plot's origin and scales
    // locks, which reach the plot as 1 and 0.
    UndoRedoLockAxisTranslation translation(&plot, axis.get(), true, true, false);
    translation.redo();
    EXPECT_TRUE(axis->GetTranslationLocked());
    EXPECT_FALSE(axis->GetScalingLocked());
    translation.undo();
    EXPECT_FALSE(axis->GetTranslationLocked());
    EXPECT_EQ(*log,
              (QStringList{QStringLiteral("plot:origin locked 1"), QStringLiteral("plot:scales locked 0")}));

    // A null plot is accepted; only the axis lock changes then.
    UndoRedoLockAxisScaling scaling(nullptr, axis.get(), true, false, false);
    scaling.redo();
    EXPECT_TRUE(axis->GetScalingLocked());
    scaling.undo();
    EXPECT_FALSE(axis->GetScalingLocked());
    axis.reset();
    scaling.redo(); // the axis is gone: nothing happens
}

TEST(AxisLockCommandsTest, RangeCommandRestoresTheRangeItFound)
{
    auto axis = MakeAxis(true, 300);
    ASSERT_TRUE(axis->SetUnitRange(2, 8));
    // Only the new ends are passed in, so the 2..8 that undo returns to has to be read from the
    // axis.
    UndoRedoSetMinAndMaxAxisValues command(axis.get(), -5, 50);
    command.redo();
    EXPECT_EQ(axis->GetMinimum(), -5.0);
    EXPECT_EQ(axis->GetMaximum(), 50.0);
    command.undo();
    EXPECT_EQ(axis->GetMinimum(), 2.0);
    EXPECT_EQ(axis->GetMaximum(), 8.0);
    axis.reset();
    command.undo();
}
