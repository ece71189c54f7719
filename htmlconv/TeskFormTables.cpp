/*
 * Keeps the form and field records of a window in two growing blocks held by the TeskContext, and
 * answers queries about them. Records are appended, then reached by index through Form and Field,
 * whose bounds check the other methods lean on. A field's value is a text or, for a select, a
 * table of options whose count is derived from `checked`. Entered text, check states and
 * selections are read from the child window when there is one. Growth can move a block, so record
 * pointers must be fetched again after an append.
 */
#include "TeskFormTables.h"

#include "KilnerEditState.h"
#include "TeskFormWriter.h"
#include "TeskLibrary.h"
#include "TeskMemory.h"
#include "TeskText.h"

#include <climits>
#include <cstring>

namespace {

IKilnerEditor* TablesEditor()
{
    return TeskLibrary::Instance().Editor();
}

// Grows a table of `slot`-byte records to hold one more; false when it cannot.
bool GrowTable(void*& table, int count, int& capacity, int slot)
{
    // A missing table is made even when the capacity claims room, so a capacity set in advance
    // only chooses the first size.
    if (table && count < capacity)
        return true;
    // Grown by half (at least Growth records), so that many records cost
    // no more than their number.
    const int growth = std::max(TeskFormTables::Growth, capacity / 2);
    // INT_MAX / slot is the number of records whose bytes fit an int. Keeping capacity plus twice
    // the growth within it leaves room for the new capacity and the spare record, so neither the
    // sum nor the byte count overflows.
    if (capacity > INT_MAX / slot - 2 * growth)
        return false;
    // A table of 50 records goes to 100, 150 and then 225: half of 150 is the first growth above
    // the minimum of 50.
    const int wanted = table ? capacity + growth : std::max(capacity, TeskFormTables::Growth);
    void* grown = TeskMemory::MeReAlloc(table, std::size_t(wanted + 1) * std::size_t(slot));
    if (!grown)
        return false;
    // Table and capacity change together and only after success; on failure the caller's values
    // stay as they were.
    table = grown;
    capacity = wanted;
    return true;
}

} // namespace

TeskFormRecord* TeskFormTables::Form(TeskContext* context, int index)
{
    if (!context || !context->forms || index < 0 || index >= context->formCount)
        return nullptr;
    // The step is the slot size, not sizeof the record, and must match the size AppendForm hands
    // to GrowTable.
    return reinterpret_cast<TeskFormRecord*>(static_cast<char*>(context->forms) +
                                             std::size_t(index) * TeskFormRecordSize);
}

TeskFieldRecord* TeskFormTables::Field(TeskContext* context, int index)
{
    // A negative index gives null, so callers can pass on the -1 of a failed lookup without
    // testing it first.
    if (!context || !context->fields || index < 0 || index >= context->fieldCount)
        return nullptr;
    return reinterpret_cast<TeskFieldRecord*>(static_cast<char*>(context->fields) +
                                              std::size_t(index) * TeskFieldRecordSize);
}

int TeskFormTables::AppendForm(TeskContext* context)
{
    if (!context || !GrowTable(context->forms, context->formCount, context->formCapacity, TeskFormRecordSize))
        return -1;
    // The count goes up before the lookup, because Form refuses an index that is not below
    // formCount.
    const int index = context->formCount++;
    TeskFormRecord* form = Form(context, index);
    // A grown or reused slot can hold old bytes. FreeRecords frees the pointers of every counted
    // record, so they must start as null.
    std::memset(static_cast<void*>(form), 0, TeskFormRecordSize);
    return index;
}

int TeskFormTables::AppendField(TeskContext* context)
{
    if (!context ||
        !GrowTable(context->fields, context->fieldCount, context->fieldCapacity, TeskFieldRecordSize))
        return -1;
    const int index = context->fieldCount++;
    TeskFieldRecord* field = Field(context, index);
    // Zero also means type Text and form 0, so the caller has to set both where they differ.
    std::memset(static_cast<void*>(field), 0, TeskFieldRecordSize);
    return index;
}

char* TeskFormTables::CopyText(const char* text)
{
    if (!text)
        return nullptr;
    const std::size_t n = std::strlen(text);
    auto* copy = static_cast<char*>(TeskMemory::MemAlloc(n));
    if (copy)
        std::memcpy(copy, text, n + 1);
    return copy;
}

bool TeskFormTables::SetText(char*& slot, const char* text)
{
    // The copy is made before the old text is freed: a failure leaves the slot untouched, and
    // `text` may even point into the old text. A null text clears the slot and counts as success.
    char* copy = CopyText(text);
    if (text && !copy)
        return false;
    TeskMemory::MemFree(slot);
    slot = copy;
    return true;
}

