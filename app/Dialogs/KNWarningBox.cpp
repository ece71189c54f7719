/*
 * Shows a title and message in a QML dialog. The base constructor receives the source first, so
 * the texts can be set on the dialog found afterwards; if none is found, nothing is set.
 */
#include "Dialogs/KNWarningBox.h"

#include "Dialogs/KNDialogResources.h"

KNWarningBox::KNWarningBox(const QString& title, const QString& message, QQmlEngine* engine, QWidget* owner)
    : ZAppDialog(KNDialogResources::SourceUrl(QStringLiteral("KNWarningDialog.qml")), engine, owner)
{
    if (QObject* dialog = FindQmlDialog()) {
        dialog->setProperty("title", title);
        dialog->setProperty("message", message);
        dialog->setProperty("okButtonText", KNDialogResources::Text(5013));
        dialog->setProperty("cancelButtonText", KNDialogResources::Text(5014));
        dialog->setProperty("cancelButtonVisible", false);
    }
}
