// The game's toolbar actions and players' menu: the players listed as one
// choice, a pick reaching the game controller by the name as typed, and the
// toolbar switched on and off around a recording without touching Record.
#include "Foundation/Settings/ZResourceManager.h"
#include "Game/KNController.h"
#include "Window/KNGameActions.h"
#include "fakes/ScopedResourceFolder.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

// Checks the toolbar's action set against a real game controller, without any window. The fixture
// loads the program's texts and holds one set of actions; the first test attaches them to a
// controller, fills the players' menu and triggers its entries to see the controller's current
// player change. The second needs no controller: it drives the enabled and checked states directly
// and watches the signals sent.
class GameActions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            ZResourceManager::GetInstance().LoadStrings(QStringLiteral("Kinetra"), QStringLiteral("enu")));
        // The tests dereference this menu unchecked; a fatal failure here keeps the test body from
        // running.
        ASSERT_NE(actions.GetUserMenu(), nullptr);
    }

    // Declared before the actions, so the resource folder is set up first and outlives them.
    ScopedResourceFolder resources{QStringLiteral(":/Resources")};
    KNGameActions actions;
};

TEST_F(GameActions, ThePlayersAreOneChoiceReportedByTheNameAsTyped)
{
    KNController game;
    actions.Attach(game);
    EXPECT_EQ(game.GetControls(), &actions);
    // The second pass repeats the same fill, so entries left over from the first would raise the
    // count above four.
    for (int fill = 0; fill < 2; ++fill) {
        SCOPED_TRACE(fill);
        actions.FillUserMenu({QStringLiteral("Rock & Roll"), QStringLiteral("Ann")},
                             QStringLiteral("Rock & Roll"));
        const QList<QAction*> entries = actions.GetUserMenu()->actions();
        ASSERT_EQ(entries.size(), 4) << "filled again, nothing is listed twice";
        EXPECT_EQ(entries[0], actions.GetAction(KNGameActions::RenameUserAction));
        EXPECT_TRUE(entries[1]->isSeparator());
        EXPECT_EQ(entries[2]->text(), QStringLiteral("Ann"));
        // In a Qt action text a single & marks a shortcut key, so a literal one must be doubled.
        EXPECT_EQ(entries[3]->text(), QStringLiteral("Rock && Roll"));
        EXPECT_FALSE(entries[2]->isChecked());
        EXPECT_TRUE(entries[3]->isChecked());
        ASSERT_NE(entries[2]->actionGroup(), nullptr);
        EXPECT_TRUE(entries[2]->actionGroup()->isExclusive());
        EXPECT_EQ(entries[2]->actionGroup(), entries[3]->actionGroup());
    }
    // The search covers the menu's children at all depths, so a group left behind by the first
    // fill would make this two.
    EXPECT_EQ(actions.GetUserMenu()->findChildren<QActionGroup*>().size(), 1);

    actions.GetUserMenu()->actions()[3]->trigger();
    EXPECT_EQ(game.CurrentUserName(), QStringLiteral("Rock & Roll"));
    EXPECT_EQ(game.UserNameActionText(), QStringLiteral("Rock && Roll"));
    EXPECT_TRUE(game.IsModified());
    actions.GetUserMenu()->actions()[2]->trigger();
    EXPECT_EQ(game.CurrentUserName(), QStringLiteral("Ann"));
    EXPECT_EQ(game.GetAction(KNGameActions::UserNameAction),
              actions.GetAction(KNGameActions::UserNameAction));

    actions.ShowUserName(QStringLiteral("Rock & Roll"), true);
    EXPECT_EQ(actions.GetAction(KNGameActions::UserNameAction)->text(), QStringLiteral("Rock && Roll"));
    // Clearing takes away the rename entry and the separator too, not just the players.
    actions.ClearUserMenu();
    EXPECT_TRUE(actions.GetUserMenu()->actions().isEmpty());
}

TEST_F(GameActions, TheToolbarFollowsTheRecordingButLeavesRecordAlone)
{
    QAction* record = actions.GetAction(KNGameActions::RecordAction);
    const struct
    {
        bool recordEnabled;
        bool enabled;
        bool hasPlayers;
        // True only when the toolbar is enabled and there are players: the first row has an
        // enabled toolbar but no players, so false.
        bool userEnabled;
    } cases[] = {
        {false, true, false, false},
        {false, true, true, true},
        {true, false, true, false},
        {true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.recordEnabled << c.enabled << c.hasPlayers);
        // Set before the toolbar call, so a change made by that call would show in the next check.
        record->setEnabled(c.recordEnabled);
        actions.SetToolBarEnabled(c.enabled, c.hasPlayers);
        EXPECT_EQ(record->isEnabled(), c.recordEnabled);
        EXPECT_EQ(actions.GetAction(KNGameActions::UserNameAction)->isEnabled(), c.userEnabled);
        // These follow the toolbar switch alone; in the first row they are enabled even without
        // players.
        for (int key : {KNGameActions::MeasurementAction, KNGameActions::ProfilePickerAction,
                        KNGameActions::NewUserAction, KNGameActions::RenameUserAction,
                        KNGameActions::SnapshotAction, KNGameActions::ShareAction})
            EXPECT_EQ(actions.GetAction(key)->isEnabled(), c.enabled) << key;
    }
    // Disabled, Record says why; enabled again, what a press does.
    record->setEnabled(false);
    const QString why = record->toolTip();
    EXPECT_FALSE(why.isEmpty());
    record->setEnabled(true);
    EXPECT_NE(record->toolTip(), why);
    EXPECT_EQ(record->toolTip(), QStringLiteral("Record"));

    QSignalSpy toggled(&actions, &KNGameActions::RecordToggled);
    // Changing the checked state in code emits toggled but not triggered, so the signal must not
    // depend on a click.
    record->setChecked(true);
    ASSERT_EQ(toggled.size(), 1);
    EXPECT_TRUE(toggled[0][0].toBool());
    // The measurement button shown without a trigger.
    QSignalSpy measured(&actions, &KNGameActions::MeasurementTriggered);
    actions.ShowMeasurement(false);
    EXPECT_FALSE(actions.GetAction(KNGameActions::MeasurementAction)->isChecked());
    EXPECT_TRUE(measured.isEmpty());
}
