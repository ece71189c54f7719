#pragma once

#include "Foundation/Events/ZEventHandlerHost.h"
#include "Foundation/Numerics/ZDerivativeSettings.h"
#include "Hardware/NorvaBalancePorts.h"
#include "Hardware/NorvaDeviceList.h"
#include "Hardware/NorvaHardwareSettings.h"
#include "Hardware/NorvaHardwareTimers.h"
#include "Hardware/NorvaIdleRescan.h"
#include "Hardware/NorvaInterfaceHost.h"
#include "Hardware/NorvaInterfaceRoster.h"
#include "Hardware/NorvaSamplingRun.h"
#include "Hardware/NorvaSensorHost.h"
#include "Hardware/NorvaSensorPlacement.h"
#include "Hardware/NorvaSuspension.h"
#include "Hardware/NorvaTriggerState.h"
#include "Hardware/NorvaUsbArrivals.h"
#include "Hardware/NorvaWirelessTimeSync.h"
#include "Hardware/NorvaZuzerQueries.h"
#include "HardwareInterfaces/IHardwareSession.h"
#include "HardwareInterfaces/IZuzer.h"
#include "HardwareInterfaces/InterfaceType.h"
#include "Transports/UsbDriverEventHandler.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class HardwareIdleThread;
class IMonotonicClock;
class INorvaDigitalAdapter;
class INorvaDigitalInterface;
class INorvaInterface;
class INorvaMeasurement;
class INorvaSensor;
class ISerialPort;
class IUSBToSerialDriver;
class IUsbDriverTiming;
class UsbDriverMgrSet;
class ZTimer;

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
// rescan and the shutdown, and the suspension guards its own fields. The
// events of a poll (NewData, the trigger frame's, the interfaces' errors) are
// held by its NorvaPollContext and raised after samplingMutex is released, on
// the polling thread, before it polls or rescans again: a handler may take
// its own locks, stop or start sampling, or poll. A rescan asked for from
// inside a rescan on the same thread returns at once. USB devices arrive and
// go inside the rescan, under the same lock.
class NorvaHardware : public NorvaZuzerQueries,
                      public UsbDriverEventHandler,
                      public ZEventHandlerHost,
                      public Zuzer::IHardwareSession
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
    // the system's monotonic clock) and the USB managers (null: the
    // process-wide set, given the product's managers) must outlive the
    // manager; the manager creates the set's managers.
    static void CreateInstance(bool timerMode, const IMonotonicClock* clock = nullptr,
                               UsbDriverMgrSet* usb = nullptr);
    static void DestroyInstance();
    // The manager exists and has been initialised.
    static bool IsInitialized();

    // ---- Zuzer::IZuzer ----
    int Reserved0() override;
    Zuzer::ZuzerError::Enum StartSampling(bool restarting) override;
    Zuzer::ZuzerError::Enum StopSampling(bool notify, bool restarting) override;
    bool ExportSensorsLoggedData(const QVector<Zuzer::ISensor*>& sensors, bool value) override;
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
    Zuzer::IDigitalInterface* GetDigitalEventInterface() override;
    QVector<Zuzer::ISensor*> GetReservedList39() const override;
    QVector<Zuzer::ISensor*> GetReservedList40() const override;
    QVector<Zuzer::ISensor*> GetReservedList41() const override;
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
    Zuzer::IInterfaceChannel* GetFreeDigitalAdapterChannel() override;
    void ApplyChannelValue(Zuzer::IInterface* hardwareInterface, qint64 value) override;
    bool GetPhotogateSpacing(const Zuzer::InterfaceChannelCollection& channels, int datasheetId,
                             int measurementId, double* spacing) override;
    void DeleteDigitalEventInterface() override;
    void SetString1(const QString& text) override;
    void SetString2(const QString& text) override;
    void SetString3(const QString& text) override;
    void SetString4(const QString& text) override;
    void SetString5(const QString& text) override;
    QString GetString3() const override;
    QString GetString4() const override;
    QString GetString5() const override;
    void GetAvailableDevices(Zuzer::IInterface* hardwareInterface,
                             QVector<Zuzer::DeviceEntry>& devices) override;
    bool StartWirelessScan() override;
    bool StopWirelessScan() override;
    void Reserved77(int value) override;
    bool ConnectClassicBluetoothDevices() override;
    bool DisconnectAllUsbDevices() override;
    bool StartBLETimeSync() override;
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

    // ---- UsbDriverEventHandler: the USB managers report their devices ----
    void OnUsbDeviceAdded(UsbDriver* driver) override;
    void OnUsbDeviceRemoved(UsbDriver* driver) override;

    // ---- the manager's own operations, after those of IZuzer ----
    // The per-sensor time offsets, then every interface's per-run refresh.
    virtual void RefreshSensorTiming();
    virtual void AssignSensorTimeOffsets();
    virtual bool SetAllSensorPeriods(double seconds);
    virtual void OnDeviceReady(UsbDriver* driver);
    virtual bool ConnectAndHarvestQuery(Zuzer::IInterface* hardwareInterface, bool download, bool* asked);
    virtual void Reserved103(int value);
    virtual void Reserved104(int value);
    virtual void Reserved105(int value);
    virtual bool ReleaseFromDigitalAdapter(Zuzer::ISensor* sensor);

    // ---- the manager's parts ----
    // Whoever works with one part (the hosts, the other parts, tests)
    // reaches it here; IZuzer's operations stay on the manager.
    NorvaInterfaceRoster& Roster() override { return m_roster; }
    const NorvaInterfaceRoster& Roster() const override { return m_roster; }
    NorvaSensorPlacement& Placement() override { return m_placement; }
    const NorvaSensorPlacement& Placement() const override { return m_placement; }
    NorvaSamplingRun& Run() override { return m_run; }
    const NorvaSamplingRun& Run() const override { return m_run; }
    // USB devices arriving and going, and the serial detection ports.
    NorvaUsbArrivals& UsbArrivals() { return m_usbArrivals; }
    const NorvaUsbArrivals& UsbArrivals() const { return m_usbArrivals; }
    // The document's "Hardware" element, saved and loaded.
    NorvaHardwareSettings& Settings() { return m_settings; }
    const NorvaHardwareSettings& Settings() const { return m_settings; }
    // The device list and scanning, with what stands in for the layers
    // around them.
    NorvaDeviceList& GetDeviceList() { return m_deviceList; }
    // The balance's serial ports, looked over by each rescan.
    NorvaBalancePorts& GetBalancePorts() { return m_balancePorts; }

    // ---- interfaces ----
    // What the interfaces the manager makes may ask of it and report to it;
    // handed to each of them as it is made.
    INorvaInterfaceHost& GetInterfaceHost() { return m_interfaceHost; }
    // What the sensors, channels and outputs of the manager's sensor model
    // may ask of it and report to it; the manager makes its sensors with it,
    // and its interfaces hand it to their channels and outputs.
    INorvaSensorHost& GetSensorHost() { return m_sensorHost; }
    // The USB managers the manager reaches its devices through.
    UsbDriverMgrSet& GetUsbManagers() const { return m_usb; }
    // The maker's serial interface answering on the port (Granite, Basalt)
    // or None; the probes run on the caller's thread.
    ZData::InterfaceType DetectNorvaSerialDevice(ISerialPort* port) const;

    // ---- runs ----
    NorvaTriggerState& GetNorvaTriggerState() { return m_triggerState; }
    bool IsNewDataPaused() const { return m_newDataPaused; }
    bool IsSuspended() const;
    // Milliseconds on the manager's monotonic clock.
    qint64 GetNowMs() const;

    // ---- the document's settings ----
    bool IsDiscardUnplaced() const { return m_discardUnplaced; }
    bool IsRescanHeld() const { return m_rescanHold; }
    // ---- Zuzer::IHardwareSession ----
    // The document holds the rescan while it opens.
    void SetRescanHold(bool hold) override { m_rescanHold = hold; }
    void RescanAfterDocumentLoad(int devicePasses) override;
    // Set around the rescan that follows opening a document: interfaces ask
    // before a detected sensor replaces a configured one.
    bool IsAskBeforeReplace() const { return m_askBeforeReplace; }
    void SetAskBeforeReplace(bool ask) { m_askBeforeReplace = ask; }
    // The answers of a load: 0 read through, kSettingsLoadFailed when it
    // stopped part-way (what was read before stays).
    static constexpr int kSettingsLoadFailed = 1;

    // ---- what stands in for layers not built into this manager ----
    // Reads the bus frame numbers of USB drivers (null: no frame number can
    // be read, so USB interfaces start at once).
    void SetUsbDriverTiming(const IUsbDriverTiming* timing) { m_usbTiming = timing; }
    // The localised interface strings by key (empty: the hardware resource
    // information's interface texts).
    void SetInterfaceStringLookup(std::function<QString(const QString&)> lookup);
    // The localised interface text of the key (the key itself when the
    // tables lack it).
    QString GetInterfaceString(const QString& key) const;
    // Makes the serial side of a USB-to-serial bridge (empty: bridges get no
    // port).
    void SetSerialBridgeCreator(std::function<std::unique_ptr<IUSBToSerialDriver>()> creator);
    // Asks the data store whether a name has been handed out (empty: no name
    // is in use).
    void SetNameInUseQuery(std::function<bool(const QString&)> query) { m_nameInUse = std::move(query); }
    // Reads whether the wireless sensor behind a USB device is connected over
    // Bluetooth at the same time (empty: the sensor is asked through its
    // cable, NorvaUsbArrivals::IsLinkedOverBluetooth).
    void SetBluetoothConnectionCheck(std::function<bool(UsbDriver*)> check);
    // The timers of timer mode (null in thread mode), for whoever needs to
    // watch or drive them.
    ZTimer* GetRescanTimer() const { return m_timers ? m_timers->GetRescanTimer() : nullptr; }
    ZTimer* GetPollTimer() const { return m_timers ? m_timers->GetPollTimer() : nullptr; }
    ZTimer* GetOnBoardTimer() const { return m_timers ? m_timers->GetOnBoardTimer() : nullptr; }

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
    // The manager's parts: each owns its share of the manager's state and
    // reaches the others, and the events, through the manager.
    friend class HardwareIdleThread;
    friend class NorvaBalancePorts;
    friend class NorvaDeviceList;
    friend class NorvaHardwareSettings;
    friend class NorvaIdleRescan;
    friend class NorvaInterfaceRoster;
    friend class NorvaSamplingRun;
    friend class NorvaSensorPlacement;
    friend class NorvaUsbArrivals;

    NorvaHardware(bool timerMode, const IMonotonicClock* clock, UsbDriverMgrSet* usb);
    NorvaHardware(const NorvaHardware&) = delete;
    NorvaHardware& operator=(const NorvaHardware&) = delete;

    void InitializeInstance();
    void ExitInstance();

    // The on-board timer's work: offers the computer's own sensors when
    // someone vouches for them and none are listed.
    void AddOnBoardInterface();

    // Thread mode: waits on idleCondition for at most ms (negative: until
    // woken), unless the thread was told to stop or, with whileSuspended,
    // the suspension has already ended.
    void WaitIdle(int ms, const std::atomic<bool>& stop, bool whileSuspended = false);
    bool IsSuspendDeadlineArmed() const;

    // The sampling lock, remembering which thread holds it.
    void LockSampling();
    void UnlockSampling();
    bool HoldsSamplingLock() const;

    bool m_initialised = false;
    QList<QString> m_namedEntries;
    ZDerivativeSettings m_derivativeSettings;
    bool m_newDataPaused = false;
    NorvaTriggerState m_triggerState;
    const bool m_timerMode;
    // Timer mode only, from initialisation until the exit.
    std::unique_ptr<NorvaHardwareTimers> m_timers;
    std::unique_ptr<HardwareIdleThread> m_idleThread;
    UsbDriverMgrSet& m_usb;
    QMutex m_samplingMutex;
    std::atomic<const void*> m_samplingOwner{nullptr};
    bool m_rescanHold = false;
    bool m_discardUnplaced = false;
    bool m_askBeforeReplace = false;
    NorvaWirelessTimeSync m_timeSync{kTimeSyncIntervalMs};
    NorvaSuspension m_suspension{kKeepAliveIntervalMs, kSuspendedRescanIntervalMs};

    const IMonotonicClock& m_clock;
    const IUsbDriverTiming* m_usbTiming = nullptr;
    std::function<QString(const QString&)> m_interfaceStrings;
    std::function<bool(const QString&)> m_nameInUse;

    // Before the roster: the ports outlive the interfaces holding them.
    NorvaBalancePorts m_balancePorts{*this};
    NorvaInterfaceHost m_interfaceHost{*this};
    NorvaSensorHost m_sensorHost{*this};
    NorvaInterfaceRoster m_roster{*this};
    NorvaSensorPlacement m_placement{*this};
    NorvaUsbArrivals m_usbArrivals{*this};
    NorvaDeviceList m_deviceList{*this};
    NorvaHardwareSettings m_settings{*this};
    NorvaSamplingRun m_run{*this};
    NorvaIdleRescan m_rescan{*this};
};
