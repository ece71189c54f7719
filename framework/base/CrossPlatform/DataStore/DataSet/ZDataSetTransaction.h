#pragma once

#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Storage/ZAttributeRun.h"

#include <QUuid>
#include <QVector>
#include <cstdint>
#include <memory>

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
    QVector<ZAttributeRun> runs;
    // Offset: whose offset changed and its new value.
    bool dependentOffset = false;
    double offset = 0.0;
};
