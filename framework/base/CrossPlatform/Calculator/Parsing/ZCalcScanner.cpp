/*
 * Cuts UTF-8 calculator text into tokens by trying a numbered set of rules at the current position
 * and taking the longest match, with the lower number winning a tie. Next picks the rule, then
 * passes it to Act in normal mode or to ActTokenize in tokenize mode, and goes on until one of
 * them yields a token. The matchers only measure and leave the position alone; the two acting
 * methods advance it. Context such as the prefix flag and the number convention is asked of the
 * callbacks, so the token for a minus depends on the tokens noted before it.
 */
#include "Calculator/Parsing/ZCalcScanner.h"

#include "Calculator/Parsing/CalcCharacters.h"
#include "Calculator/Parsing/ICalcScannerCallbacks.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"

#include <QDebug>
#include <bitset>
#include <cstring>

namespace {

using CalcCharacters::Decode;
using CalcCharacters::Decoded;

// Switches between the two modes wherever it stands in the text, and yields no token itself. Its
// three bytes outdo the one-byte bad character match that a single "@" gets.
const char* const kTokenizeMarker = "@@@";

// The first bytes a match of each rule can start with, so that the rules that
// cannot match at a position are passed over at once. Indexed by the scanner's
// rule numbers, in its order: 1 "+" ... 21 "∞", 22-25 numbers and degrees, 26
// superscripts, 27-30 line breaks, comments, blanks and continuations, 31-35
// columns and names, 36 any other byte, 37 "@@@".
class FirstBytes
{
public:
    // Each set must hold all the bytes its rule can start with: a missing byte means that the rule
    // is never tried there, while a surplus one costs only a failed match. A new spelling in
    // MatchLength therefore needs its first byte here too.
    FirstBytes()
    {
        const auto range = [](std::bitset<256>& set, int from, int to) {
            for (int b = from; b <= to; ++b)
                set.set(std::size_t(b));
        };
        const auto bytes = [](std::bitset<256>& set, std::initializer_list<int> list) {
            for (const int b : list)
                set.set(std::size_t(b));
        };
        // Lead bytes of the digits of other scripts (U+0660-U+066B, U+06F0-U+06F9,
        // U+FF10-U+FF19) and of the superscripts (U+00B2, U+00B3, U+00B9, U+2070-U+207B).
        const std::initializer_list<int> otherDigits = {0xD9, 0xDB, 0xEF};
        bytes(m_sets[1], {'+', 0xCB});
        bytes(m_sets[2], {'-', 0xCB, 0xE2});
        bytes(m_sets[3], {'*', 0xC3, 0xE2});
        bytes(m_sets[4], {'/', 0xC3, 0xE2});
        bytes(m_sets[5], {'^'});
        bytes(m_sets[6], {'('});
        bytes(m_sets[7], {')'});
        bytes(m_sets[8], {'{'});
        bytes(m_sets[9], {'}'});
        bytes(m_sets[10], {'='});
        bytes(m_sets[11], {','});
        bytes(m_sets[12], {';'});
        bytes(m_sets[13], {'.'});
        bytes(m_sets[14], {'>'});
        bytes(m_sets[15], {'<'});
        bytes(m_sets[16], {'<', 0xE2});
        bytes(m_sets[17], {'>', 0xE2});
        bytes(m_sets[18], {'<', 0xE2});
        bytes(m_sets[19], {'=', 0xE2});
        bytes(m_sets[20], {0xE2});
        bytes(m_sets[21], {0xE2});
        // The two conventions alternate in the numbering: even rules take a point as separator,
        // odd ones a comma. Reordering these four rules would break the test on the remainder.
        for (int rule = 22; rule <= 25; ++rule) {
            range(m_sets[rule], '0', '9');
            bytes(m_sets[rule], otherDigits);
            bytes(m_sets[rule], {rule % 2 == 0 ? '.' : ','});
        }
        bytes(m_sets[26], {0xC2, 0xE2});
        bytes(m_sets[27], {'\n'});
        bytes(m_sets[28], {'/'});
        bytes(m_sets[29], {' ', '\t', 0xC2});
        bytes(m_sets[30], {'\\'});
        bytes(m_sets[31], {'['});
        range(m_sets[32], 'A', 'Z');
        range(m_sets[32], 'a', 'z');
        // Lead bytes of two-byte and three-byte characters. A letter that takes four bytes in
        // UTF-8 cannot start a name.
        range(m_sets[32], 0xC2, 0xEF);
        bytes(m_sets[33], {'"'});
        bytes(m_sets[34], {'['});
        bytes(m_sets[35], {'"'});
        m_sets[36].set();
        // Leaves the line break to its own rule, so in tokenize mode, where that rule is off,
        // nothing matches it.
        m_sets[36].reset('\n');
        bytes(m_sets[37], {'@'});
    }
    bool MayStart(int rule, unsigned char byte) const { return m_sets[rule].test(byte); }

private:
    // Rule numbers start at 1, so the set at index 0 stays empty.
    std::bitset<256> m_sets[38];
};

const FirstBytes& RuleFirstBytes()
{
    // Built on the first call and shared by all scanners from then on.
    static const FirstBytes table;
    return table;
}

} // namespace

