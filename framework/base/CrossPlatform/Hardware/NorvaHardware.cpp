// The hardware manager: its life cycle (creation and destruction, the timers
// or the polling thread), its small operations, and what it hands to its
// parts. Its answers to IZuzer's questions are NorvaZuzerQueries'; the rescan
// and the suspension are NorvaIdleRescan's.
#include "Hardware/NorvaHardware.h"

#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Hardware/HardwareIdleThread.h"
#include "Firmware/IFirmwareRegistry.h"
#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/INorvaInterfaceChannel.h"
#include "Hardware/INorvaMeasurement.h"
#include "Hardware/INorvaSensor.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "HardwareInterfaces/IOutput.h"
#include "HardwareInterfaces/ZuzerInstance.h"
#include "Platform/ZMonotonicClock.h"
#include "Transports/BLEDScanner.h"
#include "Transports/BLESocketScanner.h"
#include "Transports/BTScannerAccess.h"
#include "Transports/ISerialPort.h"
#include "Transports/UsbDriverMgrSet.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSet>
#include <QThread>

#include <algorithm>

namespace {

// The static accessors read this without a lock, so it is atomic. It is null before the first
// CreateInstance and again after the manager is destroyed.
std::atomic<NorvaHardware*> s_instance{nullptr};

// The accessory output of the wireless cart.
constexpr int kAccessoryOutputType = 7;

QUuid& StoredUuid()
{
    // A static local is built at first use and is not tied to the manager, so the stored value
    // survives DestroyInstance and is still there for the next manager. The strings below behave
    // the same way.
    static QUuid uuid;
    return uuid;
}

QString& StoredString(int index)
{
    static QString strings[3];
    // The index must be 0, 1 or 2 and is not checked. SetString3, SetString4 and SetString5 use 0,
    // 1 and 2 in that order.
    return strings[index];
}

} // namespace

// ---- the one manager ----

Zuzer::IZuzer* NorvaHardware::GetZuzer()
{
    return s_instance.load();
}

NorvaHardware* NorvaHardware::Instance()
{
    return s_instance.load();
}

// Creates and initialises the manager at the first call. Once it is initialised, further calls
// return at once and their arguments have no effect; a manager that exists but is not initialised
// is initialised with what it was built with.
void NorvaHardware::CreateInstance(bool timerMode, const IMonotonicClock* clock, UsbDriverMgrSet* usb)
{
    NorvaHardware* hardware = s_instance.load();
    if (!hardware) {
        hardware = new NorvaHardware(timerMode, clock, usb);
        // Both instance slots are filled before InitializeInstance runs, so code reached from
        // there can already find the manager. IsInitialized still answers false until the
        // initialisation has returned.
        s_instance = hardware;
        Zuzer::ZuzerInstanceSlot() = hardware;
    } else if (hardware->m_initialised) {
        return;
    }
    hardware->InitializeInstance();
    hardware->m_initialised = true;
}

void NorvaHardware::DestroyInstance()
{
    // The destructor clears the instance.
    delete s_instance.load();
}

bool NorvaHardware::IsInitialized()
{
    const NorvaHardware* hardware = s_instance.load();
    return hardware && hardware->m_initialised;
}

// A null clock or USB manager set selects the process-wide one. Nothing is started here; the
// timers or the thread begin in InitializeInstance.
NorvaHardware::NorvaHardware(bool timerMode, const IMonotonicClock* clock, UsbDriverMgrSet* usb)
    : m_triggerState(*this), m_timerMode(timerMode), m_usb(usb ? *usb : UsbDriverMgrSet::Instance()),
      m_clock(clock ? *clock : ZMonotonicClock::Instance())
{
}

NorvaHardware::~NorvaHardware()
{
    // The teardown runs while both slots still point here, so code it calls can still look the
    // manager up.
    ExitInstance();
    // Each slot is cleared only if it still holds this manager. The exchange needs a modifiable
    // pointer of the slot's own type, as it writes the found value back on a mismatch, hence the
    // two local copies.
    NorvaHardware* self = this;
    s_instance.compare_exchange_strong(self, nullptr);
    Zuzer::IZuzer* zuzer = this;
    Zuzer::ZuzerInstanceSlot().compare_exchange_strong(zuzer, nullptr);
}

