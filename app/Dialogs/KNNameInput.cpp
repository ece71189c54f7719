/*
 * Runs the name dialog and keeps the text that it ends with. The constructor gives the QML a
 * KNNameInputData to ask about names in use, and exec copies the field's text into m_name for
 * GetName.
 */
#include "Dialogs/KNNameInput.h"

#include "Dialogs/KNDialogResources.h"
#include "Dialogs/KNNameInputData.h"

#include <QQmlContext>

KNNameInput::KNNameInput(const QString& initialName, const QStringList& namesInUse, QQmlEngine* engine,
                         QWidget* owner)
    : ZAppDialog(engine, owner), m_data(new KNNameInputData(namesInUse, this))
{
    // The data object must be known before the QML binds to it.
    rootContext()->setContextProperty(QStringLiteral("KNInputNameData"), m_data);
    setSource(QUrl(KNDialogResources::SourceUrl(QStringLiteral("KNNameInputDialog.qml"))));
    ScaleQmlFontSizes();
    ConnectQmlDialogSignals();
    if (QObject* dialog = FindQmlDialog()) {
        // An empty initial name selects text 11009, any other name text 11010.
        dialog->setProperty("title", KNDialogResources::Text(initialName.isEmpty() ? 11009 : 11010));
        dialog->setProperty("userNameExistsText", KNDialogResources::Text(11034));
        dialog->setProperty("okButtonText", KNDialogResources::Text(5013));
        dialog->setProperty("cancelButtonText", KNDialogResources::Text(5014));
        dialog->setProperty("initialText", initialName);
        dialog->setProperty("promptText", KNDialogResources::Text(11011));
    }
}

KNNameInput::~KNNameInput()
{
    // Withdrawn before the data object is deleted with this dialog's other children.
    rootContext()->setContextProperty(QStringLiteral("KNInputNameData"), nullptr);
}

int KNNameInput::exec()
{
    const int result = ZAppDialog::exec();
    // The text is read whatever the result, so a cancelled dialog also changes GetName; callers
    // must check for 1 first.
    if (QObject* dialog = FindQmlDialog())
        m_name = dialog->property("text").toString();
    return result;
}
