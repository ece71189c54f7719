#pragma once

#include "Interfaces/IDigitalAdapterHost.h"
#include "Interfaces/NorvaInterface.h"
#include "Interfaces/QuartzRunState.h"
#include "Interfaces/QuartzSignalOutputs.h"

#include <QByteArray>
#include <QPair>
#include <QVector>

#include <functional>
#include <memory>

class IMonotonicClock;
class IQuartzDevice;
class QuartzBlockDecoder;
class QuartzRunPreparation;
class QuartzDriver;
class QuartzSensorMemory;

// The maker's universal USB interface in its two models: the Quartz
// (interface type 13) and the smaller Shale (type 22), one class with a model
// flag. Smart-sensor ports identify their sensors; gain-selectable analog
// inputs and the built-in measurement channels are sampled by a pair of
// converters in the order of a scan list; digital inputs report echo times,
// counts and edges. It talks to the device only through its QuartzDriver:
// it finds plugged sensors from the connection mask, programs a run's
// parameters (periods, gains, scan list, converter timing, the hardware
// trigger), decodes the block stream (QuartzBlockDecoder), reads sensors'
// memories and the converters' calibration. Runs on the thread that drives
// the hardware manager; the driver's sample thread fills its ring. It
// carries digital adapters on its ports as the Trellis interfaces do.
class QuartzInterface : public NorvaInterface, public IDigitalAdapterHost
{
public:
    static constexpr int kQuartzType = 13;
    static constexpr int kShaleType = 22;

    // type 13 is the Quartz model, any other the Shale. driver: null makes
    // one with its sample thread running.
    QuartzInterface(int type, DatasheetManager* datasheets = nullptr, INorvaInterfaceHost* host = nullptr,
                    std::unique_ptr<QuartzDriver> driver = nullptr);
    ~QuartzInterface() override;

    // Lets the hardware manager make interfaces of this class for 13 and 22.
    static void RegisterCreators(DatasheetManager* datasheets = nullptr);

    // ---- identity and connection ----
    QVector<Zuzer::IOutput*> GetOutputs() const override;
    UsbDriver* GetUsbDriver() const override;
    bool IsExpansionPortPresent() const { return m_state.layout.quartz; }
    bool IsExpansionPortActive() const override { return m_expansionPortActive; }
    // Stores the flag and reports ExpansionPortActivated.
    void SetExpansionPortActive(bool active);
    int GetExpansionChannelCount() const { return 27; }
    QString GetConnectionName() const override;
    // Takes the USB device: identifies it, stops and resets the device and
    // calibrates the converters. Null lets go. Always true.
    bool SetDriver(UsbDriver* driver) override;
    bool Load(const QDomElement& element) override;
    bool Save(QDomElement& element) override;

    // ---- polls and runs ----
    void PollForConnections() override;
    void PollForData(NorvaPollContext& poll) override;
    bool PrepareSampling() override;
    bool StartSampling(int startCode) override;
    bool StopSampling() override;
    void OnSensorsChanged() override;
    double RoundSamplePeriod(const Zuzer::ISensor* sensor, double period, bool burst) const override;
    bool CanAcceptSensor(int position, int sensorId) const override;
    // The sensors the user may put on the channel: groups of the datasheet
    // set, or the one built-in sensor of the channel.
    bool ListSelectableSensors(int channelId, QVector<QPair<QString, int>>& sensors) override;
    // A motion sensor on a digital input takes the next one too: it pings on
    // the first and hears its echo on the second.
    int ChannelsTakenBy(int position, int sensorId, int inputs) const override;
    // The sensors on the converter channels share one sample clock.
    QVector<Zuzer::ISensor*> GetLinkedSensors(const Zuzer::ISensor* sensor) const override;

