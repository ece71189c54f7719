/*
 * Builds tables cell by cell and checks the positions, widths and flags the store reports. The
 * document structure holds cells and tables, and the store is handed it when inserting, sizing or
 * describing them. Each inserted cell's id is the link to the next insertion, so the order of
 * inserts shapes the table. Widths may be given as negative percentages, which are worked out
 * against the table's width, or the page's when the table has none.
 */
#include "ZKilnerTableStore.h"
#include "ZKilnerDocumentStructure.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ZKilnerTableStoreTest : public ::testing::Test
{
protected:
    // newRow 1 starts a row and 0 continues the one holding prev; prev 0 opens a new table, inside
    // parent when that is a cell id.
    int Insert(int newRow, int prev, int width = 0, int parent = 0, int rowSpan = 1, int columnSpan = 1,
               int rowAlign = 0)
    {
        const int borders[4] = {0, 0, 0, 0};
        return store.InsertCell(structure, newRow, prev, rowAlign, 0, 0, width, parent, borders, rowSpan,
                                columnSpan, 0x20);
    }

    ZKilnerDocumentStructure structure;
    ZKilnerTableStore store;
};

TEST_F(ZKilnerTableStoreTest, CellsGoAfterThePreviousCellOrStartTheNextRow)
{
    const int a = Insert(1, 0, 0, 0, 2, 3, 2);
    const int b = Insert(0, a);
    // A row span of 0 marks a cell that continues one from above, which is what sets flag 0x40
    // below.
    const int c = Insert(1, b, 0, 0, 0);
    ASSERT_GT(a, 0);
    ASSERT_GT(c, 0);
    const ZKilnerDocumentStructure::Cell* cb = structure.CellById(b);
    EXPECT_EQ(cb->row, 0);
    EXPECT_EQ(cb->column, 3) << "after a cell three columns wide";
    EXPECT_EQ(structure.CellById(c)->row, 1);
    EXPECT_EQ(structure.CellById(c)->column, 0);

    KilnerCellInfo info;
    ASSERT_EQ(store.CellInfo(structure, b, &info), 1);
    EXPECT_EQ(info.previousCell, a);
    EXPECT_EQ(info.nextCell, 0);
    ASSERT_EQ(store.CellInfo(structure, c, &info), 1);
    EXPECT_EQ(info.flags & 0x40, 0x40) << "a continuation cell gets no element";
    KilnerRowInfo row;
    // The row is found by a cell id, negated or plain, as the call for c shows. In the flags,
    // 0x8000 marks the first row and 2 is the alignment given to Insert.
    ASSERT_EQ(store.RowInfo(structure, -a, &row), 1);
    EXPECT_EQ(row.flags, 0x8000 | 2);
    ASSERT_EQ(store.RowInfo(structure, c, &row), 1);
    EXPECT_EQ(row.flags & 0x8000, 0);

    EXPECT_EQ(Insert(0, 999), 0) << "after an unknown cell";
    EXPECT_EQ(store.CellInfo(structure, 999, &info), 0);
}

TEST_F(ZKilnerTableStoreTest, PercentWidthsAreOfTheTableOrThePage)
{
    // -50 means 50 per cent: 4680 of a 9360 page, then 1000 once the table is 2000 wide. The 0x300
    // bits tell a percentage, 0x200, from a fixed width, 0x100.
    const int a = Insert(1, 0, -50);
    const int b = Insert(0, a, 1440);
    KilnerCellInfo info;
    store.CellInfo(structure, a, &info);
    EXPECT_EQ(info.width, 4680) << "half the page";
    EXPECT_EQ(info.flags & 0x300, 0x200);
    store.SetTableWidth(structure, a, 2000);
    store.CellInfo(structure, a, &info);
    EXPECT_EQ(info.width, 1000);
    store.CellInfo(structure, b, &info);
    EXPECT_EQ(info.flags & 0x300, 0x100);
    KilnerRowInfo row;
    store.RowInfo(structure, a, &row);
    // The row adds up its cells, 1000 + 1440 = 2440, and is not held to the table's 2000.
    EXPECT_EQ(row.rowWidth, 2440);
    EXPECT_EQ(row.tableWidth, 2000);
}

