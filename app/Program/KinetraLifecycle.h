#pragma once

#include "Program/KinetraCommandLine.h"
#include "Program/KinetraStartupSeams.h"

#include <QElapsedTimer>
#include <QString>
#include <QVector>

#include <memory>

class FileException;
class ICommonResourceRegistry;
class KNDocumentManager;
class KinetraDocumentExperiment;
class IFileOperations;
class IMonotonicClock;
class IStandardFolders;
class IStatusBroadcaster;
class MainWindow;
class ZSettings;
class _ThreadWithMessageQueueQT;

// The program's start-up and shutdown orders: creates the framework's
// process-wide services in a fixed order, builds and shows the main window,
// announces the running program, and afterwards tears everything down in a
// fixed order. One instance per run, on the GUI thread of a running
// QApplication.
class KinetraLifecycle
{
public:
    static constexpr int kStartupSteps = 20;
    static constexpr int kShutdownSteps = 7;

    KinetraLifecycle(const KinetraCommandLine& commandLine, KinetraStartupSeams seams);
    // Runs the shutdown when Start ran and Stop did not.
    ~KinetraLifecycle();
    KinetraLifecycle(const KinetraLifecycle&) = delete;
    KinetraLifecycle& operator=(const KinetraLifecycle&) = delete;

    // The start-up; returns 0 (it has no failing step). A second call does nothing.
    int Start();
    // The shutdown; does nothing before Start or a second time.
    void Stop();

    bool IsStarted() const { return m_started; }
    MainWindow* GetMainWindow() const { return m_mainWindow.get(); }
    // The language asked for on the command line, else the one chosen.
    QString GetLanguage() const { return m_language; }
    int GetDisplayScale() const { return m_displayScale; }
    const ISystemErrorText& GetSystemErrors() const { return *m_systemErrors; }
    // Milliseconds each start-up step took (index 0 is step 1).
    const QVector<qint64>& GetStartupTimes() const { return m_startupTimes; }

    // The game's document manager, from start-up step 17 to the shutdown.
    KNDocumentManager* GetDocumentManager() const { return m_documents.get(); }
    // Saves the game to the file. A cancelled progress gives false without a
    // box, a file error false and the error box. The current file path
    // becomes the path, or empty after a failure.
    bool SaveDocument(const QString& path);
    // Opens the document file. A cancelled progress gives false without a
    // box, a file that is no game or cannot be read false and the error box.
    // The current file path becomes the path; after a failure it stays when
    // the game was left as it was and is emptied when a new game took its
    // place. True without a document manager.
    bool OpenDocument(const QString& path);
    // The system's text of the error code in an error box; nothing when the
    // system has no text for it.
    void ShowSystemError(int code);

    // The program's version: the build's, else the compiled-in one.
    static QString GetBuildVersion();
    // The style sheet for the current language, or none.
    void ApplyStyleSheet() const;

private:
    void StepDone(const char* phase, int step);
    void Broadcast(int status);
    void ShowError(const QString& text);
    // What the player is told when no sensor datasheet set could be read
    // (the common resource folder or its datasheets are missing); empty when
    // the set was read.
    static QString DescribeMissingResources();
    // Tells the player in plain words why the document file at path could
    // not be opened or saved and what became of the game; the technical
    // detail goes to the log. A C library error keeps the system's text.
    void ShowFileError(const FileException& failure, const QString& path, bool opening, bool gameKept);
    // Whether the player wants the read-only file at path replaced by a save.
    bool AskReplaceReadOnly(const QString& path);

    KinetraCommandLine m_commandLine;
    KinetraStartupSeams m_seams;
    QString m_language;
    int m_displayScale = 1;
    bool m_started = false;
    // Milliseconds each start-up step took, logged when the start-up is done.
    QElapsedTimer m_stepTimer;
    QVector<qint64> m_startupTimes;

    // Production stand-ins for the seams left null.
    std::unique_ptr<IStatusBroadcaster> m_ownBroadcaster;
    std::unique_ptr<ISystemErrorText> m_ownSystemErrors;
    IStatusBroadcaster* m_broadcaster = nullptr;
    const ISystemErrorText* m_systemErrors = nullptr;

    std::unique_ptr<_ThreadWithMessageQueueQT> m_messageQueue;
    std::unique_ptr<ZSettings> m_settings;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<KinetraDocumentExperiment> m_documentExperiment;
    std::unique_ptr<KNDocumentManager> m_documents;
};
