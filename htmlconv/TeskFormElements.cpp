/*
 * Turns form elements met during an HTML read into form and field records and hands each finished
 * field to the editor output. Process picks a handler by element; the handler finds or makes the
 * form, makes the field and fills it from the tag's attributes. currentForm and currentField in
 * HtmlData carry the state between tags, with -1 for none. An input is complete at its own tag,
 * while a textarea or select stays the current field until its end tag and TakeTextRun collects
 * the text in between. Handlers also pop the parser's group levels, so opening and closing paths
 * must stay balanced.
 */
#include "TeskFormElements.h"

#include "HtmlData.h"
#include "TeskBlockElements.h"
#include "TeskFormScripts.h"
#include "TeskFormTables.h"
#include "TeskHtmlScanner.h"
#include "TeskLibrary.h"
#include "TeskMemory.h"
#include "TeskReaderOutput.h"
#include "TeskTagParser.h"
#include "TeskValues.h"

#include <QtGlobal>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

using Parser = TeskTagParser;
using Field = TeskFieldRecord;

struct InputType
{
    const char* name;
    int type;
};
const InputType InputTypes[] = {
    {"radio", Field::Radio},       {"button", Field::Submit},     {"submit", Field::Submit},
    {"reset", Field::Reset},       {"checkbox", Field::CheckBox}, {"hidden", Field::Hidden},
    {"password", Field::Password}, {"image", Field::Image},
};

// The comparison ignores case, so "RADIO" gives Field::Radio. A value missing from the table, such
// as "email", falls through to Field::Text.
int InputTypeOf(const char* value)
{
    for (const InputType& t : InputTypes) {
        if (qstricmp(value, t.name) == 0)
            return t.type;
    }
    return Field::Text;
}

// An attribute's value copied into the slot; absent or empty leaves null.
bool CopyAttribute(TeskContext* context, HtmlData& data, const char* name, char*& slot)
{
    char value[Parser::ValueSize];
    if (!Parser::Attribute(context, data, name, value) || !value[0])
        return true;
    return TeskFormTables::SetText(slot, value);
}

// The fallback serves an absent or empty attribute. Other text goes through atoi, which stops at
// the first non-digit: "12px" gives 12, and "abc" gives 0 rather than the fallback.
int IntAttribute(TeskContext* context, HtmlData& data, const char* name, int fallback)
{
    char value[Parser::ValueSize];
    if (!Parser::Attribute(context, data, name, value) || !value[0])
        return fallback;
    return std::atoi(value);
}

// text and length change just on success, so after a false result the caller still holds the old
// pointer and length. The limit is tested by subtraction, because length + count could itself
// overflow.
bool AppendText(char*& text, int& length, const char* more, int count)
{
    if (count <= 0)
        return true;
    if (length > INT_MAX - count - 1)
        return false;
    auto* grown = static_cast<char*>(TeskMemory::MeReAlloc(text, std::size_t(length + count)));
    if (!grown)
        return false;
    std::memcpy(grown + length, more, std::size_t(count));
    length += count;
    grown[length] = 0;
    text = grown;
    return true;
}

// Puts back the attributes OpenTextArea or OpenSelect saved, since tags read later, such as
// option, reuse data.attributes. The output of the field must see the attributes of its own start
// tag.
void RestoreAttributes(HtmlData& data)
{
    const int n = std::min(int(data.fieldAttributes.size()), HtmlData::BufferSize);
    std::memcpy(data.attributes, data.fieldAttributes.constData(), std::size_t(n));
    data.attributes[n] = 0;
    data.fieldAttributes.clear();
}

// Blanks at the end of each option's text belong to the markup, not the option.
void TrimOptionTexts(Field* field)
{
    for (int i = 0; i < field->OptionCount(); ++i) {
        char* text = field->Options()[i].text;
        int n = text ? int(std::strlen(text)) : 0;
        // "Red  " ends as "Red", and blanks alone end as an empty text. This waits for the end
        // tag, because a blank at the end of one run may still be followed by more text of the
        // same option.
        while (n > 0 && text[n - 1] == ' ')
            text[--n] = 0;
    }
}

} // namespace

