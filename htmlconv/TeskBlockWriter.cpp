/*
 * Writes the HTML for block-level parts of an editor document: heading tags, the opening of a
 * paragraph, horizontal rules and the meta elements of the head. Each writer turns line records
 * and values asked from the editor into attributes, and sends them through TeskHtmlSink in a fixed
 * order: flush the line, begin the tag, put the attributes, end the tag. A result of 0 means that
 * a write failed, possibly with a tag half written. What was chosen is left behind in the context
 * and the write state: the paragraph element, an extra box div and the output charset.
 */
#include "TeskBlockWriter.h"

#include "KilnerEditState.h"
#include "TeskBorderStyle.h"
#include "TeskColors.h"
#include "TeskContext.h"
#include "TeskHeadElements.h"
#include "TeskHtmlSink.h"
#include "TeskLibrary.h"
#include "TeskTables.h"
#include "TeskText.h"
#include "TeskWindowState.h"

#include <QByteArray>
#include <QVector>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int AlignCentre = 0x1;
constexpr int AlignRight = 0x2;
constexpr int AlignJustify = 0x800;
constexpr int MetaTagsFlags2 = 0x1;
constexpr int FindCharsetFlags3 = 0x2000000;
constexpr int EightBitTextFlag = 0x40000000;

// Tested both in the context flags, where it forces p instead of div outside table cells, and in
// the paragraph flags, where it suppresses the margin styles.
constexpr int NoMarginsFlag = 0x8;
constexpr int NoStyleFlag = 0x40000;
constexpr int ExplicitDirectionFlags2 = 0x1000;
// Left alignment has no bit in this mask, so a left-aligned paragraph can still count as plain in
// WriteParaStart.
constexpr int AlignMask = AlignCentre | AlignRight | AlignJustify;
constexpr int PlainRuleFlag = 0x10;
constexpr int DefaultSpaceBeforeFlag = 0x20000;
constexpr int DefaultSpaceAfterFlag = 0x40000;
constexpr int ParaBoxFlags = 0xC0;
constexpr int BorderBits = 0x600;
constexpr int RightToLeftLine = 0x20;
constexpr int ParaRightToLeft = 2;
// The editor's answer for a paragraph attribute without a value. Spacing then counts as 0, line
// spacing as 100 and the background as none. Object attributes use NotSetItem for the same
// purpose.
constexpr int AttrNotSet = -999999;
constexpr int NoParaBackground = 0xFFFFFF;
constexpr int DrawnRuleObject = 0x100;
constexpr int ObjectCentred = 8;
constexpr int ObjectRight = 4;
constexpr int NotSetItem = 9999;

// An inch is 1440 twips or 25.4 mm, hence the factor 254 / 14400. The result is a whole number, so
// 7200 twips give 127.
QByteArray Millimetres(int twips)
{
    return QByteArray::number(TeskText::MulDiv(twips, 254, 14400));
}

// Used for the spacing above and below, where whole millimetres would be too coarse: 270 twips
// give 4.76.
QByteArray HundredthsOfMillimetres(int twips)
{
    return QByteArray::number(twips * 254.0 / 14400.0, 'f', 2);
}

QByteArray HeaderName(int level)
{
    return "h" + QByteArray::number(level);
}

} // namespace

// Handles one half of a change of heading level per call. With open false it ends previousLevel,
// with open true it starts newLevel, so going from 2 to 3 takes two calls, the closing one first.
// A level of 0 or less means no heading and writes nothing, and an unchanged level leaves the
// current heading running.
int TeskBlockWriter::WriteHeaderTag(TeskContext* context, HtmlWriteState& state, int previousLevel, int newLevel,
                                    int alignment, bool open)
{
    if (previousLevel == newLevel)
        return 1;
    if (!open) {
        if (previousLevel > 0)
            return TeskHtmlSink::PutHtmlTag(context, state, HeaderName(previousLevel).constData(), false, true);
        return 1;
    }
    if (newLevel <= 0)
        return 1;
    if (!TeskHtmlSink::FlushHtmlLine(context, state))
        return 0;
    const QByteArray name = HeaderName(newLevel);
    if (!(alignment & (AlignCentre | AlignRight | AlignJustify))) {
        TeskHtmlSink::PutHtmlTag(context, state, name.constData(), true, false);
        return 1;
    }
    if (!TeskHtmlSink::BeginHtmlTag(context, state, name.constData()))
        return 0;
    if ((alignment & AlignCentre) && !TeskHtmlSink::PutHtmlAttr(context, state, "align", "center"))
        return 0;
    if ((alignment & AlignRight) && !TeskHtmlSink::PutHtmlAttr(context, state, "align", "right"))
        return 0;
    if ((alignment & AlignJustify) && !TeskHtmlSink::PutHtmlAttr(context, state, "align", "justify"))
        return 0;
    return TeskHtmlSink::EndHtmlTag(context, state, false);
}

