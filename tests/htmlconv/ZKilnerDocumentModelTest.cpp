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
    int Append(const char* text, int font = 0, int para = 0, int cell = 0)
    {
        return model.KilnerAppendText(wnd, text, font, para, cell, 0, 0, 0, 0);
    }

    ZKilnerDocumentModel model;
    KilnerWnd wnd = model.CreateEditorWindow();
};

TEST_F(DocumentModel, EachLineEndingCharacterEndsALine)
{
    // 21 paragraph, 15 line break, 18 row end, 19 cell end, 12 page break.
    ASSERT_EQ(Append("a\x15"
                     "b\x0f"
                     "c\x12"
                     "d\x13"
                     "e\x0c"
                     "f"),
              1);
    ASSERT_EQ(model.LineCount(wnd), 6);
    const char* expected[] = {"a\x15", "b\x0f", "c\x12", "d\x13", "e\x0c", "f"};
    for (int line = 0; line < 6; ++line)
        EXPECT_EQ(model.LineTextOf(wnd, line), QByteArray(expected[line])) << line;
    EXPECT_EQ(model.KilnerGetDocValue(wnd, 1), 6);
}

// The marks that open and end page headers and footers stand on lines of
// their own in header and footer paragraphs, and are plain characters in
// any other paragraph.
TEST_F(DocumentModel, SectionMarksStandAloneInHeaderAndFooterParagraphs)
{
    const char header = char(model.KilnerGetSpecialChar(wnd, 0, 11));
    const char footer = char(model.KilnerGetSpecialChar(wnd, 0, 12));
    ASSERT_NE(header, footer);
    KilnerParaAttributes a;
    a.paraOptions = 0x1000;
    const int h = model.KilnerCreateParaId(wnd, -1, 1, a, 0, 0xFFFFFF);
    a.paraOptions = 0x2000;
    const int f = model.KilnerCreateParaId(wnd, -1, 1, a, 0, 0xFFFFFF);
    ASSERT_EQ(Append("plain "), 1);
    ASSERT_EQ(Append(QByteArray(1, header).constData()), 1);
    ASSERT_EQ(Append(QByteArray(QByteArray(1, header) + "head\x15\x11").constData(), 0, h), 1);
    ASSERT_EQ(Append(QByteArray("foot" + QByteArray(1, footer) + "text\x15" + "\x1a").constData(), 0, f), 1);
    QByteArrayList lines;
    for (int line = 0; line < model.LineCount(wnd); ++line)
        lines.append(model.LineTextOf(wnd, line));
    const QByteArrayList expected = {"plain " + QByteArray(1, header), QByteArray(1, header), "head\x15",
                                     "\x11",  "foot", QByteArray(1, footer), "text\x15", "\x1a", ""};
    EXPECT_EQ(lines, expected);
}

TEST_F(DocumentModel, AppendTextWSplitsLikeAppendTextAndKeepsWideCharactersAsPlaceholders)
{
    const std::uint16_t text[] = {'x', 0x2018, 21, 0x4E2D, 0};
    ASSERT_EQ(model.KilnerAppendTextW(wnd, text, 0, 0, 0, 0, 0, 0, 0), 1);
    ASSERT_EQ(model.LineCount(wnd), 2);
    EXPECT_EQ(model.LineTextOf(wnd, 0), QByteArray("x\x01\x15"));
    EXPECT_EQ(model.LineUnicode(wnd, 0), (QVector<quint16>{'x', 0x2018, 21}));
    EXPECT_EQ(model.LineUnicode(wnd, 1), (QVector<quint16>{0x4E2D}));
}

