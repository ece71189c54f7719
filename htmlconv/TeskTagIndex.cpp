/*
 * Keeps record indexes in two ordered sets, live ones by type and id and cleared ones; Add and
 * Clear move an index between them.
 */
#include "TeskTagIndex.h"

void TeskTagIndex::Add(int type, int id, int index)
{
    m_free.erase(index);
    m_records[{type, id}].insert(index);
}

void TeskTagIndex::Clear(int type, int id, int index)
{
    const auto found = m_records.find({type, id});
    if (found != m_records.end()) {
        found->second.erase(index);
        if (found->second.empty())
            m_records.erase(found);
    }
    m_free.insert(index);
}

int TeskTagIndex::Find(int type, int id, int start) const
{
    const auto found = m_records.find({type, id});
    if (found == m_records.end())
        return -1;
    // The smallest index not below start: 5 for start 3 in {2, 5, 9}.
    const auto at = found->second.lower_bound(start < 0 ? 0 : start);
    return at == found->second.end() ? -1 : *at;
}

int TeskTagIndex::TakeFree()
{
    if (m_free.empty())
        return -1;
    const int index = *m_free.begin();
    m_free.erase(m_free.begin());
    return index;
}
