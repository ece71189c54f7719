/*
 * Pins down the fixed lookup tables behind the HTML converter: character references, character set
 * names, font sizes and style names. Lookups are tried in both directions where both exist, along
 * with null, empty and out-of-range input. The font size table is the one that can be changed at
 * run time, and it is shared by the whole process, so its test resets it before and after.
 */
#include "TeskTables.h"
#include "tesk.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

TEST(TeskTables, TheEntityTableHoldsHtmlsReferencesButTheFiveBasicOnes)
{
    ASSERT_EQ(TeskTables::EntityCount(), 247);
    struct Case
    {
        const char* name;
        int codePoint;
    };
    // Names are matched with regard to case: Alpha and alpha are different letters, and ALPHA is
    // none. References left out of the table, such as amp and nbsp, give -1 just like unknown
    // names.
    const Case cases[] = {{"Alpha", 913}, {"alpha", 945},  {"ALPHA", -1},  {"iexcl", 161},  {"yuml", 255},
                          {"OElig", 338}, {"diams", 9830}, {"euro", 8364}, {"zwj", 8205},   {"nbsp", -1},
                          {"amp", -1},    {"lt", -1},      {"", -1},       {"sigmaf", 962}, {"image", 8465}};
    for (const Case& c : cases)
        EXPECT_EQ(TeskTables::EntityCodePoint(c.name), c.codePoint) << c.name;
    EXPECT_EQ(TeskTables::EntityCodePoint(nullptr), -1);
    EXPECT_STREQ(TeskTables::EntityName(8205), "zwj");
    EXPECT_STREQ(TeskTables::EntityName(233), "eacute");
    // The letter A has no reference, which is reported as null and not as an empty name.
    EXPECT_EQ(TeskTables::EntityName(65), nullptr);
}

TEST(TeskTables, EntitiesRunInCodePointOrderWithTheSpacesAndJoinersLast)
{
    QSet<QByteArray> names;
    for (int i = 0; i < TeskTables::EntityCount(); ++i)
        names.insert(TeskTables::EntityAt(i).name);
    EXPECT_EQ(names.size(), 247) << "no name twice";
    EXPECT_STREQ(TeskTables::EntityAt(0).name, "iexcl");
    // The references for 161 to 255 fill indexes 0 to 94 without a gap, which puts the first one
    // beyond them at 95.
    EXPECT_STREQ(TeskTables::EntityAt(95).name, "OElig");
    // Only the first 242 entries are sorted. The last five have code points around 8200, below the
    // 9830 of diams before them, so a binary search over the whole table would go wrong.
    for (int i = 1; i < 242; ++i)
        EXPECT_LT(TeskTables::EntityAt(i - 1).codePoint, TeskTables::EntityAt(i).codePoint) << i;
    EXPECT_STREQ(TeskTables::EntityAt(241).name, "diams");
    const char* tail[] = {"ensp", "emsp", "thinsp", "zwnj", "zwj"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(TeskTables::EntityAt(242 + i).name, tail[i]);
}

TEST(TeskTables, CharacterSetNamesMapBothWays)
{
    struct Case
    {
        const char* name;
        int charSet;
    };
    // Several names can share one value, and names without a set of their own give 1, as do the
    // empty name and null.
    const Case byName[] = {{"windows-1253", 161}, {"ISO-8859-2", 238}, {"iso-2022-kr", 129},
                           {"koi8-r", 204},       {"utf-8", 1},        {"", 1}};
    for (const Case& c : byName)
        EXPECT_EQ(TeskTables::CharSetForName(c.name), c.charSet) << c.name;
    EXPECT_EQ(TeskTables::CharSetForName(nullptr), 1);
    ASSERT_EQ(TeskTables::CharSetCount(), 18);

    // The way back yields a single name per value: 129 was reached from iso-2022-kr above but
    // returns euc-kr. The value 1 has no name.
    const Case byValue[] = {{"windows-1252", 0},   {"windows-1253", 161}, {"windows-1250", 238},
                            {"windows-1251", 204}, {"windows-1254", 162}, {"windows-1257", 186},
                            {"big5", 136},         {"gb2312", 134},       {"euc-kr", 129}};
    for (const Case& c : byValue)
        EXPECT_STREQ(TeskTables::NameForCharSet(c.charSet), c.name) << c.charSet;
    EXPECT_EQ(TeskTables::NameForCharSet(1), nullptr);
}

TEST(TeskTables, TheFontSizeTableTakesOnlyStrictlyRisingSizes)
{
    TeskTables::ResetFontSizes();
    const int initial[] = {8, 10, 11, 14, 17, 24, 36};
    // Sizes count from 1 to 7 as in HTML, and anything outside gives 0.
    for (int size = 1; size <= 7; ++size)
        EXPECT_EQ(TeskTables::FontSize(size), initial[size - 1]);
    EXPECT_EQ(TeskTables::FontSize(0), 0);
    EXPECT_EQ(TeskTables::FontSize(8), 0);

    // The first table is refused for two equal neighbours (10, 10), the second because its last
    // size falls from 24 to 20.
    EXPECT_EQ(TeskSetFontSizeTbl(8, 10, 10, 14, 17, 24, 36), 0);
    EXPECT_EQ(TeskSetFontSizeTbl(9, 10, 11, 14, 17, 24, 20), 0);
    // The first refused table had 10 in this place, so a partial copy would show.
    EXPECT_EQ(TeskTables::FontSize(3), 11) << "a refused table changes nothing";
    EXPECT_EQ(TeskSetFontSizeTbl(6, 7, 9, 12, 16, 20, 30), 1);
    EXPECT_EQ(TeskTables::FontSize(1), 6);
    EXPECT_EQ(TeskTables::FontSize(7), 30);
    // Puts the initial sizes back for whatever runs later in the same process.
    TeskTables::ResetFontSizes();
}

TEST(TeskTables, TwentyStyleNames)
{
    EXPECT_STREQ(TeskTables::StyleName(0), "Body Text");
    EXPECT_STREQ(TeskTables::StyleName(7), "Header 7");
    EXPECT_STREQ(TeskTables::StyleName(12), "Preformatted Text");
    EXPECT_STREQ(TeskTables::StyleName(19), "Typewriter Style");
    // Valid indexes are 0 to 19; either side of them gives null.
    EXPECT_EQ(TeskTables::StyleName(20), nullptr);
    EXPECT_EQ(TeskTables::StyleName(-1), nullptr);
}

} // namespace
