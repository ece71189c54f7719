#pragma once

// One piece of work of a calculated column's worker: the rows first to last
// (inclusive, unsigned) to evaluate or to delete, and, once evaluated, the
// value and the independent value of every row that produced one, in row
// order. Copied member-wise.

#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZProvisionalCounts.h"

#include <QVector>

#include <cstdint>

// What a job does, and how its rows are written into the output data set.
enum ZCalculationJobKind : int32_t
{
    // Written from first on; the rows after the block up to the old end go.
    AppendRows = 1,
    // Written from first on; later rows stay.
    OverwriteRows = 2,
    // Written from first on; later rows go only for live data whose first
    // independent value lacks attribute 0x400.
    RecomputeRows = 3,
    // Rows first to last are deleted; nothing is evaluated.
    DeleteRows = 4,
    // The data set announces new data; nothing is evaluated.
    NotifyNewData = 7
};

struct ZCalculationJob
{
    // The feeding bundle reported live (recording) data; merging ORs it.
    bool liveData = false;
    // The expression's UsesTM setting, passed to every row evaluation.
    bool usesTM = false;
    int32_t kind = AppendRows;
    uint32_t first = 0;
    uint32_t last = 0;
    QVector<ZDataValue> values;
    QVector<ZDataValue> independents;
    // The provisional values among values and independents, counted as the
    // worker built them; without provisionalCounted the writer counts them.
    bool provisionalCounted = false;
    ZProvisionalCounts provisional;
    // Rows of the job handed back in earlier parts: the values go from row
    // first + handedBefore on.
    uint32_t handedBefore = 0;
    // A part handed back while the worker goes on with the job's later rows:
    // written without cutting off the rows after it, and the owner hears of
    // the job's rows with its last part.
    bool morePartsFollow = false;
};
