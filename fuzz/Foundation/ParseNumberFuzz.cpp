// Feeds arbitrary UTF-8 to the number parser and checks what it promises: no
// crash, counts that fit the text, exact agreement with std::from_chars for
// decimal texts with or without an exponent letter (an infinity or zero where
// from_chars finds the number beyond a double), and the same reading whether
// or not a blank follows the text.
#include "Foundation/Numbers/ZNumberFormatter.h"
#include "Foundation/Numbers/ZNumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// [-]digits[.digits][e[-]digits], with at least one mantissa digit.
bool IsDecimal(const std::string& text)
{
    if (text.empty() || text.size() > 200)
        return false;
    size_t i = text[0] == '-' ? 1 : 0;
    bool digit = false;
    bool point = false;
    for (; i < text.size() && text[i] != 'e'; ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            digit = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    if (i == text.size())
        return digit;
    i += i + 1 < text.size() && text[i + 1] == '-' ? 2 : 1;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return digit;
}

bool SameReading(const ParsedNumber& a, const ParsedNumber& b)
{
    return a.value == b.value && std::signbit(a.value) == std::signbit(b.value) && a.error == b.error &&
           a.fractionDigitCount == b.fractionDigitCount && a.exponent == b.exponent &&
           a.exponentSeen == b.exponentSeen && a.mantissaDigitCount == b.mantissaDigitCount &&
           a.notation == b.notation;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const QString text = QString::fromUtf8(bytes.data(), int(bytes.size()));

    for (const QString& point : {QStringLiteral("."), QStringLiteral(","), QString()}) {
        const ParsedNumber parsed = ParseNumber(text, point);
        const int fraction = parsed.fractionDigitCount;
        const int mantissa = parsed.mantissaDigitCount;
        if (fraction < 0 || fraction > text.size() || mantissa < 0 || mantissa > text.size())
            std::abort();
        if (!parsed.exponentSeen && (parsed.exponent != 0 || mantissa != 0))
            std::abort();
        if (std::isnan(parsed.value))
            std::abort();
    }

    // Short texts have a reader of their own; a blank sends them to the other.
    if (!SameReading(ParseNumber(text, QStringLiteral(".")), ParseNumber(text + " ", QStringLiteral("."))))
        std::abort();

    if (IsDecimal(bytes)) {
        const ParsedNumber parsed = ParseNumber(text, QStringLiteral("."));
        double expected = 0.0;
        const auto result = std::from_chars(bytes.data(), bytes.data() + bytes.size(), expected);
        if (parsed.error)
            std::abort();
        if (result.ec == std::errc() && parsed.value != expected)
            std::abort();
        if (result.ec == std::errc::result_out_of_range && parsed.value != 0.0 && !std::isinf(parsed.value))
            std::abort();
    }

    // Whatever the formatter writes for the value reads back without error.
    const double value = ParseNumber(text, QStringLiteral(".")).value;
    if (std::isfinite(value) && std::fabs(value) < 1e307) {
        ZNumberFormatter formatter;
        formatter.SetOutputFormatMode(ZNumberFormatter::Scientific);
        formatter.SetDodavuzezaDigits(15);
        if (ParseNumberInCurrentLanguage(formatter.GetText(value)).error)
            std::abort();
    }
    return 0;
}
