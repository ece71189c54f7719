/*
 * Exercises how the model cuts appended text into lines and hands it back as bytes, wide
 * characters, font ids and an edit-state record. The tests share the fixture's window: text goes
 * in through Append or the wide call, then line counts and line contents are read back and
 * compared. Because appended text joins the line left open, the order of appends decides the
 * expected lines. The last tests go through area, the interface, instead of model.
 */
#include "KilnerModelAreaFixture.h"

#include <vector>

namespace {

// The text operations, reached through the text interface alone where a test shows dispatch.
using ModelText = KilnerModelAreaTest<IKilnerText>;

// The literal is broken after each escape because the letters b to f are hex digits: written in
// one piece, \x15b would be read as a single longer escape.
TEST_F(ModelText, EachLineEndingCharacterEndsALine)
{
    // 21 paragraph, 15 line break, 18 row end, 19 cell end, 12 page break.
    ASSERT_EQ(Append("a\x15"
                     "b\x0f"
                     "c\x12"
                     "d\x13"
                     "e\x0c"
                     "f"),
              1);
    // Five ending characters close five lines, and the unended f is the sixth.
    ASSERT_EQ(model.LineCount(wnd), 6);
    const char* expected[] = {"a\x15", "b\x0f", "c\x12", "d\x13", "e\x0c", "f"};
    for (int line = 0; line < 6; ++line)
        EXPECT_EQ(model.LineTextOf(wnd, line), QByteArray(expected[line])) << line;
    EXPECT_EQ(model.KilnerGetDocValue(wnd, 1), 6);
}

// The marks that open and end page headers and footers stand on lines of
// their own in header and footer paragraphs, and are plain characters in
// any other paragraph.
TEST_F(ModelText, SectionMarksStandAloneInHeaderAndFooterParagraphs)
{
    // The mark characters are asked from the model rather than written out; they must differ, or
    // the expected lines below could not tell header from footer.
    const char header = char(model.KilnerGetSpecialChar(wnd, 0, 11));
    const char footer = char(model.KilnerGetSpecialChar(wnd, 0, 12));
    ASSERT_NE(header, footer);
    KilnerParaAttributes a;
    a.paraOptions = 0x1000;
    // The two paragraph ids differ in paraOptions alone: 0x1000 makes the header paragraph, 0x2000
    // the footer one.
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
    // A mark in its own kind of paragraph breaks the line before and after itself, so "foot"
    // becomes a line with no ending character. The empty last entry is the line opened after the
    // closing \x1a.
    const QByteArrayList expected = {"plain " + QByteArray(1, header),
                                     QByteArray(1, header),
                                     "head\x15",
                                     "\x11",
                                     "foot",
                                     QByteArray(1, footer),
                                     "text\x15",
                                     "\x1a",
                                     ""};
    EXPECT_EQ(lines, expected);
}

TEST_F(ModelText, AppendTextWSplitsLikeAppendTextAndKeepsWideCharactersAsPlaceholders)
{
    const std::uint16_t text[] = {'x', 0x2018, 21, 0x4E2D, 0};
    // The length argument is 0 here, so the text runs to its terminating zero.
    ASSERT_EQ(model.KilnerAppendTextW(wnd, text, 0, 0, 0, 0, 0, 0, 0), 1);
    ASSERT_EQ(model.LineCount(wnd), 2);
    // The wide character 0x2018 leaves \x01 in the byte text, which keeps both forms three
    // characters long and their indexes aligned.
    EXPECT_EQ(model.LineTextOf(wnd, 0), QByteArray("x\x01\x15"));
    EXPECT_EQ(model.LineUnicode(wnd, 0), (QVector<quint16>{'x', 0x2018, 21}));
    EXPECT_EQ(model.LineUnicode(wnd, 1), (QVector<quint16>{0x4E2D}));
}

TEST_F(ModelText, AnObjectCharacterCarriesTheObjectIdAsItsFont)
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
    // The mix is refused as a whole: x needs a real font, and the object character beside it does
    // not excuse the unknown id.
    EXPECT_EQ(Append("x\x18", 300), 0) << "ordinary text in an unknown font";
}

