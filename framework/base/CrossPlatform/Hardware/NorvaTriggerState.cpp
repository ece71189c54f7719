/*
 * Holds the trigger's settings and brings a running measurement in line when they change. Simple
 * setters store their values and then restart the run through Reconfigure. Changes that include
 * sample periods go through ApplyStopped, which stops the run, applies them and starts it again.
 * The measurement is stored together with its sensor, so that ForgetSensor can drop it when that
 * sensor goes.
 */
#include "Hardware/NorvaTriggerState.h"

#include "Hardware/INorvaMeasurement.h"
#include "Hardware/NorvaHardware.h"
#include "HardwareInterfaces/ISensor.h"

NorvaTriggerState::NorvaTriggerState(NorvaHardware& hardware) : m_hardware(hardware) {}

bool NorvaTriggerState::SetEdgeKind(int edgeKind)
{
    m_edgeKind = edgeKind;
    Reconfigure();
    return true;
}

// The trigger and the periods change within a single stop. NorvaSensorRate refuses a new period
// while a ready sensor samples outside a burst, so the run has to be stopped before the periods
// are set. Null entries in the list are skipped.
bool NorvaTriggerState::SetFrameMode(int edgeKind, Zuzer::IMeasurement* measurement, bool singleFrame,
                                     double level, double preTriggerTime, double postTriggerTime,
                                     const QVector<Zuzer::ISensor*>& sensors, double samplePeriod)
{
    ApplyStopped([&] {
        StoreTrigger(edgeKind, measurement, singleFrame, level, preTriggerTime, postTriggerTime);
        for (Zuzer::ISensor* sensor : sensors) {
            if (sensor)
                sensor->SetSamplePeriod(samplePeriod);
        }
    });
    return true;
}

bool NorvaTriggerState::SetTrigger(int edgeKind, Zuzer::IMeasurement* measurement, bool singleFrame,
                                   double level, double preTriggerTime, double postTriggerTime)
{
    // Stores the whole set before the one restart, so a run never starts with half of the new
    // trigger.
    StoreTrigger(edgeKind, measurement, singleFrame, level, preTriggerTime, postTriggerTime);
    Reconfigure();
    return true;
}

bool NorvaTriggerState::SetTriggerMeasurement(Zuzer::IMeasurement* measurement)
{
    StoreMeasurement(measurement);
    Reconfigure();
    return true;
}

bool NorvaTriggerState::SetSingleFrame(bool singleFrame)
{
    m_singleFrame = singleFrame;
    Reconfigure();
    return true;
}

bool NorvaTriggerState::SetLevel(double level)
{
    m_level = level;
    Reconfigure();
    return true;
}

bool NorvaTriggerState::SetPreTriggerTime(double seconds)
{
    m_preTriggerTime = seconds;
    Reconfigure();
    return true;
}

bool NorvaTriggerState::SetPostTriggerTime(double seconds)
{
    m_postTriggerTime = seconds;
    Reconfigure();
    return true;
}

// Sets both times with one restart, where calling the two single setters during a run would
// restart it twice.
bool NorvaTriggerState::SetTriggerWindow(double preTriggerTime, double postTriggerTime)
{
    m_preTriggerTime = preTriggerTime;
    m_postTriggerTime = postTriggerTime;
    Reconfigure();
    return true;
}

bool NorvaTriggerState::SetSensorsSamplePeriod(const QVector<Zuzer::ISensor*>& sensors, double samplePeriod)
{
    ApplyStopped([&] {
        for (Zuzer::ISensor* sensor : sensors) {
            if (sensor)
                sensor->SetSamplePeriod(samplePeriod);
        }
    });
    return true;
}

// Does nothing while no run is on; the stored values then simply wait for the next one.
void NorvaTriggerState::Reconfigure()
{
    if (m_hardware.IsSampling())
        m_hardware.Run().Restart();
}

// Clears only what a run left behind; the trigger's settings stay for the next run.
void NorvaTriggerState::ClearTrigger()
{
    m_fired = false;
    m_timeShifted = false;
}

// Returns settings and run state to their empty values without calling Reconfigure, so a run that
// is on is not restarted.
void NorvaTriggerState::Reset()
{
    StoreMeasurement(nullptr);
    m_edgeKind = 0;
    m_level = 0.0;
    m_preTriggerTime = 0.0;
    m_postTriggerTime = 0.0;
    m_singleFrame = false;
    m_burst = false;
    m_fired = false;
    m_triggerSampleCount = 0;
    m_timeShifted = false;
    m_inhibited = false;
    m_reconfiguring = false;
}

// Compares pointers only and calls neither the sensor nor the measurement, so it does not depend
// on either still being usable. A sensor other than the trigger's changes nothing.
void NorvaTriggerState::ForgetSensor(const Zuzer::ISensor* sensor)
{
    if (m_measurement && sensor == m_measurementSensor)
        StoreMeasurement(nullptr);
}

void NorvaTriggerState::StoreTrigger(int edgeKind, Zuzer::IMeasurement* measurement, bool singleFrame,
                                     double level, double preTriggerTime, double postTriggerTime)
{
    m_edgeKind = edgeKind;
    StoreMeasurement(measurement);
    m_singleFrame = singleFrame;
    m_level = level;
    m_preTriggerTime = preTriggerTime;
    m_postTriggerTime = postTriggerTime;
}

void NorvaTriggerState::StoreMeasurement(Zuzer::IMeasurement* measurement)
{
    // A measurement the hardware layer does not drive cannot fire.
    m_measurement = dynamic_cast<INorvaMeasurement*>(measurement);
    // The sensor is asked for now, while the measurement is known to exist, so ForgetSensor need
    // not ask later.
    m_measurementSensor = m_measurement ? m_measurement->GetSensor() : nullptr;
}

// Runs the change with sampling stopped. It is applied when no run was on too, but a run is
// started again only if one was stopped here.
template <class Change> void NorvaTriggerState::ApplyStopped(Change change)
{
    // Stays set from before the stop until after the new start, so code called in between can tell
    // this pause from a real end of the run.
    m_reconfiguring = true;
    // Remembered before the stop, because afterwards IsSampling no longer tells whether there was
    // a run to resume.
    const bool wasSampling = m_hardware.IsSampling();
    if (wasSampling)
        m_hardware.StopSampling(false, false);
    change();
    if (wasSampling)
        m_hardware.Run().StartAgain();
    m_reconfiguring = false;
}
