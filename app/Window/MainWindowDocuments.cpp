// The main window's document commands: New, Open, Save, Save As, Quit,
// closing the window and the save question before each.
#include "Window/MainWindow.h"

#include "Document/KNDocumentManager.h"
#include "Foundation/ZResourceManager.h"
#include "Foundation/ZSettings.h"
#include "Game/KNController.h"
#include "Game/KNProductExports.h"
#include "Window/IDocumentDialogs.h"
#include "Window/IDocumentExports.h"
#include "Window/IWindowDialogs.h"
#include "Window/IWindowGame.h"
#include "Window/KNControllerLink.h"
#include "Window/KNDocumentDialogs.h"
#include "Window/KNToolBar.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The ending of a path decides how Save As writes it: .emb2 and .orr are exported, and a path with
// another ending or none is saved as a .kn document. Comparisons ignore case, so RUN.KN counts as
// .kn.
const QString kDocumentEnding = QStringLiteral(".kn");
const QString kWorkbookEnding = QStringLiteral(".emb2");
const QString kOrreryEnding = QStringLiteral(".orr");

// The save question's answers.
constexpr int kSave = 1;
// ConfirmSaveChanges tells just these two answers apart. Another value, such as 0, lets the
// command go on without saving.
constexpr int kCancel = -1;

// Looks a text up by its id and gives the English fallback when the table has nothing usable, so
// captions and filters are not left blank.
QString DocumentText(int id, const QString& fallback)
{
    const QString text = ZResourceManager::GetInstance().GetString(id);
    // The conditional binds more loosely than ||, so either test picks the fallback.
    return text.isEmpty() || text == QLatin1String(ZResourceManager::kBadResourceId) ? fallback : text;
}

} // namespace

// Stores the folder that GetSaveFolder offers next time: /home/a/run.kn leaves /home/a. Open and
// both saves call it before touching the file, so the folder is remembered even if the file then
// fails.
void MainWindow::RememberSaveFolder(const QString& file)
{
    ZSettings settings;
    settings.setValue(kSaveToFolder, QFileInfo(file).absolutePath());
}

// An empty path stands for a new document and shows a placeholder name. The window's file path is
// therefore no proof that a file exists; SlotSaveExperiment asks the document manager instead.
void MainWindow::SetDocumentFile(const QString& path)
{
    setWindowFilePath(path.isEmpty() ? DocumentText(11002, QStringLiteral("Untitled.kn")) : path);
    UpdateTitle();
}

void MainWindow::UpdateTitle()
{
    // The file's name, Qt's mark of unsaved changes and the program, joined
    // as the language joins a document's name and its qualifier.
    const QString program = DocumentText(11000, QStringLiteral("Kinetra"));
    // Both arguments go to one arg call, which replaces the markers in a single pass. A file named
    // 50%2.kn keeps its name, where two chained calls would put the program's name into it.
    const QString joined = DocumentText(10069, QStringLiteral("%1 - %2"));
    setWindowTitle(joined.arg(QFileInfo(windowFilePath()).fileName() + QStringLiteral("[*]"), program));
    // Set after the title, because Qt shows the mark at the title's [*] and warns if a modified
    // window has none. Without a game the window counts as unmodified.
    setWindowModified(m_game && m_game->IsModified());
}

// Call it once: these connections are not unique, so a second call would run each command twice
// per click.
void MainWindow::ConnectDocumentCommands()
{
    // The menu's keys work wherever the window has the keyboard.
    addActions({m_toolBar->GetNewAction(), m_toolBar->GetOpenAction(), m_toolBar->GetSaveAction(),
                m_toolBar->GetSaveAsAction(), m_toolBar->GetQuitAction()});
    connect(m_toolBar->GetNewAction(), &QAction::triggered, this, &MainWindow::NewExperiment);
    connect(m_toolBar->GetOpenAction(), &QAction::triggered, this, &MainWindow::OpenExperiment);
    // The signal drops the bool that both save slots return. ConfirmSaveChanges is the caller that
    // needs it.
    connect(m_toolBar->GetSaveAction(), &QAction::triggered, this, &MainWindow::SlotSaveExperiment);
    connect(m_toolBar->GetSaveAsAction(), &QAction::triggered, this, &MainWindow::SlotSaveAsExperiment);
    connect(m_toolBar->GetQuitAction(), &QAction::triggered, this, &MainWindow::QuitExperiment);
}

