#pragma once

#include "IKilnerEditor.h"

// Colour values of HTML and style texts as COLORREF (0x00BBGGRR): names,
// "#rrggbb" and "#rgb", "rgb(r, g, b)". 0xFFFFFF is "no colour".
class TeskColors
{
public:
    static constexpr KilnerColor NoColor = 0xFFFFFF;

    struct Named
    {
        const char* name;
        KilnerColor color;
    };

    static int NameCount();
    static const Named& NameAt(int index);

    // The colour of `text`; `found` (may be null) tells a colour word from
    // other words: 1 for a name, "transparent", "#..." or "rgb(...)".
    static KilnerColor ParseColorEx(const char* text, int* found);
    static KilnerColor ParseColor(const char* text) { return ParseColorEx(text, nullptr); }

    // The HTML text of a colour, "#rrggbb" in lower case, into buffer (at
    // least 8 bytes), which is answered. 0xFEFEFE, the reader's white, is
    // white.
    static char* ColorToHtml(KilnerColor color, char* buffer);
};
