// The hardware manager's life cycle: creation and destruction, the timers or
// the polling thread, the idle rescan, and the suspension, keep-alive and
// time synchronisation that ride on the rescan.
#include "Hardware/NorvaHardware.h"

#include "Foundation/ZTimer.h"
#include "Hardware/HardwareIdleThread.h"
#include "Hardware/IBLEInterface.h"
#include "Hardware/IFirmwareRegistry.h"
#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/INorvaSensor.h"
#include "Platform/ZMonotonicClock.h"
#include "Transports/ISerialPort.h"
#include "Transports/UsbDriverMgrSet.h"

#include <QDebug>
#include <QMutexLocker>
#include <QThread>

namespace {

std::atomic<NorvaHardware*> s_instance{nullptr};
// Set while a rescan runs, on whichever thread.
std::atomic<bool> s_rescanInProgress{false};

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

void NorvaHardware::CreateInstance(bool timerMode, const IMonotonicClock* clock, UsbDriverMgrSet* usb)
{
    NorvaHardware* hardware = s_instance.load();
    if (!hardware) {
        hardware = new NorvaHardware(timerMode, clock, usb);
        s_instance = hardware;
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

NorvaHardware::NorvaHardware(bool timerMode, const IMonotonicClock* clock, UsbDriverMgrSet* usb)
    : m_triggerState(*this), m_timerMode(timerMode), m_usb(usb ? *usb : UsbDriverMgrSet::Instance()),
      m_clock(clock ? *clock : ZMonotonicClock::Instance())
{
}

NorvaHardware::~NorvaHardware()
{
    ExitInstance();
    NorvaHardware* self = this;
    s_instance.compare_exchange_strong(self, nullptr);
}

void NorvaHardware::InitializeInstance()
{
    // The local and kernel-driver managers, then the wireless link's.
    m_usb.Create(false);
    if (m_timerMode) {
        m_rescanTimer = std::make_unique<ZTimer>(ZTimer::Repeating);
        m_rescanTimer->SetInterval(kRescanIntervalMs);
        m_rescanTimer->Elapsed.AddHandler(MakeDelegate(this, &NorvaHardware::OnRescanTimer));
        m_pollTimer = std::make_unique<ZTimer>(ZTimer::Repeating);
        m_pollTimer->SetInterval(kPollIntervalMs);
        m_pollTimer->Elapsed.AddHandler(MakeDelegate(this, &NorvaHardware::OnPollTimer));
        m_rescanTimer->Start();
        m_pollTimer->Start();
        // Started when all interfaces are removed, which clearing the
        // experiment does before a document begins.
        m_onBoardTimer = std::make_unique<ZTimer>(ZTimer::SingleShot);
        m_onBoardTimer->SetInterval(kOnBoardDelayMs);
        m_onBoardTimer->Elapsed.AddHandler(MakeDelegate(this, &NorvaHardware::OnOnBoardTimer));
    } else {
        m_idleThread = std::make_unique<HardwareIdleThread>(*this);
        // The priority is a wish: the system may keep its own.
        m_idleThread->start(QThread::InheritPriority);
    }
    StopSampling(false, false);
}

void NorvaHardware::ExitInstance()
{
    if (m_suspension.DisarmDeadline())
        RaiseSuspendEnded();

    LockSampling();
    m_initialised = false;
    if (m_timerMode) {
        if (m_rescanTimer)
            m_rescanTimer->Elapsed.RemoveHandler(MakeDelegate(this, &NorvaHardware::OnRescanTimer));
        if (m_pollTimer)
            m_pollTimer->Elapsed.RemoveHandler(MakeDelegate(this, &NorvaHardware::OnPollTimer));
        if (m_onBoardTimer)
            m_onBoardTimer->Elapsed.RemoveHandler(MakeDelegate(this, &NorvaHardware::OnOnBoardTimer));
        m_rescanTimer.reset();
        m_pollTimer.reset();
        m_onBoardTimer.reset();
    } else if (m_idleThread) {
        qDebug("Killing Hardware Idle Thread");
        // The thread takes the sampling lock itself.
        UnlockSampling();
        m_suspension.WakeOne([this] { m_idleThread->RequestStop(); });
        m_idleThread->wait();
        LockSampling();
        m_idleThread.reset();
    }

    StopSampling(false, false);
    ReleaseDigitalAdapter();
    DeleteUnattachedSensors();

    m_removingAll = true;
    while (!m_interfaces.isEmpty()) {
        INorvaInterface* hardwareInterface = m_interfaces.last();
        if (hardwareInterface->GetInterfaceType() < ZData::FirstWirelessSensor) {
            hardwareInterface->ZeroOutputs();
            hardwareInterface->SetDriver(nullptr);
            hardwareInterface->SetSerialPort(nullptr);
        }
        m_interfaces.removeAll(hardwareInterface);
        DestroyInterface(hardwareInterface);
    }
    m_removingAll = false;

    DeleteRetiredInterfaces(false);
    m_detectionPorts.clear();
    m_digitalEvents.reset();
    qDeleteAll(m_interfaces);
    m_interfaces.clear();
    m_connectingInterface = nullptr;
    DeleteDetachedSensorsAndParkedOutputs();
    ClearSensor33002();
    UnlockSampling();
}

// ---- timers ----

void NorvaHardware::OnRescanTimer(ZTimer&, ZTimerElapsedEventArgs&)
{
    if (m_timerBusy)
        return;
    m_timerBusy = true;
    Rescan();
    m_timerBusy = false;
}

void NorvaHardware::OnPollTimer(ZTimer&, ZTimerElapsedEventArgs&)
{
    if (m_timerBusy)
        return;
    m_timerBusy = true;
    PollInterfaces();
    m_timerBusy = false;
}

void NorvaHardware::OnOnBoardTimer(ZTimer& timer, ZTimerElapsedEventArgs&)
{
    timer.Stop();
    if (!IsInterfaceTypeSupported(ZData::OnBoard))
        return;
    for (const INorvaInterface* hardwareInterface : m_interfaces) {
        if (hardwareInterface->GetInterfaceType() == ZData::OnBoard)
            return;
    }
    AddInterfaceOfType(ZData::OnBoard, 0);
}

void NorvaHardware::StopTimers()
{
    if (m_rescanTimer)
        m_rescanTimer->Stop();
    if (m_pollTimer)
        m_pollTimer->Stop();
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

qint64 NorvaHardware::GetNowMs() const
{
    const qint64 counter = m_clock.GetCounter();
    const qint64 frequency = m_clock.GetFrequency();
    if (frequency <= 0)
        return 0;
    // Split so that a long-running counter cannot overflow the product.
    return counter / frequency * 1000 + counter % frequency * 1000 / frequency;
}

void NorvaHardware::ForEachListed(const std::function<void(INorvaInterface&)>& visit)
{
    const QVector<INorvaInterface*> interfaces = m_interfaces;
    for (INorvaInterface* hardwareInterface : interfaces) {
        if (IsListed(hardwareInterface))
            visit(*hardwareInterface);
    }
}

// ---- the sampling lock ----

void NorvaHardware::LockSampling()
{
    m_samplingMutex.lock();
    m_samplingOwner = QThread::currentThread();
}

void NorvaHardware::UnlockSampling()
{
    m_samplingOwner = nullptr;
    m_samplingMutex.unlock();
}

bool NorvaHardware::HoldsSamplingLock() const
{
    return m_samplingOwner.load() == QThread::currentThread();
}

// ---- the idle rescan ----

void NorvaHardware::Rescan()
{
    // A rescan asked for by a handler of this thread's own poll or rescan
    // would wait for a lock its thread already holds.
    if (m_sampling || m_rescanHold || HoldsSamplingLock())
        return;
    if (s_rescanInProgress.exchange(true))
        return;

    const NorvaSuspension::Step step = m_suspension.OnRescan(GetNowMs());
    if (step.keepAlive)
        SendKeepAlive();
    if (step.ended)
        RaiseSuspendEnded();

    LockSampling();
    // New and vanished devices come back through OnUsbDeviceAdded and
    // OnUsbDeviceRemoved.
    m_usb.UpdateDevices(this);
    if (IFirmwareRegistry* firmware = IFirmwareRegistry::GetInstalled())
        firmware->CheckForUpgrades();
    ForEachListed([](INorvaInterface& hardwareInterface) { hardwareInterface.PollForConnections(); });
    SyncWirelessClocks();
    s_rescanInProgress = false;
    UnlockSampling();
}

void NorvaHardware::SyncWirelessClocks()
{
    const qint64 now = GetNowMs();
    bool due = false;
    bool syncing = false;
    for (INorvaInterface* hardwareInterface : m_interfaces) {
        const auto* wireless = dynamic_cast<const IBLEInterface*>(hardwareInterface);
        if (!wireless)
            continue;
        syncing = syncing || wireless->IsTimeSyncing();
        // A sensor without its driver cannot be synchronised; counting it as
        // due would restart the synchronisation of all the others on every
        // rescan.
        if (hardwareInterface->GetBLEDriver() && now - wireless->GetLastTimeSync() > kTimeSyncIntervalMs)
            due = true;
    }
    if (m_timeSyncPending && !syncing) {
        m_timeSyncPending = false;
        Zuzer::BLETimeSynceEventArgs args;
        BLETimeSync.Raise(*this, args);
    }
    if (due)
        StartBLETimeSync();
}

bool NorvaHardware::StartBLETimeSync()
{
    const qint64 now = GetNowMs();
    ForEachListed([now](INorvaInterface& hardwareInterface) {
        auto* wireless = dynamic_cast<IBLEInterface*>(&hardwareInterface);
        if (wireless && hardwareInterface.GetBLEDriver())
            wireless->StartTimeSync(now);
    });
    m_timeSyncPending = true;
    return true;
}

// ---- suspension and keep-alive ----

void NorvaHardware::SendKeepAlive()
{
    ForEachListed([](INorvaInterface& hardwareInterface) { hardwareInterface.ServiceDriver(); });
}

void NorvaHardware::RaiseSuspendEnded()
{
    // Raised with no lock held, so that a handler may resume or suspend.
    SuspendEnded.Raise(*this);
    if (m_timerMode)
        StopTimers();
}

void NorvaHardware::Suspend()
{
    if (IsSuspended())
        return;
    StopSampling(false, false);
    ForEachListed([](INorvaInterface& hardwareInterface) { hardwareInterface.ReservedHook(); });
    if (m_timerMode && m_rescanTimer && m_pollTimer) {
        m_rescanTimer->Stop();
        m_rescanTimer->SetInterval(kSuspendedRescanIntervalMs);
        m_rescanTimer->Start();
        m_pollTimer->Stop();
    }
    if (m_suspension.Begin(GetNowMs(), kSuspendDurationMs))
        SendKeepAlive();
}

void NorvaHardware::Resume()
{
    if (!IsSuspended())
        return;
    ForEachListed([](INorvaInterface& hardwareInterface) { hardwareInterface.ResetSampleState(); });
    if (m_suspension.Resume(GetNowMs()))
        RaiseSuspendEnded();
    m_suspension.Finish();
    if (m_timerMode && m_rescanTimer && m_pollTimer) {
        m_rescanTimer->Stop();
        m_rescanTimer->SetInterval(kRescanIntervalMs);
        m_rescanTimer->Start();
        m_pollTimer->Start();
    }
}
