/*
 * Tests the document model through calls that name a window by its handle. The fixture gives each
 * test a fresh model with one editor window. Text goes in with the append call, tables and
 * pictures through the structure object kept for the window, and control contents through
 * messages. Results are read back from the model's accessors, return values or call log, so a test
 * about the log first clears it.
 */
#include "ZKilnerDocumentModel.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <vector>

namespace {

class DocumentModel : public ::testing::Test
{
protected:
    int Font(const char* face, int points, int style = 0, KilnerColor color = 0)
    {
        return model.KilnerSetFontEntry(wnd, -1, 1, face, points, style, color, 0xFFFFFF, 0, 0, 1, 0, 0, 0);
    }
    // Answers what the model answers: 1 for accepted text, 0 for refused text. The default cell 0
    // means no cell, since CellId gives 0 for a position that has none.
    int Append(const char* text, int font = 0, int para = 0, int cell = 0)
    {
        return model.KilnerAppendText(wnd, text, font, para, cell, 0, 0, 0, 0);
    }

    // Must stay above wnd: members are initialised in order of declaration, and the initialiser of
    // wnd already calls the model.
    ZKilnerDocumentModel model;
    KilnerWnd wnd = model.CreateEditorWindow();
};

TEST_F(DocumentModel, UnknownWindowsAnswerZero)
{
    // Covers the zero handle, an arbitrary number and the value next to the live window. The last
    // is unknown only while the test makes no second window.
    const KilnerWnd bad[] = {0, 12345, wnd + 1};
    char record[KilnerEditState::Size];
    for (KilnerWnd w : bad) {
        EXPECT_EQ(model.KilnerAllocUserData(w, 16), nullptr);
        EXPECT_EQ(model.KilnerGetUserData(w), nullptr);
        EXPECT_EQ(model.KilnerGetEditState(w, record), 0);
        EXPECT_EQ(model.KilnerSetFlags(w, 1, 4), 0);
        EXPECT_EQ(model.KilnerGetDocValue(w, 1), 0);
        EXPECT_EQ(model.KilnerGetLineText(w, 0, nullptr, nullptr), -1);
        EXPECT_EQ(model.KilnerAppendText(w, "x", 0, 0, 0, 0, 0, 0, 0), 0);
        // A refused font answers -1, because 0 is a usable font id, the one Append passes by
        // default.
        EXPECT_EQ(model.KilnerSetFontEntry(w, -1, 1, "Arial", 9, 0, 0, 0, 0, 0, 1, 0, 0, 0), -1);
        EXPECT_EQ(model.SendMessage(w, KilnerMsgGetTextLength, 0, 0), 0);
    }
    // Here the window is good and the pointer is null: both calls must refuse with 0 instead of
    // using it.
    EXPECT_EQ(model.KilnerGetEditState(wnd, nullptr), 0);
    EXPECT_EQ(model.KilnerAppendText(wnd, nullptr, 0, 0, 0, 0, 0, 0, 0), 0);
}

TEST_F(DocumentModel, EveryCallIsRecordedWithItsArguments)
{
    // Drops anything logged while the fixture was set up, so that the count and indexes below
    // start from nothing.
    model.ClearCalls();
    Append("hi", 0);
    model.KilnerSetFlags4(wnd, 1, 0x28000);
    ASSERT_EQ(model.Calls().size(), 2);
    EXPECT_EQ(model.Calls()[0].name, "KilnerAppendText");
    EXPECT_EQ(model.Calls()[0].text, "hi");
    EXPECT_EQ(model.Calls()[1].name, "KilnerSetFlags4");
    // The window is kept in its own field and does not appear among the arguments; text, too, has
    // a field of its own.
    EXPECT_EQ(model.Calls()[1].args, (QVector<qint64>{1, 0x28000}));
    EXPECT_EQ(model.Calls()[1].wnd, wnd);
}

// A long document makes millions of calls: the log keeps the latest ones
// and stays within its limit.
TEST_F(DocumentModel, TheCallLogKeepsTheLatestCallsWithinItsLimit)
{
    model.ClearCalls();
    const int limit = ZKilnerModelCore::CallLogLimit;
    for (int i = 0; i < limit + 10; ++i)
        model.KilnerSetFlags4(wnd, 1, i);
    // The exact size is left open: anything from half the limit to the limit passes, so old calls
    // may be dropped in blocks.
    EXPECT_LE(model.Calls().size(), limit);
    EXPECT_GE(model.Calls().size(), limit / 2);
    // The loop counts from 0 to limit + 9, so this value proves that the newest call survived.
    EXPECT_EQ(model.Calls().last().args, (QVector<qint64>{1, limit + 9}));
}

TEST_F(DocumentModel, TablesNestAndSpanWithinTheirEdges)
{
    ZKilnerDocumentStructure* s = model.Structure(wnd);
    const int outer = s->CreateTable(2, 3);
    // Rows and columns count from 0, so (1, 2) is the last cell of a table with 2 rows and 3
    // columns.
    const int cell = s->CellId(outer, 1, 2);
    ASSERT_NE(cell, 0);
    const int inner = s->CreateTable(1, 1, cell);
    ASSERT_NE(inner, 0);
    const int innerCell = s->CellId(inner, 0, 0);
    // Depth counts the tables around a cell: 1 in the outer table, 2 in a table placed in one of
    // its cells.
    EXPECT_EQ(s->NestingDepth(innerCell), 2);
    EXPECT_EQ(s->NestingDepth(cell), 1);
    EXPECT_EQ(s->CreateTable(1, 1, 9999), 0) << "no such parent cell";
    EXPECT_EQ(s->CellId(outer, 2, 0), 0);

    const int first = s->CellId(outer, 0, 0);
    // A span of 2 rows and 3 columns from (0, 0) covers the table exactly and is allowed. From (1,
    // 2), two columns would need column 3, which does not exist.
    EXPECT_TRUE(s->SetCellSpan(first, 2, 3));
    EXPECT_FALSE(s->SetCellSpan(cell, 1, 2)) << "past the last column";
    EXPECT_EQ(s->CellById(first)->rowSpan, 2);

    ASSERT_EQ(Append("in\x13", 0, 0, innerCell), 1);
    // The line belongs to the innermost cell it was appended to, not to the outer cell around it.
    EXPECT_EQ(model.LineCellId(wnd, 0), innerCell);
    EXPECT_EQ(Append("x", 0, 0, 424242), 0) << "unknown cell";
}

TEST_F(DocumentModel, PicturesMapsFramesRulesAndBoxesAreKept)
{
    ZKilnerDocumentStructure* s = model.Structure(wnd);
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const int picture = s->AddPicture(image);
    EXPECT_EQ(s->Picture(picture), image);
    EXPECT_EQ(s->AddPicture(QImage()), 0);
    s->SetMap("Nav", {{QPolygon(QRect(0, 0, 5, 5)), "a.html"}});
    // Map names are looked up without regard to case: stored as "Nav", found as "NAV" and "nav".
    ASSERT_EQ(s->Map("NAV").size(), 1);
    EXPECT_EQ(s->Map("nav")[0].href, "a.html");
    const int frame = s->AddTextFrame(QRect(1, 2, 30, 40));
    EXPECT_EQ(s->AddTextFrame(QRect(), 77), 0);
    EXPECT_EQ(s->TextFrame(frame), QRect(1, 2, 30, 40));
    EXPECT_EQ(s->AddRule({-50, 2, 0}), 1);
    // The literal is split because a hex escape takes in every hex digit after it: unsplit, the b
    // would become part of the number.
    Append("a\x15"
           "b");
    EXPECT_EQ(s->AddBlockBox({0, 1, 0}, model.LineCount(wnd)), 1);
    EXPECT_EQ(s->AddBlockBox({1, 2, 0}, model.LineCount(wnd)), 0);
}

TEST_F(DocumentModel, ChildControlsAnswerEditButtonComboAndListMessages)
{
    const KilnerWnd dialog = model.CreateDialog();
    const KilnerWnd edit = model.CreateControl(dialog, ZKilnerDocumentModel::ControlKind::Edit, 101, "hello");
    const KilnerWnd check = model.CreateControl(dialog, ZKilnerDocumentModel::ControlKind::Button, 102);
    const KilnerWnd combo = model.CreateControl(dialog, ZKilnerDocumentModel::ControlKind::Combo, 103);
    const KilnerWnd list = model.CreateControl(dialog, ZKilnerDocumentModel::ControlKind::List, 104);
    EXPECT_EQ(model.GetDlgItem(dialog, 104), list);
    EXPECT_EQ(model.GetDlgItem(dialog, 999), KilnerWnd(0));

    char buffer[4];
    // The size passed counts the terminating zero: 4 bytes hold "hel" and the zero, and the answer
    // is the 3 characters copied.
    EXPECT_EQ(
        model.SendMessage(edit, KilnerMsgGetText, sizeof buffer, reinterpret_cast<std::intptr_t>(buffer)), 3);
    EXPECT_STREQ(buffer, "hel") << "cut to the buffer";
    model.SendMessage(edit, KilnerMsgSetText, 0, reinterpret_cast<std::intptr_t>("42"));
    EXPECT_EQ(model.SendMessage(edit, KilnerMsgGetTextLength, 0, 0), 2);

    model.SendMessage(check, KilnerMsgButtonSetCheck, 1, 0);
    EXPECT_EQ(model.SendMessage(check, KilnerMsgButtonGetCheck, 0, 0), 1);

    EXPECT_EQ(model.SendMessage(combo, KilnerMsgComboAddString, 0, reinterpret_cast<std::intptr_t>("one")),
              0);
    // A combo takes only its own add message; the list box message for the same job is answered
    // with the list error.
    EXPECT_EQ(model.SendMessage(combo, KilnerMsgListAddString, 0, reinterpret_cast<std::intptr_t>("x")),
              KilnerListError);
    EXPECT_EQ(model.SendMessage(list, KilnerMsgListAddString, 0, reinterpret_cast<std::intptr_t>("a")), 0);
    EXPECT_EQ(model.SendMessage(list, KilnerMsgListAddString, 0, reinterpret_cast<std::intptr_t>("b")), 1);
    EXPECT_EQ(model.SendMessage(list, KilnerMsgListSetItemData, 1, 77), 1);
    EXPECT_EQ(model.SendMessage(list, KilnerMsgListGetItemData, 1, 0), 77);
    // Two entries were added, at indexes 0 and 1, so index 5 is out of range and nothing is
    // stored.
    EXPECT_EQ(model.SendMessage(list, KilnerMsgListSetItemData, 5, 77), KilnerListError);
    EXPECT_EQ(model.SendMessage(list, KilnerMsgListSetCurSel, 1, 0), 1);
    EXPECT_EQ(model.SendMessage(list, KilnerMsgListGetCurSel, 0, 0), 1);
    EXPECT_EQ(model.SendMessage(list, KilnerMsgListGetCount, 0, 0), 2);

    // Destroying the dialog must also end the windows of its controls.
    model.DestroyWindow(dialog);
    EXPECT_FALSE(model.IsWindow(list));
}

// Counts the arrivals of message 2724 and answers the running total for any message, so a call
// with message 0 reads the count without changing it.
std::intptr_t CountClosings(KilnerWnd, unsigned message, std::uintptr_t, std::intptr_t)
{
    static int closings = 0;
    if (message == 2724)
        ++closings;
    return closings;
}

TEST_F(DocumentModel, ClosingAWindowNotifiesItsCallbackFirst)
{
    // The counter is static and outlives a test, so the check compares with its earlier value
    // instead of expecting 1.
    const int before = int(CountClosings(0, 0, 0, 0));
    model.KilnerSetCallback(wnd, &CountClosings);
    model.KilnerAllocUserData(wnd, 32);
    model.DestroyWindow(wnd);
    EXPECT_EQ(CountClosings(0, 0, 0, 0), before + 1);
    EXPECT_FALSE(model.IsWindow(wnd));
}

} // namespace
