#pragma once

#include "Foundation/Events/ZEventArgs.h"

#include <QDateTime>
#include <cstdint>

namespace Zuzer {

// A downloaded run's samples are about to be delivered. option is the second
// answer of the query that began the download (0 or 1).
class StartLoggedDataRunArgs : public ZEventArgs
{
public:
    StartLoggedDataRunArgs(const QDateTime& startTime, const QDateTime& endTime, int32_t option)
        : m_startTime(startTime), m_endTime(endTime), m_option(option)
    {
    }

    QDateTime GetStartTime() const { return m_startTime; }
    QDateTime GetEndTime() const { return m_endTime; }
    int32_t GetOption() const { return m_option; }

private:
    QDateTime m_startTime;
    QDateTime m_endTime;
    int32_t m_option;
};

} // namespace Zuzer
