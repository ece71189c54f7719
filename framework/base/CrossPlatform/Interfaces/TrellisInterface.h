#pragma once

#include "Interfaces/NorvaInterface.h"

#include <memory>
#include <vector>

class TrellisDriver;

// The maker's USB interfaces for plug-in smart sensors (the Tendril family,
// the power interface, the links and the polarimeter). It talks to its device
// only through the Trellis driver it owns: it finds the sensors plugged into
// its channels, requests each channel's period for a run, starts and stops
// the stream, and hands every poll's whole records to the sensors. Runs on
// the thread that drives the hardware manager; the driver's stream thread
// fills the channel FIFOs.
class TrellisInterface : public NorvaInterface
{
public:
    // Reads the interface datasheet of the type (null: the process-wide set).
    explicit TrellisInterface(int type, DatasheetManager* datasheets = nullptr);
    ~TrellisInterface() override;

    // Lets the hardware manager make interfaces of this class for the
    // Trellis types.
    static void RegisterCreators(DatasheetManager* datasheets = nullptr);

    UsbDriver* GetUsbDriver() const override;
    // Takes the USB device (creating the driver on first use); null lets go.
    bool SetDriver(UsbDriver* driver) override;
    void PollForConnections() override;
    // Requests every detected channel's period for the run; false at the
    // first failed request.
    bool PrepareSampling() override;
    bool StartSampling(int startCode) override;
    bool StopSampling() override;
    // Hands each active sensor the whole records its channel's FIFO holds; a
    // stream that ended is reported once per run.
    void PollForData() override;
    double RoundSamplePeriod(const Zuzer::ISensor* sensor, double period, bool burst) const override;
    int GetBatteryPercent(bool* charging, bool* low) const;

    TrellisDriver* GetTrellisDriver() const { return m_driver.get(); }
    // The period and decimation a channel is asked for: periods of a minute
    // and more are sampled every 10 s and thinned.
    struct PeriodRequest
    {
        int value = 0;
        bool inMilliseconds = true;
        int decimation = 0;
    };
    static PeriodRequest PeriodRequestFor(double seconds);
    // The device's step for a period: whole 10 s from a minute up, whole
    // milliseconds from 1 ms, whole microseconds below.
    static double DevicePeriod(double seconds);

    static constexpr int kStreamBufferSize = 4096;
    static constexpr double kLongPeriod = 60.0;
    static constexpr double kLongPeriodStep = 10.0;

private:
    int ReadSensorId(int position);

    std::unique_ptr<TrellisDriver> m_driver;
    bool m_errorRaised = false;
    bool m_runConfigured = false;
    bool m_presenceMask = false;
    int m_batteryPercent = -1;
    std::vector<uchar> m_streamBuffer;
};
