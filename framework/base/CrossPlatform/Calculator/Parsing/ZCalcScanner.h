#pragma once

// Splits the UTF-8 text of one expression into the tokens of the grammar. At
// each position the longest match among the language's rules wins, the first
// listed rule among matches of equal length. In normal mode each token is
// returned with its value; in tokenize mode (entered and left by "@@@") each
// token is recorded through the callbacks and only Lexeme is returned.
//
// One scanner serves one text; all of its state lives in the object, so
// scanners of different parses never meet. It never ends the process: bad
// input becomes scanner errors reported through the callbacks.

#include "Calculator/Parsing/CalcTokens.h"

#include <QByteArray>
#include <deque>
#include <initializer_list>

class ICalcScannerCallbacks;

class ZCalcScanner
{
public:
    enum class Mode
    {
        Normal,
        Tokenize
    };

    // Token texts point into the scanner's copy of the text and stay valid as long
    // as the scanner lives.
    ZCalcScanner(const QByteArray& text, ICalcScannerCallbacks& callbacks, Mode mode = Mode::Normal);
    ZCalcScanner(const ZCalcScanner&) = delete;
    ZCalcScanner& operator=(const ZCalcScanner&) = delete;

    // The next token code (0 at the end of the text), its value and location.
    int Next(CalcTokenValue& value, CalcLocation& location);

    Mode GetMode() const { return m_mode; }
    // Line breaks scanned so far, plus one.
    int GetLineNumber() const { return m_lineNumber; }
    // Byte offset of the next byte to scan.
    int GetOffset() const { return m_position; }

private:
    // Rules of the language, in priority order.
    enum Rule
    {
        NoRule = 0,
        PlusRule,
        MinusRule,
        TimesRule,
        DivideRule,
        CaretRule,
        LeftParenthesisRule,
        RightParenthesisRule,
        LeftBraceRule,
        RightBraceRule,
        AssignRule,
        CommaRule,
        SemicolonRule,
        RangeDotsRule,
        GreaterRule,
        LessRule,
        LessEqualRule,
        GreaterEqualRule,
        NotEqualRule,
        EqualRule,
        RealsRule,
        InfinityRule,
        PointNumberRule,
        CommaNumberRule,
        PointDegreesRule,
        CommaDegreesRule,
        SuperscriptRule,
        NewLineRule,
        CommentRule,
        BlankRule,
        ContinuationRule,
        ColumnRule,
        IdentifierRule,
        QuotedNameRule,
        UnterminatedColumnRule,
        UnterminatedQuoteRule,
        BadCharacterRule,
        TokenizeMarkerRule,
        RuleCount
    };

    int MatchLength(Rule rule, int position) const;
    bool RuleApplies(Rule rule) const;
    int MatchNumber(int position, char separator) const;
    int MatchNumberPart(int position, char separator) const;
    int MatchDigitOrSeparator(int position, char separator) const;
    int MatchIdentifier(int position) const;
    int MatchSuperscript(int position) const;
    int MatchAny(int position, std::initializer_list<const char*> spellings) const;

    // Runs the action of the rule over `length` bytes; returns the token code, or
    // -1 when the rule yields no token and scanning goes on.
    int Act(Rule rule, int length, CalcTokenValue& value, CalcLocation& location);
    int ActTokenize(Rule rule, int length, CalcLocation& location);
    // The token code a rule produces (0 for rules without a fixed one).
    static int TokenOf(Rule rule);
    // A rejected character or an unterminated name: reported, and recorded as a
    // token in tokenize mode.
    void ReportError(Rule rule, int start, CalcLocation& location, bool record);
    int Identifier(const QByteArray& text, CalcTokenValue& value, const CalcLocation& location);
    QByteArray SuperscriptToAscii(int position, int length);
    CalcTokenText TextAt(int position, int length) const;

    // The first `byte` ("]" or a line break) at or after the position; -1 when none.
    int NextByte(char byte, int position) const;

    const QByteArray m_text;
    ICalcScannerCallbacks& m_callbacks;
    Mode m_mode;
    int m_position = 0;
    int m_line = 1; // end of the last token
    int m_column = 1;
    int m_lineNumber = 1;
    bool m_decimalComma = false;        // the option, read once per token
    std::deque<QByteArray> m_converted; // texts made by the scanner, kept for the parse
    // The answers of NextByte for "]" and line breaks, so that a text of many "["
    // is scanned once for the bytes that end a column name.
    struct NextByteCache
    {
        int from = -1;
        int found = -1;
    };
    mutable NextByteCache m_nextCloseBracket;
    mutable NextByteCache m_nextLineBreak;
};
