/*
 * Derives start values from the collected points and writes them to the parameters flagged for
 * estimation; the others keep their values and can feed later guesses. Apply picks the rule by
 * model type, and types without a rule are left alone. For oscillating models, EstimatePhase walks
 * the samples once, looking for a return to the start level and for an extremum or a midline
 * crossing. EstimateAngularFrequency reads the frequency from a spectrum peak; the sine models try
 * it first, and EstimatePhase uses it as its fallback.
 */
#include "Analysis/ZCurveFitGuesses.h"

#include "Analysis/ComputeAmplitudeSpectrum.h"
#include "Analysis/IDataCurveFitFunction.h"
#include "Analysis/ZCurveFitPoints.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <deque>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kNear = 1e-9;

// The tolerance is absolute, so x values closer than 1e-9 count as equal whatever the scale of the
// data.
bool Near(double a, double b)
{
    return std::fabs(a - b) <= kNear;
}

int Sign(double v)
{
    return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0);
}

// An index beyond the parameter list is ignored, so callers may guess without checking its size.
void Guess(QVector<ZData::CurveFit::Params>& params, int index, double value)
{
    if (index < params.size() && params[index].estimateInitialGuess)
        params[index].value = value;
}

bool Flagged(const QVector<ZData::CurveFit::Params>& params, int index)
{
    return index < params.size() && params[index].estimateInitialGuess;
}

// Whether y at the smallest x lies below y at the largest x (the first
// point at each extreme).
bool RisesAlongX(const ZCurveFitPoints& points)
{
    int first = -1, last = -1;
    for (int i = 0; i < points.Count(); ++i) {
        if (first < 0 && points.x[size_t(i)] == points.minX)
            first = i;
        if (last < 0 && points.x[size_t(i)] == points.maxX)
            last = i;
    }
    return first >= 0 && last >= 0 && points.y[size_t(first)] < points.y[size_t(last)];
}

// The sine families: frequency, amplitude, offset, phase.
void GuessSine(const ZCurveFitPoints& points, QVector<ZData::CurveFit::Params>& params, int amplitude,
               int offset)
{
    const int n = points.Count();
    const bool wantsPeriod = Flagged(params, 2) || Flagged(params, 3);
    if (wantsPeriod && n > 2) {
        // The spacing of the first two points stands for the whole set, so this estimate assumes
        // evenly spaced x.
        const double w = ZCurveFitGuesses::EstimateAngularFrequency(points.y.data(), n,
                                                                    std::fabs(points.x[1] - points.x[0]));
        if (w != 0.0)
            Guess(params, 2, w);
    }
    Guess(params, amplitude, (points.maxY - points.minY) * 0.5);
    Guess(params, offset, points.midY);
    if (wantsPeriod) {
        double phase = 0.0;
        // Reads the parameter back, so the phase is fitted to the frequency in use, guessed or
        // given. If that is 0, EstimatePhase finds one for itself, but here only the phase is
        // kept.
        double frequency = params[2].value;
        ZCurveFitGuesses::EstimatePhase(points.x.data(), points.y.data(), n, points.minX, points.maxX,
                                        points.midY, phase, frequency);
        Guess(params, 3, phase);
    }
}

} // namespace

void ZCurveFitGuesses::Apply(int type, const ZCurveFitPoints& points,
                             QVector<ZData::CurveFit::Params>& params)
{
    switch (type) {
    case ZData::INVERSE_SQUARE:
    case ZData::INVERSE_NTH:
        Guess(params, 0, points.meanY);
        break;
    case ZData::INVERSE_EXPONENTIAL:
        if (points.Count() > 0) {
            if (RisesAlongX(points)) {
                // Rising toward a plateau: from the smallest y at x0 up to
                // the largest y (a locked or unflagged offset is kept).
                Guess(params, 0, points.minY);
                if (params.size() > 1)
                    Guess(params, 1, points.maxY - params[0].value);
            } else {
                // Falling toward the smallest y.
                Guess(params, 0, points.minY + points.maxY);
                Guess(params, 1, -points.maxY);
            }
        }
        break;
    case ZData::SINE:
        // GuessSine reads params[2] directly, so the size must be checked before the call.
        if (params.size() >= 4 && points.Count() > 0)
            GuessSine(points, params, 1, 0);
        break;
    case ZData::SINE_DAMPED:
        if (params.size() >= 5 && points.Count() > 0)
            GuessSine(points, params, 0, 4);
        break;
    case ZData::GAUSSIAN:
        Guess(params, 1, points.meanX);
        Guess(params, 2, points.stdDevX);
        break;
    case ZData::GAUSSIAN_NORMALIZED:
        Guess(params, 0, points.meanX);
        Guess(params, 2, points.stdDevX);
        break;
    case ZData::COSINE_SQUARED:
        if (params.size() >= 4 && points.Count() > 0) {
            // A squared cosine lies between 0 and 1, so the offset is the smallest y and the
            // amplitude the full range, not half of it as for a sine.
            Guess(params, 1, points.maxY - points.minY);
            Guess(params, 0, points.minY);
            if (Flagged(params, 2) || Flagged(params, 3)) {
                double phase = 0.0;
                // Starting from 0 makes EstimatePhase work out the frequency itself.
                double frequency = 0.0;
                EstimatePhase(points.x.data(), points.y.data(), points.Count(), points.minX, points.maxX,
                              points.midY, phase, frequency);
                Guess(params, 3, phase - kHalfPi);
                // A squared cosine repeats twice in one turn of its argument, so the parameter is
                // half the observed frequency.
                Guess(params, 2, frequency * 0.5);
            }
        }
        break;
    default:
        break;
    }
}

