/*
 * Evaluates an expression while parsing it, without building a tree. Evaluate resets the state and
 * reads the first token; ParseBinary, ParseUnary and ParsePrimary then call each other and compute
 * values as they go, with Advance supplying tokens and resolving names on the way. Errors travel
 * in two ways: Fail stops the parse at once, while Report notes a status and lets parsing go on
 * with an empty value that the later steps pass along. Values are held in 64 bits and checked
 * against the 32-bit range.
 */
#include "Firmware/Jam/JamExpression.h"

#include "Firmware/Jam/JamStatus.h"
#include "Firmware/Jam/JamSymbolTable.h"

#include <cctype>
#include <climits>
#include <cmath>

namespace {

// Marks on a result that remember how it was rounded, so that CEIL and FLOOR can correct it from
// the original operands. They must stay different from one another.
constexpr int kKindQuotient = 4;
constexpr int kKindLog2 = 24;
constexpr int kKindSqrt = 25;

bool IsHexDigit(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The character must already have passed IsHexDigit, as anything else gives a meaningless number.
int HexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return c - 'a' + 10;
}

// Operands are within 32 bits, so their sum, difference or product cannot overflow 64 bits, and
// checking the result afterwards is enough.
bool Fits32(std::int64_t v)
{
    return v >= INT32_MIN && v <= INT32_MAX;
}

} // namespace

JamExpression::JamExpression(const JamSymbolTable& symbols, Resolver resolver)
    : m_symbols(symbols), m_resolver(std::move(resolver))
{
}

// The outputs are written only on success, and either pointer may be null. Each call resets the
// whole parse state, so one object can evaluate many texts in turn.
int JamExpression::Evaluate(const std::string& text, std::int32_t* value, int* type)
{
    if (int(text.size()) > kMaxText)
        return kJamSyntax;
    m_text = text;
    m_at = 0;
    m_radix = 10;
    m_status = 0;
    m_stop = false;
    m_lastArray = -1;
    Advance();
    // The lowest operator precedence is 1, so this accepts every binary operator.
    Value result = ParseBinary(1, 0);
    // Anything left after a complete expression, such as the second number in "1 2", is a syntax
    // error.
    if (!m_stop && m_token != kEnd)
        Fail(kJamSyntax);
    if (m_status != 0)
        return m_status;
    if (result.type == kJamTypeNone)
        return kJamSyntax;
    if (value)
        *value = std::int32_t(result.value);
    if (type)
        *type = result.type;
    return kJamSuccess;
}

// Always returns false, so a caller can fail and return in one statement. Setting the token to
// kEnd as well as m_stop makes the loops and Expect calls further up unwind.
bool JamExpression::Fail(int status)
{
    // A syntax error ends the parse; it replaces no earlier error.
    if (status == kJamSyntax) {
        if (m_status == 0)
            m_status = status;
    } else {
        m_status = status;
    }
    m_stop = true;
    m_token = kEnd;
    return false;
}

// Used for errors in values rather than in form, such as a wrong type or an index out of bounds.
// Parsing goes on, so a later Report can replace the status, but a later syntax error cannot.
void JamExpression::Report(int status, Value* v)
{
    m_status = status;
    *v = Value();
}