TeskOptionRecord* TeskFormTables::AppendOption(TeskFieldRecord* field)
{
    if (!field || field->type != TeskFieldRecord::Select)
        return nullptr;
    // Without a table the count is 0 whatever `checked` holds, so the zero of a fresh record is
    // not taken for one option.
    const int count = field->OptionCount();
    if (!field->value || count >= field->optionCapacity) {
        const int growth = std::max(Growth, field->optionCapacity / 2);
        if (field->optionCapacity > INT_MAX / int(sizeof(TeskOptionRecord)) - 2 * growth)
            return nullptr;
        const int capacity = field->value ? field->optionCapacity + growth : FirstOptionCapacity;
        void* grown =
            TeskMemory::MeReAlloc(field->value, std::size_t(capacity + 1) * sizeof(TeskOptionRecord));
        if (!grown)
            return nullptr;
        field->value = grown;
        field->optionCapacity = capacity;
    }
    // Taken after the growth, since the option table may have moved.
    TeskOptionRecord* option = field->Options() + count;
    *option = TeskOptionRecord{};
    option->text = CopyText("");
    if (!option->text)
        return nullptr;
    // Set last: an option whose text could not be made stays uncounted, and the next append uses
    // its slot again.
    field->checked = count;
    return option;
}

int TeskFormTables::FindFieldByControl(const TeskContext* context, int controlId)
{
    auto* c = const_cast<TeskContext*>(context);
    if (!c)
        return -1;
    // Fields get their control ids in the order they are appended, so the
    // table is in order of its ids: looked up by halves.
    int low = 0;
    // With ids 10 to 14 and 13 wanted, the first middle is index 2 (id 12), the search moves to
    // 3..4, and index 3 matches.
    int high = c->fieldCount - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const int id = Field(c, middle)->controlId;
        if (id == controlId)
            return middle;
        if (id < controlId)
            low = middle + 1;
        else
            high = middle - 1;
    }
    // A field whose id came otherwise is still found.
    for (int i = 0; i < c->fieldCount; ++i) {
        // This also runs for an id that belongs to no field, so a miss costs a pass over the whole
        // table.
        if (Field(c, i)->controlId == controlId)
            return i;
    }
    return -1;
}

void TeskFormTables::FreeRecords(TeskContext* context)
{
    if (!context)
        return;
    for (int i = 0; i < context->formCount && context->forms; ++i) {
        TeskFormRecord* form = Form(context, i);
        TeskMemory::MemFree(form->name);
        TeskMemory::MemFree(form->action);
    }
    for (int i = 0; i < context->fieldCount && context->fields; ++i) {
        TeskFieldRecord* field = Field(context, i);
        TeskMemory::MemFree(field->name);
        TeskMemory::MemFree(field->onClick);
        TeskMemory::MemFree(field->onChange);
        // The option texts go first, as they are reachable only through the table. The table
        // itself is freed below as `value`, the same pointer that holds the text of other fields.
        if (TeskOptionRecord* options = field->Options()) {
            for (int o = 0; o < field->OptionCount(); ++o) {
                TeskMemory::MemFree(options[o].value);
                TeskMemory::MemFree(options[o].text);
            }
        }
        TeskMemory::MemFree(field->value);
    }
    // With both counts at 0 a second call frees nothing, and the stale pointers left in the slots
    // are zeroed by the next append.
    context->formCount = 0;
    context->fieldCount = 0;
}

KilnerWnd TeskFormTables::ControlWindow(TeskContext* context, const TeskFieldRecord* field)
{
    IKilnerEditor* editor = TablesEditor();
    // The context is read without a test, so it must not be null once a field is given.
    return editor && field ? editor->GetDlgItem(context->editorWnd, field->controlId) : 0;
}

QByteArray TeskFormTables::ControlText(TeskContext* context, const TeskFieldRecord* field)
{
    IKilnerEditor* editor = TablesEditor();
    const KilnerWnd control = ControlWindow(context, field);
    // A missing editor also ends here, since ControlWindow then answers 0. A select has no
    // TextValue and gives an empty text.
    if (!control)
        return field && field->TextValue() ? QByteArray(field->TextValue()) : QByteArray();
    const auto length = editor->SendMessage(control, KilnerMsgGetTextLength, 0, 0);
    if (length <= 0)
        return QByteArray();
    QByteArray text(int(length), 0);
    // The size passed counts the terminator, which lands on the extra byte QByteArray keeps behind
    // its data.
    const auto got = editor->SendMessage(control, KilnerMsgGetText, std::uintptr_t(length) + 1,
                                         reinterpret_cast<std::intptr_t>(text.data()));
    // The count actually copied decides: if 5 characters were announced and 4 arrive, the text is
    // cut to 4.
    text.truncate(int(std::max<std::intptr_t>(0, got)));
    return text;
}