void NorvaHardware::InitializeInstance()
{
    // The local and kernel-driver managers, then the wireless link's.
    m_usb.Create(false);
    // The mode decides who drives the work. In timer mode the timers call Rescan, the poll and
    // AddOnBoardInterface; otherwise the idle thread is started with the manager. Only one of
    // m_timers and m_idleThread is ever set, and later code tests them for null.
    if (m_timerMode) {
        m_timers = std::make_unique<NorvaHardwareTimers>(
            NorvaHardwareTimers::Intervals{kRescanIntervalMs, kSuspendedRescanIntervalMs, kPollIntervalMs,
                                           kOnBoardDelayMs},
            NorvaHardwareTimers::Work{[this] { Rescan(); }, [this] { m_run.Poll(); },
                                      [this] { AddOnBoardInterface(); }});
    } else {
        m_idleThread = std::make_unique<HardwareIdleThread>(*this);
        // The priority is a wish: the system may keep its own.
        m_idleThread->start(QThread::InheritPriority);
    }
    // The manager starts out in the stopped state, set without notifying anyone.
    StopSampling(false, false);
}

void NorvaHardware::ExitInstance()
{
    // A suspension that was still waiting for its deadline is ended first, and its end is reported
    // before the sampling lock is taken. If no deadline was armed, nothing is raised.
    if (m_suspension.DisarmDeadline())
        m_rescan.RaiseSuspendEnded();

    LockSampling();
    // IsInitialized answers false from here on, although the instance can still be found until the
    // destructor clears the slots.
    m_initialised = false;
    if (m_timerMode) {
        // The timers' callbacks hold this manager, so they go before the parts they call.
        m_timers.reset();
    } else if (m_idleThread) {
        qDebug("Killing Hardware Idle Thread");
        // The thread takes the sampling lock itself.
        UnlockSampling();
        // The stop request is made through the suspension so that a thread waiting in WaitIdle is
        // woken and sees it, instead of sleeping out its time.
        m_suspension.WakeOne([this] { m_idleThread->RequestStop(); });
        // The thread must have ended before its object is destroyed. The lock is taken again
        // afterwards, because the rest of the teardown runs under it.
        m_idleThread->wait();
        LockSampling();
        m_idleThread.reset();
    }

    // Sampling stops before anything it reads is destroyed. The adapter and the unattached sensors
    // go next, then the listed and the retired interfaces.
    StopSampling(false, false);
    m_roster.ReleaseDigitalAdapter();
    m_placement.DeleteUnattachedSensors();
    m_roster.DestroyAllListed(false);
    m_roster.DestroyRetired(false);
    m_usbArrivals.ClearDetectionPorts();
    m_roster.DeleteDigitalEventInterface();
    // This comes after the other removals, so it also takes whatever is still left in the roster.
    // Detached sensors and parked outputs follow, so any that were set aside while the interfaces
    // went are deleted too.
    m_roster.DestroyRemaining();
    m_roster.SetConnectingInterface(nullptr);
    m_placement.DeleteDetachedSensorsAndParkedOutputs();
    m_placement.ClearSensor33002();
    UnlockSampling();
    // The classic-Bluetooth scanner ends with the manager; a wireless link's
    // port keeps what it uses of it. So do the two Bluetooth LE scanners: the
    // bridge scanner ends the bridge program as it goes.
    DestroyBTScanner();
    BLESocketScanner::DestroyInstance();
    BLEDScanner::DestroyInstance();
}

// ---- the computer's own sensors ----

void NorvaHardware::AddOnBoardInterface()
{
    // The support question comes first, so without someone's consent the list is not even
    // searched.
    if (!IsInterfaceTypeSupported(ZData::OnBoard))
        return;
    // At most one such interface is listed. The check matters because the on-board delay is
    // started again after RemoveAllInterfaces, which can bring the timer back here.
    for (const INorvaInterface* hardwareInterface : m_roster.GetListed()) {
        if (hardwareInterface->GetInterfaceType() == ZData::OnBoard)
            return;
    }
    AddInterfaceOfType(ZData::OnBoard, 0);
}

