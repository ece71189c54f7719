#pragma once

#include "Hardware/IBLEInterface.h"
#include "Interfaces/BLELinkEvents.h"
#include "Interfaces/NorvaInterface.h"
#include "Transports/INorvaBLEDriverEvents.h"

#include <QByteArray>
#include <QPair>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class IKeyboardState;
class IMonotonicClock;
class NorvaBLEDriver;
class NorvaSensor;
struct MAG_DeclinationResult;

// One of the maker's wireless sensors (interface types 1024-1279): a battery
// device with one or more sensor channels that talks the wireless-sensor
// protocol over Bluetooth LE, or over USB when plugged in by its cable. It
// owns one NorvaBLEDriver and does everything from the hardware manager's two
// polls: PollForConnections completes the connection, reconciles the sensors
// with the ids the device reports and raises the battery status;
// PollForData hands each channel's decoded records to its sensor.
//
// Threads: everything runs on the thread that drives the hardware manager.
// The driver's events arrive on the transport's threads and only store
// values (atomics) that the next poll acts on; a removal the driver reports
// is acted on by the next PollForConnections, never from the driver's own
// call.
class BLEInterface : public NorvaInterface, public INorvaBLEDriverEvents, public IBLEInterface
{
public:
    // Makes the driver a connection or a cable attach uses (null: a driver
    // that looks devices up on the process's scanners).
    using DriverFactory = std::function<std::unique_ptr<NorvaBLEDriver>()>;

    BLEInterface(int type, int subtype, DatasheetManager* datasheets = nullptr,
                 INorvaInterfaceHost* host = nullptr);
    ~BLEInterface() override;

    // Lets the hardware manager make interfaces of this class for every
    // wireless type.
    static void RegisterCreator(DatasheetManager* datasheets = nullptr, DriverFactory drivers = nullptr);

    // Seams: the driver factory, the clock of the keep-alive (null: the
    // system's monotonic clock) and the keyboard (null: Shift never held).
    void SetDriverFactory(DriverFactory drivers) { m_driverFactory = std::move(drivers); }
    void SetClock(const IMonotonicClock* clock) { m_clock = clock; }
    void SetKeyboardState(const IKeyboardState* keyboard) { m_keyboard = keyboard; }
    // The magnetic model of the declination (null: the installed
    // coefficient file's).
    using DeclinationModel =
        std::function<MAG_DeclinationResult(double longitude, double latitude, double heightKm)>;
    void SetDeclinationModel(DeclinationModel model) { m_declinationModel = std::move(model); }
    bool IsDeclinationPending() const { return m_declinationPending; }

    // ---- Zuzer::IInterface ----
    QVector<Zuzer::IOutput*> GetOutputs() const override;
    bool IsConnected() const override;
    UsbDriver* GetUsbDriver() const override;
    NorvaBLEDriver* GetBLEDriver() const override { return m_driver.get(); }

    // ---- identity and connection ----
    QString GetDeviceName() const { return m_deviceName; }
    // The name of the Bluetooth LE device the driver holds (empty without).
    QString GetConnectionName() const override;
    bool ConnectToHardware(const QString& deviceName) override;
    bool SetDriver(UsbDriver* driver) override;
    // Kept while it is gone (its removal asked by the device or its cable):
    // a sensor or an output still in use, the manager moving it to another
    // device, or the keep flag.
    bool HasUserConfiguredSensors() const override;
    void OnInterfaceRestored() override;
    QString GetDiagnosticText() const;
    int GetBatteryPercent(bool* charging, bool* full) const;
    bool GetBatteryFlag() const { return m_link.IsBatteryLow(); }
    int GetErrorCode() const { return m_errorCode; }
    bool SupportsLogging() const { return m_supportsLogging; }
    bool SendDeviceSetup();

    // ---- firmware ----
    // Offers the connected sensor (and the cable it is plugged in by) to the
    // installed firmware registry's next check, once: a record the sensor
    // has already is looked at again from the question on, unless its
    // upgrade is under way; false without a driver.
    bool MarkFirmwareForCheck() override;
    // The sensor's firmware versions, one line per component (empty without
    // a driver).
    QString GetFirmwareVersionText() const;

