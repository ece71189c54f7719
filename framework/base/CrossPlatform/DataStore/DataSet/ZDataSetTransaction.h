#pragma once

#include "DataStore/Storage/AttributeRangeChange.h"
#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Values/ZDataCodes.h"

#include <QUuid>
#include <QVector>
#include <cstdint>
#include <memory>

class QDomElement;
class ZDataSegment;

// One undoable change of a data set's samples: a deletion with the values it
// took away, an exclusion with the runs of marks it changed, or an offset.
struct ZDataSetTransaction
{
    enum Type : int32_t
    {
        Deletion = 0,
        Exclusion = 1,
        Offset = 2
    };

    // What a deletion saved of one column. Kind: 0 the deleted numbers and
    // 7 the deleted texts (in store), 1 a clone of the whole computed store
    // (in store), 4 the column's count before (in count), -1 nothing.
    struct SavedColumn
    {
        int32_t kind = -1;
        std::unique_ptr<IDataStorage> store;
        uint32_t count = 0;
    };

    // Deletion: before the samples [first, last] (absolute, inside the
    // segment) go, makes this the record of their deletion. With keep, it
    // saves what each column is about to lose, by the kind of its store;
    // either way a computed evenly spaced column that loses a sample inside
    // it becomes a stored one first. InvalidOperation for stores whose values
    // are computed from others.
    ZData::DataError SaveDeletion(ZDataSegment& segment, uint32_t first, uint32_t last, bool keep);
    // Deletion: gives the segment back what SaveDeletion kept, at the index
    // the samples were taken from. Both columns or neither: on a failure the
    // segment and this record are as they were, so the recovery can be tried again.
    ZData::DataError RestoreDeletion(ZDataSegment& segment);

    // Writes the record into a "TransactionRecord" element.
    void Save(QDomElement& element);
    // The record an element holds; null when it is of no known type, lacks a
    // part or holds a deletion that cannot be given back as saved.
    static std::unique_ptr<ZDataSetTransaction> Load(const QDomElement& element);

    int32_t type = Deletion;
    QUuid id;
    // Deletion: the first deleted index and the number of samples deleted.
    uint32_t restoreIndex = 0;
    uint32_t restoreCount = 0;
    // Deletion: the start of the segment the samples were deleted from.
    uint32_t segmentStart = 0;
    SavedColumn independent;
    SavedColumn dependent;
    // Exclusion: the runs as the stores reported them.
    QVector<AttributeRangeChange> runs;
    // Offset: whose offset changed and its new value.
    bool dependentOffset = false;
    double offset = 0.0;
};
