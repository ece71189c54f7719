/*
 * Writes the recorded runs to a CSV file and hands the game over to Emberpad or Orrery. SetUp must
 * run before either hand-over command, because both use m_handover without checking it. Where the
 * export seams, the file chooser seam or the quit seam are empty, the code here falls back to the
 * program's own way. A started product comes back through the QuitExperiment signal to
 * QuitAfterHandover, where the flag set by ShareAsEmberpad decides how the program ends.
 */
#include "Window/KNWindowShare.h"

#include "Foundation/Settings/ZResourceManager.h"
#include "Foundation/Settings/ZSettings.h"
#include "Game/KNProductExports.h"
#include "Game/KNProductHandover.h"
#include "Window/IWindowDialogs.h"
#include "Window/IWindowGame.h"
#include "Window/KNShareSeams.h"
#include "Window/KNToolBar.h"
#include "Window/KNWindowDocuments.h"
#include "Window/MainWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

constexpr int kExportDataText = 11035;
constexpr int kGraphTitleText = 11038;
constexpr int kErrorText = 10107;
const QString kCsvEnding = QStringLiteral(".csv");

QString ShareText(int id)
{
    return ZResourceManager::GetInstance().GetString(id);
}

} // namespace

KNWindowShare::KNWindowShare(MainWindow& window, const KNShareSeams& seams) : m_window(window), m_seams(seams)
{
}

KNWindowShare::~KNWindowShare() = default;

void KNWindowShare::SetUp()
{
    KNProductLocator locator(m_seams.productList);
    KNProductHandover::OrreryExport exportOrrery = m_seams.exportOrrery;
    // An empty std::function throws when called, so the hand-over is given the program's own
    // export instead.
    if (!exportOrrery) {
        exportOrrery = [](const QString& path, QString* error) {
            return KNProductExports::ExportOrreryFile(path, error);
        };
    }
    KNProductHandover::EmberpadExport exportEmberpad = m_seams.exportEmberpad;
    if (!exportEmberpad) {
        // The game is looked up when the export runs, not now, so a game made after SetUp is the
        // one exported. Without a game the export gets a null measurement id.
        MainWindow* window = &m_window;
        exportEmberpad = [window](const QString& path, const QString& title, QString* error) {
            IWindowGame* game = window->GetGame();
            return KNProductExports::ExportEmberpadWorkbook(game ? game->ProfileMeasurementId() : QUuid(),
                                                            path, title, error);
        };
    }
    // The window owns the hand-over as its parent, which is why nothing here deletes it.
    m_handover =
        new KNProductHandover(locator, std::move(exportOrrery), std::move(exportEmberpad), &m_window);
    m_handover->SetStarter(m_seams.startProduct);
    m_handover->SetExportRoot(m_seams.exportRoot);
    connect(m_handover, &KNProductHandover::QuitExperiment, this, &KNWindowShare::QuitAfterHandover);

    // Asked once: a product installed while the game runs shows at the next start.
    KNToolBar* toolBar = m_window.GetToolBar();
    // Only the yes or no of each search counts here; what the search writes into this string is
    // not used.
    QString program;
    toolBar->GetOpenInOrreryAction()->setEnabled(locator.FindOrreryProgram(program));
    toolBar->GetOpenInEmberpadAction()->setEnabled(locator.FindEmberpadProgram(program));
    connect(toolBar->GetExportDataAction(), &QAction::triggered, &m_window, &MainWindow::SlotExportData);
    connect(toolBar->GetOpenInEmberpadAction(), &QAction::triggered, &m_window,
            &MainWindow::SlotShareKinetraAsFlint);
    connect(toolBar->GetOpenInOrreryAction(), &QAction::triggered, &m_window,
            &MainWindow::SlotShareKinetraAsOrrery);
}

QString KNWindowShare::ChooseSaveFile(const QString& caption, const QString& filter)
{
    const QString folder = KNWindowDocuments::GetSaveFolder();
    if (m_seams.chooseSaveFile)
        return m_seams.chooseSaveFile(caption, folder, filter);
    return QFileDialog::getSaveFileName(&m_window, caption, folder, filter);
}

void KNWindowShare::ExportData()
{
    IWindowGame* game = m_window.GetGame();
    IWindowDialogs& dialogs = m_window.GetDialogs();
    // A game without runs would give a file of headings alone.
    if (!game || !game->HasRunsToExport()) {
        // The string tables have no text for this.
        dialogs.ShowWarning(ShareText(kExportDataText),
                            QStringLiteral("There are no recorded runs to export."));
        return;
    }
    // A cancelled chooser gives an empty path, which ends the command without a message.
    QString path = ChooseSaveFile(ShareText(kExportDataText), QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    // "runs" becomes "runs.csv" and "runs.txt" becomes "runs.txt.csv", while "runs.CSV" stays as
    // it is.
    if (!path.endsWith(kCsvEnding, Qt::CaseInsensitive))
        path += kCsvEnding;
    // Stored before the export, so the folder is remembered even when writing the file fails. For
    // "/data/lab/runs.csv" the setting becomes "/data/lab/".
    ZSettings().setValue(KNWindowDocuments::kSaveToFolder, QFileInfo(path).absolutePath() + QLatin1Char('/'));
    QString error;
    if (!game->ExportCsv(path, &error))
        dialogs.ShowWarning(ShareText(kErrorText), error);
}

void KNWindowShare::ShareAsEmberpad()
{
    // Without a confirmSaveChanges seam the hand-over goes ahead unasked; a false answer stops it
    // before anything is exported.
    if (m_seams.confirmSaveChanges && !m_seams.confirmSaveChanges())
        return;
    // The save question has been answered: once Emberpad runs the program
    // ends without another. A hand-over that fails leaves Quit asking.
    m_handoverWithoutAsking = true;
    const QString name = m_seams.documentName ? m_seams.documentName() : QString();
    // The flag is already set at this point, so a QuitExperiment sent from inside this call finds
    // it.
    const bool started = m_handover->OpenInEmberpad(name, ShareText(kGraphTitleText));
    if (!started) {
        m_handoverWithoutAsking = false;
        m_window.GetDialogs().ShowWarning(ShareText(kErrorText), m_handover->GetLastError());
    }
}

// No save question comes first and the flag is not touched, so after a plain Orrery hand-over the
// program ends through the window's close.
void KNWindowShare::ShareAsOrrery()
{
    const QString name = m_seams.documentName ? m_seams.documentName() : QString();
    if (!m_handover->OpenInOrrery(name))
        m_window.GetDialogs().ShowWarning(ShareText(kErrorText), m_handover->GetLastError());
}

void KNWindowShare::QuitAfterHandover()
{
    const bool withoutAsking = m_handoverWithoutAsking;
    // A quit seam takes over the ending completely and is told whether the save question has
    // already been answered.
    if (m_seams.quit) {
        m_seams.quit(withoutAsking);
        return;
    }
    // close() sends the window a close event, which it can refuse; quit() is kept for the case
    // where the question was already answered.
    if (withoutAsking)
        QCoreApplication::quit();
    else
        m_window.close();
}