    // ---- polls and runs ----
    bool ServiceDriver() override;
    void PollForConnections() override;
    void PollForData(NorvaPollContext& poll) override;
    bool PrepareSampling() override;
    bool StartSampling(int startCode) override;
    bool StopSampling() override;
    void ResetInterface() override;

    // ---- sensors ----
    bool AddSensor(const Zuzer::InterfaceChannelCollection& channels, int sensorId, bool unused,
                   bool restoring);
    bool RemoveSensor(Zuzer::IInterfaceChannel* channel, bool keep, bool returnToList,
                      Zuzer::IInterfaceChannel* clearedChannel) override;
    double ReadInstantValue(Zuzer::IMeasurement* measurement) override;
    int GetSensorHardwareState(const Zuzer::ISensor* sensor) override;
    double RoundSamplePeriod(const Zuzer::ISensor* sensor, double period, bool burst) const override;
    bool ListSelectableSensors(int channelId, QVector<QPair<QString, int>>& sensors) override;
    bool IsChannelReady(const Zuzer::IInterfaceChannel* channel) const override;
    bool CanRestoreOutputChannels() const override { return true; }
    bool ApplyOutputEnabled(Zuzer::IOutput* output) override;
    bool ApplyOutputDCVoltage(Zuzer::IOutput* output) override;

    // ---- sensor-port and record operations ----
    bool SendSensorControlByte(int channel) override;
    bool ReadSensorMemory(int channel, int length, QByteArray& data) override;
    bool WriteSensorMemory(int channel, const QByteArray& data) override;
    bool ReadSensorMemoryCommand(int channel, int length, void* buffer);
    // Forgets the user calibration the device keeps for the channel of that
    // datasheet number.
    bool SendChannelCommand(int channel) override;
    bool WriteSensorRegister(const Zuzer::ISensor* sensor, int value, int count);

    // ---- logging and stored calibrations ----
    // Seconds the log memory lasts at the periods (seconds, one per channel;
    // empty: each sensor's own period); 0 without channels or rate.
    qint64 EstimateLoggingCapacity(const QVector<double>& periods) const;
    qint64 GetLoggingCapacity() const { return EstimateLoggingCapacity({}); }
    // memory / the sum of (record size + 2) / period; zero or negative
    // periods add nothing.
    static qint64 LoggingCapacity(qint64 memory, const QVector<QPair<int, double>>& recordsAndPeriods);
    // Ends a log: the device stops and forgets that it holds new data.
    bool StopDataLogging();
    qint64 GetLoggedDataStamp() const { return m_loggedStart + qint64(m_loggedOffset); }
    int64_t GetLoggedDataStartTime() const override { return GetLoggedDataStamp(); }
    // Type 1026: the switched-on measurement's id goes to the device.
    bool UpdateStoredSensorProperties();
    bool ReadSensorFactoryCalData(int position, int count, QVector<double>& values) override;
    // The user calibrations of the channel's sensor to and from its record
    // (tag 12 + channel), through the burst memory.
    bool SaveUserCalForChannel(int channel);
    bool RestoreUserCalForChannel(int channel);
    // Every channel's (the first eight) and the range of channel 0.
    bool SaveUserCalsToDevice();
    bool RestoreUserCalsFromDevice();
    // The stored constant (tag 28, an IEEE double).
    bool ReadStoredValue(double& value);
    bool WriteStoredValue(int channel, double value) override;
    bool EraseStoredValue(int channel) override;
    // Starts a log at the periods (seconds, one per channel; empty: channel
    // 0 at its sensor's period).
    bool StartDataLogging(const QVector<double>& periods, bool flag);
    // Downloads the log and hands its records to the sensors (metaOnly:
    // only the start time and the periods of the first chunk).
    bool ExportLoggedData(bool metaOnly) override;
    bool ReadRawUserCalDataFromSensor(int channel, int length, QByteArray& data) override;
    // A plug-in sensor (1024) takes the block into its own memory; any other
    // device saves the user calibrations of the channel of that datasheet
    // number (the block aside) and answers whether they were saved.
    bool WriteRawUserCalDataToSensor(int channel, const QByteArray& data) override;

