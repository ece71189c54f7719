/*
 * Checks what the HTML reader makes of table markup: the cells it inserts, their spans, widths,
 * borders and colours, and where the text around and inside tables ends up. Most tests pass HTML
 * to Read, which feeds it to a window of the document model; the model records the editor calls,
 * and the tests compare the kept cell insertions, other recorded calls and the resulting document
 * with what they expect. ParseSpan and the saving of table stacks are called directly, without
 * reading HTML. Lengths given to the editor are in twips, 15 to a pixel, and colours are written
 * 0xBBGGRR, so red is 0x0000FF.
 */
#include "HtmlData.h"
#include "TeskReaderFixture.h"
#include "TeskTableReader.h"

#include <QStringList>

namespace {

// Arguments of KilnerInsertTableCell after the window.
enum InsertArg
{
    // The values index the recorded args directly. Positions 7 to 10, the four cell borders, have
    // no name here and are used by number in BordersRulesAndFrames.
    ArgNewRow = 0,
    ArgPrevCell = 1,
    ArgRowAlign = 2,
    ArgIndent = 3,
    ArgWidth = 5,
    ArgParentCell = 6,
    ArgRowSpan = 11,
    ArgColumnSpan = 12,
    ArgFlags = 13,
};

} // namespace

class TeskTableReadTest : public TeskReaderTest
{
protected:
    // Reads the HTML into a new window and keeps its cell insertions.
    KilnerWnd Read(const QByteArray& html)
    {
        // The window is made before the calls are cleared, so what the tests count comes from
        // reading the HTML alone. A second Read in one test therefore starts its counts at zero
        // again.
        const KilnerWnd wnd = ReaderWindow();
        model.ClearCalls();
        // EXPECT is needed here because ASSERT returns without a value, which does not compile in
        // a function that returns a window. A failed read is reported, but the test goes on.
        EXPECT_EQ(ReadHtml(wnd, html), 1);
        inserts = CallsOf("KilnerInsertTableCell");
        return wnd;
    }

    // The text of the lines of one cell, line ends as "|".
    QString CellText(KilnerWnd wnd, int cell) const
    {
        QString text;
        for (int line = 0; line < model.LineCount(wnd); ++line) {
            // Lines are picked by the cell they belong to, so text of a nested table, which has
            // cells of its own, is left out.
            if (model.LineCellId(wnd, line) != cell)
                continue;
            // Cell, paragraph and row ends all turn into the same mark. A last cell of a row thus
            // ends in "||", one for the cell and one for the row.
            for (char c : model.LineTextOf(wnd, line))
                text +=
                    (c == KilnerCellEnd || c == KilnerParaEnd || c == KilnerRowEnd) ? QChar('|') : QChar(c);
        }
        return text;
    }

    // Holds the insertions of the latest Read only, in the order they were made; an index into it
    // is the cell's place in reading order, continuation cells included.
    QList<ZKilnerDocumentModel::Call> inserts;
};

TEST_F(TeskTableReadTest, EveryRowHoldsACellAndRowSpansContinueDownTheColumn)
{
    const KilnerWnd wnd =
        Read("<table><tr></tr><tr><td rowspan=3 width=50>a</td><td>b</td></tr><tr><td>c</td></tr>"
             "<tr><td>d</td></tr></table>");
    // An empty row, then a, b, then two rows of a continuation and one cell.
    ASSERT_EQ(inserts.size(), 7);
    // The row without cells still gets one inserted cell, which is why a is at index 1 and the
    // table counts four rows.
    EXPECT_EQ(inserts[0].args[ArgNewRow], 1);
    EXPECT_EQ(inserts[1].args[ArgNewRow], 1);
    EXPECT_EQ(inserts[1].args[ArgRowSpan], 3);
    // Insertions run: empty row, a, b, continuation, c, continuation, d. Indexes 3 and 5 are the
    // continuations under a; they open their rows, carry row span 0 and repeat a's width, so c at
    // index 4 no longer starts a row.
    for (int i : {3, 5}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(inserts[i].args[ArgNewRow], 1);
        EXPECT_EQ(inserts[i].args[ArgRowSpan], 0);
        EXPECT_EQ(inserts[i].args[ArgWidth], inserts[1].args[ArgWidth]);
    }
    EXPECT_EQ(inserts[4].args[ArgNewRow], 0);
    // Only continuation cells are marked as span parts. With rowspan=3 there are two: the first
    // gets 0 because the span goes on below it, the last gets 1.
    const auto parts = CallsOf("KilnerSetRowSpanPart");
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].args[1], 0);
    EXPECT_EQ(parts[1].args[1], 1) << "the second continuation ends the span";
    EXPECT_EQ(model.Structure(wnd)->TableById(1)->rows, 4);
    // The second argument is the number of columns, here 2, counting the column that the row span
    // fills.
    EXPECT_EQ(CallsOf("KilnerEndTable").constFirst().args[1], 2);
}

