#pragma once

#include "Foundation/Events/ZEventArgs.h"

#include <cstdint>

namespace ZData {

// The independent variable of a measurement changed: the old and the new
// value type, as the measurement's GetValueType answers (1 time, 2 row
// index, 6 wavelength).
class ZIndependentVariableTypeChangedEventArgs : public ZEventArgs
{
public:
    ZIndependentVariableTypeChangedEventArgs(int32_t oldType, int32_t newType)
        : m_oldType(oldType), m_newType(newType)
    {
    }
    int32_t GetOldType() const { return m_oldType; }
    int32_t GetNewType() const { return m_newType; }

private:
    int32_t m_oldType;
    int32_t m_newType;
};

} // namespace ZData
