#pragma once

#include "IKilnerCommands.h"
#include "ZKilnerModelCore.h"

// The editing commands of the in-memory editor: each operation of the command
// interface recorded and run by the window's editing operations
// (ZKilnerEditingOps).
class ZKilnerModelCommands : public virtual IKilnerCommands
{
public:
    // The windows and call record of `core` and the collaborators named;
    // all outlive this.
    explicit ZKilnerModelCommands(ZKilnerModelCore& core);
    ZKilnerModelCommands(const ZKilnerModelCommands&) = delete;
    ZKilnerModelCommands& operator=(const ZKilnerModelCommands&) = delete;

    int KilnerBeginCharEdit(KilnerWnd wnd) override;
    int KilnerRunCommand(KilnerWnd wnd, int command) override;
    int KilnerSetParaAlignment(KilnerWnd wnd, int alignment, int set, int repaint) override;
    int KilnerSetCharStyle(KilnerWnd wnd, int style, int set, int repaint) override;
    int KilnerIsCommandGrayed(KilnerWnd wnd, int command) override;
    int KilnerGetCommandCheck(KilnerWnd wnd, int command) override;
    int KilnerEditorOp40(KilnerWnd wnd, int value) override;
    int KilnerEditorOp71(KilnerWnd wnd, int value, int value2, int repaint) override;

private:
    ZKilnerModelCore& m_core;
};