ZCalcScanner::ZCalcScanner(const QByteArray& text, ICalcScannerCallbacks& callbacks, Mode mode)
    : m_text(text), m_callbacks(callbacks), m_mode(mode)
{
}

// Points into the scanned text without copying, so the result is valid only as long as that text
// is, and it has no zero byte at its end.
CalcTokenText ZCalcScanner::TextAt(int position, int length) const
{
    return {m_text.constData() + position, length};
}

// Returns the length of the first spelling that fits, not of the longest, so a spelling that
// begins with another one would have to be listed before it.
int ZCalcScanner::MatchAny(int position, std::initializer_list<const char*> spellings) const
{
    const int available = m_text.size() - position;
    // The position may be the end of the text, as when a degree sign is looked for after a final
    // number. The byte read there is QByteArray's closing zero, which starts no spelling.
    const char first = m_text.constData()[position];
    for (const char* spelling : spellings) {
        if (spelling[0] != first)
            continue;
        const int length = int(std::strlen(spelling));
        if (length <= available &&
            std::memcmp(m_text.constData() + position, spelling, std::size_t(length)) == 0)
            return length;
    }
    return 0;
}

// Finds the next "]" or line break from a position on, remembering the last answer for each. If a
// search from 0 found 10, a query at 4 returns 10 at once and one at 11 searches again. Without
// this, a text full of open brackets would be searched to its end for each of them. Any byte other
// than "]" shares the line break's memory, so no third byte may be asked for.
int ZCalcScanner::NextByte(char byte, int position) const
{
    // The last answer holds while it lies ahead of the position.
    NextByteCache& cache = byte == ']' ? m_nextCloseBracket : m_nextLineBreak;
    // A result of -1 also stays good for later positions, since nothing was found from an earlier
    // one.
    if (cache.from < 0 || position < cache.from || (cache.found >= 0 && cache.found < position))
        cache.found = m_text.indexOf(byte, position);
    cache.from = position;
    return cache.found;
}

// Returns the width in bytes, 0 for no match. ASCII is settled first, so decoding is left for
// digits of other scripts, which take more than one byte.
int ZCalcScanner::MatchDigitOrSeparator(int position, char separator) const
{
    if (position >= m_text.size())
        return 0;
    const char c = m_text.at(position);
    if (c == separator || (c >= '0' && c <= '9'))
        return 1;
    const Decoded d = Decode(m_text.constData() + position, std::size_t(m_text.size() - position));
    return d.length > 1 && CalcCharacters::IsDigit(d.codePoint) ? d.length : 0;
}

// Accepts separators in any number and place, so "1.2.3" is one match of five bytes. Turning the
// text into a value is left to the node builder.
int ZCalcScanner::MatchNumberPart(int position, char separator) const
{
    int end = position;
    while (const int width = MatchDigitOrSeparator(end, separator))
        end += width;
    return end - position;
}

