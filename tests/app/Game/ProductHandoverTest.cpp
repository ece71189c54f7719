/*
 * Follows a game from export to the start of another product: the handover writes the file into a
 * new folder, starts the program with it and then signals that the experiment may quit. Install
 * puts a script in place of the product and lists it in an ini file, and Make builds a handover
 * that reads this list and uses recording export functions. Some tests let the script run and wait
 * for the argument it saves; others swap the start for a function through SetStarter. The file
 * name made from a document name is checked on its own, without the fixture.
 */
#include "Game/KNProductHandover.h"
#include "support/TestTimeScale.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <ctime>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Installs fake Orrery and Emberpad programs, shell scripts that write their
// first argument into a record file, and lists them.
class Handover : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("exports")));
    }

    QString Path(const QString& name) const { return folder.path() + QLatin1Char('/') + name; }
    QString Record(const QString& product) const { return Path(product + QStringLiteral(".argument")); }
    QString Install(const QString& product, const QString& version, bool executable = true)
    {
        // The space in the folder name is part of the test: a start that split its command line at
        // spaces would not find the program.
        const QString appFolder = Path(product + QStringLiteral(" App"));
        EXPECT_TRUE(QDir().mkpath(appFolder));
        const QString program = appFolder + QLatin1Char('/') + product;
        QFile script(program);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        // The argument goes into a ".part" file that is then renamed, so the record appears only
        // once it is complete. Written directly, it could be read while still empty. printf adds
        // no line break, which lets the tests compare the text exactly.
        script.write("#!/bin/sh\nprintf '%s' \"$1\" > \"" + Record(product).toUtf8() + ".part\"\nmv \"" +
                     Record(product).toUtf8() + ".part\" \"" + Record(product).toUtf8() + "\"\n");
        script.close();
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            permissions |= QFile::ExeOwner;
        script.setPermissions(permissions);
        QSettings ini(Path(QStringLiteral("Products.ini")), QSettings::IniFormat);
        ini.setValue(product + QStringLiteral("/AppPath"), appFolder);
        ini.setValue(product + QStringLiteral("/Version"), version);
        // Puts the entries on disk now, as the locator is given only the path of the list.
        ini.sync();
        return program;
    }
    // The handover over the list, with exports that write "exported" and
    // remember their path and title.
    std::unique_ptr<KNProductHandover> Make()
    {
        // Succeeds only if all 8 bytes of "exported" were taken. The lambdas below copy it, since
        // they outlive this function.
        auto write = [](const QString& path) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write("exported") == 8;
        };
        // The first function exports for Orrery, the second for Emberpad. Both capture the
        // fixture, so the handover must not outlive it, and exportWorks counts as it stands when
        // the export runs, not when Make is called.
        auto handover = std::make_unique<KNProductHandover>(
            KNProductLocator(Path(QStringLiteral("Products.ini"))),
            [this, write](const QString& path, QString* error) {
                // Recorded before the outcome is decided, so a failed export shows up in the list
                // as well.
                exported << path;
                if (!exportWorks && error)
                    *error = QStringLiteral("no writer");
                return exportWorks && write(path);
            },
            [this, write](const QString& path, const QString& title, QString*) {
                exported << path;
                titles << title;
                return exportWorks && write(path);
            });
        handover->SetExportRoot(Path(QStringLiteral("exports")));
        return handover;
    }
    // What the product wrote, waiting up to 10 s for it.
    QString WaitForArgument(const QString& product) const
    {
        // The existence of the record is enough to wait for, because the script renames it into
        // place. When the time runs out the result is an empty string, so the caller's check fails
        // instead of hanging.
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(Record(product)) && waited.elapsed() < ScaledMs(10000))
            QThread::msleep(10);
        QFile file(Record(product));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QStringList ExportFolders() const
    {
        // QDir sorts by name by default, and the cleanup test compares against a list in that
        // order. Links to folders are listed too.
        return QDir(Path(QStringLiteral("exports"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    QTemporaryDir folder;
    bool exportWorks = true;
    QStringList exported;
    QStringList titles;
};

} // namespace

TEST_F(Handover, OrreryGetsThePrivateExportFileAndTheGameQuitsOnce)
{
    Install(QStringLiteral("Orrery"), QStringLiteral("1.2.0"));
    auto handover = Make();
    // The spy has to be connected before the call: the signal is expected by the time OpenInOrrery
    // returns, and the count is checked without running an event loop.
    QSignalSpy quit(handover.get(), &KNProductHandover::QuitExperiment);
    ASSERT_TRUE(handover->OpenInOrrery(QStringLiteral("Kinetra_4242")))
        << handover->GetLastError().toStdString();
    EXPECT_EQ(quit.size(), 1);
    ASSERT_EQ(exported.size(), 1);
    const QFileInfo file(exported[0]);
    EXPECT_EQ(file.fileName(), QStringLiteral("Kinetra_4242.orr"));
    EXPECT_EQ(handover->GetLastExportPath(), exported[0]);
    EXPECT_EQ(WaitForArgument(QStringLiteral("Orrery")), exported[0]);
    EXPECT_TRUE(file.exists()) << "the product reads it after the game has quit";
    // A folder of its own that only this user may enter.
    EXPECT_EQ(file.absolutePath(), Path(QStringLiteral("exports/")) + ExportFolders().value(0));
    const QFile::Permissions permissions = QFile::permissions(file.absolutePath());
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Compared through masks because Qt also reports the current user's own permission bits, which
    // would upset a comparison of the whole value.
    EXPECT_EQ(permissions & owner, owner);
    EXPECT_EQ(permissions & others, QFile::Permissions());
}

TEST_F(Handover, EmberpadIsOpenedWithTheOpenPrefixAndTheGraphTitle)
{
    Install(QStringLiteral("Emberpad"), QStringLiteral("2.0.0"));
    auto handover = Make();
    QSignalSpy quit(handover.get(), &KNProductHandover::QuitExperiment);
    ASSERT_TRUE(handover->OpenInEmberpad(QStringLiteral("Kinetra_1"), QStringLiteral("Graph 1")));
    EXPECT_EQ(quit.size(), 1);
    ASSERT_EQ(exported.size(), 1);
    EXPECT_TRUE(exported[0].endsWith(QStringLiteral("/Kinetra_1.emb2")));
    EXPECT_EQ(titles, QStringList{QStringLiteral("Graph 1")});
    // Prefix and path must be one argument: the script saves only its first, so a path passed
    // separately would be missing here.
    EXPECT_EQ(WaitForArgument(QStringLiteral("Emberpad")), QStringLiteral("-OPEN:") + exported[0]);
}

TEST_F(Handover, EachHandoverExportsIntoANewFolder)
{
    Install(QStringLiteral("Orrery"), QStringLiteral("1.1.1"));
    auto handover = Make();
    // Claims a successful start without running anything. Both exports use the name "Game", so
    // only separate folders keep the second from overwriting a file the first product may still be
    // reading.
    handover->SetStarter([](const QString&, const QStringList&) { return true; });
    ASSERT_TRUE(handover->OpenInOrrery(QStringLiteral("Game")));
    ASSERT_TRUE(handover->OpenInOrrery(QStringLiteral("Game")));
    ASSERT_EQ(exported.size(), 2);
    EXPECT_NE(QFileInfo(exported[0]).absolutePath(), QFileInfo(exported[1]).absolutePath());
    EXPECT_EQ(ExportFolders().size(), 2);
}

TEST_F(Handover, AHandoverRemovesThisUsersExportFoldersOlderThanADay)
{
    Install(QStringLiteral("Orrery"), QStringLiteral("1.1.1"));
    const QString root = Path(QStringLiteral("exports"));
    const QString outside = Path(QStringLiteral("outside"));
    // Only "Kinetra-Old001" is to go. The others each miss one condition: too new, another prefix,
    // or more than six characters after the dash. The "sub" folder inside means that the removal
    // has to cope with folders that are not empty.
    for (const QString& name : {QStringLiteral("Kinetra-Old001"), QStringLiteral("Kinetra-New001"),
                                QStringLiteral("Other-Old001"), QStringLiteral("Kinetra-TooLongName")})
        ASSERT_TRUE(QDir().mkpath(root + QLatin1Char('/') + name + QStringLiteral("/sub")));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(root + QStringLiteral("/Kinetra-Link01")).constData()),
              0);
    // Two days old, but for the one just made.
    const struct timeval old[2] = {{::time(nullptr) - 2 * 86400, 0}, {::time(nullptr) - 2 * 86400, 0}};
    // The times are set after everything has been created, since adding an entry to a folder
    // renews its modification time. lutimes changes the link itself, where utimes would follow it
    // and change the target.
    for (const char* name : {"Kinetra-Old001", "Other-Old001", "Kinetra-TooLongName", "Kinetra-Link01"})
        ASSERT_EQ(
            ::lutimes(QFile::encodeName(root + QLatin1Char('/') + QLatin1String(name)).constData(), old), 0);
    ASSERT_EQ(::utimes(QFile::encodeName(outside).constData(), old), 0);

    auto handover = Make();
    handover->SetStarter([](const QString&, const QStringList&) { return true; });
    ASSERT_TRUE(handover->OpenInOrrery(QStringLiteral("Game")));
    // The folder of the handover just made is taken out of the list, leaving those from before it.
    QStringList left = ExportFolders();
    left.removeOne(QFileInfo(exported.value(0)).dir().dirName());
    EXPECT_EQ(left, (QStringList{QStringLiteral("Kinetra-Link01"), QStringLiteral("Kinetra-New001"),
                                 QStringLiteral("Kinetra-TooLongName"), QStringLiteral("Other-Old001")}));
    // The link has a fitting name and age, so this shows that cleaning up does not reach through
    // it to the target.
    EXPECT_TRUE(QFileInfo(outside).isDir());
}

