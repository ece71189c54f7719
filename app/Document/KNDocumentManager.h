#pragma once

#include "Documents/ZAppDocumentManager.h"

#include <QPointer>
#include <QString>

#include <memory>

class KNController;
class QLockFile;
class QWidget;

// The game's document manager: the framework's manager in its file mode (one
// staging folder for the run, saved as a zipped ".kn" file), with the game's
// names and texts, the game's document class, the path of the document file
// last opened or saved, and the game controller the hand-over to the other
// products needs. An open checks the file first (a document file whose
// main.xml is there, parses and is a game) and only then lets the framework
// empty the game, so a file that is no game leaves the current one as it was.
// While a document file is the game's (opened or saved), a lock file beside
// it tells other running copies that it is in use: they may neither open it
// nor save over it. The lock of a copy that ended without releasing it is
// taken over. GUI thread.
class KNDocumentManager : public ZAppDocumentManager
{
    Q_OBJECT
public:
    static constexpr int kThumbnailWidth = 208;
    static constexpr int kThumbnailHeight = 156;

    // Sets the framework's shared document settings for the game.
    KNDocumentManager(QWidget* mainWindow, QObject* parent = nullptr);
    ~KNDocumentManager() override;

    // The document file's extension, ".kn".
    static QString Extension();

    // Checks a document file without touching the game: the extension, the
    // container, its "main.xml" (present, within size, parsing, rooted in
    // "KinetraExperiment"). Raises FileException when it is no game.
    static void CheckDocumentFile(const QString& path);
    // The lock file that marks a document file in use: hidden, beside the
    // real file (links followed).
    static QString LockPathFor(const QString& documentPath);
    // The real document file whose lock this manager holds; empty without one.
    QString LockedFilePath() const { return m_lockedPath; }

    ZAppDocument* CreateDocumentObject(const QString& name) override;
    using ZAppDocumentManager::OpenDocument;
    using ZAppDocumentManager::SaveDocument;

    // The controller lives elsewhere; the pointer forgets it when it goes.
    void SetController(KNController* controller);
    KNController* GetController() const;

    QString CurrentFilePath() const { return m_currentFilePath; }
    void SetCurrentFilePath(const QString& path) { m_currentFilePath = path; }

    // After an open that failed: whether the game was left as it was (the
    // file was refused before the framework emptied it); true before any open.
    bool WasGameKeptByFailedOpen() const { return m_gameKept; }

signals:
    // The game was handed to another product, which now runs: the program may quit.
    void QuitExperiment();

public slots:
    // A new game: no current file any more.
    void NewDocument() override;
    bool OpenDocument(QString documentToOpen) override;
    // Saves into the file unless another running copy holds it (FileException
    // InUse); the saved file is then the one this manager holds.
    bool SaveDocument(QString fileSavePath) override;
    // Builds the current game's XML for the selected-document operations.
    void OpenSelectedDocumentIn(QRectF pointOfInterest) override;

private:
    // The lock of the file for this manager: the one it holds, or a new one
    // taken now; null where no lock can be made (a folder that cannot be
    // written). FileException InUse when another copy holds the file.
    std::unique_ptr<QLockFile> TakeLock(const QString& documentPath);
    // Holds the lock from now on (null: none), releasing the earlier one.
    void HoldLock(std::unique_ptr<QLockFile> lock, const QString& documentPath);

    QPointer<KNController> m_controller;
    std::unique_ptr<QLockFile> m_lock;
    QString m_lockedPath;
    QString m_currentFilePath;
    bool m_gameKept = true;
};