TEST_F(TeskTableReadTest, SpansAreBoundedToTheColumnArrays)
{
    struct Case
    {
        const char* value;
        int span;
    };
    // Empty, zero and negative values fall back to 1, and anything above 299 is cut to 299,
    // including a number too large for an int.
    const Case cases[] = {{"", 1},      {"0", 1},     {"-4", 1},           {"3", 3},
                          {"299", 299}, {"300", 299}, {"2147483647", 299}, {"99999999999999999999", 299}};
    for (const Case& c : cases)
        EXPECT_EQ(TeskTableReader::ParseSpan(c.value), c.span) << c.value;

    QByteArray row = "<table><tr>";
    for (int i = 0; i < 10; ++i)
        row += "<td>c</td>";
    Read(row + "<td colspan=1000 rowspan=0>wide</td><td>last</td></tr></table>");
    ASSERT_EQ(inserts.size(), 12);
    // Ten cells stand before the wide one, so its span is cut to 299 - 10 = 289. That leaves one
    // column free, and the cell after it is still inserted: 10 + 289 + 1 = 300 columns.
    EXPECT_EQ(inserts[10].args[ArgColumnSpan], 289);
    EXPECT_EQ(inserts[10].args[ArgRowSpan], 1);
    EXPECT_EQ(inserts[11].args[ArgColumnSpan], 1);
}

TEST_F(TeskTableReadTest, CellsPastThreeHundredColumnsRunOnInTheLastCell)
{
    QByteArray html = "<table>";
    for (int r = 0; r < 2; ++r) {
        html += "<tr>";
        for (int i = 0; i < 305; ++i)
            html += "<td>" + QByteArray::number(i) + "</td>";
        html += "</tr>";
    }
    const KilnerWnd wnd = Read(html + "</table>after");
    // Each of the two rows has 305 cells but inserts 300, which makes 600. The texts of the other
    // five are added to the cell of column 299, each followed by a blank.
    ASSERT_EQ(inserts.size(), 600);
    // CellId counts tables from 1 but rows and columns from 0, so this is the 300th cell of the
    // first row.
    const int last = int(inserts.size() > 299 ? model.Structure(wnd)->CellId(1, 0, 299) : 0);
    // The cell ends, then its row.
    EXPECT_EQ(CellText(wnd, last), QStringLiteral("299 300 301 302 303 304 ||"));
    EXPECT_EQ(CallsOf("KilnerEndTable").constFirst().args[1], 300);
    EXPECT_TRUE(DocumentText(wnd).endsWith(QStringLiteral("after")));
}

// The last column's cell ends its own paragraph: no blank paragraph is left
// behind in it, whether cells past it run on or not.
TEST_F(TeskTableReadTest, TheLastColumnsCellGainsNoParagraphFromItsEnd)
{
    struct Case
    {
        int cells;
        const char* lastCell;
    };
    // Each div would end a paragraph of its own. In the 300-cell row the cell end takes the place
    // of that paragraph end; with 302 cells, c299 and c300 keep theirs as separators and only
    // c301, the last text, ends with the cell.
    const Case cases[] = {{300, "c299||"}, {302, "c299|c300|c301||"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells);
        QByteArray html = "<table><tr>";
        for (int i = 0; i < c.cells; ++i)
            html += "<td><div>c" + QByteArray::number(i) + "</div></td>";
        const KilnerWnd wnd = Read(html + "</tr></table>after");
        ASSERT_EQ(inserts.size(), 300);
        const int last = int(model.Structure(wnd)->CellId(1, 0, 299));
        EXPECT_EQ(CellText(wnd, last), QString::fromLatin1(c.lastCell));
    }
}

