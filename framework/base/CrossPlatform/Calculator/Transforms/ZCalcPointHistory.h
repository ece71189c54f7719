#pragma once

// The recent points of a history transform, oldest first: each entry holds the
// input x and y and one more value (the row's independent value). Bounded by a
// capacity: a push beyond it drops the oldest entries.

#include "DataStore/Values/ZDataValue.h"

#include <cstdint>
#include <deque>

class ZCalcPointHistory
{
public:
    struct Entry
    {
        ZDataValue x;
        ZDataValue y;
        ZDataValue extra;
    };

    // Sets the capacity (at least 1) and clears the history.
    void SetCapacity(int capacity);
    int GetCapacity() const { return m_capacity; }
    void Clear() { m_entries.clear(); }

    // Appends the entry and drops the oldest while over capacity; whether the
    // history is full.
    bool Push(const Entry& entry);
    int Count() const { return int(m_entries.size()); }
    bool IsFull() const { return Count() >= m_capacity; }

    // The i-th newest entry (0 the newest); false when there is none.
    bool Newest(int i, Entry& entry) const;
    // The i-th oldest entry (0 the oldest); i must lie below Count().
    const Entry& At(int i) const { return m_entries[std::size_t(i)]; }
    // The attribute bits of every held y, combined.
    uint32_t CombinedAttributes() const;
    // Erases the entries before the i-th oldest.
    void EraseBefore(int i);
    // The mean of the y values of the entries from..to (oldest-first
    // positions, inclusive) that are real numbers; real 0 when there is none.
    ZDataValue MeanY(int from, int to) const;

private:
    int m_capacity = 1;
    std::deque<Entry> m_entries;
};
