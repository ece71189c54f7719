#pragma once

#include "IKilnerEditor.h"

struct HtmlCellFormat;
struct HtmlData;
struct HtmlTableLevel;
struct TeskContext;

// What table elements say about their cells, read into cell formats: the
// attributes and style of a cell, row, row group or column (widths, heights,
// paddings, backgrounds and their pictures, alignments, borders) together
// with what the element's style-sheet class supplied; and the outline a
// table's class gives the table when it ends.
class TeskTableAttributes
{
public:
    // The current tag's class, attributes and style into a format; 1.
    static int ReadCellAttributes(TeskContext* context, HtmlData& data, HtmlCellFormat& format);
    // At the end of a table without a border of its own: the border of the
    // class rule the table element matched last (all sides, or the sides
    // it names), set on the table of `cell`.
    static void ApplyClassOutline(TeskContext* context, const HtmlTableLevel& level, int cell);
    // The picture a background names ("a.gif", "url(a.gif)", "url('a.gif')"),
    // loaded for the editor; its id, 0 when there is none.
    static int BackgroundPicture(TeskContext* context, const char* value);
    // The picture a url() of the current tag's style names for `property`
    // ("background", "background-image"), its case kept (the style's
    // keywords are read in small letters, a file name must not be); 0 when
    // the property names none or it cannot be had.
    static int StyleBackgroundPicture(TeskContext* context, HtmlData& data, const char* property);
    // The pixels of an HTML attribute as twips (dpi 0 counts as 96).
    static int PixelsToTwips(int pixels, int dpi);
    static int TwipsToPixels(int twips, int dpi);
};
