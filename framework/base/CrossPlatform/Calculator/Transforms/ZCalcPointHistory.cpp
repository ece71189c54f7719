/*
 * Keeps a bounded run of points in a deque, appended at the back and dropped from the front, with
 * lookups from either end and summaries over the held y values.
 */
#include "Calculator/Transforms/ZCalcPointHistory.h"

#include <algorithm>

void ZCalcPointHistory::SetCapacity(int capacity)
{
    m_capacity = std::max(1, capacity);
    m_entries.clear();
}

bool ZCalcPointHistory::Push(const Entry& entry)
{
    m_entries.push_back(entry);
    while (int(m_entries.size()) > m_capacity)
        m_entries.pop_front();
    return IsFull();
}

bool ZCalcPointHistory::Newest(int i, Entry& entry) const
{
    if (i < 0 || i >= m_capacity || i >= Count())
        return false;
    // With 5 entries held, i = 0 reads index 4 and i = 4 reads index 0.
    entry = m_entries[m_entries.size() - 1 - std::size_t(i)];
    return true;
}

uint32_t ZCalcPointHistory::CombinedAttributes() const
{
    uint32_t bits = 0;
    for (const Entry& entry : m_entries)
        bits |= entry.y.GetAttributes();
    return bits;
}

void ZCalcPointHistory::EraseBefore(int i)
{
    // Clamped: a negative i erases nothing, one beyond the end empties the history.
    const int count = std::min(std::max(i, 0), Count());
    m_entries.erase(m_entries.begin(), m_entries.begin() + count);
}

ZDataValue ZCalcPointHistory::MeanY(int from, int to) const
{
    double sum = 0.0;
    int count = 0;
    for (int i = std::max(from, 0); i <= to && i < Count(); ++i) {
        const ZDataValue& y = m_entries[std::size_t(i)].y;
        if (y.IsRealNumber()) {
            sum += y.GetRawValue();
            ++count;
        }
    }
    return ZDataValue(count > 0 ? sum / count : 0.0);
}
