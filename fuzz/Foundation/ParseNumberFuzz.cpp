// Feeds arbitrary UTF-8 to the number parser and checks what it promises: no
// crash, counts that fit the text, and exact agreement with std::from_chars
// for plain decimal texts it reads without error.
#include "Foundation/ZNumberFormatter.h"
#include "Foundation/ZNumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool IsPlainDecimal(const std::string& text)
{
    if (text.empty() || text.size() > 200)
        return false;
    size_t i = text[0] == '-' ? 1 : 0;
    bool digit = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            digit = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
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
        if (parsed.exponent > 308 || parsed.exponent < -308)
            std::abort();
        if (!parsed.exponentSeen && (parsed.exponent != 0 || mantissa != 0))
            std::abort();
        if (std::isnan(parsed.value))
            std::abort();
    }

    if (IsPlainDecimal(bytes)) {
        const ParsedNumber parsed = ParseNumber(text, QStringLiteral("."));
        double expected = 0.0;
        const auto result = std::from_chars(bytes.data(), bytes.data() + bytes.size(), expected);
        if (parsed.error || (result.ec == std::errc() && parsed.value != expected))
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
