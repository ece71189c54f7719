/*
 * Loads the About box's QML through ZAppDialog, then writes the string-table texts into the
 * properties of the QML dialog.
 */
#include "Dialogs/KNAboutDialog.h"

#include "Dialogs/KNDialogResources.h"

KNAboutDialog::KNAboutDialog(const QString& version, QQmlEngine* engine, QWidget* owner)
    : ZAppDialog(KNDialogResources::SourceUrl(QStringLiteral("KNAboutDialog.qml")), engine, owner)
{
    // Without a QML dialog the texts are skipped. The arg calls put the name and version into the
    // table's texts.
    if (QObject* dialog = FindQmlDialog()) {
        const QString application = KNDialogResources::Text(11000);
        dialog->setProperty("title", KNDialogResources::Text(10052).arg(application));
        dialog->setProperty("applicationName", application);
        dialog->setProperty("versionText", KNDialogResources::Text(10054).arg(version));
        dialog->setProperty("companyText", KNDialogResources::Text(10055));
    }
}
