#pragma once

#include "Hardware/Zuzer/ISensor.h"

// What the hardware manager asks of the sensors it keeps or polls, besides
// their Zuzer::ISensor face; the sensor class implements it. Destroying a
// sensor tells the hardware manager, which forgets every reference it holds
// to it. Used on the thread that drives the hardware manager.
class INorvaSensor : public Zuzer::ISensor
{
public:
    ~INorvaSensor() override;

    // Every active sensor of a triggered run holds its post-trigger data.
    virtual bool IsFrameComplete() const = 0;
    // Resets every measurement's decoding and the sample counters for a run.
    virtual void ResetMeasurements() = 0;
    // Raises MeasurementRemoved (with keep) for every measurement, and
    // unless keep deletes them.
    virtual void RemoveAllMeasurements(bool keep) = 0;
};
