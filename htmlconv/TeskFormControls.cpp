/*
 * Turns field records into live controls in the text. The HTML reader's data comes in through
 * PlaceFormControl and the form commands through PlaceField; both go to CreateControl, which takes
 * class, style and size from ControlFor, inserts the control, fills in its options and lets
 * SetFieldValue show the record's value. Only then does the object go into the text, and only a
 * placed field is passed to SubclassField. Record and control are joined by controlId, so the
 * record must have its id before it comes here.
 */
#include "TeskFormControls.h"

#include "HtmlData.h"
#include "StyleRule.h"
#include "TeskEditorCallback.h"
#include "TeskFormTables.h"
#include "TeskLibrary.h"
#include "TeskPictureElements.h"
#include "TeskReaderOutput.h"
#include "TeskTagParser.h"
#include "TeskText.h"
#include "TeskValues.h"

#include <QtGlobal>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

using Field = TeskFieldRecord;

constexpr int EditBorderScroll = 0x800080;
constexpr int EditPassword = 0x8000A0;
constexpr int EditMultiLine = 0xA00004;
constexpr int ButtonRadio = 4;
constexpr int ButtonCheckBox = 3;
constexpr int ButtonPush = 0;
constexpr int ComboDropDown = 0xA00043;
constexpr int ListSingle = 0xA00001;
constexpr int ListMultiple = 0xA00009;
constexpr int ListMinChars = 3;
constexpr int ListMaxChars = 60;
constexpr int ListEmptyChars = 15;
// No control is laid out wider or taller than this many pixels.
constexpr long long PixelLimit = 1000000;

IKilnerEditor* ControlsEditor()
{
    return TeskLibrary::Instance().Editor();
}

// The product is formed and limited in 64 bits before it narrows to int: a size of 2000000000 at 8
// pixels gives 1000000, not an overflow, and a negative one gives 0.
int Pixels(long long characters, int unit)
{
    return int(std::clamp<long long>(characters * unit, 0, PixelLimit));
}

// Reads one length from an inline style. A missing property, a percentage or a length of 0 or less
// gives 0, which ControlFor takes as not asked for. There are 1440 twips to the inch: 720 at 96
// dpi are 48 pixels.
int StylePixels(TeskContext* context, HtmlData* data, const char* style, const char* name, bool horizontal)
{
    char value[TeskTagParser::ValueSize];
    if (!style || !TeskValues::GetCssProperty(context, style, name, value))
        return 0;
    int percent = 0;
    const int twips = TeskValues::ParseLength(context, data, value, horizontal, true, &percent);
    if (percent || twips <= 0)
        return 0;
    return TeskText::MulDiv(twips, horizontal ? context->dpiX : context->dpiY, 1440);
}

// A width or height the style sheet gave the element's class, in pixels;
// 0 when its rules gave none, or gave a percentage.
int ClassPixels(const HtmlGroup& group, unsigned property, int twips, int dpi)
{
    if (!(unsigned(group.classFlags) & property) || twips <= 0)
        return 0;
    return TeskText::MulDiv(twips, dpi > 0 ? dpi : TeskLibrary::ScreenDpi, 1440);
}

} // namespace

