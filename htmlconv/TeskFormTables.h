#pragma once

#include "IKilnerEditor.h"
#include "TeskContext.h"

#include <QByteArray>

// One option of a selection list.
struct TeskOptionRecord
{
    int selected;
    char* value; // null without a value
    char* text;  // the text between the option tags, never null once made
};

// A form of a window. Texts are blocks of the library's memory, owned by
// the record; the record itself lives zero-filled in the context's table.
struct TeskFormRecord
{
    char* name; // null when the form has no name
    int method; // 0 GET, 1 any other method
    int fieldCount;
    char* action; // null when the form has no action
    int implicit; // 1 for the form that collects fields outside any form element
    int scripted; // 1 once the script engine knows the form's class and objects
};

// A field of a form: an input, a textarea or a select, and the child control
// that shows it. `type` comes first: the scanner reads it by offset.
struct TeskFieldRecord
{
    enum Type
    {
        Text = 0,
        Radio = 1,
        Submit = 2,
        Reset = 3,
        TextArea = 4,
        CheckBox = 5,
        Hidden = 6,
        Password = 7,
        Image = 8,
        Select = 9,
    };

    int type;
    int form;
    int indexInForm;
    // Radio button and check box: 1 when checked; selection list: the index
    // of its last option (-1 without options).
    int checked;
    char* name;
    // Text of an input, text of a textarea, or the option table of a select.
    void* value;
    char* onClick;
    char* onChange;
    int size;
    int maxLength;
    int controlId;
    int rows;
    int columns;
    int clickX;
    int clickY;
    int multiple;
    int optionCapacity;
    // Characters held by a textarea's text.
    int valueLength;
    // The control's window procedure before the library took its keys.
    KilnerCallbackProc previousProc;

    char* TextValue() const { return type == Select ? nullptr : static_cast<char*>(value); }
    TeskOptionRecord* Options() const
    {
        return type == Select ? static_cast<TeskOptionRecord*>(value) : nullptr;
    }
    int OptionCount() const { return type == Select && value ? checked + 1 : 0; }
};

static_assert(sizeof(TeskFormRecord) <= TeskFormRecordSize, "a form record outgrows its table slot");
static_assert(sizeof(TeskFieldRecord) <= TeskFieldRecordSize, "a field record outgrows its table slot");
static_assert(TeskFormRecordSize % alignof(TeskFormRecord) == 0, "form slots keep their records aligned");
static_assert(TeskFieldRecordSize % alignof(TeskFieldRecord) == 0, "field slots keep their records aligned");

// The form and field tables of a window: growth, lookup, release, and the
// form and field queries of the window-state exports.
class TeskFormTables
{
public:
    static constexpr int Growth = 50;
    static constexpr int FirstOptionCapacity = 50;

    static TeskFormRecord* Form(TeskContext* context, int index);
    static TeskFieldRecord* Field(TeskContext* context, int index);

    // Appends a zeroed form or field record; its index, -1 when the table
    // cannot grow (reported by the memory routines).
    static int AppendForm(TeskContext* context);
    static int AppendField(TeskContext* context);

    // A copy of text in the library's memory; null for null.
    static char* CopyText(const char* text);
    // Replaces *slot by a copy of text (freeing the old one); false when out of memory.
    static bool SetText(char*& slot, const char* text);

    // Appends an option to a select field; null when it cannot grow.
    static TeskOptionRecord* AppendOption(TeskFieldRecord* field);

    // The field whose control id is `controlId`, -1 for none.
    static int FindFieldByControl(const TeskContext* context, int controlId);

    // Frees every text, textarea text and option table the records own and
    // empties the tables (the tables stay).
    static void FreeRecords(TeskContext* context);

    // The text of the field's control (its window text), or the field's own
    // value when it has no control.
    static QByteArray ControlText(TeskContext* context, const TeskFieldRecord* field);
    static KilnerWnd ControlWindow(TeskContext* context, const TeskFieldRecord* field);

    // Form and field queries (exports TeskGetCurForm, TeskGetFormInfo, TeskGetFieldData).
    static int CurrentForm(TeskContext* context, int* formCount);
    static int FormInfo(TeskContext* context, int form, char* action, int actionSize, char* method);
    static int FieldData(TeskContext* context, int form, int number, char* name, int nameSize, int* checked,
                         char* value, int valueSize);
};
