#pragma once

#include "HardwareInterfaces/IMeasurement.h"

// What the hardware manager does with a measurement of a sensor it polls,
// besides raising the trigger-frame events of its data stream: it sizes the
// measurement's sample buffer for a run and aligns the buffered samples to a
// trigger. The measurement class implements it; it runs on the thread that
// polls the hardware.
class INorvaMeasurement : public Zuzer::IMeasurement
{
public:
    // Makes room for at least capacity (time, value) pairs. With directOutput
    // the pairs go out in batches as they come; without it the buffer keeps
    // a pre-trigger ring until a trigger fires.
    virtual void ConfigureSampleBuffer(int capacity, bool directOutput) = 0;
    // Moves the buffered times to trigger-relative time, drops what lies
    // before the pre-trigger window and marks the sensor's frame complete
    // once a sample lies past the post-trigger window.
    virtual void ApplyTriggerWindow() = 0;
};