    // ---- IBLEInterface ----
    qint64 GetLastTimeSync() const override { return m_lastTimeSync; }
    bool IsTimeSyncing() const override { return m_link.IsTimeSyncPending(); }
    void StartTimeSync(qint64 nowMs) override;
    bool IsHoldingLoggedData() const override { return m_holdingLoggedData; }

    // ---- INorvaBLEDriverEvents (the driver's threads) ----
    void OnBatteryInfo(int voltageMv, int percent, bool low, bool charging, bool full) override;
    void OnRecvSensorID(int channelIndex, int sensorId) override;
    void OnTimeSync() override;
    void OnInterfaceConnected() override;
    void OnInterfaceDisconnected(int code) override;
    void OnInterfaceRemoved() override;
    void OnAccessoryDetect(bool attached) override;
    void OnError(int code) override;
    void OnDeviceError(int a, int b) override;

    // Error codes beyond Zuzer::ZuzerError's: the device reported it lost
    // its link (OnError's code 123456).
    static constexpr int kLinkLostError = BLELinkEvents::kLinkLostError;
    static constexpr int kLinkLostCode = BLELinkEvents::kLinkLostCode;
    static constexpr int kSampleBufferSize = 4096;
    static constexpr qint64 kKeepAliveMs = 15000;
    static constexpr int kAnyGroup4Sensor = 221;

private:
    friend class BLEAccessoryOutput;
    friend class BLEConnectionPoll;
    friend class BLEConnector;
    friend class BLELoggedData;
    friend class BLERunPreparation;
    friend class BLESensorPort;
    friend class BLESensorReconciler;
    friend class BLEStoredCalibrations;

    bool OverBluetooth() const;
    NorvaSensor* SensorOn(int position) const;
    // The position of the channel a sensor's users name by its datasheet
    // number (the sensor's first channel's number); -1 when none has it.
    int PositionOfChannelNumber(int number) const;
    std::unique_ptr<NorvaBLEDriver> MakeDriver() const;
    void DropDriver();
    // The firmware registry's record of the driver: offered for the next
    // check, or forgotten before the driver goes.
    void RegisterWithFirmware();
    void UnregisterFromFirmware();
    // Raises a manager event after the poll's held events (or at once).
    void RaiseOnManager(std::function<void(Zuzer::IZuzer&)> raise);
    void ReadStoredConstant();
    int ReadRange(int position) const;
    bool SetRange(int position, int range);
    bool ResendRange(int position) { return SetRange(position, ReadRange(position)); }
    qint64 NowMs() const;

    std::unique_ptr<NorvaBLEDriver> m_driver;
    DriverFactory m_driverFactory;
    const IMonotonicClock* m_clock = nullptr;
    const IKeyboardState* m_keyboard = nullptr;
    QString m_deviceName;
    bool m_connected = false;
    // What the driver's threads reported, until the poll takes it.
    BLELinkEvents m_link;
    int m_errorCode = 0;
    bool m_keepOnRemoval = true;
    bool m_supportsLogging = false;
    int m_logMemorySize = 0;
    bool m_holdingLoggedData = false;
    qint64 m_lastKeepAlive = 0;
    bool m_anyChannelSampling = false;
    std::vector<quint8> m_sampleBuffer;
    std::unique_ptr<std::atomic<int>[]> m_sensorIds;
    // Per datasheet channel, whether the device last reported a sensor on it
    // (1), none (0) or nothing yet (-1); the connection poll hands it to the
    // channel's sensor-present flag.
    std::unique_ptr<std::atomic<int>[]> m_sensorPresent;
    int m_sensorIdCount = 0;
    int m_syncOffset = -1;
    int m_accessoryChannel = -1;
    // The accessory's output was reported connected.
    bool m_accessoryConnected = false;
    qint64 m_lastTimeSync = 0;
    bool m_declinationPending = false;
    DeclinationModel m_declinationModel;
    qint64 m_loggedStart = 0;
    quint32 m_loggedOffset = 0;
};