bool TeskFormElements::IsFormTag(const TeskContext* context, const HtmlData& data)
{
    if (context && context->oneShot)
        return Parser::TagIs(data, "input");
    return Parser::TagIs(data, "form,input,textarea,select,option");
}

// The product is formed in long long, as two ints can exceed the int range. The defaults 3 × 40
// give 121; 100000 × 100000 is cut to INT_MAX / 2, which is 1073741823.
int TeskFormElements::TextAreaLength(int rows, int columns)
{
    const long long r = std::max(1, rows);
    const long long c = std::max(1, columns);
    const long long n = r * c + 1;
    return n > INT_MAX / 2 ? INT_MAX / 2 : int(n);
}

int TeskFormElements::Process(TeskContext* context, HtmlData& data)
{
    // A tag flagged as both opening and closing takes the closing path for form, textarea and
    // select. For input and option data.opening alone decides, since they are complete in one tag
    // and their end tags do nothing.
    const bool opening = data.opening && !data.closing;
    if (Parser::TagIs(data, "form"))
        return opening ? OpenForm(context, data) : CloseForm(context, data);
    if (Parser::TagIs(data, "input")) {
        if (data.opening)
            return Input(context, data);
        return Parser::Continue;
    }
    if (Parser::TagIs(data, "textarea"))
        return opening ? OpenTextArea(context, data) : CloseTextArea(context, data);
    if (Parser::TagIs(data, "select"))
        return opening ? OpenSelect(context, data) : CloseSelect(context, data);
    if (Parser::TagIs(data, "option")) {
        if (data.opening)
            return Option(context, data);
        return Parser::Continue;
    }
    return Parser::Continue;
}

// Gives the form for a new field: the current one, else the implicit form, else a new implicit
// form. Fields outside a form element share one implicit record, because currentForm goes back to
// -1 after each of them and the search then finds the same form again. The result is negative when
// no form can be appended.
int TeskFormElements::FindForm(TeskContext* context, HtmlData& data)
{
    if (data.currentForm >= 0 && data.currentForm < context->formCount)
        return data.currentForm;
    for (int i = 0; i < context->formCount; ++i) {
        if (TeskFormTables::Form(context, i)->implicit) {
            data.currentForm = i;
            return i;
        }
    }
    const int index = TeskFormTables::AppendForm(context);
    if (index >= 0)
        TeskFormTables::Form(context, index)->implicit = 1;
    data.currentForm = index;
    return index;
}

// Makes the new field current. fieldCount is also the next free position: the third field of a
// form gets indexInForm 2 and leaves fieldCount at 3. Control ids come from one counter for the
// whole context.
int TeskFormElements::MakeField(TeskContext* context, HtmlData& data, int form)
{
    TeskFormRecord* record = TeskFormTables::Form(context, form);
    if (!record)
        return -1;
    const int index = TeskFormTables::AppendField(context);
    if (index < 0)
        return -1;
    Field* field = TeskFormTables::Field(context, index);
    field->form = form;
    field->indexInForm = record->fieldCount++;
    field->controlId = context->nextControlId++;
    data.currentField = index;
    return index;
}

int TeskFormElements::OpenForm(TeskContext* context, HtmlData& data)
{
    if (!data.atParagraphStart && !TeskReaderOutput::ParagraphBreak(context, data, true))
        return Parser::Stop;
    const int index = TeskFormTables::AppendForm(context);
    if (index < 0)
        return Parser::Continue;
    data.currentForm = index;
    TeskFormRecord* form = TeskFormTables::Form(context, index);
    char value[Parser::ValueSize];
    if (Parser::Attribute(context, data, "method", value) && value[0])
        form->method = qstricmp(value, "get") == 0 ? 0 : 1;
    CopyAttribute(context, data, "action", form->action);
    CopyAttribute(context, data, "name", form->name);
    data.Group().paraKind |= FormParagraphKind;
    return Parser::Continue;
}

