/*
 * Turns requested sample periods into settings the device can run, and keeps no state between
 * calls. The scan list comes first, because ComputeRate works its length into the timing and, for
 * the Shale model, the parity of its channels. The period ComputeRate returns is the one the
 * timing really yields, which can differ from the request. RoundDevicePeriod, DecimationFor and
 * WholeSecondsFromAMinute switch to whole seconds at the same 60 s limit, so a long period and its
 * decimation count agree.
 */
#include "Interfaces/QuartzSampleTiming.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kQuartzLongPeriod = 60.0;

// Channels in the order the Quartz model places them, and which converter
// each may use: 0 either, 1 the first (even slotValues), 2 the second (odd).
struct QuartzScanChannel
{
    int channel;
    int converter;
};
// The order is also the priority: single-converter channels come before 4, 5 and 6, which take
// whatever slots are left. Channel 11 must stay first, while both slots of a pair are still free
// for it and its follower.
constexpr QuartzScanChannel kQuartzScanOrder[] = {{11, 1}, {12, 1}, {13, 2}, {8, 1}, {9, 2},
                                            {10, 2}, {7, 1},  {4, 0},  {5, 0}, {6, 0}};
constexpr int kQuartzAlias = 37;
constexpr int kShaleAlias = 8;
constexpr int kQuartzFollower = 14;

// Upper bounds are inclusive: 1000 Hz averages 200 conversions, 1001 Hz only 20. The rate is a
// whole number, so a period longer than 1 s arrives as 0 and gets 1, as do rates above 100 kHz.
int QuartzAveragingOf(qint64 rate)
{
    if (rate > 10000 && rate <= 100000)
        return 10;
    if (rate > 1000 && rate <= 10000)
        return 20;
    if (rate > 100 && rate <= 1000)
        return 200;
    if (rate > 10 && rate <= 100)
        return 2000;
    if (rate >= 1 && rate <= 10)
        return 20000;
    return 1;
}

int ShaleAveragingOf(qint64 rate)
{
    if (rate > 1000 && rate <= 10000)
        return 10;
    if (rate > 100 && rate <= 1000)
        return 100;
    if (rate > 10 && rate <= 100)
        return 1000;
    if (rate >= 1 && rate <= 10)
        return 10000;
    return 1;
}

} // namespace

QVector<qint8> QuartzSampleTiming::BuildScanList(bool quartzModel, const std::function<bool(int)>& hasSensor)
{
    QVector<qint8> list;
    if (!quartzModel) {
        for (int c = 2; c <= 5; ++c) {
            if (hasSensor(c) || hasSensor(c + kShaleAlias))
                list.append(qint8(c));
        }
        return list;
    }
    qint8 slotValues[kQuartzSlots];
    std::fill(std::begin(slotValues), std::end(slotValues), kEmptySlot);
    for (const QuartzScanChannel& entry : kQuartzScanOrder) {
        // A sensor on the channel or on its alias claims the same single slot.
        if (!hasSensor(entry.channel) && !hasSensor(entry.channel + kQuartzAlias))
            continue;
        // Takes the first free slot of the right parity. Sensors on 11, 12 and 4 give 11 and 14 in
        // slots 0 and 1, 12 in slot 2 and 4 in slot 3. A channel that finds no slot is left out of
        // the list.
        for (int slot = 0; slot < kQuartzSlots; ++slot) {
            if (slotValues[slot] != kEmptySlot)
                continue;
            const bool even = slot % 2 == 0;
            if ((entry.converter == 1 && !even) || (entry.converter == 2 && even))
                continue;
            // Channel 11 brings channel 14 into the odd slot after its own.
            if (entry.channel == 11 && (slot + 1 >= kQuartzSlots || slotValues[slot + 1] != kEmptySlot))
                continue;
            slotValues[slot] = qint8(entry.channel);
            if (entry.channel == 11)
                slotValues[slot + 1] = qint8(kQuartzFollower);
            break;
        }
    }
    // The list ends at the first wholly empty pair, so its length stays even and half-used pairs
    // keep their marker: a sensor on 13 alone gives 22, 13.
    int length = kQuartzSlots;
    for (int pair = 0; pair < kQuartzSlots; pair += 2) {
        if (slotValues[pair] == kEmptySlot && slotValues[pair + 1] == kEmptySlot) {
            length = pair;
            break;
        }
    }
    for (int i = 0; i < length; ++i)
        list.append(slotValues[i]);
    return list;
}