// Reads one token into m_token, along with its value or symbol where it has one. Variables are
// replaced by their current value here, so the parser sees them as plain numbers.
void JamExpression::Advance()
{
    if (m_stop) {
        m_token = kEnd;
        return;
    }
    const std::string& t = m_text;
    // Every control character counts as blank, and so does DEL.
    while (m_at < t.size() && ((unsigned char)t[m_at] <= 32 || t[m_at] == 127))
        ++m_at;
    if (m_at >= t.size()) {
        m_token = kEnd;
        return;
    }
    const int c = (unsigned char)t[m_at];
    const size_t start = m_at;
    // Uses the radix left by a preceding '#' or '$' and then returns it to 10, so a prefix affects
    // one number only. The sum wraps at 32 bits without an error: 4294967295 becomes -1.
    auto numberToken = [&](const std::string& digits) {
        std::uint32_t v = 0;
        for (char d : digits) {
            if (m_radix == 2) {
                if (d != '0' && d != '1')
                    return Fail(kJamSyntax);
                v = v * 2U + std::uint32_t(d - '0');
            } else if (m_radix == 16) {
                if (!IsHexDigit((unsigned char)d))
                    return Fail(kJamSyntax);
                v = v * 16U + std::uint32_t(HexValue((unsigned char)d));
            } else {
                if (d < '0' || d > '9')
                    return Fail(kJamSyntax);
                v = v * 10U + std::uint32_t(d - '0');
            }
        }
        m_radix = 10;
        m_token = kValue;
        m_tokenValue = Value();
        m_tokenValue.value = std::int32_t(v);
        // The digits 0 and 1 can be meant as a number or as a truth value, so they get a type of
        // their own.
        m_tokenValue.type = (v == 0 || v == 1) ? kJamTypeEither : kJamTypeInteger;
        return true;
    };
    // This has to come before the name test, or hexadecimal digits such as FF would be looked up
    // as a symbol.
    if (m_radix == 16 && IsHexDigit(c)) {
        while (m_at < t.size() && IsHexDigit((unsigned char)t[m_at]))
            ++m_at;
        numberToken(t.substr(start, m_at - start));
        return;
    }
    if (std::isalpha(c) || std::isdigit(c)) {
        // A word counts as a number only when all its characters are digits; "1A" is treated as a
        // name.
        bool name = std::isalpha(c) != 0;
        while (m_at < t.size() && JamSymbolTable::IsNameCharacter((unsigned char)t[m_at])) {
            if (!std::isdigit((unsigned char)t[m_at]))
                name = true;
            ++m_at;
        }
        const std::string word = t.substr(start, m_at - start);
        if (!name) {
            numberToken(word);
            return;
        }
        static const struct
        {
            const char* word;
            int token;
        } kWords[] = {{"AND", kAnd},   {"OR", kOr},     {"ABS", kAbs},   {"INT", kInt},
                      {"LOG2", kLog2}, {"SQRT", kSqrt}, {"CEIL", kCeil}, {"FLOOR", kFloor}};
        // Reserved words are matched in capitals only, and before the resolver is asked, so a
        // symbol with one of these names cannot be reached from an expression.
        for (const auto& w : kWords) {
            if (word == w.word) {
                m_token = w.token;
                return;
            }
        }
        int symbol = -1;
        const int status = m_resolver(word, &symbol);
        if (status != 0) {
            Fail(status);
            return;
        }
        const JamSymbol& s = m_symbols.At(symbol);
        m_tokenValue = Value();
        switch (s.kind) {
        case kJamIntegerVariable:
            m_token = kValue;
            m_tokenValue.type = kJamTypeInteger;
            m_tokenValue.value = s.value;
            return;
        case kJamBooleanVariable:
            m_token = kValue;
            m_tokenValue.type = kJamTypeBoolean;
            m_tokenValue.value = s.value ? 1 : 0;
            return;
        case kJamIntegerArray:
        case kJamBooleanArray:
        case kJamIntegerArrayConst:
        case kJamBooleanArrayConst:
            m_token = kArray;
            m_tokenSymbol = symbol;
            // Remembers the array named last, which ParseBits compares with the array whose range
            // it is reading.
            m_lastArray = symbol;
            return;
        default:
            Fail(kJamSyntax);
            return;
        }
    }
    static const struct
    {
        const char* text;
        int token;
    } kPairs[] = {{"&&", kAnd},       {"||", kOr},           {"==", kEqual},
                  {"!=", kNotEqual},  {">=", kGreaterEqual}, {">>", kShiftRight},
                  {"<=", kLessEqual}, {"<<", kShiftLeft},    {"..", kDotDot}};
    // Pairs are tried before single characters, as ">=" would otherwise be read as '>' and '='.
    // "&&" and "||" give the same tokens as AND and OR.
    if (m_at + 1 < t.size()) {
        for (const auto& p : kPairs) {
            if (t[m_at] == p.text[0] && t[m_at + 1] == p.text[1]) {
                m_at += 2;
                m_token = p.token;
                return;
            }
        }
    }
    // Any other character becomes its own token code, which is why the parser can compare m_token
    // with literals such as '('. One that has no meaning is rejected later by the parser.
    ++m_at;
    if (c == '#')
        m_radix = 2;
    else if (c == '$')
        m_radix = 16;
    m_token = c == '>' ? kGreater : c == '<' ? kLess : c;
}

