#pragma once

#include <vector>

// The oscillometric analysis of a deflating cuff: a moving mean of the cuff
// pressure, the pulse oscillation around it, its smoothed positive lobes as
// peaks, and from the peaks the mean arterial, systolic and diastolic
// pressures and the pulse rate once the cuff is at 70 or below. Counts
// samples at 100 per second. Poll thread.
class BloodPressureAnalysis
{
public:
    static constexpr double kSampleTime = 0.01;

    BloodPressureAnalysis() { Setup(1, 1); }

    // Windows of n1 samples (mean pressure) and n2 (smoothed oscillation);
    // empties every list and result.
    void Setup(int n1, int n2);
    // One sample of the cuff pressure.
    void AddPressure(double value);

    double GetDelay() const { return m_delay; }
    const std::vector<double>& GetMeanPressure() const { return m_meanPressure; }
    const std::vector<double>& GetSmoothedOscillation() const { return m_smoothed; }
    // time, amplitude, time, amplitude ...
    const std::vector<double>& GetPeaks() const { return m_peaks; }
    int GetPeakCount() const { return int(m_peaks.size() / 2); }
    bool IsDeflating() const { return m_deflating; }

    // 0 = not found.
    double GetMeanArterialPressure() const { return m_map; }
    double GetMeanArterialTime() const { return m_mapTime; }
    double GetSystolic() const { return m_systolic; }
    double GetSystolicTime() const { return m_systolicTime; }
    double GetDiastolic() const { return m_diastolic; }
    double GetDiastolicTime() const { return m_diastolicTime; }
    double GetPulseRate() const { return m_pulseRate; }

    // The results from the stored peaks (normally run once a second while
    // the cuff is at 70 or below).
    void ComputeResults();
    // Replaces the peaks and the mean pressure (to replay a recorded
    // analysis).
    void SetPeaks(const std::vector<double>& peaks, const std::vector<double>& meanPressure);

private:
    void TrackLobes();
    // The mean pressure stamped at a peak's time: false when the index is
    // negative (the walk ends); value stays 0 when it is past the list.
    bool PressureAt(double time, double& value) const;

    int m_n2 = 1;
    int m_n1 = 1;
    std::vector<double> m_ring1;
    std::vector<double> m_ring2;
    std::vector<double> m_raw;
    std::vector<double> m_meanPressure;
    std::vector<double> m_oscillation;
    std::vector<double> m_smoothed;
    std::vector<double> m_peaks;
    double m_delay = 0.0;
    double m_lobeAmplitude = 0.0;
    double m_lobeTime = 0.0;
    bool m_inLobe = false;
    bool m_deflating = false;
    int m_largestPeak = 0;
    double m_fallingCount = 0.0;
    double m_lastPressureChange = 0.0;
    double m_map = 0.0;
    double m_mapTime = 0.0;
    double m_systolic = 0.0;
    double m_systolicTime = 0.0;
    double m_diastolic = 0.0;
    double m_diastolicTime = 0.0;
    double m_pulseRate = 0.0;
};
