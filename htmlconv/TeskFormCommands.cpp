/*
 * Carries out the form commands: it flags paragraphs as form, inserts fields and edits forms and
 * option lists. An insert command takes its values from the arguments or, without a name, from a
 * dialog that answers through context->dialog. It checks them, appends a record with
 * NewNamedField, fills in the rest and calls PlaceNewField, which builds the control from that
 * record, so the record must be complete by then. If placing fails, DropLastField takes the record
 * back. The option commands change the record's option table and the live control together, so
 * that one index fits both.
 */
#include "TeskFormCommands.h"

#include "KilnerEditState.h"
#include "TeskContext.h"
#include "TeskEditDialogs.h"
#include "TeskFormBlock.h"
#include "TeskFormControls.h"
#include "TeskFormTables.h"
#include "TeskFormWriter.h"
#include "TeskInsertPlace.h"
#include "TeskLibrary.h"
#include "TeskMemory.h"
#include "TeskParagraphCommands.h"
#include "TeskStyleFonts.h"
#include "TeskText.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace {

IKilnerEditor* FormEditor()
{
    return TeskLibrary::Instance().Editor();
}

bool HasText(const char* text)
{
    return text && text[0];
}

// A name the caller gives is the field's, and the exchange area shows it as
// the field's dialog would have it; false when the dialog must ask.
bool TakeGivenName(TeskDialogExchange& x, const char* name, QByteArray* fieldName)
{
    if (!HasText(name))
        return false;
    *fieldName = name;
    TeskText::CopyOut(x.text1, TeskLongTextSize, name);
    return true;
}

// Form 0 of a window that has no form yet: GET, action "empty".
void EnsureFirstForm(TeskContext* context)
{
    if (context->formCount > 0)
        return;
    const int index = TeskFormTables::AppendForm(context);
    if (TeskFormRecord* form = TeskFormTables::Form(context, index))
        TeskFormTables::SetText(form->action, "empty");
}

// The caret as a placement position (line * 65536 + column); -1 without state.
int CaretPosition(IKilnerEditor* editor, KilnerWnd wnd)
{
    KilnerEditState state;
    if (!editor->KilnerGetEditState(wnd, state.Data()))
        return -1;
    return (state.GetInt(KilnerEditState::CaretLine) << 16) |
           (state.GetInt(KilnerEditState::CaretColumn) & 0xFFFF);
}

void FreeOption(TeskOptionRecord& option)
{
    TeskMemory::MemFree(option.text);
    TeskMemory::MemFree(option.value);
    option = TeskOptionRecord{};
}

} // namespace

// Flags each text line of the range, or clears the flag when `on` is 0, by giving the line a
// paragraph id built from its changed attributes. It stops with 0 at a line whose attributes
// cannot be read, and the lines before it keep their change.
int TeskFormCommands::SetForm(TeskContext* context, KilnerWnd wnd, int on, int repaint)
{
    IKilnerEditor* editor = FormEditor();
    int first = 0;
    int last = 0;
    if (!editor || !TeskParagraphCommands::GetParaRange(context, -1, &first, &last))
        return 0;
    editor->KilnerRepaint(wnd, 0);
    const bool readOnly = editor->KilnerIsReadOnly(wnd) != 0;
    const KilnerWnd editorWnd = context->editorWnd;
    for (int line = first; line <= last; ++line) {
        if (!editor->KilnerIsTextLine(editorWnd, line))
            continue;
        KilnerParaAttributes a;
        if (!editor->KilnerGetParaAttribs(editorWnd, line, &a))
            return 0;
        if (on)
            a.paraFlags |= InFormFlag;
        else
            a.paraFlags &= ~InFormFlag;
        // Shading follows the flag: 5000 in a form, 0 outside it or when the window has
        // NoFormShadingFlag. Rule paragraphs and read-only windows keep the shading they have.
        if (TeskStyleFonts::GetParaMiscType(a.paraFlags) != TeskParagraphCommands::RuleMiscType && !readOnly)
            a.shading = (a.paraFlags & InFormFlag) && !(context->flags & NoFormShadingFlag) ? FormShading : 0;
        // The spacing is worked out from the new flags, so this must come after the flag is
        // changed and before the id is made.
        TeskParagraphCommands::GetDefaultParaSpacing(context, line, a.paraFlags, &a.spaceBefore,
                                                     &a.spaceAfter);
        const int id = editor->KilnerCreateParaIdPlain(editorWnd, -1, 1, a);
        editor->KilnerSetParaId(editorWnd, line, line, id);
    }
    if (repaint)
        editor->KilnerRepaint(wnd, 0);
    return 1;
}

