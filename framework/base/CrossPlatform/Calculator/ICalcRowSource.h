#pragma once

// The data a calculated column reads, as the evaluator sees it: the value of a
// column at a row, and the number of rows. Supplied by the caller of a row's
// evaluation (the calculation job); the evaluator never keeps it. Read on the
// thread that evaluates (the calculation thread for calculated columns).

class ZDataValue;

class ICalcRowSource
{
public:
    virtual ~ICalcRowSource() = default;

    // 0 and the value of the column at the row, or a non-zero status when the
    // column has no value there (past its end, an unknown column).
    virtual int GetValue(int column, int row, ZDataValue& value) const = 0;
    virtual int GetRowCount() const = 0;
};
