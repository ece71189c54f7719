/*
 * Slides a run of consecutive rows along so that values already evaluated are reused. A caller
 * first asks PrepareRange which rows are missing, then appends them in row order.
 */
#include "DataStore/DataSet/ZSmoothingWindow.h"

void ZSmoothingWindow::Clear()
{
    m_values.clear();
    m_firstRow = -1;
}

void ZSmoothingWindow::Clear(int capacity)
{
    Clear();
    m_capacity = capacity < 0 ? 0 : capacity;
}

bool ZSmoothingWindow::PrepareRange(int lowRow, int highRow, bool& mustEvaluate, int& firstRow)
{
    // Widened to 64 bits so that a range between extreme rows cannot overflow.
    if (highRow < lowRow || qint64(highRow) - lowRow + 1 > m_capacity)
        return false;
    mustEvaluate = true;
    firstRow = lowRow;
    if (m_values.empty())
        return true;
    const int end = GetEndRow();
    if (IsFull() && m_firstRow == lowRow && end - 1 == highRow) {
        mustEvaluate = false;
        return true;
    }
    // One row further: with capacity 5 and rows 10 to 14 held, the range 11 to 15 needs row 15
    // alone. Row 10 stays until AppendValue drops it.
    if (IsFull() && m_firstRow == lowRow - 1 && end == highRow) {
        firstRow = highRow;
        return true;
    }
    // A window still filling up: holding rows 0 to 3 of 5, the range 1 to 4 drops row 0 and
    // continues at row 4.
    if (!IsFull() && m_firstRow <= lowRow && lowRow < end) {
        // Rows before the range go; the window continues from its end row.
        while (m_firstRow < lowRow) {
            m_values.pop_front();
            ++m_firstRow;
        }
        if (highRow < end)
            mustEvaluate = false;
        else
            firstRow = end;
        return true;
    }
    // Any other range starts afresh, with firstRow still at lowRow.
    Clear();
    return true;
}

bool ZSmoothingWindow::AppendValue(int row, const ZDataValue& value)
{
    if (m_capacity <= 0)
        return false;
    if (m_values.empty()) {
        m_firstRow = row;
    } else if (row != GetEndRow()) {
        return false;
    } else if (IsFull()) {
        m_values.pop_front();
        ++m_firstRow;
    }
    m_values.push_back(value);
    return true;
}

bool ZSmoothingWindow::Append(int row, const std::vector<ZDataValue>& values)
{
    if (int(values.size()) > m_capacity || (!m_values.empty() && row != GetEndRow()))
        return false;
    if (m_values.empty())
        m_firstRow = row;
    for (const ZDataValue& value : values)
        m_values.push_back(value);
    while (Count() > m_capacity) {
        m_values.pop_front();
        ++m_firstRow;
    }
    return true;
}
