#pragma once

#include "Window/IWindowDialogs.h"

#include <memory>

class IKNWirelessLink;
class KNDialogCommands;
class QQmlEngine;
class QWidget;

// The main window's dialogs as the game's own QML dialogs, opened modally
// over the window on its engine. GUI thread.
class KNGameDialogs : public IWindowDialogs
{
public:
    // The engine and the owner outlive this object. The first form talks to
    // the hardware's wireless side, the second to the link given.
    KNGameDialogs(QQmlEngine* engine, QWidget* owner);
    KNGameDialogs(QQmlEngine* engine, QWidget* owner, std::unique_ptr<IKNWirelessLink> link);
    ~KNGameDialogs() override;

    KNDialogCommands& GetCommands() const { return *m_commands; }

    // The warning opens the wireless chooser itself when asked to, so the
    // window is answered kClosed then.
    int ShowSensorWarning(const QUuid& measurementId, const QString& title, const QString& message,
                          bool closable) override;
    // The chooser shows its own error box on a failed connection, so the
    // window is answered kClosed then.
    int ShowWirelessConnections() override;
    // The picker stores the choice itself; chosenIndex is its place among
    // the installed languages.
    int ShowLanguagePicker(int& chosenIndex) override;
    void ShowAbout() override;
    // A new player when name is empty, otherwise a rename of name.
    int ShowNameInput(const QString& name, const QStringList& takenNames, QString& entered) override;
    int ShowHighScores(const QVector<KNHighScoreTable::Entry>& scores) override;
    void ShowJournal(const std::function<void()>& snapshotDeleted) override;
    void ShowWarning(const QString& title, const QString& message) override;
    bool AskQuestion(const QString& title, const QString& message) override;
    void CloseClosable() override;

private:
    std::unique_ptr<IKNWirelessLink> m_link;
    std::unique_ptr<KNDialogCommands> m_commands;
};