int TeskFormTables::CurrentForm(TeskContext* context, int* formCount)
{
    // Filled in before any early return, so the caller gets the count even when no form is
    // current.
    if (formCount)
        *formCount = context ? context->formCount : 0;
    IKilnerEditor* editor = TablesEditor();
    if (!context || !editor || context->formCount <= 0)
        return -1;
    KilnerEditState state;
    if (!editor->KilnerGetEditState(context->editorWnd, state.Data()))
        return -1;
    if (!(state.GetInt(KilnerEditState::LineStyleWord) & TeskFormWriter::FormParagraphFlag))
        return -1;
    // The form is known only through its first control's field; a form paragraph without such a
    // field gives -1.
    TeskFieldRecord* field =
        Field(context, TeskFormWriter::FindFieldAtLine(context, state.GetInt(KilnerEditState::CaretLine)));
    return field ? field->form : -1;
}

int TeskFormTables::FormInfo(TeskContext* context, int form, char* action, int actionSize, char* method)
{
    const TeskFormRecord* record = Form(context, form);
    if (!record)
        return -1;
    if (action)
        TeskText::CopyOut(action, actionSize, record->action ? record->action : "");
    if (method)
        std::strcpy(method, record->method == 1 ? "POST" : "GET");
    // Counted from the field table, not taken from the record's own fieldCount.
    int count = 0;
    for (int i = 0; i < context->fieldCount; ++i)
        count += Field(context, i)->form == form ? 1 : 0;
    return count;
}

int TeskFormTables::FieldData(TeskContext* context, int form, int number, char* name, int nameSize,
                              int* checked, char* value, int valueSize)
{
    if (!context)
        return -1;
    TeskFieldRecord* field = nullptr;
    // A negative form asks for the context's current field, and `number` is then ignored.
    if (form < 0) {
        field = Field(context, context->currentField);
    } else if (form < context->formCount && number >= 0 && number < context->fieldCount) {
        int seen = 0;
        for (int i = 0; i < context->fieldCount && !field; ++i) {
            TeskFieldRecord* candidate = Field(context, i);
            // `seen` advances only on fields of this form. With fields of forms 0, 1, 0, 1, form 1
            // and number 1 give index 3.
            if (candidate->form == form && seen++ == number)
                field = candidate;
        }
    }
    if (!field)
        return -1;
    if (checked)
        *checked = 0;
    if (value && valueSize > 0)
        value[0] = 0;
    if (name)
        TeskText::CopyOut(name, nameSize, field->name ? field->name : "");
    IKilnerEditor* editor = TablesEditor();
    const KilnerWnd control = ControlWindow(context, field);
    QByteArray text;
    switch (field->type) {
    case TeskFieldRecord::Text:
    case TeskFieldRecord::Password:
    case TeskFieldRecord::TextArea:
        text = ControlText(context, field);
        break;
    case TeskFieldRecord::Radio:
    case TeskFieldRecord::CheckBox:
        if (checked)
            *checked =
                control ? int(editor->SendMessage(control, KilnerMsgButtonGetCheck, 0, 0)) : field->checked;
        break;
    case TeskFieldRecord::Hidden:
    case TeskFieldRecord::Submit:
        text = field->TextValue() ? field->TextValue() : "";
        break;
    case TeskFieldRecord::Image:
        // The click position as "x,y", for example "12,7".
        text = QByteArray::number(field->clickX) + ',' + QByteArray::number(field->clickY);
        break;
    case TeskFieldRecord::Select: {
        const TeskOptionRecord* options = field->Options();
        const auto optionText = [&](int i) {
            // An option without a value attribute stands for itself by its text, as in HTML.
            return QByteArray(options[i].value ? options[i].value : options[i].text ? options[i].text : "");
        };
        if (field->size == 1) {
            const int selected =
                control ? int(editor->SendMessage(control, KilnerMsgComboGetCurSel, 0, 0)) : -1;
            // An index outside the options, such as -1 for no selection, leaves the value empty.
            if (selected >= 0 && selected < field->OptionCount())
                text = optionText(selected);
        } else {
            QList<QByteArray> chosen;
            for (int i = 0; i < field->OptionCount(); ++i) {
                const bool on =
                    control ? editor->SendMessage(control, KilnerMsgListGetSel, std::uintptr_t(i), 0) > 0
                            : options[i].selected != 0;
                if (on)
                    chosen.append(optionText(i));
            }
            // Options 0 and 2 of "a", "b", "c" give "a|c".
            text = chosen.join('|');
        }
        break;
    }
    default:
        break;
    }
    if (value && valueSize > 0)
        TeskText::CopyOut(value, valueSize, text.constData());
    return field->type;
}