// One or more digits or separators, optionally followed by an exponent letter,
// an optional sign and one or more digits or separators.
int ZCalcScanner::MatchNumber(int position, char separator) const
{
    const int mantissa = MatchNumberPart(position, separator);
    if (mantissa == 0)
        return 0;
    int end = position + mantissa;
    // The exponent counts only if digits or separators follow: "2e-3" matches four bytes, while
    // "2e" and "2e+" match just the "2" and leave the rest for the next token.
    if (end < m_text.size() && (m_text.at(end) == 'e' || m_text.at(end) == 'E')) {
        int exponent = end + 1;
        if (exponent < m_text.size() && (m_text.at(exponent) == '+' || m_text.at(exponent) == '-'))
            ++exponent;
        const int digits = MatchNumberPart(exponent, separator);
        if (digits > 0)
            end = exponent + digits;
    }
    return end - position;
}

// Starts with a letter and runs on while identifier characters follow. A byte that cannot be
// decoded ends the name.
int ZCalcScanner::MatchIdentifier(int position) const
{
    const int size = m_text.size();
    Decoded d = Decode(m_text.constData() + position, std::size_t(size - position));
    if (d.length == 0 || !CalcCharacters::IsLetter(d.codePoint))
        return 0;
    int end = position + d.length;
    while (end < size) {
        d = Decode(m_text.constData() + end, std::size_t(size - end));
        if (d.length == 0 || !CalcCharacters::IsIdentifierCharacter(d.codePoint))
            break;
        end += d.length;
    }
    return end - position;
}

int ZCalcScanner::MatchSuperscript(int position) const
{
    const int size = m_text.size();
    int end = position;
    Decoded d = Decode(m_text.constData() + end, std::size_t(size - end));
    if (d.length > 0 && (d.codePoint == 0x207A || d.codePoint == 0x207B))
        end += d.length;
    const int digitsStart = end;
    while (end < size) {
        d = Decode(m_text.constData() + end, std::size_t(size - end));
        if (d.length == 0 || CalcCharacters::SuperscriptDigitValue(d.codePoint) < 0)
            break;
        end += d.length;
    }
    // A raised sign without a digit after it is no match, so it ends up as a bad character.
    return end > digitsStart ? end - position : 0;
}

// Leaves out the rules of the other number convention and, in tokenize mode, those for line
// breaks, comments and continuations. There "//" is therefore two division tokens and not the
// start of a comment.
bool ZCalcScanner::RuleApplies(Rule rule) const
{
    // A rule of the other number convention declines its match.
    switch (rule) {
    case PointNumberRule:
    case PointDegreesRule:
        return !m_decimalComma;
    case CommaNumberRule:
    case CommaDegreesRule:
        return m_decimalComma;
    case NewLineRule:
    case CommentRule:
    case ContinuationRule:
        return m_mode == Mode::Normal;
    default:
        return true;
    }
}

