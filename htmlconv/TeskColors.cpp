/*
 * Turns colour text from HTML and style sheets into a number and a number back into "#rrggbb". Red
 * sits in the low byte and blue in the third, the reverse of the order in the text, so "red" is
 * 0x0000FF. Parsing tries the names first, then "transparent", then "rgb(...)", and at last
 * hexadecimal digits. The found flag, apart from the returned colour, tells whether the text was
 * recognised as a colour.
 */
#include "TeskColors.h"

#include <cstring>

namespace {

// The CSS colour keywords and the system's "grayText".
const TeskColors::Named kColorNames[] = {
    {"grayText", 0x808080},
    {"aliceblue", 0xFFF8F0},
    {"antiquewhite", 0xD7EBFA},
    {"aqua", 0xFFFF00},
    {"aquamarine", 0xD4FF7F},
    {"azure", 0xFFFFF0},
    {"beige", 0xDCF5F5},
    {"bisque", 0xC4E4FF},
    {"black", 0x000000},
    {"blanchedalmond", 0xCDEBFF},
    {"blue", 0xFF0000},
    {"blueviolet", 0xE22B8A},
    {"brown", 0x2A2AA5},
    {"burlywood", 0x87B8DE},
    {"cadetblue", 0xA09E5F},
    {"chartreuse", 0x00FF7F},
    {"chocolate", 0x1E69D2},
    {"coral", 0x507FFF},
    {"cornflowerblue", 0xED9564},
    {"cornsilk", 0xDCF8FF},
    {"crimson", 0x3C14DC},
    {"cyan", 0xFFFF00},
    {"darkblue", 0x8B0000},
    {"darkcyan", 0x8B8B00},
    {"darkgoldenrod", 0x0B86B8},
    {"darkgray", 0xA9A9A9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xA9A9A9},
    {"darkkhaki", 0x6BB7BD},
    {"darkmagenta", 0x8B008B},
    {"darkolivegreen", 0x2F6B55},
    {"darkorange", 0x008CFF},
    {"darkorchid", 0xCC3299},
    {"darkred", 0x00008B},
    {"darksalmon", 0x7A96E9},
    {"darkseagreen", 0x8FBC8F},
    {"darkslateblue", 0x8B3D48},
    {"darkslategray", 0x4F4F2F},
    {"darkslategrey", 0x4F4F2F},
    {"darkturquoise", 0xD1CE00},
    {"darkviolet", 0xD30094},
    {"deeppink", 0x9314FF},
    {"deepskyblue", 0xFFBF00},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0xFF901E},
    {"firebrick", 0x2222B2},
    {"floralwhite", 0xF0FAFF},
    {"forestgreen", 0x228B22},
    {"fuchsia", 0xFF00FF},
    {"gainsboro", 0xDCDCDC},
    {"ghostwhite", 0xFFF8F8},
    {"gold", 0x00D7FF},
    {"goldenrod", 0x20A5DA},
    {"gray", 0x808080},
    {"grey", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0x2FFFAD},
    {"honeydew", 0xF0FFF0},
    {"hotpink", 0xB469FF},
    {"indianred", 0x5C5CCD},
    {"indigo", 0x82004B},
    {"ivory", 0xF0FFFF},
    {"khaki", 0x8CE6F0},
    {"lavender", 0xFAE6E6},
    {"lavenderblush", 0xF5F0FF},
    {"lawngreen", 0x00FC7C},
    {"lemonchiffon", 0xCDFAFF},
    {"lightblue", 0xE6D8AD},
    {"lightcoral", 0x8080F0},
    {"lightcyan", 0xFFFFE0},
    {"lightgoldenrodyellow", 0xD2FAFA},
    {"lightgray", 0xD3D3D3},
    {"lightgreen", 0x90EE90},
    {"lightgrey", 0xD3D3D3},
    {"lightpink", 0xC1B6FF},
    {"lightsalmon", 0x7AA0FF},
    {"lightseagreen", 0xAAB220},
    {"lightskyblue", 0xFACE87},
    {"lightslategray", 0x998877},
    {"lightslategrey", 0x998877},
    {"lightsteelblue", 0xDEC4B0},
    {"lightyellow", 0xE0FFFF},
    {"lime", 0x00FF00},
    {"limegreen", 0x32CD32},
    {"linen", 0xE6F0FA},
    {"magenta", 0xFF00FF},
    {"maroon", 0x000080},
    {"mediumaquamarine", 0xAACD66},
    {"mediumblue", 0xCD0000},
    {"mediumorchid", 0xD355BA},
    {"mediumpurple", 0xDB7093},
    {"mediumseagreen", 0x71B33C},
    {"mediumslateblue", 0xEE687B},
    {"mediumspringgreen", 0x9AFA00},
    {"mediumturquoise", 0xCCD148},
    {"mediumvioletred", 0x8515C7},
    {"midnightblue", 0x701919},
    {"mintcream", 0xFAFFF5},
    {"mistyrose", 0xE1E4FF},
    {"moccasin", 0xB5E4FF},
    {"navajowhite", 0xADDEFF},
    {"navy", 0x800000},
    {"oldlace", 0xE6F5FD},
    {"olive", 0x008080},
    {"olivedrab", 0x238E6B},
    {"orange", 0x00A5FF},
    {"orangered", 0x0045FF},
    {"orchid", 0xD670DA},
    {"palegoldenrod", 0xAAE8EE},
    {"palegreen", 0x98FB98},
    {"paleturquoise", 0xEEEEAF},
    {"palevioletred", 0x9370DB},
    {"papayawhip", 0xD5EFFF},
    {"peachpuff", 0xB9DAFF},
    {"peru", 0x3F85CD},
    {"pink", 0xCBC0FF},
    {"plum", 0xDDA0DD},
    {"powderblue", 0xE6E0B0},
    {"purple", 0x800080},
    {"red", 0x0000FF},
    {"rosybrown", 0x8F8FBC},
    {"royalblue", 0xE16941},
    {"saddlebrown", 0x13458B},
    {"salmon", 0x7280FA},
    {"sandybrown", 0x60A4F4},
    {"seagreen", 0x578B2E},
    {"seashell", 0xEEF5FF},
    {"sienna", 0x2D52A0},
    {"silver", 0xC0C0C0},
    {"skyblue", 0xEBCE87},
    {"slateblue", 0xCD5A6A},
    {"slategray", 0x908070},
    {"slategrey", 0x908070},
    {"snow", 0xFAFAFF},
    {"springgreen", 0x7FFF00},
    {"steelblue", 0xB48246},
    {"tan", 0x8CB4D2},
    {"teal", 0x808000},
    {"thistle", 0xD8BFD8},
    {"tomato", 0x4763FF},
    {"turquoise", 0xD0E040},
    {"violet", 0xEE82EE},
    {"wheat", 0xB3DEF5},
    {"white", 0xFFFFFF},
    {"whitesmoke", 0xF5F5F5},
    {"yellow", 0x00FFFF},
    {"yellowgreen", 0x32CD9A},
};

