#pragma once

#include "DataStore/Values/ZDataToken.h"
#include "Foundation/ZEventArgs.h"

#include <cstdint>

namespace ZData {

// A computed source is about to be replaced by a source of another type: the
// token of the source that takes its place and the new type code.
class ZDataSourceTypeChangingArgs : public ZEventArgs
{
public:
    ZDataSourceTypeChangingArgs(const ZDataToken& otherSource, int32_t newType)
        : m_otherSource(otherSource), m_newType(newType)
    {
    }
    const ZDataToken& GetOtherSource() const { return m_otherSource; }
    int32_t GetNewType() const { return m_newType; }

private:
    ZDataToken m_otherSource;
    int32_t m_newType;
};

} // namespace ZData
