/*
 * Keeps a main and an edit undo stack in one group and sends undo, redo, macros and clearing to
 * whichever is active. Push and PushEdit name their stack themselves, whatever is active.
 * Initialize(true) must come first to build the stacks; before that, or while switched off, a
 * pushed command runs once and is deleted, and undo, redo and macros do nothing. Code that shows
 * the stacks, by actions or a view, binds the group, which from then on follows the active stack.
 */
#include "Plot/ZUndoStack.h"

#include <QAction>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QUndoCommand>
#include <QUndoGroup>
#include <QUndoStack>
#include <QUndoView>

// The undo stack's notices; on by default, so that the log shows every
// action, and switched off by a logging rule ("kinetra.undo.debug=false").
Q_LOGGING_CATEGORY(lcUndoStack, "kinetra.undo", QtDebugMsg)

namespace {

QString ActionText(UndoActionIDs::Enum action)
{
    switch (action) {
    case UndoActionIDs::Create:
        return QStringLiteral("Create");
    case UndoActionIDs::Undo:
        return QStringLiteral("Undo");
    case UndoActionIDs::Redo:
        return QStringLiteral("Redo");
    case UndoActionIDs::Clear:
        return QStringLiteral("Clear");
    case UndoActionIDs::BeginMacro:
        return QStringLiteral("Begin Macro");
    case UndoActionIDs::EndMacro:
        return QStringLiteral("End Macro");
    }
    return QStringLiteral("?");
}

QString StackText(StackTypeID::Enum stack)
{
    switch (stack) {
    case StackTypeID::Main:
        return QStringLiteral("Main");
    case StackTypeID::Edit:
        return QStringLiteral("Edit");
    case StackTypeID::Unknown:
        break;
    }
    return QStringLiteral("?");
}

} // namespace

ZUndoStack* ZUndoStack::s_instance = nullptr;

ZUndoStack::ZUndoStack() = default;

ZUndoStack::~ZUndoStack()
{
    // However the object is deleted, Instance() must not go on returning it; the check leaves a
    // pointer to another object alone.
    if (s_instance == this)
        s_instance = nullptr;
}

ZUndoStack* ZUndoStack::Instance()
{
    if (!s_instance)
        s_instance = new ZUndoStack();
    return s_instance;
}

void ZUndoStack::Initialize(bool enable)
{
    ZUndoStack* stack = Instance();
    stack->m_enabled = enable;
    // The stacks are built once. Switching off keeps them and their commands, and switching on
    // again brings them back.
    if (enable && !stack->m_group)
        stack->BuildStacks();
}

void ZUndoStack::DestroyInstance()
{
    if (!s_instance)
        return;
    // Clearing runs while s_instance is still set, so a command that calls Instance() as it is
    // destroyed gets this object and not a new one.
    s_instance->Clear();
    delete s_instance;
    s_instance = nullptr;
}

void ZUndoStack::BuildStacks()
{
    // This object owns the group and the group owns both stacks, so deleting this object deletes
    // them all.
    auto* group = new QUndoGroup(this);
    auto* main = new QUndoStack(group);
    auto* edit = new QUndoStack(group);
    main->setObjectName(QStringLiteral("Main Undo Stack"));
    edit->setObjectName(QStringLiteral("Edit Undo Stack"));
    m_group = group;
    m_mainStack = main;
    m_editStack = edit;
    SetActive(main);
    // Only the main stack's clean state is passed on, in line with SetClean and IsClean.
    connect(main, &QUndoStack::cleanChanged, this, &ZUndoStack::IsCleanChanged);
}

bool ZUndoStack::IsSwitchedOn() const
{
    return m_enabled && !m_group.isNull();
}

QUndoStack* ZUndoStack::ActiveStack() const
{
    return IsSwitchedOn() ? m_active.data() : nullptr;
}

void ZUndoStack::SetActive(QUndoStack* stack)
{
    m_active = stack;
    // Until BindGroup has run, the group is not told of the switch; undo and redo here go by
    // m_active and do not need it.
    if (m_groupBound && !m_group.isNull())
        m_group->setActiveStack(stack);
}

void ZUndoStack::BindGroup()
{
    if (m_group.isNull())
        return;
    m_groupBound = true;
    // Catches up with the stack that is active now; later switches reach the group through
    // SetActive.
    m_group->setActiveStack(m_active.data());
}

