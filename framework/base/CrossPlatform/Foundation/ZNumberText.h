#pragma once

#include <QString>

class ZLocaleSettings;

// Number texts in the conventions of the current language: the refresh of the
// shared number texts, native-digit conversion, superscript exponents, integer
// texts and the parser of typed numbers. The shared texts live in
// ZNumberFormatter; every function here may run on any thread.

// The language whose conventions the number and date texts follow: the
// process-wide ZLocaleSettings unless another one was set. Setting one (null
// restores the process-wide one) is for start-up and tests, before texts are
// formatted on other threads.
const ZLocaleSettings& GetNumberLocale();
void SetNumberLocale(const ZLocaleSettings* locale);

// Refreshes the superscript signs, the decimal point and the date-time texts from
// the current language.
void UpdateNumberSeparators();
void SetSpecialValueTexts(const QString& positiveInfinity, const QString& negativeInfinity,
                          const QString& notANumber);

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

// Notation found by ParseNumber.
enum class ParsedNotation
{
    ExponentLetter = 0, // 2.5E-3
    Star = 1,           // 2.5*10^-3
    Times = 2,          // 2.5x10^-3
    None = 3
};

// Reads a number typed in any notation the formatter or the calculator writes:
// signs, the given decimal point, digits of any script, superscript digits, an
// exponent letter or a times-ten notation. White space is ignored. The value
// read up to the first unreadable character is returned, with `error` set.
// Digits are converted exactly (the nearest double); exponents beyond 308 are
// limited to 308. Every out-argument may be null.
double ParseNumber(const QString& text, const QString& decimalPoint, bool* error = nullptr,
                   int* fractionDigitCount = nullptr, int* exponent = nullptr, bool* exponentSeen = nullptr,
                   int* mantissaDigitCount = nullptr, ParsedNotation* notation = nullptr);
// ParseNumber with the language's decimal point.
double ParseNumberInCurrentLanguage(const QString& text, bool* error = nullptr,
                                    int* fractionDigitCount = nullptr, int* exponent = nullptr,
                                    bool* exponentSeen = nullptr, int* mantissaDigitCount = nullptr,
                                    ParsedNotation* notation = nullptr);
