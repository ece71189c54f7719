/*
 * Checks the helpers beneath the style fonts: converting between HTML size codes and points,
 * packing header, list and misc fields into a paragraph's flags, and finding or making the font
 * for an element with extra properties. They work on a window's context, whose style table
 * supplies the base sizes and styles. Font requests are checked both by the id returned and by the
 * arguments that reached the editor's call log.
 */
#include "TeskStyleFonts.h"
#include "TeskTestFixture.h"
#include "tesk.h"

#include <cstring>

namespace {

class TeskStyleFontTest : public TeskTest
{
protected:
    void SetUp() override
    {
        TeskTest::SetUp();
        wnd = NewWindow();
        ASSERT_EQ(TeskInitialize(wnd, NewWindow()), 1);
        context = Context(wnd);
        ASSERT_NE(context, nullptr);
    }

    // Searches from the end for the newest font request, or gives null if there is none. The
    // pointer leads into the model's log, so use it before further editor calls are recorded.
    const ZKilnerDocumentModel::Call* LastFontEntry() const
    {
        for (int i = model.Calls().size() - 1; i >= 0; --i) {
            if (model.Calls()[i].name == "KilnerSetFontEntry")
                return &model.Calls()[i];
        }
        return nullptr;
    }

    KilnerWnd wnd = 0;
    TeskContext* context = nullptr;
};

TEST_F(TeskStyleFontTest, HtmlSizesAndPoints)
{
    const struct
    {
        // Codes above 100 are absolute: 104 is 14 points over a base of 24 and of 10 alike. Small
        // codes are relative to the base: over 24, code 4 gives 24 again and 3 gives 21, while 0
        // leaves the base. Out-of-range codes are held in: over 10, code 9 gives 36 and -3 gives
        // 8.
        int code, base, element, points;
    } sizes[] = {
        {4, 24, 1, 24}, {3, 24, 1, 21}, {104, 24, 1, 14}, {104, 10, 0, 14}, {0, 24, 1, 24},
        {2, 10, 0, 10}, {9, 10, 0, 36}, {-3, 10, 0, 8},  {7, 24, 2, 46},
    };
    for (const auto& s : sizes)
        EXPECT_EQ(TeskStyleFonts::HtmlSizeToPoints(context, s.code, s.base, s.element), s.points)
            << s.code << " on " << s.element;
    EXPECT_GT(model.CallCount("KilnerSetFontHtmlSize"), 0);

    context->styleFonts[0].points = 10;
    const struct
    {
        // A code of 0 means that no size is given, as for 10 points in a body of 10. Large sizes
        // end at 107, so 100 points gets the same code as 36.
        int points, element, code;
    } codes[] = {{13, 0, 103}, {36, 0, 107}, {7, 0, 0}, {10, 0, 0}, {10, -4, 0}, {10, 25, 102}, {100, 3, 107}};
    for (const auto& c : codes)
        EXPECT_EQ(TeskStyleFonts::PointsToHtmlSize(context, c.points, c.element), c.code) << c.points;
    // In a one-shot write the size is spelled out even where it equals the element's own: the 10
    // points that gave 0 above now give 102.
    context->oneShot = 1;
    EXPECT_EQ(TeskStyleFonts::PointsToHtmlSize(context, 10, 0), 102);
    context->flags2 |= TeskStyleFonts::PixelSizesFlag2;
    // With pixel sizes the result is no code but a pixel count: 10 * 96 / 72 is 13.3, cut to 13.
    context->dpiY = 96;
    EXPECT_EQ(TeskStyleFonts::PointsToHtmlSize(context, 10, 0), 13);
}

TEST_F(TeskStyleFontTest, ParagraphFlagFields)
{
    int flags = 0x1005;
    EXPECT_EQ(TeskStyleFonts::SetParaHeaderLevel(flags, 3), 1);
    // Level 3 is stored from bit 6: 3 << 6 is 0xC0, and 0x1005 with it is 0x10C5. The list level
    // in the low bits and the foreign bit 0x1000 must survive.
    EXPECT_EQ(flags, 0x10C5);
    EXPECT_EQ(TeskStyleFonts::GetParaHeaderLevel(flags), 3);
    EXPECT_EQ(TeskStyleFonts::GetParaListLevel(flags), 5);
    TeskStyleFonts::SetParaListType(flags, 0xF); // only the low 3 bits fit
    EXPECT_EQ(TeskStyleFonts::GetParaListType(flags), 7);
    TeskStyleFonts::SetParaMiscType(flags, 2);
    EXPECT_EQ(TeskStyleFonts::GetParaMiscType(flags), 2);
    TeskStyleFonts::SetParaListLevel(flags, 0);
    // Clearing the list level empties just the lowest three bits; misc type, header and list type
    // stay in place above it.
    EXPECT_EQ(flags, 0x1000 | (2 << 9) | (3 << 6) | (7 << 3));
}

TEST_F(TeskStyleFontTest, StyleFontsCarryTheirAuxiliaryIds)
{
    // The window's fonts 0-19 are the style elements' base fonts.
    for (int element = 0; element < 20; ++element)
        ASSERT_EQ(model.KilnerSetFontEntry(wnd, element, 0, "Arial", 10, 0, 0, 0xFFFFFF, 0, element, 1, 0, 0, 0),
                  element);
    const int plain = TeskStyleFonts::GetStyleFont(context, 1, 0, 0, 0xFFFFFF, 0, 0, 0, nullptr,
                                                   context->charSet, 0);
    // With nothing added to the element, its base font is returned and no new one is made.
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(TeskStyleFonts::GetStyleFont(context, 1, 0, 0, 0xFFFFFF, 0, 0, 0, "", context->charSet, 0), plain);

    const struct
    {
        int extraStyle;
        KilnerColor text;
        int derived;
        // The auxiliary id tells the kind of font: the element's number for an ordinary one, 20
        // more for a hyperlink, 40 more for a derived one. A font that is both counts as a
        // hyperlink, so the last case gives 21 and not 41 or 61.
        int auxiliaryId;
    } cases[] = {{0, 0x0000FF, 0, 1}, {0x4000, 0, 0, 21}, {0, 0, 1, 41}, {0x4000, 0, 1, 21}};
    for (const auto& c : cases) {
        const int id = TeskStyleFonts::GetStyleFont(context, 1, c.extraStyle, c.text, 0xFFFFFF, c.derived, 0, 0,
                                                    nullptr, context->charSet, 0);
        EXPECT_GT(id, 19);
        const ZKilnerDocumentModel::Call* call = LastFontEntry();
        ASSERT_NE(call, nullptr);
        // index, create, points, style, text, background, reserved, auxiliary id, ...
        EXPECT_EQ(call->args.at(7), c.auxiliaryId);
        EXPECT_EQ(call->args.at(3), context->styleFonts[1].style | c.extraStyle);
        if (c.text) {
            KilnerColor text = 0, background = 0;
            model.KilnerGetFontColors(wnd, id, &text, &background);
            EXPECT_EQ(text, c.text);
        }
    }
    // A size code makes a font of the size's points.
    const int large = TeskStyleFonts::GetStyleFont(context, 0, 0, 0, 0xFFFFFF, 0, 107, 0, nullptr,
                                                   context->charSet, 0);
    char typeface[32] = {};
    int points = 0;
    model.KilnerGetFontInfo(wnd, large, typeface, &points);
    EXPECT_EQ(points, 36);
    // Element 20 is one past the table; the result is 0, which is also the id of the body's font.
    EXPECT_EQ(TeskStyleFonts::GetStyleFont(context, 20, 0, 0, 0xFFFFFF, 0, 0, 0, nullptr, 0, 0), 0);
}

} // namespace