TEST_F(ZKilnerTableStoreTest, NestingLevelsAndTablesOfRows)
{
    const int outer = Insert(1, 0);
    const int inner = Insert(1, 0, 0, outer);
    const int other = Insert(1, 0);
    // Level 0 is the outermost cell around the given one. The inner cell is itself at level 1, so
    // level 2 has no answer.
    EXPECT_EQ(store.CellAtLevel(structure, 0, inner), outer);
    EXPECT_EQ(store.CellAtLevel(structure, 1, inner), inner);
    EXPECT_EQ(store.CellAtLevel(structure, 2, inner), 0);
    KilnerCellInfo a, b, c;
    store.CellInfo(structure, outer, &a);
    store.CellInfo(structure, inner, &b);
    store.CellInfo(structure, other, &c);
    // Both cells start the first row of their tables, so the difference comes from the tables and
    // not from row numbers.
    EXPECT_NE(store.RowsDiffer(a.rowId, c.rowId), 0);
    EXPECT_EQ(store.RowsDiffer(a.rowId, a.rowId), 0);
    EXPECT_EQ(Insert(1, 0, 0, 12345), 0) << "inside an unknown cell";
}

TEST_F(ZKilnerTableStoreTest, ATableGrowsRowByRow)
{
    int prev = 0;
    for (int r = 0; r < 2000; ++r) {
        // The last cell of one row is the predecessor of the next row's first cell; in the first
        // round prev is 0 and opens the table.
        prev = Insert(1, prev);
        const int next = Insert(0, prev);
        ASSERT_GT(next, 0) << r;
        prev = next;
    }
    const ZKilnerDocumentStructure::Table* table = structure.TableById(1);
    EXPECT_EQ(table->rows, 2000);
    EXPECT_EQ(table->columns, 2);
    // Rows and columns count from 0, so the last cell is row 1999, column 1.
    EXPECT_EQ(structure.CellId(1, 1999, 1), prev);
}

} // namespace

// The columns a page declared come back in twips, a percentage laid out on
// the table's width (or the page's), at most as many as asked for.
TEST_F(ZKilnerTableStoreTest, DeclaredColumnsComeBackLaidOutOnTheTable)
{
    const int a = Insert(1, 0);
    const int b = Insert(1, a);
    KilnerCellInfo info;
    // The columns are declared through a but read through b's row, as they belong to the whole
    // table.
    ASSERT_EQ(store.CellInfo(structure, b, &info), 1);
    int count = -1;
    int widths[4] = {-7, -7, -7, -7};
    ASSERT_EQ(store.TableColumns(info.rowId, &count, widths, 4), 1);
    EXPECT_EQ(count, 0) << "no columns declared";
    EXPECT_EQ(widths[0], -7);

    const int declared[3] = {600, -25, 0};
    ASSERT_EQ(store.SetTableColumns(structure, a, 3, declared), 1);
    ASSERT_EQ(store.TableColumns(info.rowId, &count, widths, 4), 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(widths[0], 600);
    // -25 is worked out as 9360 * 25 / 100 = 2340; with the table at 4000 the same entry gives
    // 1000.
    EXPECT_EQ(widths[1], 2340) << "a quarter of the page";
    EXPECT_EQ(widths[2], 0);
    EXPECT_EQ(widths[3], -7) << "nothing past the declared columns";
    store.SetTableWidth(structure, a, 4000);
    ASSERT_EQ(store.TableColumns(info.rowId, &count, widths, 2), 1);
    EXPECT_EQ(widths[1], 1000) << "a quarter of the table";

    std::vector<int> many(400, 15);
    ASSERT_EQ(store.SetTableColumns(structure, b, int(many.size()), many.data()), 1);
    // A null array with no room still gets the count, here 400 declared columns held to
    // MaxColumns.
    store.TableColumns(info.rowId, &count, nullptr, 0);
    EXPECT_EQ(count, ZKilnerTableStore::MaxColumns);

    EXPECT_EQ(store.SetTableColumns(structure, 999, 1, declared), 0) << "an unknown cell";
    EXPECT_EQ(store.SetTableColumns(structure, a, -1, declared), 0);
    EXPECT_EQ(store.TableColumns(999, &count, widths, 4), 0) << "an unknown row";
}

TEST_F(ZKilnerTableStoreTest, ARowOfHugeCellsIsHeldToTheIntRange)
{
    const int a = Insert(1, 0, 2147483647);
    // The two widths add up to 4294967294, beyond an int, so the sum must stop at 2147483647
    // instead of wrapping to a negative width.
    Insert(0, a, 2147483647);
    KilnerRowInfo row;
    ASSERT_EQ(store.RowInfo(structure, a, &row), 1);
    EXPECT_EQ(row.rowWidth, 2147483647);
}
