#pragma once

// The result column of an expression moved to another data source
// (permanent: the scope asked for the move for good).

#include "Foundation/Events/ZEventArgs.h"

#include <QUuid>

class ZExpressionMorphedEventArgs : public ZEventArgs
{
public:
    ZExpressionMorphedEventArgs(bool permanent, const QUuid& oldEuid, const QUuid& newEuid)
        : m_permanent(permanent), m_oldEuid(oldEuid), m_newEuid(newEuid)
    {
    }
    bool IsPermanent() const { return m_permanent; }
    QUuid GetOldEUID() const { return m_oldEuid; }
    QUuid GetNewEUID() const { return m_newEuid; }

private:
    bool m_permanent;
    QUuid m_oldEuid;
    QUuid m_newEuid;
};
