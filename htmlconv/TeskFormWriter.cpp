/*
 * Writes the forms of a document as tags through TeskHtmlSink, taking the text, check state and
 * selection from the live child windows where they exist. WriteFormField is the entry for one
 * control: it finds the field record, or makes up a temporary one for an embedded control outside
 * the tables, and passes it to the writer for its type. WriteFormStart opens a form, which
 * FindFieldAtLine identifies by the first control in the surrounding form paragraphs. Output goes
 * out in call order through the shared HtmlWriteState, so a step that fails ends its method at
 * once in the larger writers.
 */
#include "TeskFormWriter.h"

#include "KilnerEditState.h"
#include "TeskFormTables.h"
#include "TeskHtmlSink.h"
#include "TeskLibrary.h"

#include <QByteArray>
#include <QList>

#include <cstring>
#include <vector>

namespace {

using Sink = TeskHtmlSink;
using Field = TeskFieldRecord;

constexpr int ObjectCharacters = 128;
// Control types as KilnerGetControlInfo reports them, a numbering apart from
// TeskFieldRecord::Type. This ControlText is a constant; the text of a window comes from
// TeskFormTables::ControlText.
constexpr int ControlText = 2;
constexpr int ControlCheckBox = 3;
constexpr int ControlDropDown = 4;
// flags2: a drop-down control that is no field writes only its selected item.
constexpr int SelectedItemOnly = 0x20000;

IKilnerEditor* WriterEditor()
{
    return TeskLibrary::Instance().Editor();
}

QByteArray Number(long long n)
{
    return QByteArray::number(n);
}

} // namespace

int TeskFormWriter::PutEscapedText(TeskContext* context, HtmlWriteState& state, const char* text)
{
    // "a<b" goes out as "a&lt;b". A null text writes nothing and counts as success, which spares
    // callers a test.
    for (const char* p = text; p && *p; ++p) {
        const char* reference = *p == '&' ? "&amp;" : *p == '<' ? "&lt;" : *p == '>' ? "&gt;" : nullptr;
        // The cast keeps bytes from 0x80 up positive: where char is signed, 0xE9 would otherwise
        // arrive as -23 instead of 233.
        const int written = reference ? Sink::PutHtmlRaw(context, state, reference)
                                      : Sink::PutHtmlChar(context, state, static_cast<unsigned char>(*p));
        if (!written)
            return 0;
    }
    return 1;
}

int TeskFormWriter::WriteFormField(TeskContext* context, HtmlWriteState& state, int idOrIndex, bool byIndex)
{
    IKilnerEditor* editor = WriterEditor();
    if (!context || !editor)
        return 0;
    // `field` points either into the context's table or at `madeUp`. The two byte arrays own the
    // texts `madeUp` points to, so they are declared here to outlive every use of it.
    const Field* field = nullptr;
    Field madeUp{};
    QByteArray madeUpName;
    QByteArray madeUpValue;
    if (byIndex) {
        field = TeskFormTables::Field(context, idOrIndex);
        // An index outside the table is nothing to write, not a failed write.
        if (!field)
            return 1;
    } else {
        // A failed search gives -1, which Field turns into null, and the id is then tried as an
        // embedded control.
        field = TeskFormTables::Field(context, TeskFormTables::FindFieldByControl(context, idOrIndex));
    }
    if (!field) {
        const int object = editor->KilnerFindControlObject(context->editorWnd, idOrIndex);
        // Callers must tell this -1 from 0: the id is unknown and nothing has been written,
        // whereas 0 is a failure.
        if (object == -1)
            return -1;
        char name[TeskNameSize] = {};
        int type = 0;
        int state_ = 0;
        // Set before any text is read, because ControlText finds the window by this id.
        madeUp.controlId = idOrIndex;
        if (!editor->KilnerGetControlInfo(context->editorWnd, object, name, &type, &state_)) {
            // Only ids 5000 to 9998 are still written when the editor has no details. Id 5003
            // becomes a text input named "Ctl:5003"; any other id is passed over as success.
            if (idOrIndex < NamedControlFirst || idOrIndex > NamedControlLast)
                return 1;
            madeUpName = "Ctl:" + Number(idOrIndex);
            type = ControlText;
        } else {
            madeUpName = name;
        }
        // A drop-down leaves here because its items come from the editor, and there is no option
        // table for WriteSelectField to read.
        if (type == ControlDropDown)
            return WriteControlSelect(context, state, object, madeUpName.constData());
        if (type == ControlCheckBox) {
            madeUp.type = Field::CheckBox;
        } else if (type == ControlText) {
            madeUp.type = Field::Text;
            // Read while `madeUp` still has no value, so without a window the text is empty. The
            // size attribute then becomes the byte length of the text.
            madeUpValue = TeskFormTables::ControlText(context, &madeUp);
            madeUp.value = madeUpValue.data();
            madeUp.size = madeUpValue.size();
        } else {
            return 1;
        }
        madeUp.name = madeUpName.data();
        field = &madeUp;
    }
    // Textarea and select are elements with content of their own, so they branch off before the
    // input tag is begun.
    if (field->type == Field::TextArea)
        return WriteTextArea(context, state, *field);
    if (field->type == Field::Select)
        return WriteSelectField(context, state, *field);
    if (!Sink::BeginHtmlTag(context, state, "input"))
        return 0;
    // An input without a name gets no name attribute, while textarea and select write an empty
    // one.
    if (field->name && field->name[0] && !Sink::PutHtmlAttr(context, state, "name", field->name))
        return 0;
    switch (field->type) {
    case Field::Text:
        WriteTextAttrs(context, state, *field, "text");
        break;
    case Field::Password:
        WriteTextAttrs(context, state, *field, "password");
        break;
    case Field::Radio:
        WriteChoiceAttrs(context, state, *field, "radio");
        break;
    case Field::CheckBox:
        WriteChoiceAttrs(context, state, *field, "checkbox");
        break;
    case Field::Reset:
        WriteChoiceAttrs(context, state, *field, "reset");
        break;
    case Field::Submit:
        WriteChoiceAttrs(context, state, *field, "submit");
        break;
    case Field::Hidden:
        Sink::PutHtmlAttr(context, state, "type", "hidden");
        if (field->TextValue())
            Sink::PutHtmlAttr(context, state, "value", field->TextValue());
        break;
    default:
        break;
    }
    return Sink::EndHtmlTagEx(context, state, true, true);
}

