/*
 * Keeps the transform size N a power of two while it is set, doubled, halved or fitted to a
 * frequency axis. PowerOfTwoWithin does the rounding for both N and its maximum, and the other
 * methods move N by factors of two from there. SetMaximum fits N to the span stored by SetAxis,
 * while FitToAxis works on the span passed to it and stores none.
 */
#include "DataBundles/ZFFTSampleSize.h"

#include <algorithm>
#include <cmath>

// Doubles up from low, so low must itself be a power of two; n = 1000 within 16..8192 gives 512.
unsigned ZFFTSampleSize::PowerOfTwoWithin(unsigned n, unsigned low, unsigned high)
{
    unsigned p = low;
    while (p < high && p * 2 <= n)
        p *= 2;
    return p;
}

void ZFFTSampleSize::Set(unsigned n)
{
    m_n = PowerOfTwoWithin(n, Minimum, m_maximum);
}

bool ZFFTSampleSize::Double()
{
    if (m_n >= m_maximum)
        return false;
    m_n *= 2;
    return true;
}

bool ZFFTSampleSize::Halve()
{
    if (m_n <= Minimum)
        return false;
    m_n /= 2;
    return true;
}

void ZFFTSampleSize::LoadMaximum(unsigned maximum)
{
    m_maximum = maximum == 0 ? Largest : PowerOfTwoWithin(maximum, Minimum, Largest);
}

bool ZFFTSampleSize::FitToAxis(double minimum, double maximum, double fs, bool force)
{
    if (!std::isfinite(fs) || !(fs > 0.0))
        return false;
    const unsigned old = m_n;
    const double span = std::min(fs / 2.0, maximum - minimum);
    const double wantedSize = span > 0.0 ? fs / (span / 220.0) : 0.0;
    const unsigned wanted =
        std::isfinite(wantedSize) && wantedSize < 4294967295.0 ? unsigned(std::max(wantedSize, 0.0)) : ~0u;
    // Growth can overshoot, so one step back follows when the miss is over half a step: fs = 1000
    // and a span of 100 want about 2200, so 512 climbs to 4096, misses by about 1896 (over 1024)
    // and returns to 2048.
    if (force || wanted > old) {
        while (m_n < m_maximum && m_n < wanted)
            m_n *= 2;
        if (m_n < m_maximum && std::abs(double(wanted) - double(m_n)) > double(m_n - m_n / 2) / 2.0 &&
            m_n / 2 > Minimum)
            m_n /= 2;
    } else if (wanted < old) {
        // The mirror case: wanting 700 from 2048 falls to 512, misses by 188 (over 128) and goes
        // back to 1024.
        while (m_n > Minimum && m_n > wanted)
            m_n /= 2;
        if (m_n > Minimum && std::abs(double(wanted) - double(m_n)) > double(m_n) / 4.0 && m_n / 2 > Minimum)
            m_n *= 2;
    }
    return force || wanted != old;
}

void ZFFTSampleSize::SetAxis(double minimum, double maximum)
{
    m_axisMinimum = minimum;
    m_axisMaximum = maximum;
}

bool ZFFTSampleSize::SetMaximum(unsigned size, double fs)
{
    const unsigned bounded = PowerOfTwoWithin(size, Minimum, Largest);
    if (bounded == m_maximum)
        return false;
    const double span = m_axisMaximum - m_axisMinimum;
    const double wantedSize = span > 0.0 ? fs / (span / 220.0) : 0.0;
    const unsigned wanted = std::isfinite(wantedSize) && wantedSize >= 0.0 && wantedSize < 4294967295.0
                                ? unsigned(wantedSize)
                                : 0u;
    if (bounded > m_maximum) {
        while (m_n < wanted && m_n * 2 <= bounded)
            m_n *= 2;
    } else if (m_n > bounded) {
        m_n = bounded;
    }
    m_maximum = bounded;
    return true;
}
