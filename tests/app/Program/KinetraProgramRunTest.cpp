// The built program, started as a user would and ended by a signal.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include "support/TestTimeScale.h"

namespace {

// A home of its own (data and configuration folders) and no session bus.
class ProgramRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("data")));
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("config")));
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The game's message boxes are QML: the offscreen platform has no
        // OpenGL to draw them with.
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=/nonexistent/bus"));
        environment.insert(QStringLiteral("KINETRA_COMMON_RESOURCE_PATH"),
                           QStringLiteral(KINETRA_PRODUCT_RESOURCES_DIR));
        // The offscreen platform's own leaks are suppressed; Qt's libraries
        // have no frame pointers, so only the slow unwinder sees they come from it.
        const QString leakOptions = environment.value(QStringLiteral("LSAN_OPTIONS"));
        environment.insert(QStringLiteral("LSAN_OPTIONS"),
                           leakOptions + QStringLiteral(":suppressions=" KINETRA_LSAN_SUPPRESSIONS
                                                        ":fast_unwind_on_malloc=0"));
    }

    QString LogPath() const { return home.filePath(QStringLiteral("data/Norva Vozadivovo/Kinetra.log")); }
    QString ReadLog() const
    {
        QFile file(LogPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    bool WaitForLog(const QString& text, int timeoutMs) const
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ScaledMs(timeoutMs)) {
            if (ReadLog().contains(text))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    // Starts the program, waits for its start-up to finish, sends the signal
    // and returns the log; the exit status and code are checked on the way.
    QString RunUntilSignal(int signalNumber, const QStringList& arguments = {}, bool keepLog = false)
    {
        // An earlier run's log would say the start-up is done before this one
        // has installed its signal handlers.
        if (!keepLog)
            QFile::remove(LogPath());
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(KINETRA_PROGRAM_PATH), arguments);
        EXPECT_TRUE(program.waitForStarted(ScaledMs(10000)));
        const bool started = WaitForLog(QStringLiteral("Start-up done"), 60000);
        EXPECT_TRUE(started) << ReadLog().toStdString();
        ::kill(pid_t(program.processId()), signalNumber);
        EXPECT_TRUE(program.waitForFinished(ScaledMs(60000)));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << ReadLog().toStdString();
        return ReadLog();
    }

    QTemporaryDir home;
    QProcessEnvironment environment;
};

TEST_F(ProgramRunTest, SignalsEndTheProgramThroughItsShutdown)
{
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        const QString log = RunUntilSignal(signalNumber);
        EXPECT_TRUE(log.contains(QStringLiteral("Shutdown done"))) << log.toStdString();
    }
}

TEST_F(ProgramRunTest, LogIsTruncatedAndStartsWithTheLibraryPaths)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(LogPath()).absolutePath()));
    QFile stale(LogPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("a line of an earlier run\n");
    stale.close();

    const QString log = RunUntilSignal(SIGTERM, {}, true);
    EXPECT_FALSE(log.contains(QStringLiteral("an earlier run")));
    // The program folder, then its "platforms" folder, ahead of Qt's own.
    const QString folder = QFileInfo(QStringLiteral(KINETRA_PROGRAM_PATH)).absolutePath();
    EXPECT_TRUE(log.contains(QStringLiteral("\nDebug: main (\"%1\", \"%1/platforms\", ").arg(folder)))
        << log.toStdString();
}

TEST_F(ProgramRunTest, LanguageComesFromTheUserSettingsFile)
{
    const QString folder = home.filePath(QStringLiteral("config/Norva Vozadivovo"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile settings(folder + QStringLiteral("/Kinetra.ini"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[General]\nLanguage=frf\n");
    settings.close();

    EXPECT_TRUE(RunUntilSignal(SIGTERM).contains(QStringLiteral("Language frf")));
    // The command line wins.
    EXPECT_TRUE(
        RunUntilSignal(SIGTERM, {QStringLiteral("lang-dex")}).contains(QStringLiteral("Language dex")));
}

TEST_F(ProgramRunTest, StartsWithoutUsableSettingsFolderOrCommonResources)
{
    // The configuration "folder" is a file: nothing can be read or written there.
    QFile blocker(home.filePath(QStringLiteral("config-file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), blocker.fileName());
    environment.insert(QStringLiteral("KINETRA_COMMON_RESOURCE_PATH"),
                       home.filePath(QStringLiteral("missing")));
    const QString log = RunUntilSignal(SIGTERM, {QStringLiteral("-Open:"), QStringLiteral("lang-../"),
                                                 QString(70000, QLatin1Char('k')) + QStringLiteral(".kn")});
    EXPECT_TRUE(log.contains(QStringLiteral("Shutdown done")));
    // The missing folder is said in plain words, naming it.
    EXPECT_TRUE(
        log.contains(QStringLiteral("Warning: The folder of Kinetra's common resources, \u201c%1\u201d, "
                                    "does not exist.")
                         .arg(QDir::cleanPath(home.filePath(QStringLiteral("missing"))))))
        << log.toStdString();
}

} // namespace
