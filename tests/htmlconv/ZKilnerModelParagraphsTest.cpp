/*
 * Tests the table of paragraph formats that a window keeps. A format is found by all of its
 * values, so an equal request gives the old id and any difference gives a new one. Lines store
 * only the id, which must exist before text is appended with it. Later tests use IKilnerParagraphs
 * alone to make formats and read them back.
 */
#include "KilnerModelAreaFixture.h"

#include <vector>

namespace {

// The paragraph and list operations, reached through the paragraph interface alone where a test shows
// dispatch.
using ModelParagraphs = KilnerModelAreaTest<IKilnerParagraphs>;

TEST_F(ModelParagraphs, CreateParaIdNeverStoresAFormatTwice)
{
    KilnerParaAttributes indented;
    indented.leftIndent = 720;
    indented.spaceAfter = 270;
    const int a = model.KilnerCreateParaId(wnd, -1, 1, indented, 0, 0xFFFFFF);
    EXPECT_EQ(model.KilnerCreateParaId(wnd, -1, 1, indented, 0, 0xFFFFFF), a);
    EXPECT_NE(model.KilnerCreateParaId(wnd, -1, 1, indented, 3, 0xFFFFFF), a) << "list reference counts";
    EXPECT_NE(model.KilnerCreateParaId(wnd, -1, 1, indented, 0, 0xFEFEFE), a) << "background counts";
    // Plain attributes, no list and a white background equal format 0, which exists from the
    // start.
    EXPECT_EQ(model.KilnerCreateParaId(wnd, -1, 1, KilnerParaAttributes(), 0, 0xFFFFFF), 0);
    // The four are format 0, the indented one, its variant with list reference 3 and its variant
    // with the other background; repeated requests added nothing.
    EXPECT_EQ(model.Formats(wnd)->Count(), 4);
    EXPECT_EQ(Append("x", 0, 999), 0) << "unknown paragraph format";
    ASSERT_EQ(Append("x\x15", 0, a), 1);
    EXPECT_EQ(model.LineParaId(wnd, 0), a);
}

TEST_F(ModelParagraphs, ParagraphOperationsAreRecordedAndRefusedForAWindowThatIsNoEditor)
{
    KilnerParaAttributes attributes;
    // Refusal is -1 for calls that return a format id, because 0 is a real format.
    ExpectRecordedAndRefused(
        "KilnerCreateParaId",
        [&](KilnerWnd w) { return area.KilnerCreateParaId(w, -1, 1, attributes, 0, 0xFFFFFF); }, -1);
    ExpectRecordedAndRefused(
        "KilnerParaIdWithDirection", [&](KilnerWnd w) { return area.KilnerParaIdWithDirection(w, 0, 2); },
        -1);
    ExpectRecordedAndRefused("KilnerCreateList",
                             [&](KilnerWnd w) { return area.KilnerCreateList(w, 1, 0, 0, "l", 1, 0); });
    ExpectRecordedAndRefused("KilnerGetLineParam",
                             [&](KilnerWnd w) { return area.KilnerGetLineParam(w, 0, 1); });
}

TEST_F(ModelParagraphs, ADerivedFormatKeepsItsBaseAndIsMadeOnce)
{
    KilnerParaAttributes attributes;
    attributes.leftIndent = 720;
    const int base = area.KilnerCreateParaId(wnd, -1, 1, attributes, 0, 0xFFFFFF);
    ASSERT_GE(base, 0);
    const int rtl = area.KilnerParaIdWithDirection(wnd, base, 2);
    ASSERT_GE(rtl, 0);
    EXPECT_NE(rtl, base);
    // Asking again for the same base and direction finds the derived format instead of adding one.
    EXPECT_EQ(area.KilnerParaIdWithDirection(wnd, base, 2), rtl);
    ASSERT_NE(model.Formats(wnd)->At(rtl), nullptr);
    EXPECT_EQ(model.Formats(wnd)->At(rtl)->direction, 2);
    EXPECT_EQ(model.Formats(wnd)->At(base)->direction, 0) << "the base format stays as it was";
    KilnerParaAttributes read;
    Append("x", 0, rtl);
    ASSERT_EQ(area.KilnerGetParaAttribs(wnd, 0, &read), 1);
    EXPECT_EQ(read.leftIndent, 720);
    // A base that does not exist gives -1 and no format.
    EXPECT_EQ(area.KilnerParaIdWithDirection(wnd, 9999, 2), -1);
}

} // namespace
