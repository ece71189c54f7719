/*
 * Checks the HTML that TeskListWriter writes as lists open, items start and lists close. SetUp
 * fetches the line facts of the fixture's window; a test then appends lines to that document,
 * records their list values in the facts, calls the writer through Open and compares the text. The
 * writer keeps its place in context->liOpen and in the edit state, so a test has to go in document
 * order: open the lists, write an item and mark it open, then close. Output empties the buffer
 * once it is read, so a comparison sees the markup of one step.
 */
#include "TeskListWriter.h"
#include "KilnerEditState.h"
#include "TeskContext.h"
#include "TeskWriterFixture.h"

#include <QByteArray>

namespace {

// Lists written for lines of a document the test builds; every output is
// also checked to be well-formed once its lists are closed.
class ListOut : public TeskWriterTest
{
protected:
    void SetUp() override
    {
        TeskWriterTest::SetUp();
        facts = model.LineFacts(wnd);
        ASSERT_NE(facts, nullptr);
    }

    // Appends a paragraph line in a format of these values; its line number.
    int AddLine(const KilnerParaAttributes& attributes = {}, int listRef = 0)
    {
        const int para = model.KilnerCreateParaId(wnd, -1, 1, attributes, listRef, 0xFFFFFF);
        model.KilnerAppendText(wnd, "item\x15", 0, para, 0, 0, 0, 0, 0);
        return model.LineCount(wnd) - 2;
    }

    // A line of an editor list: its override, level, item number and bullet.
    int AddListLine(int level, int item = TeskListWriter::NotSet, int bullet = TeskListWriter::NotSet,
                    const KilnerParaAttributes& attributes = {}, int listRef = 0)
    {
        const int line = AddLine(attributes, listRef);
        facts->SetLineParam(line, 9, 7);
        facts->SetLineParam(line, 10, level);
        facts->SetLineParam(line, 4, item);
        facts->SetLineParam(line, 15, bullet);
        return line;
    }


    int Open(int previousType, int type, int previousLevel, int level, int line, int listId = 1)
    {
        // Preset to a value other than 1, so the check below fails if OpenLists reports nothing.
        int opened = -1;
        // Coming from body text, previousType is 0 and the previous list id goes in as 0 too;
        // otherwise both ids are listId, as in a move within one list.
        const int result = TeskListWriter::OpenLists(context, *state, previousType, type, previousLevel, level, tags,
                                                     &opened, line, previousType ? listId : 0, listId, 0, 0,
                                                     LineRecord(line));
        EXPECT_EQ(opened, 1);
        return result;
    }

    QByteArray Output()
    {
        const QByteArray output = Written();
        // Sets the write position back to the start, so the next call returns just what is written
        // after this one.
        state->memLength = 0;
        return output;
    }

