// The main window's share menu: the players' runs as comma-separated text,
// and the game handed to Emberpad or Orrery.
#include "Window/MainWindow.h"

#include "Foundation/ZResourceManager.h"
#include "Foundation/ZSettings.h"
#include "Game/KNProductExports.h"
#include "Game/KNProductHandover.h"
#include "Window/IWindowDialogs.h"
#include "Window/IWindowGame.h"
#include "Window/KNToolBar.h"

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

} // namespace

// Builds the hand-over to Orrery and Emberpad and connects the share actions. Each function given
// in the seams is used in place of the product's own. The toolbar must exist by now.
void MainWindow::SetUpShare()
{
    const KNShareSeams& share = m_seams.share;
    KNProductLocator locator(share.productList);
    // A copy, so moving it into the hand-over below leaves the seams intact.
    KNProductHandover::OrreryExport exportOrrery = share.exportOrrery;
    if (!exportOrrery) {
        exportOrrery = [](const QString& path, QString* error) {
            return KNProductExports::ExportOrreryFile(path, error);
        };
    }
    KNProductHandover::EmberpadExport exportEmberpad = share.exportEmberpad;
    if (!exportEmberpad) {
        // Reads m_game when the export runs, not when it is set up, so a game set later is the one
        // exported. Without a game a null id is passed.
        exportEmberpad = [this](const QString& path, const QString& title, QString* error) {
            return KNProductExports::ExportEmberpadWorkbook(m_game ? m_game->ProfileMeasurementId() : QUuid(),
                                                            path, title, error);
        };
    }
    // The window is the parent and so deletes the hand-over, which keeps the captured this from
    // outliving the window.
    m_handover = new KNProductHandover(locator, std::move(exportOrrery), std::move(exportEmberpad), this);
    m_handover->SetStarter(share.startProduct);
    m_handover->SetExportRoot(share.exportRoot);
    connect(m_handover, &KNProductHandover::QuitExperiment, this, &MainWindow::QuitAfterHandover);

    // Asked once: a product installed while the game runs shows at the next start.
    QString program;
    // Only whether the program was found matters here; the path written to program is not used.
    m_toolBar->GetOpenInOrreryAction()->setEnabled(locator.FindOrreryProgram(program));
    m_toolBar->GetOpenInEmberpadAction()->setEnabled(locator.FindEmberpadProgram(program));
    connect(m_toolBar->GetExportDataAction(), &QAction::triggered, this, &MainWindow::SlotExportData);
    connect(m_toolBar->GetOpenInEmberpadAction(), &QAction::triggered, this,
            &MainWindow::SlotShareKinetraAsFlint);
    connect(m_toolBar->GetOpenInOrreryAction(), &QAction::triggered, this,
            &MainWindow::SlotShareKinetraAsOrrery);
}

// Starts in the folder shared with the document commands. An empty result means the player
// cancelled.
QString MainWindow::ChooseSaveFile(const QString& caption, const QString& filter)
{
    const QString folder = GetSaveFolder();
    if (m_seams.share.chooseSaveFile)
        return m_seams.share.chooseSaveFile(caption, folder, filter);
    return QFileDialog::getSaveFileName(this, caption, folder, filter);
}

void MainWindow::SlotExportData()
{
    // A game without runs would give a file of headings alone.
    if (!m_game || !m_game->HasRunsToExport()) {
        // The string tables have no text for this.
        m_dialogs->ShowWarning(Text(kExportDataText),
                               QStringLiteral("There are no recorded runs to export."));
        return;
    }
    QString path = ChooseSaveFile(Text(kExportDataText), QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    // A name like runs becomes runs.csv, while runs.CSV stays as it is.
    if (!path.endsWith(kCsvEnding, Qt::CaseInsensitive))
        path += kCsvEnding;
    // The same setting that Open and Save use, so their choosers start here next. The extra slash
    // does no harm, as GetSaveFolder cleans the path.
    ZSettings().setValue(kSaveToFolder, QFileInfo(path).absolutePath() + QLatin1Char('/'));
    QString error;
    // The game is tested again because the chooser runs its own event loop and things can change
    // meanwhile.
    if (!m_game || !m_game->ExportCsv(path, &error))
        m_dialogs->ShowWarning(Text(kErrorText), error);
}

void MainWindow::SlotShareKinetraAsFlint()
{
    if (m_seams.share.confirmSaveChanges && !m_seams.share.confirmSaveChanges())
        return;
    // The save question has been answered: once Emberpad runs the program
    // ends without another. A hand-over that fails leaves Quit asking.
    m_handoverWithoutAsking = true;
    const QString name = m_seams.share.documentName ? m_seams.share.documentName() : QString();
    const bool started = m_handover->OpenInEmberpad(name, Text(kGraphTitleText));
    if (!started) {
        m_handoverWithoutAsking = false;
        m_dialogs->ShowWarning(Text(kErrorText), m_handover->GetLastError());
    }
}

// Asks nothing beforehand and does not touch m_handoverWithoutAsking. While that is false, the
// quit goes through close() and so through the save question.
void MainWindow::SlotShareKinetraAsOrrery()
{
    const QString name = m_seams.share.documentName ? m_seams.share.documentName() : QString();
    if (!m_handover->OpenInOrrery(name))
        m_dialogs->ShowWarning(Text(kErrorText), m_handover->GetLastError());
}

// Runs on the hand-over's quit signal. A quit function from the seams replaces both ways of ending
// and is told whether to ask.
void MainWindow::QuitAfterHandover()
{
    const bool withoutAsking = m_handoverWithoutAsking;
    if (m_seams.share.quit) {
        m_seams.share.quit(withoutAsking);
        return;
    }
    // close() leads to closeEvent, where the player can still cancel and keep the window open.
    if (withoutAsking)
        QCoreApplication::quit();
    else
        close();
}
