/*
 * Carries the EUIDs of the replaced and the replacing source as its own copies, so a handler can
 * read them without needing either source object.
 */
#pragma once

#include "Foundation/Events/ZEventArgs.h"

#include <QUuid>

namespace ZData {

// One data source took the place of another.
class ZDataSourceReplacedEventArgs : public ZEventArgs
{
public:
    ZDataSourceReplacedEventArgs(const QUuid& oldEuid, const QUuid& newEuid, bool flag)
        : m_oldEuid(oldEuid), m_newEuid(newEuid), m_flag(flag)
    {
    }
    QUuid GetOldEUID() const { return m_oldEuid; }
    QUuid GetNewEUID() const { return m_newEuid; }
    bool GetFlag() const { return m_flag; }

private:
    QUuid m_oldEuid;
    QUuid m_newEuid;
    bool m_flag;
};

} // namespace ZData
