/*
 * Turns stored records back into edits on the data set: forward in Replay, reversed in
 * UndoExclusion. Both pass a throwaway id, since these edits are not recorded again.
 */
#include "DataStore/DataSet/ZDataSetTransactionReplay.h"

#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/DataSet/ZDataSetTransaction.h"

using ZData::DataError;

void ZDataSetTransactionReplay::Replay(const std::vector<ZDataSetTransaction*>& records) const
{
    QUuid ignored;
    // The order matters, as a record's indexes fit the samples the earlier ones left. What an edit
    // answers is not looked at, so a failed one does not stop the rest.
    for (const ZDataSetTransaction* record : records) {
        switch (record->type) {
        case ZDataSetTransaction::Deletion:
            // Index 10 with count 5 gives the range 10 to 14; a count of 0 would put the last
            // index before the first.
            if (record->restoreCount > 0)
                m_dataSet._DeleteDataRange(ignored, record->restoreIndex,
                                           record->restoreIndex + record->restoreCount - 1, true, true, true);
            break;
        case ZDataSetTransaction::Exclusion:
            for (const AttributeRangeChange& run : record->runs) {
                if (run.kind == AttributeRangeChange::BecameExcluded)
                    m_dataSet.ExcludeRange(ignored, run.first, run.last, true, true);
                else
                    m_dataSet.IncludeRange(ignored, run.first, run.last, true, true);
            }
            break;
        case ZDataSetTransaction::Offset:
            if (record->dependentOffset)
                m_dataSet.SetDependentOffset(record->offset, true);
            else
                m_dataSet.SetIndependentOffset(record->offset, true);
            break;
        default:
            break;
        }
    }
}

DataError ZDataSetTransactionReplay::UndoExclusion(const ZDataSetTransaction& record) const
{
    DataError result = DataError::TransactionIDNotFound;
    QUuid ignored;
    for (const AttributeRangeChange& run : record.runs) {
        // The opposite choice to Replay. A failed run does not end the loop, and the next run's
        // result replaces its error.
        if (run.kind == AttributeRangeChange::BecameIncluded)
            result = m_dataSet.ExcludeRange(ignored, run.first, run.last, true);
        else
            result = m_dataSet.IncludeRange(ignored, run.first, run.last, true);
    }
    return result;
}
