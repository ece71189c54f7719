#pragma once

#include "DataStore/Values/ZUnitType.h"
#include "Foundation/Events/ZEventArgs.h"

#include <cstdint>

namespace ZData {

// A data source's base unit or its default (shown) unit changed. The flag is
// handed through from the caller of the change; 0 when the source itself
// caused it.
class ZUnitChangedEventArgs : public ZEventArgs
{
public:
    ZUnitChangedEventArgs(UnitType oldUnit, UnitType newUnit, int32_t flag)
        : m_oldUnit(oldUnit), m_newUnit(newUnit), m_flag(flag)
    {
    }
    UnitType GetOldUnit() const { return m_oldUnit; }
    UnitType GetNewUnit() const { return m_newUnit; }
    int32_t GetFlag() const { return m_flag; }

private:
    UnitType m_oldUnit;
    UnitType m_newUnit;
    int32_t m_flag;
};

} // namespace ZData