// The checks run from coarse to fine: the line, its paragraph, then the character at the caret.
// Form 0 is made before any of them, so a window can gain it even when the answer is 0.
int TeskFormCommands::CheckInForm(TeskContext* context, KilnerWnd wnd, bool withMessage)
{
    IKilnerEditor* editor = FormEditor();
    if (!context)
        return 0;
    EnsureFirstForm(context);
    KilnerEditState state;
    if (!editor || !editor->KilnerGetEditState(wnd, state.Data()))
        return 0;
    const int line = state.GetInt(KilnerEditState::CaretLine);
    int lineFlags = 0;
    KilnerParaAttributes a;
    editor->KilnerGetLineFlags(wnd, line, nullptr, nullptr, &lineFlags);
    if ((lineFlags & TeskParagraphCommands::RuleLine) || !editor->KilnerGetParaAttribs(wnd, line, &a))
        return 0;
    if (!(a.paraFlags & InFormFlag)) {
        if (withMessage)
            TeskLibrary::Instance().ReportError(context, "Must be positioned in a Form", FormStructureCode);
        return 0;
    }
    const int column = state.GetInt(KilnerEditState::CaretColumn);
    const int count = editor->KilnerGetLineText(wnd, line, nullptr, nullptr);
    // Past the last character there is no style to test: with 5 characters, column 4 is looked at
    // and column 5 is accepted as it is.
    if (column >= 0 && column < count) {
        QVector<std::uint16_t> fonts(count);
        QByteArray text(count + 1, '\0');
        editor->KilnerGetLineText(wnd, line, text.data(), fonts.data());
        int style = 0;
        editor->FontStyleOf(wnd, fonts[column], &style, nullptr);
        if (style & (0x4000 | 0x40)) {
            if (withMessage && TeskLibrary::Instance().Prompt())
                TeskLibrary::Instance().Prompt()->Beep();
            return 0;
        }
    }
    return 1;
}

int TeskFormCommands::NewFormField(TeskContext* context, KilnerWnd wnd, int type)
{
    IKilnerEditor* editor = FormEditor();
    KilnerEditState state;
    if (!context || !editor || !editor->KilnerGetEditState(wnd, state.Data()))
        return -1;
    const TeskFieldRecord* first = TeskFormTables::Field(
        context, TeskFormWriter::FindFieldAtLine(context, state.GetInt(KilnerEditState::CaretLine)));
    // The form number is copied out before the append, so that `first` is not used once the table
    // has grown.
    const int form = first ? first->form : 0;
    const int index = TeskFormTables::AppendField(context);
    TeskFieldRecord* field = TeskFormTables::Field(context, index);
    if (!field) {
        TeskLibrary::Instance().ReportError(context, "Ran out of memory for HTML data.", MemoryCode);
        return -1;
    }
    field->type = type;
    field->form = form;
    // For a selection list, checked is the index of the last option, so -1 means an empty list;
    // for a radio button or check box it is the check mark.
    field->checked = type == TeskFieldRecord::Select ? -1 : 0;
    field->controlId = context->nextControlId++;
    return index;
}

// Takes back a record that has just been appended. An index other than the last is ignored, since
// removing a record from the middle would shift the indexes held elsewhere, such as in an image's
// map kind.
void TeskFormCommands::DropLastField(TeskContext* context, int index)
{
    TeskFieldRecord* field = TeskFormTables::Field(context, index);
    if (!field || index != context->fieldCount - 1)
        return;
    TeskMemory::MemFree(field->name);
    if (field->type != TeskFieldRecord::Select)
        TeskMemory::MemFree(field->value);
    --context->fieldCount;
}

// The place must be constructed before this call, because CheckInForm judges the caret as it
// stands now. If the place is not ready, CheckInForm is not run, and so neither makes form 0 nor
// reports.
bool TeskFormCommands::FieldMayGo(TeskContext* context, KilnerWnd wnd, const TeskInsertPlace& place)
{
    return place.Ready() && CheckInForm(context, wnd, true);
}

