#pragma once

#include "IKilnerEditor.h"

struct HtmlData;
struct StyleRule;
struct TeskContext;

// The declarations of one style-sheet rule ("name: value; ...") read into a
// StyleRule: the properties the reader understands, with the border and
// list-style shorthands. Keyword sizes here are the style sheet's own (a
// "medium" font is the point size of HTML size 4 less one); inline style
// attributes have their own table (TeskInlineElements::ReadSpanStyle).
class TeskCssDeclarations
{
public:
    // Clears the rule and fills it from the declaration text; 1.
    static int ParseCssDeclarations(TeskContext* context, HtmlData* data, const char* text, int length,
                                    StyleRule* rule);
    // The bullet and numbering codes of a list-style-type value; 1.
    static int ListStyleValues(TeskContext* context, HtmlData* data, const char* value, int* bullet,
                               int* numbering);
    // 0 for "none", "hidden" and "dotted", else 1.
    static int IsVisibleBorderStyle(TeskContext* context, HtmlData* data, const char* word);
    // A border shorthand ("1px solid red"): a width (none clears it), a
    // colour; 1.
    static int ParseBorder(TeskContext* context, HtmlData* data, const char* value, int* hasWidth, int* width,
                           int* hasColor, KilnerColor* color);
    // The width of a border shorthand in twips, 0 when it gives none.
    static int BorderWidthOf(TeskContext* context, HtmlData* data, const char* value);
    // Twips of a border width word: thin 20, medium 50, thick 80, else a length.
    static int BorderWidthValue(TeskContext* context, HtmlData* data, const char* word);
    // Twips of a font-size keyword ("xx-small" to "xx-large"), -1 for
    // another word.
    static int FontSizeKeyword(const char* value);
};
