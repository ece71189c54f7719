#pragma once

#include "DataStore/Values/SamplingRate.h"

#include <QVector>

#include <vector>

namespace Zuzer {
class ISensor;
} // namespace Zuzer

// Choosing sampling rates: the table of standard rates, stepping a rate
// through a list of rates, and a sensor's limits read as rates. Lists run
// slowest first; rates compare by their periods (SamplingRate::ComparePeriod),
// so 1 s and 1 Hz are one rate. A sensor's period that is not a finite number
// above 0 sets no limit.
namespace ExperimentControls {

using SamplingRates = std::vector<SamplingRate>;

// The 60 standard rates, from 24 hours to 1 gigahertz; 1 s is listed as 1 Hz.
const SamplingRates& StandardSamplingRates();
// The standard rates r with slowest's period >= r's period >= fastest's, in order.
SamplingRates StandardRatesBetween(const SamplingRate& slowest, const SamplingRate& fastest);
// The rate every settings set starts with: 20 Hz.
SamplingRate DefaultCommonSamplingRate();

// The first element equal to the rate, or the end.
SamplingRates::const_iterator FindRate(const SamplingRates& rates, const SamplingRate& rate);
// The next faster rate of the list: the following element when the rate is
// listed; else the first element when the rate is slower than all of them,
// or the faster end of the pair it lies between. False when there is none.
bool StepFaster(const SamplingRates& rates, SamplingRate& rate);
// The next slower rate, the mirror of StepFaster; a rate between two
// elements becomes the slower one, expressed in the rate's own unit when it
// converts.
bool StepSlower(const SamplingRates& rates, SamplingRate& rate);
// The faster end of the first pair whose slower end equals the rate or that
// holds it strictly between them.
bool NextFasterRate(const SamplingRates& rates, SamplingRate& rate);
// The slower end of the first pair whose faster end equals the rate or that
// holds it between them (ends included).
bool NextSlowerRate(const SamplingRates& rates, SamplingRate& rate);
// Brings the rate within the limits of every listed sensor that is there and
// selectable: no slower than its slowest period, no faster than its fastest
// period of burst sampling. True when the rate changed.
bool ClampToSensors(const QVector<Zuzer::ISensor*>& sensors, SamplingRate& rate);

// The period in seconds a sensor can be given for the rate: 0 when the rate
// has none (not convertible, NaN, infinite, 0 or below).
double UsablePeriod(const SamplingRate& rate);
// A period in seconds as a rate, 1 s as 1 Hz (the way a sensor's default is read).
SamplingRate RateOfPeriod(double seconds);

// A sensor's rates and limits.
namespace SensorRates {
// Its default period (1 s read as 1 Hz); 20 Hz when the sensor gives no usable one.
SamplingRate DefaultRate(const Zuzer::ISensor& sensor);
// Its slowest period in seconds; false when it has no slowest limit.
bool SlowestRate(const Zuzer::ISensor& sensor, SamplingRate& rate);
// Its fastest period in seconds, with the interface's adjustment, of burst
// sampling when asked; false when it gives none.
bool FastestRate(const Zuzer::ISensor& sensor, bool burst, SamplingRate& rate);
// The period it samples at now, in seconds.
SamplingRate CurrentRate(const Zuzer::ISensor& sensor);
// It may be chosen for measuring: enabled and turned on.
bool IsSelectable(const Zuzer::ISensor& sensor);
// It takes a sampling rate of its own: neither a digital-adapter sensor nor a
// photogate timer.
bool CanSample(const Zuzer::ISensor& sensor);
} // namespace SensorRates

} // namespace ExperimentControls
