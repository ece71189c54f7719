#pragma once

#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Events/ZEventArgs.h"

namespace ZData {

// The value of a single-value source (a constant, an immediate calculation)
// changed: copies of the old and the new value, both in the source's base
// unit.
class ZSingleValueChangedEventArgs : public ZEventArgs
{
public:
    ZSingleValueChangedEventArgs(const ZDataValue& oldValue, const ZDataValue& newValue)
        : m_oldValue(oldValue), m_newValue(newValue)
    {
    }
    const ZDataValue& GetOldValue() const { return m_oldValue; }
    const ZDataValue& GetNewValue() const { return m_newValue; }

private:
    ZDataValue m_oldValue;
    ZDataValue m_newValue;
};

} // namespace ZData
