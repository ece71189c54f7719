#pragma once

#include "DataStore/Values/SamplingRate.h"
#include "Foundation/Events/ZEventArgs.h"

#include <QUuid>

class ZExperimentSettings;

namespace Conditions {

// The sampling rate of a sensor of some experiment settings is changing or
// changed: the sensor (null for a group of sensors), the old and the new rate,
// the settings concerned, a veto that a handler of the announcing event may
// set, and a second answer flag.
class ZSensorSamplingRateEventArgs : public ZEventArgs
{
public:
    ZSensorSamplingRateEventArgs(const QUuid& sensorId, const SamplingRate& oldRate,
                                 const SamplingRate& newRate, ZExperimentSettings* settings)
        : m_sensorId(sensorId), m_oldRate(oldRate), m_newRate(newRate), m_settings(settings)
    {
    }

    QUuid GetSensorId() const { return m_sensorId; }
    const SamplingRate& GetOldRate() const { return m_oldRate; }
    const SamplingRate& GetNewRate() const { return m_newRate; }
    ZExperimentSettings* GetSettings() const { return m_settings; }
    bool IsVetoed() const { return m_veto; }
    void SetVeto(bool veto) { m_veto = veto; }
    bool GetSecondFlag() const { return m_secondFlag; }
    void SetSecondFlag(bool flag) { m_secondFlag = flag; }

private:
    QUuid m_sensorId;
    SamplingRate m_oldRate;
    SamplingRate m_newRate;
    ZExperimentSettings* m_settings;
    bool m_veto = false;
    bool m_secondFlag = false;
};

} // namespace Conditions
