/*
 * Checks a message handler that writes Qt log messages, one prefixed line each, to a log file that
 * takes the place of standard error. The first tests call the formatting, writing and path
 * functions directly. The installation tests run in child processes, because installing changes
 * the message handler and the error stream of the whole process; the parent then reads the log
 * file or matches the child's error output. Exit codes carry the child's findings back.
 */
#include "Foundation/Process/ZMessageOutput.h"

#include "fakes/FakeStandardError.h"
#include "fakes/FakeStandardFolders.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened distinct from an empty log.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QByteArray ReadStream(FILE* stream)
{
    // Besides going back to the start, rewind provides the repositioning that C requires between
    // writing to a stream and reading from it.
    std::rewind(stream);
    QByteArray bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        bytes.append(buffer, static_cast<int>(n));
    return bytes;
}

TEST(LogLines, OneLinePerMessageTypeWithItsPrefix)
{
    struct Case
    {
        QtMsgType type;
        const char* line;
    };
    // The last row casts 5, a value without a named message type here, and expects an empty line
    // instead of a made-up prefix.
    const Case cases[] = {
        {QtDebugMsg, "Debug: x\n"},       {QtInfoMsg, "Info:  x\n"},  {QtWarningMsg, "Warning: x\n"},
        {QtCriticalMsg, "Critical: x\n"}, {QtFatalMsg, "Fatal: x\n"}, {static_cast<QtMsgType>(5), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QByteArray(c.line), ZMessageOutput::FormatLine(c.type, QStringLiteral("x"))) << c.type;
    // Placeholders inside the message must survive, so the text cannot serve as a format string
    // for a later arg() call.
    EXPECT_EQ(QByteArray("Warning: value %1 of %2\n"),
              ZMessageOutput::FormatLine(QtWarningMsg, QStringLiteral("value %1 of %2")));
    EXPECT_EQ(QByteArray("Debug: Zürich ∞\n"),
              ZMessageOutput::FormatLine(QtDebugMsg, QString::fromUtf8("Zürich ∞")));
}

TEST(LogLines, LongMessagesAreWrittenWhole)
{
    FILE* stream = std::tmpfile();
    ASSERT_NE(nullptr, stream);
    // 20000 characters would overflow or be cut by a fixed line buffer; the second message shows
    // that the next line starts cleanly.
    const QString text(20000, QLatin1Char('m'));
    ZMessageOutput::WriteMessage(stream, QtInfoMsg, text);
    ZMessageOutput::WriteMessage(stream, QtDebugMsg, QStringLiteral("next"));
    EXPECT_EQ("Info:  " + text.toLatin1() + "\nDebug: next\n", ReadStream(stream));
    std::fclose(stream);
}

TEST(LogLines, ConcurrentWritersNeverMixTheirLines)
{
    FILE* stream = std::tmpfile();
    ASSERT_NE(nullptr, stream);
    constexpr int kThreads = 8;
    constexpr int kLines = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value, since the loop goes on changing it while the threads run.
        threads.emplace_back([stream, t] {
            const QString text = QString(300, QChar(QLatin1Char('a' + t)));
            for (int i = 0; i < kLines; ++i)
                ZMessageOutput::WriteMessage(stream, QtWarningMsg, text);
        });
    }
    // All writers have to finish before the stream is read and closed.
    for (std::thread& thread : threads)
        thread.join();
    const QList<QByteArray> lines = ReadStream(stream).split('\n');
    std::fclose(stream);
    // The text ends with a newline, so split adds one empty piece: 8 * 400 + 1 = 3201.
    ASSERT_EQ(kThreads * kLines + 1, lines.size());
    QSet<QByteArray> expected;
    for (int t = 0; t < kThreads; ++t)
        expected.insert("Warning: " + QByteArray(300, static_cast<char>('a' + t)));
    // Each thread repeats its own letter, so a line mixed from two writers matches none of the
    // eight expected ones.
    for (int i = 0; i < kThreads * kLines; ++i)
        ASSERT_TRUE(expected.contains(lines.at(i))) << "line " << i;
}

