#pragma once

#include "Hardware/INorvaMeasurement.h"

// What a measurement macro and its sample buffer ask of the measurement that
// owns them, besides its face to the hardware manager (its id among its
// sensor's measurements, whether it is internal, its unit, its sensor): the
// hand-over of decoded pairs and the end of a trigger frame. The measurement
// class implements it. Poll thread.
class INorvaMacroOwner : public INorvaMeasurement
{
public:
    // count (time, value) pairs, two doubles each, oldest first; the pairs
    // belong to the caller and are valid only during the call.
    virtual void RaiseNewData(const double* pairs, int count) = 0;
    // The buffer has seen a pair past the post-trigger window: the sensor's
    // frame is complete.
    virtual void MarkFrameComplete() = 0;
};
