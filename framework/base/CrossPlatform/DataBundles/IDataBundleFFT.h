#pragma once

#include "DataBundles/IDataBundle2D.h"

namespace ZData {

// The amplitude spectrum of one measured column as its owners use it: a
// two-input bundle whose input 0 holds the frequencies and input 1 the
// amplitudes, rewritten whenever the column grows. The transform size N is a
// power of two between 16 and the maximum sample size; it follows the
// frequency axis the owner shows. The repository creates it
// (IRepository::CreateDataBundleFFT). GUI thread.
class IDataBundleFFT : public IDataBundle2D
{
public:
    ~IDataBundleFFT() override = default;

    // Amplitudes divided by the peak amplitude; recomputes.
    virtual void SetNormalization(bool normalize) = 0;
    virtual bool GetNormalization() const = 0;
    // N doubles (halves) within its bounds; a change recomputes.
    virtual void DoubleSampleSize() = 0;
    virtual void HalveSampleSize() = 0;
    virtual unsigned GetIdealSampleRequired() const = 0;
    // N picked from a count: the largest power of two from 16 up not above
    // it; false, N unchanged, for a count above the maximum sample size.
    virtual bool SetIdealSampleRequired(unsigned count) = 0;
    // Clamped to a power of two in 16 .. 8192.
    virtual void SetMaximumSampleSize(unsigned size) = 0;
    virtual unsigned GetMaximumSampleSize() const = 0;
    // Chooses N for about 220 bins across the visible axis (in hertz) at the
    // sampling frequency; force re-chooses even when the axis asks for less.
    virtual void SetFrequencyAxis(double minimum, double maximum, const ZDataValue& samplingFrequency,
                                  bool force) = 0;
    virtual unsigned GetLastBuffPos() const = 0;
    virtual unsigned GetBuffPosSize() const = 0;
    virtual unsigned GetCurrentSampleRequired() const = 0;
    virtual bool IsFilling() const = 0;
    // 0 -> 1 -> 2 -> 3 -> 0. Mode 3 transforms at every change of the column;
    // the others after blocks of new samples.
    virtual void CycleUpdateMode() = 0;
    virtual int GetUpdateMode() const = 0;
    virtual void RestartSpectrum() = 0;
    // Transforms the newest block now.
    virtual void RecomputeSpectrum() = 0;
    // The published point nearest the frequency (hertz in and out);
    // InvalidIndex when there is none.
    virtual DataError GetDataAtFrequency(double frequency, ZDataValue& x, ZDataValue& y) const = 0;
    // The sampling frequency and the bin width of the last transform (hertz).
    virtual double GetSamplingFrequency() const = 0;
    virtual double GetFrequencyResolution() const = 0;
    // The bundle that pairs the measured column with its time column.
    virtual IDataBundle2D* GetSourceBundle() const = 0;
};

} // namespace ZData
