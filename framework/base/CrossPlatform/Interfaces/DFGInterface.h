#pragma once

#include "Interfaces/NorvaInterface.h"

#include <QtGlobal>

class IMonotonicClock;
class NorvaOutput;

// The maker's USB function generator (type 11): no sensors, one output
// channel whose output holds the waveform the user edits. Each setting goes
// to the device as one vendor request; the output follows the run; and at
// most once a second the device's overcurrent state and RMS reading are read
// and their changes raised through the output's events. Runs on the thread
// that drives the hardware manager; a status check blocks for two control
// requests.
class DFGInterface : public NorvaInterface
{
public:
    // The vendor requests, one per output setting, and the two status reads.
    enum Request
    {
        kWaveType = 64,
        kEnabled = 65,
        kFrequency = 66,
        kDCVoltage = 67,
        kScale = 68,
        kScaleAgain = 69,
        kDCVoltageMagnitude = 70,
        kDCOffset = 71,
        kDCLimit = 72,
        kCurrentLimit = 73,
        kSweepType = 74,
        kSweepInitFrequency = 75,
        kSweepFinalFrequency = 76,
        kSweepStepFrequency = 77,
        kSweepDuration = 78,
        kReadOvercurrent = 96,
        kReadRMS = 97
    };
    static constexpr qint64 kStatusIntervalMs = 1000;

    // The clock spaces the status checks (null: the system's monotonic
    // clock) and must outlive the interface.
    explicit DFGInterface(DatasheetManager* datasheets = nullptr, INorvaInterfaceHost* host = nullptr,
                          const IMonotonicClock* clock = nullptr);
    ~DFGInterface() override;

    // Lets the hardware manager make interfaces of this class for type 11.
    static void RegisterCreator(DatasheetManager* datasheets = nullptr);

    // ---- Zuzer::IInterface ----
    QVector<Zuzer::IOutput*> GetOutputs() const override;
    UsbDriver* GetUsbDriver() const override { return m_driver; }

    // ---- INorvaInterface ----
    // Keeps the driver (the USB managers own it) and sends it the whole
    // output configuration, "Enabled" included. True.
    bool SetDriver(UsbDriver* driver) override;
    void PollForConnections() override;
    void PollForData(NorvaPollContext& poll) override;
    bool PrepareSampling() override;
    bool StopSampling() override;
    bool HasUserConfiguredSensors() const override { return true; }
    // Kind 0: the last RMS reading; kind 1: 1 while overcurrent, else 0.
    bool GetOutputReading(Zuzer::IOutput* output, int kind, double* value) override;
    bool Save(QDomElement& element) override;

    // Each sends its one setting (two requests for the scale and the DC
    // voltage); the driver's answer, false without a driver.
    bool ApplyOutputEnabled(Zuzer::IOutput* output) override;
    bool ApplyOutputWaveType(Zuzer::IOutput* output) override;
    bool ApplyOutputFrequency(Zuzer::IOutput* output) override;
    bool ApplyOutputScale(Zuzer::IOutput* output) override;
    bool ApplyOutputDCVoltage(Zuzer::IOutput* output) override;
    bool ApplyOutputDCOffset(Zuzer::IOutput* output) override;
    bool ApplyOutputDCLimit(Zuzer::IOutput* output) override;
    bool ApplyOutputCurrentLimitType(Zuzer::IOutput* output) override;
    bool ApplyOutputSweepType(Zuzer::IOutput* output) override;
    bool ApplyOutputSweepInitFrequency(Zuzer::IOutput* output) override;
    bool ApplyOutputSweepFinalFrequency(Zuzer::IOutput* output) override;
    bool ApplyOutputSweepStepFrequency(Zuzer::IOutput* output) override;
    bool ApplyOutputSweepDuration(Zuzer::IOutput* output) override;

    // Every setting of the first channel's output, in the device's order,
    // "Enabled" first when asked. True.
    bool SendAllSettings(bool withEnabled);
    // One OUT request carrying the value's low and high 16 bits; false
    // without a driver.
    bool SendCommand(int request, qint32 value);
    bool ReadOvercurrent();
    // The RMS value × 1000; 0 without a driver or when the read fails.
    qint32 ReadRMSRaw();

    // The device's code of an output wave type (0 for those it lacks).
    static int WaveTypeCode(int waveType);
    // The device's current limit (mA) of an output's limit type.
    static int CurrentLimitValue(int limitType);
    // value × scale as the device's integer: truncated, but a product that
    // falls a binary fraction short of a whole number counts as that number.
    static qint32 ScaledValue(double value, double scale);

private:
    // The once-a-second status check of the polls.
    void CheckStatus();
    NorvaOutput* FirstOutput() const;
    bool SendScaled(int request, double value, double scale);

    UsbDriver* m_driver = nullptr;
    const IMonotonicClock* m_clock;
    bool m_checked = false;
    qint64 m_lastCheckMs = 0;
    bool m_overcurrent = false;
    qint32 m_lastRms = 0;
};
