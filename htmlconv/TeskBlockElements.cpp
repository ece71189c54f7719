/*
 * Turns the block tags of an HTML read (paragraphs, divisions, breaks, rules, headings, quotes,
 * preformatted and centred text) into paragraph formats and control characters in the editor's
 * document. Process picks the handler by tag name; the handlers change the current HtmlGroup, the
 * format level the reader is on, and write through TeskReaderOutput. For paragraphs and headings
 * the sources are layered: resets, style-sheet rules, attributes, then the style attribute, so a
 * later one overrides. What an opening tag leaves in the group and in HtmlData (frame object,
 * division level, pending line break) is what the closing tag works from.
 */
#include "TeskBlockElements.h"

#include "HtmlData.h"
#include "KilnerEditState.h"
#include "TeskClassStyles.h"
#include "TeskColors.h"
#include "TeskContext.h"
#include "TeskCssDeclarations.h"
#include "TeskLibrary.h"
#include "TeskReaderOutput.h"
#include "TeskStyleFonts.h"
#include "TeskTableReader.h"
#include "TeskTagParser.h"
#include "TeskText.h"
#include "TeskValues.h"

#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Out = TeskReaderOutput;
using Parser = TeskTagParser;

// The most pages one positioned division moves its anchor down.
constexpr int MaxPagesAdvanced = 100;

IKilnerEditor* BlockEditor()
{
    return TeskLibrary::Instance().Editor();
}

// The value buffer must have room for ValueSize characters, as the callers' buffers do; it is
// meant to be read only when the answer is true.
bool Css(TeskContext* context, const char* style, const char* name, char* value)
{
    return TeskValues::GetCssProperty(context, style, name, value) != 0;
}

// The alignments are separate bits within AlignMask, so the old one has to be cleared first;
// otherwise a centred paragraph set to justify would carry both bits.
void SetAlignment(HtmlGroup& g, int alignment)
{
    g.paraFlags = (g.paraFlags & ~TeskBlockElements::AlignMask) | alignment;
}

// A page break written as a paragraph of its own.
int PageBreak(TeskContext* context, HtmlData& data)
{
    return Out::EmitControlChar(context, data, KilnerPageBreak, true);
}

// A page-break-before that is present decides alone, whatever its value; page-break-after is
// looked up only when the style has no page-break-before.
bool PageBreakAsked(TeskContext* context, const char* style)
{
    char value[TeskTagParser::ValueSize];
    if (Css(context, style, "page-break-before", value))
        return qstricmp(value, "always") == 0;
    return Css(context, style, "page-break-after", value) && qstricmp(value, "always") == 0;
}

// The border a positioned division gives its text frame: the border
// shorthand, or its width and colour given apart; none with style none.
void FrameBorder(TeskContext* context, HtmlData& data, const char* style, int* width, KilnerColor* color)
{
    // The shorthand is read first and reports which parts it held; border-width and border-color
    // fill in just the parts it left out. Width and colour stay as the caller set them when the
    // style names neither, so the caller must initialise both. A width below 0 ends as 0, which
    // the caller takes as no border.
    char value[TeskTagParser::ValueSize];
    int hasWidth = 0;
    int hasColor = 0;
    if (Css(context, style, "border", value))
        TeskCssDeclarations::ParseBorder(context, &data, value, &hasWidth, width, &hasColor, color);
    if (!hasWidth && Css(context, style, "border-width", value))
        *width = TeskCssDeclarations::BorderWidthValue(context, &data, value);
    if (!hasColor && Css(context, style, "border-color", value))
        *color = TeskColors::ParseColor(value);
    if ((Css(context, style, "border-style", value) && std::strcmp(value, "none") == 0) || *width < 0)
        *width = 0;
}

// The last line the read wrote ended a paragraph of the text frame
// shown as `frameObject`, and nothing has been written after it.
bool FrameTextEnded(TeskContext* context, IKilnerEditor* editor, int frameObject)
{
    KilnerEditState state;
    if (!editor->KilnerGetEditState(context->editorWnd, state.Data()))
        return false;
    // Lines count from 0, so with 5 lines the open line is 4 and the line tested is 3. The open
    // line must exist and be empty (count 0, not -1), and the line before it must carry this frame
    // object in its parameter 7; with fewer than two lines there is no line to test.
    const int open = state.GetInt(KilnerEditState::LineCount) - 1;
    if (open < 1 || editor->KilnerGetLineText(context->editorWnd, open, nullptr, nullptr) != 0 ||
        editor->KilnerGetLineParam(context->editorWnd, open - 1, 7) != frameObject)
        return false;
    const int count = editor->KilnerGetLineText(context->editorWnd, open - 1, nullptr, nullptr);
    if (count <= 0)
        return false;
    // The first call above asked just for the count, so that the buffer can be sized to hold the
    // line. The last character is compared as an unsigned byte because paraChar belongs to the
    // context and need not be the usual 21.
    std::vector<char> text(std::size_t(count) + 1, 0);
    editor->KilnerGetLineText(context->editorWnd, open - 1, text.data(), nullptr);
    return static_cast<unsigned char>(text[std::size_t(count) - 1]) == context->paraChar;
}

} // namespace