QuartzSampleTiming::Rate QuartzSampleTiming::ComputeRate(bool quartzModel, double seconds,
                                                         const QVector<qint8>& scanList, bool roundUp)
{
    Rate result;
    // The negated comparison also catches NaN, which would pass a plain "seconds <= 0" test.
    if (!(seconds > 0.0) || !std::isfinite(seconds))
        return result;
    // Beyond a day in ns the arithmetic below would overflow nothing, but no
    // converter runs slower than once an hour; keep the count sane.
    qint64 period = qint64(std::llround(std::min(seconds, 86400.0) * 1e9));
    period = std::max<qint64>(period, 100);
    if (quartzModel) {
        // A scan without pairs is timed as one pair: the step is divided by
        // the pair count.
        const int pairs = std::max(1, int(scanList.size() / 2));
        // Three pairs are timed as four, which divides evenly. At 1 ms the averaging is 200 and
        // sub is 5000 ns, so the step is 1250 ns, the count 4 and the result exactly 1 ms;
        // dividing by three would give a step of 1650 ns and 0.99 ms.
        const int k = pairs == 3 ? 4 : pairs;
        if (pairs == 1 && 1000000000 / period > 10000000)
            period = 100;
        else if (pairs > 1 && 1000000000 / period > 1000000)
            period = 1000;
        const qint64 rate = 1000000000 / period;
        const int averaging = QuartzAveragingOf(rate);
        const qint64 sub = std::max<qint64>(period / averaging, 1);
        const qint64 subRate = 1000000000 / sub;
        // The step is cut to a coarser grid as the sub-period grows: 50 ns up to a sub-period of
        // 10 µs, 500 ns up to 1 ms, 10 µs beyond.
        const qint64 multiple = subRate >= 100000 ? 50 : subRate >= 1000 ? 500 : 10000;
        qint64 step = (sub / k) / multiple * multiple;
        // A step rounded down to nothing would divide by zero below.
        step = std::max(step, kMinStepNs);
        const qint64 count = std::max<qint64>(sub / step, 1);
        result.averaging = averaging;
        result.stepNs = step;
        result.seconds = double(averaging) * double(step) * double(count) / 1e9;
        return result;
    }
    const qint64 rate = 1000000000 / period;
    const int averaging = ShaleAveragingOf(rate);
    qint64 sub = period / averaging;
    const bool mixedParity =
        scanList.size() == 2 && ((scanList[0] & 1) != (scanList[1] & 1));
    // The shortest sub-period depends on the scan: 500 ns for one channel, 1000 ns for one even
    // and one odd channel, 2000 ns for any other list, an empty one included.
    if (scanList.size() == 1 && sub < 1000)
        sub = 500;
    else if (scanList.size() == 1 && sub < 2000)
        sub = 1000;
    else if (mixedParity && sub < 2000)
        sub = 1000;
    else if (sub < 2000)
        sub = 2000;
    if (sub >= 2000 && sub % 2000 != 0) {
        // Other sub-periods go to a multiple of 2000 ns: 130 µs averages 10, so 13000 becomes
        // 12000 or, rounding up, 14000. Results of 24000 and 26000 are replaced: 250 µs gives
        // 25000 and ends as 200 µs or 400 µs.
        sub = sub / 2000 * 2000 + (roundUp ? 2000 : 0);
        if (sub == 24000)
            sub = 20000;
        else if (sub == 26000)
            sub = 40000;
    }
    result.averaging = averaging;
    result.seconds = double(averaging) * double(sub) / 1e9;
    return result;
}

double QuartzSampleTiming::RoundDevicePeriod(double seconds)
{
    if (seconds >= kQuartzLongPeriod)
        return std::round(seconds);
    // The small addition keeps a product such as 1000.9999999 from being floored to 1000 instead
    // of 1001.
    if (seconds >= 1.0)
        return std::floor(seconds * 1000.0 + 0.001) / 1000.0;
    return std::floor(seconds * 1e6 + 0.001) / 1e6;
}

int QuartzSampleTiming::DecimationFor(double seconds)
{
    // Capped before rounding so that the count fits an int. 90.4 s gives 90, matching
    // WholeSecondsFromAMinute.
    return seconds >= kQuartzLongPeriod ? int(std::lround(std::min(seconds, 2147483647.0))) : 0;
}

double QuartzSampleTiming::FastTriggerPeriod(double seconds)
{
    static const int kSteps[] = {10,    20,    25,     40,     50,     100,    200,    250,    400,
                                 500,   1000,  2000,   2500,   4000,   5000,   10000,  20000,  25000,
                                 40000, 50000, 100000, 200000, 250000, 400000, 500000, 1000000};
    // Counts in units of 100 ns, like the table: 30 µs is 300 units and takes the step 400, which
    // is 40 µs. The tolerance below keeps a period that equals a step from slipping to the next
    // one through rounding error.
    const double units = seconds * 10000000.0;
    for (int step : kSteps) {
        if (double(step) + 1e-6 >= units)
            return step / 10000000.0;
    }
    return 0.1;
}

double QuartzSampleTiming::WholeSecondsFromAMinute(double seconds)
{
    return seconds >= kQuartzLongPeriod ? std::round(seconds) : seconds;
}
