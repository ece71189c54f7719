/*
 * Checks the main window's tool bar against a FakeWindowGame that supplies the actions. The
 * fixture loads the English texts, then builds and shows the bar, so that widget positions and
 * texts can be read from a finished layout. The tests change the game's actions, the style sheet,
 * the language or the tool state and read the effect back from the buttons. Language and style
 * sheet belong to the whole process, so the tests that switch them put them back at their end.
 * Further tests build a bar without a game and load the window's pictures from the resources.
 */
#include "Window/KNToolBar.h"

#include "FakeWindowGame.h"
#include "Foundation/Settings/ZResourceManager.h"
#include "Plot/ZMenu.h"
#include "Plot/ZToolButton.h"
#include "Window/KNConnectionIndicator.h"
#include "Window/KinetraView.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QHelpEvent>
#include <QStyleOptionToolButton>
#include <QTest>
#include <QToolTip>
#include <QKeySequence>
#include <gtest/gtest.h>

namespace {

class ToolBarTest : public ::testing::Test
{
protected:
    // The order matters: texts are loaded before the bar that shows them is built, and the bar is
    // sized and exposed before a test reads positions. An ASSERT that fails here keeps the test
    // body from running.
    void SetUp() override
    {
        ASSERT_TRUE(LoadEnglishTexts());
        bar = std::make_unique<KNToolBar>(&game);
        bar->resize(1024, bar->sizeHint().height());
        bar->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
    }

    // Returns the menu's entries in menu order, so a comparison checks their sequence as well as
    // their wording. The button must have a menu, as the pointer is used unchecked. A separator
    // would show up as an empty text.
    static QStringList MenuTexts(QToolButton* button)
    {
        QStringList texts;
        for (QAction* action : button->menu()->actions())
            texts << action->text();
        return texts;
    }

