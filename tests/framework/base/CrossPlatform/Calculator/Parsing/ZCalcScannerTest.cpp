// The scanner: texts to tokens in normal mode (with the parser's prefix and range
// state deciding the signs), the recorded tokens of tokenize mode, and input no
// rule expects.
#include "Calculator/Parsing/ZCalcScanner.h"
#include "framework/base/CrossPlatform/Calculator/CalcParserFixture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace calctest;

namespace {

// Gives each token a short name, so expected sequences can be written as plain strings. A code
// without a case prints as "?" and its number, which makes an unexpected token visible in the
// failure message.
std::string TokenName(int code)
{
    switch (code) {
    case CalcToken::Lexeme:
        return "LEXEME";
    case CalcToken::Number:
        return "NUMBER";
    case CalcToken::Degrees:
        return "DEGREES";
    case CalcToken::Superscript:
        return "SUPERSCRIPT";
    case CalcToken::Infinity:
        return "INFINITY";
    case CalcToken::Name:
        return "NAME";
    case CalcToken::BuiltinFunction:
        return "BUILTIN";
    case CalcToken::UserFunction:
        return "USER";
    case CalcToken::Column:
        return "COLUMN";
    case CalcToken::LeftParenthesis:
        return "(";
    case CalcToken::RightParenthesis:
        return ")";
    case CalcToken::LeftBrace:
        return "{";
    case CalcToken::RightBrace:
        return "}";
    case CalcToken::NewLine:
        return "NL";
    case CalcToken::RelationalOperator:
        return "RELOP";
    case CalcToken::Assign:
        return "=";
    case CalcToken::Minus:
        return "MINUS";
    case CalcToken::Plus:
        return "PLUS";
    case CalcToken::Divide:
        return "DIVIDE";
    case CalcToken::Times:
        return "TIMES";
    case CalcToken::UnaryPlus:
        return "UPLUS";
    case CalcToken::UnaryMinus:
        return "UMINUS";
    case CalcToken::Caret:
        return "^";
    case CalcToken::Comma:
        return "COMMA";
    case CalcToken::Semicolon:
        return ";";
    case CalcToken::RangeDots:
        return "..";
    case CalcToken::Reals:
        return "REALS";
    case CalcToken::OpenBracket:
        return "OPEN_BRACKET";
    default:
        return "?" + std::to_string(code);
    }
}

// The tokens of the text (with its line break), each with its value.
std::string Scan(ParserFixture& fixture, const QByteArray& text, bool decimalComma = false)
{
    // The scanner asks the parser whether a sign is a prefix and whether it stands inside a range,
    // so state from an earlier text has to be cleared first.
    fixture.parser.Reset();
    fixture.parser.SetDecimalComma(decimalComma);
    // The added line break is why the expected sequences end in "NL".
    const QByteArray input = text + '\n';
    ZCalcScanner scanner(input, fixture.parser);
    std::string out;
    CalcTokenValue value;
    CalcLocation location;
    // Code 0 marks the end of the text and is not a token of its own.
    for (int code = scanner.Next(value, location); code != 0; code = scanner.Next(value, location)) {
        if (!out.empty())
            out += ' ';
        out += TokenName(code);
        // Only the tokens listed here print a value, and each kind keeps it in a different member.
        // For the others the name says it all.
        switch (code) {
        case CalcToken::Number:
        case CalcToken::Degrees:
        case CalcToken::Superscript:
            // The text is a pointer with a size, so the length is passed along and no terminating
            // zero is relied on.
            out += ':' + std::string(value.text.data, std::size_t(value.text.size));
            break;
        case CalcToken::Name:
        case CalcToken::BuiltinFunction:
            out += ':' + value.symbol->name.toStdString();
            break;
        case CalcToken::Column:
            out += ':' + value.column->text.toStdString();
            break;
        case CalcToken::RelationalOperator:
            out += ':' + std::to_string(value.relation);
            break;
        default:
            break;
        }
    }
    return out;
}

// A text, the decimal comma setting and the tokens it must give, in the notation of Scan().
struct ScanCase
{
    const char* text;
    bool decimalComma;
    const char* tokens;
};

// The place of a sign decides its token: "-" is unary at the start, after an operator and after
// "(", while "+" is unary only in a range, so "+5" alone starts with PLUS. Blanks matter too: "{0
// .. 10; 5}" has range dots, but "0..10" is scanned as a single number. Refused input, such as
// "[abc" or "_", gives no token at all. With the decimal comma, a comma standing alone between
// blanks gives none either.
TEST(Scanner, TextGivesTokens)
{
    const ScanCase cases[] = {
        {"{0 .. 10; 5}", false, "{ NUMBER:0 .. NUMBER:10 ; NUMBER:5 } NL"},
        {"{0..10;5}", false, "{ NUMBER:0..10 ; NUMBER:5 } NL"},
        {"{0 .. 10; +5}", false, "{ NUMBER:0 .. NUMBER:10 ; UPLUS NUMBER:5 } NL"},
        {"+5", false, "PLUS NUMBER:5 NL"},
        {"a - -b", false, "NAME:a MINUS UMINUS NAME:b NL"},
        {"-a", false, "UMINUS NAME:a NL"},
        {"(-1)", false, "( UMINUS NUMBER:1 ) NL"},
        {"2\xC3\x97"
         "3\xC3\xB7"
         "4",
         false, "NUMBER:2 TIMES NUMBER:3 DIVIDE NUMBER:4 NL"},
        {"1\xE2\x88\x92"
         "2",
         false, "NUMBER:1 MINUS NUMBER:2 NL"},
        {"x \xE2\x89\xA5 1", false, "NAME:x RELOP:19 NUMBER:1 NL"},
        {"x >= 1", false, "NAME:x RELOP:19 NUMBER:1 NL"},
        {"a<b<=c<>d==e>f", false,
         "NAME:a RELOP:16 NAME:b RELOP:20 NAME:c RELOP:17 NAME:d RELOP:18 NAME:e RELOP:15 NAME:f NL"},
        {"30\xC2\xB0", false, "DEGREES:30\xC2\xB0 NL"},
        {"30 \xC2\xB0", false, "NUMBER:30 NAME:\xC2\xB0 NL"},
        {"omega OMEGA", false, "NAME:\xCF\x89 NAME:\xCE\xA9 NL"},
        {"x_12 a_b_1", false, "NAME:x\xE2\x82\x81\xE2\x82\x82 NAME:a_b_1 NL"},
        {"1e", false, "NUMBER:1 NAME:e NL"},
        {"1e5 1e-5 1.5.3", false, "NUMBER:1e5 NUMBER:1e-5 NUMBER:1.5.3 NL"},
        {"2\xCF\x80", false, "NUMBER:2 NAME:\xCF\x80 NL"},
        {"1,5", true, "NUMBER:1,5 NL"},
        {"1,5", false, "NUMBER:1 COMMA NUMBER:5 NL"},
        {"f(1 , 2; 3)", true, "NAME:f ( NUMBER:1 NUMBER:2 ; NUMBER:3 ) NL"},
        {"\xD9\xA1\xD9\xAB\xD9\xA5 \xEF\xBC\x97", false,
         "NUMBER:\xD9\xA1\xD9\xAB\xD9\xA5 NUMBER:\xEF\xBC\x97 NL"},
        {"\xD9\xA1x", false, "NAME:\xD9\xA1x NL"},
        {"\"Position Score\" = 3", false, "NAME:Position Score = NUMBER:3 NL"},
        {"[Position 1 (m)]", false, "COLUMN:[Position 1 (m)] NL"},
        {"[abc", false, "NL"},
        {"// a comment", false, "NL"},
        {"1 + \\\n2", false, "NUMBER:1 PLUS NUMBER:2 NL"},
        {"x\xC2\xB2 y\xE2\x81\xBB\xC2\xB9", false, "NAME:x SUPERSCRIPT:2 NAME:y SUPERSCRIPT:-1 NL"},
        {"sin(x) SIN", false, "BUILTIN:sin ( NAME:x ) BUILTIN:SIN NL"},
        {"\xE2\x88\x9E \xE2\x84\x9D", false, "INFINITY REALS NL"},
        {"[]", false, "NL"},
        {"[a]b]", false, "COLUMN:[a] NAME:b NL"},
        {"_", false, "NL"},
        {"\xC2\xA0x\tb", false, "NAME:x NAME:b NL"},
    };
    // One fixture serves all rows, which works because Scan() resets the parser and sets the comma
    // mode each time.
    ParserFixture fixture;
    for (const ScanCase& c : cases) {
        EXPECT_EQ(Scan(fixture, c.text, c.decimalComma), c.tokens) << c.text;
    }
}

// Tokenize mode records into a list that the parser keeps and each call replaces. Offsets are byte
// positions from 0, and no line break is recorded at the end.
TEST(Scanner, TokenizeRecordsTokensWithTheirOffsets)
{
    ParserFixture fixture;
    fixture.parser.Tokenize("a+1");
    const std::vector<CalcRecordedToken>& tokens = fixture.parser.GetTokens();
    // Stops the test before the indexing below could read past the list.
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].code, CalcToken::Name);
    EXPECT_EQ(tokens[1].code, CalcToken::Plus);
    EXPECT_EQ(tokens[2].code, CalcToken::Number);
    EXPECT_EQ(tokens[0].offset, 0);
    EXPECT_EQ(tokens[1].offset, 1);
    EXPECT_EQ(tokens[2].offset, 2);

    // Signs are always recorded as infix, comparisons without their kind, and a
    // "[" that opens no column name as an open bracket.
    fixture.parser.Tokenize("x x* -[");
    std::vector<int> codes;
    std::vector<int> offsets;
    for (const CalcRecordedToken& token : fixture.parser.GetTokens()) {
        codes.push_back(token.code);
        offsets.push_back(token.offset);
    }
    // The minus follows "*" and would be unary in normal mode, but here it is recorded as plain
    // Minus. The "[" at the very end comes out as Lexeme, unlike the one in "[]" below.
    EXPECT_EQ(codes, (std::vector<int>{CalcToken::Name, CalcToken::Name, CalcToken::Times, CalcToken::Minus,
                                       CalcToken::Lexeme}));
    EXPECT_EQ(offsets, (std::vector<int>{0, 2, 3, 5, 6}));
    fixture.parser.Tokenize("[] // y");
    // Two slashes start no comment in this mode: they are recorded as Divide, whereas normal
    // scanning drops the rest of the line. The check for at least three tokens leaves open what
    // follows the first slash.
    ASSERT_GE(fixture.parser.GetTokens().size(), 3u);
    EXPECT_EQ(fixture.parser.GetTokens()[0].code, CalcToken::OpenBracket);
    EXPECT_EQ(fixture.parser.GetTokens()[2].code, CalcToken::Divide);
}

