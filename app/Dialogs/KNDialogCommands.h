#pragma once

#include "Dialogs/KNJournalSeams.h"

#include <QMultiMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUuid>

#include <functional>

class IKNWirelessLink;
class QQmlEngine;
class QWidget;
class ZAppDialog;

// The main window's commands that go through one of the game's dialogs,
// each opened modally over the owner on the shared engine and answered
// before it returns. ForceCloseDialogs ends whichever of them is open with
// -1 (the window joins its own signal of that name to it). GUI thread.
class KNDialogCommands : public QObject
{
    Q_OBJECT

public:
    // The engine, the owner and the link outlive this object.
    KNDialogCommands(QQmlEngine* engine, QWidget* owner, IKNWirelessLink& link);

    // The high-score table of the current profile (score to name); true
    // when the player confirmed a reset (the caller clears the table).
    bool ShowHighScores(const QMultiMap<double, QString>& scores);
    // A new player's name: true with the name when OK gave a non-empty one.
    bool AskNewUserName(const QStringList& namesInUse, QString* name);
    // A new name for the player `currentName` (empty for the unknown
    // player): true with the name when OK gave a non-empty, different one.
    bool AskRenameUser(const QString& currentName, const QStringList& namesInUse, QString* name);
    // The language of the next start: on OK the setting "Language" becomes
    // the chosen language's abbreviation (empty for an index outside the
    // installed languages); true on OK.
    bool PickLanguage();
    void ShowAbout(const QString& version);
    // The save-changes question: 1 save, 0 discard, -1 cancel.
    int AskSaveChanges(bool newActivity);
    // The wireless chooser; on a failed connection the error box follows.
    // The scan is stopped afterwards in every case. Returns the chooser's
    // result: -1 also after a successful connection.
    int ShowWirelessChooser();
    // The sensor-not-found or lost-connection warning over `measurementId`;
    // its choose-interface answer opens the wireless chooser. `joinForceClose`
    // says whether ForceCloseDialogs ends it (the lost-connection dialog is
    // not ended that way). Returns the warning's result.
    int ShowSensorWarning(const QUuid& measurementId, const QString& title, const QString& message,
                          bool joinForceClose);
    // True while a lost-connection or sensor warning runs (a second request
    // is dropped).
    bool IsSensorWarningOpen() const { return m_sensorWarningOpen; }
    // An error or warning with a single OK.
    void ShowWarning(const QString& title, const QString& message);
    // A yes-or-no question in the game's message box (Yes and No in the
    // language's words): true only for Yes. ForceCloseDialogs leaves it
    // open: the command that asks waits for its answer.
    bool AskQuestion(const QString& title, const QString& message);
    // The journal of snapshots; `snapshotDeleted` runs after each deletion,
    // while the journal is still open.
    void ShowJournal(const std::function<void()>& snapshotDeleted);
    // What the journal saves, prints and copies through; empty members are
    // the program's own.
    void SetJournalSeams(const KNJournalSeams& seams) { m_journalSeams = seams; }

signals:
    void ForceCloseDialogs();

private:
    int Run(ZAppDialog& dialog, bool joinForceClose = true);

    QQmlEngine* m_engine;
    QPointer<QWidget> m_owner;
    IKNWirelessLink& m_link;
    bool m_sensorWarningOpen = false;
    KNJournalSeams m_journalSeams;
};