// Names are compared without regard to case, and a value that matches nothing, an empty one
// included, means left. The align attribute passes middleIsCentre as true, while text-align passes
// false, so "middle" centres in the first and gives left in the second.
int TeskBlockElements::AlignmentOf(const char* value, bool middleIsCentre)
{
    if (qstricmp(value, "right") == 0)
        return AlignRight;
    if (qstricmp(value, "center") == 0 || (middleIsCentre && qstricmp(value, "middle") == 0))
        return AlignCentre;
    if (qstricmp(value, "justify") == 0)
        return AlignJustify;
    return AlignLeft;
}

// The group for a start tag is already open when this runs. Tags that have no content (page, br,
// hr) therefore pop it themselves on the start tag, while the others leave it for their end tag; p
// is the exception, see OpenParagraph. Tags not known here are passed over with Continue.
int TeskBlockElements::Process(TeskContext* context, HtmlData& data)
{
    const char* tag = data.word;
    const bool opening = data.opening != 0;
    if (qstricmp(tag, "p") == 0 || qstricmp(tag, "div") == 0) {
        const bool div = qstricmp(tag, "div") == 0;
        return opening ? OpenParagraph(context, data, div) : CloseParagraph(context, data, div);
    }
    if (Parser::TagIs(data, "br,br/,ssprebr"))
        return opening ? LineBreak(context, data) : Parser::Continue;
    if (qstricmp(tag, "page") == 0) {
        if (opening) {
            // Inside a table no break is written, but the group is still popped so that the levels
            // stay balanced.
            if (!data.inTable && !PageBreak(context, data))
                return Parser::Stop;
            Parser::PopGroup(data);
        }
        return Parser::Continue;
    }
    if (qstricmp(tag, "center") == 0) {
        // The open paragraph is ended before the centring changes, on the start and on the end tag
        // alike, so that text already written keeps the alignment it was read with.
        if (!Out::ParagraphBreak(context, data, true))
            return Parser::Stop;
        if (opening) {
            data.extraParaFlags |= AlignCentre;
            data.Group().centred = 1;
        } else {
            // After the end tag the centring is put down as a flag to drop. When the reader
            // already stands at the start of a paragraph, it is taken off the outer group at once
            // and both the extra flag and the pending drop are cancelled; otherwise the drop stays
            // pending.
            data.flagsToDrop |= AlignCentre;
            Parser::PopGroup(data);
            if (data.atParagraphStart) {
                HtmlGroup& g = data.Group();
                if ((g.paraFlags & AlignMask) == AlignCentre)
                    g.paraFlags &= ~AlignCentre;
                g.centred = 0;
                data.extraParaFlags &= ~AlignCentre;
                data.flagsToDrop &= ~AlignCentre;
            }
        }
        return Parser::Continue;
    }
    if (qstricmp(tag, "pre") == 0) {
        if (!Out::ParagraphBreak(context, data, true))
            return Parser::Stop;
        HtmlGroup& g = data.Group();
        g.pre = opening ? 1 : 0;
        if (!opening) {
            Parser::PopGroup(data);
            return Parser::Continue;
        }
        g.styleNumber = 12;
        // A line feed right after the start tag is not a line of the text.
        if (data.textRunLength == 0)
            data.lineBreakPending = 1;
        // A fixed-pitch face chosen by an outer element is kept; a proportional one is replaced by
        // the face of style 12. With no face set, style 12 is what gets tested, because
        // styleNumber was assigned just above.
        const char* face = g.fontName[0] ? g.fontName : context->styleFonts[g.styleNumber].typeface;
        if (!BlockEditor()->KilnerIsFixedPitchFont(context->editorWnd, face))
            TeskText::CopyOut(g.fontName, int(sizeof g.fontName), context->styleFonts[12].typeface);
        char style[TeskTagParser::ValueSize];
        char value[TeskTagParser::ValueSize];
        const bool hasStyle = Parser::StyleAttribute(context, data, style);
        // Bit 0x10 is set by default and left alone only for a style with word-wrap: break-word.
        // It is done before ReadSpanStyle, which then applies the rest of the style to the group.
        if (!(hasStyle && Css(context, style, "word-wrap", value) && std::strcmp(value, "break-word") == 0))
            g.paraFlags2 |= 0x10;
        TeskStyleFonts::SetParaMiscType(g.paraKind, 4);
        if (hasStyle)
            Parser::ReadSpanStyle(context, data, style, 1);
        return Parser::Continue;
    }
    if (Parser::TagIs(data, "hr,hr/"))
        return opening ? Rule(context, data) : Parser::Continue;
    // The digit test comes before tag[2] is read, so a bare "h" stops at its terminating zero.
    // "h3" gives level 3, while "h10" fails because its third character is not the end.
    if ((tag[0] == 'h' || tag[0] == 'H') && tag[1] >= '1' && tag[1] <= '7' && tag[2] == 0)
        return Header(context, data, tag[1] - '0');
    if (qstricmp(tag, "blockquote") == 0 || qstricmp(tag, "address") == 0) {
        if (!Out::ParagraphBreak(context, data, true))
            return Parser::Stop;
        if (!opening) {
            Parser::PopGroup(data);
            return Parser::Continue;
        }
        HtmlGroup& g = data.Group();
        if (qstricmp(tag, "blockquote") == 0) {
            g.styleNumber = 9;
            g.classFlags |= 1;
            // The indent is added to what the group has, not assigned, so a quote inside an
            // indented block moves in further: 520 becomes 1040. Paragraph kind 1, being odd, is
            // what makes OpenParagraph keep this indent for the paragraphs inside the quote.
            g.leftIndent += 520;
            TeskStyleFonts::SetParaMiscType(g.paraKind, 1);
        } else {
            g.styleNumber = 8;
            TeskStyleFonts::SetParaMiscType(g.paraKind, 2);
        }
        return Parser::Continue;
    }
    return Parser::Continue;
}

