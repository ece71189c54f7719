/*
 * Tests how a window's font table finds, creates, redefines and reports fonts. Fonts are found by
 * their values, and the id returned is what the later calls use. Some tests call the model
 * directly, others go through IKilnerFonts and then look into the model's table.
 */
#include "KilnerModelAreaFixture.h"

#include <vector>

namespace {

// The font operations, reached through the font interface alone where a test shows dispatch.
using ModelFonts = KilnerModelAreaTest<IKilnerFonts>;

TEST_F(ModelFonts, SetFontEntryFindsOrCreates)
{
    const int red = Font("Arial", 12, 2, 0x0000FF);
    // The first font made gets id 1.
    ASSERT_EQ(red, 1);
    EXPECT_EQ(Font("arial", 12, 2, 0x0000FF), red) << "typefaces compare without case";
    EXPECT_EQ(Font("Arial", 12, 2, 0x00FF00), 2) << "another colour is another font";
    // With -1 as id and 0 after it, the call only searches; no Tahoma exists yet, so it answers
    // -1.
    EXPECT_EQ(model.KilnerSetFontEntry(wnd, -1, 0, "Tahoma", 12, 0, 0, 0xFFFFFF, 0, 0, 1, 0, 0, 0), -1)
        << "find only";
    // Redefining font 1 moves it out of the index under its old values.
    ASSERT_EQ(model.KilnerSetFontEntry(wnd, 1, 0, "Tahoma", 8, 0, 0, 0xFFFFFF, 0, 0, 1, 0, 0, 0), 1);
    // Font 1 is now Tahoma and font 2 has the other colour, so the old values match nothing and a
    // third font is made.
    EXPECT_EQ(Font("Arial", 12, 2, 0x0000FF), 3);
    // Only an existing id can be redefined; 9 was never given out.
    EXPECT_EQ(model.KilnerSetFontEntry(wnd, 9, 0, "Tahoma", 8, 0, 0, 0xFFFFFF, 0, 0, 1, 0, 0, 0), -1);
    char face[32] = {};
    int points = 0;
    ASSERT_EQ(model.KilnerGetFontInfo(wnd, 1, face, &points), 1);
    EXPECT_STREQ(face, "Tahoma");
    EXPECT_EQ(points, 8);
    EXPECT_EQ(model.KilnerGetFontInfo(wnd, 77, face, &points), 0);
}

TEST_F(ModelFonts, ALongTypefaceIsCutToTheFontRecord)
{
    const QByteArray longFace(120, 'F');
    const int id = Font(longFace.constData(), 10);
    char face[32];
    ASSERT_EQ(model.KilnerGetFontInfo(wnd, id, face, nullptr), 1);
    // Of the 120 letters, 31 are kept, which with the closing zero fill the 32 bytes of face
    // exactly.
    EXPECT_EQ(QByteArray(face), longFace.left(31));
}

TEST_F(ModelFonts, FontOperationsAreRecordedAndRefusedForAWindowThatIsNoEditor)
{
    char face[40] = {};
    int points = 0;
    ExpectRecordedAndRefused("KilnerGetFontInfo",
                             [&](KilnerWnd w) { return area.KilnerGetFontInfo(w, 0, face, &points); });
    // This call is expected to refuse with -1, not 0, as 0 could be taken for a font id.
    ExpectRecordedAndRefused(
        "KilnerSetFontEntry",
        [&](KilnerWnd w) {
            return area.KilnerSetFontEntry(w, -1, 1, "Arial", 10, 0, 0, 0xFFFFFF, 0, 0, 1, 0, 0, 0);
        },
        -1);
    ExpectRecordedAndRefused("KilnerGetFontParam",
                             [&](KilnerWnd w) { return area.KilnerGetFontParam(w, 0, 2); });
}

TEST_F(ModelFonts, AFontMadeThroughTheFontInterfaceIsInTheWindowsTable)
{
    const int font = area.KilnerSetFontEntry(wnd, -1, 1, "Courier", 12, 0, 0xFF, 0xFFFFFF, 0, 0, 1, 0, 0, 0);
    ASSERT_GE(font, 0);
    // The interface and the model must share one table, so the id made through one is valid in the
    // other.
    ASSERT_NE(model.Fonts(wnd)->At(font), nullptr);
    char face[40] = {};
    int points = 0;
    ASSERT_EQ(area.KilnerGetFontInfo(wnd, font, face, &points), 1);
    EXPECT_STREQ(face, "Courier");
    EXPECT_EQ(points, 12);
    KilnerColor text = 0;
    KilnerColor background = 0;
    ASSERT_NE(area.KilnerGetFontColors(wnd, font, &text, &background), 0);
    EXPECT_EQ(text, 0xFFu);
}

} // namespace
