/*
 * Hands receivers the value before and after the change, so they can compare the two without
 * asking the expression.
 */
#pragma once

// The constant result of an expression took a new value.

#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Events/ZEventArgs.h"

class ZImmediateCalculationValueChangedEventArgs : public ZEventArgs
{
public:
    ZImmediateCalculationValueChangedEventArgs(const ZDataValue& oldValue, const ZDataValue& newValue)
        : m_oldValue(oldValue), m_newValue(newValue)
    {
    }
    // The reference lasts only as long as this object; copy the value to keep it.
    const ZDataValue& GetOldValue() const { return m_oldValue; }
    const ZDataValue& GetNewValue() const { return m_newValue; }

private:
    ZDataValue m_oldValue;
    ZDataValue m_newValue;
};