int TeskFormWriter::WriteHiddenFields(TeskContext* context, HtmlWriteState& state, int form)
{
    for (int i = 0; context && i < context->fieldCount; ++i) {
        const Field* field = TeskFormTables::Field(context, i);
        // The index is passed rather than a control id, so the search by id is bypassed. Field
        // cannot answer null here as long as the table exists, because i stays below fieldCount.
        if (field->form == form && field->type == Field::Hidden && !WriteFormField(context, state, i, true))
            return 0;
    }
    return 1;
}

int TeskFormWriter::WriteTextAttrs(TeskContext* context, HtmlWriteState& state, const TeskFieldRecord& field,
                                   const char* type)
{
    if (!Sink::PutHtmlAttr(context, state, "type", type) ||
        !Sink::PutHtmlAttr(context, state, "size", Number(field.size).constData()))
        return 0;
    // A maxLength of 0 or less means no limit; written out, maxlength="0" would allow no input at
    // all.
    if (field.maxLength > 0 &&
        !Sink::PutHtmlAttr(context, state, "maxlength", Number(field.maxLength).constData()))
        return 0;
    // The window's current text is written, so what the user typed replaces the value the field
    // was made with.
    const QByteArray text = TeskFormTables::ControlText(context, &field);
    if (!text.isEmpty() && !Sink::PutHtmlAttr(context, state, "value", text.constData()))
        return 0;
    return 1;
}

int TeskFormWriter::WriteChoiceAttrs(TeskContext* context, HtmlWriteState& state,
                                     const TeskFieldRecord& field, const char* type)
{
    IKilnerEditor* editor = WriterEditor();
    if (!Sink::PutHtmlAttr(context, state, "type", type))
        return 0;
    if (field.type == Field::Radio) {
        // Written even when empty, because a radio button without a value attribute is submitted
        // as "on".
        if (!Sink::PutHtmlAttr(context, state, "value", field.TextValue() ? field.TextValue() : ""))
            return 0;
    } else if (field.type == Field::Submit || field.type == Field::Reset) {
        // The caption is the button's window text. An empty one is left out, so that a browser
        // shows its default caption.
        const QByteArray caption = TeskFormTables::ControlText(context, &field);
        if (!caption.isEmpty() && !Sink::PutHtmlAttr(context, state, "value", caption.constData()))
            return 0;
    }
    if (field.type == Field::Radio || field.type == Field::CheckBox) {
        const KilnerWnd control = TeskFormTables::ControlWindow(context, &field);
        // The record's `checked` counts only when there is no window, as it does not follow the
        // user's clicks here.
        const bool checked =
            control ? editor->SendMessage(control, KilnerMsgButtonGetCheck, 0, 0) != 0 : field.checked != 0;
        if (checked && !Sink::PutHtmlAttr(context, state, "checked", "checked"))
            return 0;
    }
    return 1;
}

