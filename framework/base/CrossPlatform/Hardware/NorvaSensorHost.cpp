/*
 * Passes the sensor model's questions and reports on to the hardware manager, keeping no state but
 * the reference to it. Questions are answered directly by the manager or its settings, placement
 * and roster. Most reports become events on the manager: the held ones are wrapped in a function
 * given to NorvaPollContext, which runs it now or later, while the others are raised before the
 * call returns. A held report carries raw pointers, so the objects it names must live until it has
 * run.
 */
#include "Hardware/NorvaSensorHost.h"

#include "Hardware/INorvaSensor.h"
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaPollContext.h"
#include "HardwareInterfaces/ChannelSwappedEventArgs.h"
#include "HardwareInterfaces/MeasurementAddedEventArgs.h"
#include "HardwareInterfaces/MeasurementEventArgs.h"
#include "HardwareInterfaces/MeasurementRemovedEventArgs.h"
#include "HardwareInterfaces/OutputChangedEventArgs.h"
#include "HardwareInterfaces/OutputNameChangedEventArgs.h"
#include "HardwareInterfaces/PolynomialCalibrationChangedEventArgs.h"
#include "HardwareInterfaces/ProbeEventArgs.h"
#include "HardwareInterfaces/SensorClearedEventArgs.h"
#include "HardwareInterfaces/SensorConstantEventArgs.h"
#include "HardwareInterfaces/SensorEventArgs.h"
#include "HardwareInterfaces/SensorQueryEventArgs.h"

// ---- what the sensor model may ask ----

bool NorvaSensorHost::IsSampling() const
{
    return m_hardware.IsSampling();
}

bool NorvaSensorHost::IsNewDataPaused() const
{
    return m_hardware.IsNewDataPaused();
}

bool NorvaSensorHost::IsLoadingSettings() const
{
    return m_hardware.Settings().IsLoading();
}

// Matters together with IsLoadingSettings: NorvaSensorElement::Load looks at the version only
// while settings are loading.
int NorvaSensorHost::GetSettingsVersion() const
{
    return m_hardware.Settings().GetVersion();
}

int NorvaSensorHost::IndexOfUnplacedSensor(const INorvaSensor* sensor) const
{
    return m_hardware.Placement().IndexOfSensor(sensor);
}

INorvaInterface* NorvaSensorHost::GetDigitalAdapterInterface(bool addToList)
{
    return m_hardware.Roster().GetDigitalAdapterInterface(addToList);
}

Zuzer::IDigitalInterface* NorvaSensorHost::GetDigitalEventInterface()
{
    return m_hardware.GetDigitalEventInterface();
}

NorvaTriggerState& NorvaSensorHost::GetNorvaTriggerState()
{
    return m_hardware.GetNorvaTriggerState();
}

IDerivativeSettings* NorvaSensorHost::GetDerivativeSettings()
{
    return m_hardware.GetDerivativeSettings();
}

QString NorvaSensorHost::GetPhotogateProbePattern() const
{
    return m_hardware.GetString5();
}

bool NorvaSensorHost::QuerySensorInUse(Zuzer::ISensor* sensor)
{
    // The handlers and this method share one args object, and the answer is read from it after the
    // event. That is why the query is raised at once and not held: the caller needs the result on
    // return.
    Zuzer::SensorQueryEventArgs args(sensor, false);
    m_hardware.SensorInUseQuery.Raise(m_hardware, args);
    return args.GetAnswer();
}

// ---- held reports ----

void NorvaSensorHost::ReportSensorEvent(SensorEvent event, Zuzer::ISensor* sensor)
{
    // The event is a pointer to a member of the manager, so one method serves many events. A null
    // event or sensor is dropped here, before anything is queued.
    if (!event || !sensor)
        return;
    // The reference lets the function capture the manager itself instead of this object.
    NorvaHardware& hardware = m_hardware;
    // The args are built inside the function, when it runs. Building them outside and capturing a
    // reference would leave it dangling once a held report outlives this call.
    NorvaPollContext::RaiseOrHold([&hardware, event, sensor] {
        Zuzer::SensorEventArgs args(sensor);
        (hardware.*event).Raise(hardware, args);
    });
}

void NorvaSensorHost::ReportMeasurementEvent(MeasurementEvent event, Zuzer::IMeasurement* measurement)
{
    // Tested now, because a held function would otherwise apply a null member pointer long after
    // the caller has gone.
    if (!event || !measurement)
        return;
    NorvaHardware& hardware = m_hardware;
    NorvaPollContext::RaiseOrHold([&hardware, event, measurement] {
        Zuzer::MeasurementEventArgs args(measurement);
        (hardware.*event).Raise(hardware, args);
    });
}

