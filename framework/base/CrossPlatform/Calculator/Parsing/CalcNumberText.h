#pragma once

// Number literals of expressions: their value, independent of the process
// locale, and the text a number node keeps for display.

#include <QByteArray>

namespace CalcNumberText {

// The value of a literal as the scanner passes it: digits of the other scripts
// the language reads become ASCII digits and U+066B a ".", with the decimal
// comma every "," a "."; then the longest C-locale number at the start is read
// ("1.5.3" gives 1.5, a degree sign or anything else after the number is
// ignored). Values beyond the double range are infinite; no digits give 0.
double ToValue(const char* text, int size, bool decimalComma);

// The text a number node keeps: in a language that writes other digits than
// 0-9, and unless keepDigits is set, the literal in the language's own digits
// when that conversion yields a number of the language; else the text itself.
QByteArray DisplayText(const QByteArray& text, bool keepDigits);
// Whether the current language writes the digits 0-9, so that every literal
// keeps its text as typed.
bool KeepsLiteralAsTyped();

} // namespace CalcNumberText