// These columns start at 1 and the end is exclusive, unlike the error spans, which start at 0. The
// two blanks after "ab" move the next token to 5, and the Greek letter counts as two columns
// because it has two bytes. The line break is a token with a location too.
TEST(Scanner, LocationsCountBytesAndBlanksAreSkipped)
{
    ParserFixture fixture;
    fixture.parser.Reset();
    const QByteArray input("ab  \xCF\x80+1\n");
    ZCalcScanner scanner(input, fixture.parser);
    CalcTokenValue value;
    CalcLocation location;
    std::vector<std::pair<int, int>> columns;
    while (scanner.Next(value, location) != 0)
        columns.emplace_back(location.beginColumn, location.endColumn);
    EXPECT_EQ(columns, (std::vector<std::pair<int, int>>{{1, 3}, {5, 7}, {7, 8}, {8, 9}, {9, 10}}));
}

// Input no rule expects ends in errors of the parse, never in a crash, an
// endless loop or a read outside the text.
TEST(Scanner, SurvivesInputNoRuleExpects)
{
    // Texts with zero bytes need an explicit length, because a constructor without one would stop
    // at the first zero. The long runs of "[", "(" and quotes open something that is never closed,
    // and the bytes beginning with F4 encode the highest Unicode code point.
    std::vector<QByteArray> texts = {
        QByteArray("\xFF\xFE\xC0\x80\xED\xA0\x80", 7),
        QByteArray("a\0b\0", 4),
        QByteArray("@@@"),
        QByteArray("x @@@ y + @@@ 1"),
        QByteArray("\"unterminated"),
        QByteArray("[[[[[[[[[[[["),
        QByteArray(100000, '['),
        QByteArray(100000, '('),
        QByteArray(100000, '"'),
        QByteArray("\xF4\x8F\xBF\xBF\xF0\x90\x80\x80"),
    };
    QByteArray longLine;
    for (int i = 0; i < 20000; ++i)
        longLine += "ab+";
    texts.push_back(longLine);
    // A fixed seed makes the noise the same on each run. Sizes go from 0 to 63, and each byte can
    // have any value, so most of these texts are not valid UTF-8.
    std::mt19937 random(12345);
    for (int i = 0; i < 200; ++i) {
        QByteArray noise;
        const int size = int(random() % 64);
        for (int j = 0; j < size; ++j)
            noise.append(char(random() % 256));
        texts.push_back(noise);
    }
    ParserFixture fixture;
    for (const QByteArray& text : texts) {
        fixture.parser.Reset();
        // Here no line break is added, so the scanner has to find the end of the text by itself,
        // even in the middle of a character or a name.
        ZCalcScanner scanner(text, fixture.parser);
        CalcTokenValue value;
        CalcLocation location;
        int tokens = 0;
        int previousOffset = -1;
        while (scanner.Next(value, location) != 0) {
            // The offset must grow with every token, so each token consumes at least one byte and
            // the loop has to end. The upper bound checks that the scanner does not move beyond
            // the text.
            ASSERT_GT(scanner.GetOffset(), previousOffset);
            ASSERT_LE(scanner.GetOffset(), text.size());
            previousOffset = scanner.GetOffset();
            ++tokens;
        }
        EXPECT_LE(tokens, text.size());
        // The same text then goes through the whole parser, whose error handling sees the broken
        // input as well and must still leave an expression behind.
        fixture.ParseText(text);
        EXPECT_NE(fixture.parser.GetCurrentExpression(), nullptr);
    }
}

} // namespace
