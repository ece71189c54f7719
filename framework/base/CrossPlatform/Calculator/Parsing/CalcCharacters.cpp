/*
 * Converts between UTF-8 bytes and code points and sorts code points into the classes a scanner
 * asks about. Decode yields a code point and its length, the predicates and value functions take
 * that code point, and Encode goes back to bytes. The classes overlap: U+0660 passes both IsDigit
 * and IsLetter, so the order in which a caller tests them matters.
 */
#include "Calculator/Parsing/CalcCharacters.h"

namespace CalcCharacters {

Decoded Decode(const char* text, std::size_t size)
{
    Decoded result;
    if (size == 0)
        return result;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const unsigned char lead = bytes[0];
    if (lead < 0x80) {
        result.codePoint = lead;
        result.length = 1;
        return result;
    }
    int length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    // Leads C0 and C1 could only start overlong forms, and leads above F4 only values past
    // U+10FFFF, so neither has a branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        minimum = 0x10000;
    } else {
        return result;
    }
    if (size < std::size_t(length))
        return result;
    for (int i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80)
            return result;
        // Each continuation byte adds six bits: for C2 B2 the lead leaves 2, and (2 << 6) | 0x32
        // is 0xB2.
        c = (c << 6) | (bytes[i] & 0x3F);
    }
    // The minimum rejects overlong forms: E0 80 80 yields 0, below 0x800.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return result;
    result.codePoint = c;
    result.length = length;
    return result;
}

bool IsAsciiDigit(char32_t c)
{
    return c >= '0' && c <= '9';
}

int DigitValue(char32_t c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 0x0660 && c <= 0x0669)
        return int(c - 0x0660);
    if (c >= 0x06F0 && c <= 0x06F9)
        return int(c - 0x06F0);
    if (c >= 0xFF10 && c <= 0xFF19)
        return int(c - 0xFF10);
    return -1;
}

bool IsDigit(char32_t c)
{
    // U+066B counts as a digit here although DigitValue gives -1 for it.
    return DigitValue(c) >= 0 || c == 0x066B;
}

bool IsLetter(char32_t c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    if (c < 0x80 || c > 0xFFFF)
        return false;
    switch (c) {
    case 0x00A0:
    case 0x00AC:
    case 0x00B2:
    case 0x00B3:
    case 0x00B9:
    case 0x00D7:
    case 0x00F7:
    case 0x02D6:
    case 0x02D7:
        return false;
    default:
        break;
    }
    // The subscript digits U+2080 to U+2089 lie outside these ranges and so remain letters, usable
    // in names.
    if ((c >= 0x2000 && c <= 0x2070) || (c >= 0x2074 && c <= 0x207B))
        return false;
    if ((c >= 0x2200 && c <= 0x22FF) || (c >= 0x2700 && c <= 0x27FF))
        return false;
    return !(c >= 0xD800 && c <= 0xDFFF);
}

bool IsIdentifierCharacter(char32_t c)
{
    return IsLetter(c) || IsAsciiDigit(c) || c == '.' || c == '_';
}

int SuperscriptDigitValue(char32_t c)
{
    switch (c) {
    case 0x2070:
        return 0;
    case 0x00B9:
        return 1;
    case 0x00B2:
        return 2;
    case 0x00B3:
        return 3;
    default:
        break;
    }
    if (c >= 0x2074 && c <= 0x2079)
        return int(c - 0x2070);
    return -1;
}

bool IsBlank(char32_t c)
{
    return c == ' ' || c == '\t' || c == 0x00A0;
}

QByteArray Encode(char32_t c)
{
    QByteArray out;
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
    return out;
}

QByteArray AsciiLower(const QByteArray& text)
{
    QByteArray lower = text;
    for (char& c : lower) {
        // Bytes of multi-byte sequences are 0x80 or above and cannot fall into this range.
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return lower;
}

} // namespace CalcCharacters
