/*
 * Drives the process-wide undo stack in its two modes. Switched off, a pushed command runs once
 * and is deleted; switched on, it is kept on a main or an edit stack and can be undone. Counting
 * commands write to counters that outlive them, which lets a test see runs and deletion
 * afterwards. Since the instance is shared, the fixture creates it before each test and destroys
 * it after, while the switched-off test does its own cleaning up.
 */
#include "Plot/ZUndoStack.h"

#include "support/MessageCapture.h"

#include <QAction>
#include <QSignalSpy>
#include <QUndoCommand>
#include <QUndoGroup>
#include <QUndoStack>
#include <gtest/gtest.h>
#include <list>

namespace {

// Counts its redo and undo runs and reports its deletion.
class CountingCommand : public QUndoCommand
{
public:
    // Kept apart from the command because the stack may delete the command before the test reads
    // the numbers.
    struct Counts
    {
        int redo = 0;
        int undo = 0;
        bool deleted = false;
    };
    CountingCommand(const QString& text, Counts& counts) : QUndoCommand(text), m_counts(counts) {}
    ~CountingCommand() override { m_counts.deleted = true; }
    void redo() override { ++m_counts.redo; }
    void undo() override { ++m_counts.undo; }

private:
    // A reference, so the counters must still exist when the command's destructor writes to them.
    Counts& m_counts;
};

class SwitchedOnUndoStackTest : public ::testing::Test
{
protected:
    // The teardown destroys the instance, so no commands, macro depth or undo floor carry over
    // into the next test.
    void SetUp() override { ZUndoStack::Initialize(true); }
    void TearDown() override { ZUndoStack::DestroyInstance(); }
    ZUndoStack* Stack() { return ZUndoStack::Instance(); }
    // Outlives the stack's commands, which the teardown deletes.
    CountingCommand::Counts& NewCounts() { return m_counts.emplace_back(); }

private:
    // A list keeps its elements in place as it grows. A vector could move them and leave earlier
    // commands with dangling references.
    std::list<CountingCommand::Counts> m_counts;
};

} // namespace

TEST(ZUndoStackTest, SwitchedOffRunsEachCommandOnceAndDeletesIt)
{
    // Removes whatever instance an earlier test left, so the next call makes a fresh one, which is
    // switched off unless initialised otherwise.
    ZUndoStack::DestroyInstance();
    ZUndoStack* stack = ZUndoStack::Instance();
    ASSERT_FALSE(stack->IsEnabled());
    MessageCapture capture;
    CountingCommand::Counts counts;
    // The stack takes ownership even when switched off: it runs the command and deletes it before
    // returning.
    stack->Push(new CountingCommand(QStringLiteral("T"), counts));
    EXPECT_EQ(counts.redo, 1);
    EXPECT_EQ(counts.undo, 0);
    EXPECT_TRUE(counts.deleted);

    CountingCommand::Counts edit;
    stack->PushEdit(new CountingCommand(QStringLiteral("E"), edit));
    EXPECT_EQ(edit.redo, 1);
    EXPECT_TRUE(edit.deleted);

    // Macros are not counted in this mode, so unmatched ends cannot push the depth below zero.
    stack->BeginMacro(QStringLiteral("M"));
    EXPECT_EQ(stack->GetMacroDepth(), 0);
    EXPECT_FALSE(stack->IsInMacro());
    stack->EndMacro();
    stack->EndMacro();
    EXPECT_EQ(stack->GetMacroDepth(), 0);
    stack->Undo();
    stack->Redo();
    stack->Clear();
    EXPECT_EQ(counts.undo, 0);
    EXPECT_FALSE(stack->CanUndo());
    EXPECT_FALSE(stack->CanRedo());
    // Here -1 stands for having no stack, which differs from 0, the index of an empty one.
    EXPECT_EQ(stack->Index(), -1);
    EXPECT_EQ(stack->CurrentStackType(), StackTypeID::Unknown);
    // No action is made in this mode, so a caller has to allow for null.
    EXPECT_EQ(stack->CreateUndoAction(nullptr, QString()), nullptr);
    // A null command is accepted quietly; the empty capture below covers this call and everything
    // before it.
    stack->Push(nullptr);
    EXPECT_TRUE(capture.GetLines().isEmpty()) << capture.GetLines().join(QLatin1Char('\n')).toStdString();
    ZUndoStack::DestroyInstance();
}

