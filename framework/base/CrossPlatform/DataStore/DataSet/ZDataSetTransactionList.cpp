#include "DataStore/DataSet/ZDataSetTransactionList.h"

#include <algorithm>

void ZDataSetTransactionList::TakeFrom(Records& records)
{
    m_records = std::move(records);
    records.clear();
    m_requiredCount = 0;
}

void ZDataSetTransactionList::MoveInto(Records& records)
{
    for (auto& record : m_records)
        records.push_back(std::move(record));
    m_records.clear();
    m_requiredCount = 0;
}

uint32_t ZDataSetTransactionList::RequiredCount()
{
    if (m_requiredCount != 0)
        return m_requiredCount;
    // Each deletion removed samples that later records no longer count, so
    // their indexes are moved up by what was deleted before them.
    uint64_t shift = 0;
    uint64_t highest = 0;
    for (const auto& record : m_records) {
        if (record->type == ZDataSetTransaction::Deletion) {
            const uint64_t reach = uint64_t(record->restoreIndex) + shift + record->restoreCount;
            shift += record->restoreCount;
            highest = std::max(highest, reach);
        } else if (record->type == ZDataSetTransaction::Exclusion) {
            for (const ZAttributeRun& run : record->runs)
                if (run.last > highest)
                    highest = run.last + shift;
        }
    }
    m_requiredCount = uint32_t(std::min<uint64_t>(highest + 1, 0xFFFFFFFFull));
    return m_requiredCount;
}

void ZDataSetTransactionList::Clear()
{
    m_records.clear();
    m_requiredCount = 0;
}
