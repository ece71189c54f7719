#pragma once

#include <QByteArray>

// What the measurements and their calibrations reach of a sensor's own memory
// through the interface it sits on, by channel number: one-byte commands and
// values, the stored value of sensors that keep one, and the raw block of
// user calibrations. The interface class implements it. Poll thread.
class INorvaSensorDevice
{
public:
    virtual ~INorvaSensorDevice() = default;

    // The interface's type code.
    virtual int GetInterfaceType() const = 0;
    virtual bool WriteSensorMemory(int channel, const QByteArray& bytes) = 0;
    // bytes receives what came, at most length bytes.
    virtual bool ReadSensorMemory(int channel, int length, QByteArray& bytes) = 0;
    // The 8-byte value a sensor stores for one of its measurements.
    virtual bool WriteStoredValue(int channel, double value) = 0;
    virtual bool EraseStoredValue(int channel) = 0;
    // Deletes the user calibration the sensor on the channel stores.
    virtual bool SendChannelCommand(int channel) = 0;
    // The sensor's raw user-calibration block; an empty block lets the
    // interface gather the sensor's calibrations itself.
    virtual bool WriteRawUserCalDataToSensor(int channel, const QByteArray& block) = 0;
    // block receives what came, at most length bytes.
    virtual bool ReadRawUserCalDataFromSensor(int channel, int length, QByteArray& block) = 0;
};