int TeskFormCommands::NewNamedField(TeskContext* context, KilnerWnd wnd, int type, const QByteArray& name,
                                    const char* value)
{
    const int index = NewFormField(context, wnd, type);
    TeskFieldRecord* field = TeskFormTables::Field(context, index);
    if (!field)
        return -1;
    bool ok = TeskFormTables::SetText(field->name, name.constData());
    if (ok && HasText(value)) {
        char* copy = nullptr;
        ok = TeskFormTables::SetText(copy, value);
        // The copy goes to the record before ok is tested, so DropLastField finds it there on
        // failure.
        field->value = copy;
    }
    if (!ok) {
        DropLastField(context, index);
        return -1;
    }
    return index;
}

// Builds the control from the finished record and puts it at the caret. Only on success is the
// text marked modified and the place kept.
int TeskFormCommands::PlaceNewField(TeskContext* context, KilnerWnd wnd, int index, TeskInsertPlace& place)
{
    IKilnerEditor* editor = FormEditor();
    const int position = CaretPosition(editor, wnd);
    TeskFieldRecord* field = TeskFormTables::Field(context, index);
    if (position < 0 || !TeskFormControls::PlaceField(context, index, position)) {
        // A field without its control is taken back: no record stays behind
        // that the text does not show.
        DropLastField(context, index);
        return 0;
    }
    editor->KilnerSetModified(wnd, 1);
    place.Keep();
    return field->controlId;
}

// With a name given, the arguments are used; without one the dialog supplies type, columns, length
// limit, rows and name, while value still comes from the argument.
int TeskFormCommands::InsertTextField(TeskContext* context, KilnerWnd wnd, const char* name, int type,
                                      int columns, int maxLength, int rows, const char* value, int option)
{
    TeskInsertPlace place(FormEditor(), wnd, option);
    if (!FieldMayGo(context, wnd, place))
        return 0;
    TeskDialogExchange& x = context->dialog;
    QByteArray fieldName;
    if (!TakeGivenName(x, name, &fieldName)) {
        x.param1 = -1;
        x.param2 = 30;
        x.param3 = 50;
        x.param4 = 2;
        x.text1[0] = 0;
        if (TeskEditDialogs::Run(context, TeskEditDialogs::TextFieldParam, 0) <= 0)
            return 0;
        type = x.param1;
        columns = x.param2;
        maxLength = x.param3;
        rows = x.param4;
        fieldName = x.text1;
    }
    // Only text lines, text areas and passwords are text fields: any other
    // type would give the text a meaning its record does not have.
    if (type != TeskFieldRecord::Text && type != TeskFieldRecord::TextArea &&
        type != TeskFieldRecord::Password)
        return 0;
    // A text area of 1 row is refused and one of 2 is taken; for the other types rows is not
    // tested.
    if (columns <= 0 || (type == TeskFieldRecord::TextArea && rows < 2))
        return 0;
    const int index = NewNamedField(context, wnd, type, fieldName, value);
    TeskFieldRecord* field = TeskFormTables::Field(context, index);
    if (!field)
        return 0;
    if (HasText(value))
        field->valueLength = int(std::strlen(value));
    // Both members take the width: ControlFor measures a text area by columns, a text line or
    // password by size.
    field->columns = columns;
    field->size = columns;
    field->rows = rows;
    field->maxLength = maxLength;
    return PlaceNewField(context, wnd, index, place);
}

