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
    // GetValues for a reader that has no use for flags words that are all
    // plain: the same rows read, and plain true when every flags word read is
    // exactly ZDataValue::Real, the flags then possibly left unwritten; false
    // with every flags word written otherwise. This default reads through
    // GetValues and leaves the check to the caller (plain false).
    virtual int GetPlainValues(int column, int firstRow, int count, double* values, uint32_t* flags,
                               bool& plain) const
    {
        plain = false;
        return GetValues(column, firstRow, count, values, flags);
    }
    // A hint that the rows from firstRow on, up to count of them, are read
    // next: a source may start bringing their values towards the processor
    // while the rows read last are computed. Reads nothing one can see and
    // changes nothing. False when hints for later rows of the column are of
    // no use (past its end, or a source that takes no hints, as this
    // default).
    virtual bool ReadAhead(int column, int firstRow, int count) const
    {
        (void)column;
        (void)firstRow;
        (void)count;
        return false;
    }
};
