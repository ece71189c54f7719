#pragma once

#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZStringValue.h"

#include <QUuid>
#include <QVector>
#include <cstdint>

namespace ZData {

class IDataInfo;

// Edits of one column of samples. Each answers a DataError code; a read-only
// column refuses every edit with DataIsReadOnly. The changes are announced
// on the column's data-changed events. GUI thread.
class IDataEdit
{
public:
    virtual ~IDataEdit() = default;

    // The description of the column edited; null when there is none.
    virtual IDataInfo* GetDataInfo() = 0;
    // Replaces the pair at the index, or inserts it there past the end.
    virtual DataError SetDataAtIndex(uint32_t index, const ZDataValue& independent,
                                     const ZStringValue& dependent) = 0;
    virtual DataError SetDataAtIndex(uint32_t index, const ZDataValue& independent,
                                     const ZDataValue& dependent) = 0;
    // Replaces the pair with that independent value, or inserts it in order.
    virtual DataError SetDataAtValue(const ZDataValue& independent, const ZDataValue& dependent) = 0;
    virtual DataError AppendData(const ZDataValue& independent, const ZStringValue& dependent) = 0;
    virtual DataError AppendData(const ZDataValue& independent, const ZDataValue& dependent) = 0;
    virtual DataError AppendDataBlock(const QVector<ZDataValue>& independent,
                                      const QVector<ZDataValue>& dependent) = 0;
    virtual DataError InsertDataAtIndex(uint32_t index, const ZDataValue& independent,
                                        const ZStringValue& dependent) = 0;
    virtual DataError InsertDataAtIndex(uint32_t index, const ZDataValue& independent,
                                        const ZDataValue& dependent) = 0;
    virtual DataError InsertDataBlockAtIndex(uint32_t index, const QVector<ZDataValue>& independent,
                                             const QVector<ZDataValue>& dependent) = 0;
    virtual DataError ReplaceStringAtIndex(uint32_t index, const ZDataValue& independent,
                                           const ZStringValue& dependent) = 0;
    virtual DataError ReplaceDataAtIndex(uint32_t index, const ZDataValue& independent,
                                         const ZDataValue& dependent) = 0;
    // Overwrites from the index on (values past the end are appended).
    virtual DataError SetDataBlockAtIndex(uint32_t index, const QVector<ZDataValue>& independent,
                                          const QVector<ZDataValue>& dependent) = 0;
    virtual DataError SetDependentBlockAtIndex(uint32_t index, const QVector<ZDataValue>& dependent) = 0;
    // Empties (invalidates) the values.
    virtual DataError ClearDataAtIndex(uint32_t index) = 0;
    virtual DataError ClearDataRangeAtIndex(uint32_t first, uint32_t last) = 0;
    virtual DataError ClearAllData() = 0;
    virtual DataError DeleteDataAtIndex(uint32_t index) = 0;
    // Deletes [first, last]; with record the deleted block is kept under the
    // id written back, for RecoverDeletedDataBlock.
    virtual DataError DeleteDataRangeAtIndex(QUuid& id, uint32_t first, uint32_t last, bool record) = 0;
    virtual DataError RecoverDeletedDataBlock(const QUuid& id) = 0;
    // Marks [first, last] excluded (or included again) under the id written back.
    virtual DataError ExcludeDataRangeAtIndex(QUuid& id, uint32_t first, uint32_t last) = 0;
    virtual DataError IncludeDataRangeAtIndex(QUuid& id, uint32_t first, uint32_t last) = 0;
    virtual DataError RecoverExcludedDataBlock(const QUuid& id) = 0;
    // Undoes the column's newest transaction, whatever its kind, when it has
    // that id: a deletion is recovered, an exclusion or inclusion taken back.
    // TransactionIDNotFound when the newest transaction has another id (or
    // there is none); an offset change cannot be undone (InvalidOperation).
    virtual DataError RevertTransaction(const QUuid& id) = 0;
};

} // namespace ZData
