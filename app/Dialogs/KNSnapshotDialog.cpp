/*
 * Opens the snapshot journal. The constructor completes the seams, lends them to the data object
 * that the QML creates during loading, then sets the texts on the loaded dialog and forwards its
 * deletion signal. Saving, printing and copying happen in that data object, which GetData finds by
 * its object name.
 */
#include "Dialogs/KNSnapshotDialog.h"

#include "Dialogs/KNDialogResources.h"
#include "Dialogs/KNSnapshotDialogData.h"
#include "Dialogs/KNWarningBox.h"

#include <QQmlEngine>
#include <QQuickItem>

namespace {

struct Tooltip
{
    const char* property;
    int textId;
};

// The names must match the QML's properties: setProperty on an undeclared name only adds a dynamic
// property, and the text would not appear.
const Tooltip kTexts[] = {
    {"saveSnapshotTooltip", 10040},
    {"printSnapshotTooltip", 10041},
    {"copySnapshotTooltip", 10042},
    {"deleteSnapshotTooltip", 10043},
    {"previousSnapshotTooltip", 10045},
    {"nextSnapshotTooltip", 10044},
    {"title", 10039},
    {"emptyJournal", 10046},
};

} // namespace

KNSnapshotDialog::KNSnapshotDialog(QQmlEngine* engine, QWidget* owner, const KNJournalSeams& seams)
    : ZAppDialog(engine, owner), m_seams(seams)
{
    static const int registered =
        qmlRegisterType<KNSnapshotDialogData>("com.Kinetra.SnapshotData", 1, 0, "SnapshotData");
    (void)registered;
    // Filled in before the QML loads, because the data object copies the seams in its constructor
    // and would miss a later change. The lambda captures the engine and owner, not the dialog.
    if (!m_seams.showWarning) {
        m_seams.showWarning = [engine, owner](const QString& title, const QString& message) {
            KNWarningBox box(title, message, engine, owner);
            box.exec();
        };
    }
    KNSnapshotDialogData::SetSeamsForNewInstances(&m_seams);
    setSource(QUrl(KNDialogResources::SourceUrl(QStringLiteral("KNSnapshotDialog.qml"))));
    KNSnapshotDialogData::SetSeamsForNewInstances(nullptr);

    if (QObject* dialog = FindQmlDialog()) {
        for (const Tooltip& text : kTexts)
            dialog->setProperty(text.property, KNDialogResources::Text(text.textId));
        ScaleQmlFontSizes();
        // The signal is declared in QML and has no C++ member to point to, hence the string-based
        // connection; it triggers this class's own signal directly.
        connect(dialog, SIGNAL(updateSnapshotCount()), this, SIGNAL(UpdateSnapshotCount()));
        if (QObject* prompt = dialog->findChild<QObject*>(QStringLiteral("confirmDeletePrompt"))) {
            prompt->setProperty("confirmText", KNDialogResources::Text(10043));
            prompt->setProperty("cancelText", KNDialogResources::Text(5014));
            ScaleQmlChildProperty("confirmDeletePrompt", "menuItemFontSize");
        }
    }
    ConnectQmlDialogSignals();
}

KNSnapshotDialog::~KNSnapshotDialog() = default;

KNSnapshotDialogData* KNSnapshotDialog::GetData() const
{
    QQuickItem* root = rootObject();
    return root ? root->findChild<KNSnapshotDialogData*>(QStringLiteral("snapshotData")) : nullptr;
}
