#include "Interfaces/BLESamplingPlan.h"

#include <algorithm>

namespace {

// The periods the device's trigger path can produce, in seconds.
constexpr double kTriggerPeriods[] = {0.000001, 0.000002, 0.0000025, 0.000004, 0.000005, 0.00001, 0.00002,
                                      0.000025, 0.00004,  0.00005,  0.0001,    0.0002,   0.00025,  0.0004,
                                      0.0005,   0.001,    0.002,    0.0025,    0.004,    0.005,    0.01,
                                      0.02,     0.025,    0.04,     0.05,      0.1};

qint64 HundredNanoseconds(double seconds)
{
    return qint64(seconds * 10000000.0 + 0.001);
}

} // namespace

BLESamplingPlan::PeriodSetting BLESamplingPlan::PeriodSettingFor(double seconds)
{
    PeriodSetting setting;
    if (!(seconds > 0.0))
        return setting;
    if (seconds >= kLongPeriod) {
        // The device samples every 10 s and the sensor keeps one record in
        // so many: the period must be a whole number of those steps, else the
        // records' stamps drift from the device's samples.
        setting.microseconds = quint32(kLongPeriodStep * 1000000.0);
        setting.decimation = int(std::min(seconds / kLongPeriodStep + 0.5, 1e9));
        return setting;
    }
    setting.microseconds = quint32(seconds * 1000000.0);
    setting.fast = seconds < 0.1;
    return setting;
}

int BLESamplingPlan::StartValueFor(int startCode, bool overBluetooth, int syncOffset, double startOffset)
{
    if (overBluetooth && syncOffset < 0)
        return kImmediateStart;
    int value = startCode;
    if (value == kImmediateStart)
        return value;
    value = (value - int(startOffset * -1000.0)) & 0x7FF;
    if (overBluetooth)
        value = (value + syncOffset) & 0x7FF;
    return value;
}

double BLESamplingPlan::TriggerPeriodFor(double seconds)
{
    const qint64 wanted = HundredNanoseconds(seconds);
    for (double entry : kTriggerPeriods) {
        if (HundredNanoseconds(entry) >= wanted)
            return entry;
    }
    return 0.1;
}
