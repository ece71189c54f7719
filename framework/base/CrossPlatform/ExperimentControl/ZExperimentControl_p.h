#pragma once

// Shared by the experiment control and its collaborators; not part of their
// interfaces.

#include "HardwareInterfaces/IMeasurement.h"
#include "HardwareInterfaces/ISensor.h"

#include <cfloat>

// Logs an experiment-control error with the place it was found.
#define EC_FIRE_ERROR(code) ZExperimentControl::FireErrorEvent((code), __FILE__, __LINE__)

namespace ExperimentControlDetail {

// A run without a stop time.
constexpr double NoStopTime = DBL_MAX;

// The sensor is enabled and turned on and one of its measurements is switched on.
inline bool HasActiveMeasurement(const Zuzer::ISensor& sensor)
{
    if (!sensor.IsActive())
        return false;
    for (Zuzer::IMeasurement* measurement : sensor.GetMeasurements()) {
        if (measurement && measurement->IsSwitchedOn())
            return true;
    }
    return false;
}

// The sensors that do not sample on their own: the digital sensors that sit
// on the ports of a digital adapter.
inline bool IsNonSamplingKind(const Zuzer::ISensor& sensor)
{
    return sensor.IsDigitalAdapterSensor();
}

// The sensor takes a sampling period of its own for a run.
inline bool SamplesForRun(const Zuzer::ISensor& sensor)
{
    return sensor.IsActive() && !IsNonSamplingKind(sensor);
}

} // namespace ExperimentControlDetail
