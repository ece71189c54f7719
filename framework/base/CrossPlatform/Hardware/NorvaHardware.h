#pragma once

#include "Foundation/Numerics/ZDerivativeSettings.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "Hardware/NorvaBalancePorts.h"
#include "Hardware/NorvaDeviceList.h"
#include "Hardware/NorvaHardwareSettings.h"
#include "Hardware/NorvaHardwareTimers.h"
#include "Hardware/NorvaInterfaceHost.h"
#include "Hardware/NorvaSensorHost.h"
#include "Hardware/NorvaInterfaceRoster.h"
#include "Hardware/NorvaSamplingRun.h"
#include "Hardware/NorvaSensorPlacement.h"
#include "Hardware/NorvaSuspension.h"
#include "Hardware/NorvaTriggerState.h"
#include "Hardware/NorvaUsbArrivals.h"
#include "Hardware/NorvaWirelessTimeSync.h"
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
class NorvaHardware : public Zuzer::IZuzer,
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

    // ---- UsbDriverEventHandler: the USB managers report their devices ----
    void OnUsbDeviceAdded(UsbDriver* driver) override;
    void OnUsbDeviceRemoved(UsbDriver* driver) override;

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
    int GetHardwareType() const;

    // ---- interfaces ----
    // What the interfaces the manager makes may ask of it and report to it;
    // handed to each of them as it is made.
    INorvaInterfaceHost& GetInterfaceHost() { return m_interfaceHost; }
    // What the sensors, channels and outputs of the manager's sensor model
    // may ask of it and report to it; the manager makes its sensors with it,
    // and its interfaces hand it to their channels and outputs.
    INorvaSensorHost& GetSensorHost() { return m_sensorHost; }
    // A new interface object of the type, not listed, with the model flags
    // of its type. Without force it is refused (and deleted, with a debug
    // line) when it must not run beside the current hardware. Type 1 answers
    // the digital adapter, listed; a type without an interface class null.
    INorvaInterface* CreateInterface(int type, int subtype, bool force);
    // The one digital adapter, created on first use; with addToList it is
    // also listed.
    INorvaInterface* GetDigitalAdapterInterface(bool addToList);
    // Assigns the interface list to the caller's vector; true.
    bool GetInterfaceList(QVector<Zuzer::IInterface*>& interfaces) const;
    // The interfaces taken out with the keep flag, oldest first.
    QVector<Zuzer::IInterface*> GetRetiredInterfaces() const;
    // Appends the USB drivers of the managers that no listed interface holds.
    void GetUnusedUsbDrivers(QVector<UsbDriver*>& drivers) const;
    // The interface establishing its connection: a USB device of its type
    // that becomes ready meanwhile is given to it first. Set and cleared by
    // the interface.
    void SetConnectingInterface(INorvaInterface* hardwareInterface);
    INorvaInterface* GetConnectingInterface() const;
    // The USB managers the manager reaches its devices through.
    UsbDriverMgrSet& GetUsbManagers() const { return m_usb; }
    // Raises the sensor and channel events of the interface's occupied
    // channels, connected or disconnected.
    void AnnounceChannels(INorvaInterface* hardwareInterface, bool connected);
    // Stops every detection port, disconnects every USB device of the
    // manager's managers (a bridge port goes with its device), and deletes
    // the ports left.
    void CloseDetectionPorts();
    int GetDetectionPortCount() const;
    // Whether a detection port is being probed on the worker, or its answer
    // still waits for this thread's event loop.
    bool IsProbingSerialPorts() const;
    // The Basalt code files and start-up times the serial probe uses
    // (default: the firmware folder).
    void SetSerialProbeBasaltSetup(const BasaltDriver::Setup& setup);
    // The maker's serial interface answering on the port (Granite, Basalt)
    // or None; the probes run on the caller's thread.
    ZData::InterfaceType DetectNorvaSerialDevice(ISerialPort* port) const;
    // The balance's serial ports, looked over by each rescan.
    NorvaBalancePorts& GetBalancePorts() { return m_balancePorts; }
    // Connects at most two connected Bluetooth LE devices whose interfaces
    // wait for them (each rescan); returns how many.
    int ReattachBLEDevices();
    // The device list and scanning, with what stands in for the layers
    // around them.
    NorvaDeviceList& GetDeviceList() { return m_deviceList; }

    // ---- interface list upkeep ----
    // Labels the interfaces ("" alone, else A, B, ... AA) and the carts (by
    // their qualifier texts); after every change of the list.
    void RelabelInterfaces();
    // Colours the red and blue carts once a cart joined beside the other kind.
    void ColourCarts(INorvaInterface* hardwareInterface);
    // Removes and deletes, in one pass, every interface that is neither
    // connected nor configured by the user, except the digital adapter.
    void RemoveIdleInterfaces();
    // Lets the USB layer offer again a device of the interface's model that
    // no interface holds; false when there is none.
    bool ReleaseFreeDevice(INorvaInterface* hardwareInterface);
    // The USB product id of an interface type's devices, and back; 0 for
    // none. The wireless sensors keep their number.
    static int ProductIdOfType(int type);
    static int TypeOfProductId(int productId);

    // ---- sensors ----
    // A sensor made from the datasheet of the id, or null (no datasheet, or
    // one the sensor cannot use). Not registered.
    INorvaSensor* CreateSensorById(int sensorId);
    INorvaSensor* CreateSensorFromDatasheet(const QDomElement& datasheet);
    // Takes ownership of a sensor that sits on no channel; a listed sensor
    // stays where it is.
    void RegisterSensor(INorvaSensor* sensor);
    // Gives up a sensor on no channel to the caller; false when not listed.
    bool RemoveUnattachedSensor(INorvaSensor* sensor);
    // Keeps a sensor taken off its channels with them (replacing an earlier
    // entry), owning it; and lets go of it again.
    void AddDetachedSensor(INorvaSensor* sensor, const Zuzer::InterfaceChannelCollection& channels);
    bool RemoveDetachedSensor(INorvaSensor* sensor);
    bool IsDetachedSensor(const INorvaSensor* sensor) const;
    // Takes the first sensor on no channel of the id (221: also of datasheet
    // group 6) out of the list and hands it over; null when none.
    INorvaSensor* TakeSensorByIdOrGroup(int sensorId);
    // The same for the id, where 22128 also takes 21001-21010 and 21030-21035.
    INorvaSensor* TakeSensorById(int sensorId);
    // A sensor announced while the settings load: offered once it is done.
    void QueueDeferredSensor(INorvaSensor* sensor);
    // Takes a sensor off wherever it is: out of the list of sensors on no
    // channel (deleted, or kept aside with keep), off every channel that
    // holds it (the interface decides, handBack returning it to the list),
    // or, without keep, out of the kept sensors (deleted). False when no
    // place held it.
    bool WithdrawSensor(Zuzer::ISensor* sensor, bool keep, bool handBack, Zuzer::IInterfaceChannel* value);
    // The first sensor of the id (221: of group 6 on a family interface) that
    // is not active on a channel, with the positions of its interface and
    // channel; null (positions untouched) when none.
    INorvaSensor* FindInactiveChannelSensor(int sensorId, int* interfaceIndex, int* channelIndex) const;
    // Clears that channel's sensor and answers the channel; null for a
    // position that names none.
    Zuzer::IInterfaceChannel* FreeChannel(int interfaceIndex, int channelIndex);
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

    // ---- the document's settings ----
    bool IsLoadingSettings() const;
    // The "Version" of the last loaded "Hardware" element.
    int GetSettingsVersion() const;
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

    // Keep-alive and time synchronisation.
    void SendKeepAlive();
    void RaiseSuspendEnded();
    void SyncWirelessClocks();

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
};