// True says only that the token matched. The Advance after it may have stopped the parse, for
// instance on an unknown name.
bool JamExpression::Expect(int token)
{
    if (m_token != token)
        return Fail(kJamSyntax);
    Advance();
    return true;
}

// A higher number binds tighter, in the same order as in C. Zero means that the token is not a
// binary operator, which ends the loop in ParseBinary.
int JamExpression::Precedence(int token)
{
    switch (token) {
    case '*':
    case '/':
    case '%':
        return 10;
    case '+':
    case '-':
        return 9;
    case kShiftLeft:
    case kShiftRight:
        return 8;
    case kLess:
    case kGreater:
    case kLessEqual:
    case kGreaterEqual:
        return 7;
    case kEqual:
    case kNotEqual:
        return 6;
    case '&':
        return 5;
    case '^':
        return 4;
    case '|':
        return 3;
    case kAnd:
        return 2;
    case kOr:
        return 1;
    default:
        return 0;
    }
}

// Climbs by precedence: it reads one operand, then takes operators for as long as they bind at
// least as tightly as minimum. The depth limit keeps deeply nested text from exhausting the stack.
JamExpression::Value JamExpression::ParseBinary(int minimum, int depth)
{
    if (depth > kMaxDepth) {
        Fail(kJamSyntax);
        return Value();
    }
    Value left = ParseUnary(depth + 1);
    for (;;) {
        const int op = m_token;
        const int precedence = Precedence(op);
        if (m_stop || precedence == 0 || precedence < minimum)
            return left;
        Advance();
        // Asking for one level more makes equal operators group to the left. In 10 - 4 - 3 the
        // right side of the first '-' needs at least 10 and stops at the second '-', giving 6 and
        // then 3. In 2 + 3 * 4 it accepts the '*', giving 14.
        const Value right = ParseBinary(precedence + 1, depth + 1);
        if (m_stop)
            return Value();
        left = Apply(op, left, right);
    }
}

// Signs are applied to the operand before any binary operator is seen, so -2 * 3 is (-2) * 3.
// Repeated signs nest through the recursion.
JamExpression::Value JamExpression::ParseUnary(int depth)
{
    if (depth > kMaxDepth) {
        Fail(kJamSyntax);
        return Value();
    }
    const int op = m_token;
    if (op == '+' || op == '-' || op == '!' || op == '~') {
        Advance();
        Value v = ParseUnary(depth + 1);
        // A plus sign hands the value back unchanged, with its type and rounding mark, and does
        // not check the type.
        if (m_stop || op == '+' || v.type == kJamTypeNone)
            return v;
        Value r;
        if (op == '!') {
            if (!JamIsBooleanLike(v.type)) {
                Report(kJamTypeMismatch, &r);
                return r;
            }
            r.type = kJamTypeBoolean;
            r.value = v.value ? 0 : 1;
            return r;
        }
        if (!JamIsIntegerLike(v.type)) {
            Report(kJamTypeMismatch, &r);
            return r;
        }
        r.type = kJamTypeInteger;
        // Negating the smallest 32-bit value gives 2147483648, which the check below reports as an
        // overflow. The complement is taken in 32 bits, so ~0 is -1.
        r.value = op == '-' ? -v.value : std::int64_t(~std::int32_t(v.value));
        if (!Fits32(r.value))
            Report(kJamIntegerOverflow, &r);
        return r;
    }
    return ParsePrimary(depth);
}

