/*
 * Drives KNGameDialogs through the real dialogs and checks what its calls hand back. Each test
 * queues an action with AnswerNext and then makes the show call; the action runs while that call
 * is waiting, and types, clicks or closes the dialog from inside. The return codes, the out
 * parameter and flags set by the action then show how the dialog ended. The queueing has to come
 * first, since the show call does not return until its dialog has ended.
 */
#include "app/Dialogs/DialogTestSupport.h"
#include "app/Dialogs/FakeWirelessLink.h"

#include "Dialogs/KNHighScores.h"
#include "Dialogs/KNNameInput.h"
#include "Dialogs/KNSensorWarningDialog.h"
#include "Dialogs/KNSnapshotDialog.h"
#include "Dialogs/KNWarningBox.h"
#include "Window/KNGameDialogs.h"

namespace {

// The window's dialog calls reach the game's own dialogs and come back with
// the codes the window acts on.
class GameDialogsTest : public DialogTest
{
protected:
    // Gives each test its own KNGameDialogs on the fixture's engine and owner, with a new fake
    // link whose ownership moves into it.
    std::unique_ptr<KNGameDialogs> MakeDialogs()
    {
        return std::make_unique<KNGameDialogs>(&m_engine, m_owner.get(),
                                               std::make_unique<FakeWirelessLink>());
    }
};

TEST_F(GameDialogsTest, NameInputAddsANewPlayerOrRenamesOne)
{
    auto dialogs = MakeDialogs();
    // A marker for the out parameter: it must become "Ann" when a name is accepted and must
    // survive when the dialog only closes.
    QString entered = QStringLiteral("untouched");
    AnswerNext<KNNameInput>([](KNNameInput& dialog) {
        dialog.requestActivate();
        // A text field in a Qt Quick window has active focus only while the window is active, so
        // keys typed earlier could be lost.
        WaitFor([&] { return dialog.isActive(); });
        TypeText(&dialog, QStringLiteral("Ann"));
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    // The empty first argument asks for a new player; the second call below passes "Bob" and so
    // edits an existing one.
    EXPECT_EQ(dialogs->ShowNameInput(QString(), {QStringLiteral("Bob")}, entered), IWindowDialogs::kAccepted);
    EXPECT_EQ(entered, QStringLiteral("Ann"));

    // Keeping the same name is no rename: the window is told the dialog
    // closed, and the name it holds stays.
    entered = QStringLiteral("untouched");
    AnswerNext<KNNameInput>([](KNNameInput& dialog) { Click(dialog, QStringLiteral("okButton")); });
    EXPECT_EQ(dialogs->ShowNameInput(QStringLiteral("Bob"), {QStringLiteral("Bob")}, entered),
              IWindowDialogs::kClosed);
    EXPECT_EQ(entered, QStringLiteral("untouched"));
}

TEST_F(GameDialogsTest, CloseClosableEndsTheOpenSensorWarningAndTheHighScores)
{
    auto dialogs = MakeDialogs();
    // CloseClosable is called on the object whose ShowSensorWarning is still running, so it must
    // work when re-entered from the dialog's own event loop.
    AnswerNext<KNSensorWarningDialog>([&](KNSensorWarningDialog&) { dialogs->CloseClosable(); });
    EXPECT_EQ(dialogs->ShowSensorWarning(QUuid::createUuid(), QStringLiteral("Motion Sensor Not Found"),
                                         QStringLiteral("Connect a motion sensor."), true),
              IWindowDialogs::kClosed);

    AnswerNext<KNHighScores>([&](KNHighScores&) { dialogs->CloseClosable(); });
    const QVector<KNHighScoreTable::Entry> scores{{QStringLiteral("Ann"), QUuid::createUuid(), 87.5}};
    EXPECT_EQ(dialogs->ShowHighScores(scores), IWindowDialogs::kClosed) << "closed without a reset";
}

TEST_F(GameDialogsTest, TheJournalOpensAndCloseClosableEndsIt)
{
    auto dialogs = MakeDialogs();
    bool opened = false;
    AnswerNext<KNSnapshotDialog>([&](KNSnapshotDialog& journal) {
        opened = journal.GetData() != nullptr;
        dialogs->CloseClosable();
    });
    int deletions = 0;
    // The callback counts deletions, so closing the journal without deleting must leave the count
    // at 0.
    dialogs->ShowJournal([&] { ++deletions; });
    EXPECT_TRUE(opened);
    EXPECT_EQ(deletions, 0);
}

TEST_F(GameDialogsTest, WarningReturnsWhenItsOkIsClicked)
{
    auto dialogs = MakeDialogs();
    bool answered = false;
    AnswerNext<KNWarningBox>([&](KNWarningBox& box) { answered = Click(box, QStringLiteral("okButton")); });
    dialogs->ShowWarning(QStringLiteral("Error"), QStringLiteral("Unable to connect via Bluetooth."));
    EXPECT_TRUE(answered);
}

} // namespace
