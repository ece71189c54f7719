// The parser front end: texts to trees with the grammar's precedence, and failed
// texts to the precise status and span the diagnosis finds.
#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Tree/CalcNodeWalks.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "framework/base/CrossPlatform/Calculator/CalcParserFixture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

using namespace calctest;

namespace {

// The status of a text whose tree is checked: valid, or valid with names
// that are not defined yet.
constexpr int kAccepted = -1;

// One row of the tables below: a text and what parsing it must give. The sentinel values switch
// off the checks a row has no use for.
struct ParseCase
{
    const char* text;
    int status;       // kAccepted: 0 or 1
    // Trees are written operator first: "2 x + 1" becomes "(+ (i* 2 x) 1)". There "i*" is a
    // product without a sign, "s^" a power from a superscript, "_" a missing argument and "bad="
    // an assignment whose right side failed and is kept as text.
    std::string tree; // empty: not compared
    // Columns are byte offsets from 0 and the end is exclusive: the open parenthesis of "2*(3" is
    // 2 to 3, and the unclosed "[abc" of "1 + [abc" is 4 to 8.
    int spanBegin;    // -1: not compared
    int spanEnd;
};

// GoogleTest prints a parameter with this operator when a row fails; without it the message would
// show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const ParseCase& c)
{
    return out << '"' << c.text << '"';
}

// GoogleTest builds a new object for each row, so names that one text brings into the scopes
// cannot change the status of the next.
class ParseTable : public ::testing::TestWithParam<ParseCase>
{
protected:
    ParserFixture fixture;
};

// Runs once for each row of each suite instantiated below. The suites differ only in what their
// rows are about, so a new case needs a row and no code.
TEST_P(ParseTable, TextGivesStatusSpanAndTree)
{
    const ParseCase& c = GetParam();
    fixture.ParseText(QByteArray(c.text));
    // A row with kAccepted passes with 0 or 1, because most names in the tables have no
    // definition. Rows that expect a failure name the exact status.
    if (c.status == kAccepted)
        EXPECT_TRUE(fixture.Accepted()) << fixture.Status();
    else
        EXPECT_EQ(fixture.Status(), c.status);
    // Failed texts can have a tree as well: "2*(3" leaves a single leaf with the whole text in
    // quotes.
    if (!c.tree.empty()) {
        EXPECT_EQ(fixture.Tree(), c.tree);
    }
    // Only the begin decides whether the span is compared, so the 0 given as end beside a begin of
    // -1 has no meaning.
    if (c.spanBegin >= 0) {
        EXPECT_EQ(fixture.parser.GetErrorSpan().beginColumn, c.spanBegin);
        EXPECT_EQ(fixture.parser.GetErrorSpan().endColumn, c.spanEnd);
    }
}

// The precedence and associativity of the language.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ParseTable,
    ::testing::Values(
        ParseCase{"a-b-c", kAccepted, "(- (- a b) c)", -1, 0},
        ParseCase{"a+b>c", kAccepted, "(> (+ a b) c)", -1, 0},
        ParseCase{"a*b/c", kAccepted, "(* a (/ b c))", -1, 0},
        ParseCase{"a/b*c", kAccepted, "(* (/ a b) c)", -1, 0},
        ParseCase{"a/b/c", kAccepted, "(/ (/ a b) c)", -1, 0},
        ParseCase{"2 x + 1", kAccepted, "(+ (i* 2 x) 1)", -1, 0},
        ParseCase{"a b c", kAccepted, "(i* a (i* b c))", -1, 0}, ParseCase{"a^b^c", 3, "", -1, 0},
        ParseCase{"-2^2", kAccepted, "(neg (^ 2 2))", -1, 0},
        ParseCase{"-a*b", kAccepted, "(neg (* a b))", -1, 0}, ParseCase{"-2*x", kAccepted, "(* -2 x)", -1, 0},
        ParseCase{"-2 + x", kAccepted, "(+ -2 x)", -1, 0}, ParseCase{"-0", kAccepted, "(neg 0)", -1, 0},
        ParseCase{"+5", 3, "", -1, 0}, ParseCase{"x^2 y", kAccepted, "(* (^ x 2) y)", -1, 0},
        ParseCase{"2 x^2", kAccepted, "(i* 2 (^ x 2))", -1, 0},
        ParseCase{"x\xC2\xB2y", kAccepted, "(i* (s^ x 2) y)", -1, 0},
        ParseCase{"a / b c", kAccepted, "(* (/ a b) c)", -1, 0},
        ParseCase{"(a)(b)", kAccepted, "(i* (paren a) (paren b))", -1, 0},
        ParseCase{"-a + b", kAccepted, "(+ (neg a) b)", -1, 0},
        ParseCase{"-a b + c", kAccepted, "(+ (neg (i* a b)) c)", -1, 0},
        ParseCase{"a - -b", kAccepted, "(- a (neg b))", -1, 0},
        ParseCase{"y = 2x + 1", kAccepted, "(= y (+ (i* 2 x) 1))", -1, 0},
        ParseCase{"{0 .. 10; 100}", kAccepted, "(range 0 10 100)", -1, 0},
        ParseCase{"{0 .. 10; \xE2\x84\x9D}", kAccepted, "(range 0 10 R)", -1, 0},
        ParseCase{"{0 .. 10; +5}", kAccepted, "(range 0 10 (pos 5))", -1, 0},
        ParseCase{"r = {-1 .. 2x; n}", 26, "(= r (range -1 (i* 2 x) n))", -1, 0},
        ParseCase{"sin(x)^2", kAccepted, "(^ (sin x) 2)", -1, 0},
        ParseCase{"sin(x)\xC2\xB2", kAccepted, "(s^ (sin x) 2)", -1, 0},
        ParseCase{"max(,1)", 7, "(max _ 1)", -1, 0}, ParseCase{"max(1,)", 7, "(max 1 _)", -1, 0},
        ParseCase{"30\xC2\xB0 + 1", kAccepted, "(+ 30\xC2\xB0 1)", -1, 0},
        // Two shapes built soundly: a power followed by operands stops
        // before "+", and comparisons bind looser than sums.
        ParseCase{"2^3 x + 1", kAccepted, "(+ (* (^ 2 3) x) 1)", -1, 0},
        ParseCase{"a > b + 1", kAccepted, "(> a (+ b 1))", -1, 0},
        ParseCase{"a > b > c", kAccepted, "(> (> a b) c)", -1, 0},
        ParseCase{"2 x > 1", kAccepted, "(> (i* 2 x) 1)", -1, 0}));

