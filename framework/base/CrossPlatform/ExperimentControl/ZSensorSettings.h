#pragma once

#include "ExperimentControl/ISensorSettings.h"
#include "Foundation/Events/ZEventHandlerHost.h"

#include <QMap>
#include <QUuid>

#include <memory>

class ZExperimentSettings;

// The settings of one sensor within an experiment settings set: the rate
// chosen for it, the standard rates within its limits, and the link to the
// settings of the sensors that sample on the same clock, whose rate follows
// this one (links are kept both ways and undone when either side goes). It
// uses its hardware sensor without owning it; a sensor that returns as a new
// object is bound again. Raises nothing and leaves the hardware alone: the
// experiment settings do both. GUI thread.
class ZSensorSettings : public ExperimentControls::ISensorSettings, public ZEventHandlerHost
{
public:
    // The sensor's default rate (1 s read as 1 Hz), no true rate, and the
    // standard rates within the sensor's limits.
    ZSensorSettings(int settingsId, Zuzer::ISensor& sensor);
    ~ZSensorSettings() override;

    // A copy for another settings set: flag, rates and sensor, no links.
    std::unique_ptr<ZSensorSettings> Clone(int settingsId) const;

    // ---- ISensorSettings ----
    bool GetSensorFlag() const override;
    SamplingRate GetSamplingRate() const override { return m_rate; }
    void SetSamplingRate(SamplingRate rate, bool flag) override;
    bool CanRunSensorCommand() const override;
    void RunSensorCommand() override;
    const std::vector<SamplingRate>& GetAvailableSamplingRates() const override { return m_availableRates; }
    bool IsValid() const override { return true; }
    void IncreaseSamplingRate() override;
    void DecreaseSamplingRate() override;
    bool CanIncreaseSamplingRate() const override;
    bool CanDecreaseSamplingRate() const override;
    bool ClampToSensor(SamplingRate& rate) const override;
    Zuzer::ISensor* GetSensor() const override { return m_sensor; }
    QString ToString() const override;

    // The rate as a document stored it: no linked settings follow and the
    // available rates stay.
    void SetSamplingRateValue(const SamplingRate& rate) { m_rate = rate; }
    // The flag kept from the sensor (the settings' documents carry it).
    void SetSensorFlag(bool flag) { m_sensorFlag = flag; }
    // The rate a document stored as the true rate; nothing computes it.
    const SamplingRate& GetTrueSamplingRate() const { return m_trueRate; }
    void SetTrueSamplingRate(const SamplingRate& rate) { m_trueRate = rate; }
    int GetSettingsId() const { return m_settingsId; }
    // The id of the sensor: the key of this object in a collection.
    QUuid GetSensorId() const { return m_sensorId; }
    // The sensor came back, possibly as another object with the same id.
    void RebindSensor(Zuzer::ISensor& sensor);

    // The available rates become the standard rates within the sensor's
    // limits (its fastest of burst sampling while fast monitoring is chosen).
    void RebuildAvailableRates();
    // The rate, brought within the sensor's limits; nothing else changes.
    void SetRateClamped(SamplingRate rate);
    // Links the two (each follows the other's rate from now on, and the
    // other takes this one's rate) when the hardware samples their sensors on
    // one clock. Nothing for null, for itself or for a sensor the hardware
    // manager does not know.
    void LinkIfShared(ZSensorSettings* other);
    void UnlinkAll();
    bool IsLinkedWith(const ZSensorSettings& other) const;

private:
    // The settings set of this object's id, looked up in the experiment
    // control, when its rate may be changed now.
    ZExperimentSettings* ChangeableOwner() const;
    bool CanStep(bool faster) const;
    void Step(bool faster);

    bool m_sensorFlag = false;
    SamplingRate m_rate;
    SamplingRate m_trueRate;
    std::vector<SamplingRate> m_availableRates;
    Zuzer::ISensor* m_sensor;
    QUuid m_sensorId;
    int m_settingsId;
    QMap<QUuid, ZSensorSettings*> m_linked;
    // Guards SetSamplingRate against re-entry through linked objects.
    int m_updateDepth = 0;
};
