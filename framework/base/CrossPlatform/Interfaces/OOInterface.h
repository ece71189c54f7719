#pragma once

#include "HardwareInterfaces/ISpectrometerSettings.h"
#include "Interfaces/NorvaInterface.h"
#include "Transports/SpectrometerDriver.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QVector>
#include <QWaitCondition>

#include <array>
#include <atomic>
#include <memory>

class IMonotonicClock;
class OODataThread;

// A USB spectrometer (interface type 12, the Ocean Optics models, and type
// 20, the maker's model with its wavelength calibration in a binary block).
// One channel, "Spectrometer", carries sensor 3001, whose measurements 0-4
// are single values over time at the analysis wavelength (raw,
// dark-corrected, absorbance, transmittance, lamp-weighted) and 5-9 the same
// five as whole spectra. A data thread (OODataThread) takes a spectrum every
// sample period, smooths and averages it, corrects it with the stored dark
// and reference spectra and leaves the results for the poll.
//
// Threads: the data thread runs AcquisitionLoop; everything else runs on the
// GUI thread (the settings) or the thread that polls the hardware manager.
// Lock rule: the spectrum mutex covers one whole scan and every change of
// what a scan reads or writes (settings, dark and reference, the result
// spectra); the queue mutex guards the single-value queues and is taken
// inside the spectrum mutex, never the other way round. The flags are
// atomics. No event is raised under either lock.
class OOInterface : public NorvaInterface, public Zuzer::ISpectrometerSettings
{
public:
    static constexpr int kSensorId = 3001;
    static constexpr int kMaxScansToAverage = 25;
    static constexpr int kLampLines = 7;
    static constexpr int kKeepAliveMs = 2000;
    static constexpr int kThreadEndWaitMs = 5000;
    // How often the destructor cancels a stuck read again past that bound.
    static constexpr int kAbortAgainMs = 10;
    // Spectra are published from this pixel on, whatever the valid range.
    static constexpr int kFirstPublishedPixel = 6;

    // What each result spectrum holds, in the order the scan makes them.
    enum Content
    {
        Raw = 0,
        DarkCorrected = 1,
        Transmittance = 2,
        Absorbance = 3,
        LampWeighted = 4,
        ContentCount = 5
    };
    // The sensor's single-value measurement of the content; its spectrum is
    // this + 5.
    static int MeasurementOf(Content content);

    // clock: the keep-alive's time base (null: the system's); it must outlive
    // the interface.
    OOInterface(int type, DatasheetManager* datasheets = nullptr, INorvaInterfaceHost* host = nullptr,
                const IMonotonicClock* clock = nullptr);
    ~OOInterface() override;

    // Lets the hardware manager make interfaces of this class for types 12
    // and 20.
    static void RegisterCreator(DatasheetManager* datasheets = nullptr);

    // ---- INorvaInterface ----
    bool IsConnected() const override { return m_device != nullptr; }
    UsbDriver* GetUsbDriver() const override { return m_device; }
    QString GetExtraInfoText() const override;
    bool HasUserConfiguredSensors() const override { return true; }
    Zuzer::ISpectrometerSettings* GetSpectrometerSettings() override { return this; }
    void PollForConnections() override;
    void PollForData(NorvaPollContext& poll) override;
    bool PrepareSampling() override;
    bool StartSampling(int startCode) override;
    bool StopSampling() override;
    bool Load(const QDomElement& element) override;
    bool Save(QDomElement& element) override;
    // Attaches the device (null detaches) and configures it: serial number,
    // integration time, lamp lines, wavelength table, lamp curve and
    // analysis pixel. False when the device is refused or its wavelength
    // table cannot be built.
    bool SetDriver(UsbDriver* device) override;

    virtual bool IsSampling() const { return m_sampling.load(); }
    // Stores the time and sends it to the device at once; the device's answer.
    virtual bool ApplyIntegrationTime(int microseconds);

    // ---- Zuzer::ISpectrometerSettings ----
    bool SetIntegrationTime(int microseconds) override;
    bool SetScansToAverage(int count) override;
    bool SetBoxcarWidth(int halfWidth) override;
    bool SetAnalysisWavelength(double nanometres) override;
    bool SetBandwidth(double nanometres) override;
    bool SetLampLine(int line, bool on) override;
    bool SetLampLevel(int line, int level) override;
    bool SetLampTemperature(double kelvin) override;
    bool SetOptionFlag(bool on) override;
    bool SetDeviceValue32(int value) override;
    bool SetDeviceValue33(int value) override;
    int GetIntegrationTime() const override { return m_integrationTime.load(); }
    int GetScansToAverage() const override { return m_scansToAverage.load(); }
    int GetBoxcarWidth() const override { return m_boxcarWidth.load(); }
    double GetAnalysisWavelength() const override;
    double GetBandwidth() const override;
    bool GetLampLine(int line) const override;
    double GetLampTemperature() const override { return m_lampTemperature.load(); }
    bool GetOptionFlag() const override { return m_optionFlag.load(); }
    int GetDeviceValue32() const override { return m_deviceValue32.load(); }
    int GetDeviceValue33() const override { return m_deviceValue33.load(); }
    bool StoreReference() override;
    bool StoreDark() override;
    bool HasReference() const override;
    bool HasDark() const override;
    bool ClearDarkAndReference() override;
    bool AutoAdjustIntegrationTime() override;

