#pragma once

#include "Foundation/ZDerivativeSettings.h"
#include "Foundation/ZEventHandlerHost.h"
#include "Hardware/NorvaTriggerState.h"
#include "Hardware/Zuzer/IZuzer.h"
#include "Hardware/Zuzer/InterfaceType.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

class HardwareIdleThread;
class IMonotonicClock;
class INorvaDigitalInterface;
class INorvaInterface;
class INorvaMeasurement;
class INorvaSensor;
class IUsbDriverTiming;
class ZTimer;
class ZTimerElapsedEventArgs;

// The process-wide hardware manager: the one implementation of Zuzer::IZuzer.
// It owns the interfaces (listed and retired), the sensors on no channel, the
// parked outputs and the digital adapter and event interfaces; it polls the
// interfaces every 50 ms while a run samples and rescans the devices every
// 1000 ms while nothing samples, starts and stops sampling across the
// interfaces with synchronised start codes, runs the frames of a device
// trigger, and reports every change through its events.
//
// Threads: created and destroyed on the GUI thread. In timer mode (the
// program's) the polls, rescans and events all run on that thread. In thread
// mode a polling thread runs them; samplingMutex then serialises a poll, a
// rescan and the shutdown, and idleMutex guards the suspension fields. Events
// of a poll are raised with samplingMutex held: a handler may stop or start
// sampling, and a rescan asked for from inside a poll or rescan on the same
// thread returns at once.
class NorvaHardware : public Zuzer::IZuzer, public ZEventHandlerHost
{
public:
    // The manager as the layers above the hardware see it, or null before
    // creation and after destruction.
    static Zuzer::IZuzer* GetZuzer();
    // The manager as the interfaces and sensors see it, or null.
    static NorvaHardware* Instance();
    // Creates and initialises the manager: timer mode (the program's) polls
    // from three timers on this thread, thread mode from a polling thread. A
    // second call on an initialised manager does nothing. The clock (null:
    // the system's monotonic clock) must outlive the manager.
    static void CreateInstance(bool timerMode, const IMonotonicClock* clock = nullptr);
    static void DestroyInstance();
    // The manager exists and has been initialised.
    static bool IsInitialized();

