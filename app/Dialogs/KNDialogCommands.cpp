/*
 * Runs the game's dialogs for the main window. Each command builds its dialog on the stack, hands
 * it to Run, which blocks until it is answered, and turns the result code into its own answer. Run
 * also decides whether ForceCloseDialogs can end the dialog. The sensor warning can lead on to the
 * wireless chooser, which in turn can lead on to an error box.
 */
#include "Dialogs/KNDialogCommands.h"

#include "Dialogs/IKNWirelessLink.h"
#include "Dialogs/KNAboutDialog.h"
#include "Dialogs/KNDialogResources.h"
#include "Dialogs/KNHighScores.h"
#include "Dialogs/KNLanguagePicker.h"
#include "Dialogs/KNMessageBox.h"
#include "Dialogs/KNNameInput.h"
#include "Dialogs/KNSaveWarningBox.h"
#include "Dialogs/KNSensorWarningDialog.h"
#include "Dialogs/KNSkytetherDialog.h"
#include "Dialogs/KNSnapshotDialog.h"
#include "Dialogs/KNWarningBox.h"
#include "Foundation/Settings/ZSettings.h"

KNDialogCommands::KNDialogCommands(QQmlEngine* engine, QWidget* owner, IKNWirelessLink& link)
    : m_engine(engine), m_owner(owner), m_link(link)
{
}

int KNDialogCommands::Run(ZAppDialog& dialog, bool joinForceClose)
{
    QMetaObject::Connection joined;
    // The dialog is the connection's context, so the link also ends if the dialog is destroyed.
    if (joinForceClose)
        joined =
            connect(this, &KNDialogCommands::ForceCloseDialogs, &dialog, [&dialog] { dialog.ForceClose(); });
    const int result = dialog.exec();
    // Without a join this is an empty connection, and disconnecting it does nothing.
    disconnect(joined);
    return result;
}

void KNDialogCommands::ShowWarning(const QString& title, const QString& message)
{
    KNWarningBox box(title, message, m_engine, m_owner);
    Run(box);
}

bool KNDialogCommands::AskQuestion(const QString& title, const QString& message)
{
    KNMessageBox box(title, message, KNDialogResources::Text(5015), KNDialogResources::Text(5016), m_engine,
                     m_owner);
    // Closing the box in another way counts as No, since only 1 is Yes.
    return Run(box, false) == 1;
}

void KNDialogCommands::ShowJournal(const std::function<void()>& snapshotDeleted)
{
    KNSnapshotDialog dialog(m_engine, m_owner, m_journalSeams);
    // An empty function is not connected, because calling one throws. The connection ends with the
    // dialog.
    if (snapshotDeleted)
        connect(&dialog, &KNSnapshotDialog::UpdateSnapshotCount, &dialog, snapshotDeleted);
    Run(dialog);
}

bool KNDialogCommands::ShowHighScores(const QMultiMap<double, QString>& scores)
{
    KNHighScores dialog(scores, m_engine, m_owner);
    return Run(dialog) == KNHighScores::kResetResult;
}

bool KNDialogCommands::AskNewUserName(const QStringList& namesInUse, QString* name)
{
    KNNameInput dialog(QString(), namesInUse, m_engine, m_owner);
    if (Run(dialog) != 1 || dialog.GetName().isEmpty())
        return false;
    *name = dialog.GetName();
    return true;
}

bool KNDialogCommands::AskRenameUser(const QString& currentName, const QStringList& namesInUse, QString* name)
{
    KNNameInput dialog(currentName, namesInUse, m_engine, m_owner);
    // OK with the name unchanged counts as no rename, and *name is left untouched.
    if (Run(dialog) != 1 || dialog.GetName().isEmpty() || dialog.GetName() == currentName)
        return false;
    *name = dialog.GetName();
    return true;
}

bool KNDialogCommands::PickLanguage()
{
    KNLanguagePicker dialog(m_engine, m_owner);
    if (Run(dialog) != 1)
        return false;
    ZSettings settings;
    settings.setValue(QStringLiteral("Language"),
                      KNLanguagePicker::AbbreviationOf(dialog.GetChosenLanguageIndex()));
    return true;
}

void KNDialogCommands::ShowAbout(const QString& version)
{
    KNAboutDialog dialog(version, m_engine, m_owner);
    Run(dialog);
}

int KNDialogCommands::AskSaveChanges(bool newActivity)
{
    KNSaveWarningBox dialog(KNDialogResources::Text(newActivity ? 11023 : 10025),
                            KNDialogResources::Text(newActivity ? 11024 : 10026), m_engine, m_owner);
    // Not joined to ForceCloseDialogs: the question stays open until the player answers.
    return Run(dialog, false);
}

int KNDialogCommands::ShowWirelessChooser()
{
    // The inner block destroys the chooser before the error box opens; -1 is only a starting value
    // that Run overwrites.
    int result = -1;
    {
        KNSkytetherDialog chooser(m_link, m_engine, m_owner);
        result = Run(chooser, false);
    }
    if (result == KNSkytetherDialog::kFailedResult) {
        KNWarningBox box(QString(), KNDialogResources::Text(10087), m_engine, m_owner);
        Run(box, false);
    }
    // Comes after the error box, so the scan is stopped only once that box is closed.
    m_link.StopScan();
    return result;
}

int KNDialogCommands::ShowSensorWarning(const QUuid& measurementId, const QString& title,
                                        const QString& message, bool joinForceClose)
{
    // exec runs an event loop, so another warning can be requested while one is open. The second
    // is dropped with -1, the same value a forced close gives.
    if (m_sensorWarningOpen)
        return -1;
    m_sensorWarningOpen = true;
    int result = -1;
    {
        KNSensorWarningDialog dialog(measurementId, true, message, title, m_engine, m_owner);
        result = Run(dialog, joinForceClose);
    }
    // Cleared before the chooser opens, so a new sensor warning can appear while the player is
    // choosing.
    m_sensorWarningOpen = false;
    // The chooser's own result is not passed on; the caller gets the warning's answer.
    if (result == KNSensorWarningDialog::kChooseWirelessResult)
        ShowWirelessChooser();
    return result;
}
