/*
 * Ties child controls to the text by giving each an object id, which stands in the font slot of an
 * object character. InsertControl creates the control and its record, and InsertObject then puts
 * the character into a line; the searches read the lines back and match the font slot against that
 * id. Positions travel as one number, line in the upper bits and column in the lower 16. Text and
 * controls belong to the document model, while the records, window procedures, picture fonts and
 * posted messages are held here.
 */
#include "ZKilnerFormControls.h"

#include "ZKilnerDocumentModel.h"

#include <QtGlobal>

#include <cstring>
#include <vector>

namespace {

constexpr int ObjectKind = 128;
constexpr int ColumnPixels = 8;
constexpr int LinePixels = 16;

ZKilnerChildControl::Kind KindOf(const char* className)
{
    if (qstricmp(className, "Button") == 0)
        return ZKilnerChildControl::Kind::Button;
    if (qstricmp(className, "ComboBox") == 0)
        return ZKilnerChildControl::Kind::Combo;
    if (qstricmp(className, "ListBox") == 0)
        return ZKilnerChildControl::Kind::List;
    return ZKilnerChildControl::Kind::Edit;
}

// The characters and font ids of a line.
struct LineChars
{
    QByteArray text;
    std::vector<std::uint16_t> fonts;
};

// Asks for the length with null buffers, then reads into buffers one element longer to leave room
// for a terminator. Afterwards the text is cut to its length while the fonts keep the extra
// element. A negative count gives an empty result, so a caller that must tell a bad line from an
// empty one checks the line number itself.
LineChars ReadLine(ZKilnerDocumentModel& model, KilnerWnd wnd, int line)
{
    LineChars chars;
    const int count = model.KilnerGetLineText(wnd, line, nullptr, nullptr);
    if (count < 0)
        return chars;
    chars.text = QByteArray(count + 1, 0);
    chars.fonts.assign(std::size_t(count) + 1, 0);
    model.KilnerGetLineText(wnd, line, chars.text.data(), chars.fonts.data());
    chars.text.truncate(count);
    return chars;
}

} // namespace

ZKilnerFormControls::ZKilnerFormControls(ZKilnerDocumentModel& model) : m_model(model) {}

// Answers the new object id, or 0 for a window without lines, a control id already used in that
// window, or a control that could not be created. Ids run on across all windows and stop at
// 0xFFFF, since a character's font slot has 16 bits. The id is taken only after the control
// exists, so a failed creation uses none up.
int ZKilnerFormControls::InsertControl(KilnerWnd wnd, const char* className, int style, int width, int height,
                                       int controlId)
{
    if (!className || m_model.LineCount(wnd) <= 0 || ObjectOfControl(wnd, controlId) || m_nextObject > 0xFFFF)
        return 0;
    ControlObject object;
    object.wnd = wnd;
    object.control = m_model.CreateControl(wnd, KindOf(className), controlId);
    if (!object.control)
        return 0;
    object.object = m_nextObject++;
    object.controlId = controlId;
    object.className = className;
    object.style = style;
    object.width = width;
    object.height = height;
    WindowObjects& objects = m_objects[wnd];
    // Both indexes store the list position the record is about to get, so they are filled before
    // the append changes the size.
    objects.byObject.insert(object.object, objects.list.size());
    objects.byControl.insert(controlId, objects.list.size());
    objects.list.append(object);
    return object.object;
}

// The pointer leads into the window's list, so it should not be kept across InsertControl or
// ReleaseWindow.
const ZKilnerFormControls::ControlObject* ZKilnerFormControls::Object(KilnerWnd wnd, int object) const
{
    const auto it = m_objects.constFind(wnd);
    if (it == m_objects.constEnd() || !it->byObject.contains(object))
        return nullptr;
    return &it->list[it->byObject.value(object)];
}

const ZKilnerFormControls::ControlObject* ZKilnerFormControls::ObjectOfControl(KilnerWnd wnd,
                                                                               int controlId) const
{
    const auto it = m_objects.constFind(wnd);
    if (it == m_objects.constEnd() || !it->byControl.contains(controlId))
        return nullptr;
    return &it->list[it->byControl.value(controlId)];
}

int ZKilnerFormControls::SetObjectSize(KilnerWnd wnd, int object, int width, int height)
{
    auto* o = const_cast<ControlObject*>(Object(wnd, object));
    if (!o)
        return 0;
    // A size of -1 leaves that dimension as it was, so width and height can be set separately.
    if (width != -1)
        o->pixelWidth = width;
    if (height != -1)
        o->pixelHeight = height;
    return 1;
}

