/*
 * Asks the editor for what stands behind an object character or a text frame and turns the answers
 * into tags and style text through the sink. WritePicture is the main path: it sorts out hidden
 * drawings and drawn rules, offers the character to WriteEmbeddedObject, and only then writes an
 * image map and an img or input element. The same font number serves as picture id, object id and
 * tag record key throughout. Tags are built in a fixed order of begin, attributes, end, so
 * whatever decides that nothing is written has to come before the begin call. The replaceable
 * picture namer is the one piece of state kept here; indentation lives in the write state and
 * scratch text in the context.
 */
#include "TeskPictureWriter.h"

#include "HtmlWriteState.h"
#include "KilnerEditState.h"
#include "TeskBlockWriter.h"
#include "TeskContext.h"
#include "TeskHtmlSink.h"
#include "TeskLibrary.h"
#include "TeskPictureCommands.h"
#include "TeskText.h"
#include "TeskWindowState.h"

#include <QByteArray>

#include <cstring>
#include <memory>

namespace {

// The picture commands' naming, unless another is set.
TeskPictureWriter::PictureNamerFn PictureNamer = &TeskPictureCommands::NamePictureFile;

// Property types as KilnerGetControlProperty reports them; they decide how a param's value is put
// into text.
constexpr int PropertyBoolean = 1;
constexpr int PropertyInteger = 2;
constexpr int PropertyText = 3;
// The editor's answer for an attribute that has no value. It must be ruled out before flag bits
// are tested: 9999 is 0x270F, which contains 0x100 and would pass for a drawn rule.
constexpr int PictureNotSet = 9999;
constexpr int FrameFloatsRight = 4;
constexpr int FrameFloatsLeft = 0x1000;

// Narrows the sink's answer to a bool so that attribute writes chain with || and &&. The value is
// passed as a C string, so it ends at its first zero byte.
bool PictureAttr(TeskContext* context, HtmlWriteState& state, const char* name, const QByteArray& value)
{
    return TeskHtmlSink::PutHtmlAttr(context, state, name, value.constData()) != 0;
}

// The size of a picture's rectangle at 100 % zoom, and its border.
bool WritePictureSize(TeskContext* context, HtmlWriteState& state, const int* rect, int zoom, bool border)
{
    // A zoom of zero or less counts as 100, which also keeps the divisor below from being zero.
    // The rectangle is measured at the current zoom: 300 wide at 150 % is written as 300 * 100 /
    // 150 = 200.
    if (zoom <= 0)
        zoom = 100;
    if (!PictureAttr(context, state, "width",
                     QByteArray::number(TeskText::MulDiv(rect[2] - rect[0], 100, zoom))) ||
        !PictureAttr(context, state, "height",
                     QByteArray::number(TeskText::MulDiv(rect[3] - rect[1], 100, zoom))))
        return false;
    // The border attribute is left out, and that counts as success, when the caller wants none or
    // flags2 has 0x800000.
    return !border || (context->flags2 & 0x800000) || PictureAttr(context, state, "border", "0");
}

} // namespace

void TeskPictureWriter::SetPictureNamer(PictureNamerFn namer)
{
    // The namer is shared by every context, so a change here affects all later pictures, whichever
    // window they belong to.
    PictureNamer = namer ? namer : &TeskPictureCommands::NamePictureFile;
}

bool TeskPictureWriter::PictureSource(TeskContext* context, int picture, QByteArray* source)
{
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    if (!context || !editor || !source)
        return false;
    const KilnerWnd wnd = context->editorWnd;
    char name[TeskLongTextSize] = {};
    if (!editor->KilnerPictureName(wnd, picture, 1, name))
        return false;
    // An empty name means the picture has no file yet. The namer stores the new name in the editor
    // rather than returning it, so the name has to be read a second time.
    if (!name[0] && PictureNamer && PictureNamer(context, picture, nullptr)) {
        if (!editor->KilnerPictureName(wnd, picture, 1, name))
            return false;
        char empty[1] = {0};
        // Storing the empty text makes the editor forget the name again; the copy in the local
        // buffer is what the rest of the method uses.
        editor->KilnerPictureName(wnd, picture, 0, empty);
    }
    QByteArray src(name);
    if (!(context->flags2 & 0x80000) && src.size() > 1 && src[1] == ':')
        src.prepend("file://");
    if (context->flags & 4) {
        const int cut = qMax(qMax(src.lastIndexOf('\\'), src.lastIndexOf('/')), src.lastIndexOf(':'));
        src = src.mid(cut + 1);
    }
    *source = src;
    // The caller's text is assigned only on success; on a false answer it keeps its former value.
    return true;
}

