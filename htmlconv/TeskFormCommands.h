#pragma once

#include "IKilnerEditor.h"

class QByteArray;
class TeskInsertPlace;
struct TeskContext;
struct TeskFieldRecord;

// Forms in the editor: marking the paragraphs of the caret or selection as
// paragraphs of a form (flag 0x1000, shaded unless the window says not to),
// the forms' methods and actions, the fields inserted at the caret as live
// controls, and the options of selection lists.
class TeskFormCommands
{
public:
    static constexpr int InFormFlag = 0x1000;
    static constexpr int FormShading = 5000;
    static constexpr int NoFormShadingFlag = 0x20;
    static constexpr int ImageFieldType = 8;
    static constexpr int FormStructureCode = 13;
    static constexpr int MemoryCode = 1;
    // No more forms than this are made by the form commands.
    static constexpr int MaxForms = 100;
    static constexpr int MaxSelectRows = 20;

    static int SetForm(TeskContext* context, KilnerWnd wnd, int on, int repaint);
    // 1 when the caret is in a form paragraph, not on a rule, a hyperlink or
    // hidden text. With message, a caret outside a form is reported and a
    // hyperlink or hidden text beeps. A window without forms gets form 0
    // (GET, action "empty") first.
    static int CheckInForm(TeskContext* context, KilnerWnd wnd, bool withMessage);
    // A new field record of `type` in the caret's form (the form of the
    // block's first field, 0 without one) with the next control id; its
    // index, -1 when out of memory (reported).
    static int NewFormField(TeskContext* context, KilnerWnd wnd, int type);

    // The form of the caret's form block becomes `form` (negative: chosen
    // in a dialog). 1; 0 when refused or cancelled.
    static int SetFormId(TeskContext* context, KilnerWnd wnd, int form);
    // Writes a form's method (1 POST, anything else GET) and action, of a
    // new form or of form `index`, or as chosen in the dialogs. The form's
    // index; -1 when refused or cancelled.
    static int EditFormId(TeskContext* context, KilnerWnd wnd, int isNew, int index, int method,
                          const char* action, int useDialog);

    // Fields at the caret, or at the place of the text an insert option
    // made by TeskInsertPlace::At names; an empty name asks with the field's
    // dialog. The new field's control id; 0 when refused, cancelled or failed.
    static int InsertTextField(TeskContext* context, KilnerWnd wnd, const char* name, int type, int columns,
                               int maxLength, int rows, const char* value, int option);
    static int InsertButtonField(TeskContext* context, KilnerWnd wnd, const char* name, int type, int checked,
                                 const char* caption, int option);
    static int InsertSelectField(TeskContext* context, KilnerWnd wnd, const char* name, int multiple,
                                 int rows, int option);

    // Options of the selection list with `controlId` (negative: the field
    // at the caret). An empty text asks with a dialog. 1; 0 when refused.
    static int AddSelectionItem(TeskContext* context, KilnerWnd wnd, int controlId, const char* text,
                                const char* value, int selected, int insert);
    static int DelSelectionItem(TeskContext* context, KilnerWnd wnd, int controlId);

    // The selection list with `controlId` (negative: the field at the
    // caret); null when there is none.
    static TeskFieldRecord* SelectionField(TeskContext* context, KilnerWnd wnd, int controlId);

private:
    // The insert commands' check: the place is one in the text, in a form.
    static bool FieldMayGo(TeskContext* context, KilnerWnd wnd, const TeskInsertPlace& place);
    // NewFormField with its name and, when not empty, its value; -1 when
    // any of them fails (nothing stays behind).
    static int NewNamedField(TeskContext* context, KilnerWnd wnd, int type, const QByteArray& name,
                             const char* value = nullptr);
    // Puts field `index` in the text at the caret, which then stays at the
    // place; its control id, 0 (the field taken back) when it cannot go in.
    static int PlaceNewField(TeskContext* context, KilnerWnd wnd, int index, TeskInsertPlace& place);
    static void DropLastField(TeskContext* context, int index);
};
