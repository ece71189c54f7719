#pragma once

#include <QString>

// Number texts in the conventions of the current language (ZNumberConventions):
// native-digit conversion, superscript exponents, integer and plain digit
// texts and the parser of typed numbers. Every function here may run on any
// thread.

// Replaces every "." by the language's decimal point, then every ASCII digit by
// the language's digit.
void ConvertToNativeDigits(QString& text);
// ConvertToNativeDigits while the language does not use the ASCII digits.
void ConvertDigitsIfNative(QString& text);
// A new NUL-terminated UTF-8 copy of the converted text in `*converted`, to be
// released with delete[]; false (and a null pointer) when an argument is null
// or the conversion changes nothing.
bool ConvertToNativeDigitsUtf8(const char* text, char** converted);
// True when some character is neither one of the language's digits nor its
// decimal point; false for a null text.
bool ContainsNonNumberCharacter(const char* text);

// The exponent in superscript digits, with the superscript minus when negative.
QString FormatSuperscriptExponent(int exponent);
// The integer with the language's digits and sign placement.
QString FormatInteger(qint32 value, bool minusFirstForNativeDigits, bool showPlus);
// Plain ASCII digits of a non-negative value with `decimals` decimals (up to
// 50), switching to "d.dddde<n>" for 1e9 and more (1e7 and more, and below
// 0.001, with smallValuesScientific).
QString FormatDoubleDigits(double value, int decimals, bool smallValuesScientific);

// Notation found by ParseNumber.
enum class ParsedNotation
{
    ExponentLetter = 0, // 2.5E-3
    Star = 1,           // 2.5*10^-3
    Times = 2,          // 2.5x10^-3
    None = 3
};

// What ParseNumber read from a text.
struct ParsedNumber
{
    // The value read up to the first unreadable character.
    double value = 0.0;
    // Set when the text held a character that is not part of a number, or an
    // exponent marker without digits.
    bool error = false;
    // Digits after the decimal point.
    int fractionDigitCount = 0;
    // The exponent written after an exponent letter or a times-ten notation
    // (saturated far beyond the range of a double); 0 without one.
    int exponent = 0;
    bool exponentSeen = false;
    // Mantissa digits when an exponent was seen, else 0.
    int mantissaDigitCount = 0;
    ParsedNotation notation = ParsedNotation::None;
};

// Reads a number typed in any notation the formatter or the calculator writes:
// signs, the given decimal point, digits of any script, superscript digits, an
// exponent letter or a times-ten notation. White space is ignored. The number
// is rounded once to the nearest double, as std::from_chars reads the same
// digits: subnormals exactly, a magnitude below half the smallest subnormal as
// 0 and one beyond the largest double as an infinity of its sign.
ParsedNumber ParseNumber(const QString& text, const QString& decimalPoint);
// ParseNumber with the language's decimal point.
ParsedNumber ParseNumberInCurrentLanguage(const QString& text);