    // The bar holds actions that belong to the game. Members are destroyed in reverse order, so
    // declaring game first keeps it alive until the bar is gone.
    FakeWindowGame game;
    std::unique_ptr<KNToolBar> bar;
};

TEST_F(ToolBarTest, WidgetsStandLeftToRightInTheirOrder)
{
    EXPECT_EQ(bar->objectName(), QStringLiteral("ToolBar"));
    auto* layout = qobject_cast<QHBoxLayout*>(bar->layout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->spacing(), 15);
    EXPECT_EQ(layout->contentsMargins(), QMargins(5, 5, 5, 5));

    // The expected order from left to right. The names list below runs parallel to it, so an entry
    // added to one needs its partner at the same index in the other.
    const QList<QWidget*> order = {
        bar->GetDocumentsButton(),  bar->GetNameSelector(),        bar->GetNewUserButton(),
        bar->GetRecordButton(),     bar->GetMeasurementSelector(), bar->GetProfileButton(),
        bar->GetHighScoresButton(), bar->GetIndicator(),           bar->GetSnapshotButton(),
        bar->GetJournalButton(),    bar->GetShareButton(),         bar->GetInfoButton()};
    const QStringList names = {"ToolButton",          "NameSelector", "ToolButton", "ToolButton",
                               "MeasurementSelector", "ToolButton",   "ToolButton", "PlaceHolder",
                               "ToolButton",          "ToolButton",   "ToolButton", "ToolButton"};
    for (int i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(order[i]->objectName(), names[i]);
        if (i > 0) {
            // Neighbours may touch but not overlap. A widget at x 5 that is 40 wide covers 5 to
            // 44, so the next one must start beyond 44, at 45 or later.
            EXPECT_GT(order[i]->x(), order[i - 1]->x() + order[i - 1]->width() - 1);
        }
    }
    // Spacers: the gaps after the new-user, high-score, journal buttons and
    // the documents button grow wider than the plain spacing.
    auto gap = [](QWidget* left, QWidget* right) { return right->x() - (left->x() + left->width()); };
    // The gap is the count of free pixels between two neighbours. Exactly 15 means that only the
    // layout's spacing lies between them; more means that something else takes up room there too.
    EXPECT_GT(gap(bar->GetDocumentsButton(), bar->GetNameSelector()), 15);
    EXPECT_EQ(gap(bar->GetNameSelector(), bar->GetNewUserButton()), 15);
    EXPECT_GT(gap(bar->GetNewUserButton(), bar->GetRecordButton()), 15);
    EXPECT_EQ(gap(bar->GetRecordButton(), bar->GetMeasurementSelector()), 15);
    EXPECT_GT(gap(bar->GetHighScoresButton(), bar->GetIndicator()), 15);
    EXPECT_GT(gap(bar->GetJournalButton(), bar->GetShareButton()), 15);
}

TEST_F(ToolBarTest, ButtonsCarryTheGameActionsTextsAndMenus)
{
    // These compare pointers, not texts: a button must carry the game's own action, so that a
    // change of its text or enabled state reaches the button without any copying.
    EXPECT_EQ(bar->GetRecordButton()->defaultAction(), game.GetAction(IWindowGame::RecordAction));
    EXPECT_EQ(bar->GetNameSelector()->defaultAction(), game.GetAction(IWindowGame::UserNameAction));
    EXPECT_EQ(bar->GetMeasurementSelector()->defaultAction(), game.GetAction(IWindowGame::MeasurementAction));
    EXPECT_EQ(bar->GetProfileButton()->defaultAction(), game.GetAction(IWindowGame::ProfileAction));
    EXPECT_EQ(bar->GetNewUserButton()->defaultAction(), game.GetAction(IWindowGame::NewUserAction));
    EXPECT_EQ(bar->GetSnapshotButton()->defaultAction(), game.GetAction(IWindowGame::SnapshotAction));
    EXPECT_EQ(bar->GetShareButton()->defaultAction(), game.GetAction(IWindowGame::ShareAction));

    EXPECT_EQ(bar->GetRecordButton()->text(), QStringLiteral("Record"));
    EXPECT_FALSE(bar->GetRecordButton()->autoRaise());
    EXPECT_EQ(bar->GetNameSelector()->minimumWidth(), 120);
    // The upper limit is what forces long player names to be cut, however wide the window is.
    EXPECT_EQ(bar->GetNameSelector()->maximumWidth(), 190);
    EXPECT_EQ(bar->GetMeasurementSelector()->minimumWidth(), 100);
    EXPECT_TRUE(bar->GetMeasurementSelector()->isChecked());
    EXPECT_EQ(bar->GetMeasurementSelector()->toolButtonStyle(), Qt::ToolButtonTextOnly);

    EXPECT_EQ(bar->GetDocumentsButton()->toolTip(), QStringLiteral("Experiment Options"));
    EXPECT_EQ(bar->GetHighScoresButton()->toolTip(), QStringLiteral("High Scores for Selected Profile"));
    EXPECT_EQ(bar->GetJournalButton()->toolTip(), QStringLiteral("Show Journal Snapshots"));
    EXPECT_EQ(bar->GetInfoButton()->toolTip(), QStringLiteral("Info and Settings"));
    // The entries that open a dialog say so; each has the platform's key.
    EXPECT_EQ(MenuTexts(bar->GetDocumentsButton()),
              QStringList({"New", "Open\u2026", "Save", "Save As\u2026", "Quit"}));
    EXPECT_EQ(bar->GetNewAction()->shortcut(), QKeySequence(QKeySequence::New));
    EXPECT_EQ(bar->GetOpenAction()->shortcut(), QKeySequence(QKeySequence::Open));
    EXPECT_EQ(bar->GetSaveAction()->shortcut(), QKeySequence(QKeySequence::Save));
    EXPECT_EQ(bar->GetSaveAsAction()->shortcut(), QKeySequence(QKeySequence::SaveAs));
    EXPECT_EQ(bar->GetQuitAction()->shortcut(), QKeySequence(QKeySequence::Quit));
    // Qt leaves some standard keys without a binding on some platforms, and two empty sequences
    // compare equal. This line makes sure that at least Open has a real key.
    EXPECT_FALSE(bar->GetOpenAction()->shortcut().isEmpty());
    EXPECT_EQ(MenuTexts(bar->GetShareButton()),
              QStringList({"Export Data to Text File\u2026", "Open in Emberpad", "Open in Norva Orrery"}));
    EXPECT_EQ(MenuTexts(bar->GetInfoButton()),
              QStringList({"Select Language\u2026", "Firmware Update", "About Kinetra"}));
    auto* menu = qobject_cast<ZMenu*>(bar->GetInfoButton()->menu());
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->IsShowingPointer());
    // With InstantPopup a press opens the menu at once and triggers no action of the button
    // itself.
    EXPECT_EQ(bar->GetInfoButton()->popupMode(), QToolButton::InstantPopup);
}

