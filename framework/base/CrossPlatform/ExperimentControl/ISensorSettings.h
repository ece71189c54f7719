#pragma once

#include "DataStore/Values/SamplingRate.h"
#include "ExperimentControl/ZExperimentSensorSettingsEventArgs.h"
#include "ExperimentControl/ZSensorSamplingRateEventArgs.h"
#include "Foundation/Events/ZEvent.h"

#include <QString>

#include <vector>

namespace Zuzer {
class ISensor;
} // namespace Zuzer

namespace ExperimentControls {

class IExperimentControl;

// The settings of one sensor within an experiment settings set: the rate
// chosen for it, the standard rates it can take, and its command. No
// operation of this system raises its events; the experiment settings follow
// them. GUI thread.
class ISensorSettings
{
public:
    ISensorSettings() = default;
    ISensorSettings(const ISensorSettings&) = delete;
    ISensorSettings& operator=(const ISensorSettings&) = delete;
    virtual ~ISensorSettings() = default;

    // ---- events, in this order ----
    ZEvent<ISensorSettings&, ZExperimentSensorSettingsEventArgs&> SensorSettingsChanged;
    ZEvent<IExperimentControl&, Conditions::ZSensorSamplingRateEventArgs&> SensorSamplingRateChanging;
    ZEvent<IExperimentControl&, Conditions::ZSensorSamplingRateEventArgs&> SensorSamplingRateChanged;

    // The sensor's flag, asked now.
    virtual bool GetSensorFlag() const = 0;
    virtual SamplingRate GetSamplingRate() const = 0;
    // Sets the rate here and in the linked settings (sensors sampled on one
    // clock); raises nothing and leaves the hardware alone. The flag has no effect.
    virtual void SetSamplingRate(SamplingRate rate, bool flag) = 0;
    // The sensor, looked up in the hardware manager, offers its command.
    virtual bool CanRunSensorCommand() const = 0;
    virtual void RunSensorCommand() = 0;
    // The standard rates within the sensor's limits, slowest first.
    virtual const std::vector<SamplingRate>& GetAvailableSamplingRates() const = 0;
    virtual bool IsValid() const = 0;
    // Steps the rate to the next available one through the owning settings
    // set, which tells the hardware.
    virtual void IncreaseSamplingRate() = 0;
    virtual void DecreaseSamplingRate() = 0;
    virtual bool CanIncreaseSamplingRate() const = 0;
    virtual bool CanDecreaseSamplingRate() const = 0;
    // Brings the rate within the sensor's slowest and fastest period; true.
    virtual bool ClampToSensor(SamplingRate& rate) const = 0;
    virtual Zuzer::ISensor* GetSensor() const = 0;
    // "[<sensor name>], SR = <rate>".
    virtual QString ToString() const = 0;
};

} // namespace ExperimentControls