int TeskFormWriter::WriteTextArea(TeskContext* context, HtmlWriteState& state, const TeskFieldRecord& field)
{
    if (!Sink::BeginHtmlTag(context, state, "textarea") ||
        !Sink::PutHtmlAttr(context, state, "name", field.name ? field.name : "") ||
        !Sink::PutHtmlAttr(context, state, "rows", Number(field.rows).constData()) ||
        !Sink::PutHtmlAttr(context, state, "cols", Number(field.columns).constData()) ||
        !Sink::EndHtmlTag(context, state, true))
        return 0;
    const QByteArray text = TeskFormTables::ControlText(context, &field);
    for (const char c : text) {
        // Line breaks become references, so "\r\n" goes out as "&#13;&#10;". A literal carriage
        // return would be turned into a line feed by an XML or HTML parser.
        if (c == '\r' || c == '\n') {
            state.noLineEnd = 1;
            const int written = Sink::PutHtmlRaw(context, state, c == '\r' ? "&#13;" : "&#10;");
            // Lowered before the result is tested, so that a failed write does not leave the flag
            // set for later output.
            state.noLineEnd = 0;
            if (!written)
                return 0;
        } else {
            // A one-character string lets PutEscapedText do the escaping; a zero byte in the text
            // makes it empty and is dropped.
            const char one[2] = {c, 0};
            if (!PutEscapedText(context, state, one))
                return 0;
        }
    }
    // The end tag follows the text on its line: a line end before it would
    // become text of the field when the document is read again.
    state.noLineEnd = 1;
    // The pending line is flushed while the flag is up; the flag is lowered again before the end
    // tag is written.
    const int flushed = Sink::FlushHtmlLine(context, state);
    state.noLineEnd = 0;
    return flushed && Sink::PutHtmlTag(context, state, "textarea", false, true);
}

int TeskFormWriter::WriteSelectField(TeskContext* context, HtmlWriteState& state,
                                     const TeskFieldRecord& field)
{
    IKilnerEditor* editor = WriterEditor();
    if (!Sink::BeginHtmlTag(context, state, "select") ||
        !Sink::PutHtmlAttr(context, state, "name", field.name ? field.name : ""))
        return 0;
    if (field.multiple && !Sink::PutHtmlAttr(context, state, "multiple", "multiple"))
        return 0;
    if (!Sink::PutHtmlAttr(context, state, "size", Number(field.size).constData()) ||
        !Sink::EndHtmlTag(context, state, true) || !Sink::FlushHtmlLine(context, state))
        return 0;
    const KilnerWnd control = TeskFormTables::ControlWindow(context, &field);
    const int count = field.OptionCount();
    // Asked once ahead of the loop, as a drop-down has one selection. The -1 matches no option, so
    // nothing is marked when there is no selection.
    const int current =
        control && field.size == 1 ? int(editor->SendMessage(control, KilnerMsgComboGetCurSel, 0, 0)) : -1;
    for (int i = 0; i < count; ++i) {
        const TeskOptionRecord& option = field.Options()[i];
        bool selected = false;
        // Three sources: the record without a window, the one current index for a drop-down (size
        // 1), and a question per option for a list, where several can be selected.
        if (!control)
            selected = option.selected != 0;
        else if (field.size == 1)
            selected = i == current;
        else
            selected = editor->SendMessage(control, KilnerMsgListGetSel, std::uintptr_t(i), 0) > 0;
        if (!Sink::BeginHtmlTag(context, state, "option"))
            return 0;
        if (selected && !Sink::PutHtmlAttr(context, state, "selected", "selected"))
            return 0;
        // Left out when null, since an option without a value attribute submits its text.
        if (option.value && !Sink::PutHtmlAttr(context, state, "value", option.value))
            return 0;
        if (!Sink::EndHtmlTag(context, state, false) || !PutEscapedText(context, state, option.text) ||
            !Sink::PutHtmlTag(context, state, "option", false, true))
            return 0;
    }
    return Sink::PutHtmlTag(context, state, "select", false, true);
}

