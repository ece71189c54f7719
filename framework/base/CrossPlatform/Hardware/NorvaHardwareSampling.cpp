// The hardware manager's runs: starting sampling across the interfaces with
// synchronised start codes, stopping it, the 50 ms poll and the frames of a
// device-reported trigger.
#include "Hardware/NorvaHardware.h"

#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/INorvaMeasurement.h"
#include "Hardware/INorvaSensor.h"
#include "Hardware/IUsbDriverTiming.h"
#include "Hardware/NorvaPollContext.h"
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

bool NorvaHardware::IsSampling() const
{
    return m_sampling;
}

QDateTime NorvaHardware::GetStartTime() const
{
    return m_startTime;
}

Zuzer::ZuzerError::Enum NorvaHardware::StartSampling(bool restarting)
{
    m_triggerState.ClearTrigger();
    if (restarting)
        m_triggerState.SetReconfiguring(true);

    const bool triggered = m_triggerState.GetTriggerMeasurement() != nullptr;
    for (INorvaMeasurement* measurement : CollectMeasurements(true))
        measurement->ConfigureSampleBuffer(kSampleBufferPairs, !triggered);
    if (triggered)
        RaiseOrHold([this] { TriggerArmed.Raise(0); });
    AssignSensorTimeOffsets();
    if (INorvaSensor* timers = GetDigitalEventsSensor())
        timers->ResetMeasurements();

    // The digital adapter is configured first: the interfaces that carry it
    // read its channel set-up.
    bool ready = true;
    if (m_digitalAdapter)
        ready = m_digitalAdapter->PrepareSampling();
    const QVector<INorvaInterface*> interfaces = m_interfaces;
    for (INorvaInterface* hardwareInterface : interfaces) {
        if (!ready)
            break;
        if (hardwareInterface != m_digitalAdapter && IsListed(hardwareInterface) &&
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
        if (!IsListed(hardwareInterface) || !hardwareInterface->IsConnected())
            continue;
        UsbDriver* usb = hardwareInterface->GetUsbDriver();
        const bool overWirelessLink = usb && m_usbTiming && m_usbTiming->IsWirelessLink(usb);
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
        if (!IsListed(start.hardwareInterface))
            continue;
        int code = INorvaInterface::kNoStartCode;
        if (!immediate && start.synchronised && start.code != INorvaInterface::kNoStartCode)
            code = start.code + static_cast<int>(offset);
        m_sampling = start.hardwareInterface->StartSampling(code);
    }

    if (!m_sampling)
        StopSampling(false, false);
    if (restarting)
        m_triggerState.SetReconfiguring(false);
    return m_sampling ? Zuzer::ZuzerError::Ok : Zuzer::ZuzerError::FailedToStartSampling;
}

int NorvaHardware::ReadStartCode(INorvaInterface& hardwareInterface) const
{
    if (UsbDriver* usb = hardwareInterface.GetUsbDriver()) {
        // Where the bus does not tell its frame number the interface begins at
        // once rather than at a frame that means nothing to its device.
        const qint32 frame = m_usbTiming ? m_usbTiming->ReadFrameNumber(usb) : -1;
        return frame >= 0 ? (frame & 0x7FF) : INorvaInterface::kNoStartCode;
    }
    if (hardwareInterface.GetBLEDriver())
        return static_cast<int>(static_cast<quint32>(GetNowMs()) & 0x7FF);
    return INorvaInterface::kNoStartCode;
}

Zuzer::ZuzerError::Enum NorvaHardware::StopSampling(bool notify, bool restarting)
{
    if (restarting)
        m_triggerState.SetReconfiguring(true);
    m_sampling = false;
    ForEachListed([](INorvaInterface& hardwareInterface) { hardwareInterface.StopSampling(); });
    if (restarting)
        m_triggerState.SetReconfiguring(false);
    if (notify) {
        static ZEventArgs stopped;
        SamplingStopped.Raise(*this, stopped);
    }
    return Zuzer::ZuzerError::Ok;
}

void NorvaHardware::RestartSampling()
{
    m_triggerState.SetReconfiguring(true);
    StopSampling(false, false);
    StartSamplingAgain();
    m_triggerState.SetReconfiguring(false);
}

void NorvaHardware::StartSamplingAgain()
{
    if (StartSampling(true) == Zuzer::ZuzerError::Ok)
        return;
    // Whoever started the run believes it still runs: tell it.
    RaiseOrHold([this] {
        Zuzer::ErrorEventArgs args(Zuzer::ZuzerError::FailedToStartSampling);
        HardwareError.Raise(*this, args);
    });
}

void NorvaHardware::RaiseOrHold(std::function<void()> raise)
{
    if (NorvaPollContext* poll = NorvaPollContext::Current())
        poll->Raise(std::move(raise));
    else
        raise();
}

// ---- the poll ----

void NorvaHardware::PollInterfaces()
{
    // A poll asked for from inside this thread's own poll or rescan would
    // wait for a lock its thread already holds.
    if (!m_sampling || HoldsSamplingLock())
        return;
    LockSampling();
    // The poll's events wait until the lock is released: a handler may take
    // locks of its own, or this one, from any thread.
    // The edges of the digital adapter's inputs go to the digital event
    // interface, made when an adapter first needs it.
    INorvaDigitalAdapter* adapter = ExistingAdapterPorts();
    auto* digitalEvents = adapter ? dynamic_cast<INorvaDigitalInterface*>(GetDigitalEventInterface())
                                  : m_digitalEvents.get();
    NorvaPollContext poll(&m_triggerState, this, adapter, digitalEvents);
    poll.BeginHolding();
    ForEachListed([&poll](INorvaInterface& hardwareInterface) { hardwareInterface.PollForData(poll); });
    if (m_sampling)
        HandleTrigger();
    poll.EndHolding();
    UnlockSampling();
    poll.RaiseHeld();
}

void NorvaHardware::HandleTrigger()
{
    const auto raise =
        [this](ZEvent<Zuzer::IZuzer&, Zuzer::MeasurementEventArgs&> Zuzer::IDataStreamProvider::*event) {
            for (INorvaMeasurement* measurement : CollectMeasurements(false)) {
                Zuzer::IDataStreamProvider* stream = measurement->GetDataStreamProvider();
                if (stream && measurement->IsSwitchedOn()) {
                    RaiseOrHold([this, event, stream, measurement] {
                        Zuzer::MeasurementEventArgs args(measurement);
                        (stream->*event).Raise(*this, args);
                    });
                }
            }
        };

    if (m_triggerState.IsFired() && !m_triggerState.IsTimeShifted()) {
        m_triggerState.SetTimeShifted(true);
        m_triggerHandledAt = GetNowMs();
        raise(&Zuzer::IDataStreamProvider::DataBlockStarting);
        for (INorvaMeasurement* measurement : CollectMeasurements(false))
            measurement->ApplyTriggerWindow();
    }
    if (!m_triggerState.IsTimeShifted() || !IsFrameComplete())
        return;

    raise(&Zuzer::IDataStreamProvider::DataBlockFinished);
    RaiseOrHold([this] { TriggerCompleted.Raise(0); });
    if (m_triggerState.IsSingleFrame())
        StopSampling(false, false);
    else
        RestartSampling();
}

bool NorvaHardware::IsFrameComplete()
{
    int waiting = 0;
    double longestPeriod = 0.0;
    for (INorvaSensor* sensor : CollectSensors()) {
        if (sensor->IsReady() && sensor->IsActive() && !sensor->IsFrameComplete()) {
            ++waiting;
            longestPeriod = std::max(longestPeriod, sensor->GetSamplePeriod(true));
        }
    }
    if (waiting == 0)
        return true;
    // A sensor that stays silent must not hold the frame open for ever: its
    // data is due within the post-trigger window and one sample period.
    const double windowMs = (std::max(0.0, m_triggerState.GetPostTriggerTime()) + longestPeriod) * 1000.0;
    const qint64 waited = GetNowMs() - m_triggerHandledAt;
    if (waited <= static_cast<qint64>(windowMs) + kPostTriggerGraceMs)
        return false;
    qDebug("Trigger frame ends without post-trigger data from %d sensor(s) after %lld ms", waiting,
           static_cast<long long>(waited));
    return true;
}

// ---- what a run takes part in ----

QVector<INorvaSensor*> NorvaHardware::CollectChannelSensors() const
{
    QVector<INorvaSensor*> sensors;
    for (const INorvaInterface* hardwareInterface : m_interfaces) {
        QVector<INorvaSensor*> onChannels;
        hardwareInterface->CollectChannelSensors(onChannels);
        sensors += onChannels;
    }
    return sensors;
}

QVector<INorvaSensor*> NorvaHardware::CollectSensors() const
{
    return m_unattachedSensors + CollectChannelSensors();
}

QVector<INorvaMeasurement*> NorvaHardware::CollectMeasurements(bool withDigitalEvents) const
{
    QVector<INorvaSensor*> sensors = CollectSensors();
    if (withDigitalEvents) {
        if (INorvaSensor* timers = GetDigitalEventsSensor())
            sensors.append(timers);
    }
    QVector<INorvaMeasurement*> measurements;
    for (const INorvaSensor* sensor : sensors) {
        for (Zuzer::IMeasurement* measurement : sensor->GetMeasurements()) {
            if (auto* driven = dynamic_cast<INorvaMeasurement*>(measurement))
                measurements.append(driven);
        }
    }
    return measurements;
}

INorvaSensor* NorvaHardware::GetDigitalEventsSensor() const
{
    return m_digitalEvents ? m_digitalEvents->GetCustomTimerSensor() : nullptr;
}