TEST_F(DocumentModel, AnObjectCharacterCarriesTheObjectIdAsItsFont)
{
    const int picture = model.Structure(wnd)->AddPicture(QImage(4, 4, QImage::Format_RGB32));
    ASSERT_GT(picture, 0);
    ASSERT_EQ(Append("ab"), 1);
    // 300 is no font of the window; as an object's id it is taken.
    ASSERT_EQ(Append("\x18", 300), 1);
    std::uint16_t fonts[8] = {};
    ASSERT_EQ(model.KilnerGetLineText(wnd, 0, nullptr, fonts), 3);
    EXPECT_EQ(fonts[0], 0);
    EXPECT_EQ(fonts[2], 300);
    EXPECT_EQ(Append("x\x18", 300), 0) << "ordinary text in an unknown font";
}

TEST_F(DocumentModel, LineCharsGivesOneByteIdsAndLineTextTwo)
{
    std::vector<int> ids;
    for (int i = 0; i < 300; ++i)
        ids.push_back(Font("Arial", 6 + i));
    ASSERT_EQ(ids.back(), 300) << "more than 255 fonts are kept";
    Append("a", 7);
    Append("b", 299);
    char text[8] = {};
    std::uint8_t narrow[8] = {};
    std::uint16_t wide[8] = {};
    ASSERT_EQ(model.KilnerGetLineText(wnd, 0, text, wide), 2);
    EXPECT_STREQ(text, "ab");
    EXPECT_EQ(wide[0], 7);
    EXPECT_EQ(wide[1], 299);
    // An id above 255 does not fit the one-byte form: refused, not cut.
    EXPECT_EQ(model.KilnerGetLineChars(wnd, 0, nullptr, narrow), -1);
    EXPECT_EQ(model.KilnerGetLineChars(wnd, 0, text, nullptr), 2);

    const KilnerWnd other = model.CreateEditorWindow();
    model.KilnerSetFontEntry(other, -1, 1, "Arial", 9, 0, 0, 0xFFFFFF, 0, 0, 1, 0, 0, 0);
    model.KilnerAppendText(other, "z", 1, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(model.KilnerGetLineChars(other, 0, nullptr, narrow), 1);
    EXPECT_EQ(narrow[0], 1);
}

TEST_F(DocumentModel, SetFontEntryFindsOrCreates)
{
    const int red = Font("Arial", 12, 2, 0x0000FF);
    ASSERT_EQ(red, 1);
    EXPECT_EQ(Font("arial", 12, 2, 0x0000FF), red) << "typefaces compare without case";
    EXPECT_EQ(Font("Arial", 12, 2, 0x00FF00), 2) << "another colour is another font";
    EXPECT_EQ(model.KilnerSetFontEntry(wnd, -1, 0, "Tahoma", 12, 0, 0, 0xFFFFFF, 0, 0, 1, 0, 0, 0), -1)
        << "find only";
    // Redefining font 1 moves it out of the index under its old values.
    ASSERT_EQ(model.KilnerSetFontEntry(wnd, 1, 0, "Tahoma", 8, 0, 0, 0xFFFFFF, 0, 0, 1, 0, 0, 0), 1);
    EXPECT_EQ(Font("Arial", 12, 2, 0x0000FF), 3);
    EXPECT_EQ(model.KilnerSetFontEntry(wnd, 9, 0, "Tahoma", 8, 0, 0, 0xFFFFFF, 0, 0, 1, 0, 0, 0), -1);
    char face[32] = {};
    int points = 0;
    ASSERT_EQ(model.KilnerGetFontInfo(wnd, 1, face, &points), 1);
    EXPECT_STREQ(face, "Tahoma");
    EXPECT_EQ(points, 8);
    EXPECT_EQ(model.KilnerGetFontInfo(wnd, 77, face, &points), 0);
}

TEST_F(DocumentModel, ALongTypefaceIsCutToTheFontRecord)
{
    const QByteArray longFace(120, 'F');
    const int id = Font(longFace.constData(), 10);
    char face[32];
    ASSERT_EQ(model.KilnerGetFontInfo(wnd, id, face, nullptr), 1);
    EXPECT_EQ(QByteArray(face), longFace.left(31));
}

TEST_F(DocumentModel, CreateParaIdNeverStoresAFormatTwice)
{
    KilnerParaAttributes indented;
    indented.leftIndent = 720;
    indented.spaceAfter = 270;
    const int a = model.KilnerCreateParaId(wnd, -1, 1, indented, 0, 0xFFFFFF);
    EXPECT_EQ(model.KilnerCreateParaId(wnd, -1, 1, indented, 0, 0xFFFFFF), a);
    EXPECT_NE(model.KilnerCreateParaId(wnd, -1, 1, indented, 3, 0xFFFFFF), a) << "list reference counts";
    EXPECT_NE(model.KilnerCreateParaId(wnd, -1, 1, indented, 0, 0xFEFEFE), a) << "background counts";
    EXPECT_EQ(model.KilnerCreateParaId(wnd, -1, 1, KilnerParaAttributes(), 0, 0xFFFFFF), 0);
    EXPECT_EQ(model.Formats(wnd)->Count(), 4);
    EXPECT_EQ(Append("x", 0, 999), 0) << "unknown paragraph format";
    ASSERT_EQ(Append("x\x15", 0, a), 1);
    EXPECT_EQ(model.LineParaId(wnd, 0), a);
}

TEST_F(DocumentModel, UserDataStartsZeroAndSizeZeroReleasesIt)
{
    auto* block = static_cast<unsigned char*>(model.KilnerAllocUserData(wnd, 5000));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(block[i], 0) << i;
    block[10] = 7;
    EXPECT_EQ(model.KilnerGetUserData(wnd), block);
    auto* again = static_cast<unsigned char*>(model.KilnerAllocUserData(wnd, 64));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again[10], 0) << "a new block starts zero-filled";
    EXPECT_EQ(model.KilnerAllocUserData(wnd, 0), nullptr);
    EXPECT_EQ(model.KilnerGetUserData(wnd), nullptr);
    EXPECT_EQ(model.KilnerAllocUserData(wnd, -4), nullptr);
}

