#pragma once

#include "DataStore/Values/ZDataCodes.h"

#include <vector>

class ZDataSet;
struct ZDataSetTransaction;

// Applies a data set's transaction records to its samples through the data
// set's own edits, recording nothing again: the records of a snapshot
// brought back are replayed in order (deletions, exclusions and offsets
// alike), and an exclusion record taken off the stack is undone by turning
// each run of marks it changed back. Edits made here are forced where a
// snapshot is replayed (a read-only data set takes them too) and unforced
// where a user undoes. On the thread the data set is edited on.
class ZDataSetTransactionReplay
{
public:
    explicit ZDataSetTransactionReplay(ZDataSet& dataSet) : m_dataSet(dataSet) {}
    ZDataSetTransactionReplay(const ZDataSetTransactionReplay&) = delete;
    ZDataSetTransactionReplay& operator=(const ZDataSetTransactionReplay&) = delete;

    // Applies each record again, oldest first; records of no known type
    // are passed over.
    void Replay(const std::vector<ZDataSetTransaction*>& records) const;
    // Turns the runs of an exclusion record back: excluded runs are included
    // and included ones excluded. Answers the last run's result,
    // TransactionIDNotFound for a record without runs.
    ZData::DataError UndoExclusion(const ZDataSetTransaction& record) const;

private:
    ZDataSet& m_dataSet;
};
