#pragma once

// How many samples a spectrum transforms (N, a power of two) and how N follows
// the frequency axis on show: about 220 bins over the visible span, kept
// between 16 and a maximum that is itself a power of two up to 8192.
class ZFFTSampleSize
{
public:
    static constexpr unsigned Minimum = 16;
    static constexpr unsigned Largest = 8192;
    static constexpr unsigned Default = 512;

    // The largest power of two not above n, within [low, high]; low for 0.
    static unsigned PowerOfTwoWithin(unsigned n, unsigned low, unsigned high);

    unsigned Get() const { return m_n; }
    unsigned GetMaximum() const { return m_maximum; }
    double GetAxisMinimum() const { return m_axisMinimum; }
    double GetAxisMaximum() const { return m_axisMaximum; }

    // N becomes the largest power of two not above n, between the minimum
    // and the maximum.
    void Set(unsigned n);
    // N doubled or halved; false (N unchanged) at the maximum or minimum.
    bool Double();
    bool Halve();
    // The maximum as a saved file gives it: 0 (none saved) is the largest,
    // any other value is brought to a power of two within bounds. N is not
    // touched.
    void LoadMaximum(unsigned maximum);
    // Moves N towards the size that shows the axis span (at most fs / 2) at
    // the sampling frequency fs: up or down by powers of two, within bounds,
    // with a half-step rule so that N does not swing between two sizes. A
    // sampling frequency that is not a positive number leaves N. True when
    // the spectrum must be computed again: force, or the wanted size differs
    // from the N before the call.
    bool FitToAxis(double minimum, double maximum, double fs, bool force);
    // The axis span the next maximum change fits N to.
    void SetAxis(double minimum, double maximum);
    // A new maximum (a power of two within bounds): a larger one lets N grow
    // towards what the stored axis wants at fs, a smaller one cuts N to it.
    // False (nothing changed) when the bounded maximum is the current one.
    bool SetMaximum(unsigned size, double fs);

private:
    unsigned m_n = Default;
    unsigned m_maximum = Largest;
    double m_axisMinimum = 0.0;
    double m_axisMaximum = 100.0;
};