JamExpression::Value JamExpression::ParsePrimary(int depth)
{
    Value r;
    const int token = m_token;
    if (token == kValue) {
        r = m_tokenValue;
        Advance();
        return r;
    }
    if (token == '(') {
        Advance();
        // Parentheses keep the rounding mark of the inner value, so CEIL((7 / 2)) works like
        // CEIL(7 / 2).
        r = ParseBinary(1, depth + 1);
        Expect(')');
        return r;
    }
    if (token == kArray) {
        // Kept in a local because the index may name another array, and reading that name
        // overwrites m_tokenSymbol.
        const int symbol = m_tokenSymbol;
        Advance();
        if (!Expect('['))
            return r;
        const Value index = ParseBinary(1, depth + 1);
        if (!Expect(']'))
            return r;
        return Element(symbol, index);
    }
    if (token == kInt) {
        Advance();
        if (!Expect('('))
            return r;
        r = ParseBits(depth + 1);
        Expect(')');
        return r;
    }
    if (token == kAbs || token == kLog2 || token == kSqrt || token == kCeil || token == kFloor) {
        Advance();
        if (!Expect('('))
            return r;
        const Value a = ParseBinary(1, depth + 1);
        if (!Expect(')') || a.type == kJamTypeNone)
            return r;
        if (!JamIsIntegerLike(a.type)) {
            Report(kJamTypeMismatch, &r);
            return r;
        }
        r.type = kJamTypeInteger;
        const std::int64_t v = a.value;
        switch (token) {
        case kAbs:
            r.value = v < 0 ? -v : v;
            if (!Fits32(r.value))
                Report(kJamIntegerOverflow, &r);
            break;
        case kLog2: {
            if (v <= 0) {
                Report(kJamIntegerOverflow, &r);
                break;
            }
            std::int64_t n = 0;
            // Finds the smallest n with 2^n at least v, so the result is rounded up: for 5 it
            // passes 1, 2 and 4 and stops at 8, giving 3. The operand is kept so that FLOOR can
            // undo the rounding.
            while ((std::int64_t(1) << n) < v)
                ++n;
            r.value = n;
            r.kind = kKindLog2;
            r.first = v;
            break;
        }
        case kSqrt: {
            if (v < 0) {
                Report(kJamIntegerOverflow, &r);
                break;
            }
            // The floating-point root is only a starting point; the two loops move it to the
            // largest integer whose square does not exceed v.
            std::int64_t root = std::int64_t(std::sqrt(double(v)));
            while (root * root > v)
                --root;
            while ((root + 1) * (root + 1) <= v)
                ++root;
            r.value = root;
            r.kind = kKindSqrt;
            r.first = v;
            break;
        }
        case kCeil:
            r.value = v;
            // A quotient or root that lost a fraction goes up by one: 7 / 2 is 3, and 3 * 2 is not
            // 7, so the result is 4. SQRT(10) is 3, and 9 is below 10, which also gives 4.
            // Unmarked values pass through.
            if (a.kind == kKindQuotient && a.value * a.second != a.first)
                r.value = v + 1;
            else if (a.kind == kKindSqrt && a.value * a.value < a.first)
                r.value = v + 1;
            break;
        case kFloor:
            r.value = v;
            // LOG2(5) arrives as 3, but 2^3 is not 5, so the result is 2. Exact powers of two stay
            // as they are.
            if (a.kind == kKindLog2 && (std::int64_t(1) << a.value) != a.first)
                r.value = v - 1;
            break;
        default:
            break;
        }
        return r;
    }
    Fail(kJamSyntax);
    return r;
}