// Answers 1 also for characters that deliberately produce no output, so that the walk goes on; 0
// means the document cannot be continued.
int TeskPictureWriter::WritePicture(TeskContext* context, HtmlWriteState& state, int font,
                                    const char* lineRecord, int* isRule)
{
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    if (isRule)
        *isRule = 0;
    if (!context || !editor)
        return 0;
    const KilnerWnd wnd = context->editorWnd;
    // A value above zero is the drawing object behind this character; its flags decide whether it
    // is skipped, written as a rule or treated like a picture.
    const int drawing = editor->KilnerGetFontParam(wnd, font, 9);
    if (drawing > 0) {
        const int flags = editor->KilnerGetObjectAttr(wnd, drawing, 12);
        // Flag 0x80 drops the drawing from the output. It is tested before the rule flag, so a
        // drawing with both is not written.
        if (flags != PictureNotSet && (flags & 0x80))
            return 1;
        if (flags != PictureNotSet && (flags & 0x100)) {
            if (isRule)
                *isRule = 1;
            using Record = KilnerEditState;
            // The rule takes its paragraph flags, indents and thickness from the line record. This
            // is the only use of lineRecord here, so it must be valid whenever the character can
            // be a rule.
            return TeskBlockWriter::WriteRule(
                context, state, Record::ReadInt(lineRecord, Record::LineParaFlags),
                Record::ReadInt(lineRecord, Record::LineLeftIndent),
                Record::ReadInt(lineRecord, Record::LineRightIndent),
                Record::ReadInt(lineRecord, Record::LineRuleThickness), 0,
                Record::ReadInt(lineRecord, Record::LineAuxId), lineRecord, drawing);
        }
    }
    // Once an object element or its data was written, no img follows for the same character. On 0
    // the character goes on as a picture.
    if (WriteEmbeddedObject(context, state, font))
        return 1;

    int rect[4] = {0, 0, 0, 0};
    int verticalAlign = 0;
    int mapKind = 0;
    if (!editor->KilnerGetFontStyle(wnd, font, nullptr, rect, &verticalAlign, &mapKind))
        return 0;
    const int floatSide = editor->KilnerGetPictureFloat(wnd, font);
    const int offset = editor->KilnerGetFontOffset(wnd, font);
    auto alt = std::make_unique<char[]>(IKilnerEditor::KilnerTextSize);
    alt[0] = 0;
    editor->KilnerPictureAltText(wnd, font, 1, alt.get());
    const int zoom = editor->KilnerGetZoom(wnd, -2);

    // Map kind 1 is a server-side map and gives ismap below; from 2 on the picture is an image
    // field of a form, the kind being 2 plus the field's index, and becomes an input element.
    const bool button = mapKind >= 2;
    // A picture the editor cannot name has no source to refer to: nothing
    // is written for it, and the rest of the document is.
    QByteArray src;
    if (!PictureSource(context, font, &src))
        return 1;
    QByteArray usemap;
    if (!button) {
        const int map = editor->KilnerGetPictureMap(wnd, font);
        auto name = std::make_unique<char[]>(IKilnerEditor::KilnerTextSize);
        int areaCount = 0;
        name[0] = 0;
        // The map element has to be complete before the img tag begins, since the sink builds one
        // tag at a time. Only its name is carried over: a map called plan gives usemap="#plan".
        if (map > 0 && editor->KilnerGetImageMapInfo(wnd, map, name.get(), &areaCount)) {
            if (!TeskHtmlSink::FlushHtmlLine(context, state))
                return 0;
            usemap = QByteArray("#") + QByteArray(name.get());
            if (!TeskHtmlSink::BeginHtmlTag(context, state, "map") ||
                !PictureAttr(context, state, "name", name.get()) ||
                !TeskHtmlSink::EndHtmlTag(context, state, true))
                return 0;
            ++state.indentLevel;
            auto areaAlt = std::make_unique<char[]>(IKilnerEditor::KilnerTextSize);
            auto href = std::make_unique<char[]>(IKilnerEditor::KilnerTextSize);
            auto target = std::make_unique<char[]>(IKilnerEditor::KilnerTextSize);
            for (int i = 0; i < areaCount; ++i) {
                int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
                // The three buffers are reused for each area, so they are emptied first; otherwise
                // an area without href or target could show the previous one's.
                areaAlt[0] = href[0] = target[0] = 0;
                // An area the editor cannot deliver ends the list without failing: the map is
                // still closed with the areas written so far.
                if (!editor->KilnerGetMapArea(wnd, map, i, areaAlt.get(), href.get(), target.get(), &x1, &y1,
                                              &x2, &y2))
                    break;
                // The coordinates go through the context's scratch text, as
                // every writer of the window shares it.
                const QByteArray coords = QByteArray::number(x1) + ',' + QByteArray::number(y1) + ',' +
                                          QByteArray::number(x2) + ',' + QByteArray::number(y2);
                // The text has the form 10,20,110,70. No shape attribute is written, and HTML then
                // reads the four numbers as a rectangle: left, top, right, bottom.
                TeskText::CopyOut(context->linkData, TeskLongTextSize, coords.constData());
                if (!TeskHtmlSink::BeginHtmlTag(context, state, "area") ||
                    !PictureAttr(context, state, "alt", areaAlt.get()) ||
                    (href[0] && !PictureAttr(context, state, "href", href.get())) ||
                    (target[0] && !PictureAttr(context, state, "target", target.get())) ||
                    !PictureAttr(context, state, "coords", context->linkData) ||
                    !TeskHtmlSink::EndHtmlTagEx(context, state, true, true))
                    return 0;
            }
            // Lowered before the end tag so that it lines up with the start tag of the map.
            --state.indentLevel;
            if (!TeskHtmlSink::PutHtmlTag(context, state, "map", false, true))
                return 0;
        }
        if (!TeskHtmlSink::BeginHtmlTag(context, state, "img") ||
            (!usemap.isEmpty() && !PictureAttr(context, state, "usemap", usemap)))
            return 0;
    } else if (!TeskHtmlSink::BeginHtmlTag(context, state, "input") ||
               !PictureAttr(context, state, "type", "image")) {
        return 0;
    }

    char source[TeskLongTextSize] = {};
    TeskText::CopyOut(source, int(sizeof source), src.constData());
    // The host gets the address of this local buffer and may change it in place, so src is written
    // from the buffer and not from the earlier text. The last byte is zeroed afterwards in case
    // the host filled the buffer to its end.
    TeskLibrary::Instance().NotifyHost(context, NotifyPictureSource, wnd,
                                       reinterpret_cast<std::intptr_t>(source));
    source[sizeof source - 1] = 0;
    if (!PictureAttr(context, state, "src", source))
        return 0;

    if (!button) {
        if (mapKind == 1 && !PictureAttr(context, state, "ismap", "1"))
            return 0;
        // One align attribute: the float first; a vertical alignment
        // beside it goes into the style.
        QByteArray align;
        QByteArray style;
        if (floatSide == 1 || floatSide == 3)
            align = "left";
        else if (floatSide == 2)
            align = "right";
        // Middle wins over top: any font offset other than 0 gives middle, even when the vertical
        // alignment is 2.
        const QByteArray vertical = (verticalAlign == 1 || offset != 0) ? "middle"
                                    : verticalAlign == 2                ? "top"
                                                                        : "";
        // A right float with vertical alignment 2 gives align="right" and the style
        // vertical-align: top; while the same picture without a float gives align="top" and no
        // style.
        if (!vertical.isEmpty()) {
            if (align.isEmpty())
                align = vertical;
            else
                style = "vertical-align: " + vertical + ";";
        }
        if (!align.isEmpty() && !PictureAttr(context, state, "align", align))
            return 0;
        // With flags bit 0x40000 no style attributes are written; a vertical alignment beside a
        // float is then left out.
        if (!style.isEmpty() && !(context->flags & 0x40000) && !PictureAttr(context, state, "style", style))
            return 0;
    }
    // Flags bit 0x1000000 leaves size and border off image buttons only; an img gets its size in
    // either case.
    if (!(button && (context->flags & 0x1000000)) && !WritePictureSize(context, state, rect, zoom, true))
        return 0;
    // When the editor has no map for the picture, the map reference kept in its tag record is
    // used. It is written just as stored, with no # put before it.
    if (!button && usemap.isEmpty()) {
        const int index = TeskWindowState::FindTagRecord(context, MapRecord, font, 0);
        const TeskTagRecord* record = index >= 0 ? TeskWindowState::TagRecord(context, index) : nullptr;
        if (record && record->text1 && record->text1[0] &&
            !PictureAttr(context, state, "usemap", record->text1))
            return 0;
    }
    // The alt attribute is always present; a picture without alternative text gets the word
    // graphic.
    if (!PictureAttr(context, state, "alt", alt[0] ? QByteArray(alt.get()) : QByteArray("graphic")))
        return 0;
    return TeskHtmlSink::EndHtmlTagEx(context, state, false, true);
}