int TeskBlockElements::OpenParagraph(TeskContext* context, HtmlData& data, bool div)
{
    bool ended = false;
    // The open paragraph is ended unless the text is preformatted or the line holds a text frame's
    // object character that CloseParagraph has just written; in that case the new paragraph
    // continues on the object's line. The variable ended records that a mark was written here,
    // since ParagraphStyle may have to take it off again.
    if (!data.atParagraphStart && !data.Group().pre && !data.frameLineOpen) {
        if (div)
            data.divParagraph = 1;
        if (!Out::ParagraphBreak(context, data, true))
            return Parser::Stop;
        ended = true;
    }
    // A p formats the enclosing level instead of one of its own: it steps back down and hands the
    // level to SaveParagraphFormat with 1. CloseParagraph makes the matching call with 0 and pops
    // no group for a p. On level 0 there is nothing to step down to.
    if (!div && data.currentGroup > 0) {
        --data.currentGroup;
        Out::SaveParagraphFormat(data, data.currentGroup, 1);
    }
    HtmlGroup& g = data.Group();
    // Indents left by an earlier paragraph are cleared outside lists, except for odd paragraph
    // kinds: 1 (blockquote) and 3 (a rule drawn as a border) keep them, while 0, 2 (address) and 4
    // (pre) lose them.
    if (g.listType == 0 && TeskStyleFonts::GetParaMiscType(g.paraKind) % 2 == 0)
        g.leftIndent = g.rightIndent = g.firstIndent = 0;
    g.paraFlags &= ~0x60000;
    // Bit 0x40 is the hidden-text bit. It survives when the group itself is marked hidden, which
    // ParagraphStyle does together with setting the bit.
    if (!g.hidden)
        g.charFlags &= ~0x40;
    g.spaceBefore = g.spaceAfter = g.lineSpacing = 0;
    g.direction = 1;
    g.paraBackground = 0xFFFFFF;
    g.styleFlags = 0;
    // These are cleared because CloseParagraph reads them to decide whether this division ended as
    // a text frame, a table or inline. divLevel remembers the level to return to if elements
    // inside are left unclosed.
    if (div) {
        g.frameObject = 0;
        g.divTable = 0;
        g.divLevel = data.currentGroup;
        g.inlineDisplay = 0;
    }
    // The element's style-sheet rules, on the level it writes into.
    TeskClassStyles::ApplyClassStyles(context, data, data.currentGroup);
    // Bit 0x10000 is StyleRule::Alignment: a rule gave an alignment. The align attribute comes
    // first, then the rule, and with neither the direction decides: right for right to left,
    // otherwise left. A text-align in the style attribute is applied later and overrides these.
    const bool classAligned = (g.classFlags & 0x10000) != 0;
    const int classAlignment = g.paraFlags & AlignMask;
    if (ended)
        g.paraKind &= ~0x2000;

    char value[TeskTagParser::ValueSize];
    bool aligned = false;
    if (Parser::Attribute(context, data, "align", value) && value[0]) {
        SetAlignment(g, AlignmentOf(value, true));
        aligned = true;
    } else if (classAligned) {
        SetAlignment(g, classAlignment);
        aligned = true;
    }
    // The dir attribute overrides the direction from the rules, and a value other than "rtl"
    // counts as left to right. A division also records the result in divDirection.
    if (Parser::Attribute(context, data, "dir", value)) {
        g.direction = qstricmp(value, "rtl") == 0 ? 2 : 1;
        if (div)
            g.divDirection = g.direction;
    } else if (g.classDirection) {
        g.direction = g.classDirection;
        if (div)
            g.divDirection = g.direction;
    }
    if (!aligned && g.direction != 0)
        SetAlignment(g, g.direction == 2 ? AlignRight : AlignLeft);
    // Bit 0x200 is StyleRule::Background. The highlight goes back to white, the value used here
    // for none, so that it does not lie over the paragraph's own background.
    if (g.classFlags & 0x200) {
        g.inheritedBackground = g.classBackground;
        g.paraBackground = g.classBackground;
        g.highlightColor = 0xFFFFFF;
    }

    char style[TeskTagParser::ValueSize];
    if (Parser::StyleAttribute(context, data, style)) {
        const int result = ParagraphStyle(context, data, div, ended, style);
        if (result != Parser::Continue)
            return result;
    }
    // This runs after the style attribute so that it also catches a justify set there: with a
    // right-to-left direction from the rules, justified text is aligned right.
    if (data.Group().classDirection == 2 && (data.Group().paraFlags & AlignJustify))
        SetAlignment(data.Group(), AlignRight);
    if (!div) {
        data.inParagraph = 1;
        data.paragraphGroup = data.currentGroup;
    }
    return Parser::Continue;
}

