/*
 * Tests building and reading tables through IKilnerTables, with the model's stores as the second
 * view. Cells are inserted one after another, each naming the cell before it, and an end call
 * closes the table with its last cell. Cell ids belong to one window's store. The remaining tests
 * check that calls are logged, with their arguments in order, and refused for a window that is no
 * editor.
 */
#include "KilnerModelAreaFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The table operations reached through the table interface alone, as a
// part of the library that knows only IKilnerTables would call them.
class ModelTables : public KilnerModelAreaTest<IKilnerTables>
{
protected:
    // A newRow of 1 starts a row and 0 continues the row of prevCell; a prevCell of 0 means there
    // is none. Returns the id of the new cell, which the next call takes as prevCell.
    int InsertCell(int newRow, int prevCell, int width = 0)
    {
        return area.KilnerInsertTableCell(wnd, newRow, prevCell, 0, 0, 0, width, 0, 1, 1, 1, 1, 1, 1, 0);
    }
};

TEST_F(ModelTables, CellsBuiltThroughTheTableInterfaceLandInTheWindowsStore)
{
    const int a = InsertCell(1, 0, 1440);
    // Follows a in the same row, which is why b later reports a as its previous cell and stands in
    // column 1, counted from 0.
    const int b = InsertCell(0, a);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    // The table has to be ended before its cells are looked up in the structure below.
    ASSERT_EQ(area.KilnerEndTable(wnd, b, 2), 1);

    KilnerCellInfo info;
    ASSERT_EQ(area.KilnerGetCellInfo(wnd, b, &info), 1);
    EXPECT_EQ(info.previousCell, a);
    // The interface must give the same answer as the window's store when asked directly.
    EXPECT_EQ(area.KilnerGetCellWidthSpec(wnd, 0, a, nullptr),
              model.Tables(wnd)->GetCellWidthSpec(a, nullptr));
    EXPECT_EQ(model.Structure(wnd)->CellById(b)->column, 1);

    // Another window's store does not see them.
    const KilnerWnd other = model.CreateEditorWindow();
    EXPECT_EQ(area.KilnerGetCellInfo(other, b, &info), 0);
    // Each editor window has its own store, which is why the other window did not find cell b.
    EXPECT_NE(model.Tables(other), model.Tables(wnd));
}

TEST_F(ModelTables, EveryOperationIsRecordedAndAWindowThatIsNoEditorAnswersZero)
{
    // A real cell of the good window, so the refusals below are due to the window and not to the
    // id.
    const int cell = InsertCell(1, 0);
    ASSERT_GT(cell, 0);
    KilnerCellInfo cellInfo;
    KilnerRowInfo rowInfo;
    KilnerColor color = 0;
    int value = 0;
    int widths[4] = {};
    const struct
    {
        const char* name;
        std::function<long long(KilnerWnd)> call;
    } cases[] = {
        {"KilnerCreateTable", [&](KilnerWnd w) { return area.KilnerCreateTable(w, 0); }},
        {"KilnerCreateTableCell", [&](KilnerWnd w) { return area.KilnerCreateTableCell(w, 1, 0, 0); }},
        {"KilnerEndTable", [&](KilnerWnd w) { return area.KilnerEndTable(w, cell, 1); }},
        {"KilnerSetTableWidth", [&](KilnerWnd w) { return area.KilnerSetTableWidth(w, cell, 2000); }},
        {"KilnerSetCellBackground",
         [&](KilnerWnd w) { return area.KilnerSetCellBackground(w, cell, 0xFF, 60, 0); }},
        {"KilnerSetCellSpacing", [&](KilnerWnd w) { return area.KilnerSetCellSpacing(w, cell, 30); }},
        {"KilnerSetRowFlags", [&](KilnerWnd w) { return area.KilnerSetRowFlags(w, cell, 0x10000, 0, 0); }},
        {"KilnerGetCellInfo", [&](KilnerWnd w) { return area.KilnerGetCellInfo(w, cell, &cellInfo); }},
        {"KilnerGetRowInfo", [&](KilnerWnd w) { return area.KilnerGetRowInfo(w, -cell, &rowInfo); }},
        {"KilnerGetCellColor", [&](KilnerWnd w) { return area.KilnerGetCellColor(w, cell, &color, &value); }},
        {"KilnerGetTableColumns",
         [&](KilnerWnd w) { return area.KilnerGetTableColumns(w, cell, &value, widths, 4); }},
        {"KilnerRecalcTables", [&](KilnerWnd w) { return area.KilnerRecalcTables(w); }},
        {"KilnerTableOp", [&](KilnerWnd w) { return area.KilnerTableOp(w, 128, 0, 0, 1); }},
    };
    for (const auto& c : cases) {
        ExpectRecordedAndRefused(c.name, c.call);
        // Stops the test if the log is empty, because front() on an empty list is undefined.
        ASSERT_FALSE(model.Calls().isEmpty());
        // The refused call is logged with the handle it was given, even though that window is no
        // editor.
        EXPECT_EQ(model.Calls().front().wnd, dialog) << c.name;
    }
    // There is no table store for a dialog; callers get null here.
    EXPECT_EQ(model.Tables(dialog), nullptr);
}

TEST_F(ModelTables, ATablesArgumentsAreRecordedInOrder)
{
    const int cell = InsertCell(1, 0);
    // Removes the insertion of the cell from the log, so that exactly one call is left to check.
    model.ClearCalls();
    // The values for the four sides all differ, so two arguments swapped on the way to the log
    // would show.
    area.KilnerSetTableBorderSides(wnd, cell, 1, 0x11, 2, 0x22, 3, 0x33, 4, 0x44, 0);
    ASSERT_EQ(model.Calls().size(), 1);
    EXPECT_EQ(model.Calls().front().name, QByteArray("KilnerSetTableBorderSides"));
    EXPECT_EQ(model.Calls().front().args, QVector<qint64>({cell, 1, 0x11, 2, 0x22, 3, 0x33, 4, 0x44, 0}));
}

} // namespace
