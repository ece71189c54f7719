/*
 * Writes the tags that take the output from one text run's format to the next. The nesting from
 * outside in is direction span, type element, font, style span, then b, i, u and the like;
 * everything closes in the reverse order. WriteCharFormat compares two runs, closes what has
 * changed together with all that lies inside it, and opens the new elements. What is open is
 * remembered in the context and in state.openType, so these must change only together with a
 * written tag. Each writer answers 0 when a write failed, and callers pass that on at once.
 */
#include "TeskCharFormatWriter.h"

#include "TeskColors.h"
#include "TeskContext.h"
#include "TeskHtmlSink.h"
#include "TeskLibrary.h"
#include "TeskStyleFonts.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace {

constexpr int SingleFontFlag = 0x2;       // flags: the paragraph's style carries the formatting
constexpr int NoDefaultFaceFlag = 0x1;    // flags: no default face
constexpr int NoStyleSpanFlag = 0x1000;   // flags
constexpr int NoFontElementFlag = 0x20000;
constexpr int NoStyleElementsFlag = 0x40000; // also no style attribute
constexpr int BaseSizeWrittenFlag = 0x100000;
constexpr int DefaultColorWrittenFlag = 0x200000;
constexpr int PlainSizesFlags2 = 0x40;
constexpr int KeepDirectionsFlags2 = 0x1000;
constexpr int SymbolBulletEditorFlag = 0x20000;
constexpr KilnerColor NoBackground = 0xFFFFFF;
// Treated as the same colour as plain black (0) when a run is compared with the paragraph's style.
constexpr KilnerColor AutomaticColor = 0x010101;
constexpr int ListLevels = 10;

struct StyleElement
{
    int bit;
    const char* name;
};
// Opened in this order, closed in the reverse.
const StyleElement StyleElements[] = {
    {TeskCharFormatWriter::Bold, "b"},          {TeskCharFormatWriter::Italic, "i"},
    {TeskCharFormatWriter::Underline, "u"},     {TeskCharFormatWriter::StrikeOut, "strike"},
    {TeskCharFormatWriter::DoubleStrike, "strike"}, {TeskCharFormatWriter::Superscript, "sup"},
    {TeskCharFormatWriter::Subscript, "sub"},
};

int CloseTag(TeskContext* context, HtmlWriteState& state, const char* name, bool lineEnd = false)
{
    return TeskHtmlSink::PutHtmlTag(context, state, name, false, lineEnd);
}

// Only the bits recorded as open get an end tag. The record is cleared once all of them are
// written, so after a failed write it still holds the old bits.
int CloseStyleElements(TeskContext* context, HtmlWriteState& state)
{
    for (int i = int(std::size(StyleElements)) - 1; i >= 0; --i) {
        if ((context->openStyleBits & StyleElements[i].bit) && !CloseTag(context, state, StyleElements[i].name))
            return 0;
    }
    context->openStyleBits = 0;
    return 1;
}

int CloseStyleSpan(TeskContext* context, HtmlWriteState& state)
{
    if (context->spanOpen && !CloseTag(context, state, "span"))
        return 0;
    context->spanOpen = 0;
    return 1;
}

// The style span lies inside the font element, so it has to go first even when the caller only
// wants the font closed.
int CloseFont(TeskContext* context, HtmlWriteState& state)
{
    if (!CloseStyleSpan(context, state))
        return 0;
    if (context->fontOpen && !CloseTag(context, state, "font"))
        return 0;
    context->fontOpen = 0;
    return 1;
}

// A type without an element of its own writes nothing and is just cleared.
int CloseTypeElement(TeskContext* context, HtmlWriteState& state)
{
    if (const char* element = TeskCharFormatWriter::TypeElement(state.openType)) {
        if (!CloseTag(context, state, element))
            return 0;
    }
    state.openType = 0;
    return 1;
}

QByteArray Decimal(int value)
{
    return QByteArray::number(value);
}

