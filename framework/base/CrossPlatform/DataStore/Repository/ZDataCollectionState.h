#pragma once

#include "DataStore/Repository/ZManualSamplingTarget.h"

#include <QUuid>
#include <cfloat>

namespace ZData {

// The record of the data collection in progress. Sampling mode 0 means none.
// Collection kinds: 0 none, 1 live sampling, 2 manual sampling, 3 logged data,
// 4 replay.
struct ZDataCollectionState
{
    int samplingMode = 0;
    int previousSamplingMode = 0;
    QUuid runId;
    int dataGroup = 0;
    double startTime = 0.0;
    bool startSet = false;
    ZManualSamplingTargets manualTargets;
    double stopTime = DBL_MAX;
    int collectionKind = 0;
};

} // namespace ZData