// Measures the match of one rule in bytes, 0 for none, without changing the position. The position
// must lie inside the text, because its first byte is read straight away.
int ZCalcScanner::MatchLength(Rule rule, int position) const
{
    const int size = m_text.size();
    const char* text = m_text.constData();
    const char first = text[position];
    switch (rule) {
    case PlusRule:
        return MatchAny(position, {"+", "\xCB\x96"});
    case MinusRule:
        return MatchAny(position, {"-", "\xCB\x97", "\xE2\x88\x92"});
    case TimesRule:
        return MatchAny(position, {"*", "\xC3\x97", "\xE2\x9C\x95", "\xE2\x9C\x96"});
    case DivideRule:
        return MatchAny(position, {"/", "\xC3\xB7", "\xE2\x81\x84", "\xE2\x88\x95"});
    case CaretRule:
        return first == '^' ? 1 : 0;
    case LeftParenthesisRule:
        return first == '(' ? 1 : 0;
    case RightParenthesisRule:
        return first == ')' ? 1 : 0;
    case LeftBraceRule:
        return first == '{' ? 1 : 0;
    case RightBraceRule:
        return first == '}' ? 1 : 0;
    case AssignRule:
        return first == '=' ? 1 : 0;
    case CommaRule:
        return first == ',' ? 1 : 0;
    case SemicolonRule:
        return first == ';' ? 1 : 0;
    case RangeDotsRule:
        return MatchAny(position, {".."});
    case GreaterRule:
        return first == '>' ? 1 : 0;
    case LessRule:
        return first == '<' ? 1 : 0;
    case LessEqualRule:
        return MatchAny(position, {"<=", "\xE2\x89\xA4"});
    case GreaterEqualRule:
        return MatchAny(position, {">=", "\xE2\x89\xA5"});
    case NotEqualRule:
        return MatchAny(position, {"<>", "\xE2\x89\xA0"});
    case EqualRule:
        return MatchAny(position, {"==", "\xE2\x89\xA1"});
    case RealsRule:
        return MatchAny(position, {"\xE2\x84\x9D"});
    case InfinityRule:
        return MatchAny(position, {"\xE2\x88\x9E"});
    case PointNumberRule:
        return MatchNumber(position, '.');
    case CommaNumberRule:
        return MatchNumber(position, ',');
    case PointDegreesRule:
    case CommaDegreesRule: {
        // Counts the degree sign along with the number, which makes this match longer than the
        // plain number's, so a number with the sign is scanned as degrees.
        const int number = MatchNumber(position, rule == PointDegreesRule ? '.' : ',');
        if (number == 0)
            return 0;
        const int sign = MatchAny(position + number, {"\xC2\xB0"});
        return sign ? number + sign : 0;
    }
    case SuperscriptRule:
        return MatchSuperscript(position);
    case NewLineRule:
        return first == '\n' ? 1 : 0;
    case CommentRule:
        if (MatchAny(position, {"//"}) == 0)
            return 0;
        {
            // Stops before the line break, which then becomes a token of its own and still ends
            // the line.
            const int lineBreak = m_text.indexOf('\n', position);
            return (lineBreak < 0 ? size : lineBreak) - position;
        }
    case BlankRule:
        if (first == ' ' || first == '\t')
            return 1;
        return MatchAny(position, {"\xC2\xA0"});
    case ContinuationRule:
        // The backslash must stand directly before the line break; with a blank in between it is a
        // bad character.
        return MatchAny(position, {"\\\n"});
    case ColumnRule: {
        // Empty brackets are not a column; "[" and "]" then fall to the bad character rule one by
        // one.
        if (first != '[' || position + 1 >= size || text[position + 1] == ']')
            return 0;
        const int close = NextByte(']', position + 1);
        return close < 0 ? 0 : close + 1 - position;
    }
    case IdentifierRule:
        return MatchIdentifier(position);
    case QuotedNameRule:
    case UnterminatedQuoteRule: {
        if (first != '"')
            return 0;
        // Both quote rules share this search and differ in what stops it: a second quote makes a
        // quoted name, a line break an unterminated one. At the end of the text neither matches,
        // and the quote alone is a bad character.
        int end = position + 1;
        while (end < size && text[end] != '"' && text[end] != '\n')
            ++end;
        if (end >= size)
            return 0;
        if (rule == QuotedNameRule)
            return text[end] == '"' ? end + 1 - position : 0;
        return text[end] == '\n' ? end + 1 - position : 0;
    }
    case UnterminatedColumnRule: {
        if (first != '[')
            return 0;
        const int lineBreak = NextByte('\n', position + 1);
        const int close = NextByte(']', position + 1);
        // Matches only when a line break comes before any "]". With neither of them ahead, the
        // bracket falls to the bad character rule and the text after it is scanned as usual.
        if (lineBreak < 0 || (close >= 0 && close < lineBreak))
            return 0;
        // The line break is included for now; ReportError gives it back.
        return lineBreak + 1 - position;
    }
    case BadCharacterRule:
        // Takes a single byte, so a longer match by another rule wins over it.
        return first != '\n' ? 1 : 0;
    case TokenizeMarkerRule:
        return MatchAny(position, {kTokenizeMarker});
    default:
        return 0;
    }
}