    // ---- Zuzer::IZuzer ----
    int Reserved0() override;
    Zuzer::ZuzerError::Enum StartSampling(bool restarting) override;
    Zuzer::ZuzerError::Enum StopSampling(bool notify, bool restarting) override;
    bool IsSampling() const override;
    QDateTime GetStartTime() const override;
    bool ExportSensorsLoggedData(const QVector<Zuzer::ISensor*>& sensors, bool value) override;
    bool HasMultipleBluetoothSensors() const override;
    bool IsInterfaceTypeSupported(int type) override;
    Zuzer::IInterface* RestoreInterface(Zuzer::IInterface* hardwareInterface,
                                        const Zuzer::SensorChannelMap& sensors) override;
    Zuzer::IInterface* AddInterfaceOfType(int type, int subtype) override;
    Zuzer::IInterface* GetOrCreateInterface(int type, int subtype, const QString& name) override;
    Zuzer::IOutput* AddAccessoryOutput(int accessoryType, Zuzer::IInterface* hardwareInterface) override;
    void ReleaseInterface(Zuzer::IInterface* hardwareInterface, const Zuzer::SensorChannelMap& sensors,
                          bool keep) override;
    void RemoveInterface(Zuzer::IInterface* hardwareInterface, bool disconnect, bool keep) override;
    Zuzer::ISensor* CreateSensorFromElement(const QDomElement& element) override;
    Zuzer::ISensor* AddSensorByIdAlias(int sensorId) override;
    bool TurnOffSensor(Zuzer::ISensor* sensor, bool keep, Zuzer::IInterfaceChannel* clearedChannel) override;
    bool DetachSensor(Zuzer::ISensor* sensor, bool keep, Zuzer::IInterfaceChannel* clearedChannel) override;
    bool DeleteDetachedSensor(const QUuid& euid) override;
    bool PlaceSensor(Zuzer::ISensor* sensor, Zuzer::IInterface* hardwareInterface,
                     const Zuzer::InterfaceChannelCollection& channels) override;
    bool RestoreDetachedSensor(Zuzer::ISensor* sensor) override;
    QUuid GetStoredUuid() const override;
    void SetStoredUuid(const QUuid& uuid) override;
    bool RemoveOutput(Zuzer::IOutput* output, bool keep) override;
    bool DeleteParkedOutput(const QUuid& euid) override;
    bool RestoreParkedOutput(Zuzer::IOutput* output) override;
    QVector<Zuzer::IInterface*> GetInterfaces() const override;
    Zuzer::IDigitalInterface* GetDigitalEventInterface() override;
    QVector<Zuzer::ISensor*> GetAllSensors() const override;
    bool AreAllSensorsOff() const override;
    QVector<Zuzer::ISensor*> GetChannelSensors() const override;
    QVector<Zuzer::ISensor*> GetAvailableChannelSensors() const override;
    QVector<Zuzer::ISensor*> GetNonDigitalChannelSensors() const override;
    QVector<Zuzer::ISensor*> GetNonDigitalSensors() const override;
    QVector<Zuzer::ISensor*> GetAnalogSensors() const override;
    QVector<Zuzer::ISensor*> GetUnattachedSensors() const override;
    Zuzer::ISensor* FindSensorById(int sensorId) const override;
    Zuzer::ISensor* FindSensorByEUID(const QUuid& euid) const override;
    Zuzer::IOutput* FindOutputByEUID(const QUuid& euid) const override;
    QVector<Zuzer::ISensor*> GetReservedList39() const override;
    QVector<Zuzer::ISensor*> GetReservedList40() const override;
    QVector<Zuzer::ISensor*> GetReservedList41() const override;
    QVector<Zuzer::IMeasurement*> GetAllMeasurements() const override;
    Zuzer::IFrameMode* GetTriggerState() override;
    void SetNewDataPaused(bool paused) override;
    void CheckForSerialDevices() override;
    void SetRescanFlags(bool hold, bool discard) override;
    void SetDiscardUnplaced(bool discard) override;
    void ClearRescanFlags() override;
    int LoadSettings(const QDomElement& element) override;
    int SaveSettings(QDomElement& element) override;
    void RemoveAllInterfaces() override;
    bool IsNameInUse(const QString& name) const override;
    bool HasSeveralChannelSensorsOfId(const int* sensorId) const override;
    bool IsTrellisFamilyHardware() const override;
    Zuzer::IInterfaceChannel* FindFreeChannelOfKind(int kind) const override;
    Zuzer::IInterfaceChannel* GetFreeDigitalAdapterChannel() override;
    Zuzer::InterfaceChannelCollection GetChannelsWithSensorId(int sensorId) const override;
    Zuzer::InterfaceChannelCollection GetChannelsOfSensor(Zuzer::ISensor* sensor) const override;
    bool IsAnyExpansionPortActive() const override;
    void ApplyChannelValue(Zuzer::IInterface* hardwareInterface, qint64 value) override;
    bool GetPhotogateSpacing(const Zuzer::InterfaceChannelCollection& channels, int datasheetId,
                             int measurementId, double* spacing) override;
    Zuzer::InterfaceChannelCollection GetChannelsWithCustomTimer(Zuzer::ICustomTimer* timer) const override;
    Zuzer::IInterfaceChannel* FindChannelById(int channelId) const override;
    void DeleteDigitalEventInterface() override;
    void SetString1(const QString& text) override;
    void SetString2(const QString& text) override;
    void SetString3(const QString& text) override;
    void SetString4(const QString& text) override;
    void SetString5(const QString& text) override;
    QString GetString3() const override;
    QString GetString4() const override;
    QString GetString5() const override;
    Zuzer::IInterface* GetOnBoardInterface(QVector<Zuzer::IInterface*>& list) const override;
    void GetAvailableDevices(Zuzer::IInterface* hardwareInterface,
                             QVector<Zuzer::DeviceEntry>& devices) override;
    bool StartWirelessScan() override;
    bool StopWirelessScan() override;
    void Reserved77(int value) override;
    bool ConnectClassicBluetoothDevices() override;
    bool DisconnectAllUsbDevices() override;
    bool HasStandardBLEInterface() const override;
    bool StartBLETimeSync() override;
    bool HasActiveSpecialChannel() const override;
    bool AddNamedEntry(const QString& entry) override;
    bool RemoveNamedEntry(const QString& entry) override;
    bool HasNamedEntry(const QString& entry) const override;
    void Rescan() override;
    bool RemoveSensor(Zuzer::ISensor* sensor, bool keep) override;
    bool AddDigitalAdapterSensor(const Zuzer::IDigitalSensorRecord& record) override;
    Zuzer::ISensor* AddSensorById(int sensorId) override;
    int Reserved90() override;
    void Reserved91(int value) override;
    void Suspend() override;
    void Resume() override;
    IDerivativeSettings* GetDerivativeSettings() override;
    void SetDerivativeSettings(const IDerivativeSettings& settings) override;
    ~NorvaHardware() override;