int TeskFormElements::CloseForm(TeskContext* context, HtmlData& data)
{
    const int form = data.currentForm;
    if (form >= 0 && form < context->formCount) {
        data.Group().ruleWidth = form;
        // Visible fields count as content even when the flag still says paragraph start, so it is
        // cleared to make the test below end the paragraph. Hidden fields take no space and do not
        // count.
        if (data.atParagraphStart) {
            for (int i = 0; i < context->fieldCount; ++i) {
                const Field* field = TeskFormTables::Field(context, i);
                if (field->form == form && field->type != Field::Hidden) {
                    data.atParagraphStart = 0;
                    break;
                }
            }
        }
        if (!TeskReaderOutput::FlushTextRun(context, &data) ||
            (!data.atParagraphStart && !TeskReaderOutput::ParagraphBreak(context, data, true)))
            return Parser::Stop;
        if (context->scriptObject)
            TeskFormScripts::GenerateFormClass(context, form);
        Parser::PopGroup(data);
    }
    data.currentForm = -1;
    data.currentField = -1;
    return Parser::Continue;
}

int TeskFormElements::Input(TeskContext* context, HtmlData& data)
{
    const int form = FindForm(context, data);
    const int index = form >= 0 ? MakeField(context, data, form) : -1;
    if (index < 0) {
        Parser::PopGroup(data);
        return Parser::Continue;
    }
    Field* field = TeskFormTables::Field(context, index);
    char value[Parser::ValueSize];
    field->type = Parser::Attribute(context, data, "type", value) ? InputTypeOf(value) : Field::Text;
    CopyAttribute(context, data, "name", field->name);
    char* text = nullptr;
    if (Parser::Attribute(context, data, "value", value)) {
        text = TeskFormTables::CopyText(value);
        field->value = text;
    }
    field->size = IntAttribute(context, data, "size", DefaultInputSize);
    field->maxLength = IntAttribute(context, data, "maxlength", 0);
    field->checked = TeskValues::GetHtmlAttribute(context, data.attributes, "checked", value) ? 1 : 0;
    CopyAttribute(context, data, "onclick", field->onClick);
    CopyAttribute(context, data, "onchange", field->onChange);

    const bool hidden = field->type == Field::Hidden;
    // The type must be set before this flush: TakeTextRun looks at the current field, and since an
    // input is neither textarea nor select, the pending run stays document text. A hidden field
    // does not split the run.
    if (!hidden && !TeskReaderOutput::FlushTextRun(context, &data))
        return Parser::Stop;
    HtmlGroup& g = data.Group();
    g.paraFlags &= ~TeskBlockElements::AlignMask;
    char style[Parser::ValueSize];
    if (Parser::StyleAttribute(context, data, style) &&
        TeskValues::GetCssProperty(context, style, "text-align", value))
        g.paraFlags |= TeskBlockElements::AlignmentOf(value, false);
    if (!TeskReaderOutput::EditorOutput(context, TeskReaderOutput::FormField, data.Group(), &data, nullptr))
        return Parser::Abort;
    if (!hidden)
        data.atParagraphStart = 0;
    data.currentField = -1;
    // An implicit form must not stay current, or a stray form end tag would close it like a real
    // one. FindForm finds it again for the next loose field.
    const TeskFormRecord* record = TeskFormTables::Form(context, form);
    if (record && record->implicit)
        data.currentForm = -1;
    Parser::PopGroup(data);
    return Parser::Continue;
}

