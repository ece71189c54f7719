#pragma once

#include "Foundation/Events/ZEventArgs.h"

#include <QUuid>

namespace ZData {

// A parameter definition was added to a run-parameter group.
class ZDataGroupParameterEventArgs : public ZEventArgs
{
public:
    ZDataGroupParameterEventArgs(qint32 groupId, const QUuid& parameterId)
        : m_groupId(groupId), m_parameterId(parameterId)
    {
    }

    qint32 GetGroupId() const { return m_groupId; }
    QUuid GetParameterId() const { return m_parameterId; }

private:
    qint32 m_groupId;
    QUuid m_parameterId;
};

} // namespace ZData
