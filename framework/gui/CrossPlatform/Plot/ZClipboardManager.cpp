/*
 * Routes triggered() of three shared actions to the slots of one current target and sets the
 * actions' enabled state from the target's signals and the clipboard. SetActions has to come
 * before SetTarget, which ignores a call while an action is missing. SetTarget unwires the
 * previous target, stores the new signatures and lets ConnectTarget make the connections. Their
 * handles are collected by Keep and dropped again in DisconnectTarget. Paste depends on two inputs
 * that change separately, the clipboard and the target's own word, so the latter is remembered
 * between events.
 */
#include "Plot/ZClipboardManager.h"

#include <QAction>
#include <QGuiApplication>
#include <QMimeData>

ZClipboardManager* ZClipboardManager::s_instance = nullptr;

namespace {

// A null signature becomes a null array, not merely an empty one. The isNull() tests below read
// that as "the target has no such slot or signal", and clear() in ClearTarget restores the same
// state.
QByteArray Copied(const char* signature)
{
    return signature ? QByteArray(signature) : QByteArray();
}

} // namespace

ZClipboardManager* ZClipboardManager::Instance()
{
    if (!s_instance) {
        s_instance = new ZClipboardManager;
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            s_instance->m_clipboardConnection = connect(clipboard, &QClipboard::changed, s_instance,
                                                        &ZClipboardManager::SlotClipboardChanged);
    }
    return s_instance;
}

void ZClipboardManager::DestroyInstance()
{
    if (!s_instance)
        return;
    disconnect(s_instance->m_clipboardConnection);
    // Runs while the action pointers are still set, because DisconnectTarget disables the actions
    // through them.
    s_instance->ClearTarget();
    s_instance->m_cutAction = nullptr;
    s_instance->m_copyAction = nullptr;
    s_instance->m_pasteAction = nullptr;
    delete s_instance;
    s_instance = nullptr;
}

ZClipboardManager::~ZClipboardManager()
{
    // Connections from an action to the target have the manager at neither end, so deleting the
    // manager would not end them.
    for (const QMetaObject::Connection& connection : qAsConst(m_targetConnections))
        disconnect(connection);
}

void ZClipboardManager::SetActions(QAction* cut, QAction* copy, QAction* paste)
{
    m_cutAction = cut;
    m_copyAction = copy;
    m_pasteAction = paste;
    // Qt::UniqueConnection keeps a repeated call with the same action from connecting
    // SlotActionDeleted twice.
    for (QAction* action : {cut, copy, paste}) {
        if (action)
            connect(action, &QObject::destroyed, this, &ZClipboardManager::SlotActionDeleted,
                    Qt::UniqueConnection);
    }
}

void ZClipboardManager::SetTarget(QObject* target, const QStringList& formats,
                                  const char* copyAvailableSignal, const char* cutSlot, const char* copySlot,
                                  const char* pasteSlot, const char* pasteAvailableSignal,
                                  const char* cutAvailableSignal)
{
    // Checked before anything is unwired, so an ignored call leaves the previous target working.
    if (!HasAllActions() || !target || !copyAvailableSignal)
        return;
    DisconnectTarget();
    m_target = target;
    m_formats = formats;
    m_copyAvailableSignal = Copied(copyAvailableSignal);
    m_cutSlot = Copied(cutSlot);
    m_copySlot = Copied(copySlot);
    m_pasteSlot = Copied(pasteSlot);
    m_pasteAvailableSignal = Copied(pasteAvailableSignal);
    m_cutAvailableSignal = Copied(cutAvailableSignal);
    // With a paste slot, paste counts as available until the target signals otherwise.
    m_pasteAvailable = pasteSlot != nullptr;
    ConnectTarget();
}

void ZClipboardManager::ClearTarget()
{
    // A target is unwired even when an action has gone meanwhile: its
    // connections are known by handle, so a target that is destroyed later
    // never leaves a dangling pointer or a live connection behind.
    if (!m_target)
        return;
    // Has to precede clearing m_target, since DisconnectTarget returns at once without a target.
    DisconnectTarget();
    m_target = nullptr;
    m_copyAvailableSignal.clear();
    m_cutAvailableSignal.clear();
    m_cutSlot.clear();
    m_copySlot.clear();
    m_pasteSlot.clear();
}

bool ZClipboardManager::IsCutEnabled() const
{
    return m_cutAction && !m_cutSlot.isNull() && m_cutAction->isEnabled();
}

bool ZClipboardManager::IsCopyEnabled() const
{
    return m_copyAction && !m_copySlot.isNull() && m_copyAction->isEnabled();
}

bool ZClipboardManager::IsPasteEnabled() const
{
    return m_pasteAction && !m_pasteSlot.isNull() && m_pasteAction->isEnabled();
}