// What the diagnosis of a failed text finds, and where it marks it.
INSTANTIATE_TEST_SUITE_P(
    Failures, ParseTable,
    ::testing::Values(ParseCase{"", 4, "<null>", -1, 0}, ParseCase{"   ", 3, "\"   \"", -1, 0},
                      ParseCase{"2*(3", 34, "\"2*(3\"", 2, 3}, ParseCase{"2*3)", 35, "", 3, 4},
                      ParseCase{"a+*b", 41, "", 1, 2}, ParseCase{"*3", 40, "", 0, 1},
                      ParseCase{"a+", 41, "", -1, 0}, ParseCase{"(a)*", 41, "", -1, 0},
                      ParseCase{"x =", 2, "(bad= x \"\")", -1, 0}, ParseCase{"= 3", 21, "", -1, 0},
                      ParseCase{"x = 1 = 2", 18, "(bad= x \"1 = 2\")", -1, 0},
                      ParseCase{"sin + 1", 5, "", -1, 0}, ParseCase{"f(a, b) + 1", 6, "", 0, 1},
                      ParseCase{"f() + 1", 6, "", 0, 1}, ParseCase{"{f(a,b)}=a+b;", 3, "", -1, 0},
                      ParseCase{"x = {0 .. 10; 5} + 1", 29, "", -1, 0}, ParseCase{"\"abc", 30, "", 0, 4},
                      ParseCase{"1 + [abc", 31, "", 4, 8}, ParseCase{"[]", 36, "", 0, 1},
                      ParseCase{"1]", 37, "", 1, 2}, ParseCase{"{0 .. 1; 2", 38, "", 0, 1},
                      ParseCase{"1}", 39, "", 1, 2},
                      // Characters the scanner refuses: excluded ranges, code points
                      // above U+FFFF and invalid UTF-8, marked with all their bytes.
                      ParseCase{"\xC2\xAC", 32, "", 0, 2}, ParseCase{"1 + \xE2\x88\x91", 32, "", 4, 7},
                      ParseCase{"x\xF0\x9F\x98\x80", 32, "", 1, 5}, ParseCase{"a + \xFF", 32, "", 4, 5},
                      ParseCase{"\xC3", 32, "", 0, 1}));

