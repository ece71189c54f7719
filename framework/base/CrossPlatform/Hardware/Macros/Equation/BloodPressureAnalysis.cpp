/*
 * Takes cuff pressure sample by sample and derives arterial pressures from the pulse oscillation
 * in it. AddPressure feeds two ring buffers: the first yields a moving mean and the deviation from
 * it, the second smooths that deviation. Once the mean has fallen for long enough, TrackLobes
 * stores the positive lobes of the smoothed signal as peaks, and ComputeResults compares their
 * amplitudes to pick the pressures. Times and list positions are tied together by m_delay, so
 * Setup has to run before a new recording.
 */
#include "Hardware/Macros/Equation/BloodPressureAnalysis.h"

#include <cmath>
#include <numeric>

void BloodPressureAnalysis::Setup(int n1, int n2)
{
    // A window of at least 1 keeps the modulo and the divisions by the window size valid.
    m_n1 = n1 < 1 ? 1 : n1;
    m_n2 = n2 < 1 ? 1 : n2;
    // Half of both windows, in seconds: n1 = 100 and n2 = 20 give 120 * 0.01 / 2 = 0.6.
    m_delay = double(m_n1 + m_n2) * kSampleTime / 2.0;
    m_ring1.assign(size_t(m_n1), 0.0);
    m_ring2.assign(size_t(m_n2), 0.0);
    m_raw.clear();
    m_meanPressure.clear();
    m_oscillation.clear();
    m_smoothed.clear();
    m_peaks.clear();
    m_lobeAmplitude = m_lobeTime = 0.0;
    m_inLobe = m_deflating = false;
    m_largestPeak = 0;
    m_fallingCount = m_lastPressureChange = 0.0;
    m_map = m_mapTime = m_systolic = m_systolicTime = m_diastolic = m_diastolicTime = m_pulseRate = 0.0;
}

void BloodPressureAnalysis::AddPressure(double value)
{
    const size_t k = m_raw.size();
    m_raw.push_back(value);
    m_ring1[k % size_t(m_n1)] = value;
    if (k < size_t(m_n1 - 1))
        return;

    const double mean = std::accumulate(m_ring1.begin(), m_ring1.end(), 0.0) / double(m_n1);
    m_meanPressure.push_back(mean);
    const size_t n = m_oscillation.size();
    // The ring's oldest sample sits at n % m_n1, so this picks the middle of the window: with m_n1
    // = 5 and n = 3 it is slot 0, which holds sample 5 of samples 3 to 7.
    const double oscillation = m_ring1[(size_t(m_n1 / 2) + n) % size_t(m_n1)] - mean;
    m_oscillation.push_back(oscillation);

    m_ring2[n % size_t(m_n2)] = oscillation;
    if (n < size_t(m_n2 - 1))
        return;
    m_smoothed.push_back(std::accumulate(m_ring2.begin(), m_ring2.end(), 0.0) / double(m_n2));

    // The mean must be below its value of 50 samples earlier 200 times in a row; one rise or
    // standstill starts the count again. Once set, m_deflating stays set until Setup.
    if (n >= 50) {
        const double change = m_meanPressure[n] - m_meanPressure[n - 50];
        if (change >= 0.0) {
            m_fallingCount = 0.0;
        } else {
            m_fallingCount += 1.0;
            if (m_fallingCount >= 200.0) {
                m_deflating = true;
                m_lastPressureChange = change;
            }
        }
    }
    if (!m_deflating)
        return;
    TrackLobes();
}

