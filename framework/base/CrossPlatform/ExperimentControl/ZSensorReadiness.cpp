/*
 * Answers readiness questions by walking the hardware manager's sensor lists afresh on each call,
 * keeping no result between calls. One check accepts a usable sensor anywhere in its list, while
 * the other depends on which sensor comes first.
 */
#include "ExperimentControl/ZSensorReadiness.h"

#include "ExperimentControl/ZExperimentControl_p.h"
#include "HardwareInterfaces/IZuzer.h"

using namespace ExperimentControlDetail;

bool ZSensorReadiness::HasActiveSources(bool samplingOnly) const
{
    if (!m_hardware)
        return false;
    const QVector<Zuzer::ISensor*> sensors =
        samplingOnly ? m_hardware->GetAvailableChannelSensors() : m_hardware->GetChannelSensors();
    for (Zuzer::ISensor* sensor : sensors) {
        if (sensor && HasActiveMeasurement(*sensor) && sensor->IsReady())
            return true;
    }
    return false;
}

bool ZSensorReadiness::IsHardwareReady() const
{
    if (!m_hardware)
        return false;
    // The walk stops at the first sensor that cannot take part.
    bool ready = false;
    for (Zuzer::ISensor* sensor : m_hardware->GetAllSensors()) {
        // A null entry ends the walk too. A usable sensor followed by an unusable one gives true;
        // the reverse order gives false.
        if (!sensor || !HasActiveMeasurement(*sensor) || IsNonSamplingKind(*sensor))
            break;
        ready = true;
    }
    return ready;
}

bool ZSensorReadiness::HasSensors() const
{
    return m_hardware && !m_hardware->GetChannelSensors().isEmpty();
}
