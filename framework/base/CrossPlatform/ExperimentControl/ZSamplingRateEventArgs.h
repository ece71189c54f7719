#pragma once

#include "DataStore/Values/SamplingRate.h"
#include "Foundation/Events/ZEventArgs.h"

#include <QList>
#include <QUuid>

namespace ExperimentControls {

// A sensor's sampling rate is about to change, or changed: the sensor, the
// requested or applied rate, a reference rate and a value passed through from
// the caller. A handler of the announcing event may cancel the change.
class ZSamplingRateEventArgs : public ZEventArgs
{
public:
    ZSamplingRateEventArgs(const QUuid& sensorId, const SamplingRate& rate, const SamplingRate& referenceRate,
                           int value)
        : m_sensorId(sensorId), m_rate(rate), m_referenceRate(referenceRate), m_value(value)
    {
    }

    // Left empty by the experiment control.
    const QList<QUuid>& GetSensorIds() const { return m_sensorIds; }
    QUuid GetSensorId() const { return m_sensorId; }
    const SamplingRate& GetRate() const { return m_rate; }
    const SamplingRate& GetReferenceRate() const { return m_referenceRate; }
    int GetValue() const { return m_value; }
    bool IsCancelled() const { return m_cancel; }
    void SetCancel(bool cancel) { m_cancel = cancel; }

private:
    QList<QUuid> m_sensorIds;
    QUuid m_sensorId;
    SamplingRate m_rate;
    SamplingRate m_referenceRate;
    int m_value;
    bool m_cancel = false;
};

} // namespace ExperimentControls