void ZUndoStack::RunOnce(QUndoCommand* command)
{
    // QUndoStack::push would call redo() itself. Without a stack it is called here, so the change
    // still takes effect but cannot be undone.
    command->redo();
    delete command;
}

void ZUndoStack::Push(QUndoCommand* command)
{
    if (!command)
        return;
    if (!IsSwitchedOn() || m_mainStack.isNull()) {
        RunOnce(command);
        return;
    }
    // The text is read before the push, because the stack may merge the command into the one
    // before and delete it. The caller must not use the command afterwards either.
    NotifyAction(UndoActionIDs::Create, CurrentStackType(), command->text());
    m_mainStack->push(command);
}

void ZUndoStack::PushEdit(QUndoCommand* command)
{
    if (!command)
        return;
    if (!IsSwitchedOn() || m_editStack.isNull()) {
        RunOnce(command);
        return;
    }
    m_editStack->push(command);
}

void ZUndoStack::BeginMacro(const QString& text)
{
    // Begin and end both act on the active stack, so it must not be switched while a macro is
    // open.
    QUndoStack* stack = ActiveStack();
    if (!stack)
        return;
    // Raised before the notice, as EndMacro lowers it after its own, so both ends of a macro
    // report the same depth: two nested macros give 1, 2, 2, 1.
    ++m_macroDepth;
    stack->beginMacro(text);
    NotifyAction(UndoActionIDs::BeginMacro, CurrentStackType(), text);
}

void ZUndoStack::EndMacro()
{
    QUndoStack* stack = ActiveStack();
    // An end without a begin would leave the stack and the depth out of step.
    if (!stack || m_macroDepth <= 0)
        return;
    NotifyAction(UndoActionIDs::EndMacro, CurrentStackType(), QString());
    stack->endMacro();
    --m_macroDepth;
}

void ZUndoStack::Clear()
{
    QUndoStack* stack = ActiveStack();
    if (!stack)
        return;
    NotifyAction(UndoActionIDs::Clear, CurrentStackType(), QStringLiteral("cleared"));
    stack->clear();
}

bool ZUndoStack::CanUndo() const
{
    const QUndoStack* stack = ActiveStack();
    if (!stack || !stack->canUndo())
        return false;
    // A floor of -1 means there is none. With a floor of 3, index 4 can still be undone and index
    // 3 cannot.
    return m_undoFloor == -1 || stack->index() > m_undoFloor;
}

bool ZUndoStack::CanRedo() const
{
    const QUndoStack* stack = ActiveStack();
    return stack && stack->canRedo();
}

void ZUndoStack::Undo()
{
    if (!CanUndo())
        return;
    QUndoStack* stack = ActiveStack();
    // Read before the undo, since afterwards undoText() names the next command down.
    NotifyAction(UndoActionIDs::Undo, CurrentStackType(), stack->undoText());
    stack->undo();
}

void ZUndoStack::Redo()
{
    if (!CanRedo())
        return;
    QUndoStack* stack = ActiveStack();
    NotifyAction(UndoActionIDs::Redo, CurrentStackType(), stack->redoText());
    stack->redo();
}

int ZUndoStack::Index() const
{
    const QUndoStack* stack = ActiveStack();
    // An index of 0 is a real position at the bottom of the stack, so -1 stands for no active
    // stack.
    return stack ? stack->index() : -1;
}

void ZUndoStack::SetIndex(int index)
{
    if (QUndoStack* stack = ActiveStack())
        stack->setIndex(index);
}

void ZUndoStack::SetClean()
{
    if (!m_mainStack.isNull())
        m_mainStack->setClean();
}

bool ZUndoStack::IsClean() const
{
    // With no main stack built there is nothing changed, so the answer is clean.
    return m_mainStack.isNull() || m_mainStack->isClean();
}

int ZUndoStack::SetUndoFloor()
{
    // Commands at or below the present main index are then out of reach of Undo(). Without a main
    // stack this sets -1, which lifts the floor.
    m_undoFloor = m_mainStack.isNull() ? -1 : m_mainStack->index();
    return m_undoFloor;
}

void ZUndoStack::ActivateEditStack()
{
    if (IsSwitchedOn() && !m_editStack.isNull())
        SetActive(m_editStack);
}