// Before the first show the manager is only stored. A null manager is allowed, since
// AttachDocumentManager then returns at once.
void MainWindow::SetDocumentManager(KNDocumentManager* manager)
{
    m_documentManager = manager;
    // A manager given after the first show is attached at once.
    if (!m_firstShow)
        AttachDocumentManager();
}

KNDocumentManager* MainWindow::GetDocumentManager() const
{
    return m_documentManager.data();
}

void MainWindow::AttachDocumentManager()
{
    if (!m_documentManager)
        return;
    // The connection is unique so that attaching the same manager again does not make one request
    // quit twice.
    connect(m_documentManager.data(), &KNDocumentManager::QuitExperiment, this, &MainWindow::QuitExperiment,
            Qt::UniqueConnection);
    // Only a game that also implements KNControllerLink has a controller to hand over. With
    // another game, or none, the cast gives null and the manager's controller is left alone.
    if (auto* link = dynamic_cast<KNControllerLink*>(m_game.get()))
        m_documentManager->SetController(&link->GetController());
}

// Makes the dialogs at first use, preferring those from the seams, and keeps them. A seam changed
// after that first call has no effect.
IDocumentDialogs& MainWindow::DocumentDialogs()
{
    if (!m_documentDialogs)
        m_documentDialogs = m_seams.documentDialogs ? m_seams.documentDialogs
                                                    : std::make_shared<KNDocumentDialogs>(m_engine, this);
    return *m_documentDialogs;
}

// Tries the remembered folder, then the documents folder, then the home folder, and returns the
// first usable one with native separators and one at its end.
QString MainWindow::GetSaveFolder()
{
    // A file chooser given a folder that is not there starts wherever the
    // toolkit pleases (Open in the working folder, Save As in the home
    // folder): every chooser is given one that is.
    const auto withSeparator = [](const QString& folder) {
        // cleanPath drops a trailing separator except at the root. So /home/a/ is cut and gets its
        // separator back, while / already ends with one and must not become //.
        const QString clean = QDir::toNativeSeparators(QDir::cleanPath(folder));
        return clean.endsWith(QDir::separator()) ? clean : clean + QDir::separator();
    };
    const QString remembered = ZSettings().value(kSaveToFolder).toString();
    // The remembered folder may have been deleted or unmounted since it was stored.
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return withSeparator(QFileInfo(remembered).absoluteFilePath());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // mkpath also succeeds when the folder is already there, so this both checks and creates it.
    if (!documents.isEmpty() && QDir().mkpath(documents))
        return withSeparator(documents);
    return withSeparator(QDir::homePath());
}

// Returns true when the caller may go on and drop the current document. New, Open, Quit and
// closeEvent call it before they change anything.
bool MainWindow::ConfirmSaveChanges(bool newActivity)
{
    if (!m_game)
        return true;
    // Releasing Record stops the run the way the player's own click does:
    // the run keeps what it holds, is named and scored, and the toolbar
    // comes back, whatever the answer to the question below.
    QAction* record = m_game->GetAction(IWindowGame::RecordAction);
    // Done before IsModified is asked, so that the answer takes in the run that has just ended.
    if (record && record->isChecked())
        record->setChecked(false);
    if (!m_game->IsModified())
        return true;
    const int answer = DocumentDialogs().AskSaveChanges(newActivity);
    // The save's own result is passed on: a cancelled file chooser or a failed write stops the
    // caller, and the changes stay.
    if (answer == kSave)
        return SlotSaveExperiment();
    return answer != kCancel;
}

// Asks first, then replaces the document and resets the title. The start check is started only if
// its timer id is -1, so a running one is not doubled.
void MainWindow::NewExperiment()
{
    if (!ConfirmSaveChanges(true))
        return;
    if (m_documentManager)
        m_documentManager->NewDocument();
    SetDocumentFile(QString());
    if (m_startCheckTimer == -1)
        StartStartCheck(kStartCheckMs);
}

