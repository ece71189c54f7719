/*
 * Turns points fed in ascending x into slopes over a sliding window, by a formula chosen with an
 * algorithm number. Compute and Finish both work through ComputeWithSpan, which appends the point,
 * evaluates the formula and then drops the oldest point of a full window. Changing the algorithm,
 * mode or span empties the window through Recompute, so settings belong before the first point.
 * After the last point, Finish is called until it returns false.
 */
#include "Foundation/Numerics/ZDerivativeEngine.h"

#include <QDebug>

#include <cmath>

namespace {

struct AlgorithmLimits
{
    int least;
    int greatest;
    bool oddOnly;
};

AlgorithmLimits LimitsOf(int algorithm)
{
    switch (algorithm) {
    case 0:
        return {2, 128, true};
    case 1:
        return {2, 128, false};
    case 2:
        return {5, 13, true};
    case 3:
        return {3, 13, true};
    default:
        return {3, 128, false};
    }
}

// Savitzky-Golay first-derivative weights of a cubic fit, oldest point first.
#define SG(c, d) ((c) / (d))
// These weights are per sample step, so the weighted sum still has to be divided by the x spacing.
// On y = 0, 1, 2, 3, 4 they give (-8 + 24 - 4) / 12 = 1.
const double kSg5[] = {SG(1., 12), SG(-8., 12), 0.0, SG(8., 12), SG(-1., 12)};
const double kSg7[] = {SG(22., 252), SG(-67., 252), SG(-58., 252), 0.0,
                       SG(58., 252), SG(67., 252),  SG(-22., 252)};
const double kSg9[] = {SG(86., 1188),  SG(-142., 1188), SG(-193., 1188), SG(-126., 1188), 0.0,
                       SG(126., 1188), SG(193., 1188),  SG(142., 1188),  SG(-86., 1188)};
const double kSg11[] = {
    SG(300., 5148), SG(-294., 5148), SG(-532., 5148), SG(-503., 5148), SG(-296., 5148), 0.0,
    SG(296., 5148), SG(503., 5148),  SG(532., 5148),  SG(294., 5148),  SG(-300., 5148)};
const double kSg13[] = {SG(1133., 24024),
                        SG(-660., 24024),
                        SG(-1578., 24024),
                        SG(-1796., 24024),
                        SG(-1489., 24024),
                        SG(-832., 24024),
                        0.0,
                        SG(832., 24024),
                        SG(1489., 24024),
                        SG(1796., 24024),
                        SG(1578., 24024),
                        SG(660., 24024),
                        SG(-1133., 24024)};
#undef SG

const double* SavitzkyGolayTable(int span)
{
    switch (span) {
    case 7:
        return kSg7;
    case 9:
        return kSg9;
    case 11:
        return kSg11;
    case 13:
        return kSg13;
    default:
        return kSg5;
    }
}

// Compaction threshold of the window's dropped points.
const size_t kCompactAfter = 256;

} // namespace

int ForceDerivativeSpan(int algorithm, int requestedSpan)
{
    const AlgorithmLimits limits = LimitsOf(algorithm);
    int span = requestedSpan;
    // For algorithm 0 a request of 200 becomes 128 and then 127, as 129 is out of range; for
    // algorithm 2 a request of 6 becomes 7.
    if (span > limits.greatest)
        span = limits.greatest;
    else if (span < limits.least)
        span = limits.least;
    // Odd within the limits: up when there is room, else down.
    if (limits.oddOnly && span % 2 == 0)
        span = span + 1 <= limits.greatest ? span + 1 : span - 1;
    if (span != requestedSpan)
        qDebug().noquote()
            << QStringLiteral("%1 Forcing span = %2").arg(DerivativeAlgorithmName(algorithm)).arg(span);
    return span;
}

QString DerivativeAlgorithmName(int algorithm)
{
    switch (algorithm) {
    case 0:
        return QStringLiteral("Norva Legacy");
    case 1:
        return QStringLiteral("Averaging");
    case 2:
        return QStringLiteral("Savitsky-Golay");
    case 3:
        return QStringLiteral("Rizeriz");
    case 4:
        return QStringLiteral("Norva Calculator Legacy");
    default:
        return QStringLiteral("unknown");
    }
}

void ZDerivativeEngine::SetAlgorithm(int algorithm)
{
    if (algorithm == m_algorithm)
        return;
    m_algorithm = algorithm;
    Recompute();
}

void ZDerivativeEngine::SetMode(int mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    Recompute();
}

void ZDerivativeEngine::SetSpan(int span)
{
    if (span > 1 && span != m_span) {
        m_span = span;
        m_centreIndex = (m_centred && span % 2 == 1) ? span / 2 : 0;
    }
    Recompute();
}

void ZDerivativeEngine::SetCentered(bool centred)
{
    m_centred = centred;
    // Index 0 stands for the mean of the ends, as an even span has no middle point. The window is
    // kept, so only the x of later results changes.
    m_centreIndex = (centred && m_span % 2 == 1) ? m_span / 2 : 0;
}

