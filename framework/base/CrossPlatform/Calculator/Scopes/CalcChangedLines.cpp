/*
 * Keeps the marking order in a vector and membership in a hash set; both hold the same indices, so
 * each change to one is matched in the other.
 */
#include "Calculator/Scopes/CalcChangedLines.h"

#include <algorithm>

bool CalcChangedLines::Mark(int index)
{
    if (!m_marked.insert(index).second)
        return false;
    m_order.push_back(index);
    return true;
}

int CalcChangedLines::At(int position) const
{
    return position >= 0 && position < int(m_order.size()) ? m_order[std::size_t(position)] : -1;
}

void CalcChangedLines::Clear()
{
    m_order.clear();
    m_marked.clear();
}

void CalcChangedLines::LineRemoved(int index)
{
    if (m_order.empty())
        return;
    m_order.erase(std::remove(m_order.begin(), m_order.end(), index), m_order.end());
    // Rebuilt rather than shifted in place, where a mark moved from 3 to 2 could meet a 2 not yet
    // moved.
    m_marked.clear();
    for (int& changed : m_order) {
        if (changed > index)
            --changed;
        m_marked.insert(changed);
    }
}

void CalcChangedLines::LinesRemoved(const std::vector<int>& removed)
{
    if (m_order.empty() || removed.empty())
        return;
    std::vector<int> kept;
    kept.reserve(m_order.size());
    m_marked.clear();
    for (const int changed : m_order) {
        // The binary search needs ascending input; its offset counts the removed lines below. With
        // 1 and 4 removed, marks 6, 4, 2 become 4, 1.
        const auto below = std::lower_bound(removed.begin(), removed.end(), changed);
        if (below != removed.end() && *below == changed)
            continue;
        const int moved = changed - int(below - removed.begin());
        kept.push_back(moved);
        m_marked.insert(moved);
    }
    m_order.swap(kept);
}

std::vector<int> CalcChangedLines::Take()
{
    std::vector<int> taken;
    taken.swap(m_order);
    m_marked.clear();
    return taken;
}

void CalcChangedLines::MarkAll(const std::vector<int>& indices)
{
    for (int index : indices)
        Mark(index);
}
