// A run of the hardware manager: its start, its stop, its polls and the
// frames of a device-reported trigger.
#include "Hardware/NorvaSamplingRun.h"

#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/INorvaMeasurement.h"
#include "Hardware/INorvaSensor.h"
#include "Hardware/IUsbDriverTiming.h"
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaInterfaceRoster.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensorPlacement.h"
#include "HardwareInterfaces/IDataStreamProvider.h"

#include <QDebug>

#include <algorithm>

namespace {

// The lead time one synchronised interface needs before it can begin, and
// the extra one of an interface with a wireless-sensor driver.
constexpr qint64 kStartLeadMs = 70;
constexpr qint64 kWirelessStartLeadMs = 100;

// The interfaces that begin at once when they are the only one with a start
// code: they count from their own start.
bool StartsAtOnceAlone(int type)
{
    return type == ZData::Quartz || type == ZData::Tendril || type == ZData::Skytether2 ||
           type == ZData::Roamer;
}

} // namespace

NorvaSamplingRun::NorvaSamplingRun(NorvaHardware& hardware) : m_hardware(hardware) {}

Zuzer::ZuzerError::Enum NorvaSamplingRun::Start(bool restarting)
{
    m_hardware.m_triggerState.ClearTrigger();
    if (restarting)
        m_hardware.m_triggerState.SetReconfiguring(true);

    const bool triggered = m_hardware.m_triggerState.GetTriggerMeasurement() != nullptr;
    for (INorvaMeasurement* measurement : m_hardware.m_placement.Census().CollectMeasurements(true))
        measurement->ConfigureSampleBuffer(NorvaHardware::kSampleBufferPairs, !triggered);
    if (triggered)
        RaiseOrHold([this] { m_hardware.TriggerArmed.Raise(0); });
    m_hardware.AssignSensorTimeOffsets();
    if (INorvaSensor* timers = m_hardware.m_placement.Census().GetDigitalEventsSensor())
        timers->ResetMeasurements();

    // The digital adapter is configured first: the interfaces that carry it
    // read its channel set-up.
    bool ready = true;
    INorvaInterface* adapter = m_hardware.m_roster.GetDigitalAdapter();
    if (adapter)
        ready = adapter->PrepareSampling();
    const QVector<INorvaInterface*> interfaces = m_hardware.m_roster.GetListed();
    for (INorvaInterface* hardwareInterface : interfaces) {
        if (!ready)
            break;
        if (hardwareInterface != adapter && m_hardware.m_roster.IsListed(hardwareInterface) &&
            hardwareInterface->IsConnected())
            ready = hardwareInterface->PrepareSampling();
    }
    m_sampling = ready;

    // Each synchronised interface gets the frame (or millisecond) at which all
    // of them begin together, after the lead time they need between them.
    struct ScheduledStart
    {
        INorvaInterface* hardwareInterface;
        bool synchronised;
        int code;
    };
    QVector<ScheduledStart> schedule;
    int codes = 0;
    qint64 offset = 0;
    for (INorvaInterface* hardwareInterface : interfaces) {
        if (!m_hardware.m_roster.IsListed(hardwareInterface) || !hardwareInterface->IsConnected())
            continue;
        UsbDriver* usb = hardwareInterface->GetUsbDriver();
        const bool overWirelessLink =
            usb && m_hardware.m_usbTiming && m_hardware.m_usbTiming->IsWirelessLink(usb);
        if (INorvaInterface::IsSynchronisedStartType(hardwareInterface->GetInterfaceType()) &&
            !overWirelessLink) {
            schedule.append({hardwareInterface, true, ReadStartCode(*hardwareInterface)});
            ++codes;
            offset += kStartLeadMs;
            if (hardwareInterface->GetBLEDriver())
                offset += kWirelessStartLeadMs;
        } else {
            schedule.append({hardwareInterface, false, INorvaInterface::kNoStartCode});
        }
    }
    // A lone synchronised interface of a model that counts from its own start
    // begins at once.
    const auto lone = std::find_if(schedule.cbegin(), schedule.cend(),
                                   [](const ScheduledStart& start) { return start.synchronised; });
    const bool immediate = codes == 1 && lone != schedule.cend() &&
                           StartsAtOnceAlone(lone->hardwareInterface->GetInterfaceType());
    // The run begins after the lead time only when some interface waits for
    // its start code. Where no bus frame can be read (user-space USB on
    // Linux) every interface gets no code and begins at once: so does the run.
    const bool someoneWaits =
        !immediate && std::any_of(schedule.cbegin(), schedule.cend(), [](const ScheduledStart& start) {
            return start.synchronised && start.code != INorvaInterface::kNoStartCode;
        });
    m_startTime = QDateTime::currentDateTime();
    if (someoneWaits)
        m_startTime = m_startTime.addMSecs(offset);

    for (const ScheduledStart& start : schedule) {
        if (!m_sampling)
            break;
        if (!m_hardware.m_roster.IsListed(start.hardwareInterface))
            continue;
        int code = INorvaInterface::kNoStartCode;
        if (!immediate && start.synchronised && start.code != INorvaInterface::kNoStartCode)
            code = start.code + static_cast<int>(offset);
        m_sampling = start.hardwareInterface->StartSampling(code);
    }

    if (!m_sampling)
        Stop(false, false);
    if (restarting)
        m_hardware.m_triggerState.SetReconfiguring(false);
    return m_sampling ? Zuzer::ZuzerError::Ok : Zuzer::ZuzerError::FailedToStartSampling;
}