int TeskPictureWriter::WriteEmbeddedObject(TeskContext* context, HtmlWriteState& state, int font)
{
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    if (!context || !editor)
        return 0;
    int written = 0;
    // The two forms are independent, and both are written when both are asked for. The element is
    // chosen by flags2 bit 4 or by the editor's own flag 0x100000, the raw data by flags2 bit 8.
    if ((context->flags2 & 4) || (editor->KilnerSetFlags2(context->editorWnd, 1, 0) & 0x100000))
        written |= WriteObjectElement(context, state, font);
    if (context->flags2 & 8)
        written |= WriteObjectData(context, state, font);
    return written ? 1 : 0;
}

// Expects a valid context and a loaded editor; WriteEmbeddedObject checks both before it calls.
int TeskPictureWriter::WriteObjectElement(TeskContext* context, HtmlWriteState& state, int font)
{
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    const KilnerWnd wnd = context->editorWnd;
    int rect[4] = {0, 0, 0, 0};
    editor->KilnerGetFontStyle(wnd, font, nullptr, rect, nullptr, nullptr);
    const int zoom = editor->KilnerGetZoom(wnd, -2);
    char classId[IKilnerEditor::KilnerTextSize] = {};
    // A character without a class id is no embedded object. The answer 0 comes before anything is
    // written, so WritePicture can still write an img.
    if (!editor->KilnerGetObjectClassId(wnd, font, classId) || !classId[0])
        return 0;
    QByteArray id(classId);
    // The clsid: form takes the id without braces, so {12-34} becomes clsid:12-34.
    if (id.startsWith('{') && id.endsWith('}'))
        id = id.mid(1, id.size() - 2);
    if (!TeskHtmlSink::FlushHtmlLine(context, state) ||
        !TeskHtmlSink::BeginHtmlTag(context, state, "object") ||
        !PictureAttr(context, state, "CLASSID", "clsid:" + id) ||
        !WritePictureSize(context, state, rect, zoom, false) ||
        !TeskHtmlSink::EndHtmlTag(context, state, true))
        return 0;
    // Index -1 asks for the number of properties. With none the loop is skipped and the object
    // element has no param.
    const int count = editor->KilnerGetControlProperty(wnd, font, -1, nullptr, nullptr, nullptr, nullptr);
    ++state.indentLevel;
    auto name = std::make_unique<char[]>(IKilnerEditor::KilnerTextSize);
    for (int i = 0; i < count; ++i) {
        if (!TeskHtmlSink::FlushHtmlLine(context, state))
            return 0;
        int type = 0;
        int value = 0;
        name[0] = 0;
        // With no text buffer the call answers the type, name and number value, and for a text
        // property the length its buffer needs. Properties answering 0 or less are skipped.
        const int result = editor->KilnerGetControlProperty(wnd, font, i, &type, name.get(), &value, nullptr);
        if (result <= 0)
            continue;
        if (!TeskHtmlSink::BeginHtmlTag(context, state, "param") ||
            !PictureAttr(context, state, "name", name.get()))
            return 0;
        if (type == PropertyBoolean) {
            PictureAttr(context, state, "value", value ? "true" : "false");
        } else if (type == PropertyInteger) {
            PictureAttr(context, state, "value", QByteArray::number(value));
        } else if (type == PropertyText) {
            // A text value takes a second call: a length of 12 gives a block of 13 bytes, and the
            // last byte is set to 0 after the call so that the text ends inside the block.
            auto text = std::make_unique<char[]>(std::size_t(result) + 1);
            text[0] = 0;
            editor->KilnerGetControlProperty(wnd, font, i, &type, name.get(), &value, text.get());
            text[std::size_t(result)] = 0;
            if (!PictureAttr(context, state, "value", text.get()))
                return 0;
        }
        if (!TeskHtmlSink::EndHtmlTagEx(context, state, true, true))
            return 0;
    }
    --state.indentLevel;
    return TeskHtmlSink::FlushHtmlLine(context, state) &&
                   TeskHtmlSink::PutHtmlTag(context, state, "object", false, true)
               ? 1
               : 0;
}

