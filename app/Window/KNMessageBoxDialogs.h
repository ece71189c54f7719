#pragma once

#include "Window/IWindowDialogs.h"

#include <QList>
#include <QPointer>

class QMessageBox;
class QWidget;

// The main window's dialogs as plain message boxes over the window, until
// the game's own dialogs take their place. GUI thread.
class KNMessageBoxDialogs : public IWindowDialogs
{
public:
    explicit KNMessageBoxDialogs(QWidget* owner);
    ~KNMessageBoxDialogs() override;

    int ShowSensorWarning(const QUuid& measurementId, const QString& title, const QString& message,
                          bool closable) override;
    // There is no wireless device list yet: logs and answers kClosed.
    int ShowWirelessConnections() override;
    // There is no language picker yet: logs and answers kClosed.
    int ShowLanguagePicker(int& chosenIndex) override;
    void ShowAbout() override;
    // A line input over the window.
    int ShowNameInput(const QString& name, const QStringList& takenNames, QString& entered) override;
    // The scores as lines of a message box.
    int ShowHighScores(const QVector<KNHighScoreTable::Entry>& scores) override;
    // There is no journal dialog yet: logs.
    void ShowJournal() override;
    void ShowWarning(const QString& title, const QString& message) override;
    void CloseClosable() override;

private:
    int Run(QMessageBox& box, bool closable);

    QPointer<QWidget> m_owner;
    QList<QPointer<QMessageBox>> m_closable;
};
