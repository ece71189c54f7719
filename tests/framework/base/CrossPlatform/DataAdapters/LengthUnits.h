#pragma once

#include "DataStore/Values/ZUnitType.h"

// The unit codes of metres and feet, between which the unit conversion tests
// convert.
constexpr ZData::UnitType kMetres = 1280;
constexpr ZData::UnitType kFeet = 1284;
