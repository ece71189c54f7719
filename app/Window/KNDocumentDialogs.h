#pragma once

#include "Window/IDocumentDialogs.h"

#include <QPointer>

class QQmlEngine;
class QWidget;

// The document commands' questions as the program asks them: Qt's file
// dialogs over the window and the game's save-changes box on the window's
// engine. GUI thread.
class KNDocumentDialogs : public IDocumentDialogs
{
public:
    // The engine and the owner outlive this object.
    KNDocumentDialogs(QQmlEngine* engine, QWidget* owner);

    QString GetOpenFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString GetSaveFileName(const QString& caption, const QString& folder, const QString& filter) override;
    int AskSaveChanges(bool newActivity) override;

private:
    QQmlEngine* m_engine;
    QPointer<QWidget> m_owner;
};