TEST_F(DocumentModel, UnknownWindowsAnswerZero)
{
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
        EXPECT_EQ(model.KilnerSetFontEntry(w, -1, 1, "Arial", 9, 0, 0, 0, 0, 0, 1, 0, 0, 0), -1);
        EXPECT_EQ(model.SendMessage(w, KilnerMsgGetTextLength, 0, 0), 0);
    }
    EXPECT_EQ(model.KilnerGetEditState(wnd, nullptr), 0);
    EXPECT_EQ(model.KilnerAppendText(wnd, nullptr, 0, 0, 0, 0, 0, 0, 0), 0);
}

TEST_F(DocumentModel, ALineOf2000CharactersIsKeptWholeAndTheRecordCarriesItsFirst1000)
{
    const QByteArray line(2000, 'w');
    ASSERT_EQ(Append(line.constData()), 1);
    std::vector<char> text(2001);
    ASSERT_EQ(model.KilnerGetLineText(wnd, 0, text.data(), nullptr), 2000);
    EXPECT_EQ(QByteArray(text.data()), line);
    KilnerEditState state;
    model.KilnerGetEditState(wnd, state.Data());
    EXPECT_EQ(state.GetInt(KilnerEditState::LineCharCount), 2000);
    EXPECT_EQ(state.Data()[KilnerEditState::LineText + 999], 'w');
    // The font ids keep their own place.
    EXPECT_EQ(state.Data()[KilnerEditState::LineFontIds], 0);
    EXPECT_EQ(state.GetInt(KilnerEditState::ParaId), 0);
}

TEST_F(DocumentModel, FlagWordsSetClearAndRead)
{
    EXPECT_EQ(model.KilnerSetFlags(wnd, 1, 0x10), 0x10);
    EXPECT_EQ(model.KilnerSetFlags(wnd, 1, 0x4000000), 0x4000010);
    EXPECT_EQ(model.KilnerSetFlags(wnd, 0, 0x10), 0x4000000);
    EXPECT_EQ(model.KilnerSetFlags(wnd, 1, 0), 0x4000000);
    EXPECT_EQ(model.KilnerSetFlags6(wnd, 1, 0), 0) << "each word is its own";
}