// The caption is stored as the field's value. An empty one stores none, and SetFieldValue then
// shows "Submit" or "Reset" on those two buttons.
int TeskFormCommands::InsertButtonField(TeskContext* context, KilnerWnd wnd, const char* name, int type,
                                        int checked, const char* caption, int option)
{
    TeskInsertPlace place(FormEditor(), wnd, option);
    if (!FieldMayGo(context, wnd, place))
        return 0;
    TeskDialogExchange& x = context->dialog;
    QByteArray fieldName;
    QByteArray text(caption ? caption : "");
    if (TakeGivenName(x, name, &fieldName)) {
        if (HasText(caption))
            TeskText::CopyOut(x.text2, TeskLongTextSize, caption);
    } else {
        x.param1 = -1;
        x.param2 = checked;
        x.text1[0] = 0;
        x.text2[0] = 0;
        if (TeskEditDialogs::Run(context, TeskEditDialogs::ButtonFieldParam, 0) <= 0)
            return 0;
        type = x.param1;
        checked = x.param2;
        fieldName = x.text1;
        text = x.text2;
    }
    // Radio buttons, submit and reset buttons and check boxes; a caption
    // under any other type would be read as that type's value.
    if (type != TeskFieldRecord::Radio && type != TeskFieldRecord::Submit && type != TeskFieldRecord::Reset &&
        type != TeskFieldRecord::CheckBox)
        return 0;
    const int index = NewNamedField(context, wnd, type, fieldName, text.constData());
    TeskFieldRecord* field = TeskFormTables::Field(context, index);
    if (!field)
        return 0;
    // Set before placing: CreateControl reads it to clear the other radio buttons of the group.
    field->checked = checked;
    return PlaceNewField(context, wnd, index, place);
}

int TeskFormCommands::InsertSelectField(TeskContext* context, KilnerWnd wnd, const char* name, int multiple,
                                        int rows, int option)
{
    TeskInsertPlace place(FormEditor(), wnd, option);
    if (!FieldMayGo(context, wnd, place))
        return 0;
    TeskDialogExchange& x = context->dialog;
    QByteArray fieldName;
    if (!TakeGivenName(x, name, &fieldName)) {
        x.param1 = 0;
        x.param2 = 4;
        x.text1[0] = 0;
        if (TeskEditDialogs::Run(context, TeskEditDialogs::SelectFieldParam, 0) <= 0)
            return 0;
        multiple = x.param1;
        rows = x.param2;
        fieldName = x.text1;
    }
    // 25 rows become 20, and 0 becomes 1. One row means a drop-down list, which holds a single
    // choice, so multiple is dropped.
    rows = std::clamp(rows, 1, MaxSelectRows);
    if (rows == 1)
        multiple = 0;
    const int index = NewNamedField(context, wnd, TeskFieldRecord::Select, fieldName);
    TeskFieldRecord* field = TeskFormTables::Field(context, index);
    if (!field)
        return 0;
    field->multiple = multiple ? 1 : 0;
    field->size = rows;
    field->checked = -1;
    return PlaceNewField(context, wnd, index, place);
}

TeskFieldRecord* TeskFormCommands::SelectionField(TeskContext* context, KilnerWnd wnd, int controlId)
{
    IKilnerEditor* editor = FormEditor();
    if (!context || !editor)
        return nullptr;
    if (controlId < 0) {
        KilnerEditState state;
        if (!editor->KilnerGetEditState(wnd, state.Data()))
            return nullptr;
        controlId = state.GetInt(KilnerEditState::FieldControlId);
        if (controlId < 0)
            return nullptr;
    }
    TeskFieldRecord* field =
        TeskFormTables::Field(context, TeskFormTables::FindFieldByControl(context, controlId));
    return field && field->type == TeskFieldRecord::Select ? field : nullptr;
}

