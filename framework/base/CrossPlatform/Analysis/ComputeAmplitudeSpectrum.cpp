#include "Analysis/ComputeAmplitudeSpectrum.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// How many twiddles of a pass are kept at a time (on the stack).
constexpr unsigned int kTwiddleChunk = 512;

inline void Butterfly(double* e, unsigned int i, unsigned int k, double wr, double wi)
{
    const double tr = wr * e[k] - wi * e[k + 1];
    const double ti = wr * e[k + 1] + wi * e[k];
    e[k] = e[i] - tr;
    e[k + 1] = e[i + 1] - ti;
    e[i] += tr;
    e[i + 1] += ti;
}

// In-place radix-2 complex transform (positive exponent) of m complex values
// stored as pairs at e[1], e[2] ... e[2m - 1], e[2m] (one-based).
void TransformComplex(double* e, unsigned int m)
{
    const unsigned int n = 2 * m;
    unsigned int j = 1;
    for (unsigned int i = 1; i < n; i += 2) {
        if (j > i) {
            std::swap(e[j], e[i]);
            std::swap(e[j + 1], e[i + 1]);
        }
        unsigned int half = m;
        while (half >= 2 && j > half) {
            j -= half;
            half >>= 1;
        }
        j += half;
    }
    // The twiddles of a pass depend only on the group, so they are taken
    // from the recurrence once per pass (kTwiddleChunk groups at a time) and
    // each block is then swept while it is in the cache. Each butterfly
    // sees the same twiddle as in the plain group-by-group sweep.
    double twiddleR[kTwiddleChunk];
    double twiddleI[kTwiddleChunk];
    for (unsigned int span = 2; span < n; span <<= 1) {
        const unsigned int step = span << 1;
        const double theta = 6.28318530717959 / span;
        const double s = std::sin(0.5 * theta);
        const double wpr = -2.0 * s * s;
        const double wpi = std::sin(theta);
        const unsigned int groups = span / 2;
        double wr = 1.0;
        double wi = 0.0;
        for (unsigned int first = 0; first < groups; first += kTwiddleChunk) {
            const unsigned int count = std::min(kTwiddleChunk, groups - first);
            for (unsigned int g = 0; g < count; ++g) {
                twiddleR[g] = wr;
                twiddleI[g] = wi;
                const double old = wr;
                wr = old * wpr - wi * wpi + wr;
                wi = wi * wpr + old * wpi + wi;
            }
            for (unsigned int block = 1; block <= n; block += step) {
                const unsigned int base = block + 2 * first;
                for (unsigned int g = 0; g < count; ++g)
                    Butterfly(e, base + 2 * g, base + 2 * g + span, twiddleR[g], twiddleI[g]);
            }
        }
    }
}

// Turns the half-length complex transform into the transform of the n real
// samples: bin k at e[2k + 1], e[2k + 2] for 1 <= k < n/2; e[1] and e[2] keep
// the complex transform's zero bin.
void SplitReal(double* e, unsigned int n)
{
    const double theta = 3.141592653589793 / (n / 2);
    const double s = std::sin(0.5 * theta);
    const double wpr = -2.0 * s * s;
    const double wpi = std::sin(theta);
    double wr = 1.0 + wpr;
    double wi = wpi;
    for (unsigned int i = 2; i <= n / 4; ++i) {
        const unsigned int a = 2 * i - 1;
        const unsigned int b = 2 * i;
        const unsigned int c = n + 3 - 2 * i;
        const unsigned int d = n + 4 - 2 * i;
        const double h1r = 0.5 * (e[a] + e[c]);
        const double h1i = 0.5 * (e[b] - e[d]);
        const double h2r = 0.5 * (e[b] + e[d]);
        const double h2i = -0.5 * (e[a] - e[c]);
        e[a] = h1r + wr * h2r - wi * h2i;
        e[b] = h1i + wr * h2i + wi * h2r;
        e[c] = h1r - wr * h2r + wi * h2i;
        e[d] = -h1i + wr * h2i + wi * h2r;
        const double old = wr;
        wr = old * wpr - wi * wpi + wr;
        wi = wi * wpr + old * wpi + wi;
    }
}

} // namespace

bool ComputeAmplitudeSpectrum(double* values, unsigned int n)
{
    const unsigned int m = n / 2;
    if (values == nullptr || m < 2 || (n & (n - 1)) != 0)
        return false;
    TransformComplex(values, m);
    SplitReal(values, n);

    const double scale = static_cast<double>(n);
    const double dc = values[1] + values[2];
    const double nyquist = values[1] - values[2];
    values[1] = std::fabs(dc) / scale;
    for (unsigned int k = 1; k < m; ++k) {
        const double re = values[2 * k + 1];
        const double im = values[2 * k + 2];
        values[k + 1] = 2.0 * std::sqrt(re * re + im * im) / scale;
    }
    values[m + 1] = 2.0 * std::fabs(nyquist) / scale;

    unsigned int peak = 1;
    double greatest = 0.0;
    for (unsigned int k = 2; k <= m + 1; ++k) {
        if (values[k] > greatest) {
            greatest = values[k];
            peak = k;
        }
    }
    values[0] = static_cast<double>(peak);
    return true;
}
