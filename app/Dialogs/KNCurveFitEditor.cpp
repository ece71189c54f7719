/*
 * Ties one KNCurveFitEditorData to the editor's QML as a context property, and ends the dialog
 * when that data reports its fit gone.
 */
#include "Dialogs/KNCurveFitEditor.h"

#include "Dialogs/KNCurveFitEditorData.h"
#include "Dialogs/KNDialogResources.h"

#include <QQmlContext>

KNCurveFitEditor::KNCurveFitEditor(ICurveFitControls& controls, QQmlEngine* engine, QWidget* owner)
    : ZAppDialog(engine, owner), m_data(new KNCurveFitEditorData(&controls, this))
{
    // Set before the source loads, because the QML looks this name up while it is being created.
    rootContext()->setContextProperty(QStringLiteral("KNCurveFitEditorData"), m_data);
    setSource(QUrl(KNDialogResources::SourceUrl(QStringLiteral("KNCurveFitEditorDialog.qml"))));
    ScaleQmlFontSizes();
    ConnectQmlDialogSignals();
    // A fit deleted under the editor (its run deleted, a new game) ends it.
    connect(m_data, &KNCurveFitEditorData::Changed, this, [this] {
        // Changed also comes for ordinary edits, hence the test for a missing fit.
        if (!m_data->HasFit() && IsExecuting())
            done(-1);
    });
    if (QObject* dialog = FindQmlDialog()) {
        dialog->setProperty("title", tr("Curve Fit"));
        dialog->setProperty("closeText", tr("Close"));
    }
}

KNCurveFitEditor::~KNCurveFitEditor()
{
    // The QML lets go of the data while it still exists; m_data is deleted later, as this dialog's
    // child.
    rootContext()->setContextProperty(QStringLiteral("KNCurveFitEditorData"), nullptr);
}
