// A save killed at any moment (SIGKILL, no chance to clean up) leaves the
// target either as it was or as the complete new document.
#include "DocumentTestSupport.h"

#include "../Zip/ZipTestSupport.h"

#include "Documents/FileException.h"
#include "Documents/ZDocumentArchive.h"
#include "Zip/CZipArchive.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <cstdio>

using namespace DocumentTests;

namespace {

const char* kStagingVariable = "KINETRA_KILL_TEST_STAGING";
const char* kTargetVariable = "KINETRA_KILL_TEST_TARGET";

// The archive opens and every entry's data checks out; its entry names.
QStringList CheckedEntries(const QString& path, const QString& scratch)
{
    QStringList names;
    try {
        QDir(scratch).removeRecursively();
        QDir().mkpath(scratch);
        CZipArchive zip;
        zip.OpenArchive(path, ZipOpenMode::ReadOnly);
        for (ZipIndex i = 0; i < zip.GetEntryCount(); ++i) {
            names << zip.GetEntryHeader(i)->GetFileName();
            zip.ExtractEntry(i, scratch);
        }
        zip.CloseArchive();
    } catch (const std::exception& e) {
        return {QStringLiteral("damaged: ") + QString::fromUtf8(e.what())};
    }
    return names;
}

// Run by the test below in a child process: saves the staged document over
// the target again and again until it is killed.
TEST(DocumentSaveKillChild, SavesUntilKilled)
{
    if (qEnvironmentVariableIsEmpty(kStagingVariable))
        GTEST_SKIP() << "run by SaveKilledAtAnyMomentLeavesAWholeDocument";
    SetExperimentStagingPath(QDir(qEnvironmentVariable(kStagingVariable)));
    QDomDocument xml;
    ASSERT_TRUE(xml.setContent(QStringLiteral("<Kinetra><DataSet FileName='data/big.tmp'/></Kinetra>")));
    for (;;) {
        ZDocumentArchive::Write(QStringLiteral("doc"), xml, qEnvironmentVariable(kTargetVariable),
                                ZDocumentFileSystem::Instance());
        std::puts("saved");
        std::fflush(stdout);
    }
}

using DocumentSaveKillTest = DocumentFixture;

TEST_F(DocumentSaveKillTest, SaveKilledAtAnyMomentLeavesAWholeDocument)
{
    const QString staging = Home(QStringLiteral("staging"));
    QDir().mkpath(staging + QStringLiteral("/data"));
    ASSERT_TRUE(WriteAll(staging + QStringLiteral("/main.xml"),
                         "<Kinetra><DataSet FileName='data/big.tmp'/></Kinetra>"));
    ASSERT_TRUE(WriteAll(staging + QStringLiteral("/data/big.tmp"), ZipTest::RandomBytes(6 << 20, 11)));
    // The old document: main.xml alone.
    SetExperimentStagingPath(QDir(staging));
    const QString target = Home(QStringLiteral("target.kn"));
    QDomDocument oldXml;
    ASSERT_TRUE(oldXml.setContent(QStringLiteral("<Kinetra/>")));
    ZDocumentArchive::Write(QStringLiteral("doc"), oldXml, target, ZDocumentFileSystem::Instance());
    const QByteArray old = ReadAll(target);

    const QStringList newEntries{QStringLiteral("main.xml"), QStringLiteral("data/big.tmp")};
    int killedBeforeAnySave = 0;
    int killedAfterASave = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kStagingVariable), staging);
        environment.insert(QString::fromLatin1(kTargetVariable), target);
        // The child runs one test of its own: ctest's sharding must not leave it with none.
        environment.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
        environment.remove(QStringLiteral("GTEST_SHARD_INDEX"));
        environment.remove(QStringLiteral("GTEST_OUTPUT"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=DocumentSaveKillChild.SavesUntilKilled")});
        ASSERT_TRUE(child.waitForStarted());
        // Let it reach a save (the first rounds may be killed before any finished).
        QElapsedTimer clock;
        clock.start();
        const qint64 delay = 150 * round;
        while (clock.elapsed() < delay + 400 && child.state() == QProcess::Running)
            child.waitForReadyRead(20);
        ASSERT_EQ(child.state(), QProcess::Running)
            << "the saving child ended by itself: " << child.readAllStandardError().toStdString();
        child.kill();
        ASSERT_TRUE(child.waitForFinished());
        const bool saved = child.readAllStandardOutput().contains("saved");
        (saved ? killedAfterASave : killedBeforeAnySave)++;

        const QByteArray now = ReadAll(target);
        if (now == old) {
            EXPECT_FALSE(saved) << "a finished save did not replace the target";
            continue;
        }
        EXPECT_EQ(CheckedEntries(target, Home(QStringLiteral("check"))), newEntries);
    }
    // Whatever the timing, the old document was never damaged; say how the kills fell.
    RecordProperty("KilledBeforeAnySave", killedBeforeAnySave);
    RecordProperty("KilledAfterASave", killedAfterASave);
}

} // namespace