    // ---- the manager's own operations, after those of IZuzer ----
    // The per-sensor time offsets, then every interface's per-run refresh.
    virtual void RefreshSensorTiming();
    virtual void AssignSensorTimeOffsets();
    // The values the sensors list, without duplicates, in ascending order.
    virtual QList<double> GetSensorValueList() const;
    virtual bool SetAllSensorPeriods(double seconds);
    virtual void OnDeviceReady(UsbDriver* driver);
    virtual bool ConnectAndHarvestQuery(Zuzer::IInterface* hardwareInterface, bool download, bool* asked);
    virtual void Reserved103(int value);
    virtual void Reserved104(int value);
    virtual void Reserved105(int value);
    virtual bool ReleaseFromDigitalAdapter(Zuzer::ISensor* sensor);

    // ---- interface types ----
    // The Trellis family: 3-8, 13, 16, 17, 18, 21, 22, 25 and the wireless
    // sensors (1024-1279).
    static bool IsTrellisFamilyType(int type);
    // Classifies a classic Bluetooth device name by the first known model name
    // it contains, ignoring case; None when it holds none.
    static ZData::InterfaceType InterfaceTypeFromName(const QString& deviceName);
    // The kind of hardware the user works with: the type of the interface
    // most recently created or accepted (but never 1, 2, 11 or 14); 0 at start.
    int GetHardwareType() const { return m_hardwareType; }

    // ---- interfaces ----
    // A new interface object of the type, not listed. Without force it is
    // refused (and deleted, with a debug line) when it must not run beside
    // the current hardware. Type 1 answers the digital adapter, listed.
    INorvaInterface* CreateInterface(int type, int subtype, bool force);
    // The one digital adapter, created on first use; with addToList it is
    // also listed.
    INorvaInterface* GetDigitalAdapterInterface(bool addToList);

    // ---- sensors ----
    // Takes ownership of a sensor that sits on no channel; a listed sensor
    // stays where it is.
    void RegisterSensor(INorvaSensor* sensor);
    // A sensor was just made from its datasheet: the one with id 33002 is
    // remembered (not owned) for FindSensorById.
    void NoteCreatedSensor(INorvaSensor* sensor);
    // The sensor is being destroyed: every reference to it is dropped.
    void ForgetSensor(INorvaSensor* sensor);
    // The position of the sensor among those on no channel; -1 when it is
    // not one of them. Labels the sensors that sit on no channel.
    int IndexOfSensor(const INorvaSensor* sensor) const;

    // ---- runs ----
    // One poll of every interface, and the trigger frame; only while sampling.
    void PollInterfaces();
    // Stops and starts sampling again with the reconfiguring flag set.
    void RestartSampling();
    // Starts sampling after a change made with sampling stopped; a failure is
    // reported as HardwareError FailedToStartSampling.
    void StartSamplingAgain();
    NorvaTriggerState& GetNorvaTriggerState() { return m_triggerState; }
    bool IsNewDataPaused() const { return m_newDataPaused; }
    bool IsSuspended() const;
    // Milliseconds on the manager's monotonic clock.
    qint64 GetNowMs() const;

    // ---- what stands in for layers not built into this manager ----
    // Reads the bus frame numbers of USB drivers (null: no frame number can
    // be read, so USB interfaces start at once).
    void SetUsbDriverTiming(const IUsbDriverTiming* timing) { m_usbTiming = timing; }
    // The localised interface strings by key (empty: the key itself).
    void SetInterfaceStringLookup(std::function<QString(const QString&)> lookup);
    // The timers of timer mode (null in thread mode), for whoever needs to
    // watch or drive them.
    ZTimer* GetRescanTimer() const { return m_rescanTimer.get(); }
    ZTimer* GetPollTimer() const { return m_pollTimer.get(); }
    ZTimer* GetOnBoardTimer() const { return m_onBoardTimer.get(); }

    static constexpr int kRescanIntervalMs = 1000;
    static constexpr int kPollIntervalMs = 50;
    static constexpr int kOnBoardDelayMs = 1000;
    static constexpr int kSuspendedRescanIntervalMs = 240000;
    static constexpr qint64 kKeepAliveIntervalMs = 15000;
    static constexpr qint64 kSuspendDurationMs = 3300000;
    static constexpr qint64 kTimeSyncIntervalMs = 300000;
    static constexpr int kSampleBufferPairs = 16384;
    // How long a trigger frame waits for post-trigger data beyond the
    // post-trigger window and one sample period.
    static constexpr qint64 kPostTriggerGraceMs = 5000;

private:
    friend class HardwareIdleThread;

    NorvaHardware(bool timerMode, const IMonotonicClock* clock);
    NorvaHardware(const NorvaHardware&) = delete;
    NorvaHardware& operator=(const NorvaHardware&) = delete;

    void InitializeInstance();
    void ExitInstance();

    void OnRescanTimer(ZTimer& timer, ZTimerElapsedEventArgs& args);
    void OnPollTimer(ZTimer& timer, ZTimerElapsedEventArgs& args);
    void OnOnBoardTimer(ZTimer& timer, ZTimerElapsedEventArgs& args);
    void StopTimers();