// The entries that open a dialog end in an ellipsis in every language, not
// only where a translator wrote one.
TEST_F(ToolBarTest, DialogEntriesEndInAnEllipsisInOtherLanguagesToo)
{
    const struct
    {
        const char* language;
        const char* exportData;
        const char* selectLanguage;
    } cases[] = {
        {"dex", "Daten in Textdatei exportieren\u2026", "Sprache ausw\u00e4hlen\u2026"},
        {"frf", "Exporter les donn\u00e9es dans un fichier texte\u2026", "Choisir la langue\u2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(ZResourceManager::GetInstance().LoadStrings(QStringLiteral("Kinetra"),
                                                                QString::fromLatin1(c.language)));
        // A new bar is built after each load, so its texts are taken in the language just loaded.
        // The fixture's bar was built in English and is not looked at here.
        KNToolBar translated(&game);
        // value(0) gives an empty string for an empty list, so a missing menu entry fails the
        // comparison instead of reading out of range.
        EXPECT_EQ(MenuTexts(translated.GetShareButton()).value(0), QString::fromUtf8(c.exportData));
        EXPECT_EQ(MenuTexts(translated.GetInfoButton()).value(0), QString::fromUtf8(c.selectLanguage));
    }
    // The strings sit in a process-wide manager, so English has to be loaded again for the tests
    // that follow.
    ASSERT_TRUE(LoadEnglishTexts());
}

TEST_F(ToolBarTest, ALongPlayerNameIsCutWithAnEllipsisAndShownWholeInTheTip)
{
    // The program's tool buttons are padded and framed by its style sheet.
    qApp->setStyleSheet(QStringLiteral(
        "QToolButton { font-size:10pt; border: 1px solid transparent; border-radius: 4px; padding: 3px; }"));
    // Lets the new style sheet take effect on the bar before anything is measured, since padding
    // and font size change the button's size.
    QCoreApplication::processEvents();
    ZToolButton* button = bar->GetNameSelector();
    QAction* user = game.GetAction(IWindowGame::UserNameAction);
    user->setToolTip(QStringLiteral("Select User or Edit Name"));
    const struct
    {
        // The name as a reader sees it, used for measuring and for the tip.
        const char* name;
        // The text as the action carries it ("&&" for one "&").
        const char* actionText;
        // Whether the name is too long for the button and must be shown with an ellipsis.
        bool cut;
    } cases[] = {
        {"Ann", "Ann", false},
        {"Maximiliane Alexandra von Hohenberg-Schwarzenfeld", "Maximiliane Alexandra von Hohenberg-Schwarzenfeld",
         true},
        {"Tom & Jerry & the Whole Second-Period Physics Class", "Tom && Jerry && the Whole Second-Period Physics Class",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        user->setText(QString::fromUtf8(c.actionText));
        QCoreApplication::processEvents();
        // PaintOption holds the text as it will be painted, after any cutting.
        const QString shown = button->PaintOption().text;
        const QFontMetrics metrics = button->fontMetrics();
        // However long the name, the painted text fits the button: the
        // button's frame and arrow plus the shown text take no more than its width.
        const QString plainShown = QString(shown).replace(QStringLiteral("&&"), QStringLiteral("&"));
        // The size hint is made for the whole name, so taking the name's width off leaves the
        // fixed part: frame, padding and arrow. If the hint were 400 for a name 340 wide, the
        // fixed part would be 60, and a button 190 wide would have 130 left for the shown text. A
        // pair "&&" is painted as one "&", so it is measured as one.
        const int frame = button->sizeHint().width() - metrics.horizontalAdvance(QString::fromUtf8(c.name));
        EXPECT_LE(frame + metrics.horizontalAdvance(plainShown), button->width());
        if (!c.cut) {
            EXPECT_EQ(shown, QString::fromUtf8(c.actionText));
            // A name that fits must be shown unchanged. The ellipsis and tip checks below are for
            // cut names.
            continue;
        }
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        // The ends of the name stay readable, and "&&" is never split into
        // a mnemonic.
        EXPECT_TRUE(shown.startsWith(QString::fromUtf8(c.actionText).left(3)));
        // Together with the check of the start this puts the cut in the middle: the second row
        // must begin with "Max" and end with "erg".
        EXPECT_TRUE(shown.endsWith(QString::fromUtf8(c.actionText).right(3)));
        // An odd number of "&" would mean that a pair was split, and Qt would then take the lone
        // one as a mnemonic mark and underline the next letter.
        EXPECT_EQ(shown.count(QLatin1Char('&')) % 2, 0);

        // Sending the help event directly shows the tip without a mouse or the hover delay. The
        // tip carries the name with single "&" on its first line and the action's own tip on the
        // second.
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(button, &help);
        EXPECT_EQ(QToolTip::text(), QString::fromUtf8(c.name) + QStringLiteral("\nSelect User or Edit Name"));
        // Clears the tip so that the next row cannot pass on the text of this one.
        QToolTip::hideText();
    }
    // The style sheet applies to every widget of the process, so it is removed before other tests
    // measure buttons.
    qApp->setStyleSheet(QString());
}

TEST_F(ToolBarTest, SnapshotCountSitsHiddenInTheButtonsCorner)
{
    QLabel* count = bar->GetSnapshotCount();
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->objectName(), QStringLiteral("SnapshotCount"));
    EXPECT_EQ(count->parentWidget(), bar->GetSnapshotButton());
    const QSize preferred = bar->GetSnapshotButton()->sizeHint();
    // The label is a child of the button, so (2, 2) counts from the button's corner. Its size is
    // 35 percent of the button's size hint, cut to whole pixels: a hint of 32 by 30 gives 11.2 by
    // 10.5 and so 11 by 10.
    EXPECT_EQ(count->geometry(), QRect(2, 2, int(preferred.width() * 0.35), int(preferred.height() * 0.35)));
    EXPECT_TRUE(count->isHidden());
}

