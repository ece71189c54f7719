#pragma once

#include "Hardware/INorvaMeasurement.h"

class INorvaSensorHost;

// What a measurement macro and its sample buffer ask of the measurement that
// owns them, besides its face to the hardware manager (its id among its
// sensor's measurements, whether it is internal, its unit, its sensor): the
// hand-over of decoded pairs, the end of a trigger frame, and the host its
// sensor reports to. The measurement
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
    // What the macro may ask of the hardware manager (its sensor's host);
    // null when the sensor has none.
    virtual INorvaSensorHost* GetSensorHost() const = 0;
};
