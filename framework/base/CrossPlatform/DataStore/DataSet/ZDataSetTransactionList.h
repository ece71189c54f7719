#pragma once

#include "DataStore/DataSet/ZDataSetTransaction.h"

#include <cstdint>
#include <memory>
#include <vector>

class QDomNode;

// The transaction records of a data set, oldest first: the data set keeps
// one list of the changes it can undo, and the repository keeps another aside
// while the owner computes the samples again, with the number of samples the
// records need to apply. No lock of its own: the data set serialises access.
class ZDataSetTransactionList
{
public:
    using Records = std::vector<std::unique_ptr<ZDataSetTransaction>>;

    ZDataSetTransactionList() = default;
    ZDataSetTransactionList(const ZDataSetTransactionList&) = delete;
    ZDataSetTransactionList& operator=(const ZDataSetTransactionList&) = delete;

    // Replaces the records by the other list's (which is left empty).
    void TakeFrom(ZDataSetTransactionList& other);
    void Push(std::unique_ptr<ZDataSetTransaction> record);
    // The newest record; null when there is none.
    ZDataSetTransaction* GetTop() const { return m_records.empty() ? nullptr : m_records.back().get(); }
    // The newest record when it has this id and type; null otherwise.
    ZDataSetTransaction* GetTopOf(const QUuid& id, int32_t type) const;
    // Takes the newest record out (null when there is none).
    std::unique_ptr<ZDataSetTransaction> PopTop();
    // The records, oldest first, while the list keeps them.
    std::vector<ZDataSetTransaction*> GetRecords() const;
    // The sample count the records reach once replayed, computed on first use.
    uint32_t RequiredCount();
    void Clear();
    int GetCount() const { return int(m_records.size()); }

    // One "TransactionRecord" child of node per record, oldest first.
    void Save(QDomNode& node);
    // Appends the records of the "TransactionRecord" children of node; those
    // that could not be applied are left out.
    void Load(const QDomNode& node);

private:
    Records m_records;
    uint32_t m_requiredCount = 0;
};
