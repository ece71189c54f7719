/*
 * Cuts attribute and style texts into names and values, and turns length texts into twips.
 * NextNamedValue takes one pair and tells how far it read; FindNamedValue repeats it until the
 * wanted name turns up. GetHtmlAttribute and GetCssProperty are that search with different
 * separators: '=' with values ending at a blank, or ':' with values ending at ';'. ParseLength is
 * ParseLengthEx without the em flag.
 */
#include "TeskValues.h"

#include "TeskText.h"

#include "HtmlData.h"
#include "TeskContext.h"

#include <cmath>
#include <cstring>

namespace {

bool SameNoCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    // Equal only when both end together, so a prefix does not match.
    return *a == *b;
}

// The output must have ValueSize bytes. Only the copy is cut: the callers advance by the full
// length, so an overlong value does not upset the reading of the next pair.
void CopySpan(char* out, const char* from, int length)
{
    if (length > TeskValues::ValueSize - 1)
        length = TeskValues::ValueSize - 1;
    if (length > 0)
        std::memcpy(out, from, std::size_t(length));
    out[length > 0 ? length : 0] = 0;
}

// The ends are tested first because converting a double outside the int range is undefined. A
// fraction is cut toward zero.
int Clamp(double value)
{
    if (value > 2147483647.0)
        return 2147483647;
    if (value < -2147483647.0)
        return -2147483647;
    return int(value);
}

} // namespace

// With '=' and no terminator, "width=50% x" gives "width" and "50%" and answers 9. With ':' and
// ';', "color: red; x" gives "color" and "red" and answers 11, the ';' included.
int TeskValues::NextNamedValue(const char* text, char* name, char* value, char separator, char terminator)
{
    name[0] = 0;
    value[0] = 0;
    if (!text)
        return 0;
    int p = 0;
    while (text[p] == ' ' || text[p] == ';' || text[p] == '\t' || static_cast<unsigned char>(text[p]) == 255)
        ++p;
    if (!text[p])
        return 0;
    const int nameStart = p;
    while (text[p] && text[p] != separator && text[p] != '=' && text[p] != ' ')
        ++p;
    CopySpan(name, text + nameStart, p - nameStart);
    while (text[p] == ' ')
        ++p;
    // A name without a value. At least one character of it was consumed, so the answer is above 0
    // and a caller's loop moves on.
    if (text[p] != separator && text[p] != '=')
        return p;
    ++p;
    while (text[p] == ' ')
        ++p;
    // Inside quotes, blanks, separators and terminators belong to the value. Without a closing
    // quote it runs to the end of the text.
    if (text[p] == '"' || text[p] == '\'') {
        const char quote = text[p++];
        const int valueStart = p;
        while (text[p] && text[p] != quote)
            ++p;
        CopySpan(value, text + valueStart, p - valueStart);
        if (text[p] == quote)
            ++p;
        if (terminator && text[p] == terminator)
            ++p;
        return p;
    }
    const int valueStart = p;
    // With a terminator, blanks stay in the value, so "Times New Roman" is kept whole; without one
    // the first blank ends it.
    while (text[p] && (terminator ? text[p] != terminator : text[p] != ' '))
        ++p;
    CopySpan(value, text + valueStart, p - valueStart);
    if (terminator && text[p] == terminator)
        ++p;
    return p;
}

// The first pair with the wanted name wins. Both name and value buffers are overwritten by each
// pair passed on the way.
int TeskValues::FindNamedValue(const char* text, const char* wanted, char* value, char separator, char terminator)
{
    char name[ValueSize];
    int position = 0;
    for (;;) {
        const int used = NextNamedValue(text ? text + position : nullptr, name, value, separator, terminator);
        if (used <= 0)
            break;
        position += used;
        // A style property's name may carry blanks before its separator.
        int end = int(std::strlen(name));
        while (end > 0 && (name[end - 1] == ' ' || name[end - 1] == '\t'))
            name[--end] = 0;
        if (SameNoCase(name, wanted)) {
            if (std::strcmp(name, "style") == 0) {
                for (char* c = value; *c; ++c) {
                    if (*c >= 'A' && *c <= 'Z')
                        *c = char(*c - 'A' + 'a');
                }
            }
            return 1;
        }
    }
    // Removes what the last pair passed over left behind.
    value[0] = 0;
    return 0;
}

int TeskValues::GetHtmlAttribute(TeskContext*, const char* attributes, const char* name, char* value)
{
    return FindNamedValue(attributes, name, value, '=', 0);
}

int TeskValues::GetCssProperty(TeskContext*, const char* style, const char* name, char* value)
{
    if (!FindNamedValue(style, name, value, ':', ';'))
        return 0;
    // The value was read up to the ';', so blanks before it are still attached. A value of blanks
    // alone becomes empty and counts as missing.
    int end = int(std::strlen(value));
    while (end > 0 && value[end - 1] == ' ')
        value[--end] = 0;
    return value[0] ? 1 : 0;
}