// Adds the option at the end, or at the current option's place with insert. The texts are copied
// and the table grown before the control is touched, so a lack of memory leaves list and control
// as they were.
int TeskFormCommands::AddSelectionItem(TeskContext* context, KilnerWnd wnd, int controlId, const char* text,
                                       const char* value, int selected, int insert)
{
    IKilnerEditor* editor = FormEditor();
    TeskFieldRecord* field = SelectionField(context, wnd, controlId);
    if (!field)
        return 0;
    TeskDialogExchange& x = context->dialog;
    QByteArray itemText;
    QByteArray itemValue;
    bool hasValue = false;
    if (HasText(text)) {
        itemText = text;
        TeskText::CopyOut(x.text1, TeskLongTextSize, text);
        // Here null and empty differ: a given "" becomes an empty value, while null leaves the
        // option without one.
        if (value) {
            TeskText::CopyOut(x.text2, TeskLongTextSize, value);
            itemValue = value;
            hasValue = true;
        }
    } else {
        x.param1 = 0;
        x.param2 = 1;
        x.text1[0] = 0;
        x.text2[0] = 0;
        if (TeskEditDialogs::Run(context, TeskEditDialogs::AddSelectionItem, 0) <= 0)
            return 0;
        selected = x.param1;
        insert = x.param2;
        itemText = x.text1;
        itemValue = x.text2;
        // An empty value box means the option has no value of its own.
        hasValue = !itemValue.isEmpty();
    }
    char* textCopy = TeskFormTables::CopyText(itemText.constData());
    char* valueCopy = hasValue ? TeskFormTables::CopyText(itemValue.constData()) : nullptr;
    const int n = field->OptionCount();
    // Room for one more, the table grown by 50 records when full.
    TeskOptionRecord* appended =
        textCopy && (valueCopy || !hasValue) ? TeskFormTables::AppendOption(field) : nullptr;
    if (!appended) {
        TeskMemory::MemFree(textCopy);
        TeskMemory::MemFree(valueCopy);
        return 0;
    }
    TeskMemory::MemFree(appended->text);
    *appended = TeskOptionRecord{};
    const KilnerWnd control = TeskFormTables::ControlWindow(context, field);
    // Must agree with the same test in ControlFor and CreateControl, as drop-downs and list boxes
    // take different messages.
    const bool combo = field->size <= 1;
    int position = n;
    if (insert) {
        const auto current =
            control
                ? editor->SendMessage(control, combo ? KilnerMsgComboGetCurSel : KilnerMsgListGetCurSel, 0, 0)
                : 0;
        // A current index of -1, nothing selected, becomes 0, the front. With 4 options the
        // position stays within 0 to 3; an empty list gives 0.
        position = int(std::clamp<std::intptr_t>(current, 0, std::max(0, n - 1)));
        if (control)
            editor->SendMessage(control, combo ? KilnerMsgComboInsertString : KilnerMsgListInsertString,
                                std::uintptr_t(position), reinterpret_cast<std::intptr_t>(textCopy));
        TeskOptionRecord* options = field->Options();
        // Moves the blank slot from the end to its place and the rest up by one: A B C _ with
        // position 1 becomes A _ B C, the order the control now has.
        std::rotate(options + position, options + n, options + n + 1);
    } else if (control) {
        editor->SendMessage(control, combo ? KilnerMsgComboAddString : KilnerMsgListAddString, 0,
                            reinterpret_cast<std::intptr_t>(textCopy));
    }
    if (selected && control) {
        if (!combo && field->multiple)
            editor->SendMessage(control, KilnerMsgListSetSel, 1, position);
        else
            editor->SendMessage(control, combo ? KilnerMsgComboSetCurSel : KilnerMsgListSetCurSel,
                                std::uintptr_t(position), 0);
    }
    // After the rotation, position is the blank slot in both cases; the two copies belong to the
    // table from here on.
    TeskOptionRecord& option = field->Options()[position];
    option.selected = selected ? 1 : 0;
    option.text = textCopy;
    option.value = valueCopy;
    field->checked = n;
    editor->KilnerSetModified(wnd, 1);
    return 1;
}

// Deletes the current option of a drop-down or single list, or the selected ones of a multiple
// list. It answers 1 and marks the text modified even if nothing was selected; only a missing or
// empty list gives 0.
int TeskFormCommands::DelSelectionItem(TeskContext* context, KilnerWnd wnd, int controlId)
{
    IKilnerEditor* editor = FormEditor();
    TeskFieldRecord* field = SelectionField(context, wnd, controlId);
    if (!field)
        return 0;
    int n = field->OptionCount();
    if (n < 1)
        return 0;
    TeskOptionRecord* options = field->Options();
    const KilnerWnd control = TeskFormTables::ControlWindow(context, field);
    const bool combo = field->size <= 1;
    // Control and table lose the same index. Removing 1 from A B C frees B, rotates to A C _ and
    // leaves n at 2; the blank slot then lies outside the list.
    const auto remove = [&](int i) {
        if (control)
            editor->SendMessage(control, combo ? KilnerMsgComboDeleteString : KilnerMsgListDeleteString,
                                std::uintptr_t(i), 0);
        FreeOption(options[i]);
        std::rotate(options + i, options + i + 1, options + n);
        --n;
    };
    if (combo || !field->multiple) {
        const auto current =
            control
                ? editor->SendMessage(control, combo ? KilnerMsgComboGetCurSel : KilnerMsgListGetCurSel, 0, 0)
                : -1;
        if (current >= 0 && current < n)
            remove(int(current));
    } else {
        // After a removal the next option has slid to i, so i moves on only when nothing was
        // removed.
        for (int i = 0; i < n;) {
            const bool on = control
                                ? editor->SendMessage(control, KilnerMsgListGetSel, std::uintptr_t(i), 0) > 0
                                : options[i].selected != 0;
            if (on)
                remove(i);
            else
                ++i;
        }
    }
    // Back to the index of the last option; emptying the list gives -1.
    field->checked = n - 1;
    editor->KilnerSetModified(wnd, 1);
    return 1;
}

