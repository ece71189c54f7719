#pragma once

#include <QByteArray>
#include <QVector>

namespace Zuzer {
class ISensor;
}

// What the digital adapter interface asks of the interface that carries an
// adapter sensor on one of its channels: the adapter's mode command, the
// state of its inputs and its stored calibration. Interface models that can
// carry adapters implement it beside NorvaInterface. Thread of the hardware
// manager.
class IDigitalAdapterHost
{
public:
    virtual ~IDigitalAdapterHost() = default;

    // Writes value (one or two bytes, little-endian) to the register command
    // of the sensor on the host channel; false when the device refused it.
    virtual bool WriteSensorRegister(int channel, int command, const QByteArray& value) = 0;
    // The adapter's input bits (bit j: input j sees a plug), or 0.
    virtual int GetSensorHardwareState(const Zuzer::ISensor* sensor) = 0;
    // count calibration values of the sensor on the host channel; false
    // when they cannot be read.
    virtual bool ReadSensorFactoryCalData(int channel, int count, QVector<double>& values) = 0;
};
