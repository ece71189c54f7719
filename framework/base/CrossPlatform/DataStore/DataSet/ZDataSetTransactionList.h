#pragma once

#include "DataStore/DataSet/ZDataSetTransaction.h"

#include <cstdint>
#include <memory>
#include <vector>

// The transaction records of a data set kept aside while its owner computes
// the samples again, and the number of samples the records need to apply.
class ZDataSetTransactionList
{
public:
    using Records = std::vector<std::unique_ptr<ZDataSetTransaction>>;

    ZDataSetTransactionList() = default;
    ZDataSetTransactionList(const ZDataSetTransactionList&) = delete;
    ZDataSetTransactionList& operator=(const ZDataSetTransactionList&) = delete;

    // Takes the records (the vector is left empty).
    void TakeFrom(Records& records);
    // Hands the records over (this list is left empty).
    void MoveInto(Records& records);
    // The sample count the records reach once replayed, computed on first use.
    uint32_t RequiredCount();
    void Clear();
    int GetCount() const { return int(m_records.size()); }

private:
    Records m_records;
    uint32_t m_requiredCount = 0;
};