void ZUndoStack::ActivateMainStack(bool clearEdit)
{
    if (!IsSwitchedOn() || m_mainStack.isNull())
        return;
    SetActive(m_mainStack);
    if (clearEdit && !m_editStack.isNull()) {
        // The type is named outright because the main stack is already active here, and
        // CurrentStackType() would say Main.
        NotifyAction(UndoActionIDs::Clear, StackTypeID::Edit, QStringLiteral("cleared"));
        m_editStack->clear();
    }
}

bool ZUndoStack::IsEditStackActive() const
{
    return !m_group.isNull() && !m_editStack.isNull() && m_active.data() == m_editStack.data();
}

StackTypeID::Enum ZUndoStack::CurrentStackType() const
{
    if (m_group.isNull())
        return StackTypeID::Unknown;
    const QUndoStack* active = m_active.data();
    // The null check keeps a missing active stack from matching a missing edit stack.
    if (active && active == m_editStack.data())
        return StackTypeID::Edit;
    if (active && active == m_mainStack.data())
        return StackTypeID::Main;
    return StackTypeID::Unknown;
}

QAction* ZUndoStack::CreateUndoAction(QObject* parent, const QString& prefix)
{
    if (!IsSwitchedOn())
        return nullptr;
    // Bound first, so that the new action starts with the text and enabled state of the active
    // stack.
    BindGroup();
    QAction* action = m_group->createUndoAction(parent, prefix);
    // The group connects by signature; so must the disconnection.
    disconnect(action, SIGNAL(triggered()), m_group.data(), SLOT(undo()));
    // Triggering goes through Undo(), so the floor is checked and the notice sent, which the
    // group's own slot would not do.
    connect(action, &QAction::triggered, this, &ZUndoStack::Undo);
    return action;
}

QAction* ZUndoStack::CreateRedoAction(QObject* parent, const QString& prefix)
{
    if (!IsSwitchedOn())
        return nullptr;
    BindGroup();
    QAction* action = m_group->createRedoAction(parent, prefix);
    disconnect(action, SIGNAL(triggered()), m_group.data(), SLOT(redo()));
    // Sent through Redo() for the sake of its notice.
    connect(action, &QAction::triggered, this, &ZUndoStack::Redo);
    return action;
}

void ZUndoStack::SetViewStack(QUndoView* view, bool main)
{
    if (!view)
        return;
    QUndoStack* stack = main ? m_mainStack.data() : m_editStack.data();
    if (stack) {
        BindGroup();
        view->setStack(stack);
    }
}

QString ZUndoStack::BuildNotification(UndoActionIDs::Enum action, StackTypeID::Enum stack,
                                      const QString& text) const
{
    QString message;
    message.reserve(48 + text.size());
    // Macro notices carry the depth, as in "Begin Macro on Main: Paste (1)"; the others read like
    // "Undo/Redo: Create Main action: Move".
    if (action == UndoActionIDs::BeginMacro || action == UndoActionIDs::EndMacro) {
        message += ActionText(action);
        message += QLatin1String(" on ");
        message += StackText(stack);
        message += QLatin1String(": ");
        message += text;
        message += QLatin1String(" (");
        message += QString::number(m_macroDepth);
        message += QLatin1Char(')');
        return message;
    }
    message += QLatin1String("Undo/Redo: ");
    message += ActionText(action);
    message += QLatin1Char(' ');
    message += StackText(stack);
    message += QLatin1String(" action: ");
    message += text;
    return message;
}

void ZUndoStack::NotifyAction(UndoActionIDs::Enum action, StackTypeID::Enum stack, const QString& text)
{
    // The text is built only for a listener: the debug log of this category
    // or a receiver of the signal.
    const bool logged = lcUndoStack().isDebugEnabled();
    const bool signalled = isSignalConnected(QMetaMethod::fromSignal(&ZUndoStack::undoRedoActionTaken));
    if (!logged && !signalled)
        return;
    const QString message = BuildNotification(action, stack, text);
    if (logged) {
        // Straight to the message handler: a debug stream per push costs
        // more than the push itself.
        const QMessageLogContext context(__FILE__, __LINE__, Q_FUNC_INFO, lcUndoStack().categoryName());
        qt_message_output(QtDebugMsg, context, message);
    }
    // Reached also when only the log is listening; with no receiver the signal does nothing.
    emit undoRedoActionTaken(message);
}
