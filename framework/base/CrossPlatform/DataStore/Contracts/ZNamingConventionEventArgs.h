#pragma once

#include "Foundation/Events/ZEventArgs.h"

#include <cstdint>

namespace ZData {

// A data source's naming convention changed; the new value comes first.
class ZNamingConventionEventArgs : public ZEventArgs
{
public:
    ZNamingConventionEventArgs(int32_t newConvention, int32_t oldConvention)
        : m_newConvention(newConvention), m_oldConvention(oldConvention)
    {
    }
    int32_t GetNewConvention() const { return m_newConvention; }
    int32_t GetOldConvention() const { return m_oldConvention; }

private:
    int32_t m_newConvention;
    int32_t m_oldConvention;
};

} // namespace ZData