TEST_F(ToolBarTest, ToolStateSwitchesTheFourToolsThatWaitForARun)
{
    bar->SetToolsEnabled(false);
    // The casts give the list's elements one common type, which a braced list in a range-for needs
    // because the getters return different widget types.
    for (QWidget* tool :
         {static_cast<QWidget*>(bar->GetHighScoresButton()), static_cast<QWidget*>(bar->GetInfoButton()),
          static_cast<QWidget*>(bar->GetJournalButton()), static_cast<QWidget*>(bar->GetDocumentsButton())})
        EXPECT_FALSE(tool->isEnabled());
    // Share and new-user show the game's own actions, and this switch must leave them alone.
    EXPECT_TRUE(bar->GetShareButton()->isEnabled());
    EXPECT_TRUE(bar->GetNewUserButton()->isEnabled());
    // The documents menu's keys wait with its button.
    for (QAction* action : {bar->GetNewAction(), bar->GetOpenAction(), bar->GetSaveAction(),
                            bar->GetSaveAsAction(), bar->GetQuitAction()})
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    // Menu actions have an enabled state of their own besides the button's, so switching back on
    // must restore both.
    bar->SetToolsEnabled(true);
    EXPECT_TRUE(bar->GetDocumentsButton()->isEnabled());
    EXPECT_TRUE(bar->GetOpenAction()->isEnabled());
}

