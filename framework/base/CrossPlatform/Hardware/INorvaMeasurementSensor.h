#pragma once

#include "Hardware/INorvaSensor.h"

#include <QByteArray>
#include <QString>

#include <vector>

class INorvaSensorDevice;
class NorvaMeasurement;

// What a measurement and its calibration ask of the sensor that owns them,
// besides its face to the hardware manager: how it labels the measurement,
// readings and constants, its other measurements, and the way to its own
// memory through its interface and first channel. The sensor class implements
// it. Poll thread.
class INorvaMeasurementSensor : public INorvaSensor
{
public:
    using INorvaSensor::INorvaSensor;

    virtual QString GetMeasurementChannelLabel(const NorvaMeasurement& measurement) const = 0;
    virtual bool GetMeasurementChannelFlag(const NorvaMeasurement& measurement) const = 0;
    // Reads the measurement's value from the device while nothing samples.
    virtual double ReadCurrentValue(const NorvaMeasurement& measurement) = 0;
    // The sensor's measurement with the datasheet id, or null.
    virtual NorvaMeasurement* FindMeasurementById(int id) const = 0;
    // The measurements whose values give the period of a sensor that samples
    // on its data; empty for the others.
    virtual std::vector<NorvaMeasurement*> GetDataMeasurementList() const = 0;
    // Seconds: the time the sensor's first record of a run is stamped with.
    virtual double GetStartTime() const = 0;
    // A measurement's sample buffer saw a pair past the post-trigger window:
    // the sensor's frame is complete.
    virtual void SetFrameComplete() = 0;
    // A sensor constant changed: the sensor applies it to its measurements.
    virtual void ApplySensorConstant(NorvaMeasurement& constant) = 0;
    // A command to the optical dissolved-oxygen sensor's own processor: with
    // received, a read of at most length bytes into data (received tells how
    // many came); else a write of length bytes from data (may be null).
    virtual bool ExecuteODOCmd(int command, void* data, int length, int* received) = 0;
    // The interface the sensor sits on; null without one.
    virtual INorvaSensorDevice* GetSensorDevice() const = 0;
    // The number of its first channel; -1 when it sits on none.
    virtual int GetFirstChannelNumber() const = 0;
    // The type id of the sensor the digital adapter holds on the port its
    // first channel names; -1 when none.
    virtual int GetAdapterPortSensorId() const = 0;
};
