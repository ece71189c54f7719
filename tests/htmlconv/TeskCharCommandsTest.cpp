/*
 * Runs the character commands of the C interface (element styles, font sizes, the size table and
 * document colours) against a model window and reads the resulting fonts back from the text.
 * Document and HtmlWindow prepare the window, a selection or caret font is set, the command runs,
 * and FontAt and AuxiliaryOf show what became of single characters. Size codes run through the
 * cases: 100 plus a size is absolute, other nonzero codes are relative, and 0 means that no size
 * is set. Commands that open a dialog reach ScriptedDialogs, which answers in place of a user.
 */
#include "TeskTestFixture.h"

#include "TeskContext.h"
#include "TeskEditDialogs.h"
#include "TeskTables.h"
#include "tesk.h"

namespace {

// A dialog host that hands each dialog to a script: the script sees the
// dialog as its procedure filled it and presses controls by id.
class ScriptedDialogs : public ITeskDialogHost
{
public:
    // Called inside Exec, so locals it captures by reference need to live only until the command
    // returns. When empty, the dialog returns with no control pressed.
    std::function<void(TeskDialogModel&, const Command&)> script;
    QList<QByteArray> shown;

    // The name is recorded before the script runs, so a dialog is listed even when no script is
    // set.
    void Exec(TeskDialogModel& dialog, const Command& command) override
    {
        shown.append(dialog.Name());
        if (script)
            script(dialog, command);
    }
    // The three choosers report that nothing was chosen and leave their output pointers unwritten.
    bool ChooseColor(KilnerColor, const KilnerColor[16], KilnerColor*) override { return false; }
    bool ChooseOpenFile(const QByteArray&, const QByteArray&, QByteArray*) override { return false; }
    bool ChooseFont(TeskFontChoice*) override { return false; }
};

class TeskCharCommandsTest : public TeskTest
{
protected:
    void SetUp() override
    {
        TeskTest::SetUp();
        // The host is registered by address and dialogs is a member of the fixture, so TearDown
        // has to unregister it before the fixture is destroyed.
        TeskEditDialogs::SetHost(&dialogs);
    }
    void TearDown() override
    {
        TeskEditDialogs::SetHost(nullptr);
        TeskTest::TearDown();
    }

    // One paragraph "abcdef" whose characters use `font` (defined with the
    // HTML size code `code` when it is not 0).
    KilnerWnd Document(int code = 0, int* font = nullptr)
    {
        const KilnerWnd wnd = HtmlWindow();
        // The size code has to be set before the entry is made, because the new font takes it from
        // there.
        if (code)
            model.KilnerSetFontHtmlSize(wnd, code);
        const int f = model.KilnerSetFontEntry(wnd, -1, 1, "Arial", 12, 0, 0, 0xFFFFFF, 0, 0, 1, 0, 0, 1);
        model.KilnerAppendText(wnd, "abcdef\x15", f, 0, 0, 0, 0, 0, 0);
        if (font)
            *font = f;
        return wnd;
    }
    // An initialised window holding an empty HTML document: the fonts of
    // the style elements are its first twenty fonts.
    KilnerWnd HtmlWindow()
    {
        const KilnerWnd wnd = NewWindow();
        // ASSERT_EQ returns from its function without a value, so a helper that returns a window
        // has to use EXPECT_EQ.
        EXPECT_EQ(1, TeskInitialize(wnd, 0));
        EXPECT_EQ(1, TeskClearWindow(wnd));
        return wnd;
    }
    int FontAt(KilnerWnd wnd, int line, int column)
    {
        // One font id for each character, 16 bits wide so that ids past 255 survive. Lines read
        // through this helper must fit in 64 characters.
        std::uint16_t fonts[64] = {};
        model.KilnerGetLineText(wnd, line, nullptr, fonts);
        return fonts[column];
    }
    int AuxiliaryOf(KilnerWnd wnd, int font)
    {
        int style = 0;
        // Starts at -1 so that an id that was not filled in cannot pass for element 0.
        int auxiliaryId = -1;
        model.FontStyleOf(wnd, font, &style, &auxiliaryId);
        return auxiliaryId;
    }

