/*
 * Asks whether to save changes, with the caller's title and message and fixed texts for the three
 * buttons. The texts are set once the base constructor has loaded the QML, and skipped if it has
 * no dialog.
 */
#include "Dialogs/KNSaveWarningBox.h"

#include "Dialogs/KNDialogResources.h"

KNSaveWarningBox::KNSaveWarningBox(const QString& title, const QString& message, QQmlEngine* engine,
                                   QWidget* owner)
    : ZAppDialog(KNDialogResources::SourceUrl(QStringLiteral("KNSaveWarningDialog.qml")), engine, owner)
{
    if (QObject* dialog = FindQmlDialog()) {
        dialog->setProperty("title", title);
        dialog->setProperty("message", message);
        dialog->setProperty("cancelText", KNDialogResources::Text(5014));
        dialog->setProperty("discardText", KNDialogResources::Text(10028));
        dialog->setProperty("saveText", KNDialogResources::Text(10027));
    }
}