// The faults of the language's text, built soundly.
INSTANTIATE_TEST_SUITE_P(
    MendedFaults, ParseTable,
    ::testing::Values(
        // "<=" and ">=" compare wherever they stand; only a lone "=" assigns.
        ParseCase{"1 <= 2", kAccepted, "(<= 1 2)", -1, 0}, ParseCase{"x >= 1", kAccepted, "(>= x 1)", -1, 0},
        ParseCase{"y = x <= 1", kAccepted, "(= y (<= x 1))", -1, 0},
        ParseCase{"1 == 2", kAccepted, "(== 1 2)", -1, 0},
        ParseCase{"x \xE2\x89\xA5 1", kAccepted, "(>= x 1)", -1, 0},
        // The first ")" without "(" is marked, not the last.
        ParseCase{"(1))+(2)", 35, "", 3, 4},
        // Also when a syntax error comes first and the diagnosis finds them.
        ParseCase{"a^b^c))", 35, "", 5, 6},
        // Infinity is a number literal, and -∞ its negation.
        ParseCase{"2*\xE2\x88\x9E", kAccepted, "(* 2 \xE2\x88\x9E)", -1, 0},
        ParseCase{"-\xE2\x88\x9E", kAccepted, "-\xE2\x88\x9E", -1, 0},
        ParseCase{"\xE2\x88\x9E * ", 41, "", -1, 0},
        ParseCase{"{-\xE2\x88\x9E .. 0; \xE2\x84\x9D}", kAccepted, "(range -\xE2\x88\x9E 0 R)", -1, 0},
        // Letters of every script outside the reserved ranges start names.
        ParseCase{"\xC3\xA9 + 1", kAccepted, "(+ \xC3\xA9 1)", -1, 0},
        ParseCase{"\xC2\xA7", kAccepted, "\xC2\xA7", -1, 0}));

// The text holds two characters the scanner refuses. Status text and span both belong to the
// first, whose two bytes fill columns 2 and 3; the later one must not overwrite them.
TEST(ParserStatusText, IsTheFirstRejectedCharacter)
{
    ParserFixture fixture;
    fixture.ParseText("1 \xC2\xAC 2 \xE2\x88\x91");
    EXPECT_EQ(fixture.Status(), 32);
    EXPECT_EQ(fixture.StatusText(), QString::fromUtf8("\xC2\xAC"));
    EXPECT_EQ(fixture.parser.GetErrorSpan().beginColumn, 2);
    EXPECT_EQ(fixture.parser.GetErrorSpan().endColumn, 4);
}

// A text that ends inside a multi-byte character leaves nothing behind: the next
// parse reports its own rejected character with its own span.
TEST(ParserStatusText, HalfTypedCharacterDoesNotLeakIntoTheNextParse)
{
    ParserFixture fixture;
    // E2 opens a character of three bytes and the text ends after two of them, so the decoder
    // stops halfway.
    fixture.ParseText("x\xE2\x88");
    EXPECT_EQ(fixture.Status(), 32);
    fixture.ParseText("1 + \xC2\xAC");
    EXPECT_EQ(fixture.Status(), 32);
    EXPECT_EQ(fixture.StatusText(), QString::fromUtf8("\xC2\xAC"));
    // The four bytes of "1 + " come first and the character itself has two, hence 4 to 6. Bytes
    // kept from the first text would shift this span or spoil the status text.
    EXPECT_EQ(fixture.parser.GetErrorSpan().beginColumn, 4);
    EXPECT_EQ(fixture.parser.GetErrorSpan().endColumn, 6);

    // Two parsers never share the state of a parse either.
    ParserFixture other;
    fixture.parser.Reset();
    // This parser is left in the middle of a character while the other one parses. Decoder state
    // held in a static variable would show in the other's text or in its end column of 3.
    fixture.parser.Parse(QByteArray("y\xC3"), false);
    other.ParseText("\xE2\x88\x91");
    EXPECT_EQ(other.StatusText(), QString::fromUtf8("\xE2\x88\x91"));
    EXPECT_EQ(other.parser.GetErrorSpan().endColumn, 3);
}

