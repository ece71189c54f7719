#pragma once

#include <vector>

// Savitzky-Golay smoothing: fits a polynomial of degree 4 (lower for windows
// of fewer than 5 samples, which come back unchanged) by least squares to a
// window of neighbouring samples and takes the fitted value at the sample's
// own position. At the ends of the data the window keeps its length and slides
// inwards. Sample values of the data store are smoothed through
// ApplySmoothing (DataStore/SampleSmoothing.h). Used by one thread at a time.
class ZSmoothingFilter
{
public:
    // Length 5, mode 1 (least-squares polynomial).
    ZSmoothingFilter();

    // Sets the requested window length (owners pass an odd count). False, with
    // nothing changed, for a length below 2 or above GetMaximumLength().
    bool SetLengthAndMode(int length, int mode);
    // Shortens the window to data shorter than the requested length, or
    // restores the requested length; true when the window length changed.
    bool FitToDataLength(int count);
    // Samples to take left and right of index; false when the data are
    // shorter than a window (left and right untouched).
    bool WindowBounds(int index, int count, int& left, int& right) const;
    // The smoothed value of samples[left] of a window of left + right + 1
    // samples; 0.0 when count does not match. A NaN sample in the window
    // makes the result NaN.
    double Apply(int left, int right, const double* samples, int count);
    // Fits the window to the column and smooths every sample of it into out
    // (which may not overlap samples). False, with out untouched, when the
    // column is shorter than a window.
    bool SmoothColumn(const double* samples, int count, double* out);
    // The weights of the window's samples, oldest first (left + right + 1 of
    // them, valid until the next call); null for a negative left or right.
    const double* GetCoefficients(int left, int right);

    int GetRequestedLength() const { return m_requestedLength; }
    int GetCurrentLength() const { return m_currentLength; }
    // Samples in one window: the current length made odd.
    int GetWindowSize() const { return m_oddLength; }
    int GetHalf() const { return m_half; }
    int GetMode() const { return m_mode; }

    static int GetMaximumLength() { return 4095; }

private:
    void SetCurrentLength(int length);

    int m_requestedLength = 5;
    int m_currentLength = 5;
    int m_oddLength = 5;
    int m_half = 2;
    int m_mode = 1;
    std::vector<double> m_centred;
    std::vector<double> m_scratch;
};
