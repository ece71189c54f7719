#pragma once

#include "DataStore/Values/SamplingRate.h"

#include <QUuid>

#include <vector>

class ZExperimentControl;

namespace Zuzer {
class ISensor;
} // namespace Zuzer

// The experiment control's direct access to the hardware sensors' sampling
// rates, outside a run's preparation: each change is announced with the
// cancellable SamplingRateChanging and then SamplingRateChanged (the control's
// events), and the last sensor and rate set are remembered. A subscriber that
// sets a rate again from inside these events is refused with 2 (NotSupported);
// a cancel or a state in which rates stay as they are gives 5 (Ignored); a
// period the hardware refuses gives 13 (HardwareError), a rate with no usable
// period 3 (InvalidParameterValue). GUI thread.
class ZSamplingRateService
{
public:
    explicit ZSamplingRateService(ZExperimentControl& control);
    ZSamplingRateService(const ZSamplingRateService&) = delete;
    ZSamplingRateService& operator=(const ZSamplingRateService&) = delete;

    // The standard rates from the sensor's fastest period (of burst sampling
    // while fast monitoring is chosen) to 1 hour; empty without a sensor.
    std::vector<SamplingRate> GetAvailableSamplingRates(const Zuzer::ISensor* sensor) const;
    // The period (seconds) the sensor behind the data source samples at, or
    // the largest rate in hertz when no sensor is behind it.
    SamplingRate GetSensorSamplingRate(const QUuid& sourceId) const;
    // The shortest period any interface sensor samples at, in seconds.
    SamplingRate GetFastestHardwareRate() const;
    // Applies the rate to every interface sensor; the first refusal comes
    // back after all were tried.
    int SetAllSamplingRates(SamplingRate rate, bool apply);
    // Applies the rate to the sensor behind the data source; only while
    // stopped or monitoring (else 2), and 2 when no sensor is behind it.
    int SetSensorSamplingRate(const QUuid& sourceId, SamplingRate rate, bool apply);
    // The period of the sensor set last, or the rate remembered with it; 0.
    int GetLastSamplingRate(SamplingRate& rate) const;
    // Announces and, with apply, sets the rate on the sensor, passing the
    // value through the events.
    int ApplyRateToSensor(Zuzer::ISensor& sensor, const SamplingRate& rate, bool apply, int value);
    // Sets the rate's period on every interface sensor without events; the
    // rate becomes the period the last of them took, in its own unit. 0.
    int ApplyRateToSensors(SamplingRate& rate);
    // Moves the rate to the next faster (slower) common rate of the active
    // settings: 0, 5 (Ignored) when it does not move, 4 (ItemDoesNotExist)
    // without active settings.
    int StepToFasterCommonRate(SamplingRate& rate) const;
    int StepToSlowerCommonRate(SamplingRate& rate) const;

private:
    // The hardware sensor behind a data source, found through the repository.
    Zuzer::ISensor* FindSensorOfSource(const QUuid& sourceId) const;
    // Moves the rate one step through the active settings' common rates.
    int StepCommonRate(SamplingRate& rate, bool faster) const;

    ZExperimentControl& m_control;
    QUuid m_lastSensorId;
    SamplingRate m_lastRate;
};