// Unquoted, the two words would read as a product of two names. The tree shows one name with a
// blank in it, so the quotes were added before the scanner saw the text and are not part of the
// name.
TEST(ParserNames, AssignedNameWithBlanksIsQuotedBeforeParsing)
{
    ParserFixture fixture;
    fixture.ParseText("Position Score=1");
    EXPECT_EQ(fixture.Tree(), "(= Position Score 1)");
    // Scope 1 is the document's scope, where assigned names are created.
    EXPECT_EQ(fixture.parser.GetAssignedSymbol(false)->scope, 1);

    // Several words before "=" after a failed first try, and a function name.
    fixture.ParseText("sin = 2");
    // The status is exactly 0 and not just accepted: the target counts as a plain name here, and
    // the right side has no undefined one.
    EXPECT_EQ(fixture.Status(), 0);
    EXPECT_EQ(fixture.Tree(), "(= sin 2)");
}

// Spelled-out Greek letters become the letters themselves, with the case of the first letter
// deciding between small and capital.
TEST(ParserNames, GreekSubscriptAndQuotedNames)
{
    ParserFixture fixture;
    fixture.ParseText("alpha + Alpha");
    EXPECT_EQ(fixture.Tree(), "(+ \xCE\xB1 \xCE\x91)");
    const CalcSymbol* alpha = fixture.Root()->left.node->left.symbol;
    // The symbol carries the converted name, so the spelling the user typed is kept in a separate
    // map with the symbol as its key.
    EXPECT_EQ(fixture.parser.GetNamesAsWritten().value(alpha), QByteArray("alpha"));

    fixture.ParseText("x_12 + a_b_1");
    // The digits after the underscore of "x_12" turn into subscripts, while "a_b_1", which has a
    // second underscore, keeps its spelling.
    EXPECT_EQ(fixture.Tree(), "(+ x\xE2\x82\x81\xE2\x82\x82 a_b_1)");

    fixture.ParseText("\"my value\" * 2");
    EXPECT_EQ(fixture.Tree(), "(* my value 2)");
    // The quotes are gone from the name, and this flag is what still tells that it was written
    // with them.
    EXPECT_EQ(fixture.Root()->left.node->left.symbol->quoted, 1);

    // Names of the global scope are found from the document scope.
    fixture.ParseText("\xCF\x80");
    // The node's type tells which member of left is in use, so it is asserted before the symbol is
    // read.
    ASSERT_EQ(fixture.Root()->type, CalcNodeType::Reference);
    EXPECT_EQ(fixture.Root()->left.symbol->scope, 2);
}

TEST(ParserNames, FunctionNamesIgnoreCaseAndNegIsHidden)
{
    ParserFixture fixture;
    fixture.ParseText("SIN(x) + valueat(1, y)");
    // The assertion ends the test before the pointers below are followed into a tree that might
    // not have this shape. x and y are undefined, hence Accepted() and not a status of 0.
    ASSERT_TRUE(fixture.Accepted());
    EXPECT_EQ(fixture.Root()->left.node->type, CalcNodeType::BuiltinCall);
    // For a built-in call, left holds the function's symbol and right its arguments; a Transform
    // node holds the transform object in left instead.
    EXPECT_EQ(fixture.Root()->left.node->left.symbol->functionId, 11);
    // A column function is bound to its transform.
    ASSERT_EQ(fixture.Root()->right.node->type, CalcNodeType::Transform);
    EXPECT_EQ(fixture.Root()->right.node->left.transform->GetFunctionId(), 57);
    EXPECT_NE(fixture.parser.GetFunctionTable().Find("SIN"), nullptr);

    // "neg" is an ordinary name while the manager hides it.
    fixture.ParseText("neg(x)");
    // As a plain name before a parenthesis, "neg" is multiplied with it, just as "(a)(b)" is a
    // product. A call would have no "i*" and no "paren" here.
    EXPECT_EQ(fixture.Tree(), "(i* neg (paren x))");
}

