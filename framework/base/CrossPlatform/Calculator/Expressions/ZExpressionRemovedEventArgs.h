#pragma once

// An expression left its line: the EUID of its result source before, the
// number of the scope it lived in.

#include "Foundation/Events/ZEventArgs.h"

#include <QUuid>

class ZExpressionRemovedEventArgs : public ZEventArgs
{
public:
    ZExpressionRemovedEventArgs(const QUuid& resultEuid, int scope, bool userAction)
        : m_resultEuid(resultEuid), m_scope(scope), m_userAction(userAction)
    {
    }
    QUuid GetResultEUID() const { return m_resultEuid; }
    int GetScope() const { return m_scope; }
    bool IsUserAction() const { return m_userAction; }

private:
    QUuid m_resultEuid;
    int m_scope;
    bool m_userAction;
};