void NorvaSensorHost::ReportMeasurementAdded(Zuzer::IMeasurement* measurement, bool flag)
{
    NorvaHardware& hardware = m_hardware;
    // The pointer and the flag are captured by value, so a later run sees what the caller passed.
    NorvaPollContext::RaiseOrHold([&hardware, measurement, flag] {
        Zuzer::MeasurementAddedEventArgs args(measurement, flag);
        hardware.MeasurementAdded.Raise(hardware, args);
    });
}

void NorvaSensorHost::ReportMeasurementRemoved(Zuzer::IMeasurement* measurement, bool keep)
{
    NorvaHardware& hardware = m_hardware;
    // NorvaSensorMeasurementSet::Remove hands a removed measurement to NorvaPollContext for
    // deletion instead of deleting it, so that a report like this one can still use the pointer.
    NorvaPollContext::RaiseOrHold([&hardware, measurement, keep] {
        Zuzer::MeasurementRemovedEventArgs args(measurement, keep);
        hardware.MeasurementRemoved.Raise(hardware, args);
    });
}

void NorvaSensorHost::ReportChannelSensorCleared()
{
    NorvaHardware& hardware = m_hardware;
    NorvaPollContext::RaiseOrHold([&hardware] {
        Zuzer::SensorClearedEventArgs args;
        hardware.ChannelSensorCleared.Raise(hardware, args);
    });
}

void NorvaSensorHost::ReportProbeChanged(int sensorId, Zuzer::IInterfaceChannel* channel)
{
    NorvaHardware& hardware = m_hardware;
    // The sensor travels as a number, so a held report does not depend on the sensor object, only
    // on the channel.
    NorvaPollContext::RaiseOrHold([&hardware, sensorId, channel] {
        Zuzer::ProbeEventArgs args(sensorId, channel);
        hardware.ProbeChanged.Raise(hardware, args);
    });
}

void NorvaSensorHost::ReportChannelSwapped(Zuzer::IInterfaceChannel* from, Zuzer::IInterfaceChannel* to)
{
    NorvaHardware& hardware = m_hardware;
    NorvaPollContext::RaiseOrHold([&hardware, from, to] {
        Zuzer::ChannelSwappedEventArgs args(from, to);
        hardware.ChannelSwapped.Raise(hardware, args);
    });
}

void NorvaSensorHost::QueueDeferredSensor(INorvaSensor* sensor)
{
    // Goes straight to the placement: no event is raised and nothing waits in NorvaPollContext at
    // this point.
    m_hardware.Placement().QueueDeferredSensor(sensor);
}

// ---- reports raised at once ----

void NorvaSensorHost::ReportMeasurementDestroyed(Zuzer::IMeasurement* measurement)
{
    // Raises the same event as ReportMeasurementRemoved, but immediately: a held report would give
    // the handlers a pointer to a measurement that no longer exists.
    Zuzer::MeasurementRemovedEventArgs args(measurement, false);
    m_hardware.MeasurementRemoved.Raise(m_hardware, args);
}

void NorvaSensorHost::ReportSensorConstantChanged(Zuzer::ISensor* sensor, Zuzer::IMeasurement* constant)
{
    // The args live on the stack, which suffices because the handlers finish before Raise returns.
    Zuzer::SensorConstantEventArgs args(sensor, constant);
    m_hardware.SensorConstantChanged.Raise(m_hardware, args);
}

void NorvaSensorHost::ReportMeasurementNameChanged(Zuzer::IMeasurement* measurement)
{
    // With no handler there is nothing to tell, so the args are not built.
    if (m_hardware.MeasurementNameChanged.GetHandlerCount() == 0)
        return;
    Zuzer::MeasurementEventArgs args(measurement);
    m_hardware.MeasurementNameChanged.Raise(m_hardware, args);
}

void NorvaSensorHost::ReportPolynomialCalibrationChanged(Zuzer::ICalibration* calibration, int kind,
                                                         int first, int second)
{
    if (m_hardware.PolynomialCalibrationChanged.GetHandlerCount() == 0)
        return;
    Zuzer::PolynomialCalibrationChangedEventArgs args(calibration, kind, first, second);
    m_hardware.PolynomialCalibrationChanged.Raise(m_hardware, args);
}

void NorvaSensorHost::ReportOutputNameChanged(Zuzer::IOutput& output, Zuzer::OutputNameChangedEventArgs& args)
{
    // The sender is the output, not the manager as in the reports above. The args belong to the
    // caller and are passed by reference, so it can see what handlers change in them.
    m_hardware.OutputNameChanged.Raise(output, args);
}

void NorvaSensorHost::ReportOutputStateChanged(Zuzer::IOutput& output, Zuzer::OutputChangedEventArgs& args)
{
    m_hardware.OutputStateChanged.Raise(output, args);
}

void NorvaSensorHost::ForgetSensor(INorvaSensor* sensor)
{
    // Speaks to the same placement that QueueDeferredSensor fills and IndexOfUnplacedSensor asks,
    // so a sensor on its way out should pass through here.
    m_hardware.Placement().ForgetSensor(sensor);
}