// The list follows the order of first appearance: "a" occurs twice but is listed once, before "b".
// The target y is left out because the text defines it, and the last name because the global scope
// knows it.
TEST(ParserNames, UndefinedNamesAreListedOnceAndNotTheAssignedOne)
{
    ParserFixture fixture;
    fixture.ParseText("y = a + b*a + \xCF\x80");
    QStringList names;
    EXPECT_TRUE(fixture.parser.GetUndefinedSymbols(names));
    EXPECT_EQ(names, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

// Assigning does not touch the global symbol. A new one is made in scope 1, and the check record
// carries a flag so that a caller can tell that the name also exists elsewhere.
TEST(ParserNames, AssigningAGlobalNameMakesADocumentName)
{
    ParserFixture fixture;
    fixture.ParseText("e = 5");
    const CalcSymbol* target = fixture.parser.GetAssignedSymbol(false);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->scope, 1);
    CalcCheckResult record;
    fixture.parser.GetCheckRecord(record);
    // The flags are a bit set, so one bit is tested and others may be set as well.
    EXPECT_TRUE(record.flags & CalcCheckFlags::AssignedInOtherScope);
}

// Adds data sources to the scopes before each test, so that names in brackets have something to
// resolve to. Sources and units can be changed here only together with the numbers in the expected
// trees, such as {1280 3:2}.
class ParserColumns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FakeCalcNameScopes::Source position;
        // A name without a unit falls back to this one, which is why "[Position, Run 2]" also
        // shows 1280.
        position.defaultUnit = 1280;
        position.units.insert("m", 1280);
        position.units.insert("cm", 1281);
        position.runs.insert("Run 2", run2);
        // A run resolves in two steps: its name gives an id, and the id gives the data group and
        // run numbers that the tree prints as 3:2.
        position.dataGroups.insert(run2, {3, 2});
        fixture.scopes.AddSource("[Position, Ch X2]", CalcSymbolKind::SensorColumn, position);
        fixture.scopes.AddSource("[Position]", CalcSymbolKind::SensorColumn, position);
        FakeCalcNameScopes::Source time;
        time.defaultUnit = 256;
        fixture.scopes.AddSource("[Time]", CalcSymbolKind::TimeColumn, time);
    }

    // Members are constructed before SetUp() runs, so the id already has its value when the
    // sources are registered with it.
    QUuid run2 = QUuid::createUuid();
    ParserFixture fixture;
};

// What follows a comma can belong to the name or select a run: "[Position, Ch X2 (m)]" finds a
// source of that full name, while "[Position, Run 2]" finds "[Position]" and takes "Run 2" as the
// run. An unknown unit such as "furlong" still resolves the source but leaves the unit out. A name
// without a source keeps its whole text behind a "?".
TEST_F(ParserColumns, BracketedNamesResolveWithTheirUnitsAndRuns)
{
    const struct
    {
        const char* text;
        std::string tree;
        int status; // 33: the checks refuse a name no source has
    } cases[] = {
        {"[Position, Ch X2 (m)]", "[Position, Ch X2]{1280}", 0},
        {"[Position (cm)] * 2", "(* [Position]{1281} 2)", 0},
        {"[Position (m), Run 2]", "[Position]{1280 3:2}", 0},
        {"[Position, Run 2]", "[Position]{1280 3:2}", 0},
        {"[Time]", "[Time]{256}", 0},
        {"[Position (furlong)]", "[Position]", 0},
        {"[Nothing (m)]", "?[Nothing (m)]", 33},
        {"Time + 1", "(+ [Time] 1)", 0},
    };
    for (const auto& c : cases) {
        // Adds the row's text to the message of either check below when it fails.
        SCOPED_TRACE(c.text);
        fixture.ParseText(c.text);
        EXPECT_EQ(fixture.Status(), c.status);
        EXPECT_EQ(fixture.Tree(), c.tree);
    }
}

