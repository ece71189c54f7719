#pragma once

#include "Window/IDocumentDialogs.h"

#include <QPointer>

class QQmlEngine;
class QWidget;

// The document commands' questions as the program asks them: Qt's file
// dialogs over the window, the game's save-changes box on the window's
// engine and a question box about a read-only file. GUI thread.
class KNDocumentDialogs : public IDocumentDialogs
{
public:
    // The engine and the owner outlive this object.
    KNDocumentDialogs(QQmlEngine* engine, QWidget* owner);

    QString GetOpenFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString GetSaveFileName(const QString& caption, const QString& folder, const QString& filter) override;
    int AskSaveChanges(bool newActivity) override;
    bool AskReplaceReadOnly(const QString& path) override;

private:
    QQmlEngine* m_engine;
    QPointer<QWidget> m_owner;
};
