/*
 * Runs form operations on an editor window by passing them to two collaborators: field controls go
 * to m_formControls, script controls and their objects to m_scripts. Operations that insert
 * something or touch a script control enter the core's call record before any check, so refused
 * calls show up there too; the five field control queries leave no entry here. Pictures are the
 * exception to the split: they go straight into the document through the editing operations.
 */
#include "ZKilnerModelForms.h"

#include "IKilnerControlView.h"
#include "IKilnerWindows.h"
#include "ZKilnerFormControls.h"
#include "ZKilnerModelWindow.h"
#include "ZKilnerScriptControl.h"

ZKilnerModelForms::ZKilnerModelForms(ZKilnerModelCore& core, ZKilnerFormControls& formControls,
                                     ZKilnerScriptControl& scripts, IKilnerWindows& windows)
    : m_core(core), m_formControls(formControls), m_scripts(scripts), m_windows(windows)
{
}

int ZKilnerModelForms::KilnerInsertControl(KilnerWnd wnd, const char* className, int style, int width,
                                           int height, int visible, int controlId, int reserved)
{
    m_core.Record("KilnerInsertControl", wnd, {style, width, height, visible, controlId, reserved},
                  className);
    const int object = m_formControls.InsertControl(wnd, className, style, width, height, controlId);
    // The view is told only after a nonzero object came back, because the child control is looked
    // up by controlId and has to exist by then.
    if (object && m_core.ControlView())
        m_core.ControlView()->ControlChanged(m_windows.GetDlgItem(wnd, controlId));
    return object;
}

int ZKilnerModelForms::KilnerInsertObject(KilnerWnd wnd, int object, int position)
{
    m_core.Record("KilnerInsertObject", wnd, {object, position});
    // A picture of the document goes in as a picture character; anything
    // else is a form's control object.
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    // Pictures and controls arrive through the same `object` number; the picture test comes first,
    // so a number that names a picture never reaches the field controls.
    if (w && !w->structure.Picture(object).isNull()) {
        ZKilnerEditingOps ops = ZKilnerModelCore::Ops(*w);
        // The high and low 16 bits of `position` become the two caret coordinates: 0x00030005
        // gives 3 and 5. InsertObject takes no position, so the caret must be placed first; if
        // that fails, nothing is inserted and 0 is returned.
        return ops.SetCaretPos(position >> 16, position & 0xFFFF, 0) && ops.InsertObject(object, 0) ? 1 : 0;
    }
    return m_formControls.InsertObject(wnd, object, position);
}

int ZKilnerModelForms::KilnerFindControlPos(KilnerWnd wnd, int controlId)
{
    return m_formControls.FindControlPos(wnd, controlId);
}

int ZKilnerModelForms::KilnerFindControlObject(KilnerWnd wnd, int controlId)
{
    return m_formControls.FindControlObject(wnd, controlId);
}

int ZKilnerModelForms::KilnerGetControlInfo(KilnerWnd wnd, int object, char* name, int* type, int* state)
{
    return m_formControls.GetControlInfo(wnd, object, name, type, state);
}

int ZKilnerModelForms::KilnerGetControlItems(KilnerWnd wnd, int object, char* text, int size)
{
    return m_formControls.GetControlItems(wnd, object, text, size);
}

int ZKilnerModelForms::KilnerGetFontControl(KilnerWnd wnd, int font)
{
    return m_formControls.GetFontControl(wnd, font);
}

int ZKilnerModelForms::KilnerCreateControl(KilnerWnd wnd, const char* name, int)
{
    m_core.Record("KilnerCreateControl", wnd, {}, name ? name : "");
    // A null name is recorded as empty text but handed on as null.
    return m_core.FindEditor(wnd) ? m_scripts.Create(wnd, name) : 0;
}

int ZKilnerModelForms::KilnerControlProperty(KilnerWnd wnd, int control, const char* name, int set,
                                             char* value, int size)
{
    m_core.Record("KilnerControlProperty", wnd, {control, set}, name ? name : "");
    // `wnd` serves the record only; the control is found by its number alone.
    return m_scripts.Property(control, name, set, value, size);
}

void* ZKilnerModelForms::KilnerGetControlObject(KilnerWnd wnd, int control, int)
{
    m_core.Record("KilnerGetControlObject", wnd, {control});
    return m_scripts.Object(control);
}

int ZKilnerModelForms::KilnerObjectCall(KilnerWnd wnd, void* object, const char* name, int kind,
                                        const char* argument, int* resultType, std::intptr_t* integer,
                                        char* text, int size)
{
    // Name and argument are joined by a colon in the record, and a null counts as empty: a null
    // name with argument "x" is recorded as ":x".
    m_core.Record("KilnerObjectCall", wnd, {kind},
                  QByteArray(name ? name : "") + ":" + (argument ? argument : ""));
    return m_scripts.Call(object, name, kind, argument, resultType, integer, text, size);
}

int ZKilnerModelForms::KilnerReleaseScriptObject(KilnerWnd wnd, void* object)
{
    m_core.Record("KilnerReleaseScriptObject", wnd, {});
    return m_scripts.Release(object);
}
