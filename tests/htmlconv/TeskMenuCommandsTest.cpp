/*
 * Drives the library by menu id: TeskCommand runs an id, TeskMenuSelect tells whether its item is
 * checked and TeskMenuEnable whether it can be used. The fixture opens a window with two
 * paragraphs and initialises the library on it, as commands are refused on a window without that
 * step. Results show in the paragraph flags, in the calls the document model records and in the
 * message boxes the prompt collects.
 */
#include "TeskTestFixture.h"

#include "TeskContext.h"
#include "TeskMenuCommands.h"
#include "TeskStyleFonts.h"
#include "tesk.h"

namespace {

class TeskMenuCommandsTest : public TeskTest
{
protected:
    void SetUp() override
    {
        TeskTest::SetUp();
        wnd = NewWindow();
        model.KilnerAppendText(wnd, "Title\x15", 0, 0, 0, 0, 0, 0, 0);
        model.KilnerAppendText(wnd, "Body\x15", 0, 0, 0, 0, 0, 0, 0);
        ASSERT_EQ(1, TeskInitialize(wnd, 0));
    }
    int Flags(int line)
    {
        KilnerParaAttributes a;
        model.KilnerGetParaAttribs(wnd, line, &a);
        return a.paraFlags;
    }

    KilnerWnd wnd = 0;
};

TEST_F(TeskMenuCommandsTest, UnassignedAndOutOfRangeIdsRunNothing)
{
    // Drops the calls made in SetUp, so the loop sees those of the three refused ids alone. 12096
    // and 12180 lie just outside the range and 12120 is a gap inside it; for them the window's
    // user data is looked up and nothing more.
    model.ClearCalls();
    EXPECT_EQ(0, TeskCommand(wnd, 12120));
    EXPECT_EQ(0, TeskCommand(wnd, 12180));
    EXPECT_EQ(0, TeskCommand(wnd, 12096));
    for (const ZKilnerDocumentModel::Call& call : model.Calls())
        EXPECT_TRUE(call.name == "KilnerGetUserData") << call.name.constData();
    // The last id of the range. It returns 0 as well, but this command did reach the editor, with
    // operation 193; the document has no table.
    EXPECT_EQ(0, TeskCommand(wnd, 12179));
    ASSERT_EQ(1, model.CallCount("KilnerTableOp"));
    EXPECT_EQ(193, model.Calls().last().args[0]);
    EXPECT_EQ(1, TeskCommand(wnd, 12097));
    EXPECT_EQ(645, model.Calls().last().args[0]);

    // Without TeskInitialize a command shows a message and returns 0. The state queries return 0
    // too, as they do for window 0.
    const KilnerWnd bare = NewWindow();
    EXPECT_EQ(0, TeskCommand(bare, 12124));
    EXPECT_TRUE(prompt.Boxes().last().text.contains("Html Not initialized!"));
    EXPECT_EQ(0, TeskMenuEnable(bare, 12124));
    EXPECT_EQ(0, TeskMenuSelect(0, 12124));
}

TEST_F(TeskMenuCommandsTest, ParagraphCommandsRunAndShowAsChecked)
{
    // This id sets header level 2, so the item of its neighbour 12112 must not show as checked.
    ASSERT_EQ(1, TeskCommand(wnd, 12113));
    EXPECT_EQ(2, TeskStyleFonts::GetParaHeaderLevel(Flags(0)));
    EXPECT_EQ(1, TeskMenuSelect(wnd, 12113));
    EXPECT_EQ(0, TeskMenuSelect(wnd, 12112));
    EXPECT_EQ(0, TeskMenuSelect(wnd, 12124));
    ASSERT_EQ(1, TeskCommand(wnd, 12137));
    EXPECT_EQ(1, TeskMenuSelect(wnd, 12137));
    EXPECT_EQ(1, TeskMenuSelect(wnd, 12138)); // list level 1
    ASSERT_EQ(1, TeskCommand(wnd, 12124));
    EXPECT_EQ(1, TeskMenuSelect(wnd, 12124));
    ASSERT_EQ(1, TeskCommand(wnd, 12127));
    EXPECT_EQ(1, TeskMenuSelect(wnd, 12127));
    EXPECT_EQ(0, TeskMenuSelect(wnd, 12125));
    // The form toggle: on, then off.
    ASSERT_EQ(1, TeskCommand(wnd, 12158));
    EXPECT_EQ(1, TeskMenuSelect(wnd, 12158));
    EXPECT_EQ(1, TeskMenuEnable(wnd, 12159));
    ASSERT_EQ(1, TeskCommand(wnd, 12158));
    EXPECT_EQ(0, TeskMenuSelect(wnd, 12158));
}

TEST_F(TeskMenuCommandsTest, ViewerModeAsksAboutModificationsUnlessTold)
{
    model.KilnerSetModified(wnd, 1);
    // The answer no keeps the window in edit mode, yet the command counts as handled and returns
    // 1.
    prompt.ScriptAnswer(IKilnerPrompt::AnswerNo);
    ASSERT_EQ(1, TeskCommand(wnd, 12105));
    ASSERT_EQ(1, prompt.Boxes().size());
    EXPECT_TRUE(prompt.Boxes().last().text.startsWith("File Modified. A Hyperlink Jump"));
    EXPECT_EQ(0, TeskInViewMode(wnd));
    EXPECT_EQ(1, TeskMenuSelect(wnd, 12104));

    // Flag 0x40 turns the question off: the mode changes and the number of boxes stays 1.
    Context(wnd)->flags |= 0x40;
    ASSERT_EQ(1, TeskCommand(wnd, 12105));
    EXPECT_EQ(1, prompt.Boxes().size());
    EXPECT_EQ(1, TeskInViewMode(wnd));
    EXPECT_EQ(1, model.KilnerIsReadOnly(wnd));
    EXPECT_EQ(1, TeskMenuSelect(wnd, 12105));
    // The text is read-only while viewing, so this whole range is disabled, gaps included. 12108
    // works the other way round: enabled here, disabled again in edit mode.
    for (int id = 12112; id <= 12179; ++id)
        EXPECT_EQ(0, TeskMenuEnable(wnd, id)) << id;
    EXPECT_EQ(1, TeskMenuEnable(wnd, 12108));
    EXPECT_EQ(1, TeskMenuEnable(wnd, 12109));

    ASSERT_EQ(1, TeskCommand(wnd, 12104));
    EXPECT_EQ(0, TeskInViewMode(wnd));
    EXPECT_EQ(0, TeskMenuEnable(wnd, 12108));
    EXPECT_EQ(1, TeskMenuEnable(wnd, 12124));
}

TEST_F(TeskMenuCommandsTest, OnARuleLineOnlyRuleAndTableItemsAreEnabled)
{
    model.SetCaret(wnd, 1, 0);
    ASSERT_EQ(1, TeskCommand(wnd, 12153));
    // Puts the caret on the rule again, wherever inserting it has left the caret.
    model.SetCaret(wnd, 1, 0);
    EXPECT_EQ(1, TeskMenuEnable(wnd, 12154));
    EXPECT_EQ(1, TeskMenuEnable(wnd, 12157));
    EXPECT_EQ(0, TeskMenuEnable(wnd, 12153));
    EXPECT_EQ(0, TeskMenuEnable(wnd, 12148));
    EXPECT_EQ(0, TeskMenuEnable(wnd, 12112));
    model.SetCaret(wnd, 0, 0);
    EXPECT_EQ(0, TeskMenuEnable(wnd, 12154));
    EXPECT_EQ(1, TeskMenuEnable(wnd, 12153));
    // Character items need a selection, table items a table.
    EXPECT_EQ(0, TeskMenuEnable(wnd, 12148));
    model.SetSelection(wnd, 0, 0, 0, 3);
    EXPECT_EQ(1, TeskMenuEnable(wnd, 12148));
    EXPECT_EQ(0, TeskMenuEnable(wnd, 12167));
    EXPECT_EQ(1, TeskMenuEnable(wnd, 12156));
    EXPECT_EQ(0, TeskMenuEnable(wnd, 12176));
}

// Counted in a global, because SetExternal is given a plain function, which can carry no state of
// its own.
int g_externalRuns = 0;
int CountingExternal(KilnerWnd, KilnerWnd)
{
    ++g_externalRuns;
    return 1;
}

// The file commands run the library's own operations; another can be set
// in a command's place, and null gives it its own back.
TEST_F(TeskMenuCommandsTest, FileCommandsRunTheLibrarysOperationsOrOnesSetInTheirPlace)
{
    // A new file on an unchanged document: emptied without a question.
    EXPECT_EQ(1, TeskCommand(wnd, 12102));
    // The replacement is set for a command id and not for a window, so it has to be taken out
    // again before the test ends.
    TeskMenuCommands::SetExternal(12100, &CountingExternal);
    g_externalRuns = 0;
    EXPECT_EQ(1, TeskCommand(wnd, 12100));
    TeskMenuCommands::SetExternal(12100, nullptr);
    EXPECT_EQ(1, g_externalRuns);
    // The library's own save again, not the one set before.
    TeskCommand(wnd, 12100);
    EXPECT_EQ(1, g_externalRuns);
}

} // namespace