// Only computes, from the record, the character cell and the sizes asked for; nothing is created.
// A type without a case sets no className, which CreateControl takes as no control. Passwords,
// buttons and lists ignore the asked sizes.
TeskFormControls::ControlLayout TeskFormControls::ControlFor(const TeskFieldRecord& field, int cw, int ch,
                                                             const AskedSize& asked, int paraFlags)
{
    // The inline style wins over the class, and the class over the field's own size: 0, 120 and
    // 184 give 120.
    const auto askedOr = [](int style, int sheet, int own) {
        return style > 0 ? style : sheet > 0 ? sheet : own;
    };
    ControlLayout layout;
    switch (field.type) {
    case Field::Text:
        layout.className = "Edit";
        layout.style = EditBorderScroll | ((paraFlags & 1) ? 1 : (paraFlags & 2) ? 2 : 0);
        // Three characters are added to the size: 20 in cells of 8 by 16 gives (20 + 3) * 8 = 184
        // pixels, with a height of 16 * 7 / 4 = 28.
        layout.width =
            askedOr(asked.styleWidth, asked.classWidth, Pixels(std::max(0LL, (long long)field.size) + 3, cw));
        layout.height = askedOr(asked.styleHeight, asked.classHeight, ch * 7 / 4);
        break;
    case Field::Password:
        layout.className = "Edit";
        layout.style = EditPassword;
        layout.width = Pixels(std::max(0LL, (long long)field.size) + 3, cw);
        layout.height = ch * 7 / 4;
        break;
    case Field::TextArea:
        layout.className = "Edit";
        layout.style = EditMultiLine;
        layout.width = askedOr(asked.styleWidth, asked.classWidth,
                               Pixels(std::max(1LL, (long long)field.columns) + 3, cw));
        layout.height = askedOr(asked.styleHeight, asked.classHeight,
                                Pixels(std::max(1LL, (long long)field.rows) + 1, ch));
        break;
    case Field::Radio:
    case Field::CheckBox:
        layout.className = "Button";
        layout.style = field.type == Field::Radio ? ButtonRadio : ButtonCheckBox;
        layout.width = layout.height = ch;
        break;
    case Field::Submit:
    case Field::Reset: {
        layout.className = "Button";
        layout.style = ButtonPush;
        const char* text = field.TextValue();
        // An empty caption is measured as the default one SetFieldValue shows, "Submit" with 6
        // characters or "Reset" with 5.
        const long long length =
            text && text[0] ? (long long)std::strlen(text) : (field.type == Field::Submit ? 6 : 5);
        layout.width = Pixels(length + 3, cw);
        layout.height = ch * 7 / 4;
        break;
    }
    case Field::Select: {
        long long longest = field.OptionCount() > 0 ? 0 : ListEmptyChars;
        for (int i = 0; i < field.OptionCount(); ++i) {
            const char* text = field.Options()[i].text;
            longest = std::max<long long>(longest, text ? (long long)std::strlen(text) : 0);
        }
        // A longest option of 1 character counts as 3 and one of 100 as 60, so at 8 pixels a
        // character the widths run from 48 to 504. An empty list skips this and keeps 15.
        if (field.OptionCount() > 0)
            longest = std::clamp<long long>(longest, ListMinChars, ListMaxChars);
        layout.width = Pixels(longest + 3, cw);
        if (field.size <= 1) {
            layout.className = "ComboBox";
            layout.style = ComboDropDown;
            layout.height = 8 * ch;
        } else {
            layout.className = "ListBox";
            layout.style = field.multiple ? ListMultiple : ListSingle;
            layout.height = Pixels((long long)field.size + 2, ch);
        }
        break;
    }
    default:
        break;
    }
    return layout;
}

