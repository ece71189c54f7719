#pragma once

#include "HardwareInterfaces/ISensor.h"

#include <QByteArray>

class INorvaSensorDevice;

// The optical dissolved-oxygen sensor's own protocol over its memory channel:
// the calibration block printed on its sensing cap, and the short
// request-response commands its measurements send. The sensor is addressed by
// the number of its first channel on the interface it sits on. Poll thread.
class NorvaODOCommands
{
public:
    // The sensor type ids that carry a sensing cap.
    static bool IsODOSensor(int sensorId);

    static constexpr int kCoefficientBytes = 21;
    static constexpr int kBlockBytes = 25;
    static constexpr int kMaxDataLength = 32;
    static constexpr char kCapBlockCommand = 0x34;
    static constexpr char kCommandHeader = 0x37;

    // Reads the cap text (42 hex digits, optionally one more character, or
    // the 21 raw bytes) into the 25-byte block the sensor takes: the 21
    // coefficient bytes, the last five of them overwritten by the serial text
    // "YYMSSSSSS". Logs the reason of a failure.
    static Zuzer::ODOCapCoeffErrorCode ParseCapText(const QByteArray& text, QByteArray& block);
    // Sends the command byte and the block.
    static Zuzer::ODOCapCoeffErrorCode SendCapBlock(INorvaSensorDevice* device, int channel,
                                                    const QByteArray& block);

    // One command: with received set, a read whose answer (at most length
    // bytes) lands in data; else a write of length bytes from data. The
    // sensor answers with its data length and a code: the command, or 1.
    static bool Execute(INorvaSensorDevice* device, int channel, int command, void* data, int length,
                        int* received);
};
