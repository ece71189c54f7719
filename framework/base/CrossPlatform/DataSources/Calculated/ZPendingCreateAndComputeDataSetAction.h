#pragma once

#include "Foundation/Events/ZEventArgs.h"

#include <QUuid>
#include <cstdint>

// A deferred request of a calculated column to create and compute one output
// data set: queued while the column defers its data-set events (an input data
// set came back, or a run began) and carried out in order when they are
// flushed.
class ZPendingCreateAndComputeDataSetAction : public ZEventArgs
{
public:
    ZPendingCreateAndComputeDataSetAction(const QUuid& dataSetId, int32_t dataGroup, int32_t runNumber,
                                          quint8 mode, bool rebuild, bool flag)
        : dataSetId(dataSetId), dataGroup(dataGroup), runNumber(runNumber), mode(mode), rebuild(rebuild),
          flag(flag)
    {
    }

    QUuid dataSetId;
    int32_t dataGroup;
    int32_t runNumber;
    // 1 for an input data set that came back, 0 for a new run.
    quint8 mode;
    // The input's data sets changed its analysis: every output is rebuilt.
    bool rebuild;
    // A new run's data set is being recorded.
    bool flag;
};
