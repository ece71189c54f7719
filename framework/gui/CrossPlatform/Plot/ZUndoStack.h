#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QUndoCommand;
#include <QUndoGroup>
#include <QUndoStack>
class QUndoView;

namespace UndoActionIDs {
enum Enum
{
    Create = 0,
    Undo = 1,
    Redo = 2,
    Clear = 3,
    BeginMacro = 4,
    EndMacro = 5,
};
}

namespace StackTypeID {
enum Enum
{
    Main = 0,
    Edit = 1,
    Unknown = 2,
};
}

// The process-wide object through which every change of the plot library is
// executed and, when undo is switched on, recorded: plot changes on the "Main
// Undo Stack", text editing on the "Edit Undo Stack", both in one group; one
// of them is the active stack that macros, undo and redo act on. It
// is created switched off; then each pushed command runs its redo() once and
// is deleted, and macros, undo and redo do nothing. GUI thread only.
class ZUndoStack : public QObject
{
    Q_OBJECT

public:
    static ZUndoStack* Instance();
    static void Initialize(bool enable);
    static void DestroyInstance();

    // Takes ownership of the command (null is ignored).
    void Push(QUndoCommand* command);
    void PushEdit(QUndoCommand* command);
    void BeginMacro(const QString& text);
    void EndMacro();
    bool IsInMacro() const { return m_macroDepth > 0; }
    int GetMacroDepth() const { return m_macroDepth; }
    void Clear();

    bool CanUndo() const;
    bool CanRedo() const;
    int Index() const;
    void SetIndex(int index);
    void SetClean();
    bool IsClean() const;
    int SetUndoFloor();
    void ClearUndoFloor() { m_undoFloor = -1; }
    int GetUndoFloor() const { return m_undoFloor; }

    void ActivateEditStack();
    void ActivateMainStack(bool clearEdit);
    bool IsEditStackActive() const;
    StackTypeID::Enum CurrentStackType() const;

    // The group's undo and redo actions, rerouted to this object's slots;
    // null while switched off.
    QAction* CreateUndoAction(QObject* parent, const QString& prefix);
    QAction* CreateRedoAction(QObject* parent, const QString& prefix);
    void SetViewStack(QUndoView* view, bool main);

    void NotifyAction(UndoActionIDs::Enum action, StackTypeID::Enum stack, const QString& text);
    // The text NotifyAction logs and signals.
    QString BuildNotification(UndoActionIDs::Enum action, StackTypeID::Enum stack, const QString& text) const;

    bool IsEnabled() const { return m_enabled; }
    QUndoStack* GetMainStack() const { return m_mainStack.data(); }
    QUndoStack* GetEditStack() const { return m_editStack.data(); }
    QUndoGroup* GetGroup() const { return m_group.data(); }

public slots:
    void Undo();
    void Redo();

signals:
    void IsCleanChanged(bool isClean);
    void undoRedoActionTaken(QString notifyText);

private:
    ZUndoStack();
    ~ZUndoStack() override;
    void BuildStacks();
    bool IsSwitchedOn() const;
    QUndoStack* ActiveStack() const;
    static void RunOnce(QUndoCommand* command);

    // Points the group at the active stack. The group follows the active
    // stack only once its actions or a view are in use: a group watching a
    // stack answers every push with half a dozen signals.
    void BindGroup();
    void SetActive(QUndoStack* stack);

    bool m_enabled = false;
    bool m_groupBound = false;
    QPointer<QUndoStack> m_active;
    QPointer<QUndoGroup> m_group;
    QPointer<QUndoStack> m_mainStack;
    QPointer<QUndoStack> m_editStack;
    int m_macroDepth = 0;
    int m_undoFloor = -1;

    static ZUndoStack* s_instance;
};
