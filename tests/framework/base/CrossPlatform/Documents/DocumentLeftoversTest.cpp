// What killed copies of the program leave behind (their staging folders and
// the temporary files of saves they never finished) goes at the next start;
// what belongs to a running copy stays.
#include "DocumentTestSupport.h"

#include "Documents/ZDocumentLeftovers.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLockFile>

#include <sys/wait.h>
#include <unistd.h>

using namespace DocumentTests;

namespace {

// The pid of a process that has ended.
qint64 EndedPid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// Writes a lock file as a running copy would hold it: a live process (this
// test's parent) under its own program name.
bool WriteLiveLock(const QString& path)
{
    const qint64 pid = ::getppid();
    const QString program =
        QFileInfo(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget()).fileName();
    return WriteAll(path, QStringLiteral("%1\n%2\n%3\n").arg(pid).arg(program, QString()).toUtf8());
}

class DocumentLeftoversTest : public DocumentFixture
{
protected:
    QString Folder(qint64 pid, const QString& suffix = QString()) const
    {
        return QStringLiteral("Kinetra_%1").arg(pid) + suffix;
    }
    void MakeFolder(const QString& name)
    {
        ASSERT_TRUE(QDir().mkpath(Root() + QLatin1Char('/') + name + QStringLiteral("/data")));
        ASSERT_TRUE(WriteAll(Root() + QLatin1Char('/') + name + QStringLiteral("/data/run.tmp"), "samples"));
    }
};

TEST_F(DocumentLeftoversTest, FoldersOfCopiesNoLongerRunningGoAndTheOthersStay)
{
    const qint64 dead = EndedPid();
    const qint64 live = ::getppid();
    const qint64 self = QCoreApplication::applicationPid();
    const QStringList gone{Folder(dead), Folder(dead, QStringLiteral(".opening")),
                           Folder(dead, QStringLiteral(".closing"))};
    const QStringList kept{Folder(live),
                           Folder(self),
                           QStringLiteral("Kinetra_x1"),
                           QStringLiteral("Other_1"),
                           QStringLiteral("Untitled 1"),
                           QStringLiteral("Kinetra_")};
    for (const QString& name : gone + kept)
        MakeFolder(name);
    // A lock left by a copy that was killed is stale; a running copy's is not.
    ASSERT_TRUE(WriteAll(Root() + QLatin1Char('/') + Folder(dead, QStringLiteral(".lock")),
                         QStringLiteral("%1\nKinetra\n\n").arg(dead).toUtf8()));
    ASSERT_TRUE(WriteLiveLock(Root() + QLatin1Char('/') + Folder(live, QStringLiteral(".lock"))));

    ZDocumentLeftovers leftovers;
    ASSERT_TRUE(leftovers.Claim(ZAppDocument::GetDocumentsRootFolder(), Folder(self)));
    QStringList removed =
        leftovers.RemoveLeftovers(ZAppDocument::GetDocumentsRootFolder(), QStringLiteral("Kinetra"));
    removed.sort();
    QStringList expected = gone;
    expected.sort();
    EXPECT_EQ(removed, expected);
    for (const QString& name : gone)
        EXPECT_FALSE(QFileInfo::exists(Root() + QLatin1Char('/') + name)) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFileInfo(Root() + QLatin1Char('/') + name + QStringLiteral("/data/run.tmp")).isFile())
            << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Root() + QLatin1Char('/') + Folder(dead, QStringLiteral(".lock"))));
    EXPECT_TRUE(QFileInfo::exists(Root() + QLatin1Char('/') + Folder(live, QStringLiteral(".lock"))));
    EXPECT_TRUE(QFileInfo::exists(Root() + QLatin1Char('/') + Folder(self, QStringLiteral(".lock"))));
    leftovers.Release();
    EXPECT_FALSE(QFileInfo::exists(Root() + QLatin1Char('/') + Folder(self, QStringLiteral(".lock"))));
}

TEST_F(DocumentLeftoversTest, TemporaryFilesOfSavesThatNeverEndedGoOnlyWhenTheirCopyIsGone)
{
    const qint64 dead = EndedPid();
    const qint64 live = ::getppid();
    const QString deadTemporary = Home(QStringLiteral(".Kinetra_%1_temp.kn.part").arg(dead));
    const QString liveTemporary = Home(QStringLiteral(".Kinetra_%1_temp.kn.part").arg(live));
    const QString document = Home(QStringLiteral("game.kn"));
    const qint64 other = EndedPid();
    for (const QString& path : {deadTemporary, liveTemporary, document})
        ASSERT_TRUE(WriteAll(path, "x"));
    SetSetting(QStringLiteral("PendingSaves/%1").arg(dead), deadTemporary);
    SetSetting(QStringLiteral("PendingSaves/%1").arg(live), liveTemporary);
    // A record that names no temporary file never removes what it names.
    SetSetting(QStringLiteral("PendingSaves/%1").arg(other), document);
    ASSERT_TRUE(WriteLiveLock(Root() + QLatin1Char('/') + Folder(live, QStringLiteral(".lock"))));

    ZDocumentLeftovers leftovers;
    const QStringList removed =
        leftovers.RemoveLeftovers(ZAppDocument::GetDocumentsRootFolder(), QStringLiteral("Kinetra"));
    EXPECT_EQ(removed, QStringList{deadTemporary});
    EXPECT_FALSE(QFileInfo::exists(deadTemporary));
    EXPECT_TRUE(QFileInfo::exists(liveTemporary));
    EXPECT_TRUE(QFileInfo::exists(document));
    EXPECT_FALSE(Setting(QStringLiteral("PendingSaves/%1").arg(dead)).isValid());
    EXPECT_FALSE(Setting(QStringLiteral("PendingSaves/%1").arg(other)).isValid());
    EXPECT_TRUE(Setting(QStringLiteral("PendingSaves/%1").arg(live)).isValid());
}

// The start-up of a file-mode manager claims its own folder and clears the
// folders of copies that were killed.
TEST_F(DocumentLeftoversTest, TheStartUpOfTheFileModeRemovesLeftovers)
{
    const qint64 dead = EndedPid();
    MakeFolder(Folder(dead));
    ClearExperimentStagingPath();
    {
        TestManager manager(false);
        manager.OpenStartDocument();
        EXPECT_FALSE(QFileInfo::exists(Root() + QLatin1Char('/') + Folder(dead)));
        const QString own = Folder(QCoreApplication::applicationPid());
        EXPECT_EQ(QFileInfo(GetExperimentStagingPath()).fileName(), own);
        EXPECT_TRUE(QFileInfo::exists(Root() + QLatin1Char('/') + own + QStringLiteral(".lock")));
    }
    EXPECT_FALSE(QFileInfo::exists(Root() + QLatin1Char('/') +
                                   Folder(QCoreApplication::applicationPid(), QStringLiteral(".lock"))));
}

TEST(DocumentLeftoversNames, OnlyTheApplicationsRunFolderNamesCarryAPid)
{
    const struct
    {
        const char* name;
        qint64 pid;
    } cases[] = {{"Kinetra_12", 12},         {"Kinetra_12.opening", 12},
                 {"Kinetra_12.closing", 12}, {"Kinetra_12.lock", 12},
                 {"Kinetra_12x", 0},         {"Kinetra_", 0},
                 {"Kinetra_12.kn", 0},       {"Other_12", 0},
                 {"Kinetra_-1", 0},          {"Kinetra_123456789012", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ZDocumentLeftovers::PidOfName(QString::fromLatin1(c.name), QStringLiteral("Kinetra")),
                  c.pid)
            << c.name;
}

} // namespace