// A textarea uses two group levels, the tag's own and the one pushed below for its text.
// CloseTextArea pops both when a field is current and one otherwise, which fits the early return
// here that pushes nothing.
int TeskFormElements::OpenTextArea(TeskContext* context, HtmlData& data)
{
    data.Group().textareaLevel = data.currentGroup;
    // Flushed before MakeField changes currentField; otherwise TakeTextRun would put text from
    // before the textarea into its value.
    if (!TeskReaderOutput::FlushTextRun(context, &data))
        return Parser::Stop;
    const int form = FindForm(context, data);
    const int index = form >= 0 ? MakeField(context, data, form) : -1;
    if (index < 0)
        return Parser::Continue;
    Field* field = TeskFormTables::Field(context, index);
    field->type = Field::TextArea;
    CopyAttribute(context, data, "name", field->name);
    field->rows = IntAttribute(context, data, "rows", DefaultRows);
    field->columns = IntAttribute(context, data, "cols", DefaultColumns);
    field->maxLength = TextAreaLength(field->rows, field->columns);
    field->value = TeskFormTables::CopyText("");
    field->valueLength = 0;
    // A line end right after the start tag belongs to the markup.
    if (TeskHtmlScanner::GetHtmlChar(context, data)) {
        // CR LF, a single CR or a single LF is swallowed. In CR followed by "x" the "x" is given
        // back, and a second line end stays in the text.
        if (data.currentChar == '\r') {
            if (TeskHtmlScanner::GetHtmlChar(context, data) && data.currentChar != '\n')
                TeskHtmlScanner::UngetHtmlChar(context, data);
        } else if (data.currentChar != '\n') {
            TeskHtmlScanner::UngetHtmlChar(context, data);
        }
    }
    CopyAttribute(context, data, "onclick", field->onClick);
    CopyAttribute(context, data, "onchange", field->onChange);
    // The tag's attributes are needed again when the field is placed at the
    // end tag; the text goes into a level of its own.
    data.fieldAttributes = QByteArray(data.attributes);
    TeskHtmlScanner::PushHtmlGroup(context, data);
    data.Group().textareaLevel = data.currentGroup;
    return Parser::Continue;
}

int TeskFormElements::CloseTextArea(TeskContext* context, HtmlData& data)
{
    if (data.currentForm >= 0 && data.currentField >= 0) {
        if (!TeskReaderOutput::FlushTextRun(context, &data))
            return Parser::Stop;
        Parser::PopGroup(data);
        RestoreAttributes(data);
        if (!TeskReaderOutput::EditorOutput(context, TeskReaderOutput::FormField, data.Group(), &data,
                                            nullptr))
            return Parser::Abort;
        data.atParagraphStart = 0;
        data.currentField = -1;
        const TeskFormRecord* record = TeskFormTables::Form(context, data.currentForm);
        if (record && record->implicit)
            data.currentForm = -1;
    }
    Parser::PopGroup(data);
    return Parser::Continue;
}

int TeskFormElements::OpenSelect(TeskContext* context, HtmlData& data)
{
    const int form = FindForm(context, data);
    if (form < 0)
        return Parser::Continue;
    if (!TeskReaderOutput::FlushTextRun(context, &data))
        return Parser::Stop;
    const int index = MakeField(context, data, form);
    if (index < 0)
        return Parser::Continue;
    Field* field = TeskFormTables::Field(context, index);
    field->type = Field::Select;
    field->checked = -1;
    CopyAttribute(context, data, "name", field->name);
    char value[Parser::ValueSize];
    field->multiple = TeskValues::GetHtmlAttribute(context, data.attributes, "multiple", value) ? 1 : 0;
    // Without a size attribute a multiple select gets 5 and a plain one 1. The script code goes by
    // this number alone: 1 is handled as a combo box, other values as a list box.
    field->size = IntAttribute(context, data, "size", field->multiple ? ListBoxSize : 1);
    CopyAttribute(context, data, "onclick", field->onClick);
    CopyAttribute(context, data, "onchange", field->onChange);
    data.fieldAttributes = QByteArray(data.attributes);
    return Parser::Continue;
}