// Parses a real formula twice, first with one of its columns missing and then with it present.
// Only the sources change in between, so the second parse must look up its names afresh.
TEST_F(ParserColumns, TheGameScoreParses)
{
    const QByteArray score =
        "Position Score=inrange(0,1,(1-avg(abs([Position 1 (m)]-[Position, Ch X2 (m)]))))*"
        "(1-avg(abs([Position 1 (m)]-[Position, Ch X2 (m)])))*100";
    // Without a source of the first column its name stays unresolved.
    fixture.ParseText(score);
    EXPECT_EQ(fixture.Status(), 33);
    // The tree is complete although a name in it is unresolved. Products group to the right:
    // "a*b*100" is built as a times the product of b and 100, so the inrange call is the left
    // child of the outer product.
    EXPECT_EQ(fixture.Tree(), "(= Position Score (* (inrange 0 1 (paren (- 1 (avg (abs (- ?[Position 1 (m)] "
                              "[Position, Ch X2]{1280})))))) (* (paren (- 1 (avg (abs (- ?[Position 1 (m)] "
                              "[Position, Ch X2]{1280}))))) 100)))");

    FakeCalcNameScopes::Source first;
    first.defaultUnit = 1280;
    first.units.insert("m", 1280);
    fixture.scopes.AddSource("[Position 1]", CalcSymbolKind::SensorColumn, first);
    fixture.ParseText(score);
    ASSERT_EQ(fixture.Status(), 0);
    EXPECT_EQ(fixture.parser.GetResultKind(), 5);
    // From the assignment, right leads to the outer product and its left to the inrange call,
    // which is bound to a transform and is not a plain built-in call.
    EXPECT_EQ(fixture.Root()->right.node->left.node->type, CalcNodeType::Transform);
}

TEST_F(ParserColumns, EncodedColumnNamesResolveByEuid)
{
    const CalcSymbol* position = fixture.scopes.FindDataSourceSymbol("[Position]");
    // The encoded form is the source's id, the unit and the run's id, separated by control bytes,
    // all inside brackets. The unit digits stand in a literal of their own because a hex escape
    // would otherwise swallow them.
    const QByteArray encoded = QByteArray("[\x1A") + position->euid.toByteArray() +
                               "\x1B"
                               "1281"
                               "\x1D" +
                               run2.toByteArray() + "\x1A]";
    fixture.ParseText(encoded + " + 1");
    // The tree shows the source's readable name, the encoded unit 1281 instead of the default
    // 1280, and the run as its data group.
    EXPECT_EQ(fixture.Tree(), "(+ [Position]{1281 3:2} 1)");
}

// One literal with the value it must convert to. The rows compare doubles exactly, so the
// conversion must give the nearest double and not just a close one.
struct NumberCase
{
    const char* text;
    bool decimalComma;
    double value;
    int status = 0; // the checks refuse a literal with two separators
};

// Number literals convert the same way under any C library locale.
TEST(ParserNumbers, ConvertIndependentOfTheProcessLocale)
{
    // A second separator ends the value but not the literal: "1.5.3" has the value 1.5 and status
    // 17. An exponent too large gives infinity, and one too small gives 0, both without an error.
    const NumberCase cases[] = {
        {"1.5", false, 1.5},
        {"1,5", true, 1.5},
        {"1.5.3", false, 1.5, 17},
        {"2.5e3", false, 2500.0},
        {"1e-2", false, 0.01},
        {"1E+2", false, 100.0},
        {".5", false, 0.5},
        {"1e999", false, INFINITY},
        {"1e-999", false, 0.0},
        {"\xD9\xA1\xD9\xAB\xD9\xA5", false, 1.5},  // Arabic-Indic 1٫5
        {"\xEF\xBC\x91\xEF\xBC\x92", false, 12.0}, // full-width 12
        {"\xDB\xB3.\xDB\xB2\x35", false, 3.25},    // extended Arabic-Indic mixed with ASCII
        {"30\xC2\xB0", false, 30.0},
    };
    // The German locale has a decimal comma, so a conversion through strtod() would stop at the
    // point and read "1.5" as 1.
    const char* const locales[] = {"C", "de_DE.UTF-8"};
    // The returned pointer refers to storage that later setlocale() calls may overwrite, so the
    // name is copied into a string.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : locales) {
        // setlocale() returns null when the system lacks the locale; going on would test the
        // previous locale a second time and prove nothing.
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale << " (scripts/install-deps.sh makes it)";
        for (const NumberCase& c : cases) {
            SCOPED_TRACE(std::string(locale) + " " + c.text);
            ParserFixture fixture;
            fixture.parser.SetDecimalComma(c.decimalComma);
            fixture.ParseText(c.text);
            ASSERT_EQ(fixture.Status(), c.status);
            ASSERT_TRUE(IsNumberType(fixture.Root()->type));
            EXPECT_EQ(fixture.Root()->left.number, c.value);
            // The node keeps the literal as it was typed beside its value, so the text can be
            // shown again unchanged, with its own digits and separator.
            EXPECT_STREQ(fixture.Root()->right.text, c.text);
        }
    }
    // The locale belongs to the whole process, so it is put back for the tests that run later.
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(ParserNumbers, DecimalCommaTakesCommasIntoNumbersAndSemicolonsBetweenArguments)
{
    ParserFixture fixture;
    fixture.parser.SetDecimalComma(true);
    fixture.ParseText("max(1,5; 2)");
    EXPECT_EQ(fixture.Tree(), "(max 1,5 2)");
    // The call's right child is the argument list, and the left child of that is the first
    // argument. The comma went into the number, so "1,5; 2" makes two arguments and not three.
    EXPECT_EQ(fixture.Root()->right.node->left.node->left.number, 1.5);
    fixture.ParseText("1.5");
    // With the decimal comma on, the point is not another way to write the separator; it is
    // refused like an unknown character.
    EXPECT_EQ(fixture.Status(), 32);
}

