#pragma once

#include "HtmlWriteState.h"

struct TeskContext;
struct TeskFieldRecord;

// Forms out as XHTML: the form start tag of a form paragraph, and each
// field as input, textarea or select with the live state of its control
// (its text, check state and selection), so the output shows what the user
// entered. The writer's character walk calls WriteFormField for a control's
// object character and WriteFormStart where a form paragraph begins. Texts
// of the document (values, option texts, a textarea's text) are escaped.
// Each answers 1, or 0 when a write failed.
class TeskFormWriter
{
public:
    // Paragraph kind bit of the paragraphs of a form.
    static constexpr int FormParagraphFlag = 0x1000;
    static constexpr int NamedControlFirst = 5000;
    static constexpr int NamedControlLast = 9998;

    // The field with this control id (or, byIndex, at this index); -1 when
    // the id belongs to no field and no embedded control.
    static int WriteFormField(TeskContext* context, HtmlWriteState& state, int idOrIndex, bool byIndex);
    // The hidden fields of a form, by index: they have no control and so no
    // character in the text; the walk writes them before the form's end tag.
    static int WriteHiddenFields(TeskContext* context, HtmlWriteState& state, int form);
    static int WriteTextArea(TeskContext* context, HtmlWriteState& state, const TeskFieldRecord& field);
    static int WriteSelectField(TeskContext* context, HtmlWriteState& state, const TeskFieldRecord& field);
    static int WriteChoiceAttrs(TeskContext* context, HtmlWriteState& state, const TeskFieldRecord& field,
                                const char* type);
    static int WriteTextAttrs(TeskContext* context, HtmlWriteState& state, const TeskFieldRecord& field,
                              const char* type);
    // A drop-down control that is no field of the tables.
    static int WriteControlSelect(TeskContext* context, HtmlWriteState& state, int object, const char* name);
    // The form start tag of the form paragraph at `line`; *form gets its
    // index (left alone when the paragraph names no form of the table).
    static int WriteFormStart(TeskContext* context, HtmlWriteState& state, int line, int* form, int auxId);
    // The field of the first control in the form block around `line`, -1 for none.
    static int FindFieldAtLine(TeskContext* context, int line);

private:
    // Document text: "&", "<" and ">" as references, every other byte as it is.
    static int PutEscapedText(TeskContext* context, HtmlWriteState& state, const char* text);
};
