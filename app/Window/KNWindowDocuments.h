#pragma once

#include <QPointer>
#include <QString>

#include <memory>

class IDocumentDialogs;
class IDocumentExports;
class KNDocumentManager;
class MainWindow;
class QCloseEvent;
struct KNWindowSeams;

// The main window's document commands: New, Open, Save, Save As (a game, or
// an export for ".emb2" and ".orr"), Quit and closing the window, each
// after the save question; the window's title naming the game's file; the
// folder every file chooser offers. It works on the window it was made for
// and reaches documents through the window's seams and the document
// manager. GUI thread.
class KNWindowDocuments
{
public:
    // The setting under which saving a document and sharing remember the
    // folder last saved into.
    static inline const QString kSaveToFolder = QStringLiteral("SaveToFolder");

    // window and seams outlive this.
    KNWindowDocuments(MainWindow& window, const KNWindowSeams& seams);
    ~KNWindowDocuments();
    KNWindowDocuments(const KNWindowDocuments&) = delete;
    KNWindowDocuments& operator=(const KNWindowDocuments&) = delete;

    // The folder every file chooser offers: "SaveToFolder" while that folder
    // exists, else the documents folder (made when missing), else the home
    // folder; always with a trailing separator.
    static QString GetSaveFolder();
    // Remembers the folder of a chosen file for the next file chooser.
    static void RememberSaveFolder(const QString& file);

    // The toolbar's document actions trigger the window's commands, and
    // their keys work wherever the window has the keyboard.
    void ConnectCommands();

    void SetDocumentManager(KNDocumentManager* manager) { m_documentManager = manager; }
    KNDocumentManager* GetDocumentManager() const { return m_documentManager.data(); }
    // The manager's quit request goes to the window's Quit, and the manager
    // is given the game controller.
    void AttachDocumentManager();
    void SetDocumentExports(IDocumentExports* exports) { m_exports = exports; }
    IDocumentExports* GetDocumentExports() const { return m_exports; }
    void SetQuitWithoutAsking(bool quit) { m_quitWithoutAsking = quit; }
    bool IsQuitWithoutAsking() const { return m_quitWithoutAsking; }

    // The title names the file ("Untitled.kn" for a new game) and the
    // program, with Qt's mark of unsaved changes.
    void SetDocumentFile(const QString& path);
    void UpdateTitle();

    // Asks to save a modified game: true when the command may go on (saved,
    // discarded, or nothing to save), false when cancelled or the save
    // failed. A run being recorded is stopped first.
    bool ConfirmSaveChanges(bool newActivity);
    // A new game after the save question; false when the player cancelled.
    bool NewExperiment();
    void OpenExperiment();
    bool SaveExperiment();
    bool SaveAsExperiment();
    // Leaves the program unless the save question is cancelled.
    void QuitExperiment();
    bool OpenExperimentFile(const QString& path);
    // Whether the window may close now.
    bool MayClose();

private:
    IDocumentDialogs& DocumentDialogs();
    bool SaveDocumentFile(const QString& path);
    // Save As's exports; a failure is shown.
    bool ExportFile(const QString& path, bool workbook);

    MainWindow& m_window;
    const KNWindowSeams& m_seams;
    QPointer<KNDocumentManager> m_documentManager;
    IDocumentExports* m_exports = nullptr;
    std::shared_ptr<IDocumentDialogs> m_documentDialogs;
    bool m_quitWithoutAsking = false;
};
