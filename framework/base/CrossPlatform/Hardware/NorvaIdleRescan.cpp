#include "Hardware/NorvaIdleRescan.h"

#include "Firmware/IFirmwareRegistry.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaPollContext.h"
#include "Transports/UsbDriverMgrSet.h"

#include <atomic>

namespace {

// Set while a rescan runs, on whichever thread.
std::atomic<bool> s_rescanInProgress{false};

} // namespace

void NorvaIdleRescan::Rescan()
{
    NorvaHardware& hardware = m_hardware;
    // A rescan asked for by a handler of this thread's own poll or rescan
    // would wait for a lock its thread already holds.
    if (hardware.m_run.IsSampling() || hardware.m_rescanHold || hardware.HoldsSamplingLock())
        return;
    if (s_rescanInProgress.exchange(true))
        return;

    const NorvaSuspension::Step step = hardware.m_suspension.OnRescan(hardware.GetNowMs());
    if (step.keepAlive)
        SendKeepAlive();
    if (step.ended)
        RaiseSuspendEnded();

    hardware.LockSampling();
    // What the rescan reports (devices, interfaces, sensors, measurements,
    // channels) waits until the lock is released: a handler may take locks
    // of its own, or this one, from any thread. Until the last one is
    // raised, a rescan asked for by a handler returns at once.
    NorvaPollContext rescan(nullptr, &hardware, nullptr, nullptr);
    rescan.BeginHolding();
    // New and vanished devices come back through OnUsbDeviceAdded and
    // OnUsbDeviceRemoved.
    hardware.m_usb.UpdateDevices(&hardware);
    hardware.m_balancePorts.Update();
    hardware.m_deviceList.ReattachBLEDevices();
    if (IFirmwareRegistry* firmware = IFirmwareRegistry::GetInstalled())
        firmware->CheckForUpgrades(&hardware, &hardware.m_usb);
    hardware.m_roster.ForEachListed(
        [](INorvaInterface& hardwareInterface) { hardwareInterface.PollForConnections(); });
    SyncWirelessClocks();
    rescan.EndHolding();
    hardware.UnlockSampling();
    rescan.RaiseHeld();
    s_rescanInProgress = false;
}

void NorvaIdleRescan::RescanAfterDocumentLoad(int devicePasses)
{
    for (int pass = 0; pass < devicePasses; ++pass)
        m_hardware.m_usb.UpdateDevices(&m_hardware);
    m_hardware.SetRescanHold(false);
    m_hardware.SetAskBeforeReplace(true);
    Rescan();
    m_hardware.SetAskBeforeReplace(false);
}

void NorvaIdleRescan::SyncWirelessClocks()
{
    NorvaHardware& hardware = m_hardware;
    const NorvaWirelessTimeSync::Step step =
        hardware.m_timeSync.Check(hardware.m_roster.GetListed(), hardware.GetNowMs());
    if (step.ended) {
        NorvaPollContext::RaiseOrHold([&hardware] {
            Zuzer::BLETimeSynceEventArgs args;
            hardware.BLETimeSync.Raise(hardware, args);
        });
    }
    if (step.due)
        StartTimeSync();
}

void NorvaIdleRescan::StartTimeSync()
{
    // A copy: the list may change under a sensor's start.
    const QVector<INorvaInterface*> listed = m_hardware.m_roster.GetListed();
    m_hardware.m_timeSync.Start(listed, m_hardware.GetNowMs());
}

void NorvaIdleRescan::SendKeepAlive()
{
    m_hardware.m_roster.ForEachListed(
        [](INorvaInterface& hardwareInterface) { hardwareInterface.ServiceDriver(); });
}

void NorvaIdleRescan::RaiseSuspendEnded()
{
    m_hardware.SuspendEnded.Raise(m_hardware);
    if (m_hardware.m_timers)
        m_hardware.m_timers->Stop();
}

void NorvaIdleRescan::Suspend()
{
    NorvaHardware& hardware = m_hardware;
    if (hardware.IsSuspended())
        return;
    hardware.StopSampling(false, false);
    hardware.m_roster.ForEachListed(
        [](INorvaInterface& hardwareInterface) { hardwareInterface.ReservedHook(); });
    hardware.m_deviceList.SleepScanners();
    if (hardware.m_timers)
        hardware.m_timers->Suspend();
    if (hardware.m_suspension.Begin(hardware.GetNowMs(), NorvaHardware::kSuspendDurationMs))
        SendKeepAlive();
}

void NorvaIdleRescan::Resume()
{
    NorvaHardware& hardware = m_hardware;
    if (!hardware.IsSuspended())
        return;
    hardware.m_roster.ForEachListed(
        [](INorvaInterface& hardwareInterface) { hardwareInterface.ResetSampleState(); });
    hardware.m_deviceList.WakeScanners();
    if (hardware.m_suspension.Resume(hardware.GetNowMs()))
        RaiseSuspendEnded();
    hardware.m_suspension.Finish();
    if (hardware.m_timers)
        hardware.m_timers->Resume();
}