int TeskFormCommands::SetFormId(TeskContext* context, KilnerWnd wnd, int form)
{
    IKilnerEditor* editor = FormEditor();
    if (!context || !editor)
        return 0;
    if (context->formCount <= 0)
        return TeskLibrary::Instance().ReportError(context, "Form Table Empty!", FormStructureCode);
    KilnerEditState state;
    KilnerParaAttributes a;
    if (!editor->KilnerGetEditState(wnd, state.Data()))
        return 0;
    const int line = state.GetInt(KilnerEditState::CaretLine);
    if (!editor->KilnerGetParaAttribs(wnd, line, &a) || !(a.paraFlags & InFormFlag))
        return 0;
    TeskFieldRecord* first = TeskFormTables::Field(context, TeskFormWriter::FindFieldAtLine(context, line));
    if (!first)
        return TeskLibrary::Instance().ReportError(
            context, "Current Form Empty! The form must have atleast one field", FormStructureCode);
    if (form < 0) {
        context->dialog.param1 = first->form;
        form = TeskEditDialogs::Run(context, TeskEditDialogs::SetFormParam, 0);
    }
    // Only a form of the table: the writer looks the form up by this index.
    if (form < 0 || form >= context->formCount)
        return 0;
    // The block's form is its first field's; the other fields shown in the
    // block, controls and image pictures alike, go with it, so that the
    // form's field count and its fields stay those the page shows in it.
    int top = line;
    int bottom = line;
    TeskFormBlock::Lines(editor, wnd, line, &top, &bottom);
    // Kept aside because the loop can overwrite the first field's form too. With forms 0, 0, 2 and
    // a new form 1 the result is 1, 1, 2: a field of another form stays where it is.
    const int oldForm = first->form;
    for (int index : TeskFormBlock::Fields(context, editor, top, bottom)) {
        TeskFieldRecord* field = TeskFormTables::Field(context, index);
        if (field && field->form == oldForm)
            field->form = form;
    }
    // Set here as well, in case the first field is not among those Fields lists.
    first->form = form;
    return 1;
}

// With useDialog the choices replace index, isNew, method and action; both ways then pass the same
// checks. An empty action is refused before a form is appended, so that refusal adds no form.
int TeskFormCommands::EditFormId(TeskContext* context, KilnerWnd, int isNew, int index, int method,
                                 const char* action, int useDialog)
{
    if (!context)
        return -1;
    QByteArray text(action ? action : "");
    if (useDialog) {
        index = TeskEditDialogs::Run(context, TeskEditDialogs::FormListParam, 0);
        if (index < 0)
            return -1;
        // An index at or past formCount asks for a new form: with 3 forms, 0 to 2 edit and 3 adds.
        // The limit is tested now so that the second dialog does not open for a form that cannot
        // be made.
        isNew = index >= context->formCount;
        if (isNew && context->formCount >= MaxForms)
            return -1;
        TeskDialogExchange& x = context->dialog;
        x.param1 = index;
        if (TeskEditDialogs::Run(context, TeskEditDialogs::FormEditParam, 0) <= 0)
            return -1;
        method = x.param2;
        text = x.text1;
    }
    if (text.isEmpty())
        return -1;
    if (method != 1)
        method = 0;
    if (isNew) {
        // Needed again for calls without the dialog, which skip the test above.
        if (context->formCount >= MaxForms)
            return -1;
        index = TeskFormTables::AppendForm(context);
    }
    TeskFormRecord* form = TeskFormTables::Form(context, index);
    if (!form || !TeskFormTables::SetText(form->action, text.constData()))
        return -1;
    form->method = method;
    return index;
}