// Opens the paragraph as p or div, with a further div around it when the line has borders or a
// box. Values are collected first, since the choice between a bare tag and one with attributes
// depends on all of them.
int TeskBlockWriter::WriteParaStart(TeskContext* context, HtmlWriteState& state, const char* lineRecord)
{
    using Record = KilnerEditState;
    const int line = Record::ReadInt(lineRecord, Record::CaretLine);
    const int paraFlags = Record::ReadInt(lineRecord, Record::LineParaFlags);
    int left = Record::ReadInt(lineRecord, Record::LineLeftIndent);
    int right = Record::ReadInt(lineRecord, Record::LineRightIndent);
    const int first = Record::ReadInt(lineRecord, Record::LineFirstIndent);

    context->paraIsDiv = 1;
    if ((context->flags & NoMarginsFlag) || Record::ReadInt(lineRecord, Record::LinePValue1) != 0
        || Record::ReadInt(lineRecord, Record::LinePValue2) != 0)
        context->paraIsDiv = 0;
    // A line inside a table cell is a div whatever the tests above decided, so this check has to
    // come last.
    if (Record::ReadInt(lineRecord, Record::LineCellId) > 0)
        context->paraIsDiv = 1;
    const bool isDiv = context->paraIsDiv;
    const char* element = isDiv ? "div" : "p";

    if (!TeskHtmlSink::FlushHtmlLine(context, state))
        return 0;
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    // Without an editor no attributes can be asked for, so the bare element is written. paraIsDiv
    // is already set by then and matches it.
    if (!editor)
        return TeskHtmlSink::PutHtmlTag(context, state, element, true, false);
    const KilnerWnd wnd = context->editorWnd;
    const int lineFlags = editor->KilnerGetLineParam(wnd, line, 1);
    const int lineDirection = editor->KilnerGetLineParam(wnd, line, 2);
    state.paraBidi = editor->KilnerIsParaBidi(wnd, line);
    // The direction is asked for only when the line carries the right-to-left bit. Otherwise it
    // stays 0 and the paragraph is not treated as right-to-left.
    const int direction = (lineDirection & RightToLeftLine) ? editor->KilnerGetParaAttr(wnd, line, 0, 1) : 0;
    const bool rightAligned = paraFlags & AlignRight;
    const int background = editor->KilnerGetParaAttr(wnd, line, 0, 3);
    const auto setOrZero = [](int value) { return value == AttrNotSet ? 0 : value; };
    int spaceBefore = setOrZero(editor->KilnerGetParaAttr(wnd, line, 0, 4));
    int spaceAfter = setOrZero(editor->KilnerGetParaAttr(wnd, line, 0, 5));
    // Browsers give p default margins but div none, so for a div the default spacing has to be
    // written out: 270 twips, or 4.76 mm.
    if (isDiv && spaceBefore == 0 && (paraFlags & DefaultSpaceBeforeFlag))
        spaceBefore = 270;
    if (isDiv && spaceAfter == 0 && (paraFlags & DefaultSpaceAfterFlag))
        spaceAfter = 270;
    int lineSpacing = editor->KilnerGetParaAttr(wnd, line, 0, 7);
    if (lineSpacing == AttrNotSet)
        lineSpacing = 100;
    state.spacesAsNbsp = 1;

    const bool hasBackground = background != NoParaBackground && background != AttrNotSet;
    const bool plain = !(paraFlags & AlignMask) && left == 0 && right == 0 && first == 0 && !hasBackground
                       && spaceBefore == 0 && spaceAfter == 0 && lineSpacing == 100 && !(lineFlags & BorderBits)
                       && (!(paraFlags & ParaBoxFlags) || direction)
                       && !(context->flags2 & ExplicitDirectionFlags2);
    // Only a p may end here. A div goes on even when plain, because it gets at least an align
    // attribute below.
    if (plain && !isDiv)
        return TeskHtmlSink::PutHtmlTag(context, state, element, true, false);

    const bool noStyle = context->flags & NoStyleFlag;
    // Leaving the style out, because it is empty or styles are turned off, counts as success. Only
    // a failed write gives false.
    const auto putStyle = [&](const QByteArray& style) {
        return noStyle || style.isEmpty() || TeskHtmlSink::PutHtmlAttr(context, state, "style", style.constData());
    };
    if ((lineFlags & BorderBits) || (paraFlags & ParaBoxFlags)) {
        if (!TeskHtmlSink::BeginHtmlTag(context, state, "div"))
            return 0;
        // Records that an additional div is open around the paragraph, so that it can be closed as
        // well.
        state.boxDivOpen = 1;
        QByteArray borders;
        TeskBorderStyle::AppendBorderStyle(context, borders, lineFlags, lineRecord);
        if (!putStyle(borders) || !TeskHtmlSink::EndHtmlTag(context, state, false))
            return 0;
        // Negative indents would pull the paragraph out of the box just opened around it.
        left = std::max(left, 0);
        right = std::max(right, 0);
    }

    if (!TeskHtmlSink::BeginHtmlTag(context, state, element))
        return 0;
    const bool rtl = direction == ParaRightToLeft;
    // The first match wins: right, centre, then justify. Justified right-to-left text is written
    // as left. A p with none of these bits gets no align attribute, while a div names left
    // explicitly, so it does not inherit the alignment of an enclosing element.
    const char* align = nullptr;
    if (rightAligned)
        align = "right";
    else if (paraFlags & AlignCentre)
        align = "center";
    else if (paraFlags & AlignJustify)
        align = rtl ? "left" : "justify";
    else if (isDiv)
        align = "left";
    if (align && !TeskHtmlSink::PutHtmlAttr(context, state, "align", align))
        return 0;
    if (rtl && !TeskHtmlSink::PutHtmlAttr(context, state, "dir", "rtl"))
        return 0;
    if (!rtl && (context->flags2 & ExplicitDirectionFlags2) && !TeskHtmlSink::PutHtmlAttr(context, state, "dir", "ltr"))
        return 0;

    QByteArray style;
    // A spacing of 1 means explicitly none. It passes the default of 270 above, which replaces
    // only 0, and becomes 0 here. Done before that default, this step would turn it into 270 for a
    // div with the default flag.
    if (spaceBefore == 1)
        spaceBefore = 0;
    if (spaceAfter == 1)
        spaceAfter = 0;
    // One value other than zero writes all five, so the zeros override browser defaults too. A
    // left indent of 1440 alone gives margin-left:25mm, 0mm for the right margin and text indent,
    // and 0.00mm above and below.
    if ((left || right || first || spaceBefore || spaceAfter) && !(paraFlags & NoMarginsFlag))
        style += "margin-left:" + Millimetres(left) + "mm; margin-right:" + Millimetres(right) + "mm; text-indent:"
                 + Millimetres(first) + "mm; margin-top:" + HundredthsOfMillimetres(spaceBefore)
                 + "mm; margin-bottom:" + HundredthsOfMillimetres(spaceAfter) + "mm;";
    if (lineSpacing != 100)
        style += "line-height: " + QByteArray::number(lineSpacing) + "%; ";
    if (hasBackground) {
        char color[8];
        style += QByteArray("background: ") + QByteArray(TeskColors::ColorToHtml(KilnerColor(background), color)) + "; ";
    }
    if (!putStyle(style))
        return 0;
    return TeskHtmlSink::EndHtmlTag(context, state, false);
}