int TeskValues::ParseLength(TeskContext* context, HtmlData* data, const char* text, bool horizontal,
                            bool percentAllowed, int* percent)
{
    return ParseLengthEx(context, data, text, horizontal, percentAllowed, percent, nullptr);
}

int TeskValues::ParseLengthEx(TeskContext* context, HtmlData* data, const char* text, bool horizontal,
                              bool percentAllowed, int* percent, int* em)
{
    if (percent)
        *percent = 0;
    if (em)
        *em = 0;
    if (!text)
        return 0;
    const char* start = text;
    // Anything before the first digit, point or sign is skipped. A text with none of them, such as
    // "auto", gives 0, the same as a length of zero.
    while (*start && !((*start >= '0' && *start <= '9') || *start == '.' || *start == '-' || *start == '+'))
        ++start;
    if (!*start)
        return 0;
    char token[64];
    int length = 0;
    // The token ends at a space, so "12 pt" yields "12" and is taken as pixels. Letters are made
    // capital for the unit tests below.
    while (start[length] && start[length] != ' ' && length < int(sizeof token) - 1) {
        char c = start[length];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        token[length++] = c;
    }
    token[length] = 0;

    // The number at the token's start: sign, digits, a fraction.
    const char* p = token;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    double number = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        number = number * 10 + (*p - '0');
    if (*p == '.') {
        double scale = 0.1;
        for (++p; *p >= '0' && *p <= '9'; ++p, scale /= 10)
            number += (*p - '0') * scale;
    }
    // The limit keeps the conversion to long long and the product with 1440 within range.
    if (number > 1e9)
        number = 1e9;
    if (negative)
        number = -number;

    const int dpi = context ? (horizontal ? context->dpiX : context->dpiY) : 96;
    // 10 pixels at 96 dots per inch are 10 * 1440 / 96 = 150 twips. The fraction is dropped first,
    // so 10.9 gives 150 too.
    const auto pixels = [&] { return TeskText::MulDiv(static_cast<long long>(number), 1440, dpi > 0 ? dpi : 96); };

    // "50%" gives -50. The percentage is at least 1, so "0%" gives -1 and the result stays
    // negative. Where percentages are not allowed the number falls through to pixels.
    if (length > 1 && token[length - 1] == '%' && percentAllowed) {
        if (percent)
            *percent = 1;
        const int whole = Clamp(number);
        return -(whole < 1 ? 1 : whole);
    }
    // Too short for a digit and a two-letter unit.
    if (length < 3)
        return pixels();
    const char* unit = token + length - 2;
    if (std::strcmp(unit, "PT") == 0)
        return Clamp(number * 20);
    if (std::strcmp(unit, "PI") == 0)
        return Clamp(double(static_cast<long long>(number)) * 240);
    if (std::strcmp(unit, "IN") == 0)
        return Clamp(number * 1440);
    // Millimetres and centimetres round to the nearest twip, so that a
    // length written with two decimals reads back as the same twips.
    if (std::strcmp(unit, "MM") == 0)
        return Clamp(std::round(number * 14400 / 254));
    // 2.54cm is 2.54 * 144000 / 254 = 1440 twips, one inch.
    if (std::strcmp(unit, "CM") == 0)
        return Clamp(std::round(number * 144000 / 254));
    if (std::strcmp(unit, "EM") == 0 || std::strcmp(unit, "EX") == 0) {
        double twips;
        if (em) {
            *em = 1;
            twips = number * 240;
        } else {
            int points = 0;
            if (data && data->currentGroup >= 0 && data->currentGroup < int(data->groups.size()))
                points = data->Group().pointSize;
            // A level with no point size of its own, or no level at all, falls back to the first
            // style font. At 10 points, 2em is 2 * 10 * 20 = 400 twips.
            if (points == 0 && context)
                points = context->styleFonts[0].points;
            twips = number * points * 20;
        }
        // An ex is a quarter of an em.
        if (unit[1] == 'X')
            twips /= 4;
        return Clamp(twips);
    }
    // "px" and unknown units both count as pixels.
    return pixels();
}

// The text must not be null. Reading stops at the first character that does not fit, so "-1.5em"
// gives -1.5 and a text without a number gives 0.
double TeskValues::LeadingNumber(const char* text)
{
    const char* p = text;
    while (*p == ' ')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    double number = 0;
    // Once the number has reached a billion, further digits are passed over without being counted.
    for (; *p >= '0' && *p <= '9'; ++p)
        number = number < 1e9 ? number * 10 + (*p - '0') : number;
    if (*p == '.') {
        double scale = 0.1;
        for (++p; *p >= '0' && *p <= '9'; ++p, scale /= 10)
            number += (*p - '0') * scale;
    }
    return negative ? -number : number;
}

int TeskValues::HeldToInt(double value)
{
    return value > 2147483647.0 ? 2147483647 : value < -2147483647.0 ? -2147483647 : int(value);
}
