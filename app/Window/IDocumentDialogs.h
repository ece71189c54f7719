#pragma once

#include <QString>

// The questions the main window's document commands ask: the file choosers
// and the save-changes question. The program's shows Qt's file dialogs and
// the game's own question; tests answer at once. GUI thread.
class IDocumentDialogs
{
public:
    virtual ~IDocumentDialogs() = default;

    // The chosen file, or empty when the chooser was cancelled.
    virtual QString GetOpenFileName(const QString& caption, const QString& folder, const QString& filter) = 0;
    virtual QString GetSaveFileName(const QString& caption, const QString& folder, const QString& filter) = 0;
    // The save-changes question (the new-activity texts when asked for a new
    // game): 1 save, 0 discard, -1 cancel.
    virtual int AskSaveChanges(bool newActivity) = 0;
};