// ---- the polling thread ----

void NorvaHardware::WaitIdle(int ms, const std::atomic<bool>& stop, bool whileSuspended)
{
    m_suspension.WaitIdle(ms, stop, whileSuspended);
}

bool NorvaHardware::IsSuspended() const
{
    return m_suspension.IsSuspended();
}

bool NorvaHardware::IsSuspendDeadlineArmed() const
{
    return m_suspension.IsDeadlineArmed();
}

// Converts the clock's counter to whole milliseconds, cutting off the fraction. With a frequency
// of 10,000,000 and a counter of 25,000,000 the whole seconds give 2 * 1000 and the rest gives
// 5,000,000 * 1000 / 10,000,000 = 500, so 2500. A frequency of zero or less returns 0 and avoids
// the division.
qint64 NorvaHardware::GetNowMs() const
{
    const qint64 counter = m_clock.GetCounter();
    const qint64 frequency = m_clock.GetFrequency();
    if (frequency <= 0)
        return 0;
    // Split so that a long-running counter cannot overflow the product.
    return counter / frequency * 1000 + counter % frequency * 1000 / frequency;
}

// ---- the sampling lock ----

void NorvaHardware::LockSampling()
{
    m_samplingMutex.lock();
    // The owner is recorded only once the mutex is held, so a thread never finds its own mark
    // while it is still waiting for the lock.
    m_samplingOwner = QThread::currentThread();
}

void NorvaHardware::UnlockSampling()
{
    // The mark is cleared while the mutex is still held. Done after the unlock, it could wipe out
    // the mark of the next thread to take the lock.
    m_samplingOwner = nullptr;
    m_samplingMutex.unlock();
}

bool NorvaHardware::HoldsSamplingLock() const
{
    // The answer is about the calling thread only: it is false when nobody holds the lock and also
    // when another thread does.
    return m_samplingOwner.load() == QThread::currentThread();
}

// ---- the idle rescan and the suspension ----

void NorvaHardware::Rescan()
{
    m_rescan.Rescan();
}

void NorvaHardware::RescanAfterDocumentLoad(int devicePasses)
{
    m_rescan.RescanAfterDocumentLoad(devicePasses);
}

bool NorvaHardware::StartBLETimeSync()
{
    m_rescan.StartTimeSync();
    // The result is true in every case and says nothing about whether a device was reached.
    return true;
}

void NorvaHardware::Suspend()
{
    m_rescan.Suspend();
}

void NorvaHardware::Resume()
{
    m_rescan.Resume();
}

// ---- small operations ----

// ---- reserved places: they exist and do nothing ----

int NorvaHardware::Reserved0()
{
    return 0;
}

QVector<Zuzer::ISensor*> NorvaHardware::GetReservedList39() const
{
    return {};
}

QVector<Zuzer::ISensor*> NorvaHardware::GetReservedList40() const
{
    return {};
}

QVector<Zuzer::ISensor*> NorvaHardware::GetReservedList41() const
{
    return {};
}

void NorvaHardware::Reserved77(int) {}

int NorvaHardware::Reserved90()
{
    return 0;
}

void NorvaHardware::Reserved91(int) {}
void NorvaHardware::Reserved103(int) {}
void NorvaHardware::Reserved104(int) {}
void NorvaHardware::Reserved105(int) {}

// ---- interfaces ----

Zuzer::IOutput* NorvaHardware::AddAccessoryOutput(int accessoryType, Zuzer::IInterface* hardwareInterface)
{
    // Only one pairing is accepted, the accessory output on a Rollerkit interface; a null
    // interface or another combination returns null and changes nothing.
    if (accessoryType != kAccessoryOutputType || !hardwareInterface ||
        hardwareInterface->GetInterfaceType() != ZData::Rollerkit)
        return nullptr;
    QVector<Zuzer::IOutput*> outputs = hardwareInterface->GetOutputs();
    // An output that is already there is used again, and a channel is added only when there is
    // none. The list is read a second time after adding, because the first copy was taken before
    // the new output existed.
    if (outputs.isEmpty()) {
        if (auto* managed = dynamic_cast<INorvaInterface*>(hardwareInterface)) {
            managed->AddOutputChannel(kAccessoryOutputType);
            outputs = hardwareInterface->GetOutputs();
        }
    }
    Zuzer::IOutput* output = outputs.isEmpty() ? nullptr : outputs.first();
    if (!output)
        return nullptr;
    // The name is set and the event raised for a reused output as well, so a second call returns
    // the same output and raises OutputAttached once more.
    output->SetName(GetInterfaceString(QStringLiteral("DeftFanAccessory")));
    Zuzer::OutputChangedEventArgs args(hardwareInterface, true);
    OutputAttached.Raise(*output, args);
    return output;
}