int NorvaSamplingRun::ReadStartCode(INorvaInterface& hardwareInterface) const
{
    if (UsbDriver* usb = hardwareInterface.GetUsbDriver()) {
        // Where the bus does not tell its frame number the interface begins at
        // once rather than at a frame that means nothing to its device.
        const qint32 frame = m_hardware.m_usbTiming ? m_hardware.m_usbTiming->ReadFrameNumber(usb) : -1;
        return frame >= 0 ? (frame & 0x7FF) : INorvaInterface::kNoStartCode;
    }
    if (hardwareInterface.GetBLEDriver())
        return static_cast<int>(static_cast<quint32>(m_hardware.GetNowMs()) & 0x7FF);
    return INorvaInterface::kNoStartCode;
}

Zuzer::ZuzerError::Enum NorvaSamplingRun::Stop(bool notify, bool restarting)
{
    if (restarting)
        m_hardware.m_triggerState.SetReconfiguring(true);
    m_sampling = false;
    m_hardware.m_roster.ForEachListed(
        [](INorvaInterface& hardwareInterface) { hardwareInterface.StopSampling(); });
    if (restarting)
        m_hardware.m_triggerState.SetReconfiguring(false);
    if (notify) {
        static ZEventArgs stopped;
        m_hardware.SamplingStopped.Raise(m_hardware, stopped);
    }
    return Zuzer::ZuzerError::Ok;
}

void NorvaSamplingRun::Restart()
{
    m_hardware.m_triggerState.SetReconfiguring(true);
    Stop(false, false);
    StartAgain();
    m_hardware.m_triggerState.SetReconfiguring(false);
}

void NorvaSamplingRun::StartAgain()
{
    if (Start(true) == Zuzer::ZuzerError::Ok)
        return;
    // Whoever started the run believes it still runs: tell it.
    RaiseOrHold([this] {
        Zuzer::ErrorEventArgs args(Zuzer::ZuzerError::FailedToStartSampling);
        m_hardware.HardwareError.Raise(m_hardware, args);
    });
}

void NorvaSamplingRun::RaiseOrHold(std::function<void()> raise)
{
    NorvaPollContext::RaiseOrHold(std::move(raise));
}

// ---- the poll ----