void ZClipboardManager::SetCutEnabled(bool enabled)
{
    if (m_cutAction)
        m_cutAction->setEnabled(enabled);
}

void ZClipboardManager::SetCopyEnabled(bool enabled)
{
    if (m_copyAction)
        m_copyAction->setEnabled(enabled);
}

void ZClipboardManager::SetPasteEnabled(bool enabled)
{
    if (m_pasteAction)
        m_pasteAction->setEnabled(enabled);
}

// False without a clipboard or data, and also when the format list is empty.
bool ZClipboardManager::ClipboardHasAcceptedFormat() const
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    if (!data)
        return false;
    for (const QString& format : m_formats) {
        if (data->hasFormat(format))
            return true;
    }
    return false;
}

void ZClipboardManager::SlotCopyAvailable(bool isAvailable)
{
    if (!m_copyAction || !m_cutAction)
        return;
    m_copyAction->setEnabled(!m_copySlot.isNull() && isAvailable);
    // A target without a cut signal has Cut follow the copy signal. With one, Cut is left to
    // SlotCutAvailable.
    if (m_cutAvailableSignal.isNull())
        m_cutAction->setEnabled(!m_cutSlot.isNull() && isAvailable);
}

void ZClipboardManager::SlotCutAvailable(bool isAvailable)
{
    if (!m_copyAction || !m_cutAction)
        return;
    m_cutAction->setEnabled(!m_cutSlot.isNull() && isAvailable);
}

void ZClipboardManager::SlotClipboardChanged(QClipboard::Mode mode)
{
    if (mode == QClipboard::Clipboard)
        UpdatePasteAction();
}

void ZClipboardManager::SlotTargetDestroyed(QObject* object)
{
    Q_UNUSED(object);
    // The target is already being destroyed here. ClearTarget tests the pointer but calls nothing
    // on it, and disconnects by handle.
    ClearTarget();
}

void ZClipboardManager::SlotPasteAvailable(bool isAvailable)
{
    // Remembered so that a later clipboard change can be combined with it in UpdatePasteAction.
    m_pasteAvailable = isAvailable;
    if (m_pasteAction)
        m_pasteAction->setEnabled(isAvailable && ClipboardHasAcceptedFormat());
}

void ZClipboardManager::SlotActionDeleted(QObject* object)
{
    // Separate tests, because one action may fill several roles. Afterwards SetTarget ignores
    // calls until SetActions supplies the missing action.
    if (object == m_cutAction)
        m_cutAction = nullptr;
    if (object == m_copyAction)
        m_copyAction = nullptr;
    if (object == m_pasteAction)
        m_pasteAction = nullptr;
}

void ZClipboardManager::UpdatePasteAction()
{
    if (m_pasteAction)
        m_pasteAction->setEnabled(ClipboardHasAcceptedFormat() && m_pasteAvailable && !m_pasteSlot.isNull());
}

void ZClipboardManager::Keep(const QMetaObject::Connection& connection)
{
    // connect() returns an invalid handle when it fails, for example when a signature names no
    // existing slot; such a handle is not stored.
    if (connection)
        m_targetConnections.append(connection);
}

void ZClipboardManager::ConnectTarget()
{
    // DisconnectTarget has disabled Paste and changing the target emits no clipboard signal, so
    // the state is worked out here.
    UpdatePasteAction();
    Keep(connect(m_target, &QObject::destroyed, this, &ZClipboardManager::SlotTargetDestroyed));
    Keep(connect(m_target, m_copyAvailableSignal.constData(), this, SLOT(SlotCopyAvailable(bool))));
    if (!m_cutSlot.isNull())
        Keep(connect(m_cutAction, SIGNAL(triggered()), m_target, m_cutSlot.constData()));
    if (!m_copySlot.isNull())
        Keep(connect(m_copyAction, SIGNAL(triggered()), m_target, m_copySlot.constData()));
    if (!m_pasteSlot.isNull())
        Keep(connect(m_pasteAction, SIGNAL(triggered()), m_target, m_pasteSlot.constData()));
    if (!m_pasteAvailableSignal.isNull())
        Keep(connect(m_target, m_pasteAvailableSignal.constData(), this, SLOT(SlotPasteAvailable(bool))));
    if (!m_cutAvailableSignal.isNull())
        Keep(connect(m_target, m_cutAvailableSignal.constData(), this, SLOT(SlotCutAvailable(bool))));
}

void ZClipboardManager::DisconnectTarget()
{
    if (!m_target)
        return;
    for (const QMetaObject::Connection& connection : qAsConst(m_targetConnections))
        disconnect(connection);
    m_targetConnections.clear();
    // Without a target the actions would trigger nothing, so they are disabled. The setters
    // tolerate an action that has gone.
    SetCutEnabled(false);
    SetCopyEnabled(false);
    SetPasteEnabled(false);
}
