/*
 * Keeps the undoable changes of a data set as an owned stack, filled at the back by edits or
 * loading and emptied from the back. The sample count a replay needs is cached beside it, with 0
 * meaning not yet worked out, so each method that alters the stack sets the cache back to 0.
 */
#include "DataStore/DataSet/ZDataSetTransactionList.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNode>
#include <algorithm>

namespace {

const QString kTransactionRecordElement = QStringLiteral("TransactionRecord");

} // namespace

void ZDataSetTransactionList::TakeFrom(ZDataSetTransactionList& other)
{
    m_records = std::move(other.m_records);
    other.m_records.clear();
    other.m_requiredCount = 0;
    m_requiredCount = 0;
}

void ZDataSetTransactionList::Push(std::unique_ptr<ZDataSetTransaction> record)
{
    m_records.push_back(std::move(record));
    m_requiredCount = 0;
}

// Looks at the newest record alone: an older one with the same id and type gives null, so changes
// come off newest first.
ZDataSetTransaction* ZDataSetTransactionList::GetTopOf(const QUuid& id, int32_t type) const
{
    ZDataSetTransaction* top = GetTop();
    return top && top->id == id && top->type == type ? top : nullptr;
}

std::unique_ptr<ZDataSetTransaction> ZDataSetTransactionList::PopTop()
{
    if (m_records.empty())
        return nullptr;
    std::unique_ptr<ZDataSetTransaction> top = std::move(m_records.back());
    m_records.pop_back();
    m_requiredCount = 0;
    return top;
}

std::vector<ZDataSetTransaction*> ZDataSetTransactionList::GetRecords() const
{
    std::vector<ZDataSetTransaction*> records;
    records.reserve(m_records.size());
    for (const auto& record : m_records)
        records.push_back(record.get());
    return records;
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
            // Two deletions of 3 samples at index 5 reach 5 + 0 + 3 = 8 and then 5 + 3 + 3 = 11,
            // counted in samples before either deletion.
            const uint64_t reach = uint64_t(record->restoreIndex) + shift + record->restoreCount;
            shift += record->restoreCount;
            highest = std::max(highest, reach);
        } else if (record->type == ZDataSetTransaction::Exclusion) {
            for (const AttributeRangeChange& run : record->runs)
                if (run.last > highest)
                    highest = run.last + shift;
        }
    }
    // The sum is at least 1, so a computed count is not mistaken for the 0 of an empty cache; the
    // clamp keeps the cast from wrapping a larger sum to a small count.
    m_requiredCount = uint32_t(std::min<uint64_t>(highest + 1, 0xFFFFFFFFull));
    return m_requiredCount;
}

void ZDataSetTransactionList::Clear()
{
    m_records.clear();
    m_requiredCount = 0;
}

void ZDataSetTransactionList::Save(QDomNode& node)
{
    QDomDocument document = node.ownerDocument();
    for (const auto& record : m_records) {
        QDomElement element = document.createElement(kTransactionRecordElement);
        // QDom elements are shared handles, so what the record writes after the append still lands
        // in the tree.
        node.appendChild(element);
        record->Save(element);
    }
}

void ZDataSetTransactionList::Load(const QDomNode& node)
{
    for (QDomElement element = node.firstChildElement(kTransactionRecordElement); !element.isNull();
         element = element.nextSiblingElement(kTransactionRecordElement)) {
        std::unique_ptr<ZDataSetTransaction> record = ZDataSetTransaction::Load(element);
        if (record)
            Push(std::move(record));
    }
}
