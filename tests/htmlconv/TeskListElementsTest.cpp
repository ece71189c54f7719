#include "TeskListElements.h"
#include "TeskReaderFixture.h"
#include "TeskStyleFonts.h"

namespace {

// The list level and type the paragraph of a line carries.
int ListLevelOfLine(const ZKilnerDocumentModel& model, KilnerWnd wnd, int line)
{
    const ZKilnerParaTable::Format* f = model.Formats(wnd)->At(model.LineParaId(wnd, line));
    return f ? TeskStyleFonts::GetParaListLevel(f->attributes.paraFlags) : -1;
}

} // namespace

TEST_F(TeskReaderTest, OrderedListTypesGiveTheirNumbering)
{
    struct Case
    {
        const char* html;
        int numbering;
    };
    const Case cases[] = {
        {"<ol type=\"I\"><li>x</ol>", TeskListElements::UpperRoman},
        {"<ol type=\"i\"><li>x</ol>", TeskListElements::LowerRoman},
        {"<ol TYPE=\"A\"><li>x</ol>", TeskListElements::UpperLetter},
        {"<ol type=\"a\"><li>x</ol>", TeskListElements::LowerLetter},
        {"<ol><li>x</ol>", TeskListElements::Decimal},
        {"<ol style=\"list-style-type: none\"><li>x</ol>", TeskListElements::NoNumber},
        {"<ol style=\"list-style-type: upper-latin\"><li>x</ol>", TeskListElements::UpperLetter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        const KilnerWnd wnd = ReaderWindow();
        ASSERT_EQ(ReadHtml(wnd, c.html), 1);
        const ZKilnerListTable::List* list = model.Lists(wnd)->ListById(1);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->levels[0].numbering, c.numbering);
        EXPECT_EQ(list->levels[0].text, QByteArray("~1~."));
    }
}

TEST_F(TeskReaderTest, NestedBulletsAndTheDeepestLevel)
{
    const KilnerWnd wnd = ReaderWindow();
    ASSERT_EQ(ReadHtml(wnd, "<ul><li>1<ul><li>2<ul><li>3</ul></ul></ul>"), 1);
    const ZKilnerListTable::List* list = model.Lists(wnd)->ListById(1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(model.Lists(wnd)->Count(), 1) << "nested lists share the top-level definition";
    EXPECT_EQ(list->levels[0].text, QByteArray("\x01"));
    EXPECT_EQ(list->levels[1].text, QByteArray("\x02"));
    for (int level = 2; level < 7; ++level)
        EXPECT_EQ(list->levels[level].text, QByteArray("\x03")) << level;

    QByteArray eight;
    for (int i = 0; i < 8; ++i)
        eight += "<ol><li>" + QByteArray::number(i + 1);
    const KilnerWnd deep = ReaderWindow();
    ASSERT_EQ(ReadHtml(deep, eight), 1);
    int deepest = 0;
    for (int line = 0; line < model.LineCount(deep); ++line)
        deepest = std::max(deepest, ListLevelOfLine(model, deep, line));
    EXPECT_EQ(deepest, 7);
    EXPECT_EQ(model.Lists(deep)->ListById(1)->levels[6].text, QByteArray("~7~."));
    EXPECT_EQ(model.Lists(deep)->ListById(1)->levels[7].text, QByteArray());
}

TEST_F(TeskReaderTest, TopLevelListsGetNamesTheEditorDoesNotHaveYet)
{
    const KilnerWnd wnd = ReaderWindow();
    ASSERT_GT(model.KilnerCreateList(wnd, 1, 0, 0, "HTML-List1", 1, 0), 0);
    ASSERT_EQ(ReadHtml(wnd, "<ol><li>a</ol><ul><li>b</ul>"), 1);
    const ZKilnerListTable* lists = model.Lists(wnd);
    ASSERT_EQ(lists->Count(), 3);
    EXPECT_EQ(lists->ListById(2)->name, QByteArray("HTML-List3"));
    EXPECT_EQ(lists->ListById(3)->name, QByteArray("HTML-List4"));
}

TEST_F(TeskReaderTest, ListItemsCarryTheirListAndIndent)
{
    const KilnerWnd wnd = ReaderWindow();
    ASSERT_EQ(ReadHtml(wnd, "<ol start=4><li>first<li>second</ol><li>outside"), 1);
    EXPECT_EQ(DocumentText(wnd).toStdString(), "first\nsecond\noutside");
    const ZKilnerParaTable::Format* first = model.Formats(wnd)->At(model.LineParaId(wnd, 0));
    ASSERT_NE(first, nullptr);
    EXPECT_GT(first->listRef, 0);
    EXPECT_EQ(first->attributes.leftIndent, 520);
    EXPECT_EQ(first->attributes.firstIndent, -325);
    EXPECT_EQ(first->attributes.paraFlags & 0x2000, 0x2000);
    EXPECT_EQ(model.Lists(wnd)->ListById(1)->levels[0].start, 4);
    // An item outside any list is a bulleted item of its own.
    const ZKilnerParaTable::Format* outside = model.Formats(wnd)->At(model.LineParaId(wnd, 2));
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(TeskStyleFonts::GetParaListType(outside->attributes.paraFlags), TeskListElements::Bulleted);
    EXPECT_EQ(outside->attributes.firstIndent, -260);
}

TEST_F(TeskReaderTest, AnEmptyItemStaysAsAContinuationParagraph)
{
    const KilnerWnd wnd = ReaderWindow();
    ASSERT_EQ(ReadHtml(wnd, "<ul><li>a<li><li>c</ul>"), 1);
    EXPECT_EQ(DocumentText(wnd).toStdString(), "a\n\nc\n");
    const ZKilnerParaTable::Format* empty = model.Formats(wnd)->At(model.LineParaId(wnd, 1));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->attributes.paraOptions & 0x80000, 0x80000);
}