TEST(LogFilePath, CommonFolderElseUserFolderElseNone)
{
    EXPECT_EQ(
        QStringLiteral("/common/Norva Vozadivovo/Kinetra.log"),
        ZMessageOutput::GetLogFilePath(QStringLiteral("Kinetra"), FakeStandardFolders("/common", "/user")));
    EXPECT_EQ(QStringLiteral("/user/Norva Vozadivovo/Kinetra.log"),
              ZMessageOutput::GetLogFilePath(QStringLiteral("Kinetra"), FakeStandardFolders("", "/user")));

    // The handler is a plain function pointer, so the lambda cannot capture anything and needs a
    // static list. Clearing it keeps repeated runs in one process independent.
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { messages << text; });
    const QString path =
        ZMessageOutput::GetLogFilePath(QStringLiteral("Kinetra"), FakeStandardFolders("", ""));
    // The old handler is restored before the checks, so a failing check cannot leave the test's
    // handler installed.
    qInstallMessageHandler(previous);
    // With neither folder available, the bare file name remains, which is relative to the current
    // directory.
    EXPECT_EQ(QStringLiteral("Kinetra.log"), path);
    EXPECT_EQ(QStringList({"ZMessageOutput could not find a folder to write log file!"}), messages);
}

class LogFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // Only the common folder is set, so the log is expected beneath m_dir.
    FakeStandardFolders Folders() const { return FakeStandardFolders(m_dir.path(), QString()); }
    QString LogPath() const { return m_dir.path() + QStringLiteral("/Norva Vozadivovo/Kinetra.log"); }

    QTemporaryDir m_dir;
};

// The installs run in child processes: they take over the standard error stream.
TEST_F(LogFileTest, InstallCreatesTheFolderAndLogsEveryMessageType)
{
    // std::_Exit skips destructors, so the child's copy of m_dir does not delete the folder that
    // the parent reads afterwards. It also skips the normal exit handling, so the messages must
    // already have reached the file. Exit code 2 reports a failed installation.
    EXPECT_EXIT(
        {
            if (!ZMessageOutput::Install(QStringLiteral("Kinetra"), Folders()))
                std::_Exit(2);
            qDebug("x");
            qInfo("x");
            qWarning("x");
            qCritical("%s", "x %1 y");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(QByteArray("Debug: x\nInfo:  x\nWarning: x\nCritical: x %1 y\n"), ReadAll(LogPath()));
}

TEST_F(LogFileTest, ANewStartTruncatesTheLog)
{
    // The second text is shorter than the first, so a log that was overwritten without being
    // truncated would still show the tail of the first run.
    for (const char* text : {"first run, a longer line", "second"}) {
        EXPECT_EXIT(
            {
                ZMessageOutput::Install(QStringLiteral("Kinetra"), Folders());
                qDebug("%s", text);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
    EXPECT_EQ(QByteArray("Debug: second\n"), ReadAll(LogPath()));
}

TEST_F(LogFileTest, FatalMessageIsWrittenThenTheProcessAborts)
{
    // The empty pattern accepts any error output; the proof is in the file, where the fatal line
    // must be complete before the abort ends the child.
    EXPECT_DEATH(
        {
            ZMessageOutput::Install(QStringLiteral("Kinetra"), Folders());
            qDebug("before");
            qFatal("boom");
        },
        "");
    EXPECT_EQ(QByteArray("Debug: before\nFatal: boom\n"), ReadAll(LogPath()));
}

TEST_F(LogFileTest, AFailedRedirectIsReportedOnTheOldStandardError)
{
    using Result = IStandardError::RedirectResult;
    const std::pair<Result, const char*> cases[] = {
        {Result::FileNotOpened, "could not open the log file .*Kinetra.log\nWarning: still on the console"},
        {Result::NotRedirected,
         "could not redirect the standard error stream to .*Kinetra.log\nWarning: still on the console"},
    };
    // The pattern also requires the prefix in front of the later warning, so formatting stays
    // active even though the redirect failed. Exit code 3 means that Install claimed success, 4
    // that the redirect was asked for another path.
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                FakeStandardError standardError(c.first);
                const bool opened =
                    ZMessageOutput::Install(QStringLiteral("Kinetra"), Folders(), standardError);
                qWarning("still on the console");
                std::_Exit(opened ? 3 : standardError.lastPath == LogPath() ? 0 : 4);
            },
            ::testing::ExitedWithCode(0), c.second);
    }
}

TEST_F(LogFileTest, UnusableFolderKeepsTheOldStandardError)
{
    // A plain file where the folder should be: neither the folder nor the file can be made.
    QFile blocker(LogPath().section(QLatin1Char('/'), 0, -2));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The failure has to be reported before the ordinary warning, and both on the old stream. Exit
    // code 3 would mean that Install claimed to have opened a log.
    EXPECT_EXIT(
        {
            const bool opened = ZMessageOutput::Install(QStringLiteral("Kinetra"), Folders());
            qWarning("still on the console");
            std::_Exit(opened ? 3 : 0);
        },
        ::testing::ExitedWithCode(0), "could not create the log folder.*\nWarning: still on the console");
}

} // namespace
