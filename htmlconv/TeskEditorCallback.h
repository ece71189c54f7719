#pragma once

#include "IKilnerEditor.h"

#include <cstdint>

struct TeskContext;
struct TeskFieldRecord;

// What the library does with the editor's notifications: a clicked link
// becomes a jump (inside the document, to another document, or an image
// field's submission), a closing window releases its context, focus and
// size changes of a frameset are followed, the form controls' commands run
// their scripts and radio groups, and every other notification goes to the
// host. Also the key handling of every field control (SubclassEdit) and the
// navigation a script asked for (CheckScriptResult).
class TeskEditorCallback
{
public:
    // Notifications of the editor and messages to the host.
    static constexpr unsigned LinkClicked = 2726;
    static constexpr unsigned WindowClosing = 2724;
    static constexpr unsigned FrameFocus = 2732;
    static constexpr unsigned Resized = 2734;
    static constexpr unsigned Ignored = 2735;
    static constexpr unsigned LoadUrl = 3275;
    static constexpr unsigned SubmitFormMessage = 3277;
    static constexpr unsigned JumpRequested = 3281;
    static constexpr unsigned JumpInside = 3283;
    // Commands a field control sends itself through the callback.
    static constexpr int EnterCommand = 1000;
    static constexpr int SpaceCommand = 1002;
    static constexpr int PressCommand = 1003;
    // The stock brush the buttons are painted with.
    static constexpr std::intptr_t LightGreyBrush = 1;
    // Option bit of the context: clicked links keep their percent escapes.
    static constexpr int KeepPercentEscapes = 0x400000;

    static std::intptr_t Callback(KilnerWnd wnd, unsigned message, std::uintptr_t wparam,
                                  std::intptr_t lparam);
    static std::intptr_t SubclassEdit(KilnerWnd control, unsigned message, std::uintptr_t wparam,
                                      std::intptr_t lparam);
    static int CheckScriptResult(KilnerWnd wnd);

    static int JumpToLink(TeskContext* context, const char* link, const char* target);
    static int SubmitForm(TeskContext* context, int form);
    // Takes the keys of a field's control, keeping its own procedure.
    static void SubclassField(TeskContext* context, TeskFieldRecord* field);

private:
    static std::intptr_t LinkClick(TeskContext* context, std::intptr_t lparam);
    static std::intptr_t FieldCommand(TeskContext* context, std::uintptr_t wparam, std::intptr_t lparam);
    static std::intptr_t FrameFocusChange(TeskContext* context, KilnerWnd wnd, std::uintptr_t wparam,
                                          std::intptr_t lparam);
    static int TabToField(TeskContext* context, int from, bool backwards);
    // A jump to another document: posted to the host with its own copy of the URL.
    static std::intptr_t PostUrl(TeskContext* context, unsigned message, std::uintptr_t wparam,
                                 const char* url);
};