TEST_F(TeskTableReadTest, CellWidthsGainSpacingAndPaddingColumnWidthsApply)
{
    Read("<table cellpadding=4 cellspacing=2><tr><td width=100>a</td><td style='width: "
         "100px'>b</td></tr></table>"
         "<table><colgroup><col width=50><col width=80 "
         "bgcolor=red></colgroup><tr><td>c</td><td>d</td><td>e</td>"
         "</tr></table>");
    ASSERT_EQ(inserts.size(), 5);
    // The width attribute gains padding and spacing on both sides: 100 * 15 + 2 * (4 + 2) * 15 =
    // 1680. The same width from an inline style gains only 60 and comes to 1560.
    EXPECT_EQ(inserts[0].args[ArgWidth], 1680);
    EXPECT_EQ(inserts[1].args[ArgWidth], 1560);
    // This table gives no padding or spacing, so the col widths arrive as plain twips: 50 * 15 =
    // 750 and 80 * 15 = 1200. The third cell has no col element and gets width 0.
    EXPECT_EQ(inserts[2].args[ArgWidth], 750);
    EXPECT_EQ(inserts[3].args[ArgWidth], 1200);
    EXPECT_EQ(inserts[4].args[ArgWidth], 0);
    const auto backgrounds = CallsOf("KilnerSetCellBackground");
    ASSERT_EQ(backgrounds.size(), 5);
    EXPECT_EQ(backgrounds[3].args[1], 0x0000FF) << "the column's colour";
    EXPECT_EQ(backgrounds[4].args[1], 0xFFFFFF);
    EXPECT_EQ(backgrounds[0].args[2], 60) << "cellpadding 4 in twips";
}

TEST_F(TeskTableReadTest, TheThreeHundredthColIsIgnored)
{
    QByteArray html = "<table><colgroup>";
    // The first 298 cols are 1 pixel wide and the last two 2 pixels, so the test can tell where
    // the widths stop: 15 at index 297, 30 at index 298, and 0 at index 299, whose col is dropped.
    for (int i = 0; i < 300; ++i)
        html += "<col width=" + QByteArray::number(i < 298 ? 1 : 2) + ">";
    html += "</colgroup><tr>";
    for (int i = 0; i < 300; ++i)
        html += "<td>c</td>";
    Read(html + "</tr></table>");
    ASSERT_EQ(inserts.size(), 300);
    EXPECT_EQ(inserts[297].args[ArgWidth], 15);
    EXPECT_EQ(inserts[298].args[ArgWidth], 30);
    EXPECT_EQ(inserts[299].args[ArgWidth], 0);
}

TEST_F(TeskTableReadTest, CellSpacingWithoutPaddingBecomesThePadding)
{
    Read("<table cellspacing=4><tr><td>a</td></tr></table>");
    ASSERT_EQ(CallsOf("KilnerSetCellBackground").size(), 1);
    // The spacing of 4 pixels arrives as a padding of 60 twips in the background call, and no
    // separate spacing call is made.
    EXPECT_EQ(CallsOf("KilnerSetCellBackground")[0].args[2], 60);
    EXPECT_TRUE(CallsOf("KilnerSetCellSpacing").isEmpty());
}

TEST_F(TeskTableReadTest, AGivenWhiteStaysDistinctFromNoBackground)
{
    const KilnerWnd wnd = Read("<table><tr><td bgcolor=white>a</td><td>b</td></tr></table>");
    ASSERT_EQ(inserts.size(), 2);
    const ZKilnerTableStore* store = model.Tables(wnd);
    // 0xFFFFFF is the value of a cell without a background, as the second cell shows. A white that
    // the page asks for is therefore stored one step darker in each channel, as 0xFEFEFE.
    EXPECT_EQ(store->Cell(model.Structure(wnd)->CellId(1, 0, 0))->background, 0xFEFEFEu);
    EXPECT_EQ(store->Cell(model.Structure(wnd)->CellId(1, 0, 1))->background, 0xFFFFFFu);
}