// The size attribute's text: relative to the base size for 1-7, absolute
// for 101-107.
QByteArray SizeText(const TeskContext* context, int value)
{
    // With this flag the value goes out as it stands, without a sign or limits.
    if (context->flags2 & PlainSizesFlags2)
        return Decimal(value);
    if (value < 101) {
        // With a base size of 3, value 5 gives "+2", 2 gives "-1" and 3 gives "+0". Values outside
        // 1 to 7 are brought into that range first.
        const int difference = std::clamp(value, 1, 7) - context->baseFontSize;
        return (difference < 0 ? "-" : "+") + Decimal(std::abs(difference));
    }
    // 105 gives "5", and anything above 107 gives "7".
    return Decimal(std::clamp(value - 100, 1, 7));
}

// Writes only the attributes that differ from what the surroundings already supply, and no element
// at all when none does. In that case fontOpen stays 0 and no end tag follows later.
int WriteFontElement(TeskContext* context, HtmlWriteState& state, const TeskCharFormatWriter::RunFormat& next,
                     bool keepColor, int fontId, bool spanChanged)
{
    const TeskStyleFont& base = context->styleFonts[0];
    const char* defaultFace = (context->flags & NoDefaultFaceFlag) ? "" : base.typeface;
    // When the paragraph's style carries the formatting, its typeface is the one already in effect
    // and takes the place of the base font's.
    if ((context->flags & SingleFontFlag) && state.paraStyle > 0 && state.paraStyle < TeskTables::StyleCount)
        defaultFace = context->styleFonts[state.paraStyle].typeface;

    bool face = next.face[0] != '\0' && qstricmp(next.face, defaultFace) != 0;
    // Character 183 in the symbol font is a bullet; under this editor flag its face is left out.
    if (state.curChar == 183 && qstricmp(next.face, "symbol") == 0 && (state.editorFlags & SymbolBulletEditorFlag))
        face = false;
    bool color = next.color != state.styleTextColor && !(next.color == 0 && state.styleTextColor == AutomaticColor);
    // Once a default colour has been written, text in the base colour may no longer be left to
    // inherit.
    if ((context->flags & DefaultColorWrittenFlag) && next.color == base.text)
        color = true;
    bool size = next.htmlSize > 0 || ((context->flags & BaseSizeWrittenFlag) && next.points == base.points);
    // Size 3, relative or absolute, is what HTML assumes by itself, so it is omitted unless a base
    // size was written.
    if (!(context->flags & BaseSizeWrittenFlag) && (next.htmlSize == 3 || next.htmlSize == 103))
        size = false;
    // At a font depth above zero the defaults can't be relied on, so face and size are always
    // given, and the colour too unless the caller asked to keep it.
    if (state.fontDepth > 0) {
        face = true;
        size = true;
        color = color || !keepColor;
    }
    if (!face && !color && !size)
        return 1;

    if (!TeskHtmlSink::BeginHtmlTag(context, state, "font"))
        return 0;
    // Set as soon as the tag has begun, so the later closing code knows of it.
    context->fontOpen = 1;
    if (face) {
        IKilnerEditor* editor = TeskLibrary::Instance().Editor();
        const int charSet = editor ? editor->KilnerGetFontParam(context->editorWnd, fontId, 2) : 0;
        // Holds 99 characters and a terminator; the count the editor answers is limited to 99
        // wherever it is used as an index.
        std::uint16_t unicode[100] = {};
        const int count = charSet > 2 && editor
                              ? editor->KilnerTextToUnicode(context->editorWnd, next.face, unicode, charSet)
                              : 0;
        // Only a name with a character above 255 needs the wide form. Without an editor, or with a
        // character set of 2 or less, the count is 0 and the plain name is written.
        const bool wide = std::any_of(unicode, unicode + std::clamp(count, 0, 99),
                                      [](std::uint16_t c) { return c > 255; });
        if (wide) {
            // Characters beyond 255 become references inside the quotes.
            unicode[std::clamp(count, 0, 99)] = 0;
            if (!TeskHtmlSink::PutHtmlRaw(context, state, " face=")
                || !TeskHtmlSink::PutHtmlQuotedTextW(context, state, reinterpret_cast<const char16_t*>(unicode),
                                                     true))
                return 0;
        } else if (!TeskHtmlSink::PutHtmlAttr(context, state, "face", next.face)) {
            return 0;
        }
    }
    if (color) {
        char text[8];
        if (!TeskHtmlSink::PutHtmlAttr(context, state, "color", TeskColors::ColorToHtml(next.color, text)))
            return 0;
    }
    if (size) {
        // In one-shot writing the size is worked out from the run's points instead of taken from
        // its HTML code.
        const int value = context->oneShot ? TeskStyleFonts::PointsToHtmlSize(context, next.points, 0) : next.htmlSize;
        if (!TeskHtmlSink::PutHtmlAttr(context, state, "size", SizeText(context, value).constData()))
            return 0;
    }
    return TeskHtmlSink::EndHtmlTag(context, state, !spanChanged);
}

