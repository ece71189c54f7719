/*
 * Steps sampling rates through ordered lists and narrows them to what sensors report, comparing by
 * period so that a longer period means a slower rate. The stepping functions change the caller's
 * rate in place and leave it untouched when they return false. They trust the list order without
 * checking it: the front is taken as the slowest rate and the back as the fastest. Sensor periods
 * pass IsUsable before they serve as limits or defaults, while CurrentRate hands its reading on
 * unchecked.
 */
#include "ExperimentControl/SamplingRateSelection.h"

#include "ExperimentControl/ExperimentControlCodes.h"

#include "HardwareInterfaces/ISensor.h"

#include <cmath>

namespace ExperimentControls {

namespace {

constexpr ZData::UnitType Hertz = 7936;

struct StandardRate
{
    double value;
    ZData::UnitType unit;
};

// Slowest first. The hertz row has no 2.5 and no 400; 1 s is listed as 1 Hz.
const StandardRate kStandardRates[] = {
    {24, 260},   {12, 260},   {4, 260},    {3, 260},    {2, 260},    {1, 260},   {30, 259},   {15, 259},
    {10, 259},   {5, 259},    {2, 259},    {1, 259},    {30, 256},   {15, 256},  {10, 256},   {5, 256},
    {2, 256},    {1, 7936},   {2, 7936},   {5, 7936},   {10, 7936},  {20, 7936}, {25, 7936},  {40, 7936},
    {50, 7936},  {100, 7936}, {200, 7936}, {250, 7936}, {500, 7936}, {1, 7937},  {2, 7937},   {2.5, 7937},
    {4, 7937},   {5, 7937},   {10, 7937},  {20, 7937},  {25, 7937},  {40, 7937}, {50, 7937},  {100, 7937},
    {200, 7937}, {250, 7937}, {400, 7937}, {500, 7937}, {1, 7938},   {2, 7938},  {2.5, 7938}, {4, 7938},
    {5, 7938},   {10, 7938},  {20, 7938},  {25, 7938},  {40, 7938},  {50, 7938}, {100, 7938}, {200, 7938},
    {250, 7938}, {400, 7938}, {500, 7938}, {1, 7939},
};

bool IsUsable(double seconds)
{
    // isfinite turns away NaN as well as both infinities, so the comparison sees ordinary numbers.
    return std::isfinite(seconds) && seconds > 0.0;
}

// A copy of the rate in the unit, left as it is when it does not convert.
SamplingRate InUnit(const SamplingRate& rate, ZData::UnitType unit)
{
    SamplingRate converted(rate);
    converted.ConvertTo(unit);
    return converted;
}

// a's period >= rate's period >= b's period.
bool LiesBetween(const SamplingRate& a, const SamplingRate& rate, const SamplingRate& b)
{
    // Both ends count as between. The NaN test is separate because the outcome of comparing
    // periods alone is not relied on to exclude a rate without a number.
    return a.ComparePeriod(rate) >= 0 && rate.ComparePeriod(b) >= 0 && !std::isnan(rate.ToDouble());
}

} // namespace

const SamplingRates& StandardSamplingRates()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // and iterators into it stay valid.
    static const SamplingRates rates = [] {
        SamplingRates table;
        for (const StandardRate& entry : kStandardRates)
            table.emplace_back(entry.value, entry.unit);
        return table;
    }();
    return rates;
}

SamplingRates StandardRatesBetween(const SamplingRate& slowest, const SamplingRate& fastest)
{
    SamplingRates rates;
    for (const SamplingRate& rate : StandardSamplingRates()) {
        // Both bounds are included. When slowest is in fact faster than fastest, no entry meets
        // both tests and the result is empty.
        if (slowest.ComparePeriod(rate) >= 0 && rate.ComparePeriod(fastest) >= 0)
            rates.push_back(rate);
    }
    return rates;
}

SamplingRate DefaultCommonSamplingRate()
{
    return SamplingRate(20.0, Hertz);
}

SamplingRates::const_iterator FindRate(const SamplingRates& rates, const SamplingRate& rate)
{
    for (auto it = rates.begin(); it != rates.end(); ++it) {
        if (it->IsSamePeriod(rate))
            return it;
    }
    return rates.end();
}

bool StepFaster(const SamplingRates& rates, SamplingRate& rate)
{
    if (rates.empty())
        return false;
    const auto found = FindRate(rates, rate);
    if (found != rates.end()) {
        if (found + 1 == rates.end())
            return false;
        // A listed rate moves one place on: with the standard table, 20 Hz becomes 25 Hz.
        rate = *(found + 1);
        return true;
    }
    if (rate.IsSlowerThan(rates.front())) {
        rate = rates.front();
        return true;
    }
    if (rate.IsFasterThan(rates.back()))
        return false;
    // Reached by a rate inside the list's span that is not itself listed. With the standard table,
    // 30 Hz lies between 25 Hz and 40 Hz and becomes 40 Hz.
    for (size_t i = 0; i + 1 < rates.size(); ++i) {
        if (LiesBetween(rates[i], rate, rates[i + 1])) {
            rate = rates[i + 1];
            return true;
        }
    }
    return false;
}

