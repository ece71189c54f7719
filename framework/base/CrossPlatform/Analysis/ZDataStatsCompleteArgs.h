#pragma once

#include "Analysis/ZDataStatsResult.h"
#include "Foundation/Threads/ZThreadCompletionArgs.h"

// A statistics result handed from the worker to its owner's thread.
class ZDataStatsCompleteArgs : public ZThreadCompletionArgs
{
public:
    ZDataStatsCompleteArgs() = default;
    ZDataStatsCompleteArgs(const ZDataStatsList& list, bool isComplete, int percent)
        : statistics(list), complete(isComplete), progress(percent)
    {
    }

    ZDataStatsList statistics;
    bool complete = false;
    int progress = 0;
};
