#pragma once

#include "Foundation/Events/ZEvent.h"

#include <QString>

class IDerivativeSettings;
class INorvaInterface;
class INorvaSensor;
class NorvaTriggerState;

namespace Zuzer {
class ICalibration;
class IDigitalInterface;
class IInterface;
class IInterfaceChannel;
class IMeasurement;
class IOutput;
class ISensor;
class IZuzer;
class MeasurementEventArgs;
class OutputChangedEventArgs;
class OutputNameChangedEventArgs;
class SensorEventArgs;
} // namespace Zuzer

// The hardware manager as its sensor model sees it: what a sensor, its
// measurements and their macros, a channel or an output may ask of the
// manager (whether a run is sampling, the settings being loaded, the digital
// adapter, the run's trigger state) and what they report to it (their
// changes, as the manager's events). The manager makes the sensors it keeps
// with its host and hands the same host to the channels and outputs of the
// interfaces it makes; a sensor, channel or output made without one (null)
// works on its own and reports to nobody. A sensor's measurements and their
// macros reach the host through their sensor.
//
// Reports marked "held" wait, in order, while the manager holds its sampling
// lock in a poll or a rescan, and are raised once it has released it; the
// others are raised at once (their handlers answer in the arguments, or must
// see the change before the caller goes on).
//
// Threads: the thread that drives the hardware manager.
class INorvaSensorHost
{
public:
    using SensorEvent = ZEvent<Zuzer::IZuzer&, Zuzer::SensorEventArgs&> Zuzer::IZuzer::*;
    using MeasurementEvent = ZEvent<Zuzer::IZuzer&, Zuzer::MeasurementEventArgs&> Zuzer::IZuzer::*;

    virtual ~INorvaSensorHost() = default;

    // ---- what the sensor model may ask ----
    // A run is sampling: periods and outputs stay as they are, and values
    // come from the run rather than from the device.
    virtual bool IsSampling() const = 0;
    // The listeners asked for new data to be held back for the coming run.
    virtual bool IsNewDataPaused() const = 0;
    // A document's hardware settings are being read, and their version.
    virtual bool IsLoadingSettings() const = 0;
    virtual int GetSettingsVersion() const = 0;
    // The sensor's place among the sensors the manager keeps on no channel;
    // -1 when it is not one of them.
    virtual int IndexOfUnplacedSensor(const INorvaSensor* sensor) const = 0;
    // The digital adapter (made on first use; addToList also lists it) and
    // the digital event interface; null when the manager has none.
    virtual INorvaInterface* GetDigitalAdapterInterface(bool addToList) = 0;
    virtual Zuzer::IDigitalInterface* GetDigitalEventInterface() = 0;
    // The run's trigger state, which every measurement's sample buffer reads.
    virtual NorvaTriggerState& GetNorvaTriggerState() = 0;
    // The user's derivative settings; null when none are installed.
    virtual IDerivativeSettings* GetDerivativeSettings() = 0;
    // The pattern a photogate timer's gates are named with ("%1": the
    // probe's own name); empty when there is none.
    virtual QString GetPhotogateProbePattern() const = 0;
    // Asks the listeners whether the sensor is in use (SensorInUseQuery,
    // starting false); at once.
    virtual bool QuerySensorInUse(Zuzer::ISensor* sensor) = 0;

    // ---- what the sensor model reports ----
    // Held: the sensor's and its measurements' events.
    virtual void ReportSensorEvent(SensorEvent event, Zuzer::ISensor* sensor) = 0;
    virtual void ReportMeasurementEvent(MeasurementEvent event, Zuzer::IMeasurement* measurement) = 0;
    virtual void ReportMeasurementAdded(Zuzer::IMeasurement* measurement, bool flag) = 0;
    virtual void ReportMeasurementRemoved(Zuzer::IMeasurement* measurement, bool keep) = 0;
    // Held: a channel lost its sensor, saw another probe, or took over the
    // attachments of another (from) channel.
    virtual void ReportChannelSensorCleared() = 0;
    virtual void ReportProbeChanged(int sensorId, Zuzer::IInterfaceChannel* channel) = 0;
    virtual void ReportChannelSwapped(Zuzer::IInterfaceChannel* from, Zuzer::IInterfaceChannel* to) = 0;
    // A sensor that wants a place, announced while the settings are loaded:
    // the manager places it once they are read.
    virtual void QueueDeferredSensor(INorvaSensor* sensor) = 0;

    // At once: a measurement going with its sensor (MeasurementRemoved, not
    // kept), a sensor constant, a measurement's new name, a changed
    // polynomial calibration, an output's new name or state.
    virtual void ReportMeasurementDestroyed(Zuzer::IMeasurement* measurement) = 0;
    virtual void ReportSensorConstantChanged(Zuzer::ISensor* sensor, Zuzer::IMeasurement* constant) = 0;
    virtual void ReportMeasurementNameChanged(Zuzer::IMeasurement* measurement) = 0;
    virtual void ReportPolynomialCalibrationChanged(Zuzer::ICalibration* calibration, int kind, int first,
                                                    int second) = 0;
    virtual void ReportOutputNameChanged(Zuzer::IOutput& output, Zuzer::OutputNameChangedEventArgs& args) = 0;
    virtual void ReportOutputStateChanged(Zuzer::IOutput& output, Zuzer::OutputChangedEventArgs& args) = 0;
    // The sensor is being destroyed: the manager forgets every reference it
    // holds to it.
    virtual void ForgetSensor(INorvaSensor* sensor) = 0;
};