// The space before the first two items of the list that follows a paragraph.
// A list whose style gives it no top margin (as the writer marks a list
// whose first item has no space before) keeps its first item flush with what
// stands before it; the items after it keep the room a small bullet needs.
// A block inside the first item does not take the list's margin away.
TEST_F(TeskReaderTest, AListWithoutTopMarginHasNoSpaceBeforeItsFirstItem)
{
    struct Case
    {
        const char* html;
        int firstBefore;
        int secondBefore;
    };
    const Case cases[] = {
        {"<p>x</p><ul style=\"margin-top: 0mm\"><li>a<li>b</ul>", 0, 40},
        {"<p>x</p><ul style=\"margin-top: 0mm; margin-bottom: 0mm\"><li>a<li>b</ul>", 0, 40},
        {"<p>x</p><ul><li>a<li>b</ul>", 200, 40},
        {"<p>x</p><ul style=\"margin-top: 2mm\"><li>a<li>b</ul>", 200, 40},
        {"<p>x</p><ol style=\"margin-top: 0mm\"><li>a<li>b</ol>", 0, 0},
        // A block in the first item with a top margin of its own: the two
        // margins are one, the larger standing (the writer's spacing div).
        {"<p>x</p><ul><li><div style=\"margin-top: 0pt; margin-bottom: 14pt\">a</div><li>b</ul>", 200, 40},
        {"<p>x</p><ul><li><div style=\"margin-top: 20pt\">a</div><li>b</ul>", 400, 40},
        {"<p>x</p><ul style=\"margin-top: 0mm\"><li><div style=\"margin-top: 0pt\">a</div><li>b</ul>", 0, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        const KilnerWnd wnd = ReaderWindow();
        ASSERT_EQ(ReadHtml(wnd, c.html), 1);
        ASSERT_EQ(DocumentText(wnd).toStdString(), "x\na\nb\n");
        const auto before = [&](int line) {
            const ZKilnerParaTable::Format* f = model.Formats(wnd)->At(model.LineParaId(wnd, line));
            return f ? f->attributes.spaceBefore : -1;
        };
        EXPECT_EQ(before(1), c.firstBefore);
        EXPECT_EQ(before(2), c.secondBefore);
    }
}
