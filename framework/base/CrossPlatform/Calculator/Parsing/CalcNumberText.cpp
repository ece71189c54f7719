/*
 * Turns the text of a number literal into a double and into the text shown for it, two jobs that
 * do not depend on each other. For the value, a literal that is not plain ASCII is first rewritten
 * to ASCII, then its sign is taken off and std::from_chars reads the rest, which ignores the
 * process locale. For the display text, the number locale decides whether digits are converted,
 * and the typed text is the fallback. No state is kept here between calls.
 */
#include "Calculator/Parsing/CalcNumberText.h"

#include "Calculator/Parsing/CalcCharacters.h"
#include "Foundation/Numbers/ZNumberConventions.h"
#include "Foundation/Numbers/ZNumberText.h"
#include "Foundation/Settings/ZLocaleSettings.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

namespace CalcNumberText {

namespace {

// ASCII form: digits of other scripts to ASCII, U+066B to ".", and with the
// decimal comma "," to "."; anything else is copied.
QByteArray AsciiForm(const char* text, int size, bool decimalComma)
{
    QByteArray ascii;
    ascii.reserve(size);
    for (int i = 0; i < size;) {
        const CalcCharacters::Decoded d = CalcCharacters::Decode(text + i, std::size_t(size - i));
        if (d.length > 1) {
            const int digit = CalcCharacters::DigitValue(d.codePoint);
            if (digit >= 0)
                ascii += char('0' + digit);
            else if (d.codePoint == 0x066B)
                ascii += '.';
            else
                ascii.append(text + i, d.length);
            // Steps over the whole character, so that its trailing bytes are not read as
            // characters of their own.
            i += d.length;
            continue;
        }
        const char c = text[i];
        ascii += (decimalComma && c == ',') ? '.' : c;
        ++i;
    }
    return ascii;
}

// Whether the exponent of a number written at the start of the text is
// positive, for the overflow of the conversion.
bool HasPositiveExponent(const char* begin, const char* end)
{
    for (const char* p = begin; p < end; ++p) {
        if (*p == 'e' || *p == 'E')
            return p + 1 >= end || p[1] != '-';
    }
    return true;
}

} // namespace

double ToValue(const char* text, int size, bool decimalComma)
{
    if (text == nullptr || size <= 0)
        return 0.0;
    // Literals in ASCII (nearly all of them) are read in place.
    bool plain = true;
    for (int i = 0; i < size && plain; ++i)
        plain = static_cast<unsigned char>(text[i]) < 0x80 && !(decimalComma && text[i] == ',');
    // Must outlive begin and end, which point into it when the literal was converted.
    QByteArray ascii;
    if (!plain)
        ascii = AsciiForm(text, size, decimalComma);
    const char* begin = plain ? text : ascii.constData();
    const char* end = plain ? text + size : begin + ascii.size();
    bool negative = false;
    if (begin < end && (*begin == '+' || *begin == '-')) {
        // std::from_chars takes no leading "+", so the sign is removed here and put back on
        // return.
        negative = *begin == '-';
        ++begin;
    }
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(begin, end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // On this error from_chars leaves value unchanged and sets ptr past the number: "1e400"
        // becomes infinity, "1e-400" becomes 0.
        value = HasPositiveExponent(begin, result.ptr) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

bool KeepsLiteralAsTyped()
{
    return ZNumberConventions::GetNumberLocale().UsesAsciiDigits();
}

QByteArray DisplayText(const QByteArray& text, bool keepDigits)
{
    if (keepDigits || KeepsLiteralAsTyped())
        return text;
    char* converted = nullptr;
    if (!ConvertToNativeDigitsUtf8(text.constData(), &converted))
        return text;
    // The converted text is an array this function has to free; the QByteArray returned below
    // copies it.
    const std::unique_ptr<char[]> owner(converted);
    if (ContainsNonNumberCharacter(converted))
        return text;
    return QByteArray(converted);
}

} // namespace CalcNumberText