void BloodPressureAnalysis::TrackLobes()
{
    const size_t v = m_smoothed.size() - 1;
    if (v < 2)
        return;
    const double c = m_smoothed[v];
    const double d = m_smoothed[v - 1];
    const double f = double(v) * kSampleTime;
    if (!m_inLobe) {
        if (c > 0.0 && d <= 0.0) {
            m_inLobe = true;
            m_lobeTime = f + m_delay;
            m_lobeAmplitude = c;
        }
    } else if (c < 0.0 && d >= 0.0) {
        m_inLobe = false;
        const double lastTime = m_peaks.empty() ? 0.0 : m_peaks[m_peaks.size() - 2];
        if (m_lobeAmplitude > 0.1 && m_lobeAmplitude < 1.0 && f > lastTime + 0.2) {
            m_peaks.push_back(m_lobeTime);
            m_peaks.push_back(m_lobeAmplitude);
        }
    } else if (c > m_lobeAmplitude) {
        m_lobeTime = f + m_delay;
        m_lobeAmplitude = c;
    }

    const bool found = m_systolic != 0.0 && m_diastolic != 0.0;
    // Runs on every hundredth smoothed sample, once a second, until both pressures are found.
    if (!found && m_meanPressure.back() <= 70.0 && v % 100 == 0)
        ComputeResults();
}

bool BloodPressureAnalysis::PressureAt(double time, double& value) const
{
    // The small addend keeps a quotient that rounding left just under 29 from being cut to 28.
    const double index = std::trunc((time - m_delay) / kSampleTime + 1e-9);
    if (!(index >= 0.0))
        return false;
    if (index < double(m_meanPressure.size()))
        value = m_meanPressure[size_t(index)];
    return true;
}

void BloodPressureAnalysis::ComputeResults()
{
    m_map = m_mapTime = m_systolic = m_systolicTime = m_diastolic = m_diastolicTime = m_pulseRate = 0.0;
    const int count = GetPeakCount();
    if (count == 0)
        return;
    m_largestPeak = 0;
    for (int i = 1; i < count; ++i) {
        if (m_peaks[size_t(2 * i + 1)] > m_peaks[size_t(2 * m_largestPeak + 1)])
            m_largestPeak = i;
    }
    // A largest peak at either end cannot bracket the pressures.
    if (m_largestPeak == 0 || m_largestPeak == count - 1)
        return;
    const double peakTime = m_peaks[size_t(2 * m_largestPeak)];
    const double peakAmplitude = m_peaks[size_t(2 * m_largestPeak + 1)];
    const double before = m_peaks[size_t(2 * (m_largestPeak - 1))];
    // A gap of 0.8 s to the preceding peak gives a rate of 75.
    m_pulseRate = 60.0 / (peakTime - before);

    double map = 0.0;
    if (PressureAt(peakTime, map) && map != 0.0) {
        m_map = map;
        m_mapTime = peakTime;
    }
    // Walks back from the largest peak to the first one below 65 % of it: under 0.52 for a largest
    // peak of 0.8. The search ends there even if no pressure is found.
    for (int i = m_largestPeak - 1; i >= 0; --i) {
        if (m_peaks[size_t(2 * i + 1)] < 0.65 * peakAmplitude) {
            const double time = m_peaks[size_t(2 * i)];
            double pressure = 0.0;
            if (PressureAt(time, pressure) && pressure != 0.0) {
                m_systolic = pressure;
                m_systolicTime = time;
            }
            break;
        }
    }
    for (int i = m_largestPeak + 1; i < count; ++i) {
        if (m_peaks[size_t(2 * i + 1)] < 0.6 * peakAmplitude) {
            const double time = m_peaks[size_t(2 * i)];
            double pressure = 0.0;
            if (PressureAt(time, pressure) && pressure != 0.0) {
                m_diastolic = pressure;
                m_diastolicTime = time;
            }
            break;
        }
    }
    // Systolic and diastolic are kept as a pair or not at all; the mean pressure and pulse rate
    // stay.
    if (m_systolic == 0.0 || m_diastolic == 0.0)
        m_systolic = m_systolicTime = m_diastolic = m_diastolicTime = 0.0;
}

void BloodPressureAnalysis::SetPeaks(const std::vector<double>& peaks,
                                     const std::vector<double>& meanPressure)
{
    m_peaks = peaks;
    m_meanPressure = meanPressure;
}
