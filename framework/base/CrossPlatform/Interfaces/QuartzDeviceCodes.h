/*
 * Supplies protocol numbers as compile-time constants, plus small inline helpers for looking up an
 * id, turning a gain setting into its factor and packing a 32-bit value. Nothing here holds state.
 */
#pragma once

#include <QByteArray>
#include <QtEndian>
#include <QtGlobal>

#include <algorithm>
#include <iterator>

// The numbers of the universal interface's protocol that its interface, run
// preparation and outputs share: device parameters, sensor ids with a
// handling of their own, and the sensor commands.
namespace QuartzDeviceCodes {

// Device parameters of a run.
enum QuartzParameter
{
    // ReadInstantValue writes a port sensor's record size here before it asks for a sample.
    kParamSampleSize = 5,
    kParamGain = 6,
    kParamTriggerMode = 7,
    kParamTriggerLevel = 8,
    kParamPreTrigger = 9,
    kParamPostTrigger = 10,
    kParamAveragingA = 11,
    kParamAveragingB = 12,
    kParamSendReset = 13,
    kParamTriggerChannel = 15,
    kParamConversionStep = 16,
    kParamBuiltInOnly = 18,
    // Takes microvolts as a signed 32-bit number, written during calibration of the Shale.
    kParamOutputVoltageOffset = 19,
    kParamFrequency = 101,
    kParamWaveform = 106,
    kParamDCVoltage = 107,
    kParamDCOffset = 108,
    kParamOutputEnabled = 110,
    kParamCurrentLimit = 111,
    kParamSweepType = 112,
    kParamSweepDuration = 113,
    kParamSweepInit = 114,
    kParamSweepFinal = 115,
    kParamSweepStep = 116,
    kParamOutputReading = 117,
    kParamOutputMode = 119,
    kParamDigitalMode = 201,
    kParamEventWindow = 205,
    kParamMotionOffset = 206,
    kParamMotionOffsetLate = 207,
    kParamRotaryCounts = 208,
};

// The one output that limits its current and reports its state.
inline constexpr int kQuartzCurrentOutputChannel = 35;
// A motion sensor needs two neighbouring digital channels; see QuartzInterface::ChannelsTakenBy.
inline constexpr int kQuartzMotionIds[] = {1130, 2048, 21130, 23012};
// Must hold the same ids as IsQuartzRotarySensorId in the block decoder.
inline constexpr int kQuartzRotaryIds[] = {1131, 2047, 21131, 23013};
inline constexpr int kQuartzMotionSensorId = 21130;
inline constexpr int kQuartzFactorySingleDoubleSensor = 266;
inline constexpr int kQuartzStateFromSampleSensor = 1128;
inline constexpr int kQuartzStateInHighBitsSensor = 1129;
inline constexpr uchar kQuartzSpiSelect = 65;
inline constexpr uchar kQuartzSpiTriggerRecord = 10;
inline constexpr uchar kQuartzSpiSensorState = 64;
inline constexpr uchar kQuartzSpiRegister = 9;
inline constexpr uchar kQuartzSpiControl = 14;
// Also the size of the buffer in ReadInstantValue, so a larger record is refused there.
inline constexpr int kQuartzMaxSingleRead = 255;
inline constexpr int kQuartzMaxDiscardRead = 64;
// Single reads subtract this and streamed echoes subtract kBlockEchoLatencyUs. The two must stay
// equal or the same distance reads differently.
inline constexpr int kQuartzEchoLatencyUs = 329;
inline constexpr int kQuartzMaxConverterTriggerCount = 4080;
inline constexpr double kQuartzFastestTriggerPeriod = 0.001;
inline constexpr double kQuartzTriggerStatusPeriod = 0.01;

// The parameter type accepts arrays of exactly four ids; a list of another length will not
// compile.
inline bool IsOneOfQuartzIds(int id, const int (&ids)[4])
{
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// Unknown settings, 0 included, give 1. The result is therefore never 0 and can be used as a
// divisor.
inline int QuartzGainOfSetting(int setting)
{
    switch (setting) {
    case 1:
        return 10;
    case 2:
        return 100;
    case 3:
        return 1000;
    default:
        return 1;
    }
}

// The QByteArray copies the local bytes, so it stays valid after the return. 0x01020304 becomes 04
// 03 02 01.
inline QByteArray QuartzLittleEndian32(quint32 value)
{
    uchar bytes[4];
    qToLittleEndian<quint32>(value, bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes), 4);
}


} // namespace QuartzDeviceCodes