// Reads what stands inside INT( ): a number with a '#' or '$' prefix, a whole Boolean array with
// empty brackets, or a range of its bits. This is the only place where the prefixes are accepted,
// as ParsePrimary rejects them.
JamExpression::Value JamExpression::ParseBits(int depth)
{
    Value r;
    if (m_token == '#' || m_token == '$') {
        // The prefix has already set the radix, so this call reads the number that follows in base
        // 2 or 16.
        Advance();
        const Value v = ParseBinary(1, depth + 1);
        if (v.type == kJamTypeNone)
            return r;
        r.type = kJamTypeInteger;
        r.value = v.value;
        return r;
    }
    if (m_token != kArray) {
        Fail(kJamSyntax);
        return r;
    }
    const int symbol = m_tokenSymbol;
    Advance();
    if (!Expect('['))
        return r;
    if (m_token == ']') {
        Advance();
        const JamSymbol& s = m_symbols.At(symbol);
        if (s.kind != kJamBooleanArray && s.kind != kJamBooleanArrayConst) {
            Report(kJamTypeMismatch, &r);
            return r;
        }
        if (s.record < 0) {
            Report(kJamInternal, &r);
            return r;
        }
        // Taking the range from the last index down to 0 makes element 0 the least significant
        // bit.
        return BitRange(symbol, m_symbols.Record(s.record).dimension - 1, 0);
    }
    const Value first = ParseBinary(1, depth + 1);
    if (!Expect(kDotDot))
        return r;
    const Value second = ParseBinary(1, depth + 1);
    if (!Expect(']') || first.type == kJamTypeNone || second.type == kJamTypeNone)
        return r;
    // An index that uses another array, as in A[B[0]..0], leaves m_lastArray on B, and the range
    // is then refused as a type mismatch.
    if (!JamIsIntegerLike(first.type) || !JamIsIntegerLike(second.type) || m_lastArray != symbol) {
        Report(kJamTypeMismatch, &r);
        return r;
    }
    return BitRange(symbol, first.value, second.value);
}

// Both ends are included and may come in either order, but each must lie within the array.
JamExpression::Value JamExpression::BitRange(int symbol, std::int64_t first, std::int64_t second)
{
    Value r;
    const JamSymbol& s = m_symbols.At(symbol);
    if (s.kind != kJamBooleanArray && s.kind != kJamBooleanArrayConst) {
        Report(kJamTypeMismatch, &r);
        return r;
    }
    if (s.record < 0) {
        Report(kJamInternal, &r);
        return r;
    }
    const JamHeapRecord& record = m_symbols.Record(s.record);
    if (first < 0 || second < 0 || first >= record.dimension || second >= record.dimension) {
        Report(kJamBounds, &r);
        return r;
    }
    // The bit at the second index is the least significant.
    std::uint32_t v = 0;
    // The walk starts at the second index and heads for the first. For A[3..0], element 0 becomes
    // bit 0; for A[0..3], element 3 becomes bit 0 and the order is reversed.
    const std::int64_t step = first >= second ? 1 : -1;
    int bit = 0;
    for (std::int64_t i = second;; i += step) {
        // Only the first 32 bits visited reach the result. The test also keeps the shift count
        // below the width of the word, beyond which the shift would be undefined.
        if (bit < 32 && record.GetBit(i))
            v |= 1U << bit;
        ++bit;
        if (i == first)
            break;
    }
    r.type = kJamTypeInteger;
    // With all 32 bits in use, the top one becomes the sign, so the result can be negative.
    r.value = std::int32_t(v);
    return r;
}

// An empty index is passed on without a new report, so the status already recorded stands.
JamExpression::Value JamExpression::Element(int symbol, const Value& index)
{
    Value r;
    if (index.type == kJamTypeNone)
        return r;
    if (!JamIsIntegerLike(index.type)) {
        Report(kJamTypeMismatch, &r);
        return r;
    }
    const JamSymbol& s = m_symbols.At(symbol);
    if (s.record < 0) {
        Report(kJamInternal, &r);
        return r;
    }
    const JamHeapRecord& record = m_symbols.Record(s.record);
    if (index.value < 0 || index.value >= record.dimension) {
        Report(kJamBounds, &r);
        return r;
    }
    if (s.kind == kJamIntegerArray || s.kind == kJamIntegerArrayConst) {
        r.type = kJamTypeInteger;
        r.value = std::int32_t(record.words[size_t(index.value)]);
    } else {
        r.type = kJamTypeBoolean;
        r.value = record.GetBit(index.value) ? 1 : 0;
    }
    return r;
}

