#pragma once

#include <QtGlobal>

// What a wireless sensor is sent for a run: the period of a channel (the
// device samples every 10 s from a minute up and the sensor keeps one
// record in so many), the periods of its trigger path, and the start value
// of Start Sampling. Pure.
class BLESamplingPlan
{
public:
    struct PeriodSetting
    {
        quint32 microseconds = 0;
        int decimation = 0;
        // Command 58's first byte: fast periods use the short packets.
        bool fast = false;
    };
    static constexpr double kLongPeriod = 60.0;
    static constexpr double kLongPeriodStep = 10.0;
    static constexpr int kImmediateStart = 0xFFFE;

    static PeriodSetting PeriodSettingFor(double seconds);
    // The first period of the device's trigger path not below the one asked
    // (0.1 s beyond its table).
    static double TriggerPeriodFor(double seconds);
    // Over Bluetooth before any time sync: at once (FFFE); else the code
    // moved by the sensor's start offset (and the sync offset over
    // Bluetooth), on the device's 11-bit clock.
    static int StartValueFor(int startCode, bool overBluetooth, int syncOffset, double startOffset);
};
