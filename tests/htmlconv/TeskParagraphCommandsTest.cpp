#include "TeskTestFixture.h"

#include "TeskContext.h"
#include "TeskStyleFonts.h"
#include "tesk.h"

namespace {

// A window with these paragraphs (each ended by the paragraph mark) in font
// 0 and the plain format; the library is initialised on it.
class TeskParagraphCommandsTest : public TeskTest
{
protected:
    KilnerWnd Document(std::initializer_list<const char*> paragraphs, int paraId = 0)
    {
        const KilnerWnd wnd = NewWindow();
        // The joined byte array is a temporary that lives until the append call returns, so the
        // pointer into it holds for that call.
        for (const char* text : paragraphs)
            model.KilnerAppendText(wnd, (QByteArray(text) + char(KilnerParaEnd)).constData(), 0, paraId, 0, 0,
                                   0, 0, 0);
        // EXPECT and not ASSERT, since ASSERT returns without a value and so cannot be used in a
        // function that returns one.
        EXPECT_EQ(1, TeskInitialize(wnd, 0));
        return wnd;
    }

    // A copy of the attributes the line has at this moment; after another command it has to be
    // read again.
    KilnerParaAttributes Attributes(KilnerWnd wnd, int line)
    {
        return model.Formats(wnd)->At(model.LineParaId(wnd, line))->attributes;
    }
    int Flags(KilnerWnd wnd, int line) { return Attributes(wnd, line).paraFlags; }
    // Makes a format directly in the model, so a test can start from flags that no command has
    // set.
    int Format(KilnerWnd wnd, int flags, int options = 0)
    {
        KilnerParaAttributes a;
        a.paraFlags = flags;
        a.paraOptions = options;
        return model.KilnerCreateParaId(wnd, -1, 1, a, 0, 0xFFFFFF);
    }
    void SetLineFormat(KilnerWnd wnd, int line, int paraId)
    {
        model.KilnerSetParaId(wnd, line, line, paraId);
    }
};

int HeaderOf(int flags)
{
    return TeskStyleFonts::GetParaHeaderLevel(flags);
}

TEST_F(TeskParagraphCommandsTest, ASelectionEndingAtColumnZeroLeavesThatParagraphAlone)
{
    const KilnerWnd wnd = Document({"one", "two", "three"});
    model.SetSelection(wnd, 0, 1, 1, 0);
    ASSERT_EQ(1, TeskSetHeader(wnd, 2, 0));
    EXPECT_EQ(2, HeaderOf(Flags(wnd, 0)));
    EXPECT_EQ(0, HeaderOf(Flags(wnd, 1)));

    // A backward selection takes both of its end lines, whatever the column.
    model.SetSelection(wnd, 2, 0, 1, 2);
    ASSERT_EQ(1, TeskSetHeader(wnd, 3, 0));
    EXPECT_EQ(2, HeaderOf(Flags(wnd, 0)));
    EXPECT_EQ(3, HeaderOf(Flags(wnd, 1)));
    EXPECT_EQ(3, HeaderOf(Flags(wnd, 2)));
}

TEST_F(TeskParagraphCommandsTest, ARuleParagraphKeepsItsKindUnderEveryCommand)
{
    const KilnerWnd wnd = Document({"text", "-", "more"});
    int ruleFlags = 0;
    // Type 3 is the rule. It is put into the format by hand, as TeskSetMiscParaType refuses that
    // type.
    TeskStyleFonts::SetParaMiscType(ruleFlags, 3);
    SetLineFormat(wnd, 1, Format(wnd, ruleFlags));
    model.SetSelection(wnd, 0, 0, 2, 4);
    ASSERT_EQ(1, TeskSetHeader(wnd, 1, 0));
    ASSERT_EQ(1, TeskSetMiscParaType(wnd, 4, 0));
    ASSERT_EQ(1, TeskSetListEx(wnd, 2, 1, 0, 0, 0));
    ASSERT_EQ(1, TeskParaNormal(wnd, 0));
    EXPECT_EQ(ruleFlags, Flags(wnd, 1));
    EXPECT_EQ(0, Flags(wnd, 0));
}

TEST_F(TeskParagraphCommandsTest, HeadersTakeHeaderSpacingAndLevelZeroKeepsTheListFields)
{
    const KilnerWnd wnd = Document({"title"});
    // Levels run from 0 to 7, so the two values just outside are refused.
    EXPECT_EQ(0, TeskSetHeader(wnd, 8, 0));
    EXPECT_EQ(0, TeskSetHeader(wnd, -1, 0));
    // The last argument asks for a repaint. It is 1 in this call alone, so the count checked below
    // is 1.
    ASSERT_EQ(1, TeskSetHeader(wnd, 1, 1));
    const KilnerParaAttributes a = Attributes(wnd, 0);
    EXPECT_EQ(1, HeaderOf(a.paraFlags));
    EXPECT_EQ(202, a.spaceBefore);
    EXPECT_EQ(135, a.spaceAfter);
    EXPECT_EQ(1, model.Editing(wnd)->RepaintCount());

    int listFlags = 0;
    TeskStyleFonts::SetParaListType(listFlags, 2);
    TeskStyleFonts::SetParaListLevel(listFlags, 3);
    TeskStyleFonts::SetParaHeaderLevel(listFlags, 4);
    SetLineFormat(wnd, 0, Format(wnd, listFlags));
    // Level 0 clears the header field. List type 2 and list level 3 stand in the same flags word
    // and have to survive.
    ASSERT_EQ(1, TeskSetHeader(wnd, 0, 0));
    EXPECT_EQ(0, HeaderOf(Flags(wnd, 0)));
    EXPECT_EQ(2, TeskStyleFonts::GetParaListType(Flags(wnd, 0)));
    EXPECT_EQ(3, TeskStyleFonts::GetParaListLevel(Flags(wnd, 0)));
}

TEST_F(TeskParagraphCommandsTest, AHeaderGivesItsCharactersTheHeaderFontEvenPastFont255)
{
    const KilnerWnd wnd = NewWindow();
    ASSERT_EQ(1, TeskInitialize(wnd, 0));
    ASSERT_EQ(1, TeskClearWindow(wnd)); // the style elements' fonts come first
    // More fonts than one byte can name; the text uses the last one.
    int last = 0;
    // The color differs each time, so no call can be met by an entry made before it.
    for (int i = 1; i <= 300; ++i)
        last =
            model.KilnerSetFontEntry(wnd, -1, 1, "Arial", 12, 0, KilnerColor(i), 0xFFFFFF, 0, 0, 1, 0, 0, 0);
    ASSERT_GT(last, 255);
    model.KilnerAppendText(wnd, "big\x15", last, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(1, TeskSetHeader(wnd, 1, 0));
    int font = 0;
    // Font ids need more than a byte: cut to 8 bits, an id of 300 would come back as 44.
    std::uint16_t fonts[8] = {};
    char text[8] = {};
    // Four characters are the three letters and the paragraph mark.
    ASSERT_EQ(4, model.KilnerGetLineText(wnd, 0, text, fonts));
    font = fonts[0];
    int style = 0;
    int auxiliaryId = -1;
    ASSERT_EQ(1, model.FontStyleOf(wnd, font, &style, &auxiliaryId));
    EXPECT_EQ(1, auxiliaryId); // header element 1's font
    int points = 0;
    model.KilnerGetFontInfo(wnd, font, nullptr, &points);
    EXPECT_EQ(24, points);
    EXPECT_TRUE(style & 2);
}

TEST_F(TeskParagraphCommandsTest, MiscTypesSetTheirFlagsAndPreformattedTextStaysUnwrapped)
{
    const KilnerWnd wnd = Document({"code"});
    EXPECT_EQ(0, TeskSetMiscParaType(wnd, 3, 0));
    // Type 4 is preformatted text: it sets bit 0x10 and has no space before it. Type 1 below takes
    // the bit away again and brings back a space of 135.
    ASSERT_EQ(1, TeskSetMiscParaType(wnd, 4, 0));
    EXPECT_EQ(4, TeskStyleFonts::GetParaMiscType(Flags(wnd, 0)));
    EXPECT_EQ(0x10, Attributes(wnd, 0).paraFlags2 & 0x10);
    EXPECT_EQ(0, Attributes(wnd, 0).spaceBefore);
    ASSERT_EQ(1, TeskSetMiscParaType(wnd, 1, 0));
    EXPECT_EQ(0, Attributes(wnd, 0).paraFlags2 & 0x10);
    EXPECT_EQ(135, Attributes(wnd, 0).spaceBefore);
    ASSERT_EQ(1, TeskParaNormal(wnd, 0));
    EXPECT_EQ(0, Flags(wnd, 0));
    // The flags are empty once more, but a paragraph set to normal still carries option 0x400.
    EXPECT_EQ(0x400, Attributes(wnd, 0).paraOptions);
}

TEST_F(TeskParagraphCommandsTest, ANumberedListIsMadeWithItsLevelNumberingAndIndents)
{
    const KilnerWnd wnd = Document({"first", "second"});
    model.SetSelection(wnd, 0, 0, 1, 3);
    // An ordered list at level 2 with numbering style 3, for both lines of the selection.
    ASSERT_EQ(1, TeskSetListEx(wnd, 1, 2, 0, 3, 0));
    const ZKilnerListTable* lists = model.Lists(wnd);
    ASSERT_EQ(1, lists->Count());
    const int listId = lists->Find("HTML-List0");
    ASSERT_GT(listId, 0);
    // The command counts levels from 1 and the table from 0, so level 2 is entry 1, while the
    // number's text still names it as 2.
    const ZKilnerListTable::Level& level = lists->ListById(listId)->levels[1];
    EXPECT_EQ(1, level.numbering); // upper-case roman
    EXPECT_EQ("~2~.", level.text);
    for (int line : {0, 1}) {
        const KilnerParaAttributes a = Attributes(wnd, line);
        // The left indent is three steps of 260. The first line hangs back by one of them, so it
        // starts at 780 - 260 = 520.
        EXPECT_EQ(780, a.leftIndent);
        EXPECT_EQ(-260, a.firstIndent);
        EXPECT_EQ(1, TeskStyleFonts::GetParaListType(a.paraFlags));
        EXPECT_EQ(2, TeskStyleFonts::GetParaListLevel(a.paraFlags));
        EXPECT_TRUE(a.paraFlags & 0x2000);
        EXPECT_TRUE(a.paraOptions & 0x8);
        EXPECT_EQ(0, a.spaceBefore);
    }
    // Both paragraphs are items of the one new list.
    EXPECT_EQ(model.Formats(wnd)->At(model.LineParaId(wnd, 0))->listRef,
              model.Formats(wnd)->At(model.LineParaId(wnd, 1))->listRef);
    EXPECT_NE(0, model.Formats(wnd)->At(model.LineParaId(wnd, 0))->listRef);
}

TEST_F(TeskParagraphCommandsTest, RemovingAListLeavesAParagraphMarkedAsChangedByACommand)
{
    const KilnerWnd wnd = Document({"item", "next"});
    model.SetSelection(wnd, 0, 0, 1, 2);
    ASSERT_EQ(1, TeskSetListEx(wnd, 1, 2, 0, 0, 0));
    // Type 0 takes the list away. The indent, option 0x8 and the list reference go, but bit 0x2000
    // stays, so the flags do not return to 0.
    ASSERT_EQ(1, TeskSetListEx(wnd, 0, 0, 0, 0, 0));
    for (int line : {0, 1}) {
        const KilnerParaAttributes a = Attributes(wnd, line);
        EXPECT_EQ(0x2000, a.paraFlags) << line;
        EXPECT_EQ(0, a.paraOptions & 0x8) << line;
        EXPECT_EQ(0, a.leftIndent) << line;
        EXPECT_EQ(0, model.Formats(wnd)->At(model.LineParaId(wnd, line))->listRef) << line;
    }
    EXPECT_EQ(1, TeskMenuSelect(wnd, 12145));
}

TEST_F(TeskParagraphCommandsTest, ANewListTakesTheNextFreeName)
{
    const KilnerWnd wnd = Document({"item"});
    // The name is taken before the command runs, so the new list needs another; it is found as
    // HTML-List2.
    model.KilnerCreateList(wnd, 1, 0, 0, "HTML-List0", 1, 0);
    ASSERT_EQ(1, TeskSetListEx(wnd, 2, 1, 0, 0, 0));
    const int listId = model.Lists(wnd)->Find("HTML-List2");
    ASSERT_GT(listId, 0);
    // A bullet list has an entry in the table as well, with 23 as its numbering; level 1 is entry
    // 0.
    EXPECT_EQ(23, model.Lists(wnd)->ListById(listId)->levels[0].numbering);
}

TEST_F(TeskParagraphCommandsTest, BadListArgumentsAreRefused)
{
    const KilnerWnd wnd = Document({"item"});
    // Types 3 and 6 are not accepted, -1 and 8 are levels outside the range, and a definition
    // list, type 5, has no part 3.
    const struct
    {
        int type, level, part;
    } cases[] = {{3, 1, 0}, {1, 8, 0}, {1, -1, 0}, {5, 1, 3}, {6, 1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(0, TeskSetListEx(wnd, c.type, c.level, c.part, 0, 0)) << c.type << " " << c.level;
    // The paragraph still has no flags, so a refused call has changed none.
    EXPECT_EQ(0, Flags(wnd, 0));
}

TEST_F(TeskParagraphCommandsTest, DefinitionTermsAndDescriptions)
{
    const KilnerWnd wnd = Document({"term"});
    // In a definition list part 1 is the term and part 2 the description. Flags and indents alone
    // make it up, which is why the list table stays empty.
    ASSERT_EQ(1, TeskSetListEx(wnd, 5, 1, 1, 0, 0));
    KilnerParaAttributes a = Attributes(wnd, 0);
    EXPECT_EQ(5, TeskStyleFonts::GetParaListType(a.paraFlags));
    EXPECT_TRUE(a.paraFlags & 0x4000);
    EXPECT_EQ(260, a.leftIndent);
    EXPECT_EQ(-260, a.firstIndent);
    EXPECT_EQ(0, model.Lists(wnd)->Count());
    // The same paragraph now turns into a description: bit 0x4000, which marks a term, is cleared,
    // and the first line no longer hangs back.
    ASSERT_EQ(1, TeskSetListEx(wnd, 5, 1, 2, 0, 0));
    a = Attributes(wnd, 0);
    EXPECT_FALSE(a.paraFlags & 0x4000);
    EXPECT_EQ(0, a.firstIndent);
}

TEST_F(TeskParagraphCommandsTest, ParagraphSpaceOnlyForBodyText)
{
    const KilnerWnd wnd = Document({"head", "body"});
    ASSERT_EQ(1, TeskSetHeader(wnd, 2, 0));
    // Drops the earlier calls, so the count of 0 shows that the header paragraph was refused
    // before the editor was asked for any spacing.
    model.ClearCalls();
    EXPECT_EQ(0, TeskSetParaSpace(wnd, 1, 0));
    EXPECT_EQ(0, model.CallCount("KilnerSetParaSpacing"));
    model.SetCaret(wnd, 1, 0);
    EXPECT_EQ(1, TeskSetParaSpace(wnd, 1, 0));
    ASSERT_EQ(1, model.CallCount("KilnerSetParaSpacing"));
    const ZKilnerDocumentModel::Call& call = model.Calls().last();
    // The editor gets two values, 135 and twice that.
    EXPECT_EQ(135, call.args[0]);
    EXPECT_EQ(270, call.args[1]);
}

TEST_F(TeskParagraphCommandsTest, GetParaAttribFillsOnlyTheGivenPointers)
{
    const KilnerWnd wnd = Document({"x"});
    ASSERT_EQ(1, TeskSetListEx(wnd, 2, 3, 0, 0, 0));
    // Preset to -1, so that the header level of 0 below can be told from a value that was not
    // filled in.
    int type = -1;
    int level = -1;
    int header = -1;
    ASSERT_EQ(1, TeskGetParaAttrib(wnd, &header, &type, &level, nullptr, nullptr));
    EXPECT_EQ(0, header);
    EXPECT_EQ(2, type);
    EXPECT_EQ(3, level);
}

TEST_F(TeskParagraphCommandsTest, TableWidthInPixelsBecomesTwips)
{
    const KilnerWnd wnd = NewWindow();
    const int table = model.Structure(wnd)->CreateTable(1, 1);
    const int cell = model.Structure(wnd)->CellId(table, 0, 0);
    model.KilnerAppendText(wnd, "cell\x13", 0, 0, cell, 0, 0, 0, 0);
    model.KilnerAppendText(wnd, "after\x15", 0, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(1, TeskInitialize(wnd, 0));
    // A pixel is 15 twips at 96 to the inch, so 96 pixels become 96 * 15 = 1440.
    ASSERT_EQ(1, TeskSetTableWidth(wnd, 96, 0));
    EXPECT_EQ(1440, model.Editing(wnd)->TableWidth(table));
    EXPECT_TRUE(model.IsModified(wnd));
    // A negative width is not converted: -50 is stored as -50.
    ASSERT_EQ(1, TeskSetTableWidth(wnd, -50, 0));
    EXPECT_EQ(-50, model.Editing(wnd)->TableWidth(table));
    // Outside a table the editor refuses.
    model.SetCaret(wnd, 1, 0);
    EXPECT_EQ(0, TeskSetTableWidth(wnd, 96, 0));
}

TEST_F(TeskParagraphCommandsTest, AParagraphInATableCellGetsNoDefaultSpacing)
{
    const KilnerWnd wnd = NewWindow();
    const int table = model.Structure(wnd)->CreateTable(1, 1);
    // The text ends with a paragraph mark, like the body text in the other tests, so the cell id
    // is what places it in the table.
    model.KilnerAppendText(wnd, "cell\x15", 0, 0, model.Structure(wnd)->CellId(table, 0, 0), 0, 0, 0, 0);
    ASSERT_EQ(1, TeskInitialize(wnd, 0));
    ASSERT_EQ(1, TeskParaNormal(wnd, 0));
    EXPECT_EQ(0, Attributes(wnd, 0).spaceBefore);
    EXPECT_EQ(0, Attributes(wnd, 0).spaceAfter);
}

TEST_F(TeskParagraphCommandsTest, ASelectionAcrossATableFormatsItsCellsWithoutSpacing)
{
    const KilnerWnd wnd = NewWindow();
    const int table = model.Structure(wnd)->CreateTable(1, 2);
    model.KilnerAppendText(wnd, "before\x15", 0, 0, 0, 0, 0, 0, 0);
    model.KilnerAppendText(wnd, "a\x13", 0, 0, model.Structure(wnd)->CellId(table, 0, 0), 0, 0, 0, 0);
    model.KilnerAppendText(wnd, "b\x13", 0, 0, model.Structure(wnd)->AddCell(table, 0, 1), 0, 0, 0, 0);
    model.KilnerAppendText(wnd, "\x12", 0, 0, 0, 0, 0, 0, 0);
    model.KilnerAppendText(wnd, "after\x15", 0, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(1, TeskInitialize(wnd, 0));
    model.SetSelection(wnd, 0, 2, 4, 3);
    ASSERT_EQ(1, TeskSetHeader(wnd, 3, 0));
    ASSERT_EQ(1, TeskSetListEx(wnd, 2, 1, 0, 0, 0));
    EXPECT_EQ(3, HeaderOf(Flags(wnd, 0)));
    EXPECT_EQ(3, HeaderOf(Flags(wnd, 1)));
    EXPECT_EQ(0, Attributes(wnd, 1).spaceBefore); // in a cell
    EXPECT_EQ(0, HeaderOf(Flags(wnd, 3)));        // the row end is no text line
    // The last line has become a list item too, so the commands go on beyond the row end instead
    // of stopping there.
    EXPECT_EQ(2, TeskStyleFonts::GetParaListType(Flags(wnd, 4)));
}

TEST_F(TeskParagraphCommandsTest, AWindowWithoutAContextIsReported)
{
    // Made without Document, which would initialise the library on it.
    const KilnerWnd wnd = NewWindow();
    EXPECT_EQ(0, TeskParaNormal(wnd, 0));
    EXPECT_EQ(0, TeskSetListEx(wnd, 1, 1, 0, 0, 0));
    // Asked first and with ASSERT, since last() may not be called on an empty list.
    ASSERT_FALSE(prompt.Boxes().isEmpty());
    EXPECT_TRUE(prompt.Boxes().last().text.contains("Html Not initialized!"));
}

} // namespace