// Answers the editor's object number, 0 on failure and -1 for a type that has no control; the
// callers here treat both as failure. The object is not in the text yet.
int TeskFormControls::CreateControl(TeskContext* context, int index, const AskedSize& asked, int paraFlags)
{
    IKilnerEditor* editor = ControlsEditor();
    Field* field = TeskFormTables::Field(context, index);
    if (!editor || !field)
        return 0;
    const ControlLayout layout =
        ControlFor(*field, context->fixedCharWidth, context->fixedCharHeight, asked, paraFlags);
    if (!layout.className)
        return -1;
    if (field->type == Field::Radio && field->checked)
        UncheckRadioGroup(context, index);
    // Each dpi is a divisor below, so 0 or less is replaced. At 96 dpi, 184 pixels become 184 *
    // 1440 / 96 = 2760 twips.
    const int dpiX = context->dpiX > 0 ? context->dpiX : TeskLibrary::ScreenDpi;
    const int dpiY = context->dpiY > 0 ? context->dpiY : TeskLibrary::ScreenDpi;
    const int object = editor->KilnerInsertControl(
        context->editorWnd, layout.className, layout.style, TeskText::MulDiv(layout.width, 1440, dpiX),
        TeskText::MulDiv(layout.height, 1440, dpiY), 1, field->controlId, 0);
    if (object <= 0)
        return 0;
    const KilnerWnd control = TeskFormTables::ControlWindow(context, field);
    if (field->type == Field::Select) {
        // With 16-pixel characters a drop-down's item is 20 high and its object 25, in place of
        // the 8 * 16 = 128 it was inserted with.
        const int itemHeight = context->fixedCharHeight * 5 / 4;
        if (field->size <= 1) {
            editor->SendMessage(control, KilnerMsgComboSetItemHeight, std::uintptr_t(-1), itemHeight);
            editor->KilnerSetObjectSize(context->editorWnd, object, -1, itemHeight + 5);
        }
        const unsigned add = field->size <= 1 ? KilnerMsgComboAddString : KilnerMsgListAddString;
        // Options go in before SetFieldValue, which selects by index. A null text is added as an
        // empty string, so control and table keep the same indexes.
        for (int i = 0; i < field->OptionCount(); ++i) {
            const char* text = field->Options()[i].text;
            editor->SendMessage(control, add, 0, reinterpret_cast<std::intptr_t>(text ? text : ""));
        }
    }
    if ((field->type == Field::Text || field->type == Field::Password) && field->maxLength > 0)
        editor->SendMessage(control, KilnerMsgEditLimitText, std::uintptr_t(field->maxLength), 0);
    SetFieldValue(context, field);
    return object;
}

int TeskFormControls::PlaceFormControl(TeskContext* context, HtmlGroup& group, HtmlData* data,
                                       bool insertAsText, int position)
{
    if (!context || !data)
        return 1;
    const int index = data->currentField;
    Field* field = TeskFormTables::Field(context, index);
    if (!field || field->type == Field::Hidden)
        return 1;
    if (field->type == Field::Image) {
        // An image field is a picture of the text, a link that submits.
        group.linkHasHref = 1;
        // Set only while the picture is read, then put back to -1 so that a later picture is not
        // taken for this field.
        data->pictureField = index;
        const int read = TeskPictureElements::ReadPicture(context, *data, group);
        data->pictureField = -1;
        return read;
    }
    char style[TeskTagParser::ValueSize] = {};
    const bool hasStyle = TeskTagParser::StyleAttribute(context, *data, style);
    AskedSize asked;
    asked.styleWidth = hasStyle ? StylePixels(context, data, style, "width", true) : 0;
    asked.styleHeight = hasStyle ? StylePixels(context, data, style, "height", true) : 0;
    asked.classWidth = ClassPixels(group, StyleRule::Width, group.classWidth, context->dpiX);
    asked.classHeight = ClassPixels(group, StyleRule::Height, group.classHeight, context->dpiY);
    const int object = CreateControl(context, index, asked, group.paraFlags);
    if (object <= 0)
        return 0;
    IKilnerEditor* editor = ControlsEditor();
    if (insertAsText) {
        // The object character goes out as a run of its own, in the
        // paragraph format and table cell of the current level.
        HtmlGroup& g = data->Group();
        // Both are borrowed for one flush and put back before its result is tested, so a failed
        // flush restores them too.
        const int keptObject = g.objectId;
        const int keptField = data->currentField;
        g.objectId = object;
        data->currentField = -1;
        // Overwrites whatever the run holds, so pending text must have been flushed before.
        data->textRun[0] = char(KilnerObject);
        data->textRun[1] = 0;
        data->textRunLength = 1;
        const int written = TeskReaderOutput::FlushTextRun(context, data);
        data->Group().objectId = keptObject;
        data->currentField = keptField;
        if (!written)
            return 0;
    } else if (!editor->KilnerInsertObject(context->editorWnd, object, position)) {
        return 0;
    }
    TeskEditorCallback::SubclassField(context, field);
    return 1;
}

