/*
 * Answers the editing commands by recording the call first and then looking up the window, so a
 * call on an unknown handle is in the log too and answers 0. Some operations reach the window's
 * editing state or its editing operations; the others change nothing and answer 1 for an editor
 * window.
 */
#include "ZKilnerModelCommands.h"

#include "ZKilnerModelWindow.h"

ZKilnerModelCommands::ZKilnerModelCommands(ZKilnerModelCore& core) : m_core(core) {}

int ZKilnerModelCommands::KilnerBeginCharEdit(KilnerWnd wnd)
{
    m_core.Record("KilnerBeginCharEdit", wnd, {});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    if (w)
        w->editing.CountCharEdit();
    return w ? 1 : 0;
}

int ZKilnerModelCommands::KilnerRunCommand(KilnerWnd wnd, int command)
{
    m_core.Record("KilnerRunCommand", wnd, {command});
    // The command is only recorded; 1 says that the window is an editor, not that the command had
    // an effect.
    return m_core.FindEditor(wnd) ? 1 : 0;
}

int ZKilnerModelCommands::KilnerSetParaAlignment(KilnerWnd wnd, int alignment, int set, int repaint)
{
    m_core.Record("KilnerSetParaAlignment", wnd, {alignment, set, repaint});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    // The operations object is built over this window for the one call and not kept.
    return w ? ZKilnerModelCore::Ops(*w).SetParaAlignment(alignment, set, repaint) : 0;
}

int ZKilnerModelCommands::KilnerSetCharStyle(KilnerWnd wnd, int style, int set, int repaint)
{
    m_core.Record("KilnerSetCharStyle", wnd, {style, set, repaint});
    return m_core.FindEditor(wnd) ? 1 : 0;
}

int ZKilnerModelCommands::KilnerIsCommandGrayed(KilnerWnd wnd, int command)
{
    m_core.Record("KilnerIsCommandGrayed", wnd, {command});
    const ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    // The condition takes in the whole "and", so an unknown window answers 0, the same as a
    // command that is not grayed.
    return w && w->editing.IsGrayed(command) ? 1 : 0;
}

int ZKilnerModelCommands::KilnerGetCommandCheck(KilnerWnd wnd, int command)
{
    m_core.Record("KilnerGetCommandCheck", wnd, {command});
    const ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    return w ? w->editing.CommandCheck(command) : 0;
}

int ZKilnerModelCommands::KilnerEditorOp40(KilnerWnd wnd, int value)
{
    m_core.Record("KilnerEditorOp40", wnd, {value});
    return m_core.FindEditor(wnd) ? 1 : 0;
}

int ZKilnerModelCommands::KilnerEditorOp71(KilnerWnd wnd, int value, int value2, int repaint)
{
    m_core.Record("KilnerEditorOp71", wnd, {value, value2, repaint});
    return m_core.FindEditor(wnd) ? 1 : 0;
}
