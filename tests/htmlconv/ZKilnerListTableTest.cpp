/*
 * Checks the list table by itself, then operations that rewrite or extend a document in a model
 * window. The first test follows the chain of ids: a list is created, an override is made for it,
 * and a reference names the override with a level. The other tests fill a new window, apply one
 * operation and read lines and tables back from the model.
 */
#include "ZKilnerListTable.h"
#include "TeskGlobalMemory.h"
#include "TeskTestFixture.h"

#include <cstring>

TEST(ZKilnerListTable, NamesAreUniqueWithoutRegardToCaseAndReferencesFoundByValue)
{
    ZKilnerListTable lists;
    const int first = lists.Create("HTML-List1");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(lists.Create("html-list1"), 0);
    EXPECT_EQ(lists.Create(""), 0);
    EXPECT_EQ(lists.Find("HTML-LIST1"), first);
    EXPECT_EQ(lists.Find("HTML-List2"), 0);
    // An override needs an existing list; only list 1 exists here, so 7 is refused.
    EXPECT_EQ(lists.CreateOverride(7), 0);
    const int over = lists.CreateOverride(first);
    // Levels run from 0 to 8: 8 is accepted and 9 refused, here and in Reference below.
    EXPECT_TRUE(lists.SetLevel(first, 8, {1, 23, "x"}));
    EXPECT_FALSE(lists.SetLevel(first, 9, {}));
    const int ref = lists.Reference(over, 2, -1);
    EXPECT_GT(ref, 0);
    // Equal arguments give the id already made, while a different last argument gives a new one.
    EXPECT_EQ(lists.Reference(over, 2, -1), ref);
    EXPECT_NE(lists.Reference(over, 2, 3), ref);
    EXPECT_EQ(lists.Reference(over, 9, -1), 0);
    EXPECT_EQ(lists.Reference(over + 1, 0, -1), 0);
    EXPECT_EQ(lists.ReferenceById(ref)->level, 2);
}

using ZKilnerReadingOperations = TeskTest;

TEST_F(ZKilnerReadingOperations, SetLineTextEditsTheLastLinesEnd)
{
    const KilnerWnd wnd = NewWindow();
    // Each of the two marks ends a line, so an empty open line follows "one" and "two", which
    // makes three.
    ASSERT_EQ(model.KilnerAppendText(wnd, "one\x15two\x0f", 0, 0, 0, 0, 0, 0, 0), 1);
    ASSERT_EQ(model.LineCount(wnd), 3);
    // Taking the line break away opens the line again.
    EXPECT_EQ(model.KilnerSetLineText(wnd, 1, "two", nullptr), 1);
    EXPECT_EQ(model.LineCount(wnd), 2);
    ASSERT_EQ(model.KilnerAppendText(wnd, "!", 0, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(model.LineTextOf(wnd, 1), QByteArray("two!"));
    // A mark inside a line, or a changed end of an earlier line, is refused.
    EXPECT_EQ(model.KilnerSetLineText(wnd, 1, "t\x15wo", nullptr), 0);
    EXPECT_EQ(model.KilnerSetLineText(wnd, 0, "one", nullptr), 0);
    EXPECT_EQ(model.KilnerSetLineText(wnd, 0, "ONE\x15", nullptr), 1);
    EXPECT_EQ(model.LineTextOf(wnd, 0), QByteArray("ONE\x15"));
    EXPECT_EQ(model.KilnerSetLineText(wnd, 5, "x", nullptr), 0);
}

TEST_F(ZKilnerReadingOperations, LoadTextHandleReplacesTheDocument)
{
    const KilnerWnd wnd = NewWindow();
    ASSERT_EQ(model.KilnerAppendText(wnd, "old\x15", 0, 0, 0, 0, 0, 0, 0), 1);
    ASSERT_GT(model.KilnerCreateTable(wnd, 0), 0);
    const TeskGlobalMemory::Handle block = TeskGlobalMemory::Alloc(8);
    // Copies the three letters and the terminating zero; the text read back ends there, not at the
    // block's 8 bytes.
    std::memcpy(TeskGlobalMemory::Lock(block), "new", 4);
    TeskGlobalMemory::Unlock(block);
    EXPECT_EQ(model.KilnerLoadTextHandle(wnd, block, 1, 0, 1), 1);
    // The test still frees the block after the load, so the lines checked below must not depend on
    // its memory.
    TeskGlobalMemory::Free(block);
    EXPECT_EQ(model.LineCount(wnd), 1);
    EXPECT_EQ(model.LineTextOf(wnd, 0), QByteArray("new"));
    EXPECT_EQ(model.Structure(wnd)->TableById(1), nullptr);
    EXPECT_EQ(model.KilnerLoadTextHandle(wnd, 0xBAD, 1, 0, 1), 0);
}

TEST_F(ZKilnerReadingOperations, TablesGrowAsCellsAreMade)
{
    const KilnerWnd wnd = NewWindow();
    const int table = model.KilnerCreateTable(wnd, 0);
    const int first = model.KilnerCreateTableCell(wnd, table, 0, 0);
    EXPECT_EQ(first, model.Structure(wnd)->CellId(table, 0, 0)) << "the first cell is the table's own";
    // Cell (2, 3) stretches the table to 3 rows and 4 columns, but the positions in between get no
    // cells.
    const int far = model.KilnerCreateTableCell(wnd, table, 2, 3);
    EXPECT_GT(far, first);
    const ZKilnerDocumentStructure::Table* t = model.Structure(wnd)->TableById(table);
    EXPECT_EQ(t->rows, 3);
    EXPECT_EQ(t->columns, 4);
    EXPECT_EQ(model.Structure(wnd)->CellId(table, 0, 0), first);
    EXPECT_EQ(model.Structure(wnd)->CellId(table, 1, 1), 0) << "never made";
    // Making a cell that exists returns its id, so a repeated call is harmless to the table.
    EXPECT_EQ(model.KilnerCreateTableCell(wnd, table, 2, 3), far);
    EXPECT_EQ(model.KilnerCreateTableCell(wnd, table, -1, 0), 0);
    EXPECT_EQ(model.KilnerCreateTableCell(wnd, table + 5, 0, 0), 0);
    const int nested = model.KilnerCreateTable(wnd, far);
    EXPECT_EQ(model.Structure(wnd)->NestingDepth(model.Structure(wnd)->CellId(nested, 0, 0)), 2);
}
