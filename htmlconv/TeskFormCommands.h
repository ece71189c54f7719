#pragma once

#include "IKilnerEditor.h"

struct TeskContext;

// Form paragraphs: marking the paragraphs of the caret or selection as
// paragraphs of a form (flag 0x1000, shaded unless the window says not to),
// and the test whether the caret may receive a form field.
class TeskFormCommands
{
public:
    static constexpr int InFormFlag = 0x1000;
    static constexpr int FormShading = 5000;
    static constexpr int NoFormShadingFlag = 0x20;
    static constexpr int ImageFieldType = 8;
    static constexpr int FormStructureCode = 13;

    static int SetForm(TeskContext* context, KilnerWnd wnd, int on, int repaint);
    // 1 when the caret is in a form paragraph, not on a rule, a hyperlink or
    // hidden text. With message, a caret outside a form is reported and a
    // hyperlink or hidden text beeps.
    static int CheckInForm(TeskContext* context, KilnerWnd wnd, bool withMessage);
    // A new field record of the caret's form; its index, -1 when none could
    // be made. Field records are kept by the form tables, which are not
    // built here: until they are, no field can be made.
    static int NewFormField(TeskContext* context, KilnerWnd wnd, int type);
};