TEST_F(SwitchedOnUndoStackTest, RecordsCommandsThatUndoAndRedo)
{
    CountingCommand::Counts& counts = NewCounts();
    QSignalSpy spy(Stack(), &ZUndoStack::undoRedoActionTaken);
    Stack()->Push(new CountingCommand(QStringLiteral("Move"), counts));
    // Pushing runs redo once as part of recording, so the explicit Redo later brings the count to
    // 2.
    EXPECT_EQ(counts.redo, 1);
    EXPECT_FALSE(counts.deleted);
    ASSERT_TRUE(Stack()->CanUndo());
    Stack()->Undo();
    EXPECT_EQ(counts.undo, 1);
    Stack()->Redo();
    EXPECT_EQ(counts.redo, 2);
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy[0][0].toString(), QStringLiteral("Undo/Redo: Create Main action: Move"));
    EXPECT_EQ(spy[1][0].toString(), QStringLiteral("Undo/Redo: Undo Main action: Move"));
    EXPECT_EQ(spy[2][0].toString(), QStringLiteral("Undo/Redo: Redo Main action: Move"));
}

TEST_F(SwitchedOnUndoStackTest, NestedMacroLogsItsDepthOnBeginAndEnd)
{
    // Both ends of a macro log the depth of the level they open or close, giving 1, 2, 2, 1. The
    // end lines carry no text, hence their double space, and the surplus end adds no line.
    MessageCapture capture;
    Stack()->BeginMacro(QStringLiteral("Outer"));
    Stack()->BeginMacro(QStringLiteral("T"));
    EXPECT_EQ(Stack()->GetMacroDepth(), 2);
    Stack()->EndMacro();
    Stack()->EndMacro();
    EXPECT_EQ(Stack()->GetMacroDepth(), 0);
    // An end without a begin leaves the depth alone.
    Stack()->EndMacro();
    EXPECT_EQ(Stack()->GetMacroDepth(), 0);
    const QStringList lines = capture.GetLines();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Begin Macro on Main: Outer (1)"),
                                  QStringLiteral("Begin Macro on Main: T (2)"),
                                  QStringLiteral("End Macro on Main:  (2)"),
                                  QStringLiteral("End Macro on Main:  (1)")}));
}

TEST_F(SwitchedOnUndoStackTest, MacroBecomesOneUndoStep)
{
    CountingCommand::Counts& a = NewCounts();
    CountingCommand::Counts& b = NewCounts();
    Stack()->BeginMacro(QStringLiteral("Both"));
    Stack()->Push(new CountingCommand(QStringLiteral("A"), a));
    Stack()->Push(new CountingCommand(QStringLiteral("B"), b));
    Stack()->EndMacro();
    // Two pushes inside the macro advance the index by one only, so a single undo reverses both.
    EXPECT_EQ(Stack()->Index(), 1);
    Stack()->Undo();
    EXPECT_EQ(a.undo, 1);
    EXPECT_EQ(b.undo, 1);
}

TEST_F(SwitchedOnUndoStackTest, PushWhileEditingRecordsOnTheMainStackAndNamesEdit)
{
    QSignalSpy spy(Stack(), &ZUndoStack::undoRedoActionTaken);
    Stack()->ActivateEditStack();
    ASSERT_TRUE(Stack()->IsEditStackActive());
    CountingCommand::Counts& counts = NewCounts();
    // An active edit stack changes the wording of the notice but not the destination: Push still
    // records on the main stack, and PushEdit is what reaches the edit stack.
    Stack()->Push(new CountingCommand(QStringLiteral("Axis"), counts));
    EXPECT_EQ(Stack()->GetMainStack()->count(), 1);
    EXPECT_EQ(Stack()->GetEditStack()->count(), 0);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toString(), QStringLiteral("Undo/Redo: Create Edit action: Axis"));

    CountingCommand::Counts& typed = NewCounts();
    Stack()->PushEdit(new CountingCommand(QStringLiteral("Typing"), typed));
    EXPECT_EQ(Stack()->GetEditStack()->count(), 1);
    EXPECT_EQ(spy.count(), 1) << "edit pushes are not notified";
    // The true argument also empties the edit stack, and that clearing is notified although the
    // edit push was not.
    Stack()->ActivateMainStack(true);
    EXPECT_EQ(Stack()->GetEditStack()->count(), 0);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[1][0].toString(), QStringLiteral("Undo/Redo: Clear Edit action: cleared"));
    EXPECT_EQ(Stack()->CurrentStackType(), StackTypeID::Main);
}

