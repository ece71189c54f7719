// The main window's document commands against fakes: the file choosers and
// the save question answer at once, saving and opening are recorded, the
// exports are a recorder, and the document manager is the game's own.
#include "Window/MainWindow.h"

#include "Document/KNDocumentManager.h"
#include "FakeWindowGame.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZSettings.h"
#include "Window/IDocumentDialogs.h"
#include "Window/IDocumentExports.h"
#include "Window/KNToolBar.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Each call is logged before the prepared answer goes back, so a test can check what was asked as
// well as what followed. As built, both choosers return an empty string, which plays a cancelled
// chooser, and the question returns -1, which plays Cancel.
class FakeDocumentDialogs : public IDocumentDialogs
{
public:
    QString GetOpenFileName(const QString& caption, const QString& folder, const QString& filter) override
    {
        // The log entry is the kind, the caption and the filter, with a bar before the filter. The
        // folder goes to its own list because it differs from run to run with the temporary
        // folder.
        asked << QStringLiteral("open:") + caption + QLatin1Char('|') + filter;
        foldersOffered << folder;
        return openAnswer;
    }
    QString GetSaveFileName(const QString& caption, const QString& folder, const QString& filter) override
    {
        asked << QStringLiteral("save:") + caption + QLatin1Char('|') + filter;
        foldersOffered << folder;
        return saveAnswer;
    }
    int AskSaveChanges(bool newActivity) override
    {
        // The flag is logged before onAsk runs and the answer is returned last, so the hook sees
        // the program exactly as it stands while the question is unanswered.
        questions.push_back(newActivity);
        // Calling an empty std::function throws, and most tests set no hook.
        if (onAsk)
            onAsk();
        return saveChangesAnswer;
    }

    QString openAnswer;
    QString saveAnswer;
    // 1 saves, 0 discards and -1 cancels, as the rows of ConfirmCase use them.
    int saveChangesAnswer = -1;
    // Runs while the save question is open.
    std::function<void()> onAsk;
    QStringList asked;
    QStringList foldersOffered;
    // One entry for each question, holding its newActivity flag; the size therefore counts the
    // questions.
    std::vector<bool> questions;
};

// Writes no file: each call becomes one line of text with the writer's name and the path, so a
// test can compare the whole list and see both which writer was chosen and that no other ran.
class RecordingExports : public IDocumentExports
{
public:
    bool ExportEmberpadWorkbook(const QString& path, const QString& pageTitle) override
    {
        // For X.EMB2 on the first graph page the entry ends in "/X.EMB2|Graph 1".
        calls << QStringLiteral("workbook:") + path + QLatin1Char('|') + pageTitle;
        return answer;
    }
    bool ExportOrreryFile(const QString& path) override
    {
        calls << QStringLiteral("orrery:") + path;
        return answer;
    }
    bool ExportCsv(const QString& path) override
    {
        calls << QStringLiteral("csv:") + path;
        return answer;
    }

    QStringList calls;
    // Shared by the three writers; false plays a write that failed.
    bool answer = true;
};

