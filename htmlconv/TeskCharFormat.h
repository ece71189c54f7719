#pragma once

struct HtmlData;
struct TeskContext;

// Character format while reading: font and span nesting saved and restored,
// phrase tags (b, i, ...) that set a format bit without a level of their
// own, and the character set a meta element names.
class TeskCharFormat
{
public:
    // Saves the current level's format on the font stack (100 entries; a
    // deeper push is counted but not stored).
    static int PushFontState(TeskContext* context, HtmlData& data);
    // Restores the format of the matching push into every level from the
    // saved one up to the current one.
    static int PopFontState(TeskContext* context, HtmlData& data);
    // Opening (data.opening) or closing of a phrase tag with character flag `flag`.
    static int ApplyInlineStyleTag(TeskContext* context, HtmlData& data, int flag);
    // The charset of a meta element's content ("text/html; charset=..."):
    // UTF-8 input, the character set of new fonts, the translation of
    // ISO-8859-5 bytes onto the Windows-1251 code page.
    static int ReadMetaCharset(TeskContext* context, HtmlData& data, const char* content);
};
