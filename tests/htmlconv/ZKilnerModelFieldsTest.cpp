/*
 * Tests fonts that carry a field and the refusal of field calls on a window that is no editor. A
 * field font is derived from an existing font id, a number and a text.
 */
#include "KilnerModelAreaFixture.h"

#include <vector>

namespace {

// The field and link operations, reached through the field interface alone where a test shows dispatch.
using ModelFields = KilnerModelAreaTest<IKilnerFields>;

TEST_F(ModelFields, AFontWithAFieldIsFoundByValue)
{
    const int plain = Font("Arial", 10);
    // Field text is passed in 16-bit units without a length, so the closing 0 is needed.
    const std::uint16_t source[] = {'a', '.', 'g', 'i', 'f', 0};
    const std::uint16_t other[] = {'b', 0};
    const int field = model.KilnerFontIdWithField(wnd, plain, 20, source);
    EXPECT_NE(field, plain);
    // The same base, number and text find the font made before; another text makes another font.
    EXPECT_EQ(model.KilnerFontIdWithField(wnd, plain, 20, source), field);
    EXPECT_NE(model.KilnerFontIdWithField(wnd, plain, 20, other), field);
    EXPECT_EQ(model.Fonts(wnd)->At(field)->fieldData, QStringLiteral("a.gif"));
    // There is no font 999 to derive from, so nothing is made.
    EXPECT_EQ(model.KilnerFontIdWithField(wnd, 999, 20, source), -1);
}

TEST_F(ModelFields, FieldOperationsAreRecordedAndRefusedForAWindowThatIsNoEditor)
{
    const std::uint16_t data[] = {'x', 0};
    std::uint16_t buffer[8] = {};
    char text[8] = {};
    ExpectRecordedAndRefused(
        "KilnerFontIdWithField", [&](KilnerWnd w) { return area.KilnerFontIdWithField(w, 0, 14, data); }, -1);
    ExpectRecordedAndRefused("KilnerGetFieldTextW",
                             [&](KilnerWnd w) { return area.KilnerGetFieldTextW(w, 0, buffer, 8); });
    ExpectRecordedAndRefused("KilnerGetFieldData",
                             [&](KilnerWnd w) { return area.KilnerGetFieldData(w, 0, text, 8); });
}

} // namespace
