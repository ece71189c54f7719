/*
 * Works directly on the caller's buffers and allocates nothing. Searching, case changes, trimming
 * and CopyOut accept a null text, while CompareWide and the two append routines need real ones.
 * Case changes on 8-bit text touch ASCII letters only, so other bytes pass through whatever the
 * locale.
 */
#include "TeskText.h"

#include <QChar>

#include <cstring>

int TeskText::FindChar(const char* text, char c)
{
    if (!text)
        return -1;
    const char* hit = std::strchr(text, c);
    // strchr also finds the terminator, so a search for 0 is turned into "none".
    return (hit && c != 0) ? int(hit - text) : -1;
}

char* TeskText::ToLowerAscii(char* text)
{
    for (char* p = text; p && *p; ++p) {
        if (*p >= 'A' && *p <= 'Z')
            *p = char(*p - 'A' + 'a');
    }
    return text;
}

char* TeskText::ToUpperAscii(char* text)
{
    for (char* p = text; p && *p; ++p) {
        if (*p >= 'a' && *p <= 'z')
            *p = char(*p - 'a' + 'A');
    }
    return text;
}

std::uint16_t* TeskText::UpperWide(std::uint16_t* text)
{
    for (std::uint16_t* p = text; p && *p; ++p)
        *p = QChar(*p).toUpper().unicode();
    return text;
}

namespace {
int WideLength(const std::uint16_t* text)
{
    int n = 0;
    while (text[n])
        ++n;
    return n;
}
} // namespace

int TeskText::FindWide(const std::uint16_t* text, const std::uint16_t* pattern)
{
    if (!text || !pattern)
        return -1;
    const int n = WideLength(text);
    const int m = WideLength(pattern);
    // An empty pattern matches at 0; one longer than the text never enters the loop.
    for (int i = 0; i + m <= n; ++i) {
        if (std::memcmp(text + i, pattern, size_t(m) * sizeof(std::uint16_t)) == 0)
            return i;
    }
    return -1;
}

int TeskText::CompareWide(const std::uint16_t* a, const std::uint16_t* b, int n)
{
    for (int i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return a[i] > b[i] ? 1 : -1;
        // Both texts end here, so n may be larger than their lengths.
        if (a[i] == 0)
            break;
    }
    return 0;
}

char* TeskText::AppendChar(char* text, char c)
{
    const size_t n = std::strlen(text);
    text[n] = c;
    text[n + 1] = 0;
    return text;
}

std::uint16_t* TeskText::AppendWideChar(std::uint16_t* text, std::uint16_t c)
{
    const int n = WideLength(text);
    text[n] = c;
    text[n + 1] = 0;
    return text;
}

char* TeskText::TrimTrailingBlanks(char* text)
{
    if (!text)
        return text;
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ')
        --n;
    text[n] = 0;
    return text;
}

char* TeskText::TrimLeadingBlanks(char* text)
{
    if (!text)
        return text;
    size_t skip = 0;
    while (text[skip] == ' ')
        ++skip;
    // The ranges overlap, hence memmove; the extra byte is the terminator.
    if (skip > 0)
        std::memmove(text, text + skip, std::strlen(text + skip) + 1);
    return text;
}

char* TeskText::TrimBlanks(char* text)
{
    return TrimLeadingBlanks(TrimTrailingBlanks(text));
}

int TeskText::CopyOut(char* buffer, int size, const char* text)
{
    if (!buffer || size <= 0)
        return 0;
    const size_t length = text ? std::strlen(text) : 0;
    // With size 4, "hello" is cut to "hel" and the answer is 3.
    const int n = int(length < size_t(size - 1) ? length : size_t(size - 1));
    if (n > 0)
        std::memcpy(buffer, text, size_t(n));
    buffer[n] = 0;
    return n;
}

int TeskText::MulDiv(long long number, long long multiplier, long long divisor)
{
    if (divisor == 0)
        return -1;
    // The product must fit in 64 bits, as only the quotient is held to range.
    const long long product = number * multiplier;
    long long q = product / divisor;
    const long long r = product % divisor;
    // For 7 / 2 the quotient 3 has remainder 1, and 2 * 1 >= 2 moves it to 4; -7 / 2 moves from -3
    // to -4.
    if (2 * (r < 0 ? -r : r) >= (divisor < 0 ? -divisor : divisor))
        q += ((product < 0) != (divisor < 0)) ? -1 : 1;
    if (q > 2147483647LL)
        return 2147483647;
    if (q < -2147483647LL)
        return -2147483647;
    return int(q);
}
