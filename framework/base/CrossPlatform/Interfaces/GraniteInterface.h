#pragma once

#include "Interfaces/NorvaInterface.h"

#include <QByteArray>
#include <QPair>
#include <QVector>

#include <array>
#include <memory>
#include <vector>

class GraniteDriver;

// The maker's older Granite interface (type 9), over USB or a serial line:
// five analog channels (0-4, channel 3 the output monitor), four digital
// lines (channels 5-8) and a signal-generator output (channel 9). Every
// exchange with the device is a 6-byte command block through a
// GraniteDriver. A run is programmed with one 32-byte configuration block
// (channel list, gains, line modes, timing, the hardware trigger, a
// checksum); the device then streams records: analog scans, line edges,
// counter values and the end-of-data byte. Runs on the thread that drives
// the hardware manager; the USB driver's thread only fills its ring.
class GraniteInterface : public NorvaInterface
{
public:
    static constexpr int kType = 9;
    static constexpr int kConfigSize = 32;
    static constexpr int kBufferSize = 2048;
    static constexpr int kOutputChannel = 9;

    explicit GraniteInterface(DatasheetManager* datasheets = nullptr, INorvaInterfaceHost* host = nullptr);
    ~GraniteInterface() override;

    // Lets the hardware manager make interfaces of this class for type 9.
    static void RegisterCreator(DatasheetManager* datasheets = nullptr);

    QVector<Zuzer::IOutput*> GetOutputs() const override;
    bool ConnectToHardware(const QString& deviceName) override;
    UsbDriver* GetUsbDriver() const override;
    // A new USB driver for the device (null: none).
    bool SetDriver(UsbDriver* driver) override;
    ISerialPort* GetSerialPort() const override;
    // A new serial driver for the port (null: none).
    bool SetSerialPort(ISerialPort* port) override;
    // The seam of the tests: the driver itself.
    void SetGraniteDriver(std::unique_ptr<GraniteDriver> driver);
    GraniteDriver* GetGraniteDriver() const { return m_driver.get(); }

    void PollForConnections() override {}
    void PollForData(NorvaPollContext& poll) override;
    bool PrepareSampling() override;
    bool StartSampling(int startCode) override;
    bool StopSampling() override;
    double ReadInstantValue(Zuzer::IMeasurement* measurement) override;
    double RoundSamplePeriod(const Zuzer::ISensor* sensor, double period, bool burst) const override;
    bool ListSelectableSensors(int channelId, QVector<QPair<QString, int>>& sensors) override;
    // A motion sensor on a line takes the next line too.
    int ChannelsTakenBy(int position, int sensorId, int inputs) const override;
    // A motion sensor shares its clock with the other motion sensor on the
    // lines; the analog inputs and the monitor input share one clock.
    QVector<Zuzer::ISensor*> GetLinkedSensors(const Zuzer::ISensor* sensor) const override;

    bool GetOutputReading(Zuzer::IOutput* output, int kind, double* value) override;
    bool ApplyOutputEnabled(Zuzer::IOutput* output) override;
    bool ApplyOutputWaveType(Zuzer::IOutput* output) override;
    bool ApplyOutputFrequency(Zuzer::IOutput* output) override;
    bool ApplyOutputDCVoltage(Zuzer::IOutput* output) override;

    // The configuration block the last run preparation sent.
    QByteArray GetConfigBlock() const { return m_lastConfig; }
    // The checksum byte that makes the block's 8-bit sum 0xFF.
    static quint8 Checksum(const uchar* block);

private:
    struct Slot
    {
        int code = 0;
        NorvaSensor* sensor = nullptr;
        double gain = 1.0;
    };

    NorvaSensor* SensorAt(int position) const;
    void DecodeScan(const uchar* record);
    void DecodeEdges(NorvaPollContext& poll, const uchar* record);
    bool SendConfig(const uchar* block);
    bool IsOutputHere(Zuzer::IOutput* output) const;
    bool AnySensorOnInputs(int sensorId) const;

    // The range-doubling sensor raises the generator's voltage limit while it
    // is on one of this interface's inputs.
    void OnSensorAdded(Zuzer::IZuzer& sender, Zuzer::SensorEventArgs& args);
    void OnSensorRemoved(Zuzer::IZuzer& sender, Zuzer::SensorEventArgs& args);
    void SubscribeToSensors(bool subscribe);
    void RaiseGeneratorVoltageLimit(double volts);

    std::unique_ptr<GraniteDriver> m_driver;
    QVector<const Zuzer::ISensor*> m_doublingSensors;
    std::vector<uchar> m_buffer;
    int m_pending = 0;
    int m_lineState = 15;
    std::vector<Slot> m_analog;
    std::vector<Slot> m_digital;
    std::array<int, 4> m_lineModes{{0, 0, 0, 0}};
    quint32 m_basePeriodUs = 0;
    QByteArray m_lastConfig;
};