int TeskBlockElements::ParagraphStyle(TeskContext* context, HtmlData& data, bool div, bool ended,
                                      const char* style)
{
    IKilnerEditor* editor = BlockEditor();
    HtmlGroup& g = data.Group();
    char value[TeskTagParser::ValueSize];
    // The group's present margins go in as starting values, so margins taken from the style-sheet
    // rules hold where the style attribute is silent.
    int left = g.leftIndent, right = g.rightIndent, indent = g.firstIndent;
    Out::ReadMarginStyle(context, data, style, &left, &right, &indent, nullptr);
    g.leftIndent = left;
    g.rightIndent = right;
    g.firstIndent = indent;
    if (g.firstIndent != 0 && data.lineBreakPending)
        Out::LineBreakToParagraph(context, data);
    if (Css(context, style, "text-align", value))
        SetAlignment(g, AlignmentOf(value, false));
    if (Css(context, style, "line-height", value)) {
        int percent = 0;
        const int height = TeskValues::ParseLength(context, &data, value, false, true, &percent);
        // A percentage comes back negative and is scaled on 240 for a single line: 150% arrives as
        // -150 and gives 240 * 150 / 100 = 360. A plain length is stored as it is.
        g.lineSpacing = percent ? 240 * -height / 100 : height;
    }
    bool background = false;
    if (Css(context, style, "background", value)) {
        if (!std::strstr(value, "transparent") && !std::strstr(value, "url")) {
            g.paraBackground = TeskColors::ParseColor(value);
            background = true;
        }
    } else if (Css(context, style, "background-color", value) && !std::strstr(value, "transparent")) {
        g.paraBackground = TeskColors::ParseColor(value);
        background = true;
    }
    if (background && div)
        g.inheritedBackground = g.paraBackground;
    int padTop = 0, padBottom = 0, padLeft = 0, padRight = 0;
    if (Css(context, style, "padding-top", value))
        padTop = TeskValues::ParseLength(context, &data, value, false, false, nullptr);
    if (Css(context, style, "padding-bottom", value))
        padBottom = TeskValues::ParseLength(context, &data, value, false, false, nullptr);
    if (Css(context, style, "padding-left", value))
        padLeft = TeskValues::ParseLength(context, &data, value, true, false, nullptr);
    if (Css(context, style, "padding-right", value))
        padRight = TeskValues::ParseLength(context, &data, value, true, false, nullptr);
    // Both visibility: hidden and display: none become hidden text. The hidden mark is needed
    // besides the bit, because OpenParagraph clears the bit on a level that lacks the mark.
    if ((Css(context, style, "visibility", value) && std::strcmp(value, "hidden") == 0) ||
        (Css(context, style, "display", value) && std::strcmp(value, "none") == 0)) {
        g.charFlags |= 0x40;
        g.hidden = 1;
    }
    if (Css(context, style, "display", value) && std::strcmp(value, "inline") == 0)
        g.inlineDisplay = 1;
    if (PageBreakAsked(context, style) && !PageBreak(context, data))
        return Parser::Stop;
    int height = 0;
    if (Css(context, style, "height", value))
        height = TeskValues::ParseLength(context, &data, value, false, false, nullptr);
    if (!div)
        g.blockHeight = height;
    // A negative height tells that overflow is hidden: 300 becomes -300, and a value that is
    // already negative stays so. It follows the store into blockHeight, so a p keeps the unsigned
    // form there; the changed value goes to a division's frame or box.
    if (Css(context, style, "overflow", value) && std::strcmp(value, "hidden") == 0)
        height = -std::abs(height);
    bool floating = false, absolute = false, relative = false;
    char floatSide[TeskTagParser::ValueSize] = {};
    if (Css(context, style, "float", floatSide))
        floating = true;
    if (Css(context, style, "position", value)) {
        absolute = std::strcmp(value, "absolute") == 0;
        relative = std::strcmp(value, "relative") == 0;
    }
    if (context->flags2 & 0x400000)
        floating = absolute = relative = false;
    int width = 0;
    if (!absolute && !relative && Css(context, style, "width", value))
        width = TeskValues::ParseLength(context, &data, value, true, false, nullptr);
    // A clear other than none makes the division count as relatively positioned, unless it is
    // absolute.
    if (Css(context, style, "clear", value) && std::strcmp(value, "none") != 0 && !absolute)
        relative = true;

    // A positioned division becomes a text frame only when it is not already inside one; inside a
    // frame the table route further down is used. Floating takes precedence over an absolute
    // position, and a left float ignores its left offset.
    if (div && (floating || absolute || relative) && g.textFrame == 0) {
        if (floating) {
            relative = true;
            absolute = false;
        }
        const bool leftFloat = floating && std::strcmp(floatSide, "left") == 0;
        const bool rightFloat = floating && std::strcmp(floatSide, "right") == 0;
        if (Css(context, style, "width", value))
            width = TeskValues::ParseLength(context, &data, value, true, false, nullptr);
        int frameLeft = 0, top = 0;
        if (!leftFloat && Css(context, style, "left", value))
            frameLeft = TeskValues::ParseLength(context, &data, value, true, false, nullptr);
        if (Css(context, style, "top", value))
            top = TeskValues::ParseLength(context, &data, value, false, false, nullptr);
        if (absolute) {
            // An absolute left is measured from the page edge, the frame's from the text margin,
            // hence the subtraction.
            frameLeft -= data.leftMargin;
            // The division starts on the page its top falls on: one page
            // break for each page it lies beyond (at most a hundred), so
            // that its top stays within its own page and the division reads
            // back where it was written.
            for (int pages = 0;
                 data.pageExtent > 0 && top > data.pageOffset + data.pageExtent && pages < MaxPagesAdvanced;
                 ++pages) {
                if (!PageBreak(context, data))
                    return Parser::Stop;
                data.pageOffset += data.pageExtent;
            }
            // With a page extent of 15000, no offset yet and a top of 32000, two breaks raise the
            // offset to 30000 and the top becomes 2000. A top equal to the end of the page stays
            // on that page. The offset is kept in data, so a later absolute division counts on
            // from here.
            top -= data.pageOffset;
        }
        int flags = 0x80 | (absolute ? 0x20 : 0) | (data.inTable ? 0x1000000 : 0) | (rightFloat ? 4 : 0) |
                    (floating ? 0 : 0x4000);
        int borderWidth = 0;
        KilnerColor borderColor = 0;
        FrameBorder(context, data, style, &borderWidth, &borderColor);
        if (borderWidth > 0)
            flags |= 0x400;
        const int flags2 = 0x10000 | (leftFloat ? 0x1000 : 0);
        int frameId = 0;
        const int object =
            editor->KilnerCreateTextFrame(context->editorWnd, 202, frameLeft, top, width, height, g.textFrame,
                                          borderWidth, borderColor, flags, flags2, 0, &frameId, 0);
        // The editor answers two numbers: the object is what the placeholder character in the text
        // refers to, while the frame id marks the lines written inside the frame. If either is
        // missing, frameObject stays 0 and the division is read as an ordinary block box below.
        if (object > 0 && frameId > 0) {
            g.frameObject = object;
            // OpenParagraph has just ended the preceding paragraph. Its mark is taken off again so
            // that the frame's object character, appended when the division closes, joins that
            // paragraph instead of starting another.
            if (ended) {
                Out::StripTrailingMark(context, data, context->paraChar);
                data.atParagraphStart = 0;
            }
            if (padTop > 0)
                editor->KilnerSetFrameParam(context->editorWnd, object, 23, padTop);
            if (padBottom > 0)
                editor->KilnerSetFrameParam(context->editorWnd, object, 24, padBottom);
            // The frame takes one side padding, so the two are averaged: 200 left and 100 right
            // give 150.
            if (padLeft > 0 || padRight > 0)
                editor->KilnerSetFrameParam(context->editorWnd, object, 22, (padLeft + padRight) / 2);
            editor->KilnerSetFrameParam(context->editorWnd, object, 4, background ? 1 : 0);
            g.parentFrame = g.textFrame;
            g.textFrame = frameId;
            // Tables inside the frame start afresh; the open ones wait for its end.
            TeskTableReader::SaveTableStack(data);
        }
        g.paraFlags &= ~0x100F0;
    }
    // A positioned div inside a text frame is read as a table of one cell.
    if (div && g.frameObject == 0 && (floating || absolute || relative) && g.textFrame != 0 &&
        (!data.inTable || data.tableDepth + 1 < HtmlData::TableLevels) &&
        !TeskTableReader::OpenDivisionTable(context, data))
        return Parser::Abort;
    // Reached as a block box by a division that became neither a frame nor a table. Its parent is
    // the box of the next lower level, 0 on the outermost level.
    if (div && g.frameObject == 0 && g.divTable == 0) {
        const int parentBox =
            data.currentGroup > 0 ? data.groups[std::size_t(data.currentGroup - 1)].blockBox : 0;
        g.blockBox = editor->KilnerCreateBlockBox(context->editorWnd, parentBox, height,
                                                  g.rightIndent + std::min(g.firstIndent, 0), g.rightIndent,
                                                  g.paraBackground, g.paraFlags);
    }
    Parser::ApplyTagStyle(context, data);
    return Parser::Continue;
}