int ZKilnerFormControls::InsertObject(KilnerWnd wnd, int object, int position)
{
    if (!Object(wnd, object))
        return 0;
    const int line = position >> 16;
    const int column = position & 0xFFFF;
    LineChars chars = ReadLine(m_model, wnd, line);
    if (line < 0 || line >= m_model.LineCount(wnd) || column > chars.text.size())
        return 0;
    chars.text.insert(column, char(KilnerObject));
    // Text and fonts must gain their element at the same column, or every later character of the
    // line would take its neighbour's font.
    chars.fonts.insert(chars.fonts.begin() + column, std::uint16_t(object));
    return m_model.KilnerSetLineText(wnd, line, chars.text.constData(), chars.fonts.data());
}

// Gives the first place in document order. A control that was created but never put into the text
// has a record and still answers -1.
int ZKilnerFormControls::FindControlPos(KilnerWnd wnd, int controlId)
{
    const ControlObject* o = ObjectOfControl(wnd, controlId);
    if (!o)
        return -1;
    for (int line = 0; line < m_model.LineCount(wnd); ++line) {
        const LineChars chars = ReadLine(m_model, wnd, line);
        for (int column = 0; column < chars.text.size(); ++column) {
            if (chars.text[column] == char(KilnerObject) && chars.fonts[std::size_t(column)] == o->object)
                return line * 65536 + column;
        }
    }
    return -1;
}

int ZKilnerFormControls::PositionToPoint(KilnerWnd, int position, int* x, int* y)
{
    if (x)
        *x = (position & 0xFFFF) * ColumnPixels;
    if (y)
        *y = (position >> 16) * LinePixels;
    return 1;
}

int ZKilnerFormControls::SetCaretPos(KilnerWnd wnd, int position)
{
    if (position < 0 || m_model.LineCount(wnd) <= 0)
        return 0;
    m_model.SetCaret(wnd, position >> 16, position & 0xFFFF);
    return 1;
}

int ZKilnerFormControls::FindControlObject(KilnerWnd wnd, int controlId) const
{
    const ControlObject* o = ObjectOfControl(wnd, controlId);
    return o ? o->object : -1;
}

int ZKilnerFormControls::GetControlInfo(KilnerWnd wnd, int object, char* name, int* type, int* state)
{
    const ControlObject* o = Object(wnd, object);
    const bool known = o && (o->className == "Edit" || o->className == "Button" ||
                             o->className == "ComboBox" || o->className == "ListBox");
    if (!known)
        return 0;
    if (name)
        name[0] = 0;
    // A list box, or a button whose low four style bits are not 3, stays at 0 but still counts as
    // known. Style 0x13 has low bits 3 and makes kind 3, the one kind whose state is asked of the
    // control.
    int kind = 0;
    if (o->className == "Edit")
        kind = 2;
    else if (o->className == "Button" && (o->style & 0xF) == 3)
        kind = 3;
    else if (o->className == "ComboBox")
        kind = 4;
    if (type)
        *type = kind;
    if (state)
        *state = kind == 3 ? int(m_model.SendMessage(o->control, KilnerMsgButtonGetCheck, 0, 0)) : 0;
    return 1;
}

// Each item is followed by a bar, so Red and Blue give "Red|Blue|"; a buffer of 6 receives "Red|B"
// and the terminator. The answer is the control's current selection, not a length, and -1 when the
// object is no combo box.
int ZKilnerFormControls::GetControlItems(KilnerWnd wnd, int object, char* text, int size)
{
    const ControlObject* o = Object(wnd, object);
    if (!o || o->className != "ComboBox")
        return -1;
    QByteArray items;
    const int count = int(m_model.SendMessage(o->control, KilnerMsgComboGetCount, 0, 0));
    for (int i = 0; i < count; ++i) {
        const auto length =
            m_model.SendMessage(o->control, KilnerMsgComboGetTextLength, std::uintptr_t(i), 0);
        QByteArray item(int(std::max<std::intptr_t>(0, length)) + 1, 0);
        m_model.SendMessage(o->control, KilnerMsgComboGetText, std::uintptr_t(i),
                            reinterpret_cast<std::intptr_t>(item.data()));
        items += item.constData();
        items += '|';
    }
    if (text && size > 0) {
        const int n = std::min(int(items.size()), size - 1);
        std::memcpy(text, items.constData(), std::size_t(n));
        text[n] = 0;
    }
    return int(m_model.SendMessage(o->control, KilnerMsgComboGetCurSel, 0, 0));
}

