#pragma once

#include "Foundation/Xml/ISavable.h"

#include <QString>

struct ProgressCounter;
class QGraphicsTextItem;
class QMenu;
class QSignalMapper;

// The application's workspace as the framework sees it: the main window
// implements it and receives the progress of long operations, which it shows
// in its progress dialog. GUI thread.
class IWorkspace : public ISavable
{
public:
    // A task of counter.total steps begins (nested inside the current step).
    virtual void BeginProgressTask(const ProgressCounter& counter) = 0;
    // The task has ended.
    virtual void EndProgressTask(const ProgressCounter& counter) = 0;
    // One more step is done; throws ProgressCancelException when the user cancelled.
    virtual void ProgressStepDone(const ProgressCounter& counter) = 0;

    // The document manager's calls around opening, saving and new documents.
    // Shows the progress dialog (with a cancel button when cancellable).
    virtual void ShowProgress(bool cancellable, const QString& title, const QString& text) = 0;
    virtual void CloseProgress() = 0;
    // The busy overlay over the whole main window while a progress dialog is
    // up; a workspace without an overlay leaves these empty.
    virtual void ShowBusyOverlay() {}
    virtual void HideBusyOverlay() {}
    // A new document exists: the application fills it with its default
    // experiment (its default settings).
    virtual void NewDocumentCreated() = 0;
    // Before the live experiment is emptied for another document: the
    // application forgets the connection state of its sensors.
    virtual void PrepareForReset() = 0;
    // The live experiment has been emptied: the application resets its activity.
    virtual void ResetDone() = 0;

    // Whether a document is being opened just now; work that would mark the
    // document modified holds back while it is.
    virtual bool IsOpeningDocument() const { return false; }
    // Whether the workspace is rendering a snapshot of its view just now.
    virtual bool IsTakingSnapshot() const { return false; }

    // Before a text item's context menu shows: the workspace may add entries
    // to the item's default menu, among them characters mapped to their code
    // points through the item's mapper. Adds nothing by default.
    virtual void FillTextItemContextMenu(QGraphicsTextItem* item, QMenu* menu, QSignalMapper* characterMapper)
    {
        Q_UNUSED(item);
        Q_UNUSED(menu);
        Q_UNUSED(characterMapper);
    }
};
