#pragma once

#include <cstdint>
#include <functional>
#include <string>

class JamSymbolTable;

// Evaluates the operand texts of JAM statements: integer and Boolean
// arithmetic with the format's precedence, the functions ABS, INT, LOG2, SQRT,
// CEIL and FLOOR, array elements and bit ranges, with type and overflow checks
// on every step. The parser climbs precedences recursively with a depth cap;
// an error in one operation is carried by its result (type none) without a
// second report, and the status is the last error reported.
class JamExpression
{
public:
    static constexpr int kMaxText = 1023;
    static constexpr int kMaxDepth = 150;

    // Looks a name up with the program's scope rule: 0 and the symbol, or a
    // status (5 undefined, 20 out of scope).
    using Resolver = std::function<int(const std::string& name, int* symbol)>;

    JamExpression(const JamSymbolTable& symbols, Resolver resolver);

    // A status; on 0 the value and its type (JamType) are stored.
    int Evaluate(const std::string& text, std::int32_t* value, int* type);

private:
    struct Value
    {
        int kind = 0; // what CEIL and FLOOR may correct
        int type = 0;
        std::int64_t value = 0;
        std::int64_t first = 0;
        std::int64_t second = 0;
    };
    enum Token
    {
        kEnd = 0,
        kAnd = 257,
        kOr,
        kEqual,
        kNotEqual,
        kGreater,
        kLess,
        kGreaterEqual,
        kLessEqual,
        kShiftLeft,
        kShiftRight,
        kDotDot,
        kAbs,
        kInt,
        kLog2,
        kSqrt,
        kCeil,
        kFloor,
        kValue,
        kName,
        kArray,
    };

    void Advance();
    bool Fail(int status);
    void Report(int status, Value* v);
    bool Expect(int token);
    Value ParseBinary(int minimum, int depth);
    Value ParseUnary(int depth);
    Value ParsePrimary(int depth);
    Value ParseBits(int depth);
    Value Apply(int op, const Value& a, const Value& b);
    static int Precedence(int token);
    Value Element(int symbol, const Value& index);
    Value BitRange(int symbol, std::int64_t first, std::int64_t second);

    const JamSymbolTable& m_symbols;
    Resolver m_resolver;
    std::string m_text;
    size_t m_at = 0;
    int m_radix = 10;
    int m_token = kEnd;
    Value m_tokenValue;
    int m_tokenSymbol = -1;
    int m_lastArray = -1;
    int m_status = 0;
    bool m_stop = false;
};
