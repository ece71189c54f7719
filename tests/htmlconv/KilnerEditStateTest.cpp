/*
 * These tests pin the byte layout of the edit state record that the document model fills and reads
 * back. One fixture document gives known values, which are looked up by raw byte offset, so a
 * shifted field shows up as a wrong number. Other tests check that fields don't overlap, that
 * changed words survive a trip through the model, and that the same record can be filled for a
 * line other than the caret's.
 */
#include "KilnerEditState.h"
#include "ZKilnerDocumentModel.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace {

// One 32-bit field of the record; the name serves for failure messages and test names.
struct StateField
{
    const char* name;
    int offset;
    int expected; // what the model reports for the fixture document
};

class KilnerEditStateOffsets : public ::testing::TestWithParam<StateField>
{
};

// A document of three lines with two extra fonts, modified, the caret on
// line 1, a text area of 10,20 - 310,220.
KilnerWnd FixtureWindow(ZKilnerDocumentModel& model)
{
    ZKilnerDocumentModel::WindowOptions options;
    // A QRect made from two points includes both, so this one is 300 by 200. The model reports the
    // edges just past it, 310 and 220.
    options.textArea = QRect(QPoint(10, 20), QPoint(309, 219));
    const KilnerWnd wnd = model.CreateEditorWindow(options);
    // With the font the window already has, these two make the font count of 3. The text below is
    // appended in font 1, the first one added.
    model.KilnerSetFontEntry(wnd, -1, 1, "Courier New", 10, 0, 0, 0xFFFFFF, 0, 0, 1, 0, 0, 0);
    model.KilnerSetFontEntry(wnd, -1, 1, "Arial", 14, 2, 0, 0xFFFFFF, 0, 1, 1, 0, 0, 0);
    // The \x15 character ends a line and counts as one of its characters: the second line has 4,
    // while the third has no end mark and has 5.
    model.KilnerAppendText(wnd, "one\x15two\x15three", 1, 0, 0, 0, 0, 0, 0);
    model.SetCaret(wnd, 1, 2);
    return wnd;
}

TEST_P(KilnerEditStateOffsets, TheModelReportsTheFieldAtItsOffset)
{
    ZKilnerDocumentModel model;
    const KilnerWnd wnd = FixtureWindow(model);
    KilnerEditState state;
    ASSERT_EQ(model.KilnerGetEditState(wnd, state.Data()), 1);
    EXPECT_EQ(state.GetInt(GetParam().offset), GetParam().expected) << GetParam().name;
}

