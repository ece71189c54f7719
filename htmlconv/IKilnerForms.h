#pragma once

#include "KilnerEditorTypes.h"

// The part of the editor control (IKilnerEditor) that covers forms: field
// controls as objects of the text, their positions, items and state, and the
// script control that runs their handlers.
class IKilnerForms
{
public:
    virtual ~IKilnerForms() = default;

    // A child control of class "Edit", "Button", "ComboBox" or "ListBox"
    // with its style, size in twips and control id, shown as an object of
    // the text; answers the object's id, 0 when refused.
    virtual int KilnerInsertControl(KilnerWnd wnd, const char* className, int style, int width, int height,
                                    int visible, int controlId, int reserved) = 0;
    // Places an object's character at a position (line * 65536 + column).
    virtual int KilnerInsertObject(KilnerWnd wnd, int object, int position) = 0;
    // The position (line * 65536 + column) of a control's object character, -1 when not found.
    virtual int KilnerFindControlPos(KilnerWnd wnd, int controlId) = 0;
    // The object of a control id, -1 for none.
    virtual int KilnerFindControlObject(KilnerWnd wnd, int controlId) = 0;
    // An embedded control's name (TeskNameSize bytes), type (2 text, 3 check
    // box, 4 drop-down list) and state; 0 for an unknown object.
    virtual int KilnerGetControlInfo(KilnerWnd wnd, int object, char* name, int* type, int* state) = 0;
    // A drop-down control's items, each followed by "|", into text (size
    // bytes); answers the selected index.
    virtual int KilnerGetControlItems(KilnerWnd wnd, int object, char* text, int size) = 0;
    // The control id behind an object's font id, negative for none.
    virtual int KilnerGetFontControl(KilnerWnd wnd, int font) = 0;
    // The script control: made by name, its properties as text, its
    // automation object, and calls on that object or on objects it answers.
    // kind 0 calls a method with one text argument, 2 reads a property.
    // Result types: 2 integer, 3 text, 9 object (in the integer), 11 Boolean.
    virtual int KilnerCreateControl(KilnerWnd wnd, const char* name, int reserved) = 0;
    virtual int KilnerControlProperty(KilnerWnd wnd, int control, const char* name, int set, char* value,
                                      int size) = 0;
    virtual void* KilnerGetControlObject(KilnerWnd wnd, int control, int reserved) = 0;
    virtual int KilnerObjectCall(KilnerWnd wnd, void* object, const char* name, int kind,
                                 const char* argument, int* resultType, std::intptr_t* integer, char* text,
                                 int size) = 0;
    virtual int KilnerReleaseScriptObject(KilnerWnd wnd, void* object) = 0;
};