// Writes the properties the font element can't carry: the size in points and the background. A
// full span also states face, colour, weight, slant and underline, so the text doesn't depend on
// styles set around it.
int WriteStyleSpan(TeskContext* context, HtmlWriteState& state, const TeskCharFormatWriter::RunFormat& previous,
                   const TeskCharFormatWriter::RunFormat& next, int style, bool fullSpan)
{
    const TeskStyleFont& base = context->styleFonts[0];
    if (!TeskHtmlSink::BeginHtmlTag(context, state, "span"))
        return 0;
    context->spanOpen = 1;
    QByteArray text;
    // A full span needs a size even when the run has none, and then uses the base font's points.
    if (next.points > 0 || fullSpan)
        text += " font-size:" + Decimal(next.points > 0 ? next.points : base.points) + "pt";
    char color[8];
    // Only white following white counts as no change. A coloured background that continues is
    // written again, because the span that held it has been closed, unless the paragraph's style
    // already has that colour.
    const bool noChange = next.background == previous.background && next.background == NoBackground;
    if (!noChange && next.background != state.styleBkColor) {
        text += "; background:";
        text += TeskColors::ColorToHtml(next.background, color);
    }
    if (fullSpan) {
        text += "; font-family:";
        text += next.face[0] ? next.face : base.typeface;
        text += "; color:";
        text += TeskColors::ColorToHtml(next.color, color);
        text += "; font-weight:";
        text += (style & TeskCharFormatWriter::Bold) ? "Bold" : "Normal";
        text += "; font-style:";
        text += (style & TeskCharFormatWriter::Italic) ? "Italic" : "Normal";
        // The property readers know (and CSS has) is text-decoration.
        text += "; text-decoration:";
        text += (style & TeskCharFormatWriter::Underline) ? "underline" : "none";
    }
    // Without style attributes, or with nothing to say, the span is still written and stays
    // recorded as open, so its end tag matches.
    if (!(context->flags & NoStyleElementsFlag) && !text.isEmpty()
        && !TeskHtmlSink::PutHtmlAttr(context, state, "style", text.constData()))
        return 0;
    return TeskHtmlSink::EndHtmlTag(context, state, false);
}

} // namespace

// The same function serves opening and closing, which keeps the tag names in pairs. A null answer
// means that the type, 17 for example, has no element.
const char* TeskCharFormatWriter::TypeElement(int type)
{
    switch (type) {
    case 13:
        return "code";
    case 14:
        return "var";
    case 15:
        return "kbd";
    case 16:
        return "samp";
    case 18:
        return "hv";
    case 19:
        return "tt";
    default:
        return nullptr;
    }
}