int TeskPictureWriter::WriteObjectData(TeskContext* context, HtmlWriteState& state, int font)
{
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    const KilnerWnd wnd = context->editorWnd;
    char classId[IKilnerEditor::KilnerTextSize] = {};
    if (!editor->KilnerGetObjectClassId(wnd, font, classId) || !classId[0])
        return 0;
    const int count = editor->KilnerGetControlProperty(wnd, font, -1, nullptr, nullptr, nullptr, nullptr);
    auto name = std::make_unique<char[]>(IKilnerEditor::KilnerTextSize);
    for (int i = 0; i < count; ++i) {
        if (!TeskHtmlSink::FlushHtmlLine(context, state))
            return 0;
        int type = 0;
        int value = 0;
        name[0] = 0;
        const int length = editor->KilnerGetControlProperty(wnd, font, i, &type, name.get(), &value, nullptr);
        // Only text properties whose name begins with data, in upper or lower case, are written,
        // for example DataField. Their text goes out with no tag around it.
        if (type != PropertyText || length <= 0 || qstrnicmp(name.get(), "data", 4) != 0)
            continue;
        auto text = std::make_unique<char[]>(std::size_t(length) + 1);
        text[0] = 0;
        editor->KilnerGetControlProperty(wnd, font, i, &type, name.get(), &value, text.get());
        text[std::size_t(length)] = 0;
        if (!TeskHtmlSink::PutHtmlRaw(context, state, text.get()))
            return 0;
    }
    // Answers 1 for any object with a class id, even if no property matched; WritePicture then
    // writes no img for it.
    return 1;
}