    // Filled in SetUp and not freed here. AddListLine writes through it.
    ZKilnerLineFacts* facts = nullptr;
    // OpenLists and CloseLists are given this same array, with one entry for each level, so what
    // the first leaves in it is there for the second.
    const char* tags[HtmlWriteState::ListLevels] = {};
};

TEST_F(ListOut, AListReachedFromBodyTextOpensEveryLevelWithItemsHoldingTheDeeperLists)
{
    KilnerParaAttributes spaced;
    spaced.spaceBefore = 120;
    const int line = AddListLine(3, 1, TeskListWriter::NotSet, spaced);
    // Going from body text to level 3 opens four lists, levels 0 to 3. Levels 0 to 2 each get an
    // item without a bullet to hold the next list, since HTML allows no list directly inside
    // another; level 3 waits for its first real item.
    ASSERT_EQ(Open(0, 2, 0, 3, line), 1);
    // Bullets cycle disc, circle, square by level; only the innermost list
    // keeps the paragraph's top margin.
    EXPECT_EQ(Output(), "<ul style=\"margin-top: 0mm; margin-bottom: 0mm; list-style-type: disc; \">\r\n"
                        "<li style=\"list-style-type: none;\">\r\n"
                        "<ul style=\"margin-top: 0mm; margin-bottom: 0mm; list-style-type: circle; \">\r\n"
                        "<li style=\"list-style-type: none;\">\r\n"
                        "<ul style=\"margin-top: 0mm; margin-bottom: 0mm; list-style-type: square; \">\r\n"
                        "<li style=\"list-style-type: none;\">\r\n"
                        "<ul style=\"margin-bottom: 0mm; list-style-type: disc; \">\r\n");
    // The three holding items are open, while the innermost list has none yet. That is why closing
    // it below begins with the list's end tag and not with an item's.
    for (int g = 0; g < 3; ++g)
        EXPECT_EQ(context->liOpen[g], 1) << g;
    EXPECT_EQ(context->liOpen[3], 0);
    EXPECT_EQ(state->listLevel, 3);
    EXPECT_EQ(state->listIndent[0], TeskListWriter::NoItemIndent);

    // Closing from level 3 to 0 in the same list ends the inner lists and
    // the items holding them, innermost first; level 0 stays open.
    ASSERT_EQ(TeskListWriter::CloseLists(context, *state, 2, 2, 3, 0, tags, 1, 1, 0, 0), 1);
    EXPECT_EQ(Output(), "</ul>\r\n</li>\r\n</ul>\r\n</li>\r\n</ul>\r\n");
    EXPECT_EQ(context->liOpen[0], 1);
    // A next type of 0 leaves the list altogether, so the item still open on level 0 ends first
    // and its list after it.
    ASSERT_EQ(TeskListWriter::CloseLists(context, *state, 2, 0, 0, 0, tags, 1, 0, 0, 0), 1);
    EXPECT_EQ(Output(), "</li>\r\n</ul>\r\n");
}

TEST_F(ListOut, ExplicitBulletsAndNumberingStarts)
{
    struct Case
    {
        int type;
        int bullet;
        int start;
        int style;
        const char* tag;
    };
    // Bullet 111 gives a circle, 167 a square and 42 a disc. An ordered list names its start when
    // it is not 1: start 5 is written, start 1 is left out.
    const Case cases[] = {
        {2, 111, 1, 0, "<ul style=\"margin-top: 0mm; margin-bottom: 0mm; list-style-type: circle; \">\r\n"},
        {2, 167, 1, 0, "<ul style=\"margin-top: 0mm; margin-bottom: 0mm; list-style-type: square; \">\r\n"},
        {2, 42, 1, 0, "<ul style=\"margin-top: 0mm; margin-bottom: 0mm; list-style-type: disc; \">\r\n"},
        {1, 0, 5, 0, "<ol start=\"5\" style=\"margin-top: 0mm; margin-bottom: 0mm; \">\r\n"},
        {1, 0, 1, 0, "<ol style=\"margin-top: 0mm; margin-bottom: 0mm; \">\r\n"},
        {1, 0, 3, 3, "<ol type=\"I\" start=\"3\" style=\"margin-top: 0mm; margin-bottom: 0mm; \">\r\n"},
    };
    int listRef = 100;
    for (const Case& c : cases) {
        // A listRef for each case, 101 to 106, keeps the start and style of one case from reaching
        // the next.
        facts->SetListNumbering(++listRef, c.start, c.style);
        const int line = AddListLine(0, TeskListWriter::NotSet, c.bullet, {}, listRef);
        ASSERT_EQ(Open(0, c.type, 0, 0, line), 1);
        EXPECT_EQ(Output(), c.tag) << c.type << " " << c.bullet << " " << c.start;
        // No item was written and a single level needs no holding item, so closing gives the
        // list's end tag alone.
        ASSERT_EQ(TeskListWriter::CloseLists(context, *state, c.type, 0, 0, 0, tags, 1, 0, 0, 0), 1);
        EXPECT_EQ(Output(), c.type == 1 ? "</ol>\r\n" : "</ul>\r\n");
    }
}

TEST_F(ListOut, AnOuterOrderedListStartsBeforeItsNextOwnItem)
{
    // Line 0 opens level 1 directly; the next line of level 0 is item 4, so
    // the outer list, whose first item holds the inner list, starts at 3.
    const int line = AddListLine(1, 1);
    // Being on level 1, this line has to be passed over in the search for the outer list's next
    // item.
    AddListLine(1, 2);
    AddListLine(0, 4);
    ASSERT_EQ(Open(0, 1, 0, 1, line), 1);
    const QByteArray out = Output();
    EXPECT_TRUE(out.startsWith("<ol start=\"3\" style=\"margin-top: 0mm; margin-bottom: 0mm; \">\r\n")) << out.constData();
    // The inner list begins with item 1, so it has no start attribute.
    EXPECT_NE(out.indexOf("\r\n<ol style=\"margin-top: 0mm; margin-bottom: 0mm; \">"), -1) << out.constData();
}

TEST_F(ListOut, ItemsCarryTheirIndentAndTheirBulletsFont)
{
    // The color 0x0000FF is red: the low byte holds the red part, which the markup gives as
    // #ff0000.
    const int red = model.KilnerSetFontEntry(wnd, -1, 1, "Courier New", 14, 0x1 | 0x2, 0x0000FF, 0xFFFFFF, 0, 0, 1,
                                             0, 0, 0);
    // It has the size of styleFonts[0] and no style bits, so nothing else of the font needs
    // writing and its row tests the face alone.
    const int symbol = model.KilnerSetFontEntry(wnd, -1, 1, "Symbol", context->styleFonts[0].points, 0, 0, 0xFFFFFF,
                                                0, 0, 1, 0, 0, 2);
    struct Case
    {
        const char* name;
        int left;
        int first;
        int right;
        int spaceAfter;
        int font;
        int flags;
        const char* expected;
    };
    // Indents are in twips, 20 to the point, and what exceeds the level's default of 520 becomes
    // the margin: (1440 - 520) / 20 = 46pt. In the same way a right indent of 200 gives 10pt and a
    // space after of 240 gives 12pt.
    const Case cases[] = {
        {"the level's default indent", 520, -260, 0, 0, TeskListWriter::NotSet, 0, "<li>"},
        {"a wider indent", 1440, -260, 0, 0, TeskListWriter::NotSet, 0,
         "<li style=\"margin-left: 46pt; margin-right: 0pt; padding-left: 0pt; \">"},
        {"margins left out", 1440, -260, 0, 0, TeskListWriter::NotSet, 0x80000, "<li>"},
        {"a bullet font", 520, -260, 200, 0, red, 0,
         "<li style=\"margin-left: 0pt; margin-right: 10pt; padding-left: 0pt; font-family: Courier New;  "
         "font-size: 14pt;  font-weight: Bold;  text-decoration: underline;  color: #ff0000;  \">"},
        {"no styles at all", 520, -260, 200, 0, red, 0x40000, "<li>"},
        {"the symbol font's face is not named", 520, -260, 200, 0, symbol, 0,
         "<li style=\"margin-left: 0pt; margin-right: 10pt; padding-left: 0pt; \">"},
        {"space after in a div", 1440, -260, 0, 240, TeskListWriter::NotSet, 0,
         "<li style=\"margin-left: 46pt; margin-right: 0pt; padding-left: 0pt; \"><div style=\"margin-top: 0pt; "
         "margin-bottom: 12pt; \">"},
        {"a bare item has no spacing div", 520, -260, 0, 240, TeskListWriter::NotSet, 0, "<li>"},
    };
    // Each case adds its flags to this value, and it is put back before the next line is added, so
    // no case inherits another's flags.
    const int baseFlags = context->flags;
    for (const Case& c : cases) {
        KilnerParaAttributes a;
        a.leftIndent = c.left;
        a.firstIndent = c.first;
        a.rightIndent = c.right;
        a.spaceAfter = c.spaceAfter;
        const int line = AddListLine(0, 1, TeskListWriter::NotSet, a);
        facts->SetLineParam(line, 5, c.font);
        context->flags = baseFlags | c.flags;
        ASSERT_EQ(Open(0, 2, 0, 0, line), 1);
        // Drops the start tag of the list, so the comparison below sees the item alone.
        ClearOutput();
        ASSERT_EQ(TeskListWriter::WriteListItem(context, *state, line, 0, LineRecord(line)), 1) << c.name;
        // The test sets this mark itself, as the writer's caller; CloseLists goes by it when it
        // ends the item.
        context->liOpen[0] = 1;
        // Read before the list is closed, as it tells whether a div has to end ahead of the item.
        const bool spacingDiv = state->liSpacingDiv[0];
        EXPECT_EQ(Output(), QByteArray(c.expected) + "\r\n") << c.name;
        // The mark is expected with the red font even in the row where 0x40000 keeps the style out
        // of the tag.
        EXPECT_EQ(state->liStyled[0], c.font == red && !(c.flags & 0x20000) ? 1 : 0) << c.name;
        ASSERT_EQ(TeskListWriter::CloseLists(context, *state, 2, 0, 0, 0, tags, 1, 0, 0, 0), 1);
        EXPECT_EQ(Output(), spacingDiv ? "</div></li>\r\n</ul>\r\n" : "</li>\r\n</ul>\r\n") << c.name;
        context->flags = baseFlags;
    }
}

TEST_F(ListOut, NoListOrItemCarriesAStyleWhenStylesAreOff)
{
    // This flag also holds back the style that hides the bullet of a holding item. Without it the
    // indent of 2000 would give a margin.
    context->flags |= 0x40000;
    KilnerParaAttributes a;
    a.leftIndent = 2000;
    const int line = AddListLine(2, 1, TeskListWriter::NotSet, a);
    ASSERT_EQ(Open(0, 2, 0, 2, line), 1);
    ASSERT_EQ(TeskListWriter::WriteListItem(context, *state, line, 2, LineRecord(line)), 1);
    EXPECT_EQ(Output().indexOf("style="), -1);
}

// Every level the writer has opens and closes, a level past the last is held
// to it, and the result nests.
TEST_F(ListOut, TenLevelsOpenAndCloseIntoWellFormedMarkup)
{
    const int line = AddListLine(12, 1);
    // Level 12 is held to ListLevels - 1, which is 9, as the ten lists counted below show.
    ASSERT_EQ(Open(0, 2, 0, 12, line), 1);
    EXPECT_EQ(state->listLevel, HtmlWriteState::ListLevels - 1);
    ASSERT_EQ(TeskListWriter::WriteListItem(context, *state, line, 12, LineRecord(line)), 1);
    // Marked on the level the item was really written on, not on 12.
    context->liOpen[HtmlWriteState::ListLevels - 1] = 1;
    ASSERT_EQ(TeskHtmlSink::PutHtmlText(context, *state, "deep", true), 1);
    ASSERT_EQ(TeskListWriter::CloseLists(context, *state, 2, 0, 12, 0, tags, 1, 0, 0, 0), 1);
    const QByteArray out = Output();
    // The start tag is matched without its closing bracket, since attributes may follow the name.
    EXPECT_EQ(out.count("<ul"), 10);
    EXPECT_EQ(out.count("</ul>"), 10);
    EXPECT_EQ(out.count("<li"), out.count("</li>"));
    ExpectWellFormedXhtml(out);
}

} // namespace
