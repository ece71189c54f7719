#pragma once

#include "Documents/ZAppDocumentManager.h"

#include <QPointer>
#include <QString>

class KNController;
class QWidget;

// The game's document manager: the framework's manager in its file mode (one
// staging folder for the run, saved as a zipped ".kn" file), with the game's
// names and texts, the game's document class, the path of the document file
// last opened or saved, and the game controller the hand-over to the other
// products needs. An open checks the file first (a document file whose
// main.xml is there, parses and is a game) and only then lets the framework
// empty the game, so a file that is no game leaves the current one as it was.
// GUI thread.
class KNDocumentManager : public ZAppDocumentManager
{
    Q_OBJECT
public:
    static constexpr int kThumbnailWidth = 208;
    static constexpr int kThumbnailHeight = 156;

    // Sets the framework's shared document settings for the game.
    KNDocumentManager(QWidget* mainWindow, QObject* parent = nullptr);

    // The document file's extension, ".kn".
    static QString Extension();

    // Checks a document file without touching the game: the extension, the
    // container, its "main.xml" (present, within size, parsing, rooted in
    // "KinetraExperiment"). Raises FileException when it is no game.
    static void CheckDocumentFile(const QString& path);

    ZAppDocument* CreateDocumentObject(const QString& name) override;
    using ZAppDocumentManager::OpenDocument;

    // The controller lives elsewhere; the pointer forgets it when it goes.
    void SetController(KNController* controller);
    KNController* GetController() const;

    QString CurrentFilePath() const { return m_currentFilePath; }
    void SetCurrentFilePath(const QString& path) { m_currentFilePath = path; }

    // After an open that failed: whether the game was left as it was (the
    // file was refused before the framework emptied it).
    bool WasGameKeptByFailedOpen() const { return m_gameKept; }

signals:
    // The game was handed to another product, which now runs: the program may quit.
    void QuitExperiment();

public slots:
    // A new game: no current file any more.
    void NewDocument() override;
    bool OpenDocument(QString documentToOpen) override;
    // Builds the current game's XML for the selected-document operations.
    void OpenSelectedDocumentIn(QRectF pointOfInterest) override;

private:
    QPointer<KNController> m_controller;
    QString m_currentFilePath;
    bool m_gameKept = false;
};