int TeskBlockElements::CloseParagraph(TeskContext* context, HtmlData& data, bool div)
{
    IKilnerEditor* editor = BlockEditor();
    // Elements left open inside the division may have raised the level; going back to the
    // division's own level makes the steps below and the PopGroup at the end act on the right
    // group.
    if (div && data.Group().divLevel < data.currentGroup)
        data.currentGroup = std::max(0, data.Group().divLevel);
    int frameObject = 0;
    {
        HtmlGroup& g = data.Group();
        if (g.textFrame) {
            frameObject = g.frameObject;
            // The frame's text ends with a paragraph mark: one is written
            // unless its last paragraph has just ended in the frame.
            if (frameObject && !(data.atParagraphStart && data.textRunLength <= 0 &&
                                 FrameTextEnded(context, editor, frameObject)))
                data.atParagraphStart = 0;
        }
        // In a list item after the first whose owner has no text yet, a paragraph is forced, so
        // that an empty item still gets its line.
        if (g.listType > 0 && g.listOwner >= 0 && g.listOwner < int(data.groups.size())) {
            const HtmlGroup& owner = data.groups[std::size_t(g.listOwner)];
            if (!owner.itemHasText && owner.listItemCount > 1) {
                data.atParagraphStart = 0;
                if (!Out::ParagraphBreak(context, data, false))
                    return Parser::Stop;
            }
        }
        // Set by an inline division that closed inside this one. Its text was written without a
        // paragraph mark, and clearing atParagraphStart makes the code below write the mark now.
        if (data.Group().forceParagraphEnd) {
            data.Group().forceParagraphEnd = 0;
            data.atParagraphStart = 0;
        }
    }
    if (div && frameObject == 0 && data.Group().divTable) {
        data.Group().divTable = 0;
        if (!TeskTableReader::CloseDivisionTable(context, data))
            return Parser::Stop;
    }
    if (!data.atParagraphStart || data.textRunLength > 0) {
        if (div)
            data.divParagraph = 1;
        HtmlGroup& g = data.Group();
        // An inline division writes its text but no mark, and claims to be at a paragraph start so
        // that the next division does not break the line. The duty to end the paragraph passes to
        // the nearest outer level that is not inline. For two inline divisions "A" and "B" inside
        // a block division, "AB" is written and the outer end tag adds the single mark.
        if (g.inlineDisplay && !g.divTable && !g.textFrame) {
            if (!Out::FlushTextRun(context, &data))
                return Parser::Stop;
            data.atParagraphStart = 1;
            for (int i = data.currentGroup - 1; i >= 0; --i) {
                if (!data.groups[std::size_t(i)].inlineDisplay) {
                    data.groups[std::size_t(i)].forceParagraphEnd = 1;
                    break;
                }
            }
        } else {
            // A line break just before the end of the paragraph is taken off, since together with
            // the paragraph mark it would show as an extra empty line.
            if (data.lineBreakPending)
                Out::StripTrailingMark(context, data, KilnerLineBreak);
            if (!Out::EmitControlChar(context, data, context->paraChar, true))
                return Parser::Stop;
        }
        // Text that follows without a new block tag must not inherit this paragraph's look, so the
        // level returns to left alignment and, outside lists, to no indents.
        HtmlGroup& level = data.Group();
        level.paraKind &= ~0x2000;
        level.paraFlags &= ~0x803;
        if (level.listType == 0)
            level.leftIndent = level.rightIndent = level.firstIndent = 0;
        SetAlignment(level, AlignLeft);
    }
    if (div)
        Parser::PopGroup(data);
    // The order matters: the group has been popped, so textFrame and parentFrame are the outer
    // ones, and the outer tables must be restored before inTable and the cell id are read. The
    // placeholder then lands in the surrounding text, where its font id names the frame object.
    // frameLineOpen lets the next paragraph share its line.
    if (div && frameObject) {
        TeskTableReader::RestoreTableStack(data);
        HtmlGroup& g = data.Group();
        const int cell =
            data.inTable ? data.tables[std::min(data.tableDepth, HtmlData::TableLevels - 1)].cellId : 0;
        const char placeholder[2] = {char(KilnerObject), 0};
        editor->KilnerAppendText(context->editorWnd, placeholder, frameObject, -1, cell, g.textFrame, 0,
                                 g.parentFrame, 0);
        data.atParagraphStart = 0;
        data.frameLineOpen = 1;
    }
    if (!div)
        Out::SaveParagraphFormat(data, data.currentGroup, 0);
    data.Group().paraKind &= ~0x2000;
    if (!div) {
        data.inParagraph = 0;
        HtmlGroup& g = data.Group();
        // A p wrote into the enclosing level, so a font face it set there would outlast it; the
        // face is taken back from the level below, or from style 0 on the outermost level.
        const char* parentFace = data.currentGroup > 0
                                     ? data.groups[std::size_t(data.currentGroup - 1)].fontName
                                     : context->styleFonts[0].typeface;
        TeskText::CopyOut(g.fontName, int(sizeof g.fontName), parentFace);
        HtmlGroup& block = data.groups[std::size_t(Out::NearestBlockGroup(data, data.currentGroup))];
        block.ParagraphClosed() = 1;
        // The level above is the one OpenParagraph stepped down from; content noted there is
        // passed on to the enclosing block.
        if (data.currentGroup + 1 < int(data.groups.size()) &&
            data.groups[std::size_t(data.currentGroup + 1)].HasContent())
            block.HasContent() = 1;
    }
    return Parser::Continue;
}

