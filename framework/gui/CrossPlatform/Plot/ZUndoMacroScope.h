#pragma once

#include "Plot/ZUndoStack.h"

#include <QString>

// Opens an undo macro on the process-wide stack for the length of a scope
// and closes it on every way out, so that a change that throws halfway
// never leaves the stack inside a macro. GUI thread only.
class ZUndoMacroScope
{
public:
    explicit ZUndoMacroScope(const QString& text) : m_stack(ZUndoStack::Instance())
    {
        m_stack->BeginMacro(text);
    }
    ~ZUndoMacroScope() { m_stack->EndMacro(); }
    ZUndoMacroScope(const ZUndoMacroScope&) = delete;
    ZUndoMacroScope& operator=(const ZUndoMacroScope&) = delete;

private:
    ZUndoStack* m_stack;
};