// Joins a real window and a real document manager to fakes for everything that would open a
// dialog, touch a game file or end the program. Tests set the answers first, run a command, then
// read the recorded lists.
class MainWindowDocumentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests compare English captions and titles, so nothing after this makes sense without
        // the texts.
        ASSERT_TRUE(LoadEnglishTexts());
        ASSERT_TRUE(settingsHome.isValid());
        ASSERT_TRUE(files.isValid());
        // QSettings::setPath only affects objects made after it, so it has to come before the
        // first ZSettings below.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsHome.path());
        ZSettings().remove(QStringLiteral("SaveToFolder"));
        // The flag is kept beside the path because TearDown has to choose between setting the old
        // folder again and clearing it.
        hadStaging = HasExperimentStagingPath();
        staging = GetExperimentStagingPath();
        dialogs = std::make_shared<FakeDocumentDialogs>();
        KNWindowSeams seams = world.Seams();
        // The fixture keeps its own share of the fake so that a test can change the answers after
        // the window is built.
        seams.documentDialogs = dialogs;
        // The answer is read when the window saves, not when the seam is made, so a test may
        // change it between two commands. The path is recorded even when the answer is false: a
        // failed save still shows in the list.
        seams.saveDocument = [this](const QString& path) {
            saved << path;
            return saveAnswer;
        };
        seams.openDocument = [this](const QString& path) {
            world.opened << path;
            return openAnswer;
        };
        // Counting replaces quitting, which would end the test program.
        seams.quitApplication = [this] { ++quits; };
        window = std::make_unique<MainWindow>(QString(), std::move(seams));
        // The two point at each other: the manager is built with the window, and only then can the
        // window be given the manager.
        manager = std::make_unique<KNDocumentManager>(window.get());
        window->SetDocumentManager(manager.get());
        window->SetDocumentExports(&exports);
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order of declaration, which would take the manager
        // first, while the window still holds a plain pointer to it. The explicit order here ends
        // the window first.
        window.reset();
        manager.reset();
        // A new game moved the staging folder: back to where it was.
        if (hadStaging)
            SetExperimentStagingPath(QDir(staging));
        else
            ClearExperimentStagingPath();
        // The path holds for the whole process, and the temporary folder is deleted with the
        // fixture, so later tests must not be left pointing at it.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }

    // Only builds the path; the file or folder is not created.
    QString File(const QString& name) const { return files.path() + QLatin1Char('/') + name; }
    // Opens the settings anew on each call and so reads what is stored now; a missing key gives an
    // empty string.
    QString SaveFolderSetting() const { return ZSettings().value(QStringLiteral("SaveToFolder")).toString(); }

    QTemporaryDir settingsHome;
    QTemporaryDir files;
    FakeWindowWorld world;
    std::shared_ptr<FakeDocumentDialogs> dialogs;
    RecordingExports exports;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<KNDocumentManager> manager;
    QStringList saved;
    bool hadStaging = false;
    QString staging;
    bool saveAnswer = true;
    bool openAnswer = true;
    int quits = 0;
};

// One name typed into the Save As chooser and where it should end up. In each row of the table
// just one of savedAs and exported is filled, so the other list has to stay empty.
struct SaveAsCase
{
    const char* name;
    // Relative to the test's folder, as File() completes it.
    const char* chosen;
    // What happens: the path saved as a game, or the export's record with %1
    // for the chosen path ("" for none).
    const char* savedAs;
    const char* exported;
};

TEST_F(MainWindowDocumentsTest, SaveAsChoosesTheWriterByTheEndingInAnyCase)
{
    // An ending that is not known counts as part of the name: "run.1" is saved as "run.1.kn". A
    // known one is matched in any case and left as typed, so "game.KN" does not become
    // "game.KN.kn".
    const SaveAsCase cases[] = {
        {"no ending gets .kn", "x", "x.kn", ""},
        {"a game keeps its ending", "game.KN", "game.KN", ""},
        {"a workbook in capitals", "X.EMB2", "", "workbook:%1|Graph 1"},
        {"an experiment file", "y.orr", "", "orrery:%1"},
        {"a dotted name", "run.1", "run.1.kn", ""},
    };
    for (const SaveAsCase& c : cases) {
        SCOPED_TRACE(c.name);
        saved.clear();
        exports.calls.clear();
        // Without this the folder stored by the first row would satisfy the check in all later
        // rows, exports included.
        ZSettings().remove(QStringLiteral("SaveToFolder"));
        dialogs->saveAnswer = File(QString::fromUtf8(c.chosen));
        EXPECT_TRUE(window->SlotSaveAsExperiment());
        const QString savedAs = QString::fromUtf8(c.savedAs);
        const QString exported = QString::fromUtf8(c.exported);
        EXPECT_EQ(saved, savedAs.isEmpty() ? QStringList() : QStringList{File(savedAs)});
        // The export gets the path just as it was chosen: for "y.orr" the %1 becomes the full
        // path, giving "orrery:" followed by that path.
        EXPECT_EQ(exports.calls, exported.isEmpty()
                                     ? QStringList()
                                     : QStringList{exported.arg(File(QString::fromUtf8(c.chosen)))});
        EXPECT_EQ(SaveFolderSetting(), files.path());
        // Checked for games only, since the rows that export name no game file.
        if (!savedAs.isEmpty()) {
            EXPECT_EQ(window->windowFilePath(), File(savedAs));
        }
    }
    // The double semicolons separate the entries in a Qt file filter.
    EXPECT_EQ(dialogs->asked.first(),
              QStringLiteral(
                  "save:Save Experiment As|Kinetra Files (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)"));
}

