/*
 * Asks the document questions with modal dialogs over the owner window, each call blocking until
 * its dialog ends.
 */
#include "Window/KNDocumentDialogs.h"

#include "Dialogs/KNDialogResources.h"
#include "Dialogs/KNSaveWarningBox.h"

#include <QFileDialog>

KNDocumentDialogs::KNDocumentDialogs(QQmlEngine* engine, QWidget* owner) : m_engine(engine), m_owner(owner) {}

QString KNDocumentDialogs::GetOpenFileName(const QString& caption, const QString& folder,
                                           const QString& filter)
{
    return QFileDialog::getOpenFileName(m_owner, caption, folder, filter);
}

QString KNDocumentDialogs::GetSaveFileName(const QString& caption, const QString& folder,
                                           const QString& filter)
{
    return QFileDialog::getSaveFileName(m_owner, caption, folder, filter);
}

int KNDocumentDialogs::AskSaveChanges(bool newActivity)
{
    // Both texts switch together on newActivity: 11023 with 11024, or 10025 with 10026. The box's
    // result is returned unchanged, so its codes must match the interface's.
    KNSaveWarningBox box(KNDialogResources::Text(newActivity ? 11023 : 10025),
                         KNDialogResources::Text(newActivity ? 11024 : 10026), m_engine, m_owner);
    return box.exec();
}
