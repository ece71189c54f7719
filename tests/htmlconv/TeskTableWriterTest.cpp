/*
 * Checks the HTML that TeskTableWriter produces for tables: their start tags, cell tags, nesting
 * and closing order. Most tests put cells straight into the document model, call the writer and
 * look at the text that Written() has collected; output accumulates, so ClearOutput() parts one
 * check from the next. Positive widths in the model are twips and come out as pixels, 15 twips to
 * each. The writer's progress is kept in state->tables, which EnterLine moves on line by line and
 * LeaveTables winds up. The round-trip class instead reads whole pages into fresh windows and
 * writes them back, to show that the output settles.
 */
#include "TeskTableWriter.h"
#include "TeskReaderFixture.h"
#include "TeskWriterFixture.h"

#include <QDir>
#include <QFile>
#include <QStringList>

// Cells are chained by id: newRow 1 with prev 0 begins a table, newRow 0 puts the cell beside
// prev, and newRow 1 with a prev begins the next row of the same table. A nonzero parent nests the
// new table in that cell.
class TeskTableWriterTest : public TeskWriterTest
{
protected:
    // A cell made the way the reader makes them.
    int Cell(int newRow, int prev, int rowAlign = 0, int width = 0, int parent = 0, int flags = 0x20,
             int border = 0, int rowSpan = 1, int columnSpan = 1)
    {
        // One border value serves all four sides. The first zero after rowAlign is the indent,
        // which this helper cannot set; the test of the indented table calls the model directly
        // for that reason.
        return model.KilnerInsertTableCell(wnd, newRow, prev, rowAlign, 0, 0, width, parent, border, border,
                                           border, border, rowSpan, columnSpan, flags);
    }
    // The text has to bring its own marks: \x13 ends a cell's text, and \x12 follows it in the
    // last cell of a row.
    void Text(const char* text, int cell) { model.KilnerAppendText(wnd, text, 0, 0, cell, 0, 0, 0, 0); }

    // The table start tag of a table made of the one cell.
    QByteArray TableStart(int cell)
    {
        // Returns all output collected so far, not just the start tag, so a caller that wrote
        // something earlier has to clear it first.
        int centre = 0;
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_EQ(TeskTableWriter::WriteTableStart(context, *state, cell, &centre, 0), 1);
        return Written();
    }
};

