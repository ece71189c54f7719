#pragma once

#include <QByteArray>
#include <QClipboard>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QStringList>

class QAction;

// The process-wide broker between the application's Cut, Copy and Paste
// actions and the object that has the editing focus (the target). The target
// names its slots and availability signals as Qt signature strings (made with
// SIGNAL() and SLOT()); the manager wires the actions' triggered() to those
// slots and keeps the actions enabled in step with the target's selection and
// with the clipboard's contents, limited to the formats the target can paste.
// Without all three actions every target is ignored. The manager removes only
// the connections it made itself. GUI thread only.
class ZClipboardManager : public QObject
{
    Q_OBJECT

public:
    // Created on first use, without a parent.
    static ZClipboardManager* Instance();
    static void DestroyInstance();

    // Each action may be null; a destroyed action is forgotten.
    void SetActions(QAction* cut, QAction* copy, QAction* paste);

    // Makes the object the target, replacing the previous one. Ignored unless
    // all three actions exist and target and copyAvailableSignal are given;
    // every other string may be null. The strings are copied.
    void SetTarget(QObject* target, const QStringList& formats, const char* copyAvailableSignal,
                   const char* cutSlot, const char* copySlot, const char* pasteSlot,
                   const char* pasteAvailableSignal = nullptr, const char* cutAvailableSignal = nullptr);
    // Unwires and forgets the target; the formats, the paste-available signal
    // and the last paste availability stay.
    void ClearTarget();

    QObject* GetTarget() const { return m_target; }
    QStringList GetFormats() const { return m_formats; }

    bool IsCutEnabled() const;
    bool IsCopyEnabled() const;
    bool IsPasteEnabled() const;
    void SetCutEnabled(bool enabled);
    void SetCopyEnabled(bool enabled);
    void SetPasteEnabled(bool enabled);

    // Whether the clipboard (standard mode) holds one of the target's formats.
    bool ClipboardHasAcceptedFormat() const;

protected slots:
    void SlotCopyAvailable(bool isAvailable);
    void SlotCutAvailable(bool isAvailable);
    void SlotClipboardChanged(QClipboard::Mode mode);
    void SlotTargetDestroyed(QObject* object);
    void SlotPasteAvailable(bool isAvailable);
    void SlotActionDeleted(QObject* object);

private:
    ZClipboardManager() = default;
    ~ZClipboardManager() override;
    Q_DISABLE_COPY(ZClipboardManager)

    bool HasAllActions() const { return m_cutAction && m_copyAction && m_pasteAction; }
    void ConnectTarget();
    void DisconnectTarget();
    // Paste enabled = accepted format on the clipboard, paste available and a paste slot.
    void UpdatePasteAction();
    // Keeps the handle so that DisconnectTarget removes exactly this connection.
    void Keep(const QMetaObject::Connection& connection);

    QObject* m_target = nullptr;
    QStringList m_formats;
    QByteArray m_copyAvailableSignal;
    QByteArray m_cutAvailableSignal;
    QByteArray m_cutSlot;
    QByteArray m_copySlot;
    QByteArray m_pasteSlot;
    QByteArray m_pasteAvailableSignal;
    bool m_pasteAvailable = false;
    QAction* m_cutAction = nullptr;
    QAction* m_copyAction = nullptr;
    QAction* m_pasteAction = nullptr;
    QMetaObject::Connection m_clipboardConnection;
    QList<QMetaObject::Connection> m_targetConnections;

    static ZClipboardManager* s_instance;
};
