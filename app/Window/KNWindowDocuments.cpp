/*
 * Carries out the window's document commands: new, open, save, save as, export, quit and the
 * question about unsaved changes. Commands that would lose the game first pass ConfirmSaveChanges,
 * where false means stop and change nothing more. Reading and writing go through the functions in
 * the seams, while the document manager knows the current path. The window's file path serves the
 * title alone, so each finished or failed operation ends in SetDocumentFile or UpdateTitle.
 * Several steps go back through the window's own slots instead of calling the methods here
 * directly.
 */
#include "Window/KNWindowDocuments.h"

#include "Document/KNDocumentManager.h"
#include "Foundation/Settings/ZResourceManager.h"
#include "Foundation/Settings/ZSettings.h"
#include "Game/KNController.h"
#include "Game/KNProductExports.h"
#include "Window/IDocumentDialogs.h"
#include "Window/IDocumentExports.h"
#include "Window/IWindowDialogs.h"
#include "Window/IWindowGame.h"
#include "Window/KNControllerLink.h"
#include "Window/KNDocumentDialogs.h"
#include "Window/KNToolBar.h"
#include "Window/KNWindowSeams.h"
#include "Window/MainWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Save As chooses the writer by these endings, compared without regard to case.
const QString kDocumentEnding = QStringLiteral(".kn");
const QString kWorkbookEnding = QStringLiteral(".emb2");
const QString kOrreryEnding = QStringLiteral(".orr");

// The save question's answers.
constexpr int kSave = 1;
// An answer that is neither of these two means going on without saving.
constexpr int kCancel = -1;

QString DocumentText(int id, const QString& fallback)
{
    // The resource manager marks an unknown number with kBadResourceId instead of failing; that
    // and an empty text both give way to the fallback, so a title or filter is never blank.
    const QString text = ZResourceManager::GetInstance().GetString(id);
    return text.isEmpty() || text == QLatin1String(ZResourceManager::kBadResourceId) ? fallback : text;
}

} // namespace

KNWindowDocuments::KNWindowDocuments(MainWindow& window, const KNWindowSeams& seams)
    : m_window(window), m_seams(seams)
{
}

KNWindowDocuments::~KNWindowDocuments() = default;

void KNWindowDocuments::RememberSaveFolder(const QString& file)
{
    ZSettings settings;
    // Stores the folder alone, as an absolute path, so it still holds when the working folder
    // changes.
    settings.setValue(kSaveToFolder, QFileInfo(file).absolutePath());
}

QString KNWindowDocuments::GetSaveFolder()
{
    // A file chooser given a folder that is not there starts wherever the
    // toolkit pleases (Open in the working folder, Save As in the home
    // folder): every chooser is given one that is.
    const auto withSeparator = [](const QString& folder) {
        // The ending separator marks the path as a folder. A root such as "/" already has one and
        // is not given a second.
        const QString clean = QDir::toNativeSeparators(QDir::cleanPath(folder));
        return clean.endsWith(QDir::separator()) ? clean : clean + QDir::separator();
    };
    const QString remembered = ZSettings().value(kSaveToFolder).toString();
    // The remembered folder may have been deleted or be on a drive that is gone, so it counts only
    // while it exists. Next comes the documents folder, created if need be, and last the home
    // folder.
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return withSeparator(QFileInfo(remembered).absoluteFilePath());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir().mkpath(documents))
        return withSeparator(documents);
    return withSeparator(QDir::homePath());
}

void KNWindowDocuments::SetDocumentFile(const QString& path)
{
    // An empty path means a game not saved yet. The placeholder name is for show: SaveExperiment
    // asks the document manager for the path, so it does not write to "Untitled.kn" by mistake.
    // The path is set before UpdateTitle, which reads it back.
    m_window.setWindowFilePath(path.isEmpty() ? DocumentText(11002, QStringLiteral("Untitled.kn")) : path);
    UpdateTitle();
}

void KNWindowDocuments::UpdateTitle()
{
    // The file's name, Qt's mark of unsaved changes and the program, joined
    // as the language joins a document's name and its qualifier.
    const QString program = DocumentText(11000, QStringLiteral("Kinetra"));
    const QString joined = DocumentText(10069, QStringLiteral("%1 - %2"));
    // Both parts go in with one arg call, so a file name holding "%2" stays as it is. "run.kn"
    // gives "run.kn[*] - Kinetra" with the fallback texts.
    m_window.setWindowTitle(
        joined.arg(QFileInfo(m_window.windowFilePath()).fileName() + QStringLiteral("[*]"), program));
    IWindowGame* game = m_window.GetGame();
    // Comes after the title, because Qt shows the modified state at the "[*]" in it. Without a
    // game nothing counts as unsaved.
    m_window.setWindowModified(game && game->IsModified());
}

