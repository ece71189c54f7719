#pragma once

#include "Hardware/INorvaSensorDevice.h"

#include <QList>
#include <QVector>

// The interface side of a sensor's memory: records every write with its
// channel, answers reads from what the test put there, and fails on demand.
class FakeSensorDevice : public INorvaSensorDevice
{
public:
    int GetInterfaceType() const override { return interfaceType; }
    bool WriteSensorMemory(int channel, const QByteArray& bytes) override
    {
        channels.append(channel);
        memoryWrites.append(bytes);
        return !failWrites;
    }
    bool ReadSensorMemory(int channel, int length, QByteArray& bytes) override
    {
        channels.append(channel);
        if (failReads)
            return false;
        if (!memoryReads.isEmpty()) {
            bytes = memoryReads.takeFirst().left(length);
            return true;
        }
        bytes = memory.left(length);
        return true;
    }
    bool WriteStoredValue(int channel, double value) override
    {
        channels.append(channel);
        storedValues.append(value);
        return true;
    }
    bool EraseStoredValue(int channel) override
    {
        channels.append(channel);
        ++erasures;
        return true;
    }
    bool SendChannelCommand(int channel) override
    {
        channels.append(channel);
        ++channelCommands;
        return true;
    }
    bool WriteRawUserCalDataToSensor(int channel, const QByteArray& block) override
    {
        channels.append(channel);
        calibrationWrites.append(block);
        return !failWrites;
    }
    bool ReadRawUserCalDataFromSensor(int channel, int length, QByteArray& block) override
    {
        channels.append(channel);
        if (failReads)
            return false;
        block = calibrationBlock.left(length);
        return true;
    }

    int interfaceType = 3;
    bool failWrites = false;
    bool failReads = false;
    // What the reads give.
    QByteArray memory;
    // The answers of the next memory reads, one each, before memory.
    QList<QByteArray> memoryReads;
    QByteArray calibrationBlock;
    // What happened, in order.
    QVector<int> channels;
    QVector<QByteArray> memoryWrites;
    QVector<double> storedValues;
    QVector<QByteArray> calibrationWrites;
    int erasures = 0;
    int channelCommands = 0;
};
