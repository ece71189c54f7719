#pragma once

#include "Program/KinetraCommandLine.h"
#include "Program/KinetraStartupSeams.h"

#include <QElapsedTimer>
#include <QString>
#include <QVector>

#include <memory>

class ICommonResourceRegistry;
class IFileOperations;
class IMonotonicClock;
class IStandardFolders;
class IStatusBroadcaster;
class MainWindow;
class UsbDriverMgrSet;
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

    // The program's version: the build's, else the compiled-in one.
    static QString GetBuildVersion();
    // The style sheet for the current language, or none.
    void ApplyStyleSheet() const;

private:
    void StepDone(const char* phase, int step);
    void Broadcast(int status);
    // The new game's staging folder while no document manager gives one:
    // "Kinetra_<pid>" in the documents' root folder, made at start-up,
    // removed at shutdown.
    void MakeRunStagingFolder();
    void RemoveRunStagingFolder();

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
    std::unique_ptr<UsbDriverMgrSet> m_usb;
    IStatusBroadcaster* m_broadcaster = nullptr;
    const ISystemErrorText* m_systemErrors = nullptr;

    std::unique_ptr<_ThreadWithMessageQueueQT> m_messageQueue;
    std::unique_ptr<ZSettings> m_settings;
    std::unique_ptr<MainWindow> m_mainWindow;
    // This run's staging folder for the new game (empty when none was made).
    QString m_runStagingFolder;
};