void KNWindowDocuments::ConnectCommands()
{
    KNToolBar* toolBar = m_window.GetToolBar();
    // The menu's keys work wherever the window has the keyboard.
    m_window.addActions({toolBar->GetNewAction(), toolBar->GetOpenAction(), toolBar->GetSaveAction(),
                         toolBar->GetSaveAsAction(), toolBar->GetQuitAction()});
    QObject::connect(toolBar->GetNewAction(), &QAction::triggered, &m_window, &MainWindow::NewExperiment);
    QObject::connect(toolBar->GetOpenAction(), &QAction::triggered, &m_window, &MainWindow::OpenExperiment);
    QObject::connect(toolBar->GetSaveAction(), &QAction::triggered, &m_window,
                     &MainWindow::SlotSaveExperiment);
    QObject::connect(toolBar->GetSaveAsAction(), &QAction::triggered, &m_window,
                     &MainWindow::SlotSaveAsExperiment);
    QObject::connect(toolBar->GetQuitAction(), &QAction::triggered, &m_window, &MainWindow::QuitExperiment);
}

void KNWindowDocuments::AttachDocumentManager()
{
    if (!m_documentManager)
        return;
    // The unique connection lets this be called again, for instance after the game changes,
    // without one request quitting twice.
    QObject::connect(m_documentManager.data(), &KNDocumentManager::QuitExperiment, &m_window,
                     &MainWindow::QuitExperiment, Qt::UniqueConnection);
    // Only a game that is a KNControllerLink has a controller to hand over; with another the
    // manager's controller is left alone.
    if (auto* link = dynamic_cast<KNControllerLink*>(m_window.GetGame()))
        m_documentManager->SetController(&link->GetController());
}

IDocumentDialogs& KNWindowDocuments::DocumentDialogs()
{
    // Made on first use and then kept; dialogs given through the seams take precedence over the
    // QML ones.
    if (!m_documentDialogs)
        m_documentDialogs = m_seams.documentDialogs
                                ? m_seams.documentDialogs
                                : std::make_shared<KNDocumentDialogs>(m_window.GetQmlEngine(), &m_window);
    return *m_documentDialogs;
}

bool KNWindowDocuments::ConfirmSaveChanges(bool newActivity)
{
    IWindowGame* game = m_window.GetGame();
    if (!game)
        return true;
    // Releasing Record stops the run the way the player's own click does:
    // the run keeps what it holds, is named and scored, and the toolbar
    // comes back, whatever the answer to the question below.
    QAction* record = game->GetAction(IWindowGame::RecordAction);
    if (record && record->isChecked())
        record->setChecked(false);
    // Asked only after the run has stopped, so that whatever stopping it adds to the game counts
    // as a change too.
    if (!game->IsModified())
        return true;
    const int answer = DocumentDialogs().AskSaveChanges(newActivity);
    // The save's own result decides: if it fails, or the player cancels its file chooser, the
    // caller stops and the game stays.
    if (answer == kSave)
        return m_window.SlotSaveExperiment();
    return answer != kCancel;
}

bool KNWindowDocuments::NewExperiment()
{
    if (!ConfirmSaveChanges(true))
        return false;
    if (m_documentManager)
        m_documentManager->NewDocument();
    // The title is reset after the manager has started the new document, so the modified mark is
    // read from the new game.
    SetDocumentFile(QString());
    return true;
}

void KNWindowDocuments::OpenExperiment()
{
    if (!ConfirmSaveChanges(false))
        return;
    const QString path = DocumentDialogs().GetOpenFileName(
        DocumentText(10020, QStringLiteral("Open Experiment")), GetSaveFolder(),
        DocumentText(11003, QStringLiteral("Kinetra Files (*.kn)")));
    if (path.isEmpty())
        return;
    // Remembered before the file is read, so the next chooser starts here even if opening fails.
    RememberSaveFolder(path);
    m_window.DoOpenExperimentFile(path);
}

bool KNWindowDocuments::SaveExperiment()
{
    // No manager or no path yet means there is no file to write to, so the player is asked for
    // one.
    QString path = m_documentManager ? m_documentManager->CurrentFilePath() : QString();
    if (path.isEmpty())
        return m_window.SlotSaveAsExperiment();
    // The ending is added, not exchanged: "run" becomes "run.kn" and "run.txt" becomes
    // "run.txt.kn", while "run.KN" stays.
    if (!path.endsWith(kDocumentEnding, Qt::CaseInsensitive))
        path += kDocumentEnding;
    RememberSaveFolder(path);
    return SaveDocumentFile(path);
}