TEST_F(ModelText, LineCharsGivesOneByteIdsAndLineTextTwo)
{
    // Sizes 6 to 305 make 300 different fonts, so no two requests describe the same one and the
    // ids pass the one-byte limit.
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
    // Without a font array the same line is readable, since the limit concerns the ids and not the
    // text.
    EXPECT_EQ(model.KilnerGetLineChars(wnd, 0, text, nullptr), 2);

    // A second window has its own font table, so its small id 1 fits the one-byte form that the
    // first window's line could not use.
    const KilnerWnd other = model.CreateEditorWindow();
    model.KilnerSetFontEntry(other, -1, 1, "Arial", 9, 0, 0, 0xFFFFFF, 0, 0, 1, 0, 0, 0);
    model.KilnerAppendText(other, "z", 1, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(model.KilnerGetLineChars(other, 0, nullptr, narrow), 1);
    EXPECT_EQ(narrow[0], 1);
}

TEST_F(ModelText, ALineOf2000CharactersIsKeptWholeAndTheRecordCarriesItsFirst1000)
{
    const QByteArray line(2000, 'w');
    ASSERT_EQ(Append(line.constData()), 1);
    // One byte beyond the 2000 characters holds the zero that the QByteArray comparison below
    // relies on to find the end.
    std::vector<char> text(2001);
    ASSERT_EQ(model.KilnerGetLineText(wnd, 0, text.data(), nullptr), 2000);
    EXPECT_EQ(QByteArray(text.data()), line);
    KilnerEditState state;
    model.KilnerGetEditState(wnd, state.Data());
    // The count states the full line length even though the record's text stops at 1000, so it
    // must not be used as the length of the copied text.
    EXPECT_EQ(state.GetInt(KilnerEditState::LineCharCount), 2000);
    EXPECT_EQ(state.Data()[KilnerEditState::LineText + 999], 'w');
    // The font ids keep their own place.
    EXPECT_EQ(state.Data()[KilnerEditState::LineFontIds], 0);
    EXPECT_EQ(state.GetInt(KilnerEditState::ParaId), 0);
}

TEST_F(ModelText, TextOperationsAreRecordedAndRefusedForAWindowThatIsNoEditor)
{
    char text[16] = {};
    std::uint16_t wide[16] = {};
    ExpectRecordedAndRefused("KilnerAppendText",
                             [&](KilnerWnd w) { return area.KilnerAppendText(w, "a", 0, 0, 0, 0, 0, 0, 0); });
    ExpectRecordedAndRefused("KilnerGetDocValue", [&](KilnerWnd w) { return area.KilnerGetDocValue(w, 1); });
    ExpectRecordedAndRefused("KilnerSetLineText",
                             [&](KilnerWnd w) { return area.KilnerSetLineText(w, 0, "b", nullptr); });
    // The two line readers refuse with -1, passed here as the expected answer; the calls above use
    // the helper's default.
    ExpectRecordedAndRefused(
        "KilnerGetLineUnicode", [&](KilnerWnd w) { return area.KilnerGetLineUnicode(w, 0, wide); }, -1);
    ExpectRecordedAndRefused(
        "KilnerGetLineChars", [&](KilnerWnd w) { return area.KilnerGetLineChars(w, 0, text, nullptr); }, -1);
}

TEST_F(ModelText, TheTextInterfaceAndTheModelSeeOneDocument)
{
    ASSERT_EQ(area.KilnerAppendText(wnd,
                                    "ab\x15"
                                    "cd",
                                    0, 0, 0, 0, 0, 0, 0),
              1);
    EXPECT_EQ(area.KilnerGetDocValue(wnd, 1), model.LineCount(wnd));
    EXPECT_EQ(model.LineCount(wnd), 2);
    EXPECT_EQ(area.KilnerGoToPosition(wnd, 65536 + 1, 0), 1);
    EXPECT_EQ(area.KilnerFindTagText(wnd, "cd"), 65536);
}

} // namespace