int TeskPictureWriter::WriteFrameDiv(TeskContext* context, HtmlWriteState& state, int, int frameObject)
{
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    if (!context || !editor)
        return 0;
    const KilnerWnd wnd = context->editorWnd;
    // The editor measures in twips, 1440 to the inch: 720 twips at 96 dpi are 48 pixels.
    const auto pixels = [](int twips, int dpi) { return TeskText::MulDiv(twips, dpi, 1440); };
    int placement = editor->KilnerGetObjectAttr(wnd, frameObject, 3);
    if (placement == PictureNotSet)
        placement = 0;
    const int anchoring = editor->KilnerGetObjectAttr(wnd, frameObject, 2);
    // The body's indent is added while both values are still twips, so the sum is rounded only
    // once.
    const int x = pixels(editor->KilnerGetObjectAttr(wnd, frameObject, 7) + state.bodyIndent, context->dpiX);
    int y = pixels(editor->KilnerGetObjectAttr(wnd, frameObject, 8), context->dpiX);
    const int width = pixels(editor->KilnerGetObjectAttr(wnd, frameObject, 18), context->dpiX);
    if (placement == 2) {
        const int top = editor->KilnerGetObjectAttr(wnd, frameObject, 8);
        if (top == PictureNotSet) {
            placement = 0;
            y = PictureNotSet;
        } else {
            y = pixels(top, context->dpiY);
        }
    }
    int borderWidth = 0;
    int flags = 0;
    editor->KilnerGetObjectInfo(wnd, frameObject, nullptr, nullptr, &borderWidth, nullptr, nullptr, &flags);
    if (!TeskHtmlSink::FlushHtmlLine(context, state) || !TeskHtmlSink::BeginHtmlTag(context, state, "div"))
        return 0;
    QByteArray style;
    // A border needs both flag 0x400 and a width. Thin ones are raised to one pixel: 5 twips at 96
    // dpi would come out as 0 and vanish.
    if ((flags & 0x400) && borderWidth > 0)
        style += "border-style: solid; border-width: " +
                 QByteArray::number(qMax(1, pixels(borderWidth, context->dpiY))) + "px; ";
    else
        style += "border-style: none; ";
    // A floating frame keeps its side: the editor answers a right float with
    // flag 4 and a left one with 0x1000 (as the reader made them).
    if (flags & FrameFloatsRight)
        style += "float: right; ";
    else if (flags & FrameFloatsLeft)
        style += "float: left; ";
    // Absolute positioning is used only for anchoring 5 with a placement other than 2; every other
    // frame is placed relative to its spot in the text flow.
    if (placement == 2 || anchoring != 5)
        style += "position: relative; z-index: 1; ";
    else
        style += "position: absolute; z-index: 1; ";
    style += "left: " + QByteArray::number(x) + "px; ";
    // Placement 2 writes no top, so the frame keeps the height at which the text flow puts it.
    if (placement != 2)
        style += "top: " + QByteArray::number(y) + "px; ";
    style += "width: " + QByteArray::number(width) + "px; ";
    // With flags bit 0x40000 the div is written without style, so position, size, border and float
    // are all left out.
    if (!(context->flags & 0x40000) && !PictureAttr(context, state, "style", style.trimmed()))
        return 0;
    return TeskHtmlSink::EndHtmlTag(context, state, true);
}