TEST(ParserExpressions, FunctionDefinitionsAreRefusedAndBranchesCannotBeTyped)
{
    ParserFixture fixture;
    fixture.ParseText("{f(a, b)} = a + b;");
    EXPECT_EQ(fixture.Status(), 3);
    CalcPointerList<CalcNode> found;
    // The cast is needed because the search takes a mutable node while the fixture hands out a
    // const one. It returns false when it finds no node of the type.
    EXPECT_FALSE(CollectNodesOfType(const_cast<CalcNode*>(fixture.Root()), CalcNodeType::FunctionDefinition,
                                    -1, found));

    // "if", "then" and "else" are names: the text is a product of names.
    fixture.ParseText("if x then 1 else 2");
    for (const qint32 type : {CalcNodeType::BranchIfThen, CalcNodeType::BranchIfThenElse}) {
        EXPECT_FALSE(CollectNodesOfType(const_cast<CalcNode*>(fixture.Root()), type, -1, found));
    }
}

// The result is the same as for the typed text "width =": status 2 and an empty right side. The
// target exists but has no value yet, hence the kind Undefined.
TEST(ParserExpressions, DefineEmptyNameMakesAnEmptyAssignment)
{
    ParserFixture fixture;
    ASSERT_TRUE(fixture.parser.DefineEmptyName("width", true));
    EXPECT_EQ(fixture.Tree(), "(bad= width \"\")");
    EXPECT_EQ(fixture.Status(), 2);
    EXPECT_EQ(fixture.parser.GetAssignedSymbol(false)->kind, CalcSymbolKind::Undefined);
}

TEST(ParserExpressions, KeptTargetIsAPrivateCopyUntilCommitted)
{
    ParserFixture fixture;
    CalcSymbol* y = fixture.scopes.AddSymbol(1, "y", CalcSymbolKind::Constant, 4.0);
    fixture.parser.Reset();
    // The true asks the parser to keep the existing target untouched and to assign to a copy of
    // its symbol.
    fixture.parser.Parse(QByteArray("y = 7"), true);
    CalcSymbol* copy = fixture.parser.GetAssignedSymbol(false);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, y);
    // With true the accessor looks through the copy to the real symbol; with false it returns what
    // the parse works on, which is the copy until it is committed.
    EXPECT_EQ(fixture.parser.GetAssignedSymbol(true), y);
    copy->value = 7.0;
    // Committing carries the copy's value over to the real symbol, which then takes the copy's
    // place as the target.
    fixture.parser.CommitPrivateTarget(true);
    EXPECT_EQ(y->value, 7.0);
    EXPECT_EQ(fixture.parser.GetAssignedSymbol(false), y);

    // An expression taken before committing points at the real target.
    fixture.parser.Reset();
    fixture.parser.Parse(QByteArray("y = 8"), true);
    // Ownership passes to the caller here, so the expression must survive the Reset() below. It
    // must not point at the private copy, which belongs to the parse and not to the expression.
    std::unique_ptr<ZCalcExpression> taken(fixture.parser.TakeCurrentExpression());
    fixture.parser.Reset();
    EXPECT_EQ(taken->AssignedSymbol(), y);
}

