/*
 * Turns an object tag with a class id into a control in the editor and passes the param tags that
 * follow to it as properties. OpenObject creates the control, puts it in the text as a single
 * character and records its id in the current group. Param reads that id back from its group, and
 * an id of 0 makes it skip the property. Once a control is placed, the group's dropText keeps the
 * fallback content out.
 */
#include "TeskObjectElements.h"

#include "HtmlData.h"
#include "TeskContext.h"
#include "TeskLibrary.h"
#include "TeskReaderOutput.h"
#include "TeskTagParser.h"
#include "TeskText.h"
#include "TeskValues.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>

namespace {

using ObjectParser = TeskTagParser;

// A size attribute in pixels; 0 when absent, a percentage or not above 0.
int ObjectPixels(TeskContext* context, HtmlData& data, const char* name, bool horizontal)
{
    char value[ObjectParser::ValueSize];
    if (!ObjectParser::Attribute(context, data, name, value) || !value[0])
        return 0;
    int percent = 0;
    const int twips = TeskValues::ParseLength(context, &data, value, horizontal, true, &percent);
    if (percent || twips <= 0)
        return 0;
    const int dpi = horizontal ? context->dpiX : context->dpiY;
    // An inch has 1440 twips, so 720 twips at 96 dpi make 48 pixels. A context without a usable
    // dpi takes the screen default.
    return TeskText::MulDiv(twips, dpi > 0 ? dpi : TeskLibrary::ScreenDpi, 1440);
}

} // namespace

int TeskObjectElements::Process(TeskContext* context, HtmlData& data)
{
    // Param pops its own group, so it must not also reach the pop below. A closing param tag has
    // no level left to leave and is ignored.
    if (ObjectParser::TagIs(data, "param"))
        return data.opening ? Param(context, data) : ObjectParser::Continue;
    int result = ObjectParser::Continue;
    if (data.opening)
        result = OpenObject(context, data);
    // A closing tag, or an object element closed in its own tag, leaves its level.
    if (result == ObjectParser::Continue && data.closing)
        ObjectParser::PopGroup(data);
    return result;
}

int TeskObjectElements::OpenObject(TeskContext* context, HtmlData& data)
{
    HtmlGroup& g = data.Group();
    // Cleared before any early return, so that params of an object that gets no control find 0 and
    // are not added to an enclosing one.
    g.embeddedObject = 0;
    // Inside an object already made, this is part of its fallback content.
    if (g.dropText || g.hidden || (g.charFlags & 0x40))
        return ObjectParser::Continue;
    char value[ObjectParser::ValueSize];
    if (!ObjectParser::Attribute(context, data, "classid", value) || qstrnicmp(value, "clsid:", 6) != 0)
        return ObjectParser::Continue;
    QByteArray id = QByteArray(value + 6).trimmed();
    // Braces are optional in the input: "clsid:{AB}" and "clsid:AB" both become AB here, and one
    // pair is put back when the control is created.
    if (id.startsWith('{') && id.endsWith('}'))
        id = id.mid(1, id.size() - 2);
    if (id.isEmpty())
        return ObjectParser::Continue;
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    // Text still waiting must go out first, or it would land after the control.
    if (!editor || !TeskReaderOutput::FlushTextRun(context, &data))
        return ObjectParser::Stop;
    HtmlTableLevel* level = nullptr;
    if (data.inTable && data.tableDepth >= 0) {
        // The cell must exist before the control is appended, since its id goes along with the
        // character. Nesting deeper than the table array uses its last level.
        level = &data.tables[std::min(data.tableDepth, HtmlData::TableLevels - 1)];
        if ((!level->cellOpen || level->cellId == 0) && !TeskReaderOutput::CreateTableCell(context, data))
            return ObjectParser::Stop;
    }
    const KilnerWnd wnd = context->editorWnd;
    const int object = editor->KilnerCreateObject(wnd, ("{" + id + "}").constData(),
                                                  ObjectPixels(context, data, "width", true),
                                                  ObjectPixels(context, data, "height", false));
    if (object <= 0)
        return ObjectParser::Continue; // the fallback content stands in for it
    HtmlGroup& placed = data.Group();
    const char character[2] = {char(KilnerObject), 0};
    if (!editor->KilnerAppendText(wnd, character, object, -1, level ? level->cellId : 0, placed.textFrame,
                                  placed.tableCell, placed.parentFrame, 0))
        return ObjectParser::Abort;
    data.atParagraphStart = 0;
    data.lineBreakPending = 0;
    placed.embeddedObject = object;
    // Set only after the control is in the text, so each failure before this leaves the fallback
    // content visible. It also makes OpenObject turn away objects nested inside this one.
    placed.dropText = 1;
    return ObjectParser::Continue;
}

int TeskObjectElements::Param(TeskContext* context, HtmlData& data)
{
    const int object = data.Group().embeddedObject;
    char name[ObjectParser::ValueSize];
    char value[ObjectParser::ValueSize];
    // The name may stand after a long value, past the tag's buffer.
    if (object > 0 && !ObjectParser::Attribute(context, data, "name", name)) {
        const QByteArray whole = ObjectParser::LongAttribute(context, data, "name");
        TeskText::CopyOut(name, ObjectParser::ValueSize, whole.constData());
    }
    // The object test has to come first, because name is filled only when there is an object.
    if (object > 0 && name[0]) {
        // A value longer than a tag's attribute text holds is taken whole.
        QByteArray text = ObjectParser::LongAttribute(context, data, "value");
        // Null, unlike empty, means the long form gave nothing. A value missing from the tag as
        // well becomes empty text and is still added, as a text property.
        if (text.isNull())
            text =
                ObjectParser::Attribute(context, data, "value", value) ? QByteArray(value) : QByteArray("");
        int integer = 0;
        const int type = PropertyTypeOf(text, &integer);
        TeskLibrary::Instance().Editor()->KilnerAddControlProperty(
            context->editorWnd, object, type, name, integer,
            type == TextProperty ? text.constData() : nullptr);
    }
    // Done with or without an object, so that the group level is left either way.
    ObjectParser::PopGroup(data);
    return ObjectParser::Continue;
}

int TeskObjectElements::PropertyTypeOf(const QByteArray& value, int* integer)
{
    *integer = 0;
    // The match is exact, so "True" remains text.
    if (value == "true" || value == "false") {
        *integer = value == "true" ? 1 : 0;
        return BooleanProperty;
    }
    // Only a number written as the writer writes one reads back as a number,
    // so that "007" or "+5" stay the texts they were.
    bool ok = false;
    // "42" becomes the integer 42, while "99999999999" does not fit an int, fails the conversion
    // and stays text.
    const int number = value.toInt(&ok);
    if (ok && QByteArray::number(number) == value) {
        *integer = number;
        return IntegerProperty;
    }
    return TextProperty;
}