bool StepSlower(const SamplingRates& rates, SamplingRate& rate)
{
    if (rates.empty())
        return false;
    // Searched from the fast end.
    for (size_t i = rates.size(); i-- > 0;) {
        // The unsigned index is tested before it is decremented, so the loop ends after element 0
        // without wrapping round.
        if (rates[i].IsSamePeriod(rate)) {
            if (i == 0)
                return false;
            rate = rates[i - 1];
            return true;
        }
    }
    if (rate.IsSlowerThan(rates.front()))
        return false;
    if (rate.IsFasterThan(rates.back())) {
        rate = rates.back();
        return true;
    }
    for (size_t i = 0; i + 1 < rates.size(); ++i) {
        // Converting before the assignment keeps the caller's unit: 0.03 s lies between 25 Hz and
        // 40 Hz and becomes 0.04 s, not 25 Hz.
        const SamplingRate slower = InUnit(rates[i], rate.GetUnit());
        if (LiesBetween(slower, rate, InUnit(rates[i + 1], rate.GetUnit()))) {
            rate = slower;
            return true;
        }
    }
    return false;
}

bool NextFasterRate(const SamplingRates& rates, SamplingRate& rate)
{
    for (size_t i = 0; i + 1 < rates.size(); ++i) {
        const SamplingRate& a = rates[i];
        const SamplingRate& b = rates[i + 1];
        // A rate equal to b fails here and matches the next pair as its a: in 1, 2, 5 Hz, a rate
        // of 2 Hz becomes 5 Hz. Unlike StepFaster, a rate slower than the whole list finds no pair
        // and gives false.
        if (a.IsSamePeriod(rate) || (a.IsSlowerThan(rate) && rate.IsSlowerThan(b))) {
            rate = b;
            return true;
        }
    }
    return false;
}

bool NextSlowerRate(const SamplingRates& rates, SamplingRate& rate)
{
    for (size_t i = 0; i + 1 < rates.size(); ++i) {
        const SamplingRate& a = rates[i];
        const SamplingRate& b = rates[i + 1];
        // In 1, 2, 5 Hz, a rate of 2 Hz matches the first pair and becomes 1 Hz. As LiesBetween
        // includes the ends, the list's first rate is answered with itself and true.
        if (b.IsSamePeriod(rate) || LiesBetween(a, rate, b)) {
            rate = a;
            return true;
        }
    }
    return false;
}

bool ClampToSensors(const QVector<Zuzer::ISensor*>& sensors, SamplingRate& rate)
{
    bool changed = false;
    // Each sensor sees the rate as the sensors before it left it, so when their ranges do not
    // overlap, the order of the list decides the outcome. Within one sensor the fast limit is
    // applied last. A clamped rate takes the limit's unit, seconds.
    for (Zuzer::ISensor* sensor : sensors) {
        if (!sensor || !SensorRates::IsSelectable(*sensor))
            continue;
        SamplingRate limit;
        if (SensorRates::SlowestRate(*sensor, limit) && rate.IsSlowerThan(limit)) {
            rate = limit;
            changed = true;
        }
        if (SensorRates::FastestRate(*sensor, true, limit) && limit.IsSlowerThan(rate)) {
            rate = limit;
            changed = true;
        }
    }
    return changed;
}

double UsablePeriod(const SamplingRate& rate)
{
    const SamplingRate seconds = SamplingRate::InSeconds(rate);
    const double period = seconds.ToDouble();
    // The unit is checked along with the number, so a value that is not in seconds is never taken
    // for a period. 20 Hz gives 0.05.
    return seconds.GetUnit() == ExperimentControls::SecondsUnit && IsUsable(period) ? period : 0.0;
}

SamplingRate RateOfPeriod(double seconds)
{
    // An exact comparison is meant: 1.0 gets the spelling of the standard table, while 0.5 stays
    // 0.5 s.
    return seconds == 1.0 ? SamplingRate(1.0, Hertz) : SamplingRate(seconds, ExperimentControls::SecondsUnit);
}

namespace SensorRates {

SamplingRate DefaultRate(const Zuzer::ISensor& sensor)
{
    const double period = sensor.GetDefaultSamplePeriod();
    return IsUsable(period) ? RateOfPeriod(period) : DefaultCommonSamplingRate();
}

bool SlowestRate(const Zuzer::ISensor& sensor, SamplingRate& rate)
{
    const double period = sensor.GetMinRatePeriod();
    // On false the caller's rate is not written, so it keeps what it held before.
    if (!IsUsable(period))
        return false;
    rate = SamplingRate(period, ExperimentControls::SecondsUnit);
    return true;
}

bool FastestRate(const Zuzer::ISensor& sensor, bool burst, SamplingRate& rate)
{
    const double period = sensor.GetMaxRatePeriod(true, burst);
    if (!IsUsable(period))
        return false;
    rate = SamplingRate(period, ExperimentControls::SecondsUnit);
    return true;
}

SamplingRate CurrentRate(const Zuzer::ISensor& sensor)
{
    return SamplingRate(sensor.GetSamplePeriod(true), ExperimentControls::SecondsUnit);
}

bool IsSelectable(const Zuzer::ISensor& sensor)
{
    return sensor.IsActive();
}

bool CanSample(const Zuzer::ISensor& sensor)
{
    return sensor.IsStreamingSensor();
}

} // namespace SensorRates

} // namespace ExperimentControls
