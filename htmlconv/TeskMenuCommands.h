#pragma once

#include "IKilnerEditor.h"

struct TeskContext;

// The library's command ids 12097-12179 for a host's menus and tool bars:
// what each command runs, and whether its item is enabled and checked.
class TeskMenuCommands
{
public:
    static constexpr int FirstCommand = 12097;
    static constexpr int LastCommand = 12179;
    static constexpr int AskNoViewerPromptFlag = 0x40;

    // 1 when a command ran; 0 for an id outside the range, 12120 and 12179.
    static int Command(TeskContext* context, KilnerWnd wnd, int id);
    static int MenuEnable(TeskContext* context, KilnerWnd wnd, int id);
    static int MenuSelect(TeskContext* context, KilnerWnd wnd, int id);

    // A host may put its own operation behind a command id; it runs in
    // place of the library's (saving, writing, new and open files run the
    // library's own file operations until then).
    using External = int (*)(KilnerWnd wnd, KilnerWnd rootWnd);
    static void SetExternal(int id, External run);

private:
    static int Reformat(KilnerWnd wnd);
};