int TeskBlockElements::LineBreak(TeskContext* context, HtmlData& data)
{
    data.Group().paraFlags &= ~0x100F0;
    char style[TeskTagParser::ValueSize];
    char value[TeskTagParser::ValueSize];
    // A page break asked for by the style replaces the line break, and a br with a clear attribute
    // writes no character. In each case the group is popped, because br has no end tag.
    if (Parser::StyleAttribute(context, data, style) && PageBreakAsked(context, style)) {
        if (!PageBreak(context, data))
            return Parser::Stop;
    } else if (!Parser::Attribute(context, data, "clear", value)) {
        if (!Out::EmitControlChar(context, data, KilnerLineBreak, true))
            return Parser::Stop;
        // With the pending mark cleared, CloseParagraph does not strip this break and
        // ParagraphStyle does not turn it into a paragraph.
        if (qstricmp(data.word, "ssprebr") == 0)
            data.lineBreakPending = 0;
    }
    Parser::PopGroup(data);
    return Parser::Continue;
}

int TeskBlockElements::Rule(TeskContext* context, HtmlData& data)
{
    IKilnerEditor* editor = BlockEditor();
    int width = -100; // per cent are negative, twips positive
    int height = 0;
    KilnerColor color = 0;
    int alignment = AlignCentre;
    // Setting an empty mask changes nothing and answers the flag word. Its bit 0x10000000 chooses
    // between the two forms of a rule: a paragraph with a border, or a drawn object in the text.
    const bool border = (editor->KilnerSetFlags3(context->editorWnd, 1, 0) & 0x10000000) != 0;
    if (!data.atParagraphStart) {
        HtmlGroup& g = data.Group();
        // For the border form, the paragraph being ended gets 120 twips (6 points) after it, with
        // bit 0x200000 (StyleRule::BottomMargin) marking the space as given. Both are put back
        // before the result is tested, so a failed break does not leave them changed.
        const int kept = g.classFlags;
        if (border)
            g.classFlags |= 0x200000;
        const int keptAfter = g.spaceAfter;
        if (border)
            g.spaceAfter = 120;
        const int ok = Out::ParagraphBreak(context, data, true);
        data.Group().classFlags = kept;
        if (border)
            data.Group().spaceAfter = keptAfter;
        if (!ok)
            return Parser::Stop;
    }
    char value[TeskTagParser::ValueSize];
    if (Parser::Attribute(context, data, "size", value) && value[0])
        height = TeskValues::ParseLength(context, &data, value, false, false, nullptr);
    if (Parser::Attribute(context, data, "width", value) && value[0]) {
        const int length = int(std::strlen(value));
        // Percentages are held to 0 to 100 and stored negative: "50%" gives -50 and "150%" gives
        // -100. Other widths are lengths of at least 0. The last character can be read because an
        // empty value was ruled out above.
        if (value[length - 1] == '%')
            width = -std::clamp(std::atoi(value), 0, 100);
        else
            width = std::max(0, TeskValues::ParseLength(context, &data, value, true, false, nullptr));
    }
    if (Parser::Attribute(context, data, "align", value)) {
        if (qstricmp(value, "left") == 0)
            alignment = AlignLeft;
        else if (qstricmp(value, "right") == 0)
            alignment = AlignRight;
    }
    HtmlGroup& g = data.Group();
    char style[TeskTagParser::ValueSize];
    if (Parser::StyleAttribute(context, data, style)) {
        if (Css(context, style, "height", value))
            height = TeskValues::ParseLength(context, &data, value, false, false, nullptr);
        if (Css(context, style, "width", value))
            width = std::max(0, TeskValues::ParseLength(context, &data, value, true, false, nullptr));
        // The three properties are read in rising precedence: color overrides background, which
        // overrides background-color. Without a usable one the group's colours are left alone.
        bool colored = false;
        if (Css(context, style, "background-color", value) && !std::strstr(value, "transparent")) {
            color = TeskColors::ParseColor(value);
            colored = true;
        }
        if (Css(context, style, "background", value) && !std::strstr(value, "transparent") &&
            !std::strstr(value, "url")) {
            color = TeskColors::ParseColor(value);
            colored = true;
        }
        if (Css(context, style, "color", value) && !std::strstr(value, "transparent") &&
            !std::strstr(value, "url")) {
            color = TeskColors::ParseColor(value);
            colored = true;
        }
        if (colored)
            g.ruleColor = g.paraBackground = color;
    }
    if (!border) {
        const bool inCell =
            data.inTable && data.tables[std::min(data.tableDepth, HtmlData::TableLevels - 1)].cellOpen;
        const int flags =
            (inCell ? 0x1000000 : 0) | (alignment == AlignCentre ? 8 : 0) | (alignment == AlignRight ? 4 : 0);
        const int object =
            editor->KilnerCreateHorizontalRule(context->editorWnd, 0, width, height, color, flags);
        // The object carries its own colour and alignment, so the paragraph around it is put back
        // to plain white. objectId has to be set while the run is flushed, as it ties the object
        // character to this rule, and is cleared afterwards so that later text does not refer to
        // it. If the character cannot be added to the run, nothing is flushed and the read goes
        // on.
        g.paraFlags &= ~0x60803;
        g.ruleColor = 0xFFFFFF;
        g.paraBackground = 0xFFFFFF;
        g.objectId = object;
        const int ok = Out::AppendToRun(context, data, KilnerObject) ? Out::FlushTextRun(context, &data) : 1;
        data.Group().objectId = 0;
        if (!ok)
            return Parser::Stop;
    } else {
        // A paragraph border: the rule is the paragraph's own look.
        TeskStyleFonts::SetParaMiscType(g.paraKind, 3);
        // The low 16 bits hold the percentage or the width in pixels, the bits above them the
        // alignment. 720 twips at 96 dots per inch give 720 * 96 / 1440 = 48; the default of 100
        // per cent, centred, gives 0x10064. An unknown resolution counts as 96.
        const int low = width < 0 ? -width : (width * (context->dpiX > 0 ? context->dpiX : 96) / 1440);
        g.ruleWidth = (low & 0xFFFF) | (alignment == AlignCentre  ? 0x10000
                                        : alignment == AlignRight ? 0x20000
                                                                  : 0);
        if (g.ruleColor && g.ruleColor != 0xFFFFFF) {
            g.shading = 0;
            g.ruleColorValue = 0;
        }
    }
    if (!Out::EmitControlChar(context, data, context->paraChar, true))
        return Parser::Stop;
    Parser::PopGroup(data);
    // The enclosing block's paragraph and content marks are cleared, so that after the rule it
    // counts as having neither a closed paragraph nor content.
    HtmlGroup& block = data.groups[std::size_t(Out::NearestBlockGroup(data, data.currentGroup))];
    block.ParagraphClosed() = 0;
    block.HasContent() = 0;
    return Parser::Continue;
}

