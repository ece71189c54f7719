#pragma once

// What the scanner needs of the parser front end while it scans one text: the
// prefix and range state that decide between prefix and infix signs, the error
// records, the recorded tokens of tokenize mode and the name lookups.

#include "Calculator/Parsing/CalcTokens.h"

#include <QByteArray>

struct CalcSymbol;

class ICalcScannerCallbacks
{
public:
    virtual ~ICalcScannerCallbacks() = default;

    // Numbers are written with a decimal comma (and arguments separated by ";").
    virtual bool UsesDecimalComma() const = 0;
    // Stores the prefix flag and moves the range state ("{" 0→1, ".." 1→2,
    // ";" 2→3, "}" 3→0); returns the token.
    virtual int NoteToken(bool prefixFlag, int token) = 0;
    // The previous token leaves room for a prefix sign.
    virtual bool GetPrefixFlag() const = 0;
    // The prefix flag is set and the scanner stands in the count of a range.
    virtual bool InRangeCount() const = 0;
    virtual void OpenParenthesis() = 0;
    // Records an unbalanced ")" (status 35).
    virtual void CloseParenthesis(const CalcLocation& location) = 0;
    // A rejected character (32, with the whole character), an unterminated column
    // name (31) or quoted name (30), or a name no scope could hold (33).
    virtual void ScannerError(int code, const QByteArray& text, const CalcLocation& location) = 0;
    // Tokenize mode: the scanner error, then the token is recorded.
    virtual void RecordErrorToken(int code, const QByteArray& text, const CalcLocation& location,
                                  int offset) = 0;
    virtual void RecordToken(int code, const QByteArray& text, int offset) = 0;
    // The location of the token being scanned, unless an error was reported.
    virtual void SetErrorSpan(const CalcLocation& location) = 0;
    // The function a name stands for; null when it is not a function.
    virtual CalcSymbol* LookupFunction(const QByteArray& name) = 0;
    // The symbol of any other name, found or created in the current scope.
    virtual CalcSymbol* LookupOrCreateName(const QByteArray& name) = 0;
    // The record of a bracketed column name, kept until the parse ends.
    virtual CalcColumnRecord* ResolveColumn(const QByteArray& text) = 0;
};
