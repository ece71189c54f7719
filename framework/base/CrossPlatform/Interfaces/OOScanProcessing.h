#pragma once

#include <QVector>

// The arithmetic of the spectrometer interface over whole spectra (one value
// per pixel): smoothing, the band mean at the analysis pixel, the dark and
// reference corrections, the lamp's Planck curve, and the pixel ranges the
// wavelength table gives. Pure functions; any thread.
class OOScanProcessing
{
public:
    OOScanProcessing() = delete;

    // A running-sum boxcar of the half-width: value w is the mean of values
    // 0..2w, each later one moves the window by one pixel; the first and the
    // last w values stay. Nothing happens for w < 1 or a spectrum shorter
    // than the window.
    static void Boxcar(QVector<double>& values, int halfWidth);
    // The mean of the 2w + 1 values centred on the pixel; 0 when that window
    // leaves the spectrum.
    static double BandAverage(const QVector<double>& values, int pixel, int halfWidth);

    // Which corrections ran.
    struct Corrections
    {
        bool dark = false;
        bool reference = false;
    };
    // dark-corrected = raw - dark (only with a dark spectrum as long as the
    // raw one); then, with a reference as long too, per pixel d = reference
    // - dark (1 where that is exactly 0), T = dark-corrected / d clamped to
    // 0.001..1, transmittance = 100 T, absorbance = -log10 T, lamp-weighted =
    // lamp x T (0 where the lamp curve has no value). The outputs are resized
    // only when their correction runs.
    static Corrections Correct(const QVector<double>& raw, const QVector<double>& dark,
                               const QVector<double>& reference, const QVector<double>& lamp,
                               QVector<double>& darkCorrected, QVector<double>& transmittance,
                               QVector<double>& absorbance, QVector<double>& lampWeighted);

    // The lamp's Planck spectral exitance at each wavelength (nm) divided by
    // its peak value, for count pixels (0 where there is no wavelength or it
    // is not positive); the exponential in single precision.
    static QVector<double> LampCurve(const QVector<double>& wavelengths, int kelvin, int count);

    // The valid pixels between the model's wavelength limits (nm): the
    // outermost pixels just beyond them, searched from the middle; with no
    // limits (or none beyond the upper one) the last pixel is the table's.
    static void ValidRange(const QVector<double>& wavelengths, double low, double high, int& first,
                           int& last);
    // The first pixel from first up to last whose wavelength reaches x; -1
    // when the range is not in the table or x lies outside it.
    static int AnalysisPixel(const QVector<double>& wavelengths, int first, int last, double x);
    // The pixels from the analysis pixel up to where the wavelength has moved
    // half the bandwidth (or the table ends).
    static int BandHalfWidth(const QVector<double>& wavelengths, int pixel, double bandwidth);
    // The largest value over pixels from..to (inclusive, clipped to the
    // spectrum); 0 when that range is empty.
    static double Peak(const QVector<double>& values, int from, int to);
};
