#pragma once

#include "Hardware/INorvaMeasurement.h"

// What a measurement macro and its sample buffer ask of the measurement that
// owns them, besides its face to the hardware manager: its id among its
// sensor's measurements, whether it is internal (computed only as an input of
// other macros), the hand-over of decoded pairs and the end of a trigger
// frame. The sensor's type id and sample period come from GetSensor(). The
// measurement class implements it. Poll thread.
class INorvaMacroOwner : public INorvaMeasurement
{
public:
    // The "ID" of the measurement's datasheet element.
    virtual int GetMeasurementId() const = 0;
    // Its pairs feed other macros only and reach no one else.
    virtual bool IsInternal() const = 0;
    // count (time, value) pairs, two doubles each, oldest first; the pairs
    // belong to the caller and are valid only during the call.
    virtual void RaiseNewData(const double* pairs, int count) = 0;
    // The buffer has seen a pair past the post-trigger window: the sensor's
    // frame is complete.
    virtual void MarkFrameComplete() = 0;
};
