/*
 * Fills one QML dialog in two forms, with and without a Cancel button. The base constructor loads
 * the QML first, so the properties can be set at once; if no dialog is found, they are skipped.
 */
#include "Dialogs/KNMessageBox.h"

#include "Dialogs/KNDialogResources.h"

KNMessageBox::KNMessageBox(const QString& title, const QString& message, const QString& okText,
                           const QString& cancelText, QQmlEngine* engine, QWidget* owner)
    : ZAppDialog(KNDialogResources::SourceUrl(QStringLiteral("KNMessageBox.qml")), engine, owner)
{
    if (QObject* dialog = FindQmlDialog()) {
        dialog->setProperty("title", title);
        dialog->setProperty("message", message);
        dialog->setProperty("okButtonText", okText);
        dialog->setProperty("cancelButtonText", cancelText);
        // Both constructors set the visibility themselves, so neither depends on the default in
        // the QML.
        dialog->setProperty("cancelButtonVisible", true);
    }
}

KNMessageBox::KNMessageBox(const QString& title, const QString& message, const QString& okText,
                           QQmlEngine* engine, QWidget* owner)
    : ZAppDialog(KNDialogResources::SourceUrl(QStringLiteral("KNMessageBox.qml")), engine, owner)
{
    if (QObject* dialog = FindQmlDialog()) {
        dialog->setProperty("title", title);
        dialog->setProperty("message", message);
        dialog->setProperty("okButtonText", okText);
        // The Cancel text is not set here, since the button is hidden.
        dialog->setProperty("cancelButtonVisible", false);
    }
}