    // ---- the data thread's side ----
    // Runs until destruction: sleeps while not sampling, else one scan per
    // sample period of the sensor, from the start of the run.
    void AcquisitionLoop();
    // The due time of the next scan on the run clock: one period after the
    // previous one, kept in fractions of a millisecond so that a period that
    // is not a whole number of milliseconds does not drift.
    static double NextDueMs(double previousDueMs, double periodSeconds);
    // One scan: read, smooth, average, correct, queue the single values and
    // mark the results ready. Tests call it directly in place of the thread.
    void AcquireOnce();
    // Under the spectrum mutex: applies the time, reads one spectrum and
    // answers its largest value over pixels 20 .. n-21; 0 on failure.
    double MeasurePeak(int microseconds);
    bool BuildWavelengthTable();

    // ---- what a test reads ----
    bool HasError() const { return m_error.load(); }
    // How long the destructor waits for the data thread's scan before it
    // cancels the scan's transfers (kThreadEndWaitMs unless a test shortens it).
    void SetThreadEndWaitMs(int milliseconds) { m_threadEndWaitMs = milliseconds; }
    int GetAnalysisPixel() const;
    int GetBandHalfWidth() const;
    QVector<double> GetWavelengths() const;
    QVector<double> GetSpectrum(Content content) const;
    QVector<double> GetDark() const;
    QVector<double> GetReference() const;
    void GetValidRange(int& first, int& last) const;
    QString GetCalibrationFileName() const { return m_calibrationFileName; }
    QString GetSerialNumber() const { return m_serialNumber; }
    SpectrometerDriver& GetDriver() { return m_driver; }

    // The stored calibration file name of a document: "data/" and a plain
    // file name; empty for a name that would reach outside "data".
    static QString SafeCalibrationFileName(const QString& stored);

private:
    NorvaSensor* ChannelSensor() const;
    // The channel sensor's period, read on the GUI thread only.
    double SamplePeriod() const;
    // The period the data thread runs by, copied from SamplePeriod when a
    // run is prepared and started.
    std::atomic<double> m_runPeriod{1.0};
    void Wake();
    // Under the spectrum mutex.
    bool SetAnalysisWavelengthLocked(double nanometres);
    void SetLampTemperatureLocked(double kelvin);
    void SetScansToAverageLocked(int count);
    bool ReadSpectrumLocked(QVector<double>& spectrum);
    QString MakeCalibrationFileName() const;

    SpectrometerDriver m_driver;
    UsbDriver* m_device = nullptr;
    std::unique_ptr<OODataThread> m_thread;
    const IMonotonicClock* m_clock;

    mutable QMutex m_queueMutex;
    QElapsedTimer m_runClock;
    mutable QMutex m_spectrumMutex;
    QWaitCondition m_wake;
    QMutex m_waitMutex;
    std::atomic<bool> m_stop{false};
    int m_threadEndWaitMs = kThreadEndWaitMs;
    QString m_serialNumber;
    std::atomic<bool> m_sampling{false};
    std::atomic<bool> m_error{false};
    std::atomic<bool> m_dataReady{false};
    double m_nextDue = 0.0;
    int m_sampleCounter = 0;
    QString m_calibrationFileName;
    double m_lastKeepAlive = 0.0;

    std::atomic<int> m_integrationTime{50000};
    double m_analysisWavelength = 500.0;
    int m_analysisPixel = 0;
    double m_bandwidth = 0.0;
    int m_bandHalfWidth = 0;
    std::atomic<int> m_scansToAverage{1};
    std::atomic<int> m_boxcarWidth{0};
    std::array<std::atomic<bool>, kLampLines> m_lampLines{};
    std::array<std::atomic<int>, kLampLines> m_lampLevels{};
    std::atomic<bool> m_optionFlag{false};
    std::atomic<int> m_lampTemperature{3100};
    std::atomic<int> m_deviceValue32{1};
    std::atomic<int> m_deviceValue33{0};
    std::atomic<bool> m_integrationTimePending{false};
    int m_scanIndex = 0;
    int m_firstValidPixel = 0;
    int m_lastValidPixel = 0;

    QVector<QVector<double>> m_scanRing;
    QVector<double> m_sum;
    std::array<QVector<double>, ContentCount> m_spectra;
    QVector<double> m_wavelengths;
    QVector<double> m_lampCurve;
    QVector<double> m_dark;
    QVector<double> m_reference;
    std::array<QVector<double>, ContentCount> m_queues;
};