// Returns 0.0 when no estimate is possible, which callers treat as unknown.
double ZCurveFitGuesses::EstimateAngularFrequency(const double* y, int count, double dx)
{
    if (y == nullptr || count <= 0 || dx == 0.0 || !std::isfinite(dx))
        return 0.0;
    int n = 1;
    // Takes the largest power of two that fits, up to 4096: of 1000 samples the first 512 are
    // used.
    while (n * 2 <= count && n * 2 <= 4096)
        n *= 2;
    if (n < 4)
        return 0.0;
    // The samples go to elements 1 .. N: element 0 is the routine's own.
    std::vector<double> buffer(size_t(2 * n) + 1, 0.0);
    std::copy(y, y + n, buffer.begin() + 1);
    if (!ComputeAmplitudeSpectrum(buffer.data(), unsigned(n)))
        return 0.0;
    // The peak position counts from 1, and position 1 means zero frequency. With n = 512, dx =
    // 0.01 and a peak at 5, the result is 2 pi * 4 / 5.12, about 4.91.
    const double peak = buffer[0];
    return 2.0 * kPi * (peak - 1.0) / (n * dx);
}

// A non-zero frequencyOut on entry is kept and used; 0 asks for an estimate. Some early returns
// leave both outputs untouched, so callers must initialise them.
void ZCurveFitGuesses::EstimatePhase(const double* x, const double* y, int n, double smallestX,
                                     double largestX, double midY, double& phaseOut, double& frequencyOut)
{
    double phase = 0.0;
    double frequency = frequencyOut;
    if (n <= 6 || x == nullptr || y == nullptr) {
        phaseOut = phase;
        return;
    }
    int iMin = 0, iMax = 0;
    for (int i = 1; i < n; ++i) {
        if (x[i] == smallestX)
            iMin = i;
        if (x[i] == largestX)
            iMax = i;
    }
    if (iMin == iMax)
        return;
    // The walk goes up through the indices in either case; direction records whether x rises or
    // falls along the way.
    const int direction = iMin < iMax ? 1 : -1;
    const int from = direction > 0 ? iMin : iMax;
    const int to = direction > 0 ? iMax : iMin;
    const double fromX = direction > 0 ? smallestX : largestX;
    const double toX = direction > 0 ? largestX : smallestX;
    // Repeated x values at both ends are skipped: s becomes the last of the first run, e the first
    // of the last run.
    int s = from;
    while (s + 1 < n && Near(x[s + 1], fromX))
        ++s;
    int e = to;
    while (e - 1 > 0 && Near(x[e - 1], toX))
        --e;
    if (s >= e)
        return;

    // The window w smooths noise and grows with the cube root of n: 1100 points give w = 9 and
    // patience = 4. A candidate is accepted once more than patience samples in a row fail to
    // improve on it.
    const int w = std::max(2, int(std::cbrt(double(n))) - 1);
    const int patience = std::max(2, w / 2);
    if (s + w - 1 >= n)
        return;

    double previousX = x[s + w - 1];
    double previousD = y[s + w - 1] - y[s];
    double previousM = y[s] - midY;
    double smallestD = DBL_MAX, largestM = 0.0, smallestM = std::fabs(y[s] - midY);
    int countD = 0, countExtremum = 0, countMid = 0;
    int indexD = -1, indexExtremum = -1, indexMid = -1;
    int firstTrend = 0;
    bool reversal = false, startCrossed = false, midCrossed = false;
    int startCrossings = 0, returns = 0;
    bool periodFound = false, extremumFound = false, midFound = false;
    double returnX = 0.0;
    bool haveReturn = false;
    std::deque<int> signs;

    // Interpolates linearly for the x where y regains its start level: for a start level of 5
    // between (2, 4) and (3, 6), returnX is 2.5.
    auto interpolateReturn = [&](int index) {
        const int a = std::max(index - 1, s);
        const double dy = y[index] - y[a];
        returnX = dy != 0.0 ? x[a] + (y[s] - y[a]) * (x[index] - x[a]) / dy : x[index];
        haveReturn = true;
    };

    for (int i = s + w; i <= e && i < n; ++i) {
        // Repeated x values and steps against the walking direction are passed over without
        // updating the previous values.
        if (Near(x[i], previousX) || (x[i] - previousX) * direction < 0.0)
            continue;
        // Each vote compares samples w apart, and the sum of the last w + 1 votes is the trend. A
        // trend counts once it exceeds patience; a later one of opposite sign marks a reversal.
        signs.push_back(Sign(y[i] - y[i - w]));
        if (int(signs.size()) > w + 1)
            signs.pop_front();
        int trend = 0;
        for (int v : signs)
            trend += v;
        if (!reversal) {
            if (std::abs(trend) > patience) {
                if (firstTrend == 0)
                    firstTrend = trend;
                else if (Sign(trend) == -Sign(firstTrend))
                    reversal = true;
            }
            if (i == n - 1 && firstTrend == 0)
                firstTrend = trend;
        }

        const double d = y[i] - y[s];
        if (firstTrend != 0 &&
            ((Sign(d) != Sign(previousD) && Sign(d) != 0) || (previousD == 0.0 && d != 0.0))) {
            startCrossed = true;
            ++startCrossings;
        }
        // Follows the closest approach to the start level. The first confirmed return resets the
        // search, since a sine usually passes that level once within its period; the second closes
        // the period, provided an extremum or midline crossing is known.
        if (std::fabs(d) < smallestD) {
            smallestD = std::fabs(d);
            indexD = i;
            countD = 0;
        } else if (++countD > patience && startCrossed) {
            ++returns;
            if (returns == 1) {
                startCrossed = false;
                smallestD = DBL_MAX;
            } else if (extremumFound || midFound) {
                periodFound = true;
                interpolateReturn(indexD);
            }
        }

        const double m = y[i] - midY;
        if (firstTrend != 0 && Sign(m) != Sign(previousM) && Sign(m) != 0)
            midCrossed = true;
        // The farthest point from the midline becomes the extremum only after the trend has
        // reversed. Extremum and midline crossing exclude each other, so whichever is confirmed
        // first sets the phase.
        if (std::fabs(m) > largestM) {
            largestM = std::fabs(m);
            indexExtremum = i;
            countExtremum = 0;
        } else if (++countExtremum > patience && reversal && !midFound) {
            extremumFound = true;
        }
        if (std::fabs(m) < smallestM) {
            smallestM = std::fabs(m);
            indexMid = i;
            countMid = 0;
        } else if (++countMid > patience && midCrossed && !extremumFound) {
            midFound = true;
        }

        previousX = x[i];
        previousD = d;
        previousM = m;
        if (periodFound && (extremumFound || midFound))
            break;
    }
    // With a single crossing and no confirmed period, the closest approach found so far serves as
    // the return.
    if (!periodFound && startCrossings == 1 && indexD >= 0)
        interpolateReturn(indexD);

    // The distance from the start to the return is taken as one period: 4 units of x give 2 pi /
    // 4, about 1.57. Without a return, the spectrum is used with the mean spacing.
    if (frequency == 0.0) {
        if (haveReturn && returnX != x[s])
            frequency = 2.0 * kPi / std::fabs(returnX - x[s]);
        else
            frequency = EstimateAngularFrequency(y, n, std::fabs(x[n - 1] - x[s]) / n);
    }
    if (frequency > 0.0) {
        // The phase of the model's absolute x: the extremum or crossing at
        // x(k) fixes w x(k) + phase.
        if (extremumFound && indexExtremum >= 0)
            phase = (firstTrend >= 1 ? kHalfPi : 3.0 * kHalfPi) - frequency * x[indexExtremum];
        else if (midFound && indexMid >= 0)
            phase = (firstTrend >= 1 ? 2.0 * kPi : kPi) - frequency * x[indexMid];
    }
    phaseOut = phase;
    frequencyOut = frequency;
}