// Returns the next token, or the end of input once the text is used up. Blanks, comments and
// reported errors make the loop go round again, with the location starting afresh each time.
int ZCalcScanner::Next(CalcTokenValue& value, CalcLocation& location)
{
    value = CalcTokenValue();
    for (;;) {
        location.beginLine = m_line;
        location.beginColumn = m_column;
        location.endLine = m_line;
        location.endColumn = m_column;
        if (m_position >= m_text.size())
            return CalcToken::EndOfInput;

        Rule best = NoRule;
        int bestLength = 0;
        const FirstBytes& first = RuleFirstBytes();
        const auto byte = static_cast<unsigned char>(m_text.at(m_position));
        // Asked again for each token, so the matchers see one convention throughout a round even
        // if the callbacks' answer changes between rounds.
        m_decimalComma = m_callbacks.UsesDecimalComma();
        for (int r = PlusRule; r < RuleCount; ++r) {
            const Rule rule = Rule(r);
            if (!first.MayStart(r, byte) || !RuleApplies(rule))
                continue;
            const int length = MatchLength(rule, m_position);
            // Strictly greater, so in a tie the earlier rule stays: ".." matches both the range
            // dots and a point number with two bytes, and the range dots come first. With "<=" the
            // two-byte match replaces the "<".
            if (length > bestLength) {
                best = rule;
                bestLength = length;
            }
        }
        if (best == NoRule) {
            // Only a line break in tokenize mode is left without a rule; it is skipped.
            if (m_text.at(m_position) != '\n')
                qDebug() << "Calculator scanner skipped a byte it has no rule for at offset" << m_position;
            ++m_position;
            ++m_column;
            continue;
        }
        // A negative code means that there is nothing to hand over. Either way the position has
        // moved on by at least one byte, so the loop comes to an end.
        const int code = m_mode == Mode::Normal ? Act(best, bestLength, value, location)
                                                : ActTokenize(best, bestLength, location);
        if (code >= 0)
            return code;
    }
}

// Gives the plain digits for a raised number, such as "-12" for a raised minus, one and two. A
// sign is kept only at the front.
QByteArray ZCalcScanner::SuperscriptToAscii(int position, int length)
{
    QByteArray ascii;
    const int end = position + length;
    bool first = true;
    while (position < end) {
        const Decoded d = Decode(m_text.constData() + position, std::size_t(end - position));
        if (d.length == 0)
            break;
        const int digit = CalcCharacters::SuperscriptDigitValue(d.codePoint);
        if (digit >= 0)
            ascii += char('0' + digit);
        else if (first && d.codePoint == 0x207A)
            ascii += '+';
        else if (first && d.codePoint == 0x207B)
            ascii += '-';
        first = false;
        position += d.length;
    }
    return ascii;
}

// Looks for a function before a variable, so a function name cannot be used as an ordinary name
// unless the function is disabled.
int ZCalcScanner::Identifier(const QByteArray& text, CalcTokenValue& value, const CalcLocation& location)
{
    m_callbacks.SetErrorSpan(location);
    if (CalcSymbol* function = m_callbacks.LookupFunction(text)) {
        value.symbol = function;
        const int code = function->kind == CalcSymbolKind::UserFunction ? CalcToken::UserFunction
                                                                        : CalcToken::BuiltinFunction;
        // The flag is passed on as it was, so a function name does not change whether a following
        // minus is a prefix sign; after an ordinary name it is cleared.
        return m_callbacks.NoteToken(m_callbacks.GetPrefixFlag(), code);
    }
    value.symbol = m_callbacks.LookupOrCreateName(text);
    if (value.symbol == nullptr) {
        m_callbacks.ScannerError(33, text, location);
        // The name is reported and dropped, and scanning goes on after it.
        return -1;
    }
    return m_callbacks.NoteToken(false, CalcToken::Name);
}

// Gives the token for the rules that have a fixed one. 0 stands for none and tells ActTokenize
// that there is nothing to record.
int ZCalcScanner::TokenOf(Rule rule)
{
    switch (rule) {
    case PlusRule:
        return CalcToken::Plus;
    case MinusRule:
        return CalcToken::Minus;
    case TimesRule:
        return CalcToken::Times;
    case DivideRule:
        return CalcToken::Divide;
    case CaretRule:
        return CalcToken::Caret;
    case LeftParenthesisRule:
        return CalcToken::LeftParenthesis;
    case RightParenthesisRule:
        return CalcToken::RightParenthesis;
    case LeftBraceRule:
        return CalcToken::LeftBrace;
    case RightBraceRule:
        return CalcToken::RightBrace;
    case AssignRule:
        return CalcToken::Assign;
    case CommaRule:
        return CalcToken::Comma;
    case SemicolonRule:
        return CalcToken::Semicolon;
    case RangeDotsRule:
        return CalcToken::RangeDots;
    case GreaterRule:
    case LessRule:
    case LessEqualRule:
    case GreaterEqualRule:
    case NotEqualRule:
    case EqualRule:
        return CalcToken::RelationalOperator;
    case RealsRule:
        return CalcToken::Reals;
    case InfinityRule:
        return CalcToken::Infinity;
    case PointNumberRule:
    case CommaNumberRule:
        return CalcToken::Number;
    case PointDegreesRule:
    case CommaDegreesRule:
        return CalcToken::Degrees;
    case SuperscriptRule:
        return CalcToken::Superscript;
    case NewLineRule:
        return CalcToken::NewLine;
    case ColumnRule:
        return CalcToken::Column;
    default:
        return 0;
    }
}