    // ---- single reads and sensor memory ----
    double ReadInstantValue(Zuzer::IMeasurement* measurement) override;
    int GetSensorHardwareState(const Zuzer::ISensor* sensor) override;
    // The sensor's datasheet from its memory: 5 attempts, 100 ms apart.
    bool ReadSensorDatasheet(int position, QDomElement& element) override;
    // count factory calibrations: 16.16 words, four a calibration (one
    // double for sensor 266).
    bool ReadSensorFactoryCalData(int position, int count, QVector<double>& values) override;
    bool IsChannelInRange(int channelId) override;
    int ReadChannelWord(int channelId) override;
    bool WriteChannelWord(int channelId, int value) override;
    bool SendSensorControlByte(int channelId) override;
    bool ReadRawUserCalDataFromSensor(int channelId, int length, QByteArray& data) override;
    bool WriteRawUserCalDataToSensor(int channelId, const QByteArray& data) override;
    bool ReadSensorMemory(int channelId, int length, QByteArray& data) override;
    bool WriteSensorMemory(int channelId, const QByteArray& data) override;
    bool ReadSensorMemoryCommand(int channelId, int length, void* buffer) override;
    bool WriteSensorRegister(const Zuzer::ISensor* sensor, int value, int count) override;

    // ---- the signal-generator outputs ----
    // True when any channel's output is enabled.
    bool HasActiveChannelDevice() const;
    bool GetOutputReading(Zuzer::IOutput* output, int kind, double* value) override;
    bool ApplyOutputEnabled(Zuzer::IOutput* output) override;
    bool ApplyOutputMode(Zuzer::IOutput* output);
    bool ApplyOutputWaveType(Zuzer::IOutput* output) override;
    bool ApplyOutputFrequency(Zuzer::IOutput* output) override;
    bool ApplyOutputPhase(Zuzer::IOutput* output) override;
    bool ApplyOutputDCVoltage(Zuzer::IOutput* output) override;
    bool ApplyOutputDCOffset(Zuzer::IOutput* output) override;
    bool ApplyOutputCurrentLimitType(Zuzer::IOutput* output) override;
    bool ApplyOutputSweepType(Zuzer::IOutput* output) override;
    bool ApplyOutputSweepInitFrequency(Zuzer::IOutput* output) override;
    bool ApplyOutputSweepFinalFrequency(Zuzer::IOutput* output) override;
    bool ApplyOutputSweepStepFrequency(Zuzer::IOutput* output) override;
    bool ApplyOutputSweepDuration(Zuzer::IOutput* output) override;
    // Every output's DC voltage back to 0 V, on the device too.
    bool ZeroOutputs() override;

    // Reads the converters' zero offsets (Quartz) or the configuration
    // block's offsets (Shale); with calibrate false the offsets are only
    // cleared. False when the block cannot be read or is refused.
    bool CalibrateClassicAnalogChannels(bool calibrate);

    // ---- seams ----
    // The device the block decoding reads (null: the driver).
    void SetSampleDevice(IQuartzDevice* device);
    // The clock of the poll's time budget (null: the monotonic clock).
    void SetClock(IMonotonicClock* clock);
    // The pause between datasheet attempts (null: a real sleep).
    void SetSleep(std::function<void(int ms)> sleep);

    QuartzDriver* GetQuartzDriver() const { return m_driver.get(); }
    const QuartzRunState& GetRunState() const { return m_state; }
    QuartzRunState& RunState() { return m_state; }
    bool IsQuartzModel() const { return m_state.layout.quartz; }
    bool IsSampling() const { return m_sampling; }
    // A block header read before its payload came, or 0.
    quint32 GetPendingBlockHeader() const;
    void RebuildScanList() const;

    static constexpr double kShaleOffsetLimit = 0.1;

private:
    class DriverDevice;

    NorvaSensor* SensorAt(int position) const;
    void WriteParameter(int channel, int parameter, qint64 value);

    std::unique_ptr<QuartzDriver> m_driver;
    // The outputs' settings on the device.
    QuartzSignalOutputs m_outputs{*this};
    std::unique_ptr<DriverDevice> m_driverDevice;
    mutable QuartzRunState m_state;
    std::unique_ptr<QuartzBlockDecoder> m_decoder;
    IQuartzDevice* m_device = nullptr;
    IMonotonicClock* m_clock = nullptr;
    std::unique_ptr<QuartzSensorMemory> m_memory;
    std::unique_ptr<QuartzRunPreparation> m_preparation;
    quint32 m_lastConnectionMask = 0;
    bool m_sampling = false;
    bool m_expansionPortActive = false;
    quint32 m_deviceId = 0;
};