// Places a field at a position of the text with no style or class sizes, so ControlFor uses its
// own. Missing, hidden and image fields get no control here and answer 1.
int TeskFormControls::PlaceField(TeskContext* context, int index, int position)
{
    Field* field = TeskFormTables::Field(context, index);
    if (!field || field->type == Field::Hidden || field->type == Field::Image)
        return 1;
    const int object = CreateControl(context, index, AskedSize(), 0);
    if (object <= 0 || !ControlsEditor()->KilnerInsertObject(context->editorWnd, object, position))
        return 0;
    TeskEditorCallback::SubclassField(context, field);
    return 1;
}

// Shows the record's value in its control and leaves the record unchanged. Having no control
// counts as success.
int TeskFormControls::SetFieldValue(TeskContext* context, TeskFieldRecord* field)
{
    IKilnerEditor* editor = ControlsEditor();
    const KilnerWnd control = TeskFormTables::ControlWindow(context, field);
    if (!editor || !control)
        return 1;
    const auto send = [&](unsigned message, std::uintptr_t wparam, std::intptr_t lparam) {
        return editor->SendMessage(control, message, wparam, lparam);
    };
    const auto setText = [&](const char* text) {
        send(KilnerMsgSetText, 0, reinterpret_cast<std::intptr_t>(text));
    };
    switch (field->type) {
    case Field::Text:
    case Field::TextArea:
    case Field::Password: {
        const char* text = field->TextValue() ? field->TextValue() : "";
        // One leading line break is dropped, as HTML does after a textarea tag: "\r\nabc" shows as
        // abc. A second one stays.
        if (text[0] == '\r' && text[1] == '\n')
            ++text;
        setText(text);
        break;
    }
    case Field::Radio:
    case Field::CheckBox:
        send(KilnerMsgButtonSetCheck, std::uintptr_t(field->checked), 0);
        break;
    case Field::Submit:
    case Field::Reset:
        setText(field->TextValue() && field->TextValue()[0] ? field->TextValue()
                : field->type == Field::Submit              ? "Submit"
                                                            : "Reset");
        break;
    case Field::Select: {
        const TeskOptionRecord* options = field->Options();
        const int count = field->OptionCount();
        if (field->size > 1) {
            bool any = false;
            for (int i = 0; i < count; ++i) {
                // A multiple list has each option set or cleared. In a single list each marked
                // option replaces the one before, so the last one wins.
                if (field->multiple)
                    send(KilnerMsgListSetSel, options[i].selected ? 1 : 0, i);
                else if (options[i].selected)
                    send(KilnerMsgListSetCurSel, std::uintptr_t(i), 0);
                any = any || options[i].selected;
            }
            // With no option marked the first is selected, in the control only; the records stay
            // unmarked.
            if (!any && count > 0) {
                if (field->multiple)
                    send(KilnerMsgListSetSel, 1, 0);
                else
                    send(KilnerMsgListSetCurSel, 0, 0);
            }
        } else {
            // In a drop-down the first marked option wins: with 2 and 4 marked, 2 is shown. With
            // none marked it is 0, and an empty list sends nothing.
            int first = count > 0 ? 0 : -1;
            for (int i = 0; i < count; ++i) {
                if (options[i].selected) {
                    first = i;
                    break;
                }
            }
            if (first >= 0)
                send(KilnerMsgComboSetCurSel, std::uintptr_t(first), 0);
        }
        break;
    }
    default:
        break;
    }
    return 1;
}

// Turns off the other radio buttons of the same form and name. Names are compared without regard
// to case, so Size and size are one group, and a null name counts as empty.
void TeskFormControls::UncheckRadioGroup(TeskContext* context, int index)
{
    IKilnerEditor* editor = ControlsEditor();
    const Field* field = TeskFormTables::Field(context, index);
    if (!field)
        return;
    for (int i = 0; i < context->fieldCount; ++i) {
        Field* other = TeskFormTables::Field(context, i);
        if (i == index || other->type != Field::Radio || other->form != field->form)
            continue;
        if (qstricmp(other->name ? other->name : "", field->name ? field->name : "") != 0)
            continue;
        other->checked = 0;
        if (const KilnerWnd control = TeskFormTables::ControlWindow(context, other))
            editor->SendMessage(control, KilnerMsgButtonSetCheck, 0, 0);
    }
}