    // Thread mode: waits on idleCondition for at most ms (negative: until
    // woken), unless the thread was told to stop or, with whileSuspended,
    // the suspension has already ended.
    void WaitIdle(int ms, const std::atomic<bool>& stop, bool whileSuspended = false);
    bool IsSuspendDeadlineArmed() const;

    // Suspension, keep-alive and time synchronisation; idleMutex held.
    void SendKeepAlive(qint64 now);
    // Ends a suspension whose deadline has passed; answers whether it did.
    bool CheckSuspendDeadline(qint64 now);
    bool DisarmSuspendDeadline();
    void RaiseSuspendEnded();
    void SyncWirelessClocks();

    // The sampling lock, remembering which thread holds it.
    void LockSampling();
    void UnlockSampling();
    bool HoldsSamplingLock() const;
    // The trigger frame of a poll.
    void HandleTrigger();
    bool IsFrameComplete();

    // Interface list upkeep.
    // Visits the interfaces listed now, each only while it is still listed at
    // its turn: a visit may change the list.
    void ForEachListed(const std::function<void(INorvaInterface&)>& visit);
    bool IsListed(const INorvaInterface* hardwareInterface) const;
    INorvaInterface* FindListed(const Zuzer::IInterface* hardwareInterface) const;
    void AddInterface(INorvaInterface* hardwareInterface);
    void NoteHardwareType(int type);
    void ReleaseDigitalAdapter();
    void DeleteUnattachedSensors();
    void DeleteRetiredInterfaces(bool reset);
    void DeleteDetachedSensorsAndParkedOutputs();
    void ClearSensor33002();

    // The sensors on no channel, then interface by interface those on the
    // channels.
    QVector<INorvaSensor*> CollectSensors() const;
    QVector<INorvaSensor*> CollectChannelSensors() const;
    // The measurements of those sensors (and of the digital event interface's
    // sensor when asked) that the hardware layer drives.
    QVector<INorvaMeasurement*> CollectMeasurements(bool withDigitalEvents) const;
    INorvaSensor* GetDigitalEventsSensor() const;

    QString GetInterfaceString(const QString& key) const;
    int ReadStartCode(INorvaInterface& hardwareInterface) const;

    bool m_initialised = false;
    bool m_removingAll = false;
    QVector<INorvaInterface*> m_interfaces;
    QVector<INorvaInterface*> m_retiredInterfaces;
    QVector<INorvaSensor*> m_unattachedSensors;
    QMap<INorvaSensor*, Zuzer::InterfaceChannelCollection> m_detachedSensors;
    QMap<Zuzer::IOutput*, Zuzer::IInterfaceChannel*> m_parkedOutputs;
    QMap<INorvaSensor*, int> m_digitalAdapterPorts;
    QVector<INorvaSensor*> m_deferredSensors;
    // Not owned: whoever holds the sensor deletes it, and its destruction
    // clears this.
    INorvaSensor* m_sensor33002 = nullptr;
    INorvaInterface* m_digitalAdapter = nullptr;
    std::unique_ptr<INorvaDigitalInterface> m_digitalEvents;
    QList<QString> m_namedEntries;
    ZDerivativeSettings m_derivativeSettings;
    std::atomic<bool> m_sampling{false};
    bool m_newDataPaused = false;
    bool m_timerBusy = false;
    NorvaTriggerState m_triggerState;
    const bool m_timerMode;
    std::unique_ptr<ZTimer> m_rescanTimer;
    std::unique_ptr<ZTimer> m_pollTimer;
    std::unique_ptr<ZTimer> m_onBoardTimer;
    std::unique_ptr<HardwareIdleThread> m_idleThread;
    QMutex m_samplingMutex;
    std::atomic<const void*> m_samplingOwner{nullptr};
    QDateTime m_startTime;
    int m_hardwareType = ZData::None;
    bool m_rescanHold = false;
    bool m_discardUnplaced = false;
    // The suspension fields, under m_idleMutex; times in milliseconds on the
    // monotonic clock (64-bit: no wrap in the life of the program).
    bool m_suspended = false;
    bool m_suspendDeadlineArmed = false;
    qint64 m_suspendDeadline = 0;
    qint64 m_nextKeepAlive = 0;
    bool m_timeSyncPending = false;
    mutable QMutex m_idleMutex;
    QWaitCondition m_idleCondition;

    // When the current trigger frame began to wait for post-trigger data.
    qint64 m_triggerHandledAt = 0;
    const IMonotonicClock& m_clock;
    const IUsbDriverTiming* m_usbTiming = nullptr;
    std::function<QString(const QString&)> m_interfaceStrings;
};
