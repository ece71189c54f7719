#pragma once

// One point of a calculated column as the evaluator and the transforms pass it
// around: the independent value x and the value y. It belongs to the
// calculation contract, so that the workers of the data sources and the
// calculator that fills it see the same type.

#include "DataStore/Values/ZDataValue.h"

struct CalcPoint
{
    ZDataValue x;
    ZDataValue y;
};