// The save question comes before the file chooser. Cancelling the chooser leaves the current
// document as it is, even if the player chose not to save.
void MainWindow::OpenExperiment()
{
    if (!ConfirmSaveChanges(false))
        return;
    const QString path = DocumentDialogs().GetOpenFileName(
        DocumentText(10020, QStringLiteral("Open Experiment")), GetSaveFolder(),
        DocumentText(11003, QStringLiteral("Kinetra Files (*.kn)")));
    if (path.isEmpty())
        return;
    RememberSaveFolder(path);
    DoOpenExperimentFile(path);
}

// Saves to the manager's current file. Without a path it becomes Save As, which returns false if
// there is no manager.
bool MainWindow::SlotSaveExperiment()
{
    QString path = m_documentManager ? m_documentManager->CurrentFilePath() : QString();
    if (path.isEmpty())
        return SlotSaveAsExperiment();
    if (!path.endsWith(kDocumentEnding, Qt::CaseInsensitive))
        path += kDocumentEnding;
    RememberSaveFolder(path);
    return SaveDocumentFile(path);
}

// The ending of the returned path picks the format, not the filter selected in the chooser. False
// means cancelled or failed.
bool MainWindow::SlotSaveAsExperiment()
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
    if (path.endsWith(kWorkbookEnding, Qt::CaseInsensitive))
        return ExportFile(path, true);
    if (path.endsWith(kOrreryEnding, Qt::CaseInsensitive))
        return ExportFile(path, false);
    // A name such as notes.txt becomes notes.txt.kn.
    if (!path.endsWith(kDocumentEnding, Qt::CaseInsensitive))
        path += kDocumentEnding;
    return SaveDocumentFile(path);
}

// Writes a copy for another program through m_exports if set, else through KNProductExports. It
// never calls SetDocumentFile, so the title keeps naming the document.
bool MainWindow::ExportFile(const QString& path, bool workbook)
{
    ShowProgress(false, QString(), QString());
    const QString title = DocumentText(11038, QStringLiteral("Graph 1"));
    bool written = false;
    QString error;
    if (m_exports) {
        written =
            workbook ? m_exports->ExportEmberpadWorkbook(path, title) : m_exports->ExportOrreryFile(path);
    } else if (workbook) {
        written = KNProductExports::ExportEmberpadWorkbook(m_game ? m_game->ProfileMeasurementId() : QUuid(),
                                                           path, title, &error);
    } else {
        written = KNProductExports::ExportOrreryFile(path, &error);
    }
    // Closed before a warning can appear, so the message does not share the screen with the
    // progress display.
    CloseProgress();
    if (!written) {
        // The m_exports calls take no error argument, so their failures get this general text.
        if (error.isEmpty())
            error = QStringLiteral("The file could not be written:\n%1").arg(QDir::toNativeSeparators(path));
        m_dialogs->ShowWarning(DocumentText(11022, QStringLiteral("Kinetra Error")), error);
    }
    return written;
}

// Both save commands end here with a path that already has its ending. Without a save function it
// only logs and reports failure.
bool MainWindow::SaveDocumentFile(const QString& path)
{
    if (!m_seams.saveDocument) {
        qWarning() << "No document manager to save" << path;
        return false;
    }
    // The title names the file only once the game is in it.
    const bool saved = m_seams.saveDocument(path);
    // A failed save keeps the old name and only refreshes the unsaved mark.
    if (saved)
        SetDocumentFile(QFileInfo(path).absoluteFilePath());
    else
        UpdateTitle();
    return saved;
}

// Reached from the toolbar action and from the document manager's signal.
void MainWindow::QuitExperiment()
{
    if (!IsQuitWithoutAsking() && !ConfirmSaveChanges(false))
        return;
    if (m_seams.quitApplication)
        m_seams.quitApplication();
    else
        QCoreApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A document being read is not left half-read.
    if (IsOpeningDocument()) {
        event->ignore();
        return;
    }
    // Evaluated from left to right, so the question is put only for a visible window that has not
    // been cleared to quit. Ignoring the event keeps the window open.
    if (!isVisible() || IsQuitWithoutAsking() || ConfirmSaveChanges(false))
        event->accept();
    else
        event->ignore();
}