// ---- sensors ----

void NorvaHardware::RefreshSensorTiming()
{
    // The offsets are assigned first, so that each interface already finds the new values when it
    // is told that its sensors changed.
    AssignSensorTimeOffsets();
    m_roster.ForEachListed([](INorvaInterface& hardwareInterface) { hardwareInterface.OnSensorsChanged(); });
}

bool NorvaHardware::SetAllSensorPeriods(double seconds)
{
    // Each sensor gets the same period. The result is true even when there are no sensors, and it
    // does not report what a sensor made of the value.
    for (Zuzer::ISensor* sensor : GetAllSensors())
        sensor->SetSamplePeriod(seconds);
    return true;
}

// ---- stored values and flags ----

QUuid NorvaHardware::GetStoredUuid() const
{
    return StoredUuid();
}

void NorvaHardware::SetStoredUuid(const QUuid& uuid)
{
    StoredUuid() = uuid;
}

void NorvaHardware::SetString1(const QString& text)
{
    // The first two texts go to static setters of NorvaMeasurement and so are not bound to one
    // measurement. The other three are kept in this file and have getters here.
    NorvaMeasurement::SetNoUnitText(text);
}

void NorvaHardware::SetString2(const QString& text)
{
    NorvaMeasurement::SetSensorSlotNameTemplate(text);
}

void NorvaHardware::SetString3(const QString& text)
{
    StoredString(0) = text;
}

void NorvaHardware::SetString4(const QString& text)
{
    StoredString(1) = text;
}

void NorvaHardware::SetString5(const QString& text)
{
    StoredString(2) = text;
}

QString NorvaHardware::GetString3() const
{
    return StoredString(0);
}

QString NorvaHardware::GetString4() const
{
    return StoredString(1);
}

QString NorvaHardware::GetString5() const
{
    return StoredString(2);
}

bool NorvaHardware::AddNamedEntry(const QString& entry)
{
    // The result tells whether the entry was there before: the first call with a text returns
    // false and stores it, a second returns true and stores nothing. RemoveNamedEntry can
    // therefore remove a single occurrence and be done.
    if (m_namedEntries.contains(entry))
        return true;
    m_namedEntries.append(entry);
    return false;
}

bool NorvaHardware::RemoveNamedEntry(const QString& entry)
{
    return m_namedEntries.removeOne(entry);
}

bool NorvaHardware::HasNamedEntry(const QString& entry) const
{
    return m_namedEntries.contains(entry);
}

Zuzer::IFrameMode* NorvaHardware::GetTriggerState()
{
    // The object is part of the manager, so the pointer must not be deleted and is good only as
    // long as the manager lives.
    return &m_triggerState;
}

void NorvaHardware::SetNewDataPaused(bool paused)
{
    m_newDataPaused = paused;
}

void NorvaHardware::SetRescanFlags(bool hold, bool discard)
{
    // Both flags stay as set until they are changed or ClearRescanFlags drops them together.
    // SetDiscardUnplaced changes the second one and leaves the hold as it is.
    m_rescanHold = hold;
    m_discardUnplaced = discard;
}

void NorvaHardware::SetDiscardUnplaced(bool discard)
{
    m_discardUnplaced = discard;
}

void NorvaHardware::ClearRescanFlags()
{
    m_rescanHold = false;
    m_discardUnplaced = false;
}

IDerivativeSettings* NorvaHardware::GetDerivativeSettings()
{
    return &m_derivativeSettings;
}