TEST_F(Handover, NothingStartsAndNoOneQuitsWhenTheHandoverFails)
{
    const struct
    {
        const char* what;
        bool installed;
        bool executable;
        bool exportWorks;
        bool starts;
        // Whether an export folder remains afterwards: a failed export leaves none, while a failed
        // start leaves the one already written.
        bool exportsLeft;
    } cases[] = {
        {"not installed", false, true, true, true, false},
        {"export failed", true, true, false, true, false},
        {"program not executable", true, false, true, true, true},
        {"start refused", true, true, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case begins with an empty export root and no product list, or folders and entries
        // from the case before would decide the result.
        QDir(Path(QStringLiteral("exports"))).removeRecursively();
        QDir().mkpath(Path(QStringLiteral("exports")));
        QFile::remove(Path(QStringLiteral("Products.ini")));
        if (c.installed)
            Install(QStringLiteral("Orrery"), QStringLiteral("1.1.1"), c.executable);
        exportWorks = c.exportWorks;
        auto handover = Make();
        int startCalls = 0;
        handover->SetStarter([&](const QString&, const QStringList&) {
            ++startCalls;
            return c.starts;
        });
        QSignalSpy quit(handover.get(), &KNProductHandover::QuitExperiment);
        EXPECT_FALSE(handover->OpenInOrrery(QStringLiteral("Game")));
        EXPECT_EQ(quit.size(), 0);
        EXPECT_FALSE(handover->GetLastError().isEmpty());
        // One call is expected only when all three conditions hold. With the program not
        // executable it is 0 although an export folder is left, so that check comes after the
        // export and before the starter.
        EXPECT_EQ(startCalls, c.installed && c.exportWorks && c.executable ? 1 : 0);
        EXPECT_EQ(!ExportFolders().isEmpty(), c.exportsLeft);
    }
}

TEST_F(Handover, AProductTooOldForTheMenuIsStillStartedWhenAskedDirectly)
{
    Install(QStringLiteral("Orrery"), QStringLiteral("1.0.5"));
    auto handover = Make();
    QString program;
    // The locator turns version 1.0.5 down, yet the handover below still starts it, so opening
    // must not be made to depend on this lookup.
    EXPECT_FALSE(handover->GetLocator().FindOrreryProgram(program));
    QSignalSpy quit(handover.get(), &KNProductHandover::QuitExperiment);
    EXPECT_TRUE(handover->OpenInOrrery(QStringLiteral("Game")));
    EXPECT_EQ(quit.size(), 1);
    EXPECT_FALSE(WaitForArgument(QStringLiteral("Orrery")).isEmpty());
}

TEST(HandoverFileName, TheDocumentNameCannotLeaveTheExportFolder)
{
    // Slash, backslash, colon and line break each become "_", and leading dots are dropped:
    // "../../etc/x" becomes "_.._etc_x", where the inner dots stay because they no longer form a
    // path step. If nothing remains, as with "" and "...", the name is "Kinetra".
    const struct
    {
        const char* name;
        const char* file;
    } cases[] = {
        {"Kinetra_123", "Kinetra_123.orr"},
        {"", "Kinetra.orr"},
        {"...", "Kinetra.orr"},
        {"a/b", "a_b.orr"},
        {".hidden", "hidden.orr"},
        {"../../etc/x", "_.._etc_x.orr"},
        {"C:\\x", "C__x.orr"},
        {"line\nbreak", "line_break.orr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file =
            KNProductHandover::ExportFileName(QString::fromLatin1(c.name), QStringLiteral(".orr"));
        EXPECT_EQ(file, QString::fromLatin1(c.file));
        // Joined to a folder, the name must still lie directly in it, which any separator left in
        // the name would break.
        EXPECT_EQ(QFileInfo(QStringLiteral("/export/") + file).absolutePath(), QStringLiteral("/export"));
    }
}
