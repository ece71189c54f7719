#pragma once

// The lines of a scope changed since the last notice: each index once, in
// the order it was first marked. Marking, and asking whether a line is
// marked, take constant time, so a scope of many lines marks them all in
// time linear in their number.

#include <cstddef>
#include <unordered_set>
#include <vector>

class CalcChangedLines
{
public:
    // True when the index was not marked before.
    bool Mark(int index);
    bool Contains(int index) const { return m_marked.count(index) != 0; }
    bool IsEmpty() const { return m_order.empty(); }
    int Count() const { return int(m_order.size()); }
    // The index at the position in marking order; -1 outside the list.
    int At(int position) const;
    void Clear();
    // The line at the index left the scope: it is unmarked and the marks of
    // the lines after it move down by one.
    void LineRemoved(int index);
    // The lines at these indices (ascending) left the scope at once: their
    // marks go and every other mark moves down past the lines removed below it.
    void LinesRemoved(const std::vector<int>& removed);
    // Hands the marked indices over, in marking order, and clears the list.
    std::vector<int> Take();
    // Marks the indices in order (those not yet marked).
    void MarkAll(const std::vector<int>& indices);

private:
    std::vector<int> m_order;
    std::unordered_set<int> m_marked;
};
