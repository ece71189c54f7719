#pragma once

// An expression changed. Kinds: 0 the expression object was replaced, 1 the
// cached texts were dropped, 2 the references to a symbol were marked, 3 a
// change notice from the scope, 4 the options changed (flag: the constant
// value changed with them).

#include "Foundation/Events/ZEventArgs.h"

class ZExpressionChangedEventArgs : public ZEventArgs
{
public:
    enum Kind : int
    {
        Replaced = 0,
        TextsDropped = 1,
        SymbolMarked = 2,
        ScopeNotice = 3,
        OptionsChanged = 4
    };

    ZExpressionChangedEventArgs(int kind, bool flag, bool userAction)
        : m_kind(kind), m_flag(flag), m_userAction(userAction)
    {
    }
    int GetKind() const { return m_kind; }
    bool GetFlag() const { return m_flag; }
    bool IsUserAction() const { return m_userAction; }

private:
    int m_kind;
    bool m_flag;
    bool m_userAction;
};