// The existing tree becomes the right side of a new assignment without parsing the text again. The
// second argument is the scope of the target, 1 for the document.
TEST(ParserExpressions, RetargetWrapsATreeIntoAnAssignment)
{
    ParserFixture fixture;
    fixture.ParseText("2 + 3");
    ASSERT_TRUE(fixture.parser.RetargetAssignment("total", 1));
    EXPECT_EQ(fixture.Tree(), "(= total (+ 2 3))");
    EXPECT_EQ(fixture.parser.GetRootType(), CalcNodeType::Assignment);
    EXPECT_FALSE(fixture.parser.RetargetAssignment("lost", 0)); // scope 0 is not installed
}

// The kinds are the name classes 0, 1 and 2. Blanks around the name are removed and those after
// "=" stay, so "a+b = 2" becomes "\"a+b\"= 2". A text without an assignment succeeds with an empty
// name. A column name as target is refused, yet its text is still trimmed, and a line break inside
// a name becomes a blank.
TEST(ParserExpressions, SplitAssignmentTextQuotesNamesThatNeedIt)
{
    ParserFixture fixture;
    const struct
    {
        const char* text;
        const char* rewritten;
        const char* name;
        int kind;
        bool result;
    } cases[] = {
        {"Position Score=1", "\"Position Score\"=1", "\"Position Score\"", 1, true},
        {"a+b = 2", "\"a+b\"= 2", "\"a+b\"", 2, true},
        {" y = 3", "y= 3", "y", 0, true},
        {"y=3", "y=3", "y", 0, true},
        {"x <= 3", "x <= 3", "", 0, true},
        {"[a] = 3", "[a]= 3", "[a]", 0, false},
        {"line\none=2", "\"line one\"=2", "\"line one\"", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QString text = QString::fromUtf8(c.text);
        QString name;
        // Starts at a value no row expects, so a row with kind 0 passes only if the call really
        // writes it.
        int kind = -1;
        EXPECT_EQ(fixture.parser.SplitAssignmentText(text, name, kind), c.result);
        EXPECT_EQ(text, QString::fromUtf8(c.rewritten));
        EXPECT_EQ(name, QString::fromUtf8(c.name));
        EXPECT_EQ(kind, c.kind);
    }
}

TEST(ParserExpressions, WithoutScopesNamesLiveInTheParser)
{
    ZCalcParser parser;
    // The parser starts without functions; unless they are registered first, "sqrt" would be a
    // name multiplied with a parenthesis.
    parser.RegisterBuiltInFunctions(ZCalcLocalization());
    parser.Parse(QByteArray("y = sqrt(x) + x"), false);
    ASSERT_EQ(parser.GetStatus(), 1); // x is not defined
    const CalcNode* root = parser.GetCurrentExpression()->GetRoot();
    EXPECT_EQ(TreeText(root), "(= y (+ (sqrt x) x))");
    // Compares pointers: both places where x is written must share one symbol, or a value given to
    // x would reach only one of them.
    EXPECT_EQ(root->right.node->left.node->right.node->left.symbol,
              root->right.node->right.node->left.symbol);
}

TEST(ParserExpressions, RunningOutOfNodesFailsTheParse)
{
    ParserFixture fixture;
    // The text needs nine nodes, five numbers and four additions, so a limit of 4 is hit in the
    // middle of the parse. It ends as an ordinary syntax error, status 3.
    fixture.parser.SetNodeAllocationLimit(4);
    fixture.ParseText("1 + 2 + 3 + 4 + 5");
    EXPECT_EQ(fixture.Status(), 3);
    // A limit of -1 means no limit. That the same text then parses shows that the failure left
    // nothing behind in the parser.
    fixture.parser.SetNodeAllocationLimit(-1);
    fixture.ParseText("1 + 2 + 3 + 4 + 5");
    EXPECT_EQ(fixture.Status(), 0);
}

} // namespace
