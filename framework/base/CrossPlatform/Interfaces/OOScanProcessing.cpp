/*
 * Does the per-pixel arithmetic on spectra and the lookups between wavelengths and pixels, keeping
 * no state between calls. Correct takes the raw, dark and reference spectra and weights the
 * transmittance with a curve such as LampCurve makes. ValidRange gives the limits within which
 * AnalysisPixel searches; the pixel found there is the centre that BandHalfWidth measures from and
 * BandAverage averages around. Input that does not fit is answered with an early return, a 0 or a
 * -1.
 */
#include "Interfaces/OOScanProcessing.h"

#include <algorithm>
#include <cmath>

void OOScanProcessing::Boxcar(QVector<double>& values, int halfWidth)
{
    const int n = values.size();
    const int window = 2 * halfWidth + 1;
    if (halfWidth < 1 || n < window)
        return;
    // The running sum must drop original values, and values is overwritten with means as the loop
    // advances.
    const QVector<double> copy = values;
    double sum = 0.0;
    for (int i = 0; i < window; ++i)
        sum += copy[i];
    values[halfWidth] = sum / window;
    // With halfWidth 1 and five values, k = 1 adds copy[3], drops copy[0] and writes values[2]; k
    // = 2 writes values[3] and the loop ends.
    for (int k = 1; halfWidth + k <= n - 1 - halfWidth; ++k) {
        sum += copy[2 * halfWidth + k] - copy[k - 1];
        values[halfWidth + k] = sum / window;
    }
}

double OOScanProcessing::BandAverage(const QVector<double>& values, int pixel, int halfWidth)
{
    if (halfWidth < 0 || pixel - halfWidth < 0 || pixel + halfWidth >= values.size())
        return 0.0;
    double sum = 0.0;
    for (int p = pixel - halfWidth; p <= pixel + halfWidth; ++p)
        sum += values[p];
    return sum / (2 * halfWidth + 1);
}

OOScanProcessing::Corrections
OOScanProcessing::Correct(const QVector<double>& raw, const QVector<double>& dark,
                            const QVector<double>& reference, const QVector<double>& lamp,
                            QVector<double>& darkCorrected, QVector<double>& transmittance,
                            QVector<double>& absorbance, QVector<double>& lampWeighted)
{
    Corrections done;
    const int n = raw.size();
    // A length mismatch leaves the outputs with their earlier contents, so the caller has to look
    // at the returned flags.
    if (dark.size() != n)
        return done;
    darkCorrected.resize(n);
    for (int p = 0; p < n; ++p)
        darkCorrected[p] = raw[p] - dark[p];
    done.dark = true;
    if (reference.size() != n)
        return done;
    transmittance.resize(n);
    absorbance.resize(n);
    lampWeighted.resize(n);
    for (int p = 0; p < n; ++p) {
        double d = reference[p] - dark[p];
        if (d == 0.0)
            d = 1.0;
        double t = darkCorrected[p] / d;
        // The lower bound keeps the logarithm finite and caps absorbance at 3. Raw 600, dark 100
        // and reference 1100 give t = 500 / 1000 = 0.5, so transmittance 50 and absorbance about
        // 0.301.
        t = t < 0.001 ? 0.001 : std::min(t, 1.0);
        transmittance[p] = 100.0 * t;
        absorbance[p] = -std::log10(t);
        lampWeighted[p] = (p < lamp.size() ? lamp[p] : 0.0) * t;
    }
    done.reference = true;
    return done;
}

QVector<double> OOScanProcessing::LampCurve(const QVector<double>& wavelengths, int kelvin, int count)
{
    QVector<double> curve(std::max(count, 0), 0.0);
    if (kelvin <= 0)
        return curve;
    const double t = kelvin;
    // The peak of a Planck curve grows with the fifth power of the temperature.
    const double peakScale = double(float(1.288e-15)) * std::pow(t, 5);
    for (int i = 0; i < curve.size() && i < wavelengths.size(); ++i) {
        const double lambda = wavelengths[i] / 1000.0;
        // Written as a negation so that NaN is skipped too.
        if (!(lambda > 0.0))
            continue;
        const float exponent = float(14388.0 / (t * lambda));
        const double denominator = std::pow(lambda, 5) * (double(std::exp(exponent)) - 1.0);
        // At very short wavelengths the single-precision exponential overflows to infinity; such
        // pixels stay 0.
        if (denominator > 0.0 && std::isfinite(denominator))
            curve[i] = 37405.0 / denominator / peakScale;
    }
    return curve;
}

void OOScanProcessing::ValidRange(const QVector<double>& wavelengths, double low, double high, int& first,
                                    int& last)
{
    const int n = wavelengths.size();
    first = 0;
    last = 0;
    bool lastFound = false;
    // A zero in either limit turns off both searches.
    if (low != 0.0 && high != 0.0) {
        for (int p = n / 2; p < n; ++p) {
            if (wavelengths[p] > high) {
                last = p;
                lastFound = true;
                break;
            }
        }
        for (int p = n / 2; p >= 1; --p) {
            if (p < n && wavelengths[p] < low) {
                first = p;
                break;
            }
        }
    }
    // An empty table gives last = -1, which AnalysisPixel rejects.
    if (!lastFound)
        last = n - 1;
}

int OOScanProcessing::AnalysisPixel(const QVector<double>& wavelengths, int first, int last, double x)
{
    const int n = wavelengths.size();
    if (first < 0 || last < 0 || first >= n || last >= n)
        return -1;
    if (!(wavelengths[first] <= x && x <= wavelengths[last]))
        return -1;
    int pixel = first;
    // This rounds up, not to the nearest: for x = 500 between 499.9 and 500.3 the pixel at 500.3
    // is taken.
    while (pixel < last && wavelengths[pixel] < x)
        ++pixel;
    return pixel;
}

int OOScanProcessing::BandHalfWidth(const QVector<double>& wavelengths, int pixel, double bandwidth)
{
    if (pixel < 0 || pixel >= wavelengths.size())
        return 0;
    int k = pixel;
    // Only the upward side is measured. At 0.5 nm per pixel and a bandwidth of 2, offsets 0 and
    // 0.5 pass and 1.0 stops, giving 2; a bandwidth of 0 gives 0.
    while (k < wavelengths.size() && std::fabs(wavelengths[k] - wavelengths[pixel]) < bandwidth / 2.0)
        ++k;
    return k - pixel;
}

double OOScanProcessing::Peak(const QVector<double>& values, int from, int to)
{
    from = std::max(from, 0);
    to = std::min(to, values.size() - 1);
    // An empty spectrum ends here as well, since to has become -1.
    if (from > to)
        return 0.0;
    return *std::max_element(values.begin() + from, values.begin() + to + 1);
}