void NorvaHardware::SetDerivativeSettings(const IDerivativeSettings& settings)
{
    // The three values are copied one by one into the manager's own settings, so pointers given
    // out by GetDerivativeSettings stay valid and show the new values. The caller's object is not
    // kept.
    m_derivativeSettings.SetAlgorithm(settings.GetAlgorithm());
    m_derivativeSettings.SetSpan(settings.GetSpan());
    m_derivativeSettings.SetAdaptive(settings.IsAdaptive());
}

void NorvaHardware::SetInterfaceStringLookup(std::function<QString(const QString&)> lookup)
{
    // An empty function brings back the datasheet manager's texts, since GetInterfaceString uses
    // the lookup only when one is set.
    m_interfaceStrings = std::move(lookup);
}

QString NorvaHardware::GetInterfaceString(const QString& key) const
{
    // A text the string tables lack comes back as its key.
    if (m_interfaceStrings)
        return m_interfaceStrings(key);
    return DatasheetManager::Instance()->GetResourceInfo().GetInterfaceString(key);
}

void NorvaHardware::ApplyChannelValue(Zuzer::IInterface* hardwareInterface, qint64 value)
{
    // The interface is looked up in the list first, so null or one that is not listed any more
    // ends here without being used.
    const INorvaInterface* listed = m_roster.FindListed(hardwareInterface);
    if (!listed)
        return;
    for (Zuzer::IInterfaceChannel* candidate : listed->GetChannels()) {
        auto* channel = dynamic_cast<INorvaInterfaceChannel*>(candidate);
        // Only a channel that is ready and has a value other than zero receives the attachment;
        // channels of another class fail the cast and are passed over.
        if (channel && channel->IsReady() && channel->GetValue() != 0.0)
            channel->AddAttachment(value);
    }
}

// ---- serial detection, the device list and scanning ----

void NorvaHardware::CheckForSerialDevices()
{
    m_usbArrivals.CheckForSerialDevices();
}

ZData::InterfaceType NorvaHardware::DetectNorvaSerialDevice(ISerialPort* port) const
{
    return ZData::InterfaceType(m_usbArrivals.DetectNorvaSerialDevice(port));
}

bool NorvaHardware::IsNameInUse(const QString& name) const
{
    // As long as no check has been supplied, each name counts as free.
    return m_nameInUse && m_nameInUse(name);
}

void NorvaHardware::GetAvailableDevices(Zuzer::IInterface* hardwareInterface, QVector<Zuzer::DeviceEntry>& entries)
{
    m_deviceList.GetAvailableDevices(hardwareInterface, entries);
}

bool NorvaHardware::StartWirelessScan()
{
    return m_deviceList.StartWirelessScan();
}

bool NorvaHardware::StopWirelessScan()
{
    return m_deviceList.StopWirelessScan();
}

bool NorvaHardware::ConnectClassicBluetoothDevices()
{
    return m_deviceList.ConnectClassicBluetoothDevices();
}

bool NorvaHardware::DisconnectAllUsbDevices()
{
    return m_usb.DisconnectDevice(this, nullptr);
}

bool NorvaHardware::ConnectAndHarvestQuery(Zuzer::IInterface* hardwareInterface, bool pollFirst, bool* asked)
{
    return m_deviceList.ConnectAndHarvestQuery(hardwareInterface, pollFirst, asked);
}

bool NorvaHardware::IsInterfaceTypeSupported(int type)
{
    // The computer's own sensors need someone to vouch for them.
    Zuzer::InterfaceSupportQueryEventArgs args(type, type != ZData::OnBoard);
    // The arguments start with an answer, false for the on-board type and true for the others, and
    // it is read back after the subscribers have had the chance to change it.
    InterfaceSupportQuery.Raise(*this, args);
    return args.IsSupported();
}

