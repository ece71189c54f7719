#pragma once

#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZStringValue.h"

#include <QString>
#include <QUuid>

class ZDataInput;

// The edits of a bundle input: each is checked against the input's binding
// (a data set that can be edited, an index in range) before it goes down
// the chain, and a failure is logged.
class ZInputEdits
{
public:
    // Serves the input it is made for; the input owns it.
    explicit ZInputEdits(ZDataInput& input);
    ZInputEdits(const ZInputEdits&) = delete;
    ZInputEdits& operator=(const ZInputEdits&) = delete;

    // What an edit is checked for besides a bound data set that can be
    // edited: one index, a range, or nothing more.
    enum class EditCheck
    {
        Index,
        Range,
        None
    };

    ZData::DataError SetDataAtIndex(uint32_t index, const ZDataValue& independent,
                                    const ZStringValue& dependent);
    ZData::DataError SetDataAtIndex(uint32_t index, const ZDataValue& independent,
                                    const ZDataValue& dependent);
    ZData::DataError InsertDataAtIndex(uint32_t index, const ZDataValue& independent,
                                       const ZStringValue& dependent);
    ZData::DataError InsertDataAtIndex(uint32_t index, const ZDataValue& independent,
                                       const ZDataValue& dependent);
    ZData::DataError ClearDataRangeAtIndex(uint32_t first, uint32_t last);
    ZData::DataError DeleteDataRangeAtIndex(QUuid& id, uint32_t first, uint32_t last, bool record);
    ZData::DataError RecoverDeletedDataBlock(const QUuid& id);
    // Undoes the data set's newest transaction when it has that id; asks
    // only for a bound data set (a time or index column has no transactions
    // of its own to undo, and answers so itself).
    ZData::DataError RevertTransaction(const QUuid& id);
    ZData::DataError ExcludeData(QUuid& id, uint32_t first, uint32_t last);
    ZData::DataError IncludeData(QUuid& id, uint32_t first, uint32_t last);
    ZData::DataError CheckEdit(uint32_t first, uint32_t last, EditCheck check) const;
    ZData::DataError Logged(ZData::DataError error, const QString& message) const;

private:
    friend class ZDataInput;

    ZDataInput& m_input;
};
