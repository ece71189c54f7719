#pragma once

// Text operations the parser applies to an assignment before it scans it: find
// the assignment sign, trim and classify the assigned name, and rebuild the
// text with the name in double quotes when the name could not stand as written
// ("Position Score=1" becomes "\"Position Score\"=1"). Texts are UTF-8 bytes.

#include <QByteArray>

class CalcSymbolTable;

namespace CalcAssignmentText {

// Byte position of the "=" that assigns: after a leading double-quoted name when
// it directly follows it, else the first lone "=". Runs of "=" and the "=" of
// "<=" and ">=" compare and never assign; "=" inside double quotes or column
// brackets is part of a name. -1 when there is none.
int FindAssignmentSign(const QByteArray& text);

// The span of the first `length` bytes without leading and trailing white space
// (blanks, tabs, line breaks, U+00A0); true when anything was trimmed.
bool TrimSpan(const QByteArray& text, int length, int& begin, int& end);

// How a name must be written: 0 as it stands (also when already in double
// quotes); 2 when it holds one of "+-*/^><="; 1 when it holds a blank, starts
// with an ASCII digit, is a function name (of `functions`, or of the built-in
// table when it is null) or holds a superscript digit.
int ClassifyName(const QByteArray& name, const CalcSymbolTable* functions);

// An assignment split at its sign.
struct Split
{
    int signPosition = -1; // -1 without assignment
    int nameBegin = 0;     // the trimmed name before the sign
    int nameEnd = 0;
    bool trimmed = false;
    int nameClass = 0; // ClassifyName of the trimmed name; 0 without assignment
};
Split SplitAssignment(const QByteArray& text, const CalcSymbolTable* functions);

// A double quote, the name, a double quote and the text from the sign on (a line
// break appended when asked); with sign position 0 the whole text.
QByteArray QuoteAssignedName(const QByteArray& text, int signPosition, int nameBegin, int nameEnd,
                             bool appendLineBreak);
// The same without the quotes.
QByteArray RebuildAssignment(const QByteArray& text, int signPosition, int nameBegin, int nameEnd,
                             bool appendLineBreak);

bool HasUnderscore(const QByteArray& name);

} // namespace CalcAssignmentText
