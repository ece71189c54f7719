/*
 * Exercises the dialogs in which a player enters or picks something, at two levels: the data
 * objects through plain calls, and the whole dialogs through key and mouse events. When a test
 * builds the dialog itself, WhenRunning queues the input before Exec. When a KNDialogCommands
 * method builds it, AnswerNext queues a callback for that dialog type before the command is
 * called. Callbacks copy what they see into local variables, which are checked after the dialog
 * has ended.
 */
#include "DialogTestSupport.h"
#include "FakeWirelessLink.h"

#include "Dialogs/KNDialogCommands.h"
#include "Dialogs/KNHighScores.h"
#include "Dialogs/KNHighScoresData.h"
#include "Dialogs/KNLanguagePicker.h"
#include "Dialogs/KNLanguagePickerData.h"
#include "Dialogs/KNNameInput.h"
#include "Dialogs/KNNameInputData.h"
#include "Dialogs/KNProfilePicker.h"
#include "Foundation/Settings/ZLocaleSettings.h"
#include "Foundation/Settings/ZSettings.h"
#include "fakes/ScopedNumberLanguage.h"

#include <QGlyphRun>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextLayout>

namespace {

// Adds to the dialog fixture a temporary settings directory and a fake wireless link, which the
// KNDialogCommands constructor requires even in tests that never use wireless.
class PickerDialogTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Redirects user-scope INI settings into the temporary directory. QSettings applies a new
        // path only to objects created afterwards, so this happens before the test body creates
        // any.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_home.path());
    }

    // The fixture is built anew for each test, so each gets its own empty directory, which is
    // deleted along with it.
    QTemporaryDir m_home;
    FakeWirelessLink m_link;
};

// ---- name input ----

struct NameCase
{
    // Also becomes the test's name through the generator at the end of the suite, so labels must
    // be unique and may use only letters, digits, blanks and apostrophes.
    const char* label;
    const char* initial;
    const char* typed; // after the initial text is selected (typing replaces it)
    const char* field; // what the field then holds
    bool okEnabled;
    bool existsShown;
    const char* count; // the count beside the field
    bool atLimit;      // the count marks the limit reached
};