// Takes the rule from a drawn object if a suitable one exists, otherwise from the paragraph's
// auxiliary data. Both paths reduce to one signed width, negative for pixels and positive for
// percent, and one alignment number, which the shared code below writes.
int TeskBlockWriter::WriteRule(TeskContext* context, HtmlWriteState& state, int paraFlags, int, int,
                               int thickness, int, int auxId, const char* lineRecord, int objectId)
{
    if (!TeskHtmlSink::FlushHtmlLine(context, state))
        return 0;
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    if (!editor)
        return TeskHtmlSink::PutHtmlTag(context, state, "hr/", true, true);
    const KilnerWnd wnd = context->editorWnd;
    if (objectId == 0)
        objectId = KilnerEditState::ReadInt(lineRecord, KilnerEditState::LineObjectId);

    int objectWidth = 0;
    int lineWidth = 0;
    int objectFlags = 0;
    bool drawn = false;
    // An object stands for a rule only if it has the drawn-rule bit, a top position that is set
    // and within 600 of zero, and a height within 60. Any other object is ignored and the
    // auxiliary data is used.
    if (objectId > 0
        && editor->KilnerGetObjectInfo(wnd, objectId, &objectWidth, nullptr, &lineWidth, nullptr, nullptr,
                                       &objectFlags)
        && (objectFlags & DrawnRuleObject)) {
        const int top = editor->KilnerGetObjectAttr(wnd, objectId, 8);
        const int height = editor->KilnerGetObjectAttr(wnd, objectId, 19);
        drawn = top != NotSetItem && std::abs(top) < 600 && std::abs(height) < 60;
    }

    int width = 0;
    int aux = 0;
    if (drawn) {
        // An absolute width is written in pixels, as a negative width.
        const int widthMode = editor->KilnerGetObjectAttr(wnd, objectId, 7);
        const bool absolute = widthMode > 0 && widthMode != NotSetItem;
        // Twips become pixels at the context's resolution, or at 96 dpi if that is not positive.
        // An absolute width of 2880 at 96 dpi gives -192, written later as width 192.
        width = absolute ? -TeskText::MulDiv(objectWidth, context->dpiX > 0 ? context->dpiX : 96, 1440)
                         : objectWidth;
    } else {
        // The low 16 bits hold the signed width and the high 16 bits the alignment. 0x00010032
        // gives 50 percent, centred, and a low half of 0xFFCE gives -50, so 50 pixels. The cast to
        // short is what keeps the sign.
        aux = editor->KilnerGetParaAuxData(wnd, auxId);
        width = static_cast<short>(aux & 0xFFFF);
    }

    if ((drawn || (paraFlags & PlainRuleFlag)) && width == 0)
        return TeskHtmlSink::PutHtmlTag(context, state, "hr/", true, true);

    if (!TeskHtmlSink::BeginHtmlTag(context, state, "hr"))
        return 0;
    if (!(paraFlags & PlainRuleFlag)) {
        // A point is 20 twips, so a line width of 40 gives 2pt. The thickness parameter is
        // negative for a usable size: -60 gives 3pt, while a positive one gives no size attribute.
        const int size = drawn ? TeskText::MulDiv(lineWidth, 1, 20) : TeskText::MulDiv(-thickness, 1, 20);
        if (size > 0 && !TeskHtmlSink::PutHtmlAttr(context, state, "size", (QByteArray::number(size) + "pt").constData()))
            return 0;
    }
    if (width < 0 && !TeskHtmlSink::PutHtmlAttr(context, state, "width", QByteArray::number(-width).constData()))
        return 0;
    // A percentage above 100 is left out, and the rule then takes the browser's default width.
    if (width > 0 && width <= 100
        && !TeskHtmlSink::PutHtmlAttr(context, state, "width", (QByteArray::number(width) + "%").constData()))
        return 0;
    int alignment = 0;
    if (drawn)
        alignment = (objectFlags & ObjectCentred) ? 1 : (objectFlags & ObjectRight) ? 2 : 0;
    else
        alignment = (aux >> 16) & 0xFFFF;
    static const char* const aligns[3] = {"left", "center", "right"};
    // The range check guards the array, as the auxiliary data can hold any 16-bit value here.
    // Others write no align attribute.
    if (alignment >= 0 && alignment <= 2
        && !TeskHtmlSink::PutHtmlAttr(context, state, "align", aligns[alignment]))
        return 0;
    if (drawn && !(context->flags & NoStyleFlag)) {
        const int color = editor->KilnerGetObjectAttr(wnd, objectId, 16);
        char html[8];
        if (color != 0 && color != NotSetItem
            && !TeskHtmlSink::PutHtmlAttr(
                context, state, "style",
                (QByteArray("color: ") + QByteArray(TeskColors::ColorToHtml(KilnerColor(color), html)) + "; ").constData()))
            return 0;
    }
    return TeskHtmlSink::EndHtmlTagEx(context, state, true, true);
}

