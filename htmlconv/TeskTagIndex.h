#pragma once

#include <map>
#include <set>
#include <utility>

// Where a window's tag data records are (TeskWindowState): the records by
// type and id, and the cleared ones that a new record takes first, so that
// adding and finding a record does not walk the whole table.
class TeskTagIndex
{
public:
    // A record of that type and id is at index.
    void Add(int type, int id, int index);
    // The record at index was cleared: it is free for the next one.
    void Clear(int type, int id, int index);
    // The first record of that type and id at or after start; -1 when none.
    int Find(int type, int id, int start) const;
    // The lowest cleared record, taken; -1 when none.
    int TakeFree();

private:
    std::map<std::pair<int, int>, std::set<int>> m_records;
    std::set<int> m_free;
};