// Advances past the match, then notes or reports what it is; -1 stands for no token. The flag
// given to NoteToken decides the next minus: it is set after operators and opening marks and
// cleared after operands, so "(-2" has a prefix minus and "a-2" a subtraction.
int ZCalcScanner::Act(Rule rule, int length, CalcTokenValue& value, CalcLocation& location)
{
    const int start = m_position;
    m_position += length;
    // Columns count bytes, not characters, so a three-byte symbol moves the column by 3. The end
    // is exclusive.
    location.endColumn = m_column + length;
    m_column = location.endColumn;
    ICalcScannerCallbacks& cb = m_callbacks;

    switch (rule) {
    case PlusRule:
        // Unlike the minus, a plus is a sign only in the count of a range, whatever the prefix
        // flag says.
        return cb.InRangeCount() ? cb.NoteToken(false, CalcToken::UnaryPlus)
                                 : cb.NoteToken(true, CalcToken::Plus);
    case MinusRule:
        // A prefix minus clears the flag, so of two in a row the first is a sign and the second a
        // subtraction.
        return cb.GetPrefixFlag() ? cb.NoteToken(false, CalcToken::UnaryMinus)
                                  : cb.NoteToken(true, CalcToken::Minus);
    case LeftParenthesisRule:
        cb.OpenParenthesis();
        return cb.NoteToken(true, CalcToken::LeftParenthesis);
    case RightParenthesisRule:
        // May report an error, but the token is passed to the grammar all the same.
        cb.CloseParenthesis(location);
        return cb.NoteToken(false, CalcToken::RightParenthesis);
    case CommaRule:
        // Where the comma is the decimal separator, one standing alone ties with the number rule
        // at one byte, and this rule comes first. It is then passed over without a token.
        if (cb.UsesDecimalComma())
            return -1;
        return cb.NoteToken(true, CalcToken::Comma);
    case TimesRule:
    case DivideRule:
    case CaretRule:
    case LeftBraceRule:
    case RightBraceRule:
    case AssignRule:
    case SemicolonRule:
    case RangeDotsRule:
        // Operators and separators leave room for a prefix sign.
        return cb.NoteToken(true, TokenOf(rule));
    case GreaterRule:
    case LessRule:
    case LessEqualRule:
    case GreaterEqualRule:
    case NotEqualRule:
    case EqualRule: {
        static const qint32 kRelations[] = {CalcNodeType::Greater,   CalcNodeType::Less,
                                            CalcNodeType::LessEqual, CalcNodeType::GreaterEqual,
                                            CalcNodeType::NotEqual,  CalcNodeType::Equal};
        // Indexes by distance from the first relation, so the six rules must stay consecutive and
        // in the table's order: LessEqualRule is 2 further on and gives LessEqual.
        value.relation = kRelations[rule - GreaterRule];
        return cb.NoteToken(true, CalcToken::RelationalOperator);
    }
    case RealsRule:
        return cb.NoteToken(false, CalcToken::Reals);
    case InfinityRule:
        value.text = TextAt(start, length);
        return cb.NoteToken(false, CalcToken::Infinity);
    case PointNumberRule:
    case CommaNumberRule:
    case PointDegreesRule:
    case CommaDegreesRule:
        // Operands move the error span and operators do not, so the span stays on the latest
        // operand.
        cb.SetErrorSpan(location);
        value.text = TextAt(start, length);
        return cb.NoteToken(false, TokenOf(rule));
    case SuperscriptRule:
        cb.SetErrorSpan(location);
        // The token only points at its text, so the converted digits are stored in the scanner to
        // outlive this call.
        m_converted.push_back(SuperscriptToAscii(start, length));
        value.text = {m_converted.back().constData(), m_converted.back().size()};
        return cb.NoteToken(false, CalcToken::Superscript);
    case NewLineRule:
    case ContinuationRule:
        // The line break itself is marked on the line it ends; the next token
        // starts the next line. A continuation yields no token.
        ++m_line;
        ++m_lineNumber;
        m_column = 1;
        return rule == NewLineRule ? cb.NoteToken(false, CalcToken::NewLine) : -1;
    case CommentRule:
    case BlankRule:
        return -1;
    case ColumnRule:
        cb.SetErrorSpan(location);
        // The text is passed with its brackets, which the resolver counts on.
        value.column = cb.ResolveColumn(m_text.mid(start, length));
        return cb.NoteToken(false, CalcToken::Column);
    case IdentifierRule:
    case QuotedNameRule:
        return Identifier(m_text.mid(start, length), value, location);
    case UnterminatedColumnRule:
    case UnterminatedQuoteRule:
    case BadCharacterRule:
        ReportError(rule, start, location, false);
        return -1;
    case TokenizeMarkerRule:
        m_mode = Mode::Tokenize;
        return -1;
    default:
        return -1;
    }
}

