#pragma once

#include "Interfaces/IDigitalAdapterHost.h"
#include "Interfaces/NorvaInterface.h"
#include "Interfaces/TrellisDeviceTrigger.h"
#include "Interfaces/TrellisRoamerLogs.h"

#include <QByteArray>
#include <QPair>
#include <QVector>

#include <memory>
#include <vector>

class TrellisDriver;

// The maker's USB interfaces for plug-in smart sensors (the Tendril family,
// the power interface, the links and the polarimeter). It talks to its device
// only through the Trellis driver it owns: it finds the sensors plugged into
// its channels, requests each channel's period for a run, starts and stops
// the stream, and hands every poll's whole records to the sensors. Runs on
// the thread that drives the hardware manager; the driver's stream thread
// fills the channel FIFOs. It carries the digital adapters plugged into its
// channels: their mode commands, input bits, gate spacing and single records
// go through its requests.
class TrellisInterface : public NorvaInterface, public IDigitalAdapterHost
{
public:
    // Reads the interface datasheet of the type (null: the process-wide set).
    explicit TrellisInterface(int type, DatasheetManager* datasheets = nullptr,
                              INorvaInterfaceHost* host = nullptr);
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
    void PollForData(NorvaPollContext& poll) override;
    double RoundSamplePeriod(const Zuzer::ISensor* sensor, double period, bool burst) const override;
    // The last battery status read: the percent (-1 before any) and the two
    // flags of the status word.
    int GetBatteryPercent(bool* firstFlag, bool* secondFlag) const;
    // Reads the battery status; false (percent -1) when the device does not
    // answer it.
    bool UpdateBatteryStatus();

    // ---- single reads while nothing samples ----
    double ReadInstantValue(Zuzer::IMeasurement* measurement) override;
    int GetSensorHardwareState(const Zuzer::ISensor* sensor) override;
    bool ReadSensorFactoryCalData(int position, int count, QVector<double>& values) override;
    // The datasheet the sensor on the channel keeps in its memory, for a
    // sensor the installed set does not know; false without a driver.
    bool ReadSensorDatasheet(int position, QDomElement& element) override;
    bool SendSensorControlByte(int channelId) override;
    bool ReadRawUserCalDataFromSensor(int channelId, int length, QByteArray& data) override;
    bool WriteRawUserCalDataToSensor(int channelId, const QByteArray& data) override;
    bool ReadSensorMemory(int channelId, int length, QByteArray& data) override;
    bool WriteSensorMemory(int channelId, const QByteArray& data) override;
    // One record of the sensor on the channel (the older link is first asked
    // for the channel's period, which it needs before a single read).
    bool ReadSensorMemoryCommand(int channelId, int length, void* buffer) override;
    // Command 9 with the value's count low bytes to the sensor's channel.
    bool WriteSensorRegister(const Zuzer::ISensor* sensor, int value, int count) override;
    // The range of the sensor's input (group-6 sensors and sensor 243 only;
    // any other sensor has nothing to set).
    bool SetSensorRange(NorvaSensor* sensor, int code, int input);

    // ---- what the user may choose ----
    bool ListSelectableSensors(int channelId, QVector<QPair<QString, int>>& sensors) override;
    // A sensor on a channel is still in use, or the manager already keeps a
    // disconnected interface.
    bool HasUserConfiguredSensors() const override;

    // ---- the Roamer logger ----
    // Reads the logger's datasheet and log files and hands the logged runs
    // to the sensors; false without log files, sensors or the user's consent.
    bool RetrieveLoggedRoamerData();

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

    // The 10-byte record that arms (or disarms) the device's own trigger
    // (TrellisDeviceTrigger); the other interface models send it too.
    using TriggerRecord = TrellisDeviceTrigger::Record;
    // The record for a trigger on the measurement at index among the
    // sensor's raw ones: pre and post counts of samples at the period, 512
    // at most together.
    static TriggerRecord MakeTriggerRecord(double rawLevel, int edgeKind, int index, double preTrigger,
                                           double postTrigger, double period);

    static constexpr int kStreamBufferSize = 4096;
    static constexpr int kMaxTriggerSamples = TrellisDeviceTrigger::kMaxSamples;
    static constexpr int kSingleReadSize = 256;
    static constexpr double kLongPeriod = 60.0;
    static constexpr double kLongPeriodStep = 10.0;

private:
    int ReadSensorId(int position);
    // The position of the channel with the id, or -1.
    int PositionOfChannelId(int channelId) const;

    std::unique_ptr<TrellisDriver> m_driver;
    bool m_errorRaised = false;
    bool m_runConfigured = false;
    bool m_presenceMask = false;
    int m_batteryPercent = -1;
    bool m_batteryFlags[2] = {false, false};
    bool m_olderLink = false;
    std::vector<uchar> m_streamBuffer;
    // The interface's collaborators, each working on the interface.
    TrellisDeviceTrigger m_trigger{*this};
    TrellisRoamerLogs m_roamerLogs{*this};
};