    ScriptedDialogs dialogs;
};

TEST_F(TeskCharCommandsTest, ACharacterStyleNeedsASelectionAndACharacterElement)
{
    int font = 0;
    const KilnerWnd wnd = Document(0, &font);
    EXPECT_EQ(0, TeskSetMiscCharType(wnd, 15, 0)); // no selection
    // The end column is exclusive: columns 1 and 2 are selected, so "a" and "d" must keep the old
    // font.
    model.SetSelection(wnd, 0, 1, 0, 3);
    // Elements 12 and 20 are refused even with a selection, while 15 just below is accepted.
    EXPECT_EQ(0, TeskSetMiscCharType(wnd, 12, 0));
    EXPECT_EQ(0, TeskSetMiscCharType(wnd, 20, 0));
    ASSERT_EQ(1, TeskSetMiscCharType(wnd, 15, 1));
    EXPECT_EQ(font, FontAt(wnd, 0, 0));
    EXPECT_EQ(15, AuxiliaryOf(wnd, FontAt(wnd, 0, 1)));
    EXPECT_EQ(15, AuxiliaryOf(wnd, FontAt(wnd, 0, 2)));
    EXPECT_EQ(font, FontAt(wnd, 0, 3));
    // The accepted call passed 1 as its last argument and accounts for the single repaint.
    EXPECT_EQ(1, model.Editing(wnd)->RepaintCount());
}

TEST_F(TeskCharCommandsTest, CharacterStylesReachFontsPast255)
{
    const KilnerWnd wnd = HtmlWindow();
    int last = 0;
    for (int i = 1; i <= 300; ++i)
        last =
            model.KilnerSetFontEntry(wnd, -1, 1, "Arial", 12, 0, KilnerColor(i), 0xFFFFFF, 0, 0, 1, 0, 0, 1);
    // Guards the point of the test: an id up to 255 would still fit in one byte and prove nothing.
    ASSERT_GT(last, 255);
    model.KilnerAppendText(wnd, "late fonts\x15", last, 0, 0, 0, 0, 0, 0);
    model.SetSelection(wnd, 0, 0, 0, 4);
    ASSERT_EQ(1, TeskSetMiscCharType(wnd, 16, 0));
    EXPECT_EQ(16, AuxiliaryOf(wnd, FontAt(wnd, 0, 0)));
    EXPECT_EQ(last, FontAt(wnd, 0, 5));
    // Works on the font that the style command has just made for the same four characters;
    // absolute size 6 is stored as 106.
    ASSERT_EQ(1, TeskSetFontSize(wnd, 6, 0, 0));
    EXPECT_EQ(106, model.KilnerGetFontHtmlSize(wnd, FontAt(wnd, 0, 0)));
}

TEST_F(TeskCharCommandsTest, ElementZeroGivesHeaderTextItsHeaderBackAndLinksKeepTheirLook)
{
    const KilnerWnd wnd = HtmlWindow();
    TeskContext* context = Context(wnd);
    const int link =
        model.KilnerSetFontEntry(wnd, -1, 1, "Arial", 12, 0x4001, 0xFF0000, 0xFFFFFF, 0, 20, 1, 0, 0, 1);
    KilnerParaAttributes header;
    header.paraFlags = 2 << 6; // header 2
    const int format = model.KilnerCreateParaId(wnd, -1, 1, header, 0, 0xFFFFFF);
    model.KilnerAppendText(wnd, "ab", 0, format, 0, 0, 0, 0, 0);
    model.KilnerAppendText(wnd, "cd\x15", link, format, 0, 0, 0, 0, 0);
    // Covers both runs, the plain "ab" and the link "cd", so one command has to treat them
    // differently.
    model.SetSelection(wnd, 0, 0, 0, 4);
    ASSERT_EQ(1, TeskSetMiscCharType(wnd, 0, 0));
    // Element 0 does not leave plain text with 0 here: the paragraph is header 2, so the text goes
    // back to element 2.
    EXPECT_EQ(2, AuxiliaryOf(wnd, FontAt(wnd, 0, 0)));
    const int linkFont = FontAt(wnd, 0, 2);
    EXPECT_EQ(22, AuxiliaryOf(wnd, linkFont)); // element 2's hyperlink font
    KilnerColor text = 0;
    model.KilnerGetFontColors(wnd, linkFont, &text, nullptr);
    EXPECT_EQ(context->linkColor, text);
}

TEST_F(TeskCharCommandsTest, RelativeSizesStartFromTheCodeOrTheBaseSize)
{
    const struct
    {
        int code;
        int change;
        // 105 is absolute 5, and 5 + 2 = 7. Code 0 starts from the base size 3, giving 5. 2 - 3 =
        // -1 is raised to 1, and 3 + 7 = 10 is lowered to 7. The results are stored without the
        // 100 of an absolute size.
        int expected;
    } cases[] = {{105, 2, 7}, {0, 2, 5}, {102, -3, 1}, {0, 7, 7}};
    for (const auto& c : cases) {
        // A new window for each case, so no size carries over from the one before.
        const KilnerWnd wnd = Document(c.code);
        model.SetSelection(wnd, 0, 0, 0, 6);
        ASSERT_EQ(1, TeskSetFontSize(wnd, c.change, 1, 0));
        EXPECT_EQ(c.expected, model.KilnerGetFontHtmlSize(wnd, FontAt(wnd, 0, 0)))
            << c.code << " " << c.change;
    }
}

TEST_F(TeskCharCommandsTest, AnAbsoluteSizeWithoutASelectionChangesOnlyTheCaretFont)
{
    int font = 0;
    const KilnerWnd wnd = Document(0, &font);
    model.KilnerSetCaretFont(wnd, font);
    ASSERT_EQ(1, TeskSetFontSize(wnd, 6, 0, 1));
    EXPECT_EQ(106, model.KilnerGetFontHtmlSize(wnd, model.KilnerGetCaretFont(wnd)));
    EXPECT_EQ(font, FontAt(wnd, 0, 0));
    // No text changed, so nothing is repainted although the last argument asks for it.
    EXPECT_EQ(0, model.Editing(wnd)->RepaintCount());
    int relative = -1;
    EXPECT_EQ(6, TeskGetFontSize(wnd, &relative));
    EXPECT_EQ(0, relative);
}

TEST_F(TeskCharCommandsTest, TheCaretSizeReadsAbsoluteRelativeAndNone)
{
    const struct
    {
        int code;
        int size;
        int relative;
    } cases[] = {{0, 3, 0}, {104, 4, 0}, {-2, -2, 1}, {-9, -7, 1}, {9, 7, 1}};
    for (const auto& c : cases) {
        int font = 0;
        const KilnerWnd wnd = Document(c.code, &font);
        model.KilnerSetCaretFont(wnd, font);
        int relative = -1;
        EXPECT_EQ(c.size, TeskGetFontSize(wnd, &relative)) << c.code;
        EXPECT_EQ(c.relative, relative) << c.code;
        // The relative flag is optional; passing null still gives the size.
        EXPECT_EQ(c.size, TeskGetFontSize(wnd, nullptr));
    }
}

TEST_F(TeskCharCommandsTest, SizeZeroAsksThroughTheDialogPresetWithTheCaretSize)
{
    int font = 0;
    const KilnerWnd wnd = Document(-2, &font);
    model.KilnerSetCaretFont(wnd, font);
    QByteArray preset;
    bool relativePreset = false;
    // Control 765 holds the size as text and 766 is the relative check box. Both are read before
    // Cancel is pressed.
    dialogs.script = [&](TeskDialogModel& dialog, const ITeskDialogHost::Command& press) {
        preset = dialog.Text(765);
        relativePreset = dialog.IsChecked(766);
        press(TeskEditDialogs::IdCancel, 0);
    };
    EXPECT_EQ(0, TeskSetFontSize(wnd, 0, 0, 0));
    EXPECT_EQ(QList<QByteArray>{"FontSizeParam"}, dialogs.shown);
    EXPECT_EQ("-2", preset);
    EXPECT_TRUE(relativePreset);

    dialogs.script = [&](TeskDialogModel& dialog, const ITeskDialogHost::Command& press) {
        dialog.SetChecked(766, false);
        dialog.SetText(765, "8");
        // With the relative box cleared, 8 lies beyond the largest size, 7, and OK does not end
        // the dialog. The same script can then correct the text, and the spaces around the 2 are
        // accepted.
        press(TeskEditDialogs::IdOk, 0); // out of range: stays open
        EXPECT_FALSE(dialog.Ended());
        dialog.SetText(765, " 2 ");
        press(TeskEditDialogs::IdOk, 0);
    };
    // 9 is no valid absolute size, so it opens the dialog just as 0 does. The size stored is the 2
    // typed there, not the 9.
    ASSERT_EQ(1, TeskSetFontSize(wnd, 9, 0, 0));
    EXPECT_EQ(102, model.KilnerGetFontHtmlSize(wnd, model.KilnerGetCaretFont(wnd)));
}

TEST_F(TeskCharCommandsTest, TheSizeTableMustRiseStrictly)
{
    // Sizes 2 and 3 are both 10, and equal neighbours are enough for the table to be refused.
    EXPECT_EQ(0, TeskSetFontSizeTbl(8, 10, 10, 14, 17, 24, 36));
    EXPECT_EQ(10, TeskTables::FontSize(2));
    EXPECT_EQ(1, TeskSetFontSizeTbl(7, 9, 11, 13, 15, 17, 19));
    EXPECT_EQ(19, TeskTables::FontSize(7));
}

TEST_F(TeskCharCommandsTest, DocumentColours)
{
    const KilnerWnd wnd = Document();
    TeskContext* context = Context(wnd);
    ASSERT_EQ(1, TeskSetNewBkColor(wnd, 0x00FF00, 1));
    EXPECT_EQ(1, context->bkColorSet);
    EXPECT_EQ(1, model.CallCount("KilnerSetBackgroundColor"));
    // With 0 as the last argument the given colour is ignored and the default comes back.
    ASSERT_EQ(1, TeskSetNewBkColor(wnd, 0x123456, 0));
    EXPECT_EQ(context->defaultBkColor, context->bkColor);
    EXPECT_EQ(0, context->bkColorSet);

    const KilnerColor current = context->textColor;
    // Forgets the calls made so far, so that the count below covers just the next command.
    model.ClearCalls();
    // Setting the colour already in use succeeds but neither reaches the model nor marks the
    // colour as set.
    ASSERT_EQ(1, TeskSetNewTextColor(wnd, current));
    EXPECT_EQ(0, model.CallCount("KilnerSetTextColor"));
    EXPECT_EQ(0, context->textColorSet);
    ASSERT_EQ(1, TeskSetNewTextColor(wnd, 0x0000FF));
    EXPECT_EQ(0x0000FFu, model.TextColor(wnd));
    EXPECT_EQ(1, context->textColorSet);
}

} // namespace
