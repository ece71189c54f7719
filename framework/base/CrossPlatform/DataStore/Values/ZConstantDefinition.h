#pragma once

#include "DataStore/Values/ZDataValue.h"

#include <QString>

namespace ZData {

// A predefined experimental constant (g, the speed of sound, ...) that every
// experiment holds. Unit code 0x8000 means the unit is given by name.
struct ZConstantDefinition
{
    static constexpr int UnitByName = 0x8000;

    int id = 0;
    QString name;
    QString symbol;
    ZDataValue value;
    int unitCode = 0;
    int genericType = 0;
    QString unitName;
};

} // namespace ZData
