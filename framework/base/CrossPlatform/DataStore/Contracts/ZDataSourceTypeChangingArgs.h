#pragma once

#include "DataStore/Values/ZDataToken.h"
#include "Foundation/Events/ZEventArgs.h"

#include <cstdint>

namespace ZData {

// A source is about to be replaced by a source of another type: the token
// of the source that takes its place (its EUID and the data set to read
// there) and the new type code. With undo set the replacement of an earlier
// change is being undone, and the token names the source coming back.
class ZDataSourceTypeChangingArgs : public ZEventArgs
{
public:
    ZDataSourceTypeChangingArgs(const ZDataToken& otherSource, int32_t newType, bool undo = false)
        : m_otherSource(otherSource), m_newType(newType), m_undo(undo)
    {
    }
    const ZDataToken& GetOtherSource() const { return m_otherSource; }
    int32_t GetNewType() const { return m_newType; }
    bool IsUndo() const { return m_undo; }

private:
    ZDataToken m_otherSource;
    int32_t m_newType;
    bool m_undo;
};

} // namespace ZData