// Combines the ordinary dialog fixture with googletest's parameter interface. TestWithParam would
// not fit, as it brings its own Test base besides the one the fixture already has.
class NameInputTest : public PickerDialogTest, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(NameInputTest, TypingDecidesWhetherOkIsOffered)
{
    const NameCase& c = GetParam();
    MessageCapture messages;
    // Bob and Ann are the names in use. The initial text may be one of them, as when Bob edits his
    // own name, and is then still acceptable.
    KNNameInput dialog(QString::fromUtf8(c.initial), {QStringLiteral("Bob"), QStringLiteral("Ann")},
                       &m_engine, m_owner.get());
    // The three flags start as the opposite of what is expected, so a lambda that never ran, or
    // stopped early, cannot pass by accident.
    bool okEnabled = !c.okEnabled;
    bool existsShown = !c.existsShown;
    QString field;
    bool lengthVisible = false;
    QString count;
    bool atLimit = !c.atLimit;
    WhenRunning(0, [&] {
        ASSERT_TRUE(WaitFor([&] { return dialog.isVisible(); }));
        // Typed keys need a window with keyboard focus, so the dialog is first awaited as visible,
        // then activated and awaited as active.
        dialog.requestActivate();
        WaitFor([&] { return dialog.isActive(); });
        // With nothing to type the field keeps its initial text, so the case tests the state in
        // which the dialog opens.
        if (*c.typed)
            TypeText(&dialog, QString::fromUtf8(c.typed));
        QTest::qWait(20);
        field = Text(Item(dialog, QStringLiteral("nameField")));
        okEnabled = Item(dialog, QStringLiteral("okButton"))->isEnabled();
        existsShown = Item(dialog, QStringLiteral("existsLabel"))->isVisible();
        // A missing label leaves lengthVisible false and the count empty, so the checks after Exec
        // report it instead of the test crashing on a null pointer.
        if (QQuickItem* length = Item(dialog, QStringLiteral("lengthLabel"))) {
            lengthVisible = length->isVisible();
            count = Text(length);
            atLimit = length->property("atLimit").toBool();
        }
        // Escape ends the dialog whether or not OK is enabled, so every case finishes with the
        // same -1. The values were read before it, while the dialog was still open.
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(Exec(dialog), -1);
    EXPECT_EQ(field, QString::fromUtf8(c.field));
    EXPECT_EQ(okEnabled, c.okEnabled);
    EXPECT_EQ(existsShown, c.existsShown);
    EXPECT_TRUE(lengthVisible) << "the player is not told of the limit";
    EXPECT_EQ(count, QString::fromLatin1(c.count));
    EXPECT_EQ(atLimit, c.atLimit);
    EXPECT_TRUE(QmlProblems(messages).isEmpty()) << QmlProblems(messages).join('\n').toStdString();
}

// The long cases sit on both sides of the limit. The 26 letters plus 01234 make 31 characters,
// which fit and leave the limit unmarked. The 26 letters plus ten digits make 36, of which the
// field keeps the first 32, ending in 012345, and marks the limit. Reaching the limit does not
// disable OK. For the leading blank, four typed characters leave Dan and a count of 3.
INSTANTIATE_TEST_SUITE_P(
    Names, NameInputTest,
    ::testing::Values(NameCase{"free", "", "Cleo", "Cleo", true, false, "4/32", false},
                      NameCase{"in use", "", "Bob", "Bob", false, true, "3/32", false},
                      NameCase{"unchanged edited name", "Bob", "", "Bob", true, false, "3/32", false},
                      NameCase{"another player's name while editing", "Bob", "Ann", "Ann", false, true,
                               "3/32", false},
                      NameCase{"leading blank refused", "", " Dan", "Dan", true, false, "3/32", false},
                      NameCase{"empty", "", "", "", false, false, "0/32", false},
                      NameCase{"one short of the limit", "", "abcdefghijklmnopqrstuvwxyz01234",
                               "abcdefghijklmnopqrstuvwxyz01234", true, false, "31/32", false},
                      NameCase{"at most 32 characters", "", "abcdefghijklmnopqrstuvwxyz0123456789",
                               "abcdefghijklmnopqrstuvwxyz012345", true, false, "32/32", true}),
    [](const ::testing::TestParamInfo<NameCase>& info) {
        // Googletest accepts only letters, digits and underscores in these names, so blanks become
        // underscores and apostrophes go: "another player's name while editing" turns into
        // another_players_name_while_editing.
        QString name = QString::fromLatin1(info.param.label);
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        name.remove(QLatin1Char('\''));
        return name.toStdString();
    });

TEST_F(PickerDialogTest, NameInputEnterAcceptsCancelGivesZeroAndTitlesFollowTheUse)
{
    {
        // An empty initial name selects the title for a new user; the second block passes Bob and
        // gets the title for editing.
        KNNameInput dialog(QString(), {QStringLiteral("Bob")}, &m_engine, m_owner.get());
        EXPECT_EQ(dialog.FindQmlDialog()->property("title").toString(),
                  QStringLiteral("Enter New User Name"));
        EXPECT_EQ(dialog.FindQmlDialog()->property("userNameExistsText").toString(),
                  QStringLiteral("The user name you entered already exists."));
        WhenRunning(0, [&] {
            WaitFor([&] { return dialog.isVisible(); });
            dialog.requestActivate();
            WaitFor([&] { return dialog.isActive(); });
            TypeText(&dialog, QStringLiteral("Cleo"));
            QTest::keyClick(&dialog, Qt::Key_Return);
        });
        EXPECT_EQ(Exec(dialog), 1);
        // The name is read after the run has ended, so the dialog has to keep the accepted text
        // until it is destroyed.
        EXPECT_EQ(dialog.GetName(), QStringLiteral("Cleo"));
    }
    {
        KNNameInput dialog(QStringLiteral("Bob"), {QStringLiteral("Bob")}, &m_engine, m_owner.get());
        EXPECT_EQ(dialog.FindQmlDialog()->property("title").toString(), QStringLiteral("Edit User Name"));
        WhenRunning(0, [&] { Click(dialog, QStringLiteral("cancelButton")); });
        // The cancel button gives 0 here while Escape gives -1, unlike the message box, where both
        // give -1. Code calling this dialog must treat only 1 as acceptance.
        EXPECT_EQ(Exec(dialog), 0);
    }
    {
        // Enter on a name in use does nothing.
        KNNameInput dialog(QString(), {QStringLiteral("Bob")}, &m_engine, m_owner.get());
        WhenRunning(0, [&] {
            PressKey(dialog, Qt::Key_B);
            TypeText(&dialog, QStringLiteral("ob"));
            QTest::keyClick(&dialog, Qt::Key_Return);
            // Leaves time for Enter to take effect. Had it been accepted, Exec would give 1; the
            // -1 below shows that the dialog was still open when Escape arrived.
            QTest::qWait(300);
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        EXPECT_EQ(Exec(dialog), -1);
    }
}

TEST_F(PickerDialogTest, NameDataComparesExactlyOverManyAndUnusualNames)
{
    QStringList names;
    // Fills the list with 10000 names, Player 0 to Player 9999, so the lookup of the last one has
    // to hold over a long list.
    for (int i = 0; i < 10000; ++i)
        names.append(QStringLiteral("Player %1").arg(i));
    names << QStringLiteral("Zoë 🚀") << QStringLiteral("שרה");
    KNNameInputData data(names, nullptr);
    EXPECT_FALSE(data.CanUseName(QStringLiteral("Player 9999")));
    EXPECT_FALSE(data.CanUseName(QStringLiteral("Zoë 🚀")));
    EXPECT_FALSE(data.CanUseName(QStringLiteral("שרה")));
    // The comparison respects case and takes whole names: player 9999 differs from Player 9999 by
    // one letter's case, and Zoë is only the beginning of a stored name.
    EXPECT_TRUE(data.CanUseName(QStringLiteral("player 9999")));
    EXPECT_TRUE(data.CanUseName(QStringLiteral("Zoë")));
    // CanUseName answers only whether a name is already taken. An empty one is not, so refusing it
    // is left to the dialog, which keeps OK disabled for an empty field.
    EXPECT_TRUE(data.CanUseName(QString()));
}

TEST_F(PickerDialogTest, ForceCloseEndsTheOpenNameDialog)
{
    KNDialogCommands commands(&m_engine, m_owner.get(), m_link);
    QString name = QStringLiteral("untouched");
    // Queued before the command is called, because AskNewUserName does not return until its dialog
    // has ended. The dialog is created inside the command, so the lambda has to find it by type.
    WhenRunning(0, [&] {
        ASSERT_TRUE(WaitFor([] { return OpenDialog<KNNameInput>() != nullptr; }));
        TypeText(OpenDialog<KNNameInput>(), QStringLiteral("Eve"));
        // Emitted on the commands object, not on the dialog: the signal has to reach whichever
        // dialog is open. The typed Eve is dropped, so the command returns false and leaves the
        // output alone.
        emit commands.ForceCloseDialogs();
    });
    EXPECT_FALSE(commands.AskNewUserName({}, &name));
    EXPECT_EQ(name, QStringLiteral("untouched"));
}

TEST_F(PickerDialogTest, RenameAcceptsOnlyANewNonEmptyName)
{
    KNDialogCommands commands(&m_engine, m_owner.get(), m_link);
    QString name;
    // OK is enabled for the unchanged name, so the dialog itself accepts it. The command then
    // compares the names and returns false, which spares the caller a rename from Bob to Bob.
    AnswerNext<KNNameInput>([](KNNameInput& dialog) { Click(dialog, QStringLiteral("okButton")); });
    EXPECT_FALSE(commands.AskRenameUser(QStringLiteral("Bob"), {QStringLiteral("Bob")}, &name))
        << "the unchanged name is no rename";
    AnswerNext<KNNameInput>([](KNNameInput& dialog) {
        dialog.requestActivate();
        WaitFor([&] { return dialog.isActive(); });
        // The initial text is selected when the dialog opens, so typing replaces it and gives
        // Robert, not BobRobert.
        TypeText(&dialog, QStringLiteral("Robert"));
        Click(dialog, QStringLiteral("okButton"));
    });
    EXPECT_TRUE(commands.AskRenameUser(QStringLiteral("Bob"), {QStringLiteral("Bob")}, &name));
    EXPECT_EQ(name, QStringLiteral("Robert"));
}

// ---- language picker ----

TEST_F(PickerDialogTest, LanguagePickerListsTheInstalledLanguagesAndStoresTheChoice)
{
    ZLocaleSettings& locale = ZLocaleSettings::GetInstance();
    locale.LoadAvailableLanguages(QStringLiteral("enu"), false);
    // An assertion that stops the test, because the index arithmetic below relies on exactly 28
    // languages.
    ASSERT_EQ(locale.GetAvailableLanguageCount(), 28);
    const int current = locale.GetCurrentIndex();
    // Picks an entry that is in range and differs from the current one wherever that is: a current
    // index of 25 gives 30 % 28 = 2.
    const int chosen = (current + 5) % 28;

    MessageCapture messages;
    KNDialogCommands commands(&m_engine, m_owner.get(), m_link);
    int listed = -1;
    // Starts at -2 because -1 is what a list reports when it has no current item, and the two
    // should not be confused in a failure.
    int selected = -2;
    QString note;
    AnswerNext<KNLanguagePicker>([&](KNLanguagePicker& dialog) {
        QQuickItem* list = Item(dialog, QStringLiteral("languageList"));
        listed = list->property("count").toInt();
        selected = list->property("currentIndex").toInt();
        note = dialog.FindQmlDialog()->property("noteText").toString();
        // Moves the selection through the property instead of clicking a row, so the chosen row
        // need not be scrolled into view. OK then takes whatever index the list holds.
        list->setProperty("currentIndex", chosen);
        Click(dialog, QStringLiteral("okButton"));
    });
    EXPECT_TRUE(commands.PickLanguage());
    EXPECT_EQ(listed, 28);
    EXPECT_EQ(selected, current);
    EXPECT_EQ(note, QStringLiteral("Note: Kinetra must be restarted for the new language to take effect."));
    // Reads through a new settings object, so the value must really have been stored. It is the
    // language's abbreviation, not its index or display name.
    EXPECT_EQ(ZSettings().value(QStringLiteral("Language")).toString(),
              locale.GetAvailableLanguageAbbreviation(chosen));
    EXPECT_TRUE(QmlProblems(messages).isEmpty()) << QmlProblems(messages).join('\n').toStdString();

    // Cancel stores nothing.
    ZSettings().setValue(QStringLiteral("Language"), QStringLiteral("kept"));
    AnswerNext<KNLanguagePicker>(
        [](KNLanguagePicker& dialog) { Click(dialog, QStringLiteral("cancelButton")); });
    EXPECT_FALSE(commands.PickLanguage());
    EXPECT_EQ(ZSettings().value(QStringLiteral("Language")).toString(), QStringLiteral("kept"));

    // Valid indices run from 0 to 27. One past the end and -1, the index of no selection, both
    // give an empty string rather than reading outside the list.
    EXPECT_EQ(KNLanguagePicker::AbbreviationOf(28), QString());
    EXPECT_EQ(KNLanguagePicker::AbbreviationOf(-1), QString());
}

// Every language's name is listed in its own script: the installed fonts
// give each of its characters a glyph (Thai, Chinese, Japanese and Korean
// included), so no name shows as boxes.
TEST_F(PickerDialogTest, EveryLanguageNameHasGlyphsInTheInstalledFonts)
{
    ZLocaleSettings& locale = ZLocaleSettings::GetInstance();
    locale.LoadAvailableLanguages(QStringLiteral("enu"), false);
    QStringList names;
    locale.GetLanguageDisplayNames(names, false);
    ASSERT_EQ(names.size(), 28);
    QStringList boxed;
    for (const QString& name : names) {
        // Uses the application's default font. Characters it lacks are taken from fallback fonts,
        // which is how one layout can cover many scripts.
        QTextLayout layout(name, QGuiApplication::font());
        layout.beginLayout();
        // Glyphs exist only for lines that have been laid out. Without this line there would be no
        // runs to inspect and the test would pass without checking anything.
        layout.createLine();
        layout.endLayout();
        // Text that needs several fonts is split into one or more runs per font, so all of a
        // name's runs have to be looked at.
        for (const QGlyphRun& run : layout.glyphRuns()) {
            // Glyph index 0 is the font's missing-glyph symbol, normally drawn as a box. One such
            // glyph is enough to list the name, and the break keeps it from being listed twice.
            if (run.glyphIndexes().contains(0)) {
                boxed << name;
                break;
            }
        }
    }
    EXPECT_TRUE(boxed.isEmpty()) << boxed.join(QStringLiteral(", ")).toStdString();
}

TEST_F(PickerDialogTest, LanguageDataAnswersOutsideItsListWithNothing)
{
    KNLanguagePickerData data({QStringLiteral("English"), QStringLiteral("Deutsch")}, 1, nullptr);
    EXPECT_EQ(data.GetNumberOfLanguages(), 2);
    EXPECT_EQ(data.GetCurrentLanguageIndex(), 1);
    EXPECT_EQ(data.GetLanguageString(0), QStringLiteral("English"));
    // With two languages the valid indices are 0 and 1; the ones just outside, 2 and -1, give an
    // empty string.
    EXPECT_EQ(data.GetLanguageString(2), QString());
    EXPECT_EQ(data.GetLanguageString(-1), QString());
    data.ChooseLanguage(0);
    EXPECT_EQ(data.GetCurrentLanguageIndex(), 0);
}

// ---- high scores ----

QMultiMap<double, QString> TwelveScores()
{
    // A multimap because two players may share a score, as the two 70s do; a plain map would keep
    // only one of them. It sorts by ascending score, so best-first order means reading it
    // backwards.
    QMultiMap<double, QString> scores;
    // From best to worst these are 99.25, 90, 87.5, 80, 70, 70, 61, 50, 45.125, 33, 20 and 12. The
    // tenth is 33, so 20 and 12 drop out. Names follow the order written here, which makes 99.25
    // belong to P3.
    const double values[] = {50, 87.5, 61, 99.25, 12, 70, 70, 33, 45.125, 80, 90, 20};
    int i = 0;
    for (double value : values)
        scores.insert(value, QStringLiteral("P%1").arg(i++));
    return scores;
}

TEST_F(PickerDialogTest, HighScoresShowTheTenBestBestFirst)
{
    KNHighScoresData data(TwelveScores(), nullptr);
    ASSERT_EQ(data.GetNames().size(), 10);
    EXPECT_EQ(data.GetScores().first(), QStringLiteral("99.25"));
    EXPECT_EQ(data.GetNames().first(), QStringLiteral("P3"));
    // Scores become text with two decimals, so 87.5 in third place reads 87.50 and whole numbers
    // get two zeros.
    EXPECT_EQ(data.GetScores().at(2), QStringLiteral("87.50"));
    EXPECT_EQ(data.GetScores().last(), QStringLiteral("33.00"));
    EXPECT_EQ(data.GetNameColumnLabel(), QStringLiteral("Name"));
    EXPECT_EQ(data.GetScoreColumnLabel(), QStringLiteral("Score"));
    EXPECT_FALSE(data.GetScores().contains(QStringLiteral("12.00")));
    EXPECT_FALSE(data.GetScores().contains(QStringLiteral("20.00")));

    // Stays in force to the end of the test, while germanData is built and read. The separator
    // then follows the language, and 87.5 reads 87,50.
    ScopedNumberLanguage german("dex");
    KNHighScoresData germanData(TwelveScores(), nullptr);
    EXPECT_EQ(germanData.GetScores().at(2), QStringLiteral("87,50"));
}

TEST_F(PickerDialogTest, HighScoreTableShowsItsRowsAndAConfirmedResetEndsWithTheResetCode)
{
    MessageCapture messages;
    KNDialogCommands commands(&m_engine, m_owner.get(), m_link);
    QStringList shown;
    AnswerNext<KNHighScores>([&](KNHighScores& dialog) {
        // The cells are read only once the table is on screen, and before the reset is started.
        WaitFor([&] { return Item(dialog, QStringLiteral("resetButton"))->isVisible(); });
        for (QQuickItem* cell : Items(dialog, QStringLiteral("scoreCell")))
            shown.append(cell->property("text").toString());
        Click(dialog, QStringLiteral("resetButton"));
        // Looked up from the root as a plain QObject, since the prompt need not be a visual item.
        // It exists before it is shown, so the wait is for its visible property, not for the
        // object.
        QObject* prompt = dialog.rootObject()->findChild<QObject*>(QStringLiteral("confirmResetPrompt"));
        WaitFor([&] { return prompt->property("visible").toBool(); });
        QTest::qWait(450); // the prompt fades in
        // Finds the prompt's confirming button by its caption. Items without a text property give
        // an empty string here and are passed over.
        for (QQuickItem* text : dialog.rootObject()->findChildren<QQuickItem*>()) {
            if (text->property("text").toString() == QStringLiteral("Reset High Scores")) {
                // The click takes window coordinates, so the item's centre is mapped to the scene.
                // For an item 100 wide and 20 high that is the point 50 across and 10 down from
                // its own corner.
                const QPointF centre = text->mapToScene(QPointF(text->width() / 2, text->height() / 2));
                QTest::mouseClick(&dialog, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
            }
        }
    });
    // True means the player confirmed the reset; the command reports that to its caller. Simply
    // closing the table gives false, as the second run below shows.
    EXPECT_TRUE(commands.ShowHighScores(TwelveScores()));
    ASSERT_EQ(shown.size(), 10);
    EXPECT_EQ(shown.first(), QStringLiteral("99.25"));
    EXPECT_TRUE(QmlProblems(messages).isEmpty()) << QmlProblems(messages).join('\n').toStdString();

    // Cancelling the prompt and closing keeps the table.
    AnswerNext<KNHighScores>([](KNHighScores& dialog) { PressKey(dialog, Qt::Key_Escape); });
    EXPECT_FALSE(commands.ShowHighScores(TwelveScores()));
}

// Players name themselves: markup in a name is shown as typed, not obeyed.
TEST_F(PickerDialogTest, HighScoreNamesAreShownAsTyped)
{
    // Holds bold tags, a line break tag and an escaped ampersand. If obeyed, the name would take
    // two lines, so the line count of 1 is the telling check; the text property gives back the
    // source string in either case.
    const QString name = QStringLiteral("<b>Ann</b><br>&amp; Bo");
    KNHighScores dialog({{87.5, name}}, &m_engine, m_owner.get());
    int lines = 0;
    QString shown;
    WhenRunning(0, [&] {
        // The cell is laid out once the table has opened.
        WaitFor([&] {
            const QList<QQuickItem*> cells = Items(dialog, QStringLiteral("nameCell"));
            // The line count stays at 0 until the text has been laid out, so waiting for the cell
            // alone would be too early.
            return !cells.isEmpty() && cells.first()->property("lineCount").toInt() > 0;
        });
        const QList<QQuickItem*> cells = Items(dialog, QStringLiteral("nameCell"));
        // If no cell ever appears, lines stays 0 and shown stays empty, and the checks after Exec
        // fail instead of first() being called on an empty list.
        if (!cells.isEmpty()) {
            lines = cells.first()->property("lineCount").toInt();
            shown = cells.first()->property("text").toString();
        }
        // Ends the run from code with -1, the result that also stands for no answer.
        dialog.ForceClose();
    });
    EXPECT_EQ(Exec(dialog), -1);
    EXPECT_EQ(shown, name);
    EXPECT_EQ(lines, 1);
}

TEST_F(PickerDialogTest, EmptyHighScoresOfferNoReset)
{
    KNHighScores dialog({}, &m_engine, m_owner.get());
    // Starts true so that the final check passes only if the lambda ran and saw the button
    // disabled.
    bool resetEnabled = true;
    WhenRunning(0, [&] {
        WaitFor([&] { return Item(dialog, QStringLiteral("resetButton"))->isVisible(); });
        resetEnabled = Item(dialog, QStringLiteral("resetButton"))->isEnabled();
        // Clicks the disabled button anyway and waits a little. The run must still end through
        // ForceClose with -1, not with a reset.
        Click(dialog, QStringLiteral("resetButton"));
        QTest::qWait(100);
        dialog.ForceClose();
    });
    EXPECT_EQ(Exec(dialog), -1);
    EXPECT_FALSE(resetEnabled);
    EXPECT_EQ(Text(Item(dialog, QStringLiteral("resetButton"))), QStringLiteral("Reset"));
}

// ---- profile picker ----

QVector<KNProfilePickerData::Profile> TenProfiles()
{
    QVector<KNProfilePickerData::Profile> profiles;
    // The ids are random on every call, so a test keeps one returned list and compares against
    // that; a second call would give different profiles.
    for (int i = 0; i < 10; ++i)
        profiles.append({QUuid::createUuid(), QString()});
    return profiles;
}

TEST_F(PickerDialogTest, ProfileButtonGivesItsIndexAndId)
{
    const auto profiles = TenProfiles();
    // The first button, one in the middle and the last of the ten. None is the current profile at
    // index 1, so a picker that just returned the starting id would fail.
    for (int button : {0, 3, 9}) {
        SCOPED_TRACE(button);
        MessageCapture messages;
        KNProfilePicker picker(profiles, profiles[1].first, &m_engine, m_owner.get());
        EXPECT_EQ(picker.FindQmlDialog()->property("title").toString(),
                  QStringLiteral("Select one of the profiles below:"));
        bool markedBefore = false;
        WhenRunning(0, [&] {
            QQuickItem* current = Item(picker, QStringLiteral("profileButton1"));
            WaitFor([&] { return current->isVisible(); });
            // Read before the click, which may move the mark to another button. It shows that the
            // picker opens with the current profile checked.
            markedBefore = current->property("checked").toBool();
            Click(picker, QStringLiteral("profileButton%1").arg(button));
        });
        // The result is the button's index, so 0 is a real choice here and only a negative value
        // means that nothing was chosen.
        EXPECT_EQ(Exec(picker), button);
        EXPECT_TRUE(markedBefore);
        EXPECT_EQ(picker.GetChosenProfileId(), profiles[button].first);
        EXPECT_TRUE(QmlProblems(messages).isEmpty()) << QmlProblems(messages).join('\n').toStdString();
    }
}

TEST_F(PickerDialogTest, EscapeKeepsTheProfileAndAnUnknownCurrentIdMarksNoButton)
{
    const auto profiles = TenProfiles();
    {
        KNProfilePicker picker(profiles, profiles[4].first, &m_engine, m_owner.get());
        WhenRunning(0, [&] { PressKey(picker, Qt::Key_Escape); });
        EXPECT_EQ(Exec(picker), -1);
        // After Escape the chosen id is still the one the picker was given, so a caller may use it
        // without checking the result first.
        EXPECT_EQ(picker.GetChosenProfileId(), profiles[4].first);
    }
    // A freshly created id is in practice unique, so it matches none of the ten profiles.
    const QUuid stranger = QUuid::createUuid();
    KNProfilePicker picker(profiles, stranger, &m_engine, m_owner.get());
    EXPECT_EQ(picker.GetData()->GetCurrentProfileIndex(), -1);
    // Stays -1 unless the lambda gets as far as counting, which keeps a run that counted nothing
    // apart from one that found no button marked.
    int marked = -1;
    WhenRunning(0, [&] {
        WaitFor([&] { return Item(picker, QStringLiteral("profileButton0"))->isVisible(); });
        marked = 0;
        for (int i = 0; i < 10; ++i)
            marked += Item(picker, QStringLiteral("profileButton%1").arg(i))->property("checked").toBool();
        picker.ForceClose();
    });
    EXPECT_EQ(Exec(picker), -1);
    EXPECT_EQ(marked, 0);
    // The unknown id is handed back unchanged, although the current index is -1 and no button
    // stands for it. Closing the picker never swaps it for a listed profile.
    EXPECT_EQ(picker.GetChosenProfileId(), stranger);
}

TEST_F(PickerDialogTest, ProfileDataIgnoresIndicesOutsideItsList)
{
    const auto profiles = TenProfiles();
    // Takes the first three profiles, so indices 0 to 2 are valid and the last is current. The
    // loop tries one below, one past the end and one far outside.
    KNProfilePickerData data(profiles.mid(0, 3), profiles[2].first, nullptr);
    EXPECT_EQ(data.GetCurrentProfileIndex(), 2);
    EXPECT_EQ(data.GetProfileString(0), profiles[0].first.toString());
    for (int index : {-1, 3, 1000}) {
        EXPECT_EQ(data.GetProfileString(index), QString());
        EXPECT_EQ(data.GetIconString(index), QString());
        // An index outside the list is ignored: the choice stays at 2 and is neither cleared nor
        // moved to the first entry, even for -1.
        data.SetCurrentProfileIndex(index);
        EXPECT_EQ(data.GetCurrentProfileIndex(), 2);
        EXPECT_EQ(data.GetChosenProfileId(), profiles[2].first);
    }
    // A valid index after the refused ones still works, and the chosen id follows the index.
    data.SetCurrentProfileIndex(0);
    EXPECT_EQ(data.GetChosenProfileId(), profiles[0].first);
}

} // namespace
