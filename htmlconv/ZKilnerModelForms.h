#pragma once

#include "IKilnerForms.h"
#include "ZKilnerModelCore.h"

class IKilnerWindows;
class ZKilnerFormControls;
class ZKilnerScriptControl;

// The forms of the in-memory editor's documents: each operation of the form
// interface recorded and run on the field controls (ZKilnerFormControls) and
// the script control (ZKilnerScriptControl).
class ZKilnerModelForms : public virtual IKilnerForms
{
public:
    // The windows and call record of `core` and the collaborators named;
    // all outlive this.
    ZKilnerModelForms(ZKilnerModelCore& core, ZKilnerFormControls& formControls,
                      ZKilnerScriptControl& scripts, IKilnerWindows& windows);
    ZKilnerModelForms(const ZKilnerModelForms&) = delete;
    ZKilnerModelForms& operator=(const ZKilnerModelForms&) = delete;

    int KilnerInsertControl(KilnerWnd wnd, const char* className, int style, int width, int height,
                            int visible, int controlId, int reserved) override;
    int KilnerInsertObject(KilnerWnd wnd, int object, int position) override;
    int KilnerFindControlPos(KilnerWnd wnd, int controlId) override;
    int KilnerFindControlObject(KilnerWnd wnd, int controlId) override;
    int KilnerGetControlInfo(KilnerWnd wnd, int object, char* name, int* type, int* state) override;
    int KilnerGetControlItems(KilnerWnd wnd, int object, char* text, int size) override;
    int KilnerGetFontControl(KilnerWnd wnd, int font) override;
    int KilnerCreateControl(KilnerWnd wnd, const char* name, int reserved) override;
    int KilnerControlProperty(KilnerWnd wnd, int control, const char* name, int set, char* value,
                              int size) override;
    void* KilnerGetControlObject(KilnerWnd wnd, int control, int reserved) override;
    int KilnerObjectCall(KilnerWnd wnd, void* object, const char* name, int kind, const char* argument,
                         int* resultType, std::intptr_t* integer, char* text, int size) override;
    int KilnerReleaseScriptObject(KilnerWnd wnd, void* object) override;

private:
    ZKilnerModelCore& m_core;
    ZKilnerFormControls& m_formControls;
    ZKilnerScriptControl& m_scripts;
    // The child controls a view is told of.
    IKilnerWindows& m_windows;
};