TEST_F(TeskTableWriterTest, TableWidthsInPixelsOrPercent)
{
    struct Case
    {
        int width;
        const char* attribute;
    };
    // A positive width is in twips: 5000 / 15 = 333.3, written as 333. A negative one is a
    // percentage with its sign turned, so -50 becomes 50%.
    const Case cases[] = {{5000, "width=\"333\""}, {-50, "width=\"50%\""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ClearOutput();
        // A new table for each pass, so that no width is left over from the case before.
        const int cell = Cell(1, 0);
        model.KilnerSetTableWidth(wnd, cell, c.width);
        EXPECT_TRUE(TableStart(cell).contains(c.attribute)) << Written().constData();
    }
}

TEST_F(TeskTableWriterTest, CellPaddingFollowsTheCellMargin)
{
    struct Case
    {
        int margin;
        int oneShot;
        bool padding;
        const char* expected;
    };
    // The margin is in twips, so 120 gives a padding of 8 px. A margin of 60 (4 px) writes no
    // attribute for this plain table, while 0 must be stated, together with a spacing of 0. The
    // last row has the margin of the third but sets oneShot, which suppresses the attribute.
    const Case cases[] = {
        {60, 0, false, ""},
        {0, 0, true, "cellpadding=\"0\" cellspacing=\"0\""},
        {120, 0, true, "cellpadding=\"8\""},
        {120, 1, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.margin);
        ClearOutput();
        // Set on each pass, as the context outlives the loop body and would carry the value into
        // the next case.
        context->oneShot = c.oneShot;
        const int cell = Cell(1, 0);
        model.KilnerSetCellBackground(wnd, cell, 0xFFFFFF, c.margin, 0);
        const QByteArray out = TableStart(cell);
        EXPECT_EQ(out.contains("cellpadding"), c.padding) << out.constData();
        // An empty expected string is contained in any output, so in the rows without padding only
        // the check above decides.
        EXPECT_TRUE(out.contains(c.expected)) << out.constData();
    }
}

TEST_F(TeskTableWriterTest, FixedCellsGetCellspacingZeroAndWidthsLessBordersAndPadding)
{
    // In pixels the first cell is 100 wide and the second 2, both with 2 px borders. Having a
    // width is what makes the cells fixed, and a fixed table states its padding of 4 even though a
    // plain one with the same margin leaves it out.
    const int first = Cell(1, 0, 0, 1500, 0, 0x20, 30);
    const int tiny = Cell(0, first, 0, 30, 0, 0x20, 30);
    model.KilnerSetCellBackground(wnd, first, 0xFFFFFF, 60, 0);
    const QByteArray start = TableStart(first);
    EXPECT_TRUE(start.contains("cellpadding=\"4\" cellspacing=\"0\"")) << start.constData();
    // Drops the start tag, so that the widths found below can only come from the cells.
    ClearOutput();
    ASSERT_EQ(TeskTableWriter::WriteCellStart(context, *state, 0, first, LineRecord(0), 0, nullptr, 0, false),
              1);
    ASSERT_EQ(TeskTableWriter::WriteCellStart(context, *state, 0, tiny, LineRecord(0), 0, nullptr, 0, false),
              1);
    const QByteArray cells = Written();
    // 100 px less half of two 2 px borders less twice the padding of 4.
    EXPECT_TRUE(cells.contains("width=\"90\"")) << cells.constData();
    // The second cell's 2 px are used up by its borders alone. The written width stops at 1 and
    // does not reach zero or go negative.
    EXPECT_TRUE(cells.contains("width=\"1\"")) << cells.constData();
}

// What a written table reads back as: the cell margin is the padding,
// border or not, and cells write the table's border themselves once the
// table's spacing is written as 0 (a reader drops the table's border then).
TEST_F(TeskTableWriterTest, BorderedTablesKeepTheirPaddingAndStateCellBordersAtSpacingZero)
{
    struct Case
    {
        int width; // a width makes the cell fixed
        int margin;
        const char* padding;
        bool spacingZero;
    };
    // Spacing is written as 0 in two situations: the table is fixed (first row) or its margin is 0
    // (second row). The third row is neither, so it keeps its padding of 8 px and says nothing
    // about spacing.
    const Case cases[] = {
        {1500, 60, "cellpadding=\"4\"", true},
        {0, 0, "cellpadding=\"0\"", true},
        {0, 120, "cellpadding=\"8\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.padding);
        ClearOutput();
        // The border of 15 twips is 1 px on each side.
        const int cell = Cell(1, 0, 0, c.width, 0, 0x20 | 0x20000, 15);
        model.KilnerSetCellBackground(wnd, cell, 0xFFFFFF, c.margin, 0);
        const QByteArray start = TableStart(cell);
        EXPECT_TRUE(start.contains("border=\"1\"")) << start.constData();
        EXPECT_TRUE(start.contains(c.padding)) << start.constData();
        EXPECT_EQ(start.contains("cellspacing=\"0\""), c.spacingZero) << start.constData();
        // Collapsed borders go together with the zero spacing; one without the other fails here.
        EXPECT_EQ(start.contains("border-collapse: collapse;"), c.spacingZero) << start.constData();
        // The table's own tag carries styles too, so it is removed before the cell's border style
        // is looked for.
        ClearOutput();
        ASSERT_EQ(
            TeskTableWriter::WriteCellStart(context, *state, 0, cell, LineRecord(0), 0, nullptr, 0, false),
            1);
        EXPECT_EQ(Written().contains("style=\"border: solid "), c.spacingZero) << Written().constData();
    }
}

// A fixed cell spanning columns leaves out the padding of each of them.
TEST_F(TeskTableWriterTest, FixedSpanningCellsLoseThePaddingOfEveryColumn)
{
    // The cell has no borders, which leaves the padding as the only thing taken off its 200 px.
    const int cell = Cell(1, 0, 0, 3000, 0, 0x20 | 0x100, 0, 1, 3);
    model.KilnerSetCellBackground(wnd, cell, 0xFFFFFF, 60, 0);
    TableStart(cell);
    ClearOutput();
    ASSERT_EQ(TeskTableWriter::WriteCellStart(context, *state, 0, cell, LineRecord(0), 0, nullptr, 0, false),
              1);
    // 200 px less twice the padding of 4 in each of the three columns.
    EXPECT_TRUE(Written().contains("colspan=\"3\"")) << Written().constData();
    EXPECT_TRUE(Written().contains("width=\"176\"")) << Written().constData();
}

TEST_F(TeskTableWriterTest, CellBackgroundsSpansAndShading)
{
    // Only this cell has the 0x80 bit and spans; it is expected as a th, and the two after it in
    // the row as plain cells.
    const int a = Cell(1, 0, 0, 0, 0, 0x20 | 0x80, 0, 2, 3);
    const int b = Cell(0, a);
    const int c = Cell(0, b);
    // Colours in the model have red in the lowest byte, so 0x0000FF has to come out as #ff0000.
    model.KilnerSetCellBackground(wnd, a, 0x0000FF, 60, 0);
    // Shading is the percentage of black: 255 * (100 - 20) / 100 = 204, which is cc in
    // hexadecimal. A shading of 0 must write no colour at all, hence the count of two bgcolor
    // attributes for three cells.
    model.Tables(wnd)->Cell(b)->shading = 20;
    model.Tables(wnd)->Cell(c)->shading = 0;
    for (int cell : {a, b, c})
        ASSERT_EQ(
            TeskTableWriter::WriteCellStart(context, *state, 0, cell, LineRecord(0), 0, nullptr, 0, false),
            1);
    const QByteArray out = Written();
    EXPECT_TRUE(out.startsWith("<th rowspan=\"2\" colspan=\"3\"")) << out.constData();
    EXPECT_TRUE(out.contains("bgcolor=\"#ff0000\"")) << out.constData();
    EXPECT_TRUE(out.contains("bgcolor=\"#cccccc\"")) << "20 % shading is grey 204";
    EXPECT_EQ(out.count("bgcolor"), 2);
    EXPECT_EQ(state->tables.cellAlign, 0) << "the last cell is a td";
}

// An empty cell's paragraph is opened empty: its non-breaking space is the
// character walk's (TeskDocumentWriterTest).
TEST_F(TeskTableWriterTest, AnEmptyCellIsOpenedWithAnEmptyParagraph)
{
    const int cell = Cell(1, 0);
    // The cell holds its end mark and nothing else.
    Text("\x13", cell);
    ASSERT_EQ(TeskTableWriter::WriteCellStart(context, *state, 0, cell, nullptr, 0, nullptr, 0, true), 1);
    EXPECT_TRUE(Written().trimmed().endsWith("<div align=\"left\">")) << Written().constData();
    // The kind of element left open is remembered for the level, so that CloseCell can write the
    // matching end tag; it is the </div> expected at the end of this test.
    EXPECT_EQ(state->tables.tableLevels[0].cellDivOpen, TeskTableWriteState::CellDivElement);
    EXPECT_EQ(state->tables.tableLevels[0].cellEmpty, 1);

    ClearOutput();
    // With the option every cell still empty at its end gets one too.
    context->flags |= 0x10000000;
    // Set again so that the second half does not depend on what WriteCellStart left behind.
    state->tables.tableLevels[0].cellEmpty = 1;
    ASSERT_EQ(TeskTableWriter::CloseCell(context, *state, 0), 1);
    // The order matters: the open paragraph is closed first, then the space is added, and the
    // cell's end tag comes last.
    EXPECT_EQ(Written(), QByteArray("</div>\r\n&#160;</td>\r\n"));
}

TEST_F(TeskTableWriterTest, ARightAlignedTableIsFollowedByAClearingBreak)
{
    // A row alignment of 2 is right. In HTML such a table floats, and text after it would run up
    // its left side if the break did not clear it.
    const int cell = Cell(1, 0, 2);
    Text("x\x13", cell);
    ASSERT_EQ(TeskTableWriter::EnterLine(context, *state, 0, cell), 1);
    ASSERT_EQ(TeskTableWriter::LeaveTables(context, *state), 1);
    const QByteArray out = Written();
    EXPECT_TRUE(out.contains("align=\"right\"")) << out.constData();
    EXPECT_TRUE(out.contains("</table>\r\n<br clear='all' />")) << out.constData();
    ExpectWellFormedXhtml(out);
}

TEST_F(TeskTableWriterTest, ALineDeepInNestedTablesOpensItsEnclosingTablesFirst)
{
    // The outer cell is level 0, the middle one level 1 and the inner one level 2. The middle cell
    // has no text of its own, so no line would open its table on its own account.
    const int outer = Cell(1, 0);
    Text("o\x13", outer);
    const int middle = Cell(1, 0, 0, 0, outer);
    const int inner = Cell(1, 0, 0, 0, middle);
    Text("deep\x13", inner);
    ASSERT_EQ(model.KilnerGetCellAtLevel(wnd, 2, inner), inner);
    const int line = 1;
    ASSERT_EQ(model.LineCellId(wnd, line), inner);
    ASSERT_EQ(TeskTableWriter::EnterLine(context, *state, line, inner), 1);
    EXPECT_EQ(state->tables.openDepth, 3);
    // cellOpen has a flag of 1 for each level with an open cell, so the sum proves one open cell
    // per table.
    EXPECT_EQ(context->cellOpen[0] + context->cellOpen[1] + context->cellOpen[2], 3);
    ASSERT_EQ(TeskTableWriter::LeaveTables(context, *state), 1);
    const QByteArray out = Written();
    EXPECT_EQ(out.count("<table"), 3);
    EXPECT_EQ(out.count("<tr>"), 3);
    EXPECT_EQ(out.count("</td>"), 3);
    ExpectWellFormedXhtml(out);
}

TEST_F(TeskTableWriterTest, TablesPastNineteenLevelsAreWrittenAsTheNineteenth)
{
    int parent = 0;
    // Each cell is the parent of the next, giving 22 levels, three more than the writer keeps
    // state for.
    for (int i = 0; i < 22; ++i)
        parent = Cell(1, 0, 0, 0, parent);
    Text("deepest\x13", parent);
    ASSERT_EQ(TeskTableWriter::EnterLine(context, *state, 0, parent), 1);
    // The depth stops at the size of the level array. Going further would index past its end.
    EXPECT_EQ(state->tables.openDepth, TeskTableWriteState::Levels);
    ASSERT_EQ(TeskTableWriter::LeaveTables(context, *state), 1);
    const QByteArray out = Written();
    EXPECT_EQ(out.count("<table"), 19);
    ExpectWellFormedXhtml(out);
}

TEST_F(TeskTableWriterTest, RowsOfATableCloseBeforeTheNextOpens)
{
    // Two rows of one table: a and b side by side, then c below them. Because c follows b in the
    // chain, its new row must not begin a second table.
    const int a = Cell(1, 0);
    Text("a\x13", a);
    const int b = Cell(0, a);
    Text("b\x13\x12", b);
    const int c = Cell(1, b);
    Text("c\x13\x12", c);
    // The lines go in document order, each with the cell it belongs to. The step from b to c is
    // what has to close the first row, and LeaveTables closes the second.
    for (int line = 0; line < model.LineCount(wnd); ++line)
        ASSERT_EQ(TeskTableWriter::EnterLine(context, *state, line, model.LineCellId(wnd, line)), 1);
    ASSERT_EQ(TeskTableWriter::LeaveTables(context, *state), 1);
    const QByteArray out = Written();
    EXPECT_EQ(out.count("<table"), 1);
    EXPECT_EQ(out.count("<tr>"), 2);
    EXPECT_EQ(out.count("</tr>"), 2);
    EXPECT_EQ(out.count("<td"), 3);
    ExpectWellFormedXhtml(out);
}

// Read, then write through the table writer with a plain text walk.
class TeskTableRoundTripTest : public TeskWriterTest
{
protected:
    // Reads html into the editor's model, then plays the part of the document walk: it enters each
    // line, writes its text and leaves the tables at the end. Calling it on its own result
    // compares two generations of output.
    QByteArray ReadThenWrite(const QByteArray& html)
    {
        // Each read goes into a window of its own.
        const KilnerWnd page = NewWindow();
        EXPECT_EQ(TeskInitialize(page, 0), 1);
        const TeskGlobalMemory::Handle block = TeskGlobalMemory::Alloc(html.size() + 1);
        std::memcpy(TeskGlobalMemory::Lock(block), html.constData(), size_t(html.size()));
        TeskGlobalMemory::Unlock(block);
        // The length passed leaves out the extra byte of the block. The block stays the caller's
        // and is freed here once the read is over.
        EXPECT_EQ(TeskRead(page, 1, nullptr, block, html.size(), nullptr), 1);
        TeskGlobalMemory::Free(block);
        TeskContext* pageContext = Context(page);
        ClearOutput();
        // The writer state is shared by all passes, so levels and flags of the last page are wiped
        // before the next. Clearing it bytewise is only valid while the tables member stays plain
        // data.
        std::memset(&state->tables, 0, sizeof state->tables);
        for (int line = 0; line < model.LineCount(page); ++line) {
            EXPECT_EQ(TeskTableWriter::EnterLine(pageContext, *state, line, model.LineCellId(page, line)), 1);
            // The text plainly: a non-breaking space as a reference, marks left out.
            QByteArray text;
            for (char c : model.LineTextOf(page, line)) {
                // Where char is signed, bytes from 128 up are negative and would fail the
                // comparison with 32, losing accented letters.
                const auto u = static_cast<unsigned char>(c);
                if (u >= 32)
                    text += c;
                else if (u == 14)
                    text += "&#160;";
            }
            text = text.trimmed();
            // Content is reported only when something was written, so a cell with nothing but
            // marks or blanks still counts as empty.
            if (!text.isEmpty()) {
                TeskHtmlSink::PutHtmlRaw(pageContext, *state, text.constData());
                TeskTableWriter::MarkContent(*state);
            }
        }
        EXPECT_EQ(TeskTableWriter::LeaveTables(pageContext, *state), 1);
        return Written();
    }
};

// The corpus's table pages: spans, column groups, captions, tables 20 deep
// and rows past 300 cells.
TEST_F(TeskTableRoundTripTest, CorpusTablesReachAFixedPointAndStayWellFormed)
{
    const QDir corpus(QStringLiteral(KINETRA_FIXTURES_DIR "/htmlconv"));
    const QStringList pages = corpus.entryList({QStringLiteral("*table*")}, QDir::Files, QDir::Name);
    // Guards against a wrong folder or pattern: with no pages found, the loop would pass without
    // testing anything.
    ASSERT_GE(pages.size(), 5);
    for (const QString& name : pages) {
        SCOPED_TRACE(name.toStdString());
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray page = file.readAll();
        // Each pass reads the last one's output: the first write is the
        // fixed point.
        const QByteArray previous = ReadThenWrite(page);
        // The original page may differ from the first output, so only the first and second outputs
        // are compared.
        const QByteArray next = ReadThenWrite(previous);
        EXPECT_EQ(next.toStdString(), previous.toStdString());
        ExpectWellFormedXhtml(next);
    }
}

// The columns the editor keeps for a table make it fixed and are written as
// its colgroup; a table without declared columns has none.
TEST_F(TeskTableWriterTest, DeclaredColumnsAreWrittenAsTheColgroupOfAFixedTable)
{
    struct Case
    {
        QVector<int> columns;   // twips
        QByteArrayList written; // in this order
    };
    // At 15 twips per pixel, 600 and 1500 become 40 and 100. The first case declares no columns
    // and expects neither a colgroup nor a fixed layout.
    const Case cases[] = {
        {{}, {}},
        {{600, 1500},
         {"<colgroup>\r\n", "<col width=\"40\"></col>\r\n", "<col width=\"100\"></col>\r\n",
          "</colgroup>\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns.size());
        ClearOutput();
        const int cell = Cell(1, 0);
        if (!c.columns.isEmpty()) {
            ASSERT_EQ(model.KilnerSetTableColumns(wnd, cell, c.columns.size(), c.columns.constData()), 1);
        }
        const QByteArray out = TableStart(cell);
        EXPECT_EQ(out.contains("<colgroup>"), !c.written.isEmpty()) << out.constData();
        // The search for each piece begins where the last was found, which enforces their order.
        // It does not step past that match, so two equal pieces in a row would be satisfied by one
        // place in the output.
        int at = 0;
        for (const QByteArray& piece : c.written) {
            at = out.indexOf(piece, at);
            ASSERT_GE(at, 0) << piece.constData() << " in " << out.constData();
        }
        EXPECT_EQ(out.contains("table-layout: fixed;"), !c.columns.isEmpty()) << out.constData();
    }
}

// The div that indents a top-level table closes with the table, so that
// what the walk writes after it is neither indented nor left inside it.
TEST_F(TeskTableWriterTest, AnIndentedTablesDivClosesWithTheTable)
{
    // The indent of 720 twips is half an inch, 12.7 mm, and is written rounded as 13mm.
    const int cell = model.KilnerInsertTableCell(wnd, 1, 0, 0, 720, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0x20);
    Text("x\x13\x12", cell);
    ASSERT_EQ(TeskTableWriter::EnterLine(context, *state, 0, cell), 1);
    // The paragraph walk ends a table by itself and writes on.
    ASSERT_EQ(TeskTableWriter::WriteTableEnd(context, *state, 0), 1);
    TeskHtmlSink::PutHtmlRaw(context, *state, "after");
    const QByteArray out = Written();
    EXPECT_TRUE(out.contains("<div style=\"margin-left: 13mm;\">")) << out.constData();
    EXPECT_TRUE(out.contains("</table>\r\n</div>\r\nafter")) << out.constData();
    // The indent is reset along with the closing div; if it stayed set, the div could be closed a
    // second time.
    EXPECT_EQ(state->tables.tableIndent, 0);
    ExpectWellFormedXhtml(out);
}