void NorvaHardware::RemoveAllInterfaces()
{
    // Sampling ends without a notification before the first object goes, so no poll result is
    // delivered to sensors that are being deleted. When nothing is being sampled the stop is
    // skipped.
    if (m_run.IsSampling())
        StopSampling(false, false);
    m_triggerState.Reset();

    // The adapter and the unattached sensors go before the interfaces, in the same order as in
    // ExitInstance. Here the interfaces are destroyed with true instead of false, and the manager
    // stays usable afterwards.
    m_roster.ReleaseDigitalAdapter();
    m_placement.DeleteUnattachedSensors();
    // The strings survive whatever the interfaces remove as they go.
    const QList<QString> namedEntries = m_namedEntries;

    m_roster.DestroyAllListed(true);
    m_roster.DestroyRetired(true);
    m_roster.DeleteDigitalEventInterface();
    // By now the interfaces are gone, so sensors or outputs that were set aside during their
    // removal are deleted as well.
    m_placement.DeleteDetachedSensorsAndParkedOutputs();
    m_usbArrivals.CloseDetectionPorts();
    // Whatever a handler of the removals above listed again goes too: an
    // emptied list must not lose objects it owned.
    m_roster.DestroyRemaining();
    // The interfaces go before their serial ports. Forgetting the port names lets the next rescan
    // treat a cable that is still plugged in as new and give it a balance again.
    m_balancePorts.ForgetPorts();
    m_placement.ClearSensor33002();

    // Granite and Basalt stay as unconnected objects: they own the computer.
    const int hardwareType = m_roster.GetHardwareType();
    if (hardwareType == ZData::Granite || hardwareType == ZData::Basalt)
        AddInterfaceOfType(hardwareType, 0);
    // The event comes after the computer's own interface has been added back, so subscribers see
    // the list as it will stay.
    AllInterfacesRemoved.Raise(*this);
    // There are timers only in timer mode. When the delay runs out, AddOnBoardInterface is called
    // again, since the on-board interface was removed with the rest.
    if (m_timers)
        m_timers->StartOnBoardDelay();
    // The saved copy replaces the list as the very last step, so changes made by subscribers of
    // the event above are undone along with those made during the removals.
    m_namedEntries = namedEntries;
}

// ---- what the parts do ----

Zuzer::IInterface* NorvaHardware::AddInterfaceOfType(int type, int subtype)
{
    // From here on the methods hand their arguments to the part that does the work and return its
    // answer, without checks or locking of their own. The roster handles interfaces, the USB
    // arrivals handle drivers that come and go, and the placement handles sensors and outputs. A
    // rule about one of these belongs in that part, so that calls which do not pass through the
    // manager follow it too.
    return m_roster.AddInterfaceOfType(type, subtype);
}

Zuzer::IInterface* NorvaHardware::GetOrCreateInterface(int type, int subtype, const QString& name)
{
    return m_roster.GetOrCreateInterface(type, subtype, name);
}

void NorvaHardware::RemoveInterface(Zuzer::IInterface* hardwareInterface, bool disconnect, bool keep)
{
    m_roster.RemoveInterface(hardwareInterface, disconnect, keep);
}

Zuzer::IInterface* NorvaHardware::RestoreInterface(Zuzer::IInterface* hardwareInterface,
                                                   const Zuzer::SensorChannelMap& sensors)
{
    return m_roster.RestoreInterface(hardwareInterface, sensors);
}

Zuzer::IDigitalInterface* NorvaHardware::GetDigitalEventInterface()
{
    return m_roster.GetDigitalEventInterface();
}

void NorvaHardware::DeleteDigitalEventInterface()
{
    m_roster.DeleteDigitalEventInterface();
}

Zuzer::IInterfaceChannel* NorvaHardware::GetFreeDigitalAdapterChannel()
{
    return m_roster.GetFreeDigitalAdapterChannel();
}

void NorvaHardware::OnUsbDeviceAdded(UsbDriver* driver)
{
    // A driver that was added takes the same path as one that reports itself ready, so
    // OnUsbDeviceAdded and OnDeviceReady can stand in for each other.
    m_usbArrivals.OnDeviceReady(driver);
}

void NorvaHardware::OnDeviceReady(UsbDriver* driver)
{
    m_usbArrivals.OnDeviceReady(driver);
}

void NorvaHardware::OnUsbDeviceRemoved(UsbDriver* driver)
{
    m_usbArrivals.OnDeviceRemoved(driver);
}

Zuzer::ISensor* NorvaHardware::AddSensorById(int sensorId)
{
    return m_placement.AddSensorById(sensorId);
}