// Compares without regard to ASCII case and independently of the locale.
bool ColorNameEquals(const char* a, const char* b)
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
    // True only when both texts end together: "gray" against "grayText" stops with a 't' left and
    // differs.
    return *a == *b;
}

// A hexadecimal digit's value; any other character counts as 0.
unsigned HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return unsigned(c - '0');
    if (c >= 'a' && c <= 'f')
        return unsigned(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return unsigned(c - 'A' + 10);
    return 0;
}

// One piece of "rgb(...)": a number clamped to 0-255, or a percentage of 255.
unsigned RgbComponent(const char* piece, int length)
{
    // The piece is a slice without its ',' or ')', so each step checks the length. A piece that
    // does not start with a digit after its blanks, such as "-5", gives 0.
    int i = 0;
    while (i < length && piece[i] == ' ')
        ++i;
    unsigned long value = 0;
    for (; i < length && piece[i] >= '0' && piece[i] <= '9'; ++i) {
        value = value * 10 + unsigned(piece[i] - '0');
        // Held down while reading, so a long row of digits cannot overflow; anything this large
        // ends as 255 anyway.
        if (value > 100000)
            value = 100000;
    }
    // The fraction is skipped and not rounded: "12.7" counts as 12. It must be passed over to
    // reach a '%' behind it.
    while (i < length && (piece[i] == '.' || (piece[i] >= '0' && piece[i] <= '9')))
        ++i;
    while (i < length && piece[i] == ' ')
        ++i;
    // Adding 50 rounds to the nearest value: 50% gives (12750 + 50) / 100 = 128. From 100% on the
    // result is 255.
    if (i < length && piece[i] == '%')
        value = value >= 100 ? 255 : (value * 255 + 50) / 100;
    return value > 255 ? 255 : unsigned(value);
}

} // namespace

int TeskColors::NameCount()
{
    return int(sizeof kColorNames / sizeof kColorNames[0]);
}

const TeskColors::Named& TeskColors::NameAt(int index)
{
    // The index is used as it is and must lie between 0 and NameCount() - 1.
    return kColorNames[index];
}

