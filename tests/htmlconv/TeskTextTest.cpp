/*
 * Checks the byte and wide-character string helpers, then the code page conversions. Each case
 * hands a literal or a local buffer to one routine and compares what comes back, so the tests need
 * no window or library set-up and share no state. The edge cases carry most of the weight: empty
 * and null input, the terminator, and bytes above 127.
 */
#include "TeskText.h"
#include "TeskCodePage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(TeskText, TrimmingRemovesSpacesOnlyAndFindingAnswersPositions)
{
    struct Case
    {
        const char* text;
        const char* both;
    };
    // A tab is not a blank here: "x\t" comes back whole, and " \tq" loses its space but keeps the
    // tab.
    const Case cases[] = {{"  a b  ", "a b"}, {"x\t", "x\t"}, {"   ", ""}, {"", ""}, {" \tq", "\tq"}};
    for (const Case& c : cases) {
        char buffer[32];
        std::strcpy(buffer, c.text);
        EXPECT_STREQ(TeskText::TrimBlanks(buffer), c.both) << '"' << c.text << '"';
    }
    char lead[3000];
    std::memset(lead, ' ', 2500);
    std::strcpy(lead + 2500, "end");
    EXPECT_STREQ(TeskText::TrimLeadingBlanks(lead), "end") << "longer than 2000 characters";

    EXPECT_EQ(TeskText::FindChar("a=b", '='), 1);
    EXPECT_EQ(TeskText::FindChar("ab", 'z'), -1);
    // Unlike strchr, a search for the terminator finds nothing, so a zero character gives -1 and
    // not position 2.
    EXPECT_EQ(TeskText::FindChar("ab", '\0'), -1);
    char mixed[] = "aZ\xC4q";
    EXPECT_STREQ(TeskText::ToUpperAscii(mixed), "AZ\xC4Q");
    EXPECT_STREQ(TeskText::ToLowerAscii(mixed), "az\xC4q");
    char grown[8] = "ab";
    EXPECT_STREQ(TeskText::AppendChar(grown, 'c'), "abc");
}

TEST(TeskText, WideRoutinesCompareUnsignedAndFindWholePatterns)
{
    const std::uint16_t ab[] = {'a', 'b', 0};
    const std::uint16_t ac[] = {'a', 'c', 0};
    // 0xE000 would be negative as a signed 16-bit number and would then sort before 'a'.
    const std::uint16_t high[] = {0xE000, 0};
    EXPECT_EQ(TeskText::CompareWide(ab, ac, 2), -1);
    EXPECT_EQ(TeskText::CompareWide(ac, ab, 2), 1);
    EXPECT_EQ(TeskText::CompareWide(ab, ac, 1), 0);
    EXPECT_EQ(TeskText::CompareWide(high, ab, 1), 1) << "unsigned";

    const std::uint16_t text[] = {'x', 'a', 'b', 'a', 'c', 0};
    EXPECT_EQ(TeskText::FindWide(text, ac), 3);
    // The pattern runs one unit past the end of the text, so a match cut short by the terminator
    // must not count.
    const std::uint16_t longer[] = {'x', 'a', 'b', 'a', 'c', 'd', 0};
    EXPECT_EQ(TeskText::FindWide(text, longer), -1);
    EXPECT_EQ(TeskText::FindWide(ab, text), -1);

    std::uint16_t word[] = {'s', 0x00E9, 0x03C3, '1', 0, 0};
    TeskText::UpperWide(word);
    EXPECT_EQ(word[0], 'S');
    EXPECT_EQ(word[1], 0x00C9);
    EXPECT_EQ(word[2], 0x03A3);
    EXPECT_EQ(word[3], '1');
    TeskText::AppendWideChar(word, 'z');
    EXPECT_EQ(word[4], 'z');
    EXPECT_EQ(word[5], 0);
}

TEST(TeskText, CopyOutAlwaysTerminatesWithinTheBuffer)
{
    char buffer[6];
    std::memset(buffer, 'x', sizeof buffer);
    // A size of 4 leaves room for three characters and the zero; buffer[4], just past that size,
    // must keep its 'x'.
    EXPECT_EQ(TeskText::CopyOut(buffer, 4, "abcdef"), 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], 'x');
    EXPECT_EQ(TeskText::CopyOut(buffer, 6, nullptr), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(TeskText::CopyOut(nullptr, 6, "a"), 0);
    EXPECT_EQ(TeskText::CopyOut(buffer, 0, "a"), 0);
}

TEST(TeskCodePage, TheLibrarysTextIsWindows1252AndFontsChooseTheirOwn)
{
    EXPECT_EQ(TeskCodePage::ToUnicode("\x80\x93"), QString::fromUtf16(u"\u20AC\u201C"));
    EXPECT_EQ(TeskCodePage::FromUnicode(QString::fromUtf16(u"\u20AC")), QByteArray("\x80"));
    EXPECT_EQ(TeskCodePage::ToUnicode("\xC1", 161), QString::fromUtf16(u"\u0391")) << "Greek";
    EXPECT_EQ(TeskCodePage::ToUnicode("\xC0", 204), QString::fromUtf16(u"\u0410")) << "Cyrillic";
    // A character with no place in Windows-1252 becomes a question mark.
    EXPECT_EQ(TeskCodePage::FromUnicode(QString::fromUtf16(u"\u4E2D")), QByteArray("?"));
    EXPECT_EQ(TeskCodePage::ForCharSet(1), TeskCodePage::Library());
}

} // namespace
