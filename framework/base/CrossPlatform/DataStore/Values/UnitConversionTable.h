#pragma once

#include "DataStore/Values/ZPhysicalQuantity.h"

#include <cstddef>

namespace ZData {

// One entry of a fixed conversion table: from one unit to another by a
// function of the value in the first unit.
struct UnitConversionEntry
{
    UnitType from;
    UnitType to;
    double (*convert)(double);
};

// Converts the quantity to the unit through the table entry for (its unit,
// unit): the quantity becomes a real value of the result, in that unit, valid.
// False, and the quantity unchanged, when the table has no such entry.
template <std::size_t N>
bool ConvertThroughTable(const UnitConversionEntry (&table)[N], ZPhysicalQuantity& quantity, UnitType unit)
{
    for (const UnitConversionEntry& entry : table) {
        if (entry.from != quantity.GetUnit() || entry.to != unit)
            continue;
        const double result = entry.convert(quantity.ToDouble());
        static_cast<ZDataValue&>(quantity) = ZDataValue(result);
        quantity.SetUnit(unit);
        quantity.SetValid(true);
        return true;
    }
    return false;
}

} // namespace ZData