void ZDerivativeEngine::Recompute()
{
    m_window.clear();
    m_first = 0;
    // The forced span replaces the requested one: 20 becomes 13 under algorithm 2 and stays 13
    // after a change back to algorithm 1.
    m_span = ForceDerivativeSpan(m_algorithm, m_span);
    m_table = m_algorithm == 2 ? SavitzkyGolayTable(m_span) : nullptr;
}

void ZDerivativeEngine::DropOldest()
{
    ++m_first;
    // The erase moves the remaining points to the front, so it runs once in 256 drops instead of
    // at each one; it invalidates pointers into the window.
    if (m_first >= kCompactAfter) {
        m_window.erase(m_window.begin(), m_window.begin() + std::ptrdiff_t(m_first));
        m_first = 0;
    }
}

bool ZDerivativeEngine::Compute(const DerivativePoint& point, DerivativePoint& out)
{
    return ComputeWithSpan(point, out, m_span);
}

bool ZDerivativeEngine::ComputeWithSpan(const DerivativePoint& point, DerivativePoint& out, int span)
{
    m_window.push_back(point);
    const int n = GetPointCount();
    int s = span;
    if (n < s) {
        if (!m_adaptive)
            return false;
        // The count must match the parity of the span: with span 5, three points give a slope,
        // four give none and the fifth fills the window.
        if (s % 2 == 1 ? (n < 3 || n % 2 == 0) : (n < 2 || n % 2 == 1))
            return false;
        s = n;
    }
    // The window's newest s points (all of them unless it was longer).
    const DerivativePoint* w = m_window.data() + m_first + (n - s);
    const int d = s - 1;
    const int h = s / 2;
    // Mean spacing of x: the sum of the d differences, which telescopes to
    // the distance between the ends (one rounding instead of d).
    auto spacing = [&]() { return (w[d].x - w[0].x) / d; };
    auto x = [&](int i) { return w[i].x; };
    auto y = [&](int i) { return w[i].y; };

    double slope = 0.0;
    switch (m_algorithm) {
    case 1: {
        const int m = (s + 1) / 2;
        // Lower half: points 0 .. m-1; upper half: points d-m+1 .. d (the
        // middle point of an odd window belongs to both).
        double upper = 0.0;
        double lower = 0.0;
        for (int i = 0; i < m; ++i) {
            lower += y(i);
            upper += y(d - m + 1 + i);
        }
        // The two means lie h samples apart: with 5 points they are centred on positions 1 and 3,
        // with 4 points on 0.5 and 2.5.
        slope = (upper / m - lower / m) / (spacing() * h);
        break;
    }
    case 2: {
        if (s % 2 == 0 || s < 5 || s > 13)
            return false;
        // Looked up by s, as a shortened window needs other weights than the full span.
        const double* c = SavitzkyGolayTable(s);
        double sum = 0.0;
        for (int i = 0; i <= d; ++i)
            sum += c[i] * y(i);
        slope = sum / spacing();
        break;
    }
    case 3: {
        if (s % 2 == 0 || s < 3 || s > 13)
            return false;
        double sum = 0.0;
        // Pairs run from the ends inwards with weights 1 to h, so the innermost slope counts most;
        // 7 points use weights 1, 2, 3 and divide by 6.
        for (int j = 0; j < h; ++j)
            sum += (j + 1) * (y(d - j) - y(j)) / (x(d - j) - x(j));
        slope = sum / (h * (h + 1) / 2);
        break;
    }
    case 4: {
        const double xc = x(h);
        double numerator = 0.0;
        double denominator = 0.0;
        for (int i = 0; i <= d; ++i) {
            const double dx = x(i) - xc;
            numerator += y(i) * dx;
            denominator += dx * dx;
        }
        slope = numerator / denominator;
        break;
    }
    default:
        slope = (y(d) - y(0)) / (x(d) - x(0));
        break;
    }

    // A shorter window than the configured span (adaptive start, Finish) has
    // its own middle point.
    if (m_centreIndex > 0)
        out.x = m_centreIndex < s ? x(m_centreIndex) : x(h);
    else
        out.x = (x(0) + x(d)) / 2.0;
    out.y = slope;
    // Must follow the last read through w, which the compaction would invalidate. A window still
    // growing towards span keeps all its points.
    if (n >= span)
        DropOldest();
    return true;
}

bool ZDerivativeEngine::Finish(DerivativePoint& out)
{
    const int n = GetPointCount();
    if (n < 3 || (m_mode == 2 && n < 5))
        return false;
    // One point goes here and one at the end of ComputeWithSpan. Under algorithm 1, a span of 7
    // leaves 6 points: the first call answers over 5 and leaves 4, the second answers over 3 and
    // leaves 2, the third returns false.
    DropOldest();
    const DerivativePoint newest = m_window.back();
    // Taken off because ComputeWithSpan appends its point again; newest is a copy, so it outlives
    // the removal.
    m_window.pop_back();
    return ComputeWithSpan(newest, out, n - 1);
}
