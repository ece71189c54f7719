// The text operations on an assignment before it is scanned.
#include "Calculator/Parsing/CalcAssignmentText.h"
#include "Calculator/Tree/CalcSymbolTable.h"

#include <gtest/gtest.h>

namespace {

using namespace CalcAssignmentText;

// Positions count bytes, and -1 means that nothing is assigned. An "=" that is part of "<=", ">=",
// "==" or a longer run is passed over, and so is one inside quotes or brackets: in "x <= 1 = y"
// the sign at 3 is skipped and the one at 7 is found.
TEST(AssignmentText, OnlyALoneEqualsSignAssigns)
{
    const struct
    {
        const char* text;
        int position;
    } cases[] = {
        {"y = 2", 2},     {"y=2", 1},         {"1 <= 2", -1},    {"x >= 1", -1},
        {"a == b", -1},   {"a <> b", -1},     {"y = x <= 1", 2}, {"x <= 1 = y", 7},
        {"\"a b\"=1", 5}, {"\"a=b\" = 1", 6}, {"[a=b] + 1", -1}, {"=3", 0},
        {"", -1},         {"a ===b", -1},     {"\"x\"==1", -1},  {"p = q == r", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindAssignmentSign(c.text), c.position) << c.text;
}

// Class 0 can stand as it is, class 1 needs quotes (a blank, a leading digit, a function name),
// and class 2 holds an operator character.
TEST(AssignmentText, NamesAreClassifiedByHowTheyMustBeWritten)
{
    CalcSymbolTable functions;
    // Only "sin" enters this table, so "SIN" gets 1 because case is ignored, while "cos" stays an
    // ordinary name with 0.
    functions.Lookup("sin", true);
    const struct
    {
        const char* name;
        int cls;
    } cases[] = {
        {"x", 0},         {"\"a b\"", 0}, {"a b", 1}, {"2x", 1},       {"sin", 1}, {"SIN", 1},
        {"x\xC2\xB2", 1}, {"a+b", 2},     {"a<b", 2}, {"\xCE\xB1", 0}, {"a=b", 2}, {"cos", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyName(c.name, &functions), c.cls) << c.name;
    // Without a table the built-in names count.
    EXPECT_EQ(ClassifyName("cos", nullptr), 1);
}

TEST(AssignmentText, SplitTrimsAndRebuilds)
{
    // The no-break space takes two bytes, 16 and 17, which puts the sign at 18.
    const QByteArray text(" Position Score \xC2\xA0= 1");
    const Split split = SplitAssignment(text, nullptr);
    ASSERT_EQ(split.signPosition, 18);
    EXPECT_TRUE(split.trimmed);
    EXPECT_EQ(text.mid(split.nameBegin, split.nameEnd - split.nameBegin), QByteArray("Position Score"));
    EXPECT_EQ(split.nameClass, 1);
    // The blanks around the name are dropped but the one after "=" stays; the final true adds the
    // line break.
    EXPECT_EQ(QuoteAssignedName(text, split.signPosition, split.nameBegin, split.nameEnd, true),
              QByteArray("\"Position Score\"= 1\n"));
    EXPECT_EQ(RebuildAssignment(text, split.signPosition, split.nameBegin, split.nameEnd, false),
              QByteArray("Position Score= 1"));
    EXPECT_EQ(QuoteAssignedName(text, 0, 0, 0, false), text);

    int begin = -1;
    int end = -1;
    EXPECT_FALSE(TrimSpan("abc", 3, begin, end));
    // A span of blanks alone shrinks to an empty one, so begin and end meet.
    EXPECT_TRUE(TrimSpan("   ", 3, begin, end));
    EXPECT_EQ(begin, end);
    EXPECT_TRUE(HasUnderscore("a_b"));
    EXPECT_EQ(SplitAssignment("x + 1", nullptr).signPosition, -1);
    EXPECT_EQ(SplitAssignment("x + 1", nullptr).nameClass, 0);
}

} // namespace
