/*
 * Tests the main window's share commands: the CSV data export and the hand-over of the document to
 * Orrery or Emberpad. The fixture takes the fake world's seams, replaces the share callbacks with
 * its own and builds the window from them. Those callbacks write what they were asked into fixture
 * members and take their answers from others. A test therefore installs products and sets
 * exportsWork before Make, may change chosen and confirmAnswer at any later point, triggers a
 * command, and then reads the records, the fake game and the dialog boxes.
 */
#include "Window/MainWindow.h"

#include "FakeWindowGame.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZSettings.h"
#include "Game/KNProductExports.h"
#include "Game/KNProductHandover.h"
#include "Window/KNToolBar.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kSaveToFolder = QStringLiteral("SaveToFolder");

// A main window whose share commands choose files, find products, export
// and quit through fakes that remember what they were asked.
class MainWindowShare : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadEnglishTexts());
        ASSERT_TRUE(folder.isValid());
        // QSettings applies this path to objects created afterwards, so it has to be set before a
        // window or a test opens its settings.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, Path(QStringLiteral("settings")));
        // The application name is shared by the whole process. It is kept here so that TearDown
        // can give it back to the tests that follow.
        oldName = GetSettingsApplicationName();
        SetSettingsApplicationName(QStringLiteral("KinetraShareTest"));
    }
    void TearDown() override { SetSettingsApplicationName(oldName); }

    QString Path(const QString& name) const { return folder.path() + QLatin1Char('/') + name; }
    // Lists the product with a program file of that version.
    void Install(const QString& product, const QString& version)
    {
        // Folder and program file share the product's name, so Orrery becomes Orrery/Orrery below
        // the temporary folder. The hand-over test for Emberpad expects that same path on the
        // command line.
        const QString appFolder = Path(product);
        ASSERT_TRUE(QDir().mkpath(appFolder));
        QFile program(appFolder + QLatin1Char('/') + product);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        // A newly created file has no execute bit on Unix, so it is added to make the empty file
        // pass for a program.
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Each product gets its own group in the one list, so installing a second keeps the first.
        // The local object writes the file at the latest when it is destroyed, which puts the list
        // on disk before Make runs.
        QSettings list(Path(QStringLiteral("Products.ini")), QSettings::IniFormat);
        list.setValue(product + QStringLiteral("/AppPath"), appFolder);
        list.setValue(product + QStringLiteral("/Version"), version);
    }
    std::unique_ptr<MainWindow> Make()
    {
        KNWindowSeams seams = world.Seams();
        // A reference into seams, so the assignments below change the object that is moved into
        // the window at the end.
        KNShareSeams& share = seams.share;
        // The three arguments are joined with a bar so that a test can pick one out with
        // section(): 0 is the caption, 1 the start folder, 2 the filter. The answer is read at
        // call time, so chosen may change between two commands of the same window.
        share.chooseSaveFile = [this](const QString& caption, const QString& start, const QString& filter) {
            asked << caption + QLatin1Char('|') + start + QLatin1Char('|') + filter;
            return chosen;
        };
        share.productList = Path(QStringLiteral("Products.ini"));
        share.exportRoot = folder.path();
        // Nothing is run; reporting success lets the hand-over go on to the quit.
        share.startProduct = [this](const QString& program, const QStringList& arguments) {
            started << program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
            return true;
        };
        // Decided once, while the window is built: changing exportsWork after Make has no effect
        // on that window.
        if (exportsWork) {
            // Creates an empty file at the wanted path, so the export succeeds as far as the
            // hand-over can tell.
            share.exportOrrery = [](const QString& path, QString*) {
                return QFile(path).open(QIODevice::WriteOnly);
            };
            share.exportEmberpad = [](const QString& path, const QString&, QString*) {
                return QFile(path).open(QIODevice::WriteOnly);
            };
        } else {
            // The program's own writers, into a folder that is not there.
            share.exportOrrery = [](const QString& path, QString* error) {
                // The suffix turns the wanted file name into a folder name nobody created, as in
                // Kinetra_77.orr.missing/game.orr, so opening the file fails and the real writer
                // fills in the error text.
                return KNProductExports::ExportOrreryFile(path + QStringLiteral(".missing/game.orr"), error);
            };
            share.exportEmberpad = [](const QString& path, const QString& title, QString* error) {
                return KNProductExports::ExportEmberpadWorkbook(
                    QUuid(), path + QStringLiteral(".missing/game.emb2"), title, error);
            };
        }
        share.documentName = [] { return QStringLiteral("Kinetra_77"); };
        share.confirmSaveChanges = [this] {
            ++confirmations;
            return confirmAnswer;
        };
        // Keeps the flag of every quit request, so a test sees both how often the window quits and
        // whether it may still ask.
        share.quit = [this](bool withoutAsking) { quits << withoutAsking; };
        return std::make_unique<MainWindow>(QString(), std::move(seams));
    }

    QTemporaryDir folder;
    QString oldName;
    FakeWindowWorld world;
    // Empty stands for a chooser that was cancelled.
    QString chosen;
    QStringList asked;
    QStringList started;
    bool exportsWork = true;
    int confirmations = 0;
    bool confirmAnswer = true;
    QList<bool> quits;
};

} // namespace