// Returns the document's own charset if it has one, otherwise one taken from the fonts of the
// text. 0 means that none was found or there is no editor.
int TeskBlockWriter::FindDocumentCharset(TeskContext* context)
{
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    if (!editor)
        return 0;
    const KilnerWnd wnd = context->editorWnd;
    int charSet = editor->KilnerGetDocCharset(wnd, 0, 0);
    if (charSet != 0)
        return charSet;
    const int lines = editor->KilnerGetDocValue(wnd, 1);
    for (int line = 0; line < lines; ++line) {
        // The first call, without buffers, only asks for the length. The second fills buffers of
        // that size plus one.
        const int count = editor->KilnerGetLineText(wnd, line, nullptr, nullptr);
        if (count <= 1)
            continue;
        QByteArray text(count + 1, '\0');
        QVector<std::uint16_t> fonts(count + 1);
        if (editor->KilnerGetLineText(wnd, line, text.data(), fonts.data()) <= 1)
            continue;
        // The first character must be above a space for its font to count. The cast matters:
        // characters from 128 up would be negative as signed char and fail the test. The loop runs
        // on to the end, so the last such line decides.
        if (static_cast<unsigned char>(text[0]) > 32)
            charSet = editor->KilnerGetFontParam(wnd, fonts[0], 2);
    }
    return charSet;
}

