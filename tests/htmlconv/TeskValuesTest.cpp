/*
 * Checks how attribute text, style properties and lengths are taken apart. The first two tests
 * pass plain strings and need no context. The length test does need one, because pixels depend on
 * its resolution and em units on a font size, so it runs on the library fixture with an
 * initialised window. Lengths come back in twips, 1440 to the inch and 20 to the point.
 */
#include "HtmlData.h"
#include "TeskValues.h"
#include "TeskTestFixture.h"
#include "tesk.h"

#include <cstring>

namespace {

// An unquoted value ends at a blank, while a quoted one keeps its blanks and, in a style, its
// semicolons. An attribute without a value counts as found with empty text, but a style property
// without one counts as not found. A style value comes back in lower case when the page writes the
// name as "style", and as written for "STYLE".
TEST(TeskNamedValues, AttributesAndStyleProperties)
{
    const struct
    {
        const char* text;
        const char* name;
        bool css;
        int found;
        const char* value;
    } cases[] = {
        {"value=a b", "value", false, 1, "a"},
        {"value=\"a b\" x=1", "value", false, 1, "a b"},
        {"value='a b'", "VALUE", false, 1, "a b"},
        {"checked name=x", "checked", false, 1, ""},
        {"checked name=x", "name", false, 1, "x"},
        {"a = 5", "a", false, 1, "5"},
        {"href=x", "src", false, 0, ""},
        {"style=\"Color: RED\"", "style", false, 1, "color: red"},
        {"STYLE=\"Color: RED\"", "style", false, 1, "Color: RED"},
        {"color: red; margin-left : 2em;", "margin-left", true, 1, "2em"},
        {"font-family: 'a;b'; x: 1", "font-family", true, 1, "a;b"},
        {"color: ;", "color", true, 0, ""},
        {"color", "color", true, 0, ""},
    };
    for (const auto& c : cases) {
        // The buffer starts with junk so that a lookup that finds nothing is seen to empty it.
        char value[TeskValues::ValueSize] = "junk";
        const int found = c.css ? TeskValues::GetCssProperty(nullptr, c.text, c.name, value)
                                : TeskValues::GetHtmlAttribute(nullptr, c.text, c.name, value);
        EXPECT_EQ(found, c.found) << c.text << " / " << c.name;
        EXPECT_STREQ(value, c.value) << c.text << " / " << c.name;
    }
}

TEST(TeskNamedValues, EachCallConsumesOneNameAndItsValue)
{
    const char* text = " a=1; b ;c=\"x y\"";
    char name[TeskValues::ValueSize];
    char value[TeskValues::ValueSize];
    // The result is the number of characters consumed, not a position in the whole text, so the
    // caller adds it up and passes text + position next time. With '=' as the separator a
    // semicolon does not end an unquoted value, hence "1;", yet one standing before a name is
    // skipped.
    int position = TeskValues::NextNamedValue(text, name, value, '=', 0);
    EXPECT_STREQ(name, "a");
    EXPECT_STREQ(value, "1;");
    position += TeskValues::NextNamedValue(text + position, name, value, '=', 0);
    EXPECT_STREQ(name, "b");
    EXPECT_STREQ(value, "");
    position += TeskValues::NextNamedValue(text + position, name, value, '=', 0);
    EXPECT_STREQ(name, "c");
    EXPECT_STREQ(value, "x y");
    EXPECT_EQ(position, int(std::strlen(text)));
    EXPECT_EQ(TeskValues::NextNamedValue(text + position, name, value, '=', 0), 0);
    // Text holding nothing but separators gives 0, the same answer as the end of the text, so a
    // loop can stop on 0.
    EXPECT_EQ(TeskValues::NextNamedValue(" ;\t", name, value, '=', 0), 0);
}

using TeskLengths = TeskTest;

TEST_F(TeskLengths, UnitsConvertToTwips)
{
    const KilnerWnd wnd = NewWindow();
    ASSERT_EQ(TeskInitialize(wnd, NewWindow()), 1);
    TeskContext* context = Context(wnd);
    // The two resolutions differ so that a mixed-up axis shows: 7 pixels are 7 × 1440 / 96 = 105
    // twips across and 7 × 1440 / 120 = 84 down.
    context->dpiX = 96;
    context->dpiY = 120;
    context->styleFonts[0].points = 10;
    HtmlData data;
    data.groups[0].pointSize = 12;

    // A percentage comes back negated, and 0% as -1, which keeps it apart from the 0 given for
    // "none" or empty text. The sign alone does not mark a percentage, since -2pt is -40; the
    // percent flag does.
    const struct
    {
        const char* text;
        bool horizontal;
        int twips;
        int percent;
    } cases[] = {
        {"12pt", true, 240, 0},
        {"1in", true, 1440, 0},
        {"1.5IN", true, 2160, 0},
        {"50%", true, -50, 1},
        {"0%", true, -1, 1},
        {"7", true, 105, 0},
        {"7", false, 84, 0},
        {"7px", true, 105, 0},
        {"2pi", true, 480, 0},
        // Metric lengths round to the nearest twip (566.9): what the writer
        // writes as 2.38mm (135 twips) reads back as 135.
        {"10mm", true, 567, 0},
        {"1cm", true, 567, 0},
        {"2.38mm", true, 135, 0},
        {"2em", true, 480, 0},   // 2 × 12 points
        {"4ex", true, 240, 0},
        {"width: 3pt", true, 60, 0},
        {"-2pt", true, -40, 0},
        {"none", true, 0, 0},
        {"", true, 0, 0},
    };
    for (const auto& c : cases) {
        // Starting at -1 shows that the flag is also written, as 0, for lengths that are no
        // percentage.
        int percent = -1;
        EXPECT_EQ(TeskValues::ParseLength(context, &data, c.text, c.horizontal, true, &percent), c.twips) << c.text;
        EXPECT_EQ(percent, c.percent) << c.text;
    }

    // The em flag keeps an em length at 240 twips per unit.
    int em = 0;
    EXPECT_EQ(TeskValues::ParseLengthEx(context, &data, "2em", true, true, nullptr, &em), 480);
    EXPECT_EQ(em, 1);
    // Without a group size, or without page data at all, the 10 points of style font 0 are used: 2
    // × 10 × 20 = 400 and 3 × 10 × 20 = 600.
    data.groups[0].pointSize = 0;
    EXPECT_EQ(TeskValues::ParseLength(context, &data, "2em", true, true, nullptr), 400);
    EXPECT_EQ(TeskValues::ParseLength(context, nullptr, "3em", true, true, nullptr), 600);
    // Without percentages allowed, "50%" is pixels.
    EXPECT_EQ(TeskValues::ParseLength(context, &data, "50%", true, false, nullptr), 750);
    // Far too large a number stays within range.
    EXPECT_GT(TeskValues::ParseLength(context, &data, "99999999999999in", true, true, nullptr), 0);
}

} // namespace