// Corrects the position after a failed match, then reports the text. In tokenize mode it is also
// recorded as a token, so the list has no hole where the error was.
void ZCalcScanner::ReportError(Rule rule, int start, CalcLocation& location, bool record)
{
    int width = 1;
    int code = 32;
    if (rule == BadCharacterRule) {
        // The whole character, when the byte starts a well-formed one.
        const Decoded d = Decode(m_text.constData() + start, std::size_t(m_text.size() - start));
        // The match covered one byte only. Taking in the rest of the character keeps its remaining
        // bytes from being reported as further errors; a malformed byte stays at 1.
        width = d.length > 1 ? d.length : 1;
        m_position = start + width;
        m_column = location.beginColumn + width;
    } else {
        // An unterminated column or quoted name ends before its line break, which
        // is given back and scanned next.
        code = rule == UnterminatedColumnRule ? 31 : 30;
        // For "[abc" and a line break from position 0, the match ended at 5; stepping back gives
        // 4, and the reported text is "[abc".
        --m_position;
        --m_column;
        width = m_position - start;
    }
    location.endColumn = m_column;
    const QByteArray text = m_text.mid(start, width);
    if (record)
        m_callbacks.RecordErrorToken(code, text, location, start);
    else
        m_callbacks.ScannerError(code, text, location);
}

// Records each piece of text with its kind and offset instead of interpreting it. To the caller
// each is the same lexeme; the real kind is in the record. Prefix signs and parenthesis depth are
// not followed here, so a minus is recorded as a plain minus whatever stands before it.
int ZCalcScanner::ActTokenize(Rule rule, int length, CalcLocation& location)
{
    const int start = m_position;
    m_position += length;
    location.endColumn = m_column + length;
    m_column = location.endColumn;
    ICalcScannerCallbacks& cb = m_callbacks;

    int code = TokenOf(rule);
    switch (rule) {
    case CommaRule:
        if (cb.UsesDecimalComma())
            return -1;
        break;
    case BlankRule:
        return -1;
    case IdentifierRule:
    case QuotedNameRule:
        // Asks only whether the name is a function; an unknown one is recorded as a name without a
        // symbol being created for it.
        if (const CalcSymbol* function = cb.LookupFunction(m_text.mid(start, length)))
            code = function->kind == CalcSymbolKind::UserFunction ? CalcToken::UserFunction
                                                                  : CalcToken::BuiltinFunction;
        else
            code = CalcToken::Name;
        break;
    case UnterminatedColumnRule:
    case UnterminatedQuoteRule:
    case BadCharacterRule:
        ReportError(rule, start, location, true);
        return CalcToken::Lexeme;
    case TokenizeMarkerRule:
        m_mode = Mode::Normal;
        return -1;
    default:
        break;
    }
    if (code == 0)
        return -1;
    // Blanks leave no record, but the offsets show where they were.
    cb.RecordToken(code, m_text.mid(start, length), start);
    return CalcToken::Lexeme;
}
