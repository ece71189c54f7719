/*
 * Runs the text helpers over tables of literal inputs and compares each result with the text
 * expected for it. ConvertHtmlFontSizesToPixels edits its string in place, while
 * SanitiseIdentifier appends to an output string and returns whether it dropped a character. The
 * last test covers byte sizes and the search for digits.
 */
#include "Foundation/Bytes/TextHelpers.h"

#include <gtest/gtest.h>

namespace {

TEST(ConvertHtmlFontSizesToPixels, ConvertsPointSizesForTheScreen)
{
    // Pixels are points * dpi / 72, so 9pt at 120 dpi gives 15px. At 72 dpi the text stays as it
    // was, unit included.
    struct Case
    {
        QString in;
        int dpi;
        QString expected;
    } cases[] = {
        {"font-size:12pt;", 96, "font-size:16px;"},
        {"font-size:7.5pt;", 96, "font-size:10px;"},
        {"font-size:pt;", 96, "font-size:0px;"},
        {"font-size:.5pt;", 144, "font-size:1px;"},
        {"font-size:12pt;", 72, "font-size:12pt;"},
        {"font-size: 12pt;", 96, "font-size: 12pt;"},
        {"QLabel{font-size:9pt; color:red} QSpinBox{font-size:18pt;}", 120,
         "QLabel{font-size:15px; color:red} QSpinBox{font-size:30px;}"},
        {"font-size:99999999999999999999pt;", 96, "font-size:2147483647px;"},
        {"FONT-SIZE:12pt;", 96, "FONT-SIZE:12pt;"},
    };
    for (const Case& c : cases) {
        QString sheet = c.in;
        ConvertHtmlFontSizesToPixels(sheet, c.dpi);
        EXPECT_EQ(sheet, c.expected) << c.in.toStdString() << " @" << c.dpi;
    }
}

TEST(SanitiseIdentifier, KeepsOnlyIdentifierCharacters)
{
    // An underscore or digit is dropped at the front but kept further on.
    struct Case
    {
        QString in;
        QString expected;
        bool dropped;
    } cases[] = {
        {"1abc d", "abcd", true},
        {QStringLiteral("x\u2081.y"), QStringLiteral("x\u2081.y"), false},
        {QStringLiteral("\u03B1_2\u1D62"), QStringLiteral("\u03B1_2\u1D62"), false},
        {"_x", "x", true},
        {"a-b+c", "abc", true},
        {"", "", false},
        {QStringLiteral("\u0661a"), "a", true}, // a digit, even an Arabic-Indic one, cannot lead
    };
    for (const Case& c : cases) {
        // The prefix proves that the result is appended.
        QString out = QStringLiteral("pre:");
        EXPECT_EQ(SanitiseIdentifier(c.in, out), c.dropped) << c.in.toStdString();
        EXPECT_EQ(out, QStringLiteral("pre:") + c.expected) << c.in.toStdString();
    }
}

TEST(TextHelpers, ByteSizeAndDigits)
{
    EXPECT_EQ(TextByteSize(QString()), 0);
    // The emoji takes two UTF-16 units: four units of two bytes make 8.
    EXPECT_EQ(TextByteSize(QStringLiteral("ab\U0001F600")), 8);
    EXPECT_TRUE(ContainsDigit("Run 3"));
    EXPECT_FALSE(ContainsDigit("Run"));
    EXPECT_FALSE(ContainsDigit(QStringLiteral("\u0663"))); // only 0-9 count
}

} // namespace