TEST_F(TeskTableReadTest, BordersRulesAndFrames)
{
    struct Case
    {
        const char* attributes;
        int cellBorder;        // each side of the first cell
        int outline;           // KilnerSetTableBorder width, -1 none
        QVector<qint64> sides; // top, bottom, left, right of KilnerSetTableBorderSides; empty: none
    };
    // Cell borders stay at 15 whether border is 1 or 3; the thicker value goes to the outline, 3 *
    // 15 = 45. border=0 overrides frame and rules, while rules=all without a border gives cells
    // 20. frame=above passes 0 for the three sides it drops and -1 for the top, frame=box needs no
    // call, and the value is matched without regard to case.
    const Case cases[] = {
        {"border=1", 15, -1, {}},
        {"border=3", 15, 45, {}},
        {"border=0 frame=above rules=all", 0, -1, {}},
        {"border=1 frame=above", 15, -1, {-1, 0, 0, 0}},
        {"border=1 frame=VOID", 15, -1, {0, 0, 0, 0}},
        {"border=1 frame=box", 15, -1, {}},
        {"rules=all", 20, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const KilnerWnd wnd = Read(QByteArray("<table ") + c.attributes + "><tr><td>a</td></tr></table>");
        ASSERT_EQ(inserts.size(), 1);
        for (int arg = 7; arg <= 10; ++arg)
            EXPECT_EQ(inserts[0].args[arg], c.cellBorder);
        const auto outline = CallsOf("KilnerSetTableBorder");
        EXPECT_EQ(outline.isEmpty() ? -1 : int(outline[0].args[1]), c.outline);
        const auto sides = CallsOf("KilnerSetTableBorderSides");
        if (c.sides.isEmpty()) {
            EXPECT_TRUE(sides.isEmpty());
        } else {
            ASSERT_EQ(sides.size(), 1);
            // Each width is followed by its colour in the arguments, so the widths are at the odd
            // positions.
            const QVector<qint64> widths = {sides[0].args[1], sides[0].args[3], sides[0].args[5],
                                            sides[0].args[7]};
            EXPECT_EQ(widths, c.sides);
        }
        (void)wnd;
    }
}

TEST_F(TeskTableReadTest, ABottomCaptionFollowsTheTableATopOnePrecedesIt)
{
    const KilnerWnd wnd = Read("<table><caption align=bottom>Below</caption><tr><td>x</td></tr></table>"
                               "<table><caption>Above</caption><tr><td>y</td></tr></table>");
    // Empty paragraphs are skipped, so the test fixes the order of the texts but not the blank
    // lines between them.
    const QStringList lines = DocumentText(wnd).split('\n', QString::SkipEmptyParts);
    EXPECT_EQ(lines, QStringList({"x", "Below", "Above", "y"}));
    // Caption text lies outside the tables.
    for (int line = 0; line < model.LineCount(wnd); ++line) {
        const QByteArray text = model.LineTextOf(wnd, line);
        if (text.startsWith("Below") || text.startsWith("Above"))
            EXPECT_EQ(model.LineCellId(wnd, line), 0) << text.constData();
    }
}

TEST_F(TeskTableReadTest, TextAfterATableIsKept)
{
    // Two cases where the text could get lost: a table with a caption but no rows, and an inner
    // table that ends within a cell which goes on.
    for (const char* html : {"<table><caption>c</caption></table>after",
                             "<table><tr><td><table><tr><td>in</td></tr></table>after</td></tr></table>"}) {
        SCOPED_TRACE(html);
        const KilnerWnd wnd = Read(html);
        EXPECT_TRUE(DocumentText(wnd).contains(QStringLiteral("after"))) << DocumentText(wnd).toStdString();
    }
}

TEST_F(TeskTableReadTest, ACaptionOfATableLeftOpenIsStillWritten)
{
    // A bottom caption is held back until its table ends. Here no end tag comes, so the end of the
    // input has to close the table and write the caption.
    const KilnerWnd wnd = Read("<table><caption align=bottom>kept</caption><tr><td>x");
    EXPECT_TRUE(DocumentText(wnd).contains(QStringLiteral("kept")));
    EXPECT_EQ(CallsOf("KilnerEndTable").size(), 1);
}

TEST_F(TeskTableReadTest, TablesInBlockQuotesAreIndentedAndTablesInListsEndTheItem)
{
    Read("<blockquote><table><tr><td>q</td></tr></table></blockquote>");
    ASSERT_EQ(inserts.size(), 1);
    EXPECT_EQ(inserts[0].args[ArgIndent], 520);

    const KilnerWnd wnd = Read("<ul><li>item<table><tr><td>t</td></tr></table>after</li></ul>");
    ASSERT_EQ(inserts.size(), 1);
    const QStringList lines = DocumentText(wnd).split('\n', QString::SkipEmptyParts);
    // The item's text and the table's text must be separate lines, which shows that the table
    // ended the item's paragraph.
    EXPECT_EQ(lines.value(0), QStringLiteral("item"));
    EXPECT_EQ(lines.value(1), QStringLiteral("t"));
}

TEST_F(TeskTableReadTest, TablesTwentyDeepRunIntoTheDeepestCellSeparatedByBlanks)
{
    QByteArray html;
    for (int i = 0; i < 20; ++i)
        html += "<table" + QByteArray(i == 19 ? " bgcolor=#00ff00" : "") + "><tr><td>";
    html += "p</td><td>q";
    for (int i = 0; i < 20; ++i)
        html += "</td></tr></table>";
    const KilnerWnd wnd = Read(html + "end");
    // The twentieth table inserts no cells and gets no KilnerEndTable call. Its texts p and q go
    // into the cell of the nineteenth, with a blank between them, and its background colour is
    // given to that cell too.
    ASSERT_EQ(inserts.size(), 19) << "one cell a level, none past 19 levels";
    EXPECT_EQ(inserts[18].args[ArgParentCell],
              inserts[17].args.isEmpty() ? 0 : model.Structure(wnd)->CellId(18, 0, 0));
    const int deepest = model.Structure(wnd)->CellId(19, 0, 0);
    EXPECT_EQ(model.Structure(wnd)->NestingDepth(deepest), 19);
    EXPECT_TRUE(CellText(wnd, deepest).startsWith(QStringLiteral("p q")))
        << CellText(wnd, deepest).toStdString();
    EXPECT_EQ(model.Tables(wnd)->Cell(deepest)->background, 0x00FF00u);
    EXPECT_EQ(TeskGetUsfList(wnd) & 2, 2);
    EXPECT_EQ(CallsOf("KilnerEndTable").size(), 19);
    EXPECT_TRUE(DocumentText(wnd).endsWith(QStringLiteral("end"))) << DocumentText(wnd).toStdString();
}

// The blank that separates the cells of a table too deep does not double
// one that ends the cell's text, nor stand for a cell with nothing in it.
TEST_F(TeskTableReadTest, CellsOfATableTooDeepAreSeparatedByOneBlank)
{
    const struct
    {
        const char* cells;
        const char* text;
    } cases[] = {
        {"p</td><td>q", "p q"},
        {"p </td><td>q", "p q"},
        {"p </td><td></td><td>q", "p q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cells);
        QByteArray html;
        for (int i = 0; i < 20; ++i)
            html += "<table><tr><td>";
        html += c.cells;
        for (int i = 0; i < 20; ++i)
            html += "</td></tr></table>";
        const KilnerWnd wnd = Read(html);
        const int deepest = model.Structure(wnd)->CellId(19, 0, 0);
        const QString text = CellText(wnd, deepest);
        // A blank follows q as well, before the cell's end. In the third case the empty cell adds
        // nothing, so p and q are still one blank apart.
        EXPECT_TRUE(text.startsWith(QLatin1String(c.text) + QLatin1String(" |"))) << text.toStdString();
    }
}

TEST_F(TeskTableReadTest, APositionedDivputsOpenTablesAsideUntilItEnds)
{
    const KilnerWnd wnd = Read(
        "<table><tr><td>a<div style='position:absolute; left:10px; top:10px'>in<table><tr><td>f</td></tr>"
        "</table></div>b</td></tr></table>");
    ASSERT_EQ(inserts.size(), 2);
    const int outer = int(inserts[0].args.isEmpty() ? 0 : model.Structure(wnd)->CellId(1, 0, 0));
    // No previous cell and no parent cell: the table in the frame is not nested in the outer cell,
    // although the div stands inside it. Once the div ends, the outer table is current again and b
    // lands in its cell.
    EXPECT_EQ(inserts[1].args[ArgPrevCell], 0);
    EXPECT_EQ(inserts[1].args[ArgParentCell], 0) << "the frame's table starts afresh";
    EXPECT_TRUE(CellText(wnd, outer).contains('b')) << CellText(wnd, outer).toStdString();
    EXPECT_EQ(CallsOf("KilnerEndTable").size(), 2);
}

TEST_F(TeskTableReadTest, APositionedDivInsideATextFrameIsATableOfOneCell)
{
    const KilnerWnd wnd = Read("<div style='position:absolute; left:0px; top:0px'>outer<div bgcolor=blue "
                               "style='position:relative; width: 50px'>inner</div>after</div>");
    // The outer div inserts no cell; the one insertion belongs to the inner div, whose 50 pixels
    // give 750 twips. This table is finished without a KilnerEndTable call.
    ASSERT_EQ(inserts.size(), 1);
    EXPECT_EQ(inserts[0].args[ArgNewRow], 1);
    EXPECT_EQ(inserts[0].args[ArgWidth], 750);
    const int cell = model.Structure(wnd)->CellId(1, 0, 0);
    EXPECT_EQ(CellText(wnd, cell), QStringLiteral("inner||"));
    EXPECT_EQ(model.Tables(wnd)->Cell(cell)->background, 0xFF0000u);
    EXPECT_TRUE(CallsOf("KilnerEndTable").isEmpty());
    EXPECT_TRUE(DocumentText(wnd).contains(QStringLiteral("after")));
}

TEST_F(TeskTableReadTest, TableStacksSavedPastTheSlotsComeBackInOrder)
{
    HtmlData data;
    data.inTable = 1;
    data.tableDepth = 0;
    data.tables[0].cellId = 7;
    // The first save stores the open table and leaves inTable at 0, so the other twenty save an
    // empty state. The depth counts every save while the store keeps TableSaveSlots entries, so
    // the depth decides how many restores bring the first state back.
    for (int i = 0; i < 21; ++i)
        TeskTableReader::SaveTableStack(data);
    EXPECT_EQ(data.inTable, 0);
    EXPECT_EQ(data.tableSaveDepth, 21);
    EXPECT_EQ(int(data.tableSaves.size()), HtmlData::TableSaveSlots);
    for (int i = 0; i < 21; ++i)
        TeskTableReader::RestoreTableStack(data);
    EXPECT_EQ(data.tableSaveDepth, 0);
    EXPECT_EQ(data.inTable, 1);
    EXPECT_EQ(data.tableDepth, 0);
    EXPECT_EQ(data.tables[0].cellId, 7);
    // With the depth already at 0, a further restore must leave the current tables as they are.
    TeskTableReader::RestoreTableStack(data);
    EXPECT_EQ(data.tables[0].cellId, 7) << "a restore without a save changes nothing";
}

TEST_F(TeskTableReadTest, AThousandRowsAndUnclosedTablesAreRead)
{
    QByteArray html = "<table>";
    for (int r = 0; r < 1000; ++r)
        html += "<tr><td>" + QByteArray::number(r) + "<td>x";
    const KilnerWnd wnd = Read(html + "<table><tr><td>inner");
    EXPECT_EQ(model.Structure(wnd)->TableById(1)->rows, 1000);
    // No cell or row is closed by a tag, so each new td or tr ends the one before. A thousand rows
    // of two cells make 2000 insertions, and the inner table adds one.
    EXPECT_EQ(inserts.size(), 2001);
    // Both tables are still open when the input ends, and each is ended exactly once.
    EXPECT_EQ(CallsOf("KilnerEndTable").size(), 2);
}
