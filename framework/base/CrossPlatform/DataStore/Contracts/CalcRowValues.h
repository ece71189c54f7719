#pragma once

// Where an evaluation of many rows writes its results as parallel arrays
// instead of one ZCalcEvalResult per row: for a caller that keeps only the
// values (a calculated column appending them to its data set). Per row the
// status (CalcEvalStatus), y's value and flags word, and x's when the caller
// gives arrays for them (both or neither). A row without point (status 1)
// holds an empty y; a row whose status ends the rows (2 or more) holds x and
// real 0 as y.

#include <QtGlobal>
#include <cstdint>

struct CalcRowValues
{
    quint8* status = nullptr;
    double* y = nullptr;
    uint32_t* yFlags = nullptr;
    double* x = nullptr;
    uint32_t* xFlags = nullptr;

    // The same arrays from the i-th row on.
    CalcRowValues From(int i) const
    {
        return {status + i, y + i, yFlags + i, x ? x + i : x, xFlags ? xFlags + i : xFlags};
    }
};