int TeskFormWriter::WriteControlSelect(TeskContext* context, HtmlWriteState& state, int object,
                                       const char* name)
{
    IKilnerEditor* editor = WriterEditor();
    // Zero-filled, so the text below ends properly and is empty if the editor writes nothing.
    std::vector<char> buffer(65536, 0);
    const int selected =
        editor->KilnerGetControlItems(context->editorWnd, object, buffer.data(), int(buffer.size()));
    QList<QByteArray> items = QByteArray(buffer.data()).split('|');
    // The editor's list is split at each '|': "a|b|" gives "a", "b" and an empty piece that is no
    // item. An empty list also splits into one empty piece, which is removed here.
    if (!items.isEmpty() && items.last().isEmpty())
        items.removeLast();
    // With this flag the selected item goes out as plain text with no tags. If the selection is
    // out of range, the whole list is written instead.
    if ((context->flags2 & SelectedItemOnly) && selected >= 0 && selected < items.size())
        return PutEscapedText(context, state, items[selected].constData());
    if (!Sink::BeginHtmlTag(context, state, "select") ||
        !Sink::PutHtmlAttr(context, state, "name", name ? name : "") ||
        !Sink::PutHtmlAttr(context, state, "size", "1") || !Sink::EndHtmlTag(context, state, true) ||
        !Sink::FlushHtmlLine(context, state))
        return 0;
    for (int i = 0; i < items.size(); ++i) {
        if (!Sink::BeginHtmlTag(context, state, "option") ||
            (i == selected && !Sink::PutHtmlAttr(context, state, "selected", "selected")) ||
            !Sink::EndHtmlTag(context, state, false) ||
            !PutEscapedText(context, state, items[i].constData()) ||
            !Sink::PutHtmlTag(context, state, "option", false, true))
            return 0;
    }
    return Sink::PutHtmlTag(context, state, "select", false, true);
}

int TeskFormWriter::WriteFormStart(TeskContext* context, HtmlWriteState& state, int line, int* form,
                                   int auxId)
{
    IKilnerEditor* editor = WriterEditor();
    if (!context || !editor)
        return 0;
    const Field* field = TeskFormTables::Field(context, FindFieldAtLine(context, line));
    // A paragraph without auxiliary data names no form.
    const int index = field       ? field->form
                      : auxId > 0 ? editor->KilnerGetParaAuxData(context->editorWnd, auxId)
                                  : -1;
    if (!Sink::FlushHtmlLine(context, state))
        return 0;
    // Form checks the range, so -1 or an auxiliary number beyond the table gives null and a bare
    // form tag, with *form unchanged.
    const TeskFormRecord* record = TeskFormTables::Form(context, index);
    if (!record)
        return Sink::PutHtmlTag(context, state, "form", true, true);
    if (!Sink::BeginHtmlTag(context, state, "form") ||
        !Sink::PutHtmlAttr(context, state, "method", record->method == 1 ? "post" : "get"))
        return 0;
    if (record->action && record->action[0] && !Sink::PutHtmlAttr(context, state, "action", record->action))
        return 0;
    if (!Sink::EndHtmlTag(context, state, true))
        return 0;
    // Stored only after the whole tag is out; it is the index WriteHiddenFields expects.
    if (form)
        *form = index;
    return 1;
}

int TeskFormWriter::FindFieldAtLine(TeskContext* context, int line)
{
    IKilnerEditor* editor = WriterEditor();
    if (!context || !editor)
        return -1;
    const KilnerWnd wnd = context->editorWnd;
    KilnerEditState info;
    int first = line;
    for (int l = line; l >= 0; --l) {
        if (!editor->KilnerGetLineInfo(wnd, info.Data(), l))
            break;
        // In one-shot mode the flags count as 0, so the walk ends at once and the search starts at
        // `line` itself.
        const int flags = context->oneShot ? 0 : info.GetInt(KilnerEditState::LineStyleWord);
        if (!(flags & FormParagraphFlag))
            break;
        first = l;
    }
    int searchLine = first;
    int column = 0;
    int length = 0;
    while (editor->KilnerFindStyledText(wnd, ObjectCharacters, &searchLine, &column, &length)) {
        // Called without buffers for the character count alone, which sizes the font array and
        // bounds `column` before it is used as an index.
        const int count = editor->KilnerGetLineText(wnd, searchLine, nullptr, nullptr);
        if (count < 0 || column >= count)
            break;
        std::vector<std::uint16_t> fonts(std::size_t(count) + 1, 0);
        editor->KilnerGetLineText(wnd, searchLine, nullptr, fonts.data());
        // A control is recognised by the font of its character: the font id leads to the control
        // id.
        const int control = editor->KilnerGetFontControl(wnd, fonts[std::size_t(column)]);
        if (control >= 0)
            return TeskFormTables::FindFieldByControl(context, control);
        // Moves at least one column, so that a match of length 0 is not found again forever.
        column += std::max(1, length);
    }
    return -1;
}