TEST_F(DocumentModel, EveryCallIsRecordedWithItsArguments)
{
    model.ClearCalls();
    Append("hi", 0);
    model.KilnerSetFlags4(wnd, 1, 0x28000);
    ASSERT_EQ(model.Calls().size(), 2);
    EXPECT_EQ(model.Calls()[0].name, "KilnerAppendText");
    EXPECT_EQ(model.Calls()[0].text, "hi");
    EXPECT_EQ(model.Calls()[1].name, "KilnerSetFlags4");
    EXPECT_EQ(model.Calls()[1].args, (QVector<qint64>{1, 0x28000}));
    EXPECT_EQ(model.Calls()[1].wnd, wnd);
}

TEST_F(DocumentModel, TablesNestAndSpanWithinTheirEdges)
{
    ZKilnerDocumentStructure* s = model.Structure(wnd);
    const int outer = s->CreateTable(2, 3);
    const int cell = s->CellId(outer, 1, 2);
    ASSERT_NE(cell, 0);
    const int inner = s->CreateTable(1, 1, cell);
    ASSERT_NE(inner, 0);
    const int innerCell = s->CellId(inner, 0, 0);
    EXPECT_EQ(s->NestingDepth(innerCell), 2);
    EXPECT_EQ(s->NestingDepth(cell), 1);
    EXPECT_EQ(s->CreateTable(1, 1, 9999), 0) << "no such parent cell";
    EXPECT_EQ(s->CellId(outer, 2, 0), 0);

    const int first = s->CellId(outer, 0, 0);
    EXPECT_TRUE(s->SetCellSpan(first, 2, 3));
    EXPECT_FALSE(s->SetCellSpan(cell, 1, 2)) << "past the last column";
    EXPECT_EQ(s->CellById(first)->rowSpan, 2);

    ASSERT_EQ(Append("in\x13", 0, 0, innerCell), 1);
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
    ASSERT_EQ(s->Map("NAV").size(), 1);
    EXPECT_EQ(s->Map("nav")[0].href, "a.html");
    const int frame = s->AddTextFrame(QRect(1, 2, 30, 40));
    EXPECT_EQ(s->AddTextFrame(QRect(), 77), 0);
    EXPECT_EQ(s->TextFrame(frame), QRect(1, 2, 30, 40));
    EXPECT_EQ(s->AddRule({-50, 2, 0}), 1);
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
    EXPECT_EQ(
        model.SendMessage(edit, KilnerMsgGetText, sizeof buffer, reinterpret_cast<std::intptr_t>(buffer)), 3);
    EXPECT_STREQ(buffer, "hel") << "cut to the buffer";
    model.SendMessage(edit, KilnerMsgSetText, 0, reinterpret_cast<std::intptr_t>("42"));
    EXPECT_EQ(model.SendMessage(edit, KilnerMsgGetTextLength, 0, 0), 2);

    model.SendMessage(check, KilnerMsgButtonSetCheck, 1, 0);
    EXPECT_EQ(model.SendMessage(check, KilnerMsgButtonGetCheck, 0, 0), 1);

    EXPECT_EQ(model.SendMessage(combo, KilnerMsgComboAddString, 0, reinterpret_cast<std::intptr_t>("one")),
              0);
    EXPECT_EQ(model.SendMessage(combo, KilnerMsgListAddString, 0, reinterpret_cast<std::intptr_t>("x")),
              KilnerListError);
    EXPECT_EQ(model.SendMessage(list, KilnerMsgListAddString, 0, reinterpret_cast<std::intptr_t>("a")), 0);
    EXPECT_EQ(model.SendMessage(list, KilnerMsgListAddString, 0, reinterpret_cast<std::intptr_t>("b")), 1);
    EXPECT_EQ(model.SendMessage(list, KilnerMsgListSetItemData, 1, 77), 1);
    EXPECT_EQ(model.SendMessage(list, KilnerMsgListGetItemData, 1, 0), 77);
    EXPECT_EQ(model.SendMessage(list, KilnerMsgListSetItemData, 5, 77), KilnerListError);
    EXPECT_EQ(model.SendMessage(list, KilnerMsgListSetCurSel, 1, 0), 1);
    EXPECT_EQ(model.SendMessage(list, KilnerMsgListGetCurSel, 0, 0), 1);
    EXPECT_EQ(model.SendMessage(list, KilnerMsgListGetCount, 0, 0), 2);

    model.DestroyWindow(dialog);
    EXPECT_FALSE(model.IsWindow(list));
}