TEST_F(MainWindowDocumentsTest, ACancelledChooserChangesNoSettingAndNoFile)
{
    const QString kept = File(QStringLiteral("kept"));
    // The folder has to exist, or the choosers would be offered the documents folder and the last
    // check would fail.
    ASSERT_TRUE(QDir().mkpath(kept));
    ZSettings().setValue(QStringLiteral("SaveToFolder"), kept);
    // An empty name is what a Qt file chooser returns when it is cancelled.
    dialogs->saveAnswer.clear();
    dialogs->openAnswer.clear();
    EXPECT_FALSE(window->SlotSaveAsExperiment());
    window->OpenExperiment();
    EXPECT_EQ(SaveFolderSetting(), kept);
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_TRUE(world.opened.isEmpty());
    EXPECT_TRUE(exports.calls.isEmpty());
    // One entry from Save As and one from Open, each the remembered folder with a slash at its
    // end.
    EXPECT_EQ(dialogs->foldersOffered, (QStringList{kept + QLatin1Char('/'), kept + QLatin1Char('/')}));
}

// Every chooser starts in one folder that is there: the remembered one while
// it exists, else the documents folder, made when the home has none (a
// chooser given a missing folder starts where the toolkit pleases: Open in
// the working folder, Save As in the home folder).
TEST_F(MainWindowDocumentsTest, OpenAndSaveAsStartInTheSameExistingFolder)
{
    // Kept to be put back at the end, since the environment belongs to the whole process. An unset
    // variable reads as a null array, which later tells it from one that is set but empty.
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QString home = File(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    qputenv("HOME", home.toUtf8());
    // On Linux, Qt looks for the name of the documents folder in a file under the config folder,
    // so moving HOME alone could still lead to the user's real one.
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Stops here if the documents folder lies outside the temporary home, as the commands below
    // would then create it in a real one.
    ASSERT_TRUE(documents.startsWith(home)) << documents.toStdString();
    // It has to be missing at first, otherwise the first row could not show that the command makes
    // it.
    ASSERT_FALSE(QFileInfo::exists(documents));

    struct Case
    {
        const char* name;
        // The remembered folder ("" for none); %1 the test's folder.
        const char* remembered;
        // Whether the row creates the remembered folder before the commands run.
        bool rememberedExists;
        // The folder offered: "documents", or the remembered one.
        bool offersDocuments;
    };
    const Case cases[] = {
        {"nothing remembered", "", false, true},
        {"a remembered folder that went away", "%1/gone", false, true},
        {"a remembered folder that is there", "%1/class", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString remembered = QString::fromUtf8(c.remembered).arg(files.path());
        // Nothing remembered means that the key is absent, not that it holds an empty text.
        if (remembered.isEmpty())
            ZSettings().remove(QStringLiteral("SaveToFolder"));
        else
            ZSettings().setValue(QStringLiteral("SaveToFolder"), remembered);
        if (c.rememberedExists)
            ASSERT_TRUE(QDir().mkpath(remembered));
        dialogs->foldersOffered.clear();
        // Both choosers are cancelled, so that Open stores no folder that Save As would then be
        // offered.
        dialogs->openAnswer.clear();
        dialogs->saveAnswer.clear();
        // Open runs first, so entry 0 is its folder and entry 1 is that of Save As.
        window->GetToolBar()->GetOpenAction()->trigger();
        window->GetToolBar()->GetSaveAsAction()->trigger();
        // Ends the test on a wrong count, because the next lines index both entries.
        ASSERT_EQ(dialogs->foldersOffered.size(), 2);
        EXPECT_EQ(dialogs->foldersOffered[0], dialogs->foldersOffered[1]) << "Open and Save As start alike";
        const QString expected = (c.offersDocuments ? documents : remembered) + QLatin1Char('/');
        EXPECT_EQ(dialogs->foldersOffered[0], expected);
        // In the first row this shows that the documents folder was made, as it did not exist
        // before the loop.
        EXPECT_TRUE(QFileInfo(dialogs->foldersOffered[0]).isDir());
    }
    qputenv("HOME", oldHome);
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

// The title names the game's file ("Untitled.kn" for a new game) and the
// program, and marks unsaved changes the Qt way, as the window shows it.
TEST_F(MainWindowDocumentsTest, TheTitleNamesTheFileAndMarksUnsavedChanges)
{
    // The native window whose title is read below exists only once the window has been shown.
    window->show();
    ASSERT_NE(window->windowHandle(), nullptr);
    // Reads the title of the native window, where Qt has already turned the "[*]" placeholder into
    // a star or into nothing; windowTitle() still returns the placeholder.
    const auto shown = [this] { return window->windowHandle()->title().toStdString(); };
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Untitled.kn[*] - Kinetra"));
    EXPECT_EQ(shown(), "Untitled.kn - Kinetra");

    // Tells the window directly; the fake game's own modified flag is set separately in the steps
    // below.
    window->GameModifiedChanged(true);
    EXPECT_EQ(shown(), "Untitled.kn* - Kinetra");

    // A save that failed keeps the name and the mark.
    world.game->modified = true;
    saveAnswer = false;
    dialogs->saveAnswer = File(QStringLiteral("lost"));
    EXPECT_FALSE(window->SlotSaveAsExperiment());
    EXPECT_EQ(shown(), "Untitled.kn* - Kinetra");

    // The save seam only records a path, so the test itself puts the flag where a successful save
    // would leave it.
    world.game->modified = false;
    saveAnswer = true;
    dialogs->saveAnswer = File(QStringLiteral("class"));
    EXPECT_TRUE(window->SlotSaveAsExperiment());
    EXPECT_EQ(shown(), "class.kn - Kinetra");
    window->GameModifiedChanged(true);
    EXPECT_EQ(shown(), "class.kn* - Kinetra");

    // With nothing to save, Open goes straight to its chooser without a question.
    world.game->modified = false;
    dialogs->openAnswer = File(QStringLiteral("other.kn"));
    window->OpenExperiment();
    EXPECT_EQ(shown(), "other.kn - Kinetra");

    // Discard, so that New goes on even if the question is asked.
    dialogs->saveChangesAnswer = 0;
    window->GetToolBar()->GetNewAction()->trigger();
    EXPECT_EQ(shown(), "Untitled.kn - Kinetra");
}

// The documents menu's keys reach its commands while the window has the
// keyboard, and wait while a run records. Save As and Quit have no key in
// every platform's scheme (none on Windows): a key the platform lacks is
// not pressed.
TEST_F(MainWindowDocumentsTest, TheStandardKeysRunTheDocumentCommands)
{
    window->show();
    window->activateWindow();
    // Shortcuts are delivered only to the active window, and activation arrives later than the
    // request for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    dialogs->openAnswer.clear();
    dialogs->saveAnswer.clear();
    // True when the platform has the key and it was pressed.
    const auto press = [this](QKeySequence::StandardKey key) {
        // A standard key can have several bindings; the sequence made from it holds the platform's
        // first one.
        const QKeySequence sequence(key);
        if (sequence.isEmpty())
            return false;
        // The entry packs the key and its modifiers into one number: Ctrl+O is the control bit
        // combined with the code of O. The mask takes the two apart, as keyClick wants them
        // separately.
        QTest::keyClick(window.get(), Qt::Key(sequence[0] & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(sequence[0] & Qt::KeyboardModifierMask));
        return true;
    };
    struct Case
    {
        const char* name;
        QKeySequence::StandardKey key;
        // What the command asked first ("" for nothing), and the quits after it.
        const char* asked;
        int quits;
    };
    // The choosers are cancelled, so the open and save rows leave no current file behind and Save
    // still has to ask when its turn comes.
    const Case cases[] = {
        {"open", QKeySequence::Open, "open:Open Experiment", 0},
        {"save without a file asks like Save As", QKeySequence::Save, "save:Save Experiment As", 0},
        {"save as", QKeySequence::SaveAs, "save:Save Experiment As", 0},
        {"new", QKeySequence::New, "", 0},
        {"quit", QKeySequence::Quit, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->asked.clear();
        world.game->calls.clear();
        quits = 0;
        // A platform without the key has nothing to check in the second half either.
        if (!press(c.key))
            continue;
        const QString asked = QString::fromUtf8(c.asked);
        // Keeps the part before the first bar: "open:Open Experiment|Kinetra Files (*.kn)" gives
        // "open:Open Experiment".
        EXPECT_EQ(dialogs->asked.isEmpty() ? QString()
                                           : dialogs->asked.first().section(QLatin1Char('|'), 0, 0),
                  asked);
        EXPECT_EQ(quits, c.quits);
        // New opens no chooser, so its only trace here is the call it makes on the game.
        if (c.key == QKeySequence::New) {
            EXPECT_TRUE(world.game->calls.contains(QStringLiteral("ApplyDefaultDocument")));
        }

        // While a run records the documents button is off, and its keys too.
        dialogs->asked.clear();
        world.game->calls.clear();
        quits = 0;
        // Turned off for the second press only; it is turned on again at the end of the row, or
        // the next row's key would do nothing.
        window->UpdateToolState(false);
        press(c.key);
        EXPECT_TRUE(dialogs->asked.isEmpty());
        EXPECT_TRUE(world.game->calls.isEmpty());
        EXPECT_EQ(quits, 0);
        window->UpdateToolState(true);
    }
}

TEST_F(MainWindowDocumentsTest, AFailedOrMissingExportIsReportedAsAFailure)
{
    dialogs->saveAnswer = File(QStringLiteral("g.emb2"));
    exports.answer = false;
    EXPECT_FALSE(window->SlotSaveAsExperiment());
    // These are the world's message boxes, not the file choosers of the fixture. The count is
    // asserted because the next lines index the list.
    ASSERT_EQ(world.dialogs->boxes.size(), 1u);
    EXPECT_EQ(world.dialogs->boxes[0].title, QStringLiteral("Kinetra Error"));
    EXPECT_TRUE(world.dialogs->boxes[0].message.contains(QStringLiteral("g.emb2")));

    // The program's own writers: a folder that is not there fails and says
    // where; a folder that is gets the file.
    window->SetDocumentExports(nullptr);
    dialogs->saveAnswer = File(QStringLiteral("missing/g.orr"));
    EXPECT_FALSE(window->SlotSaveAsExperiment());
    ASSERT_EQ(world.dialogs->boxes.size(), 2u);
    EXPECT_TRUE(world.dialogs->boxes[1].message.contains(QStringLiteral("g.orr")));
    // The failed export must not create the missing folder on its way.
    EXPECT_FALSE(QFileInfo::exists(File(QStringLiteral("missing"))));
    dialogs->saveAnswer = File(QStringLiteral("g.orr"));
    EXPECT_TRUE(window->SlotSaveAsExperiment());
    // Still the two boxes from the failures: an export that works reports nothing.
    EXPECT_EQ(world.dialogs->boxes.size(), 2u);
    QFile written(File(QStringLiteral("g.orr")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(4).startsWith("PK")) << "a zip archive";
    // Exports do not pass through the game's save seam, whether they work or fail.
    EXPECT_TRUE(saved.isEmpty());
}

TEST_F(MainWindowDocumentsTest, SaveGoesToTheCurrentFileElseAsksLikeSaveAs)
{
    // Set without an ending on purpose: the file that is written and the one named in the title
    // are both "a.kn".
    manager->SetCurrentFilePath(File(QStringLiteral("a")));
    EXPECT_TRUE(window->SlotSaveExperiment());
    EXPECT_EQ(saved, QStringList{File(QStringLiteral("a.kn"))});
    EXPECT_TRUE(dialogs->asked.isEmpty());
    // A plain Save stores the folder too, although no chooser was shown.
    EXPECT_EQ(SaveFolderSetting(), files.path());

    EXPECT_EQ(window->windowFilePath(), File(QStringLiteral("a.kn")));

    saved.clear();
    // An empty path means that the game has no file yet, which is what sends Save to the chooser.
    manager->SetCurrentFilePath(QString());
    dialogs->saveAnswer = File(QStringLiteral("b"));
    saveAnswer = false;
    EXPECT_FALSE(window->SlotSaveExperiment());
    EXPECT_EQ(dialogs->asked.size(), 1);
    EXPECT_EQ(saved, QStringList{File(QStringLiteral("b.kn"))});
    // A file the game could not be written to is not named in the title.
    EXPECT_EQ(window->windowFilePath(), File(QStringLiteral("a.kn")));
}

// One state of the game, the answer to the question and the outcome: whether the command may go on
// and how many saves were tried.
struct ConfirmCase
{
    const char* name;
    bool modified;
    int answer;
    // Matters only when the answer is 1; the other answers try no save.
    bool saveSucceeds;
    bool expected;
    int saves;
};

TEST_F(MainWindowDocumentsTest, TheSaveQuestionsAnswerDecidesWhetherTheCommandGoesOn)
{
    // The first row answers Cancel and still expects true, which can only hold if the question was
    // not asked. In the third row one save is tried, and its failure stops the command just as
    // Cancel does.
    const ConfirmCase cases[] = {
        {"nothing to save", false, -1, true, true, 0},
        {"save, and it worked", true, 1, true, true, 1},
        {"save, and it failed", true, 1, false, false, 1},
        {"cancel", true, -1, true, false, 0},
        {"discard", true, 0, true, true, 0},
    };
    // With a current file, the save goes straight to it and no chooser gets in the way.
    manager->SetCurrentFilePath(File(QStringLiteral("c.kn")));
    for (const ConfirmCase& c : cases) {
        SCOPED_TRACE(c.name);
        saved.clear();
        dialogs->questions.clear();
        world.game->modified = c.modified;
        dialogs->saveChangesAnswer = c.answer;
        saveAnswer = c.saveSucceeds;
        EXPECT_EQ(window->ConfirmSaveChanges(false), c.expected);
        EXPECT_EQ(saved.size(), c.saves);
        EXPECT_EQ(dialogs->questions.size(), c.modified ? 1u : 0u);
    }
    world.game->modified = true;
    dialogs->questions.clear();
    // The flag has to reach the question unchanged. The answer is still the last row's Discard, so
    // nothing is saved here.
    window->ConfirmSaveChanges(true);
    EXPECT_EQ(dialogs->questions, std::vector<bool>{true});
}

TEST_F(MainWindowDocumentsTest, NewAsksAsANewActivityThenStartsAnUntitledGame)
{
    world.game->modified = true;
    // Cancel first: the question is asked with the new activity flag, and the current file stays
    // as it was.
    dialogs->saveChangesAnswer = -1;
    manager->SetCurrentFilePath(File(QStringLiteral("kept.kn")));
    window->GetToolBar()->GetNewAction()->trigger();
    EXPECT_EQ(dialogs->questions, std::vector<bool>{true});
    EXPECT_EQ(manager->CurrentFilePath(), File(QStringLiteral("kept.kn")));

    // With Discard the same command goes through: the manager's path becomes empty, while the
    // window shows a name for the unsaved game.
    dialogs->saveChangesAnswer = 0;
    window->GetToolBar()->GetNewAction()->trigger();
    EXPECT_TRUE(manager->CurrentFilePath().isEmpty());
    EXPECT_EQ(window->windowFilePath(), QStringLiteral("Untitled.kn"));
    EXPECT_TRUE(world.game->calls.contains(QStringLiteral("ApplyDefaultDocument")));
    EXPECT_TRUE(window->IsStartCheckRunning());
}

TEST_F(MainWindowDocumentsTest, OpenRemembersTheFolderAndShowsTheOpenedFile)
{
    dialogs->openAnswer = File(QStringLiteral("run.kn"));
    window->GetToolBar()->GetOpenAction()->trigger();
    EXPECT_EQ(world.opened, QStringList{File(QStringLiteral("run.kn"))});
    EXPECT_EQ(SaveFolderSetting(), files.path());
    EXPECT_EQ(window->windowFilePath(), File(QStringLiteral("run.kn")));
    // Open offers games only, without the export formats that Save As lists.
    EXPECT_EQ(dialogs->asked.first(), QStringLiteral("open:Open Experiment|Kinetra Files (*.kn)"));

    // A failed open leaves the title as it was.
    openAnswer = false;
    dialogs->openAnswer = File(QStringLiteral("broken.kn"));
    window->OpenExperiment();
    EXPECT_EQ(window->windowFilePath(), File(QStringLiteral("run.kn")));
}

TEST_F(MainWindowDocumentsTest, QuitAndCloseAskUnlessTheGameWasHandedOver)
{
    world.game->modified = true;
    dialogs->saveChangesAnswer = -1;
    // The window must be visible, because a hidden one closes without asking.
    window->show();
    window->GetToolBar()->GetQuitAction()->trigger();
    EXPECT_EQ(quits, 0);
    QCloseEvent refused;
    // sendEvent runs the handler before it returns, so the event already carries the window's
    // answer on the next line.
    QCoreApplication::sendEvent(window.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    // One question from Quit and one from the close event.
    EXPECT_EQ(dialogs->questions.size(), 2u);

    // While a document is read the window stays, without a question.
    world.opening = true;
    QCloseEvent whileOpening;
    QCoreApplication::sendEvent(window.get(), &whileOpening);
    EXPECT_FALSE(whileOpening.isAccepted());
    world.opening = false;

    // Handed to another product: the manager's request ends the program at
    // once, and closing asks nothing.
    window->SetQuitWithoutAsking(true);
    emit manager->QuitExperiment();
    EXPECT_EQ(quits, 1);
    // Showing the window again must not connect the manager's signal a second time; with two
    // connections the count would go from 1 to 3.
    window->show();
    emit manager->QuitExperiment();
    EXPECT_EQ(quits, 2) << "one connection however often the window shows";
    QCloseEvent accepted;
    QCoreApplication::sendEvent(window.get(), &accepted);
    EXPECT_TRUE(accepted.isAccepted());
    // Unchanged since the two refusals: neither the close while opening nor those after the
    // hand-over asked anything.
    EXPECT_EQ(dialogs->questions.size(), 2u);
}

TEST_F(MainWindowDocumentsTest, ARunBeingRecordedStopsBeforeTheSaveQuestion)
{
    // Closing, Quit, New and Open each ask; none of them may leave the
    // sensor recording behind the question, whatever the answer.
    QAction* record = world.game->GetAction(IWindowGame::RecordAction);
    // An action that is not checkable ignores setChecked, and the test could not start a run.
    record->setCheckable(true);
    QStringList releases;
    // Only the change to off is logged, so starting a run in the loop leaves no entry.
    QObject::connect(record, &QAction::toggled, [&releases](bool on) {
        if (!on)
            releases << QStringLiteral("released");
    });
    bool recordingDuringQuestion = true;
    // Looks at the action at the moment of the question; a command that stopped the run only after
    // the answer would be caught here.
    dialogs->onAsk = [&] { recordingDuringQuestion = record->isChecked(); };
    world.game->modified = true;
    window->show();

    struct Command
    {
        const char* name;
        std::function<void()> run;
    };
    const Command commands[] = {
        {"close the window",
         [this] {
             QCloseEvent close;
             QCoreApplication::sendEvent(window.get(), &close);
             EXPECT_FALSE(close.isAccepted()) << "cancelled: the window stays";
         }},
        {"quit", [this] { window->GetToolBar()->GetQuitAction()->trigger(); }},
        {"new", [this] { window->GetToolBar()->GetNewAction()->trigger(); }},
        {"open", [this] { window->GetToolBar()->GetOpenAction()->trigger(); }},
    };
    // Cancel keeps the window open, so each command in turn can be tried on the same one.
    dialogs->saveChangesAnswer = -1;
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        releases.clear();
        record->setChecked(true);
        // Set to the wrong value before each command, so a command that asks nothing fails instead
        // of passing on the previous result.
        recordingDuringQuestion = true;
        c.run();
        EXPECT_FALSE(recordingDuringQuestion);
        EXPECT_FALSE(record->isChecked());
        // Exactly one release: the run is not stopped a second time after the question.
        EXPECT_EQ(releases, QStringList{QStringLiteral("released")});
    }
    EXPECT_EQ(quits, 0);

    // Save stores the run as it stood when it was stopped.
    manager->SetCurrentFilePath(File(QStringLiteral("run.kn")));
    dialogs->saveChangesAnswer = 1;
    record->setChecked(true);
    QCloseEvent closing;
    QCoreApplication::sendEvent(window.get(), &closing);
    // This time the answer is Save and the save works, so the close goes through after one write
    // to the current file.
    EXPECT_TRUE(closing.isAccepted());
    EXPECT_FALSE(recordingDuringQuestion);
    EXPECT_EQ(saved, QStringList{File(QStringLiteral("run.kn"))});
}

// The window is never shown here. The game is modified, so a visible window would ask; the second
// event checks that closing again is accepted just as quietly.
TEST_F(MainWindowDocumentsTest, AHiddenWindowClosesWithoutAQuestion)
{
    world.game->modified = true;
    QCloseEvent first;
    QCoreApplication::sendEvent(window.get(), &first);
    QCloseEvent second;
    QCoreApplication::sendEvent(window.get(), &second);
    EXPECT_TRUE(first.isAccepted());
    EXPECT_TRUE(second.isAccepted());
    EXPECT_TRUE(dialogs->questions.empty());
}

} // namespace