// A null version means the product is not listed. The cases bracket the oldest accepted versions:
// Orrery is refused at 1.1.0 and accepted at 1.1.1, Emberpad is refused at 1.5.0 and accepted at
// 2.0.0.
TEST_F(MainWindowShare, AProductMissingOrTooOldDisablesItsEntryOnly)
{
    const struct
    {
        const char* orrery;
        const char* emberpad;
        bool orreryEnabled;
        bool emberpadEnabled;
    } cases[] = {
        {nullptr, nullptr, false, false},
        {"1.1.1", nullptr, true, false},
        {"1.1.0", "2.0.0", false, true},
        {"2.0.0", "1.5.0", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.orrery ? c.orrery : "-") << " " << (c.emberpad ? c.emberpad : "-"));
        // Install only adds or replaces entries, so the list of the previous case is removed
        // first. It must be complete before Make, because the entries are checked right after
        // construction.
        QFile::remove(Path(QStringLiteral("Products.ini")));
        if (c.orrery)
            Install(QStringLiteral("Orrery"), QString::fromLatin1(c.orrery));
        if (c.emberpad)
            Install(QStringLiteral("Emberpad"), QString::fromLatin1(c.emberpad));
        auto window = Make();
        KNToolBar* bar = window->GetToolBar();
        EXPECT_EQ(bar->GetOpenInOrreryAction()->isEnabled(), c.orreryEnabled);
        EXPECT_EQ(bar->GetOpenInEmberpadAction()->isEnabled(), c.emberpadEnabled);
        EXPECT_TRUE(bar->GetExportDataAction()->isEnabled()) << "the text export needs no product";
    }
}

// The ending counts only at the very end of the name and in any case: scores.CSV stays as it is,
// while a.csv.bak becomes a.csv.bak.csv.
TEST_F(MainWindowShare, ExportDataKeepsACsvEndingOfAnyCaseAndAddsAMissingOne)
{
    auto window = Make();
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("data"))));
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("class"))));
    const struct
    {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"data/scores.CSV", "data/scores.CSV"},
        {"data/run", "data/run.csv"},
        {"class/a.csv.bak", "class/a.csv.bak.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        world.game->csvPaths.clear();
        chosen = Path(QString::fromLatin1(c.chosen));
        window->GetToolBar()->GetExportDataAction()->trigger();
        const QString written = Path(QString::fromLatin1(c.written));
        EXPECT_EQ(world.game->csvPaths, QStringList{written});
        // The folder is remembered with a closing slash, from the path written and not from the
        // one typed. A new settings object reads what the window stored.
        EXPECT_EQ(ZSettings().value(kSaveToFolder).toString(),
                  QFileInfo(written).absolutePath() + QLatin1Char('/'));
    }
    EXPECT_TRUE(world.dialogs->boxes.empty());
    // The asked list spans all three cases: entry 0 belongs to the first, and entry 1 to the
    // second, whose start folder must be the data folder the first one left.
    EXPECT_EQ(asked.value(0).section(QLatin1Char('|'), 0, 0), QStringLiteral("Export Data to Text File"));
    EXPECT_EQ(asked.value(0).section(QLatin1Char('|'), 2), QStringLiteral("CSV (*.csv)"));
    EXPECT_EQ(asked.value(1).section(QLatin1Char('|'), 1, 1), Path(QStringLiteral("data/")))
        << "starts where the last went";
}

// A game without runs has nothing to export: the player is told so, and no
// file is asked for or written (it used to be a file of headings alone).
TEST_F(MainWindowShare, ExportingAGameWithoutRunsSaysThereIsNothingToExport)
{
    auto window = Make();
    world.game->runsToExport = false;
    // Set although no chooser should open, so that a chooser opened by mistake would lead to a
    // file and be noticed.
    chosen = Path(QStringLiteral("empty.csv"));
    window->GetToolBar()->GetExportDataAction()->trigger();
    EXPECT_TRUE(asked.isEmpty()) << "no file chooser";
    EXPECT_TRUE(world.game->csvPaths.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(chosen));
    ASSERT_EQ(world.dialogs->boxes.size(), 1u);
    EXPECT_EQ(world.dialogs->boxes[0].title, QStringLiteral("Export Data to Text File"));
    EXPECT_EQ(world.dialogs->boxes[0].message, QStringLiteral("There are no recorded runs to export."));

    // The refusal does not stick: once there are runs the same window exports, and the box count
    // stays at one.
    world.game->runsToExport = true;
    window->GetToolBar()->GetExportDataAction()->trigger();
    EXPECT_EQ(world.game->csvPaths, QStringList{chosen});
    EXPECT_EQ(world.dialogs->boxes.size(), 1u);
}