std::intptr_t CountClosings(KilnerWnd, unsigned message, std::uintptr_t, std::intptr_t)
{
    static int closings = 0;
    if (message == 2724)
        ++closings;
    return closings;
}

TEST_F(DocumentModel, ClosingAWindowNotifiesItsCallbackFirst)
{
    const int before = int(CountClosings(0, 0, 0, 0));
    model.KilnerSetCallback(wnd, &CountClosings);
    model.KilnerAllocUserData(wnd, 32);
    model.DestroyWindow(wnd);
    EXPECT_EQ(CountClosings(0, 0, 0, 0), before + 1);
    EXPECT_FALSE(model.IsWindow(wnd));
}

TEST_F(DocumentModel, AFontWithAFieldIsFoundByValue)
{
    const int plain = Font("Arial", 10);
    const std::uint16_t source[] = {'a', '.', 'g', 'i', 'f', 0};
    const std::uint16_t other[] = {'b', 0};
    const int field = model.KilnerFontIdWithField(wnd, plain, 20, source);
    EXPECT_NE(field, plain);
    EXPECT_EQ(model.KilnerFontIdWithField(wnd, plain, 20, source), field);
    EXPECT_NE(model.KilnerFontIdWithField(wnd, plain, 20, other), field);
    EXPECT_EQ(model.Fonts(wnd)->At(field)->fieldData, QStringLiteral("a.gif"));
    EXPECT_EQ(model.KilnerFontIdWithField(wnd, 999, 20, source), -1);
}

TEST_F(DocumentModel, FrameWindowsAreChildEditorsThatCloseWithTheirParent)
{
    EXPECT_EQ(model.KilnerCreateChildWindow(wnd, "Edit", "x", 0, 0, 0, 10, 10), 0u);
    EXPECT_EQ(model.KilnerCreateChildWindow(wnd, "Kilner19Class", "x", 0, 0, 0, -1, 10), 0u);
    const KilnerWnd frame = model.KilnerCreateChildWindow(wnd, "Kilner19Class", "left", 0x00200000, 5, 6, 70, 80);
    ASSERT_NE(frame, 0u);
    const KilnerWnd inner = model.KilnerCreateChildWindow(frame, "Kilner19Class", "inner", 0, 0, 0, 7, 8);
    ASSERT_NE(inner, 0u);
    EXPECT_EQ(model.FrameTree().Children(wnd), QVector<KilnerWnd>({frame}));
    EXPECT_EQ(model.FrameTree().FrameOf(frame)->rect, QRect(5, 6, 70, 80));
    EXPECT_EQ(model.HasScrollBar(frame, true), 1);
    // A frame window is an editor of its own: its text area is its size.
    EXPECT_EQ(model.KilnerAppendText(frame, "text", 0, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(model.KilnerMoveWindow(frame, 1, 2, 30, 40, 1), 1);
    EXPECT_EQ(model.FrameTree().FrameOf(frame)->rect, QRect(1, 2, 30, 40));
    EXPECT_EQ(model.KilnerMoveWindow(wnd, 1, 2, 30, 40, 1), 0);

    EXPECT_EQ(model.KilnerDestroyWindow(wnd), 1);
    EXPECT_FALSE(model.IsWindow(frame));
    EXPECT_FALSE(model.IsWindow(inner));
    EXPECT_EQ(model.FrameTree().Count(), 0);
}

} // namespace
