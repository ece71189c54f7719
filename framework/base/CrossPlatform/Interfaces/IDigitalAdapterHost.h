#pragma once

#include <QVector>

namespace Zuzer {
class ISensor;
}

// What the digital adapter interface asks of the interface that carries an
// adapter sensor on one of its channels: the adapter's mode command, the
// state of its inputs, its stored calibration and a single record while
// nothing samples. Interface models that can carry adapters implement it
// beside NorvaInterface. Thread of the hardware manager.
class IDigitalAdapterHost
{
public:
    virtual ~IDigitalAdapterHost() = default;

    // Writes value, count bytes little-endian (1 or 2), to the register
    // command of the sensor; false when the sensor is on none of the host's
    // channels or the device refused it.
    virtual bool WriteSensorRegister(const Zuzer::ISensor* sensor, int value, int count) = 0;
    // The adapter's input bits (bit j: input j sees a plug); -1 when they
    // cannot be read.
    virtual int GetSensorHardwareState(const Zuzer::ISensor* sensor) = 0;
    // count calibrations of the sensor on the channel at the position (the
    // photogate timers keep one value, their gate spacing); false when they
    // cannot be read.
    virtual bool ReadSensorFactoryCalData(int position, int count, QVector<double>& values) = 0;
    // One record of length bytes of the sensor on the channel with the id,
    // read while nothing samples; false unless the whole record came.
    virtual bool ReadSensorMemoryCommand(int channelId, int length, void* buffer) = 0;
};
