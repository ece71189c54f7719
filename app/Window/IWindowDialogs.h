#pragma once

#include "Game/KNHighScoreTable.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>

// Opens the modal dialogs the main window needs. Each call returns when its
// dialog has ended, with the dialog's result. The program's opener shows the
// game's dialogs; tests answer at once. GUI thread.
class IWindowDialogs
{
public:
    // The result of a dialog closed without a choice (close button, Escape,
    // forced close).
    static constexpr int kClosed = -1;
    static constexpr int kAccepted = 1;
    // The sensor warning's result when the user wants to pick a wireless device.
    static constexpr int kChooseWireless = 123409825;
    // The wireless dialog's result when the connection failed, and the
    // high-score dialog's when the player reset the table.
    static constexpr int kConnectionFailed = 12344321;
    static constexpr int kResetHighScores = 12344321;

    virtual ~IWindowDialogs() = default;

    // The motion-sensor warning (sensor not found, or connection lost) for
    // the measurement, with its button to pick a wireless device. A dialog
    // opened with closable ends when CloseClosable runs.
    virtual int ShowSensorWarning(const QUuid& measurementId, const QString& title, const QString& message,
                                  bool closable) = 0;
    // The wireless device list (scan and connect).
    virtual int ShowWirelessConnections() = 0;
    // The language picker; on kAccepted chosenIndex is the index of the
    // chosen language among the available ones.
    virtual int ShowLanguagePicker(int& chosenIndex) = 0;
    virtual void ShowAbout() = 0;
    // The player-name input, starting from name, with the names already
    // taken; on kAccepted entered holds the name typed.
    virtual int ShowNameInput(const QString& name, const QStringList& takenNames, QString& entered) = 0;
    // The high scores of the current profile, highest first.
    virtual int ShowHighScores(const QVector<KNHighScoreTable::Entry>& scores) = 0;
    // The journal of snapshots; `snapshotDeleted` runs after each deletion
    // the player makes in it, while it is open.
    virtual void ShowJournal(const std::function<void()>& snapshotDeleted) = 0;
    // A warning with one OK button.
    virtual void ShowWarning(const QString& title, const QString& message) = 0;
    // A question with a yes and a no button: true for yes; no, the close
    // button, Escape and a forced close all answer false.
    virtual bool AskQuestion(const QString& title, const QString& message) = 0;
    // Ends every open dialog that was opened closable, with kClosed.
    virtual void CloseClosable() = 0;
};
