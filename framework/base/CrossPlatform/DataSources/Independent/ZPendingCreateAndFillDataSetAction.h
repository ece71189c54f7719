#pragma once

#include "Foundation/Events/ZEventArgs.h"

#include <QUuid>
#include <cstdint>

// A deferred request of an independent column to create and fill one of its
// data sets: queued while the column defers its data-set events and carried
// out in order when they are flushed.
class ZPendingCreateAndFillDataSetAction : public ZEventArgs
{
public:
    ZPendingCreateAndFillDataSetAction(const QUuid& dataSetId, int32_t dataGroup, int32_t runNumber,
                                       bool undelete, bool collecting)
        : dataSetId(dataSetId), dataGroup(dataGroup), runNumber(runNumber), undelete(undelete),
          collecting(collecting)
    {
    }

    QUuid dataSetId;
    int32_t dataGroup;
    int32_t runNumber;
    // The request restores a deleted data set.
    bool undelete;
    // The run's data set is being recorded (new runs only).
    bool collecting;
};