void NorvaSamplingRun::Poll()
{
    // A poll asked for from inside this thread's own poll or rescan would
    // wait for a lock its thread already holds.
    if (!m_sampling || m_hardware.HoldsSamplingLock())
        return;
    m_hardware.LockSampling();
    // The poll's events wait until the lock is released: a handler may take
    // locks of its own, or this one, from any thread.
    // The edges of the digital adapter's inputs go to the digital event
    // interface, made when an adapter first needs it.
    INorvaDigitalAdapter* adapter = m_hardware.m_roster.ExistingAdapterPorts();
    INorvaDigitalInterface* digitalEvents = adapter ? m_hardware.m_roster.GetDigitalEventInterface()
                                                    : m_hardware.m_roster.GetExistingDigitalEvents();
    NorvaPollContext poll(&m_hardware.m_triggerState, &m_hardware, adapter, digitalEvents);
    poll.BeginHolding();
    m_hardware.m_roster.ForEachListed(
        [&poll](INorvaInterface& hardwareInterface) { hardwareInterface.PollForData(poll); });
    if (m_sampling)
        HandleTrigger();
    poll.EndHolding();
    m_hardware.UnlockSampling();
    poll.RaiseHeld();
}

void NorvaSamplingRun::HandleTrigger()
{
    const auto raise =
        [this](ZEvent<Zuzer::IZuzer&, Zuzer::MeasurementEventArgs&> Zuzer::IDataStreamProvider::*event) {
            for (INorvaMeasurement* measurement :
                 m_hardware.m_placement.Census().CollectMeasurements(false)) {
                Zuzer::IDataStreamProvider* stream = measurement->GetDataStreamProvider();
                if (stream && measurement->IsSwitchedOn()) {
                    RaiseOrHold([this, event, stream, measurement] {
                        Zuzer::MeasurementEventArgs args(measurement);
                        (stream->*event).Raise(m_hardware, args);
                    });
                }
            }
        };

    if (m_hardware.m_triggerState.IsFired() && !m_hardware.m_triggerState.IsTimeShifted()) {
        m_hardware.m_triggerState.SetTimeShifted(true);
        m_triggerHandledAt = m_hardware.GetNowMs();
        raise(&Zuzer::IDataStreamProvider::DataBlockStarting);
        for (INorvaMeasurement* measurement : m_hardware.m_placement.Census().CollectMeasurements(false))
            measurement->ApplyTriggerWindow();
    }
    if (!m_hardware.m_triggerState.IsTimeShifted() || !IsFrameComplete())
        return;

    raise(&Zuzer::IDataStreamProvider::DataBlockFinished);
    RaiseOrHold([this] { m_hardware.TriggerCompleted.Raise(0); });
    if (m_hardware.m_triggerState.IsSingleFrame())
        Stop(false, false);
    else
        Restart();
}

bool NorvaSamplingRun::IsFrameComplete()
{
    int waiting = 0;
    double longestPeriod = 0.0;
    for (INorvaSensor* sensor : m_hardware.m_placement.Census().CollectSensors()) {
        if (sensor->IsReady() && sensor->IsActive() && !sensor->IsFrameComplete()) {
            ++waiting;
            longestPeriod = std::max(longestPeriod, sensor->GetSamplePeriod(true));
        }
    }
    if (waiting == 0)
        return true;
    // A sensor that stays silent must not hold the frame open for ever: its
    // data is due within the post-trigger window and one sample period.
    const double windowMs =
        (std::max(0.0, m_hardware.m_triggerState.GetPostTriggerTime()) + longestPeriod) * 1000.0;
    const qint64 waited = m_hardware.GetNowMs() - m_triggerHandledAt;
    if (waited <= static_cast<qint64>(windowMs) + NorvaHardware::kPostTriggerGraceMs)
        return false;
    qDebug("Trigger frame ends without post-trigger data from %d sensor(s) after %lld ms", waiting,
           static_cast<long long>(waited));
    return true;
}
