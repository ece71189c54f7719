#pragma once

#include <QByteArray>
#include <QPair>
#include <QVector>

class BLEInterface;
class NorvaPollContext;
class NorvaSensor;

namespace Zuzer {
class IMeasurement;
class ISensor;
} // namespace Zuzer

// The sensor side of a wireless sensor's channels: single reads, the port of
// a plug-in sensor (memory, registers, control byte) and the device's own
// trigger. A view of the interface it serves, made for each call; GUI
// thread.
class BLESensorPort
{
public:
    explicit BLESensorPort(BLEInterface& owner) : m_owner(owner) {}

    // A write to the plug-in sensor's port, reading readCount bytes back.
    bool PortWrite(int position, const QByteArray& bytes, int readCount = 0, QByteArray* reply = nullptr);
    double ReadInstantValue(Zuzer::IMeasurement* measurement);
    int GetSensorHardwareState(const Zuzer::ISensor* sensor);
    bool SendSensorControlByte(int channel);
    bool ReadSensorMemory(int channel, int length, QByteArray& data);
    bool WriteSensorMemory(int channel, const QByteArray& data);
    bool ReadSensorMemoryCommand(int channel, int length, void* buffer);
    bool SendChannelCommand(int channel);
    bool WriteSensorRegister(const Zuzer::ISensor* sensor, int value, int count);
    // Arms (or disarms) the device's trigger for the channel's sensor.
    bool PrepareTrigger(int position, NorvaSensor* sensor, double period);
    // The device saw its trigger: the frame around it goes to the sensor.
    void CaptureTrigger(int position, NorvaSensor* sensor, int received, NorvaPollContext& poll);

private:
    BLEInterface& m_owner;
};