Zuzer::ISensor* NorvaHardware::CreateSensorFromElement(const QDomElement& element)
{
    return m_placement.CreateSensorFromElement(element);
}

void NorvaHardware::AssignSensorTimeOffsets()
{
    m_placement.AssignSensorTimeOffsets();
}

bool NorvaHardware::DetachSensor(Zuzer::ISensor* sensor, bool keep, Zuzer::IInterfaceChannel* clearedChannel)
{
    return m_placement.DetachSensor(sensor, keep, clearedChannel);
}

bool NorvaHardware::TurnOffSensor(Zuzer::ISensor* sensor, bool keep, Zuzer::IInterfaceChannel* clearedChannel)
{
    return m_placement.TurnOffSensor(sensor, keep, clearedChannel);
}

bool NorvaHardware::RemoveSensor(Zuzer::ISensor* sensor, bool keep)
{
    return m_placement.RemoveSensor(sensor, keep);
}

bool NorvaHardware::DeleteDetachedSensor(const QUuid& euid)
{
    return m_placement.DeleteDetachedSensor(euid);
}

bool NorvaHardware::PlaceSensor(Zuzer::ISensor* sensor, Zuzer::IInterface* hardwareInterface,
                                const Zuzer::InterfaceChannelCollection& channels)
{
    return m_placement.PlaceSensor(sensor, hardwareInterface, channels);
}

bool NorvaHardware::RestoreDetachedSensor(Zuzer::ISensor* sensor)
{
    return m_placement.RestoreDetachedSensor(sensor);
}

void NorvaHardware::ReleaseInterface(Zuzer::IInterface* hardwareInterface,
                                     const Zuzer::SensorChannelMap& sensors, bool keep)
{
    m_placement.ReleaseInterface(hardwareInterface, sensors, keep);
}

bool NorvaHardware::AddDigitalAdapterSensor(const Zuzer::IDigitalSensorRecord& record)
{
    return m_placement.AddDigitalAdapterSensor(record);
}

bool NorvaHardware::ReleaseFromDigitalAdapter(Zuzer::ISensor* sensor)
{
    return m_placement.ReleaseFromDigitalAdapter(sensor);
}

bool NorvaHardware::GetPhotogateSpacing(const Zuzer::InterfaceChannelCollection& channels, int datasheetId,
                                        int measurementId, double* spacing)
{
    // The spacing comes from the census that the placement holds, as does the export of logged
    // data below, so both work from the same view of the sensors.
    return m_placement.Census().GetPhotogateSpacing(channels, datasheetId, measurementId, spacing);
}

bool NorvaHardware::RemoveOutput(Zuzer::IOutput* output, bool keep)
{
    return m_placement.RemoveOutput(output, keep);
}

bool NorvaHardware::DeleteParkedOutput(const QUuid& euid)
{
    return m_placement.DeleteParkedOutput(euid);
}

bool NorvaHardware::RestoreParkedOutput(Zuzer::IOutput* output)
{
    return m_placement.RestoreParkedOutput(output);
}

Zuzer::ISensor* NorvaHardware::AddSensorByIdAlias(int sensorId)
{
    // Does exactly what AddSensorById does; a change to one entry point must be made to the other
    // as well.
    return m_placement.AddSensorById(sensorId);
}

int NorvaHardware::SaveSettings(QDomElement& element)
{
    return m_settings.Save(element);
}

int NorvaHardware::LoadSettings(const QDomElement& element)
{
    return m_settings.Load(element);
}

Zuzer::ZuzerError::Enum NorvaHardware::StartSampling(bool restarting)
{
    // StartSampling and StopSampling both act on the one run object, which is also what the poll
    // timer drives and what RemoveAllInterfaces asks whether sampling is on.
    return m_run.Start(restarting);
}

Zuzer::ZuzerError::Enum NorvaHardware::StopSampling(bool notify, bool restarting)
{
    return m_run.Stop(notify, restarting);
}

bool NorvaHardware::ExportSensorsLoggedData(const QVector<Zuzer::ISensor*>& sensors, bool value)
{
    return m_placement.Census().ExportSensorsLoggedData(sensors, value);
}