// The name is cut at the first dot, not the last, so "Images/Two.dots.ico" becomes
// "Images/Two_Disabled.ico" and "dots" is lost. A path with no dot has no place for the suffix and
// gives an empty string.
TEST(ToolIcons, DisabledPictureIsNamedByThePathBeforeItsFirstDot)
{
    struct Case
    {
        const char* path;
        const char* disabled;
    };
    const Case cases[] = {
        {":/Resources/Images/AppDocument.ico", ":/Resources/Images/AppDocument_Disabled.ico"},
        {":/Resources/Images/HighScores.ico", ":/Resources/Images/HighScores_Disabled.ico"},
        {"Images/Two.dots.ico", "Images/Two_Disabled.ico"},
        {"NoDot", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KNToolBar::DisabledIconPath(QString::fromLatin1(c.path)), QString::fromLatin1(c.disabled))
            << c.path;
}

// Covers a missing resource, a missing file, a path without an extension and an empty path. Each
// must yield an icon with no sizes and null pixmaps, so that callers can set it without checking.
TEST_F(ToolBarTest, AMissingPictureLeavesAnEmptyIconAndTheBarStillDraws)
{
    const char* const missing[] = {":/Resources/Images/NoSuchPicture.ico", "/no/such/folder/Picture.ico",
                                   "NoExtension", ""};
    for (const char* path : missing) {
        SCOPED_TRACE(path);
        const QIcon icon = KNToolBar::MakeToolIcon(QString::fromLatin1(path));
        EXPECT_TRUE(icon.availableSizes().isEmpty());
        EXPECT_TRUE(icon.pixmap(32).isNull());
        EXPECT_TRUE(icon.pixmap(32, QIcon::Disabled).isNull());
        // The empty icon goes onto a real button, and the bar is then drawn in both states,
        // because the disabled state asks the icon for a different picture than the enabled one.
        bar->GetJournalButton()->setIcon(icon);
        bar->SetToolsEnabled(false);
        EXPECT_FALSE(bar->grab().isNull());
        bar->SetToolsEnabled(true);
        EXPECT_FALSE(bar->grab().isNull());
    }
}

// A null game is allowed: the buttons then have no default action, but the bar still makes its
// indicator and the three share entries itself. The entries are counted, not read, as this test
// loads no texts.
TEST(ToolBarWithoutGame, ButtonsHaveNoActionsButTheBarIsComplete)
{
    KNToolBar bar(nullptr);
    EXPECT_EQ(bar.GetRecordButton()->defaultAction(), nullptr);
    EXPECT_NE(bar.GetIndicator(), nullptr);
    EXPECT_EQ(bar.GetShareButton()->menu()->actions().size(), 3);
}

} // namespace

namespace {

TEST(WindowPictures, EveryPictureTheWindowNamesLoads)
{
    // Paths beginning with ":/" are found only once their resources are registered, so this comes
    // before the first picture is loaded.
    KinetraView::RegisterPictures();
    const QStringList names = {"AppDocument.ico",
                               "AppDocument_Disabled.ico",
                               "HighScores.ico",
                               "HighScores_Disabled.ico",
                               "AppShowJournal.ico",
                               "AppAbout.ico",
                               "AppWarning.ico",
                               "TrellisMotion.ico",
                               "RollerkitDisconnect.ico",
                               "WirelessBLEDisconnected.ico",
                               "Kinetra.ico",
                               "KinetraLogo.png",
                               // The game's own actions and their disabled pictures.
                               "AppRecord.ico",
                               "AppRecordStop.ico",
                               "AppRecordDisabled.ico",
                               "NewUser_Disabled.ico",
                               "PickProfile.ico",
                               "AppSnapshot_Disabled.ico",
                               "AppShare.ico"};
    for (const QString& name : names) {
        const QPixmap picture(QStringLiteral(":/Resources/Images/") + name);
        EXPECT_FALSE(picture.isNull()) << qPrintable(name);
    }
    KNToolBar bar(nullptr);
    EXPECT_FALSE(bar.GetDocumentsButton()->icon().pixmap(32, QIcon::Disabled).isNull());
    // Record is red, its disabled picture is not.
    const QImage record = QPixmap(QStringLiteral(":/Resources/Images/AppRecord.ico")).toImage();
    const QImage disabled = QPixmap(QStringLiteral(":/Resources/Images/AppRecordDisabled.ico")).toImage();
    // One pixel at the centre stands for the whole picture. Red above 200 with green below 100
    // accepts a colour such as (230, 40, 40).
    const QColor centre = record.pixelColor(record.width() / 2, record.height() / 2);
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 100);
    // Red may exceed green by less than 20, which a grey such as (150, 150, 150) meets with a
    // difference of 0, while the red picture above differs by more than 100.
    EXPECT_LT(disabled.pixelColor(disabled.width() / 2, disabled.height() / 2).red() -
                  disabled.pixelColor(disabled.width() / 2, disabled.height() / 2).green(),
              20);
}

} // namespace