// The generated metas come first. WriteTagDataMetas tests the same flag and then leaves out the
// document's own versions, so the two conditions must stay alike.
int TeskBlockWriter::WriteMetaTags(TeskContext* context, HtmlWriteState& state)
{
    if (context->flags2 & MetaTagsFlags2)
        WriteContentTypeMetas(context, state);
    return WriteTagDataMetas(context, state);
}

void TeskBlockWriter::WriteContentTypeMetas(TeskContext* context, HtmlWriteState& state)
{
    // The results of these writes are not used: a failed one shows again
    // at the next write, which the caller checks.
    TeskHtmlSink::BeginHtmlTag(context, state, "meta");
    TeskHtmlSink::PutHtmlAttr(context, state, "http-equiv", "content-type");
    // Drops the result of an earlier write. From here -1 stands for utf-8, and any other value is
    // an index into the charset table, not a charset number.
    state.outCharset = -1;
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    if (editor && (editor->KilnerSetFlags3(context->editorWnd, 1, 0) & FindCharsetFlags3)) {
        const int charSet = FindDocumentCharset(context);
        // A charset of 0 or one missing from the table leaves outCharset at -1.
        for (int i = 0; charSet > 0 && i < TeskTables::CharSetCount(); ++i) {
            if (TeskTables::CharSetAt(i).charSet == charSet) {
                state.outCharset = i;
                break;
            }
        }
    }
    // Eight-bit output without a match uses the first table entry instead of utf-8.
    if (state.outCharset == -1 && (context->flags & EightBitTextFlag))
        state.outCharset = 0;
    const QByteArray content = state.outCharset < 0
                                   ? QByteArray("text/html;charset=utf-8")
                                   : QByteArray("text/html;charset=") + TeskTables::CharSetAt(state.outCharset).name;
    TeskHtmlSink::PutHtmlAttr(context, state, "content", content.constData());
    TeskHtmlSink::EndHtmlTagEx(context, state, true, true);
    TeskHtmlSink::BeginHtmlTag(context, state, "meta");
    TeskHtmlSink::PutHtmlAttr(context, state, "http-equiv", "Content-Style-Type");
    TeskHtmlSink::PutHtmlAttr(context, state, "content", "text/css");
    TeskHtmlSink::EndHtmlTagEx(context, state, true, true);
}

int TeskBlockWriter::WriteTagDataMetas(TeskContext* context, HtmlWriteState& state)
{
    // The document's own meta elements (type 3: http-equiv or name, and
    // content) and its user tags (type 5), as they were read or set.
    for (int i = 0; i < context->userTagCount; ++i) {
        const TeskTagRecord* record = TeskWindowState::TagRecord(context, i);
        if (!record || (record->type != TeskHeadElements::MetaTagType && record->type != TeskWindowState::UserTagType))
            continue;
        const char* first = record->text1 ? record->text1 : "";
        // The content type and style type were written above for this write.
        if ((context->flags2 & MetaTagsFlags2)
            && (qstricmp(first, "content-type") == 0 || qstricmp(first, "Content-Style-Type") == 0))
            continue;
        if (record->type == TeskWindowState::UserTagType && !first[0])
            continue;
        if (!TeskHtmlSink::FlushHtmlLine(context, state) || !TeskHtmlSink::BeginHtmlTag(context, state, "meta"))
            return 0;
        if (record->type == TeskHeadElements::MetaTagType) {
            // Other ids write no name attribute, only the content if there is any.
            const char* name = record->id == 1 ? "http-equiv" : record->id == 2 ? "name" : nullptr;
            if (name && !TeskHtmlSink::PutHtmlAttr(context, state, name, first))
                return 0;
            if (record->text2 && record->text2[0]
                && !TeskHtmlSink::PutHtmlAttr(context, state, "content", record->text2))
                return 0;
        } else if (!TeskHtmlSink::PutHtmlAttr(context, state, "UserTagId", QByteArray::number(record->id).constData())
                   || !TeskHtmlSink::PutHtmlAttr(context, state, "UserTagData", first)) {
            return 0;
        }
        if (!TeskHtmlSink::EndHtmlTagEx(context, state, true, true))
            return 0;
    }
    return 1;
}