bool KNWindowDocuments::SaveAsExperiment()
{
    if (!m_documentManager)
        return false;
    QString path = DocumentDialogs().GetSaveFileName(
        DocumentText(10021, QStringLiteral("Save Experiment As")), GetSaveFolder(),
        DocumentText(11001,
                     QStringLiteral("Kinetra Files (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)")));
    if (path.isEmpty())
        return false;
    RememberSaveFolder(path);
    // The export endings are checked before ".kn" is added; otherwise "run.orr" would be saved as
    // a document named "run.orr.kn". An export does not become the current document, so the title
    // keeps its file.
    if (path.endsWith(kWorkbookEnding, Qt::CaseInsensitive))
        return ExportFile(path, true);
    if (path.endsWith(kOrreryEnding, Qt::CaseInsensitive))
        return ExportFile(path, false);
    if (!path.endsWith(kDocumentEnding, Qt::CaseInsensitive))
        path += kDocumentEnding;
    return SaveDocumentFile(path);
}

bool KNWindowDocuments::ExportFile(const QString& path, bool workbook)
{
    m_window.ShowProgress(false, QString(), QString());
    const QString title = DocumentText(11038, QStringLiteral("Graph 1"));
    bool written = false;
    QString error;
    if (m_exports) {
        // Exports set on this object replace the program's writers. They give no reason for a
        // failure, so error stays empty and the general message below is used.
        written =
            workbook ? m_exports->ExportEmberpadWorkbook(path, title) : m_exports->ExportOrreryFile(path);
    } else if (workbook) {
        IWindowGame* game = m_window.GetGame();
        // Without a game the workbook is asked for with a null measurement id.
        written = KNProductExports::ExportEmberpadWorkbook(game ? game->ProfileMeasurementId() : QUuid(),
                                                           path, title, &error);
    } else {
        written = KNProductExports::ExportOrreryFile(path, &error);
    }
    // Closed before any error is shown, so the progress display is not in the way of the message.
    m_window.CloseProgress();
    if (!written) {
        if (error.isEmpty())
            error = QStringLiteral("The file could not be written:\n%1").arg(QDir::toNativeSeparators(path));
        m_window.ShowMessage(DocumentText(11022, QStringLiteral("Kinetra Error")), error);
    }
    return written;
}

bool KNWindowDocuments::SaveDocumentFile(const QString& path)
{
    if (!m_seams.saveDocument) {
        qWarning() << "No document manager to save" << path;
        return false;
    }
    // The title names the file only once the game is in it.
    const bool saved = m_seams.saveDocument(path);
    // A failed save keeps the old name and only refreshes the mark of unsaved changes.
    if (saved)
        SetDocumentFile(QFileInfo(path).absoluteFilePath());
    else
        UpdateTitle();
    return saved;
}

bool KNWindowDocuments::OpenExperimentFile(const QString& path)
{
    if (!m_seams.openDocument) {
        qWarning() << "No document manager to open" << path;
        return false;
    }
    // The seam's answer alone does not tell whether the old game survived; the manager does.
    // Without a manager the old name is kept.
    if (!m_seams.openDocument(path)) {
        // A file that failed once the game had been emptied leaves a new
        // game in its place; any other failure leaves the game and its file.
        if (m_documentManager && !m_documentManager->WasGameKeptByFailedOpen())
            SetDocumentFile(QString());
        else
            UpdateTitle();
        return false;
    }
    SetDocumentFile(QFileInfo(path).absoluteFilePath());
    return true;
}

void KNWindowDocuments::QuitExperiment()
{
    // The order matters: when quitting without asking, ConfirmSaveChanges is not called at all, so
    // it neither asks nor releases Record.
    if (!m_window.IsQuitWithoutAsking() && !ConfirmSaveChanges(false))
        return;
    if (m_seams.quitApplication)
        m_seams.quitApplication();
    else
        QCoreApplication::quit();
}

bool KNWindowDocuments::MayClose()
{
    // A document being read is not left half-read.
    if (m_window.IsOpeningDocument())
        return false;
    // Evaluated from left to right: a window that is hidden, or told to quit without asking,
    // closes with no question and without stopping a run. Otherwise the player's answer, or the
    // result of the save, decides.
    return !m_window.isVisible() || m_window.IsQuitWithoutAsking() || ConfirmSaveChanges(false);
}