int TeskFormElements::CloseSelect(TeskContext* context, HtmlData& data)
{
    if (data.currentForm >= 0 && data.currentField >= 0) {
        // The order matters: the flush completes the last option, then its trailing blanks can be
        // trimmed, and the field is placed with finished texts.
        if (!TeskReaderOutput::FlushTextRun(context, &data))
            return Parser::Stop;
        RestoreAttributes(data);
        TrimOptionTexts(TeskFormTables::Field(context, data.currentField));
        if (!TeskReaderOutput::EditorOutput(context, TeskReaderOutput::FormField, data.Group(), &data,
                                            nullptr))
            return Parser::Abort;
        data.atParagraphStart = 0;
        data.currentField = -1;
        const TeskFormRecord* record = TeskFormTables::Form(context, data.currentForm);
        if (record && record->implicit)
            data.currentForm = -1;
    }
    Parser::PopGroup(data);
    return Parser::Continue;
}

int TeskFormElements::Option(TeskContext* context, HtmlData& data)
{
    Field* field = data.currentForm >= 0 ? TeskFormTables::Field(context, data.currentField) : nullptr;
    if (field && field->type == Field::Select) {
        // Flushed before the new record is appended, because TakeTextRun adds to the last option
        // and this text still belongs to the one before.
        if (!TeskReaderOutput::FlushTextRun(context, &data))
            return Parser::Stop;
        if (TeskOptionRecord* option = TeskFormTables::AppendOption(field)) {
            char value[Parser::ValueSize];
            option->selected =
                TeskValues::GetHtmlAttribute(context, data.attributes, "selected", value) ? 1 : 0;
            if (Parser::Attribute(context, data, "value", value))
                option->value = TeskFormTables::CopyText(value);
        }
    }
    Parser::PopGroup(data);
    return Parser::Continue;
}

bool TeskFormElements::TakeTextRun(TeskContext* context, HtmlData& data, bool& ok)
{
    ok = true;
    Field* field = TeskFormTables::Field(context, data.currentField);
    // For a select without an option yet, the run is emptied and true returned though nothing
    // stores the text. After a failed append the run is emptied too.
    if (!field || data.currentForm < 0 || (field->type != Field::TextArea && field->type != Field::Select))
        return false;
    int n = data.textRunLength;
    if (field->type == Field::TextArea) {
        char* text = field->TextValue();
        bool paragraphEnd = n > 0 && static_cast<unsigned char>(data.textRun[n - 1]) == context->paraChar;
        if (paragraphEnd)
            --n;
        // A run of "ab" and the paragraph character adds "ab", then CR LF: 4 characters. text is
        // stored back even after a failure, since the first append may have moved the block before
        // the second one failed.
        ok = AppendText(text, field->valueLength, data.textRun, n) &&
             (!paragraphEnd || AppendText(text, field->valueLength, "\r\n", 2));
        field->value = text;
    } else if (field->OptionCount() > 0) {
        TeskOptionRecord& option = field->Options()[field->OptionCount() - 1];
        int length = int(std::strlen(option.text));
        // Line ends and paragraph marks inside an option are not part of its text.
        QByteArray run(data.textRun, n);
        for (char& c : run) {
            if (c == '\r' || c == '\n' || static_cast<unsigned char>(c) == context->paraChar)
                c = ' ';
        }
        // Leading blanks go just while the option is still empty: "\r\n  Red" starts it as "Red",
        // and a following run " wine" keeps its blank and gives "Red wine".
        if (length == 0) {
            while (!run.isEmpty() && run[0] == ' ')
                run.remove(0, 1);
        }
        ok = AppendText(option.text, length, run.constData(), run.size());
    }
    data.textRunLength = 0;
    data.textRun[0] = 0;
    return true;
}
