#pragma once

struct HtmlData;
struct TeskContext;

// Block elements into editor paragraphs: p and div (alignment, direction,
// spacing from the style, page breaks, positioned divs as text frames and
// boxed divs), br and the line breaks of pre text, page, center, pre, hr,
// h1-h7, blockquote and address.
class TeskBlockElements
{
public:
    // Paragraph alignment values (the mask 0xC03 of the paragraph flags).
    static constexpr int AlignMask = 0xC03;
    static constexpr int AlignCentre = 1;
    static constexpr int AlignRight = 2;
    static constexpr int AlignLeft = 1024;
    static constexpr int AlignJustify = 2048;

    static int Process(TeskContext* context, HtmlData& data);
    // The alignment an ALIGN attribute or text-align value names.
    static int AlignmentOf(const char* value, bool middleIsCentre);

private:
    static int OpenParagraph(TeskContext* context, HtmlData& data, bool div);
    static int ParagraphStyle(TeskContext* context, HtmlData& data, bool div, bool ended, const char* style);
    static int CloseParagraph(TeskContext* context, HtmlData& data, bool div);
    static int LineBreak(TeskContext* context, HtmlData& data);
    static int Rule(TeskContext* context, HtmlData& data);
    static int Header(TeskContext* context, HtmlData& data, int level);
};
