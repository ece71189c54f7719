#pragma once

// The values of consecutive rows that a smoothing window needs around a row,
// kept from one row to the next so that each row evaluates only the rows the
// window has not seen yet. Holds at most `capacity` values, one per row from
// its first row on (the end row is the first row + the number held).

#include "DataStore/Values/ZDataValue.h"

#include <deque>
#include <vector>

class ZSmoothingWindow
{
public:
    ZSmoothingWindow() = default;

    // Empties the window; with a capacity also sets it.
    void Clear();
    void Clear(int capacity);

    // Readies the window for the rows low .. high: false when high < low or the
    // range is longer than the capacity. Otherwise mustEvaluate tells whether
    // rows are missing, and the rows from firstRow to high are the ones to
    // evaluate and append; rows the range no longer needs may be dropped.
    bool PrepareRange(int lowRow, int highRow, bool& mustEvaluate, int& firstRow);
    // Appends the value of the row: an empty window starts at the row, any
    // other accepts only its end row (else false) and drops its first value
    // when full.
    bool AppendValue(int row, const ZDataValue& value);
    // Appends a block of values from the row on: false when the block is longer
    // than the capacity or a non-empty window's end row is not the row; old
    // values are dropped to stay within the capacity.
    bool Append(int row, const std::vector<ZDataValue>& values);

    int GetFirstRow() const { return m_firstRow; }
    int GetEndRow() const { return m_firstRow + int(m_values.size()); }
    int GetCapacity() const { return m_capacity; }
    int Count() const { return int(m_values.size()); }
    bool IsFull() const { return Count() >= m_capacity; }
    // The value of a row the window holds.
    const ZDataValue& ValueAt(int row) const { return m_values[std::size_t(row - m_firstRow)]; }

private:
    int m_firstRow = -1;
    int m_capacity = 0;
    std::deque<ZDataValue> m_values;
};