// Answers NoColor for null, blank or "transparent" text. The caller may pass null for found when
// it does not need the flag.
KilnerColor TeskColors::ParseColorEx(const char* text, int* found)
{
    // Stands in for a null found, so the code below can set the flag without testing.
    int dummy = 0;
    int& isColor = found ? *found : dummy;
    isColor = 0;
    if (!text)
        return NoColor;
    while (*text == ' ' || *text == '\t')
        ++text;
    char value[64];
    int length = 0;
    // Works on a copy of at most 63 characters, leaving room for the terminator; longer text is
    // cut there.
    while (text[length] && length < int(sizeof value) - 1) {
        value[length] = text[length];
        ++length;
    }
    // Blanks at the end are removed, since the name comparison needs both texts to end together.
    while (length > 0 && (value[length - 1] == ' ' || value[length - 1] == '\t'))
        --length;
    value[length] = 0;
    if (length == 0)
        return NoColor;

    // Set in advance for the names and for "transparent", which counts as found although it
    // returns NoColor. That lets a caller tell it from text that is no colour.
    isColor = 1;
    for (const Named& named : kColorNames) {
        if (ColorNameEquals(value, named.name))
            return named.color;
    }
    if (ColorNameEquals(value, "transparent"))
        return NoColor;
    // No name matched, so the flag is cleared until "rgb(" or '#' shows that a colour was meant.
    isColor = 0;

    unsigned red = 0, green = 0, blue = 0;
    if (length > 3 && std::strncmp(value, "rgb(", 4) == 0) {
        unsigned* components[3] = {&red, &green, &blue};
        const char* p = value + 4;
        // Each component runs to the next ',' or ')', which is then stepped over: "rgb(255, 128,
        // 0)" gives 255, 128 and 0, packed as 0x0080FF. When the text ends early, p stays on the
        // terminator and the remaining components are 0.
        for (unsigned* component : components) {
            int n = 0;
            while (p[n] && p[n] != ',' && p[n] != ')')
                ++n;
            *component = RgbComponent(p, n);
            p += n;
            if (*p == ',' || *p == ')')
                ++p;
        }
        isColor = 1;
    } else {
        // Digits without '#' are converted too, but the flag stays 0: "ff0000" returns 0x0000FF
        // with found at 0, and the caller decides whether to accept it.
        const char* hex = value;
        if (*hex == '#') {
            isColor = 1;
            ++hex;
        }
        const int digits = int(std::strlen(hex));
        // Two digits a channel: "#ff8000" gives 255, 128 and 0. With four or five digits blue
        // stays 0, so the last pair is read only when it is complete.
        if (digits > 3) {
            red = HexValue(hex[0]) * 16 + HexValue(hex[1]);
            green = HexValue(hex[2]) * 16 + HexValue(hex[3]);
            if (digits > 5)
                blue = HexValue(hex[4]) * 16 + HexValue(hex[5]);
        } else {
            // "#rgb": each digit stands for itself twice.
            red = digits > 0 ? HexValue(hex[0]) * 17 : 0;
            // Multiplying by 17 doubles the digit: 8 becomes 0x88, so "#f80" equals "#ff8800". A
            // missing digit counts as 0.
            green = digits > 1 ? HexValue(hex[1]) * 17 : 0;
            blue = digits > 2 ? HexValue(hex[2]) * 17 : 0;
        }
    }
    return KilnerColor(red | (green << 8) | (blue << 16));
}

// The caller supplies the buffer, which must hold 8 characters: '#', six digits and the
// terminator. The same pointer is returned, so the call can stand inside an expression.
char* TeskColors::ColorToHtml(KilnerColor color, char* buffer)
{
    // This one value is written as "#ffffff", so it does not come back unchanged when the text is
    // parsed again.
    if (color == 0xFEFEFE)
        color = 0xFFFFFF;
    static const char digits[] = "0123456789abcdef";
    // Taken from the low byte up, which puts red first: 0x0045FF splits into FF, 45 and 00 and is
    // written as "#ff4500".
    const unsigned channels[3] = {color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF};
    buffer[0] = '#';
    for (int i = 0; i < 3; ++i) {
        // Channel i fills positions 1 + 2i and 2 + 2i, high digit first, so the three channels
        // cover positions 1 to 6.
        buffer[1 + 2 * i] = digits[channels[i] >> 4];
        buffer[2 + 2 * i] = digits[channels[i] & 0xF];
    }
    buffer[7] = '\0';
    return buffer;
}
