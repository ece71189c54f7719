/*
 * Shows a progress window for work that blocks the GUI thread. As no event loop runs in that time,
 * exec and SetProgress each handle the pending events themselves.
 */
#include "Dialogs/KNProgressDialog.h"

#include "Dialogs/KNDialogResources.h"

#include <QCoreApplication>
#include <QQuickItem>

KNProgressDialog::KNProgressDialog(const QString& title, const QString& message, QQmlEngine* engine,
                                   QWidget* owner)
    : ZAppDialog(KNDialogResources::SourceUrl(QStringLiteral("KNProgressDialog.qml")), engine, owner)
{
    if (QObject* dialog = FindQmlDialog()) {
        dialog->setProperty("title", title);
        dialog->setProperty("message", message);
    }
}

int KNProgressDialog::exec()
{
    // Without its QML there is nothing to show: an empty window would
    // cover the owner until the work ends.
    if (!IsInitialised()) {
        qWarning("ZAppDialog failed to initialize");
        return -1;
    }
    if (auto* item = qobject_cast<QQuickItem*>(FindQmlDialog()))
        item->setVisible(true);
    show();
    // Without this the window would not be painted before the caller goes on with its work. Timers
    // and queued slots can run here too, so callers must expect that.
    QCoreApplication::processEvents();
    return 1;
}

void KNProgressDialog::SetProgress(float percent)
{
    if (QObject* dialog = FindQmlDialog())
        dialog->setProperty("progressValue", static_cast<double>(percent));
    // Lets the new value reach the screen while the work goes on.
    QCoreApplication::processEvents();
}