TEST_F(SwitchedOnUndoStackTest, UndoFloorStopsUndoAtItsIndex)
{
    CountingCommand::Counts* counts[3] = {&NewCounts(), &NewCounts(), &NewCounts()};
    Stack()->Push(new CountingCommand(QStringLiteral("1"), *counts[0]));
    Stack()->Push(new CountingCommand(QStringLiteral("2"), *counts[1]));
    // The floor is the current index, 2 after two pushes. Undo is possible only above it, so the
    // third command can be undone from index 3 back to 2 and no further.
    const int floor = Stack()->SetUndoFloor();
    EXPECT_EQ(floor, 2);
    EXPECT_FALSE(Stack()->CanUndo());
    Stack()->Undo();
    EXPECT_EQ(counts[1]->undo, 0);
    Stack()->Push(new CountingCommand(QStringLiteral("3"), *counts[2]));
    EXPECT_TRUE(Stack()->CanUndo());
    Stack()->Undo();
    EXPECT_EQ(counts[2]->undo, 1);
    EXPECT_FALSE(Stack()->CanUndo());
    Stack()->ClearUndoFloor();
    EXPECT_TRUE(Stack()->CanUndo());
}

TEST_F(SwitchedOnUndoStackTest, MergingCommandsFoldIntoOneStep)
{
    struct Merging : QUndoCommand
    {
        explicit Merging(int& value, int by) : m_value(value), m_by(by) {}
        // QUndoStack attempts a merge only when both commands return the same id and it is not -1.
        // That shared id is also what the static_cast below relies on.
        int id() const override { return 42; }
        bool mergeWith(const QUndoCommand* other) override
        {
            // The newer command has already run by now, so only the amount is added and the value
            // is left alone. After 2 and 3 the value is 5, and one undo takes off 5.
            m_by += static_cast<const Merging*>(other)->m_by;
            return true;
        }
        void redo() override { m_value += m_by; }
        void undo() override { m_value -= m_by; }
        int& m_value;
        int m_by;
    };
    int value = 0;
    Stack()->Push(new Merging(value, 2));
    Stack()->Push(new Merging(value, 3));
    EXPECT_EQ(value, 5);
    EXPECT_EQ(Stack()->GetMainStack()->count(), 1);
    Stack()->Undo();
    EXPECT_EQ(value, 0);
}

TEST_F(SwitchedOnUndoStackTest, GroupDestroyedBehindItFallsBackToRunningOnce)
{
    // Deleting the group takes the stacks with it, and the object then behaves as if switched off,
    // without keeping dangling pointers.
    delete Stack()->GetGroup();
    EXPECT_EQ(Stack()->GetMainStack(), nullptr);
    CountingCommand::Counts& counts = NewCounts();
    Stack()->Push(new CountingCommand(QStringLiteral("X"), counts));
    EXPECT_EQ(counts.redo, 1);
    EXPECT_TRUE(counts.deleted);
    Stack()->BeginMacro(QStringLiteral("M"));
    EXPECT_EQ(Stack()->GetMacroDepth(), 0);
    EXPECT_FALSE(Stack()->CanUndo());
    EXPECT_EQ(Stack()->Index(), -1);
    EXPECT_EQ(Stack()->SetUndoFloor(), -1);
    // Nothing is checked after these calls; they only have to return when there is no stack to act
    // on.
    Stack()->ActivateEditStack();
    Stack()->ActivateMainStack(true);
    Stack()->Clear();
}

TEST_F(SwitchedOnUndoStackTest, CleanStateIsSignalled)
{
    QSignalSpy spy(Stack(), &ZUndoStack::IsCleanChanged);
    CountingCommand::Counts& counts = NewCounts();
    EXPECT_TRUE(Stack()->IsClean());
    Stack()->Push(new CountingCommand(QStringLiteral("X"), counts));
    EXPECT_FALSE(Stack()->IsClean());
    Stack()->SetClean();
    EXPECT_TRUE(Stack()->IsClean());
    // One signal for leaving the clean state on the push and one for returning to it with
    // SetClean.
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(SwitchedOnUndoStackTest, UndoActionIsReroutedThroughTheStack)
{
    QObject parent;
    QAction* undo = Stack()->CreateUndoAction(&parent, QString());
    ASSERT_NE(undo, nullptr);
    CountingCommand::Counts& counts = NewCounts();
    Stack()->Push(new CountingCommand(QStringLiteral("X"), counts));
    Stack()->SetUndoFloor();
    // An action that called the inner QUndoStack directly would ignore the floor. This one obeys
    // it at index 1 and undoes the command only after the floor is cleared.
    undo->trigger();
    EXPECT_EQ(counts.undo, 0) << "the floor holds for the action too";
    Stack()->ClearUndoFloor();
    undo->trigger();
    EXPECT_EQ(counts.undo, 1);
}
