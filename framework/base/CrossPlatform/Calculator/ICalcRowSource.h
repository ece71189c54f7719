#pragma once

// The data a calculated column reads, as the evaluator sees it: the value of a
// column at a row, and the number of rows. Supplied by the caller of a row's
// evaluation (the calculation job); the evaluator never keeps it. Read on the
// thread that evaluates (the calculation thread for calculated columns).

#include "DataStore/Values/ZDataValue.h"

#include <cstdint>

class ICalcRowSource
{
public:
    virtual ~ICalcRowSource() = default;

    // 0 and the value of the column at the row, or a non-zero status when the
    // column has no value there (past its end, an unknown column).
    virtual int GetValue(int column, int row, ZDataValue& value) const = 0;
    virtual int GetRowCount() const = 0;

    // The values of the column at the rows from firstRow on, up to count of
    // them, as doubles and flags words: as many reads as GetValue would make,
    // in row order, ending at the first row that cannot be read. The number of
    // rows read; the row after them (when fewer than count) failed. A source
    // that holds its values in blocks answers this without one call per row.
    virtual int GetValues(int column, int firstRow, int count, double* values, uint32_t* flags) const
    {
        ZDataValue value;
        for (int i = 0; i < count; ++i) {
            if (GetValue(column, firstRow + i, value) != 0)
                return i;
            values[i] = value.GetRawValue();
            flags[i] = value.GetFlags();
        }
        return count;
    }
};
