#pragma once

struct HtmlData;
struct TeskContext;

// Elements that change the character format or put objects into the
// running text: links (a), page fields (ssfield), font and span, the
// character-style tags (u, b, strong, dfn, i, em, cite, strike, s, sup, sub),
// the phrase tags (code, var, kbd, samp, hv, tt). Image maps are read with
// the pictures (TeskPictureElements).
class TeskInlineElements
{
public:
    // Host notification of a link's address.
    static constexpr unsigned NotifyLink = 3280;
    // Field types of the text a link or page field becomes.
    static constexpr int FieldHyperlink = 14;
    static constexpr int FieldPageNumber = 1;
    static constexpr int FieldPageCount = 5;
    // The character that stands in a link without text.
    static constexpr unsigned char EmptyLink = 28;

    // The parser's result for one of these tags, -1 for any other tag.
    static int Process(TeskContext* context, HtmlData& data);

    // A tag's style attribute onto the character format of the current
    // level: colours, faces, sizes (the inline keyword table: a step is a
    // few points), weights and decorations, the font shorthand, and for
    // span and font a background as highlight and a bottom border as
    // underline. Mode 1 (pre text) takes a face only when it is of fixed
    // pitch. 1.
    static int ReadSpanStyle(TeskContext* context, HtmlData& data, const char* style, int mode);
    // The point size of a font shorthand ("bold 10.5pt Arial" 10,
    // "x-large" the default + 10), `points` when it gives none.
    static int ShorthandPoints(const char* value, int defaultPoints, int points);

    // Up to four numbers of an area's coords ("1,2,3"), missing ones 0.
    static void ReadCoords(const char* text, int coords[4]);
    // The HTML font size of a font element's size value with the base size
    // (relative "+n"/"-n", or n + 100 absolute).
    static int FontSizeCode(const char* value, int baseFontSize);

private:
    static int LinkOpen(TeskContext* context, HtmlData& data);
    static int LinkClose(TeskContext* context, HtmlData& data);
    static int PageField(TeskContext* context, HtmlData& data);
    static int FontOrSpan(TeskContext* context, HtmlData& data, bool font);
    // Writes the empty-link character into the run and flushes it; false
    // when the editor refused it.
    static bool WriteEmptyLink(TeskContext* context, HtmlData& data);
};