TEST_F(MainWindowShare, ACancelledExportChangesNothingAndAFailedOneIsShown)
{
    {
        // The scope ends the settings object, which stores the value before the window is made.
        ZSettings settings;
        settings.setValue(kSaveToFolder, QStringLiteral("/before/"));
    }
    auto window = Make();
    // No file has been chosen yet, so this call is the cancelled one. The remembered folder must
    // survive it.
    window->SlotExportData();
    EXPECT_TRUE(world.game->csvPaths.isEmpty());
    EXPECT_EQ(ZSettings().value(kSaveToFolder).toString(), QStringLiteral("/before/"));

    world.game->csvWorks = false;
    chosen = QStringLiteral("/full/scores.csv");
    window->SlotExportData();
    ASSERT_EQ(world.dialogs->boxes.size(), 1u);
    EXPECT_EQ(world.dialogs->boxes[0].title, QStringLiteral("Error"));
    EXPECT_EQ(world.dialogs->boxes[0].message, QStringLiteral("disk full"));
}

// The save question comes before the export, so a refusal leaves nothing started. After a yes the
// window quits with true, since the player has already been asked.
TEST_F(MainWindowShare, EmberpadAsksToSaveFirstAndThenEndsWithoutAnotherQuestion)
{
    Install(QStringLiteral("Emberpad"), QStringLiteral("2.1.0"));
    auto window = Make();
    confirmAnswer = false;
    window->GetToolBar()->GetOpenInEmberpadAction()->trigger();
    EXPECT_EQ(confirmations, 1);
    EXPECT_TRUE(started.isEmpty()) << "a cancelled save question stops the hand-over";

    confirmAnswer = true;
    window->GetToolBar()->GetOpenInEmberpadAction()->trigger();
    ASSERT_EQ(started.size(), 1);
    // The folder of the export is picked at run time, so the test asks the hand-over for the path;
    // only the file name, built from documentName, is known beforehand.
    const QString exported = window->GetHandover()->GetLastExportPath();
    EXPECT_TRUE(exported.endsWith(QStringLiteral("/Kinetra_77.emb2")));
    EXPECT_EQ(started[0], Path(QStringLiteral("Emberpad/Emberpad")) + QStringLiteral(" -OPEN:") + exported);
    EXPECT_EQ(quits, QList<bool>{true});
}

// Here no question is asked before the start. The quit gets false instead, which leaves the asking
// to the quit itself.
TEST_F(MainWindowShare, OrreryStartsWithoutTheSaveQuestionWhichComesWithTheQuit)
{
    Install(QStringLiteral("Orrery"), QStringLiteral("1.1.1"));
    auto window = Make();
    window->GetToolBar()->GetOpenInOrreryAction()->trigger();
    EXPECT_EQ(confirmations, 0);
    ASSERT_EQ(started.size(), 1);
    EXPECT_TRUE(started[0].endsWith(QStringLiteral("/Kinetra_77.orr")));
    EXPECT_EQ(quits, QList<bool>{false});
}

TEST_F(MainWindowShare, AnExportThatFailsStartsNothingQuitsNothingAndSaysWhy)
{
    Install(QStringLiteral("Orrery"), QStringLiteral("1.1.1"));
    Install(QStringLiteral("Emberpad"), QStringLiteral("2.0.0"));
    exportsWork = false;
    auto window = Make();
    window->SlotShareKinetraAsOrrery();
    // This slot takes the Emberpad route: the second box names the .emb2 file. The save question
    // before it is answered yes by default.
    window->SlotShareKinetraAsFlint();
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(quits.isEmpty());
    ASSERT_EQ(world.dialogs->boxes.size(), 2u);
    EXPECT_TRUE(world.dialogs->boxes[0].message.contains(QStringLiteral(".orr")))
        << world.dialogs->boxes[0].message.toStdString();
    EXPECT_TRUE(world.dialogs->boxes[1].message.contains(QStringLiteral(".emb2")));
    // exportRoot is the fixture's folder, so a work folder left behind by a failed export would
    // show up in this listing.
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("Kinetra-*")}, QDir::Dirs), QStringList());
}
