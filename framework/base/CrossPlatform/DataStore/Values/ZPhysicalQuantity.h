#pragma once

#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZUnitType.h"
#include "Foundation/Xml/ISavable.h"

#include <QString>

// A sample value with a unit code and a valid flag: the base of durations and
// sampling rates. Saves its value's "Value" and "Attribute" and its "Units".
class ZPhysicalQuantity : public ZDataValue, public ISavable
{
public:
    ZPhysicalQuantity() = default;
    ZPhysicalQuantity(const ZDataValue& value, ZData::UnitType unit) : ZDataValue(value), m_unit(unit) {}
    ZPhysicalQuantity(double value, ZData::UnitType unit) : ZDataValue(value), m_unit(unit) {}
    ZPhysicalQuantity(int value, ZData::UnitType unit) : ZDataValue(static_cast<double>(value)), m_unit(unit)
    {
    }
    ZPhysicalQuantity(const ZPhysicalQuantity&) = default;
    ZPhysicalQuantity& operator=(const ZPhysicalQuantity&) = default;
    ~ZPhysicalQuantity() override = default;

    void Save(QDomElement& element) override;
    // Reads "Value", "Attribute" and "Units" (missing: 0); the valid flag stays.
    void Load(const QDomElement& element) override;
    // The number with six decimals, a blank and the unit's English name.
    virtual QString ToString() const;
    // "{Value: %1, Units: %2}".
    virtual QString DebugText() const;

    ZData::UnitType GetUnit() const { return m_unit; }
    void SetUnit(ZData::UnitType unit) { m_unit = unit; }
    // A real number (not NaN, not empty or imaginary, no non-real mark) and valid.
    bool IsValid() const { return IsRealNumber() && m_valid; }
    void SetValid(bool valid) { m_valid = valid; }

private:
    ZData::UnitType m_unit = 0;
    bool m_valid = true;
};