TEST_P(KilnerEditStateOffsets, AWordWrittenAtItsOffsetReadsBackAndTouchesNoOther)
{
    KilnerEditState state;
    state.SetInt(GetParam().offset, 0x5A5A1234);
    EXPECT_EQ(state.GetInt(GetParam().offset), 0x5A5A1234);
    // None of the four bytes of 0x5A5A1234 is zero, so in a record that starts zeroed exactly four
    // bytes may differ from zero. More would mean that the write spilled into a neighbour.
    int nonZero = 0;
    for (int i = 0; i < KilnerEditState::Size; ++i)
        nonZero += state.Data()[i] != 0 ? 1 : 0;
    EXPECT_EQ(nonZero, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, KilnerEditStateOffsets,
    ::testing::Values(StateField{"record size", 0, 2324}, StateField{"caret column", 4, 2},
                      StateField{"caret line", 24, 1}, StateField{"line count", 2152, 3},
                      StateField{"font count", 2168, 3}, StateField{"modified", 2192, 1},
                      StateField{"text area left", 2136, 10}, StateField{"text area top", 2140, 20},
                      StateField{"text area right", 2144, 310}, StateField{"text area bottom", 2148, 220},
                      StateField{"caret line characters", 2068, 4}, StateField{"field control id", 2316, -1}),
    [](const ::testing::TestParamInfo<StateField>& info) {
        // GoogleTest doesn't allow spaces in test names, so "caret line" becomes caret_line.
        std::string name = info.param.name;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(KilnerEditState, TheRecordIs2324BytesWithTheNamedOffsetsInsideAndApart)
{
    EXPECT_EQ(sizeof(KilnerEditState), size_t(KilnerEditState::Size));
    const int offsets[] = {0,    4,    24,   28,   40,   44,   48,   52,   56,   2064, 2068, 2080,
                           2084, 2088, 2092, 2096, 2104, 2108, 2136, 2140, 2144, 2148, 2152, 2168,
                           2192, 2200, 2212, 2232, 2236, 2240, 2248, 2288, 2292, 2308, 2312, 2316};
    std::set<int> seen;
    for (int offset : offsets) {
        // The highest offset, 2316, ends at 2320 and so fits into the 2324 bytes.
        EXPECT_LE(offset + 4, KilnerEditState::Size);
        // Each field claims its four bytes in the set, and a byte claimed twice makes insert
        // return false. For example, 2064 takes 2064 to 2067 and the next field starts at 2068.
        for (int b = offset; b < offset + 4; ++b)
            EXPECT_TRUE(seen.insert(b).second) << "offset " << offset << " overlaps";
    }
}

TEST(KilnerEditState, TheCaretLineTextAndOneByteFontIdsLieAt64And1064)
{
    ZKilnerDocumentModel model;
    const KilnerWnd wnd = FixtureWindow(model);
    KilnerEditState state;
    ASSERT_EQ(model.KilnerGetEditState(wnd, state.Data()), 1);
    // The length is given because the end mark is part of the text. The font ids run parallel to
    // it, one byte per character, end mark included.
    EXPECT_EQ(QByteArray(state.Data() + KilnerEditState::LineText, 4), QByteArray("two\x15"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(state.Data()[KilnerEditState::LineFontIds + i], 1);
}

TEST(KilnerEditState, WrittenBackTheRecordKeepsBackgroundLinkAndModifiedWords)
{
    ZKilnerDocumentModel model;
    const KilnerWnd wnd = FixtureWindow(model);
    KilnerEditState state;
    model.KilnerGetEditState(wnd, state.Data());
    state.SetInt(KilnerEditState::BackgroundColor, 0xC0C0C0);
    state.SetInt(KilnerEditState::LinkStyle, 0x4080);
    state.SetInt(KilnerEditState::LinkColor, 0x00FF00);
    state.SetInt(KilnerEditState::Reserved2104, 1);
    state.SetInt(KilnerEditState::Modified, 0);
    ASSERT_EQ(model.KilnerSetEditState(wnd, state.Data()), 1);

    // Read into a fresh record, so the values can only come from the model.
    KilnerEditState again;
    model.KilnerGetEditState(wnd, again.Data());
    EXPECT_EQ(again.GetInt(KilnerEditState::BackgroundColor), 0xC0C0C0);
    EXPECT_EQ(again.GetInt(KilnerEditState::LinkStyle), 0x4080);
    EXPECT_EQ(again.GetInt(KilnerEditState::LinkColor), 0x00FF00);
    EXPECT_EQ(again.GetInt(KilnerEditState::Reserved2104), 1);
    EXPECT_EQ(again.GetInt(KilnerEditState::Modified), 0);
}

TEST(KilnerEditState, TheLineRecordGivesTheAskedLine)
{
    ZKilnerDocumentModel model;
    const KilnerWnd wnd = FixtureWindow(model);
    KilnerEditState state;
    model.KilnerGetEditState(wnd, state.Data());
    ASSERT_EQ(model.KilnerGetLineInfo(wnd, state.Data(), 2), 1);
    EXPECT_EQ(state.GetInt(KilnerEditState::CaretLine), 2);
    EXPECT_EQ(state.GetInt(KilnerEditState::LineCharCount), 5);
    EXPECT_EQ(QByteArray(state.Data() + KilnerEditState::LineText), QByteArray("three"));
    EXPECT_EQ(model.KilnerGetLineInfo(wnd, state.Data(), 3), 0);
    EXPECT_EQ(model.KilnerGetLineInfo(wnd, state.Data(), -1), 0);
}

} // namespace
