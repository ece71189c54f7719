#pragma once

// What an entry point of the evaluator answers: the status of the evaluation
// (CalcEvalStatus), the independent value x and the value y.

#include "DataStore/Values/ZDataValue.h"

struct ZCalcEvalResult
{
    int status = 0;
    ZDataValue x;
    ZDataValue y;
};