// Both operands are already evaluated here, so AND and OR do not skip the right side: an error
// there is reported even when the left side decides the result.
JamExpression::Value JamExpression::Apply(int op, const Value& a, const Value& b)
{
    Value r;
    if (a.type == kJamTypeNone || b.type == kJamTypeNone)
        return r;
    const bool integers = JamIsIntegerLike(a.type) && JamIsIntegerLike(b.type);
    const bool booleans = JamIsBooleanLike(a.type) && JamIsBooleanLike(b.type);
    if (op == kEqual || op == kNotEqual) {
        bool same;
        // Integers are compared by value and Booleans by whether they are nonzero. The integer
        // test comes first for operands that qualify as both.
        if (integers)
            same = a.value == b.value;
        else if (booleans)
            same = (a.value != 0) == (b.value != 0);
        else {
            Report(kJamTypeMismatch, &r);
            return r;
        }
        r.type = kJamTypeBoolean;
        // For '!=' with different operands, both sides of the inner comparison are false, so the
        // result is 1.
        r.value = (op == kEqual) == same ? 1 : 0;
        return r;
    }
    if (op == kAnd || op == kOr) {
        if (!booleans) {
            Report(kJamTypeMismatch, &r);
            return r;
        }
        r.type = kJamTypeBoolean;
        r.value = op == kAnd ? (a.value && b.value) : (a.value || b.value);
        return r;
    }
    if (!integers) {
        Report(kJamTypeMismatch, &r);
        return r;
    }
    const std::int64_t x = a.value;
    const std::int64_t y = b.value;
    r.type = kJamTypeInteger;
    switch (op) {
    case '+':
        r.value = x + y;
        break;
    case '-':
        r.value = x - y;
        break;
    case '*':
        r.value = x * y;
        break;
    case '/':
    case '%':
        if (y == 0) {
            Report(kJamDivideByZero, &r);
            return r;
        }
        // Division truncates towards zero, and the remainder takes the sign of the left operand:
        // -7 / 2 is -3 and -7 % 2 is -1. In 64 bits, dividing the smallest 32-bit value by -1 is
        // well defined, and the range check below reports it.
        r.value = op == '/' ? x / y : x % y;
        if (op == '/') {
            // Both operands are kept so that CEIL can tell whether the division was exact.
            r.kind = kKindQuotient;
            r.first = x;
            r.second = y;
        }
        break;
    case '&':
        r.value = x & y;
        break;
    case '|':
        r.value = x | y;
        break;
    case '^':
        r.value = x ^ y;
        break;
    case kShiftLeft:
        // The count is taken modulo 32, so a shift by 33 moves one place. Bits pushed past the top
        // are dropped, and no overflow is reported.
        r.value = std::int32_t(std::uint32_t(x) << (std::uint32_t(y) & 31U));
        break;
    case kShiftRight:
        // The left operand is signed, so a negative number stays negative when shifted right.
        r.value = std::int32_t(x) >> (std::uint32_t(y) & 31U);
        break;
    case kGreater:
    case kLess:
    case kGreaterEqual:
    case kLessEqual:
        r.type = kJamTypeBoolean;
        r.value = op == kGreater ? x > y : op == kLess ? x < y : op == kGreaterEqual ? x >= y : x <= y;
        break;
    default:
        Report(kJamSyntax, &r);
        return r;
    }
    if (!Fits32(r.value))
        Report(kJamIntegerOverflow, &r);
    return r;
}
