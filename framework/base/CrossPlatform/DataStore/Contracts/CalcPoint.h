#pragma once

// One point of a calculated column as the evaluator and the transforms pass it
// around: the independent value x and the value y.

#include "DataStore/Values/ZDataValue.h"

struct CalcPoint
{
    ZDataValue x;
    ZDataValue y;
};