// Searches from the given line and column on and, when found, writes the place back into them;
// without a match they stay untouched. The length counts adjacent object characters even when they
// belong to different objects. To go on, a caller must step past the run.
int ZKilnerFormControls::FindStyledText(KilnerWnd wnd, int kind, int* line, int* column, int* length)
{
    if (kind != ObjectKind || !line || !column)
        return 0;
    for (int l = std::max(0, *line); l < m_model.LineCount(wnd); ++l) {
        const LineChars chars = ReadLine(m_model, wnd, l);
        // The starting column holds for the first line only; later lines are searched from 0.
        for (int c = l == *line ? std::max(0, *column) : 0; c < chars.text.size(); ++c) {
            if (chars.text[c] != char(KilnerObject))
                continue;
            int n = 1;
            while (c + n < chars.text.size() && chars.text[c + n] == char(KilnerObject))
                ++n;
            *line = l;
            *column = c;
            if (length)
                *length = n;
            return 1;
        }
    }
    return 0;
}

// An object character's font slot holds its object id, so the font number is looked up as an
// object.
int ZKilnerFormControls::GetFontControl(KilnerWnd wnd, int font) const
{
    const ControlObject* o = Object(wnd, font);
    return o ? o->controlId : -1;
}

void ZKilnerFormControls::SetPictureFont(KilnerWnd wnd, int font, const QRect& rect, int auxiliaryId)
{
    m_pictures[wnd][font] = Picture{rect, auxiliaryId};
}

int ZKilnerFormControls::GetFontStyle(KilnerWnd wnd, int font, int* rect, int* verticalAlign,
                                      int* auxiliaryId) const
{
    const auto pictures = m_pictures.value(wnd);
    if (!pictures.contains(font))
        return 0;
    const Picture p = pictures.value(font);
    if (rect) {
        rect[0] = p.rect.left();
        rect[1] = p.rect.top();
        // QRect's right and bottom are the last pixels inside, so one is added: left 10 and width
        // 30 give right() 39 and an edge of 40.
        rect[2] = p.rect.right() + 1;
        rect[3] = p.rect.bottom() + 1;
    }
    if (verticalAlign)
        *verticalAlign = 0;
    if (auxiliaryId)
        *auxiliaryId = p.auxiliaryId;
    return 0x80;
}

// Answers the procedure that was set before, so a caller can chain to it or restore it later; null
// means there was none.
KilnerCallbackProc ZKilnerFormControls::SetWindowProc(KilnerWnd control, KilnerCallbackProc proc)
{
    const KilnerCallbackProc previous = m_procs.value(control, nullptr);
    if (proc)
        m_procs[control] = proc;
    else
        m_procs.remove(control);
    return previous;
}

int ZKilnerFormControls::Post(KilnerWnd wnd, unsigned message, std::uintptr_t wparam, const char* text)
{
    if (!m_model.IsWindow(wnd))
        return 0;
    m_posted.append(PostedMessage{wnd, message, wparam, QByteArray(text ? text : "")});
    return 1;
}

int ZKilnerFormControls::DispatchPosted()
{
    int delivered = 0;
    while (!m_posted.isEmpty()) {
        // The message leaves the queue before it is sent, so the handler may post more, and those
        // are delivered in this same call. The local copy keeps the text alive during the send.
        const PostedMessage message = m_posted.takeFirst();
        m_model.SendMessage(message.wnd, message.message, message.wparam,
                            reinterpret_cast<std::intptr_t>(message.text.constData()));
        ++delivered;
    }
    return delivered;
}

void ZKilnerFormControls::ReleaseWindow(KilnerWnd wnd)
{
    m_procs.remove(wnd);
    const auto it = m_objects.find(wnd);
    if (it != m_objects.end()) {
        // The control procedures are keyed by control, so they have to go while the list still
        // tells which controls the window had.
        for (const ControlObject& o : it->list)
            m_procs.remove(o.control);
        m_objects.erase(it);
    }
    m_pictures.remove(wnd);
    m_redisplays.remove(wnd);
}
