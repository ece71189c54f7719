#pragma once

#include <QByteArray>

struct HtmlData;
struct HtmlGroup;
struct TeskContext;
struct TeskFieldRecord;

// Form fields as child controls of the editor window: the window class,
// style and size of each field type, the control's first value or state,
// the radio groups, and the library's key handling on every control.
class TeskFormControls
{
public:
    // The control a field is shown as.
    struct ControlLayout
    {
        const char* className = nullptr; // null: the field has no control
        int style = 0;
        int width = 0;  // pixels
        int height = 0; // pixels
    };

    // The sizes a field's element asks for, in pixels (0: none): from its
    // style attribute, and from the style sheet's rules for its class.
    struct AskedSize
    {
        int styleWidth = 0;
        int styleHeight = 0;
        int classWidth = 0;
        int classHeight = 0;
    };

    // The control of a field in a window whose fixed font is cw × ch pixels.
    // Text lines and text areas take the asked sizes: a style size above 0
    // wins over a class size, which wins over the size the field's
    // characters give. paraFlags: 1 centred, 2 right-aligned.
    static ControlLayout ControlFor(const TeskFieldRecord& field, int cw, int ch, const AskedSize& asked,
                                    int paraFlags);

    // Places the current field of the read: creates its control and puts
    // the object in the text (as an object character appended, or with
    // insertAsText false at `position`). 1 on success or when the field
    // needs no control; 0 when the control could not be made.
    static int PlaceFormControl(TeskContext* context, HtmlGroup& group, HtmlData* data, bool insertAsText,
                                int position);
    // Places field `index` outside a read (the field commands).
    static int PlaceField(TeskContext* context, int index, int position);

    // The control's first value or state from the field record. 1.
    static int SetFieldValue(TeskContext* context, TeskFieldRecord* field);
    // Unchecks the other radio buttons of the field's group (same form,
    // same name without regard to case), records and controls.
    static void UncheckRadioGroup(TeskContext* context, int index);

private:
    static int CreateControl(TeskContext* context, int index, const AskedSize& asked, int paraFlags);
};
