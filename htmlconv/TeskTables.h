#pragma once

#include <cstdint>

// The library-wide tables every editor window shares: the names of the 20
// style elements, the HTML font-size table, the character-set names and the
// named character references. All but the size table are constant.
class TeskTables
{
public:
    static constexpr int StyleCount = 20;
    static constexpr int StyleNameSize = 40;
    static constexpr int HtmlSizeCount = 7;
    // The character set of a name that is not in the table.
    static constexpr int DefaultCharSet = 1;

    struct CharSetName
    {
        const char* name;
        int charSet;
    };
    struct Entity
    {
        const char* name;
        std::uint16_t codePoint;
    };

    // The name of style element 0-19, or null.
    static const char* StyleName(int element);

    // Points of HTML font size 1-7 (0 outside).
    static int FontSize(int htmlSize);
    // Replaces the seven sizes when each is strictly greater than the one
    // before; otherwise changes nothing and answers false.
    static bool SetFontSizes(const int sizes[HtmlSizeCount]);
    // Puts the sizes the library starts with back.
    static void ResetFontSizes();

    static int CharSetCount();
    static const CharSetName& CharSetAt(int index);
    // A character-set name compared without regard to case; DefaultCharSet when unknown or null.
    static int CharSetForName(const char* name);
    // The first name of a character set, or null.
    static const char* NameForCharSet(int charSet);

    static int EntityCount();
    static const Entity& EntityAt(int index);
    // The code point of a named reference, case counted; -1 when there is none.
    static int EntityCodePoint(const char* name);
    // The name of the first reference to a code point, or null.
    static const char* EntityName(int codePoint);
};