int TeskBlockElements::Header(TeskContext* context, HtmlData& data, int level)
{
    data.Group().paraFlags &= ~0x100F0;
    // Start and end tag both end the open paragraph first: the start tag so that the heading
    // stands alone, the end tag so that its text is closed while its format is still in force.
    if (!Out::ParagraphBreak(context, data, true))
        return Parser::Stop;
    HtmlGroup& g = data.Group();
    g.charFlags = 0;
    // Of the paragraph flags just the alignment is kept, so a heading inside centred text stays
    // centred. The end tag clears that too before it pops the group.
    g.paraFlags &= AlignMask;
    TeskStyleFonts::SetParaHeaderLevel(g.paraKind, level);
    if (!data.opening) {
        g.paraFlags &= ~AlignMask;
        Parser::PopGroup(data);
        return Parser::Continue;
    }
    // The heading's style number is set before the style-sheet rules are applied, and align and
    // the style attribute follow, so that the more specific source has the last word.
    g.styleNumber = level;
    TeskClassStyles::ApplyClassStyles(context, data, data.currentGroup);
    char value[TeskTagParser::ValueSize];
    if (Parser::Attribute(context, data, "align", value) && value[0])
        SetAlignment(g, AlignmentOf(value, true));
    char style[TeskTagParser::ValueSize];
    if (Parser::StyleAttribute(context, data, style)) {
        int left = g.leftIndent, right = g.rightIndent, indent = g.firstIndent;
        Out::ReadMarginStyle(context, data, style, &left, &right, &indent, nullptr);
        g.leftIndent = left;
        g.rightIndent = right;
        g.firstIndent = indent;
        if (Css(context, style, "text-align", value))
            g.paraFlags |= AlignmentOf(value, false);
    }
    Parser::ApplyTagStyle(context, data);
    return Parser::Continue;
}
