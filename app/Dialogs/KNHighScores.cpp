/*
 * Shows the score table by handing a KNHighScoresData to the QML and then setting the dialog's
 * texts. The context property comes before the source, because the QML may look it up while it
 * loads.
 */
#include "Dialogs/KNHighScores.h"

#include "Dialogs/KNDialogResources.h"
#include "Dialogs/KNHighScoresData.h"

#include <QQmlContext>
#include <QQuickItem>

KNHighScores::KNHighScores(const QMultiMap<double, QString>& scores, QQmlEngine* engine, QWidget* owner)
    : ZAppDialog(engine, owner), m_data(new KNHighScoresData(scores, this))
{
    rootContext()->setContextProperty(QStringLiteral("KNHighScoresData"), m_data);
    setSource(QUrl(KNDialogResources::SourceUrl(QStringLiteral("KNHighScoresDialog.qml"))));
    ScaleQmlFontSizes();
    ConnectQmlDialogSignals();
    QObject* dialog = FindQmlDialog();
    if (!dialog)
        return;
    dialog->setProperty("resetButtonText", KNDialogResources::Text(11017));
    dialog->setProperty("title", KNDialogResources::Text(11014));
    // Found by its objectName; without it the table still works and only these two texts stay
    // unset.
    if (QObject* prompt = dialog->findChild<QObject*>(QStringLiteral("confirmResetPrompt"))) {
        prompt->setProperty("confirmText", KNDialogResources::Text(11018));
        prompt->setProperty("cancelText", KNDialogResources::Text(5014));
    }
}

KNHighScores::~KNHighScores()
{
    // The data object is a child of this dialog and is deleted later, in the QObject destructor,
    // so the QML's reference goes first.
    rootContext()->setContextProperty(QStringLiteral("KNHighScoresData"), nullptr);
}
