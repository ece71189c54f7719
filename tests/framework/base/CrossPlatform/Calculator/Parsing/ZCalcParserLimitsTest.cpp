// Texts far beyond what a user types: deep nesting, long sums, long lines and
// noise end in a tree or a failed parse, never in a crash or a stack overflow.
#include "Calculator/Parsing/CalcNodeWhitespace.h"
#include "framework/base/CrossPlatform/Calculator/CalcParserFixture.h"

#include <gtest/gtest.h>

#include <random>

using namespace calctest;

namespace {

// None of the parentheses is closed, and the error marks the outermost one at column 0, not the
// last one opened.
TEST(ParserLimits, HundredThousandOpenParenthesesAreASyntaxError)
{
    ParserFixture fixture;
    fixture.ParseText(QByteArray(100000, '(') + "1");
    EXPECT_EQ(fixture.Status(), 34);
    EXPECT_EQ(fixture.parser.GetErrorSpan().beginColumn, 0);
}

// Each pair of parentheses keeps a node of its own, so the tree is as deep as the text is nested.
TEST(ParserLimits, DeeplyNestedBalancedParenthesesMakeADeepTree)
{
    ParserFixture fixture;
    const int depth = 100000;
    const CalcNode* root = fixture.ParseText(QByteArray(depth, '(') + "x" + QByteArray(depth, ')'));
    ASSERT_TRUE(fixture.Accepted());
    int levels = 0;
    // The walk is a loop because a recursive one would itself need 100000 stack frames. It stops
    // at the node for "x", the first that is not of type Parentheses.
    for (const CalcNode* node = root; node->type == CalcNodeType::Parentheses; node = node->left.node)
        ++levels;
    EXPECT_EQ(levels, depth);
}

// Sums group to the left, so each Add holds the rest of the sum in its left child and a single 1
// on its right. A million terms need 999999 additions, all on one left-hand path.
TEST(ParserLimits, MillionTermSumParses)
{
    ParserFixture fixture;
    const int terms = 1000000;
    QByteArray text;
    text.reserve(terms * 2);
    text += '1';
    for (int i = 1; i < terms; ++i)
        text += "+1";
    const CalcNode* root = fixture.ParseText(text);
    ASSERT_EQ(fixture.Status(), 0);
    int additions = 0;
    for (const CalcNode* node = root; node->type == CalcNodeType::Add; node = node->left.node)
        ++additions;
    EXPECT_EQ(additions, terms - 1);
}

TEST(ParserLimits, LongLinesAndMarkersAnywhere)
{
    ParserFixture fixture;
    QByteArray line;
    for (int i = 0; i < 20000; ++i)
        line += "ab*";
    line += "1";
    fixture.ParseText(line);
    // "ab" is not defined, so the status may be 1; Accepted() allows that where a comparison with
    // 0 would not.
    EXPECT_TRUE(fixture.Accepted());

    for (const char* text : {"@@@", "1 + @@@ 2", "@@@ a @@@ + 1", "@@@@@@@@@", "x = @@@"}) {
        fixture.ParseText(text);
        // A failed parse still leaves an expression object behind, so callers can ask for it
        // without checking the status first.
        EXPECT_NE(fixture.parser.GetCurrentExpression(), nullptr) << text;
        EXPECT_NE(fixture.Status(), 0) << text;
    }
}

// Seeded noise from the language's own alphabet and from arbitrary bytes.
TEST(ParserLimits, NoiseEndsInAnExpression)
{
    const char* const pieces[] = {"x",        "1",
                                  "(",        ")",
                                  "+",        "-",
                                  "*",        "/",
                                  "^",        "=",
                                  "{",        "}",
                                  ";",        ",",
                                  "..",       "[a]",
                                  "[",        "]",
                                  "\"",       " ",
                                  "\xCF\x80", "\xE2\x88\x9E",
                                  "\xC2\xB2", "sin",
                                  "\xC2\xB0", "\xE2\x84\x9D",
                                  "<=",       "@@@",
                                  "\xFF",     "\n"};
    // The fixed seed repeats the same texts on each run, so a failing round can be reproduced. One
    // fixture serves all rounds, which also shows up state left over from an earlier text.
    std::mt19937 random(2024);
    ParserFixture fixture;
    for (int round = 0; round < 3000; ++round) {
        QByteArray text;
        // Lengths run from 0 to 23 pieces, so empty texts occur too.
        const int length = int(random() % 24);
        for (int i = 0; i < length; ++i)
            text += pieces[random() % (sizeof(pieces) / sizeof(pieces[0]))];
        fixture.parser.SetDecimalComma(round % 2 == 1);
        fixture.ParseText(text);
        ASSERT_NE(fixture.parser.GetCurrentExpression(), nullptr) << text.toStdString();
        const CalcErrorSpan span = fixture.parser.GetErrorSpan();
        // Statuses 0 and 1 are accepted texts and have no error to mark. The empty text fails with
        // 4 but has no characters a span could cover.
        if (fixture.Status() > 1 && !text.isEmpty()) {
            EXPECT_GE(span.beginColumn, 0) << text.toStdString();
            EXPECT_LE(span.beginColumn, span.endColumn) << text.toStdString();
        }
    }
}

} // namespace
