#pragma once

#include <QByteArray>

#include <algorithm>

#include <initializer_list>

// What the wireless sensor interface and its collaborators share: the
// interface types that behave differently, the device's generic commands and
// the tags of its non-volatile records.
namespace BLEWireless {

inline constexpr int kPortType = 1024;
inline constexpr int kStoredMeasurementType = 1026;
inline constexpr int kAccessoryType = 1029;
inline constexpr int kDeclinationType = 1036;
inline constexpr int kZeroFlagType = 1041;
inline constexpr int kRangeCodeTypes[] = {1032, 1035};
inline constexpr int kRegisterCommandType = 1048;
inline constexpr int kCommandSetup = 24;
inline constexpr int kCommandProbe = 53;
inline constexpr int kCommandDevice = 55;
inline constexpr int kCommandAccessoryPort = 43;
inline constexpr int kConnectTimeoutMs = 5000;
inline constexpr int kWaitMs = 1000;
inline constexpr int kSubtypeTag = 10;
inline constexpr int kStoredMeasurementTag = 29;
inline constexpr int kUserCalTagBase = 12;
inline constexpr int kFactoryCalTagBase = 2;
inline constexpr int kRangeTag = 20;
inline constexpr int kStoredValueTag = 28;
inline constexpr int kStoredValueSensor = 2033;
inline constexpr int kStoredValueKey = 5;
inline constexpr int kStoredChannels = 8;
inline constexpr int kMostRecordBytes = 128;
inline constexpr int kMaxSingleRead = 64;
inline constexpr int kMaxTriggerSamples = 512;
inline constexpr int kMaxDeviceTrigger = 768;
inline constexpr quint16 kImmediateStart = 0xFFFE;


// Whole periods in a time, bounded so that a huge window cannot overflow.
inline int PeriodsIn(double seconds, double period)
{
    if (!(period > 0.0) || !(seconds > 0.0))
        return 0;
    return int(std::min(seconds / period, 1e9));
}

// The bytes of a command or port write.
inline QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int value : values)
        bytes.append(char(value));
    return bytes;
}

} // namespace BLEWireless