// Settles first which of type, font, styles and span have changed, then closes from the inside
// out, renews the direction span and opens from the outside in. With closeOnly it stops after the
// closing half. The font id is needed besides the run format because strike-out and the character
// set are asked of the editor.
int TeskCharFormatWriter::WriteCharFormat(TeskContext* context, HtmlWriteState& state, RunFormat& previous,
                                          const RunFormat& next, bool keepColor, bool closeOnly, int fontId)
{
    const int flags = context->flags;
    int style = next.style;
    if (IKilnerEditor* editor = TeskLibrary::Instance().Editor()) {
        // Strike-out from this font parameter is added to a local copy of the style, since the
        // run's own bits need not have it.
        if (editor->KilnerGetFontParam(context->editorWnd, fontId, 16) > 0)
            style |= StrikeOut;
    }

    bool typeChanged = previous.type != next.type;
    // The changes build on each other: a new type forces a new font, and a new font forces styles
    // and span, because the inner elements can't outlive the outer ones.
    bool fontChanged = typeChanged || previous.color != next.color || previous.htmlSize != next.htmlSize
                       || qstricmp(previous.face, next.face) != 0;
    // A restart is used up by one call. The previous background is reset to white so that a
    // coloured one counts as a change and is written again.
    if (state.restartFormat) {
        typeChanged = true;
        fontChanged = true;
        previous.background = NoBackground;
        state.restartFormat = 0;
    }
    // Comes after the restart so that the flag wins, and before the next two tests so that a
    // suppressed font doesn't drag styles and span along.
    if (flags & NoFontElementFlag)
        fontChanged = false;
    bool styleChanged = !(flags & NoStyleElementsFlag) && (fontChanged || previous.style != style);
    bool spanChanged = !(flags & NoStyleSpanFlag)
                       && (fontChanged || previous.points != next.points || previous.background != next.background
                           || state.textDir != state.prevTextDir);
    bool fullSpan = false;
    const int level = state.listLevel;
    // The first run in a styled list item, met while no font is open, gets a full span to set it
    // apart from the item's own style. The mark is cleared here, so later runs of that item don't
    // repeat it.
    if (level >= 0 && level < ListLevels && context->liOpen[level] && state.liStyled[level] && !context->fontOpen) {
        state.liStyled[level] = 0;
        if (!(flags & NoStyleSpanFlag)) {
            spanChanged = true;
            fullSpan = true;
        }
    }

    if (typeChanged || fontChanged || styleChanged || spanChanged) {
        // The style elements are innermost, so any change at all closes them. They are then marked
        // as changed, or bold text would lose its b after a mere colour change.
        if (context->openStyleBits) {
            if (!CloseStyleElements(context, state))
                return 0;
            styleChanged = true;
        }
        if (spanChanged && !CloseStyleSpan(context, state))
            return 0;
        if (fontChanged) {
            // Closing the font takes the span with it, so an open span must be noted before that
            // for reopening.
            if (context->spanOpen)
                spanChanged = true;
            if (!CloseFont(context, state))
                return 0;
        }
        if (typeChanged && state.openType) {
            // The type element holds the font and span: they close first.
            if (context->spanOpen)
                spanChanged = true;
            if (context->fontOpen)
                fontChanged = true;
            if (!CloseFont(context, state) || !CloseTypeElement(context, state))
                return 0;
        }
        // What was closed stays closed and the direction span is left open; the copy of the face
        // at the end is skipped as well.
        if (closeOnly)
            return 1;

        // In a bidirectional paragraph a run without a direction counts as left to right, so it is
        // marked like the others.
        if (state.paraBidi && state.textDir == 0)
            state.textDir = 1;
        // Where neither this run nor the last is right to left and the paragraph isn't
        // bidirectional, direction spans would add nothing. Both values are cleared, which skips
        // the block below.
        if (!(context->flags2 & KeepDirectionsFlags2) && state.textDir != 2 && state.prevTextDir != 2
            && !state.paraBidi) {
            state.textDir = 0;
            state.prevTextDir = 0;
        }
        // The previous direction counts too: a run with direction 0 after one with 2 has to end
        // the right-to-left span and gets an ltr one.
        if (state.textDir || state.prevTextDir) {
            // The direction span is the outermost element of a run: what is
            // still open closes first and opens again within the new one.
            {
                if (context->openStyleBits) {
                    if (!CloseStyleElements(context, state))
                        return 0;
                    styleChanged = true;
                }
                if (context->spanOpen) {
                    spanChanged = true;
                    if (!CloseStyleSpan(context, state))
                        return 0;
                }
                if (context->fontOpen) {
                    fontChanged = true;
                    if (!CloseFont(context, state))
                        return 0;
                }
                if (state.openType) {
                    typeChanged = true;
                    if (!CloseTypeElement(context, state))
                        return 0;
                }
                if (context->dirSpan)
                    CloseTag(context, state, "span");
            }
            context->dirSpan = 0;
            // Directions 0 and 1 both read left to right, so going from 0 to 1 doesn't flush the
            // line while going from 1 to 2 does.
            if (std::max(state.textDir, 1) != std::max(state.prevTextDir, 1))
                TeskHtmlSink::FlushHtmlLine(context, state);
            if (!TeskHtmlSink::BeginHtmlTag(context, state, "span")
                || !TeskHtmlSink::PutHtmlAttr(context, state, "dir", state.textDir == 2 ? "rtl" : "ltr")
                || !TeskHtmlSink::EndHtmlTag(context, state, false))
                return 0;
            // Keeps the direction as well as the fact that a span is open; any value but 0 means
            // an end tag is due.
            context->dirSpan = state.textDir == 2 ? 2 : 1;
        }
        if (typeChanged) {
            if (const char* element = TypeElement(next.type)) {
                if (!TeskHtmlSink::PutHtmlTag(context, state, element, true, false))
                    return 0;
                state.openType = next.type;
            }
        }

        // The paragraph's style already shows this formatting, so nothing is opened for it. The
        // old elements were still closed above.
        if ((flags & SingleFontFlag) && state.paraStyle > 0) {
            styleChanged = false;
            spanChanged = false;
            fontChanged = false;
        }
        // Puts the span back for a point size or background that differs, even where the
        // paragraph's style carries the rest.
        if (!spanChanged && (fullSpan || next.points > 0 || next.background != previous.background)
            && !(flags & NoStyleSpanFlag))
            spanChanged = true;
        // These two closings write nothing when the elements are already closed. They matter where
        // a flag was raised only after the closing half.
        if (spanChanged && !CloseStyleSpan(context, state))
            return 0;
        if (fontChanged && !CloseFont(context, state))
            return 0;
        if (fontChanged && !WriteFontElement(context, state, next, keepColor, fontId, spanChanged))
            return 0;
        // A changed span isn't reason enough to open one: without points, a new background or a
        // full span, the old one is closed and none follows.
        if (spanChanged && (fullSpan || next.points > 0 || next.background != previous.background)
            && !WriteStyleSpan(context, state, previous, next, style, fullSpan))
            return 0;
        if (styleChanged) {
            int bits = style;
            // Bits the paragraph's style supplies get no element. With bold in the style, a bold
            // italic run is given only i.
            if (flags & SingleFontFlag)
                bits &= ~state.paraStyleBits;
            for (const StyleElement& element : StyleElements) {
                if ((bits & element.bit) && !TeskHtmlSink::PutHtmlTag(context, state, element.name, true, false))
                    return 0;
            }
            // Records the reduced set, so that closing writes end tags only for elements that were
            // opened.
            context->openStyleBits = bits;
        }
    }
    // Only the face is carried into previous here, always terminated; the caller's other fields
    // are not updated.
    std::memcpy(previous.face, next.face, sizeof previous.face);
    previous.face[sizeof previous.face - 1] = '\0';
    return 1;
}

// Closes all that a run can have open, inside out. The direction span encloses the rest and goes
// last, and only on request, so following text can continue in the same direction.
int TeskCharFormatWriter::CloseCharFormat(TeskContext* context, HtmlWriteState& state, bool closeDirection)
{
    if (!CloseStyleElements(context, state) || !CloseFont(context, state) || !CloseTypeElement(context, state))
        return 0;
    if (closeDirection) {
        if (context->dirSpan && !CloseTag(context, state, "span", true))
            return 0;
        context->dirSpan = 0;
    }
    return 1;
}

// For places where no run may stay open, the direction span included.
int TeskCharFormatWriter::CloseAllCharFormat(TeskContext* context, HtmlWriteState& state)
{
    return CloseCharFormat(context, state, true);
}
