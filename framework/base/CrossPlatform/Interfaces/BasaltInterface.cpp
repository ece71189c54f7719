/*
 * Drives a run in three stages: set-up, start and polling. ConfigureSampling walks the channels,
 * sends the device its settings and fills a slot table that fixes how many words a data packet
 * holds and whose they are. PollForData collects bytes, cuts them into packets with BasaltPackets
 * and hands each to a handler, which passes little-endian records to sensors or edges to the event
 * interface. The slot table must therefore match the set-up the device is running when its bytes
 * are read. An instant reading takes the same path with its own set-up, one requested sample and a
 * single poll.
 */
#include "Interfaces/BasaltInterface.h"

#include "Datasheets/DatasheetManager.h"
#include "Foundation/Timers/SleepMilliseconds.h"
#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/INorvaInterfaceHost.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/NorvaDigitalEvent.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaInterfaceFactory.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaTriggerState.h"
#include "HardwareInterfaces/InterfaceType.h"
#include "Interfaces/BasaltPackets.h"
#include "Transports/BasaltDriver.h"

#include <QDebug>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kBasaltMotionIds[] = {1130, 21130, 23012, 2048};
constexpr int kBasaltRotaryIds[] = {1131, 21131, 23013, 2047};
constexpr int kBasaltAnalogGroup = 6;
constexpr int kBasaltDigitalGroup = 8;
// A word of 16384 makes 5 V at 1x gain; 32767 makes just under 10 V.
constexpr double kBasaltVoltsPerCount = 1.0 / 3276.8;
constexpr double kBasaltTriggerCountsPerVolt = 204.7;
constexpr double kBasaltMinPeriodShared = 0.0001;
constexpr double kBasaltMinPeriodSingle = 0.00005;
constexpr double kBasaltMaxPeriod = 3600.0;
constexpr double kBasaltFastTriggerPeriod = 0.001;

bool BasaltListed(const int* first, const int* last, int id)
{
    return std::find(first, last, id) != last;
}

// A count of device ticks from a period: the period is a whole number of
// ticks, which the nearest integer finds where truncation would lose one to
// the binary fraction (0.03 s × 1,000,000 is 29999.999...).
quint32 BasaltTicks(double seconds, double ticksPerSecond)
{
    const double ticks = std::llround(seconds * ticksPerSecond);
    // Zero and negative periods give 0 ticks, and huge ones stop at the 32-bit limit instead of
    // wrapping. The longest period allowed, 3600 s, is 3,600,000,000 ticks of 1 µs and still fits.
    return ticks <= 0 ? 0u : quint32(std::min(ticks, 4294967295.0));
}

} // namespace

BasaltInterface::BasaltInterface(DatasheetManager* datasheets, INorvaInterfaceHost* host)
    : NorvaInterface(datasheets, host), m_buffer(kBufferSize, 0)
{
    SetInterfaceType(ZData::Basalt);
    SetNameTag(QStringLiteral("Basalt"));
    ReadInterfaceDatasheet(ZData::Basalt);
}

BasaltInterface::~BasaltInterface()
{
    // Shutdown runs while the driver still exists; the driver goes only afterwards.
    Shutdown();
    m_driver.reset();
}

void BasaltInterface::RegisterCreator(DatasheetManager* datasheets)
{
    // The creator keeps the plain datasheets pointer, so a manager passed here must outlive every
    // later use of the factory for this type.
    NorvaInterfaceFactory::Register(
        ZData::Basalt, [datasheets](int, int, INorvaInterfaceHost* host) -> std::unique_ptr<INorvaInterface> {
            return std::make_unique<BasaltInterface>(datasheets, host);
        });
}

bool BasaltInterface::IsMotionSensorId(int sensorId)
{
    return BasaltListed(std::begin(kBasaltMotionIds), std::end(kBasaltMotionIds), sensorId);
}

int BasaltInterface::ChannelsTakenBy(int position, int sensorId, int inputs) const
{
    // Only position 3 passes: 3 + 1 is below 5, while position 4 has no channel after it and takes
    // just its inputs.
    if (position >= kAnalogPositions && position + 1 < kAnalogPositions + kDigitalPositions &&
        IsMotionSensorId(sensorId))
        return std::max(inputs, 2);
    return inputs;
}

// ---- connection ----

bool BasaltInterface::ConnectToHardware(const QString&)
{
    return m_driver && m_driver->Connect();
}

ISerialPort* BasaltInterface::GetSerialPort() const
{
    return m_driver ? m_driver->GetPort() : nullptr;
}

bool BasaltInterface::SetSerialPort(ISerialPort* port)
{
    // The old driver is destroyed before a new one is made, so two never exist side by side. A
    // null port leaves no driver, and the run methods then return false or do nothing.
    m_driver.reset();
    if (port)
        m_driver = std::make_unique<BasaltDriver>(port);
    return true;
}

// ---- runs ----

bool BasaltInterface::PrepareSampling()
{
    if (!m_driver)
        return false;
    for (int i = 0; i < GetChannelCount(); ++i) {
        NorvaSensor* sensor = GetChannel(i)->GetNorvaSensor();
        if (!sensor)
            continue;
        if (sensor->GetZeroOnStart())
            sensor->PrepareStart();
        // A motion sensor holds the digital channel after its own.
        if (i >= kAnalogPositions && IsMotionSensorId(sensor->GetSensorId()))
            ++i;
        sensor->ResetMeasurements();
    }
    return ConfigureSampling();
}

// Rebuilds the slot table from nothing: analog sensors first in channel order, then the counters.
// HandleData reads the words of a packet in that same order. Both PrepareSampling and
// ReadInstantValue call this, so an instant reading replaces the layout and the device settings.
bool BasaltInterface::ConfigureSampling()
{
    if (!m_driver)
        return false;
    m_analogCount = 0;
    m_counterCount = 0;
    m_slots.fill(Slot());
    m_echoSlot = Slot();
    m_scale.fill(1.0);
    // The trigger words are zeroed first, so that settings from an earlier run do not stay when no
    // sensor qualifies below.
    m_driver->SetTrigger(0, 0, 0);

    int gainByte = 0;
    int flagsByte = 0;
    double runPeriod = 0.0;
    bool rate = false;
    bool timing = false;
    int echo = 0;
    int rotaryCode = 0;

    for (int i = 0; i < kAnalogPositions && i < GetChannelCount(); ++i) {
        NorvaSensor* sensor = GetChannel(i)->GetNorvaSensor();
        if (!sensor)
            continue;
        int gain = sensor->GetGainIndex();
        // The Basalt's inputs reach 10x at most: 100x and 1000x fall back.
        if (gain >= 2) {
            // Positions 0 and 1 fall back to 10x, position 2 to 1x. The sensor is given the new
            // index so that it agrees with the gain sent to the device.
            gain = i < 2 ? 1 : 0;
            sensor->SetGainIndex(gain);
        }
        // Indexed by slot, not by channel: with sensors on positions 0 and 2 only, the second one
        // uses entry 1. HandleData divides by this factor.
        m_scale[size_t(m_analogCount)] = gain == 1 ? 10.0 : 1.0;
        m_slots[size_t(m_analogCount)] = {sensor, i};
        ++m_analogCount;
        // Analog inputs and counters share one clock, so there is a single period: each such
        // sensor overwrites it and the last one found decides.
        runPeriod = sensor->GetSamplePeriod(true);
        rate = true;
        // Each channel has two bits, the lower for 1x and the upper for 10x: position 1 at 10x
        // sets 1 << 3 = 0x08, position 2 at 1x sets 1 << 4 = 0x10.
        gainByte |= gain == 1 ? 1 << (2 * i + 1) : 1 << (2 * i);
    }

    INorvaInterfaceHost* host = GetHost();
    NorvaTriggerState* trigger = host ? &host->GetNorvaTriggerState() : nullptr;
    INorvaMeasurement* triggerMeasurement = trigger ? trigger->GetTriggerMeasurement() : nullptr;
    const NorvaSensor* triggerSensor = nullptr;
    int triggerSlot = 0;
    for (int d = 0; d < kDigitalPositions && kAnalogPositions + d < GetChannelCount(); ++d) {
        NorvaSensor* sensor = GetChannel(kAnalogPositions + d)->GetNorvaSensor();
        if (!sensor) {
            // An empty digital channel still has to report edges when a custom timer listens to
            // them, so its edge bit is set without a sensor.
            Zuzer::IDigitalInterface* events = host ? host->GetDigitalEventInterface() : nullptr;
            auto* own = dynamic_cast<INorvaDigitalInterface*>(events);
            if (own && own->GetCustomTimerSensor()) {
                // The flags byte has an edge bit (4 or 8) and a counter bit (16 or 32) for each
                // digital channel, and 0x80 for motion sensing.
                flagsByte |= 4 << d;
                timing = true;
            }
            continue;
        }
        if (triggerMeasurement && !triggerSensor &&
            (trigger->GetEdgeKind() == 2 || trigger->GetEdgeKind() == 3) &&
            triggerMeasurement->GetSensor() == sensor &&
            sensor->GetSamplePeriod(true) <= kBasaltFastTriggerPeriod) {
            // The device's own trigger is used only for edge kinds 2 and 3 and for periods up to 1
            // ms. In other cases the trigger stays uninhibited and is left to the sample buffers.
            triggerSensor = sensor;
            triggerSlot = m_analogCount;
        }
        if (IsMotionSensorId(sensor->GetSensorId())) {
            flagsByte |= 0x80;
            // The device takes the echo period less one tick: 0.05 s is 500 ticks of 100 µs, sent
            // as 499.
            echo = int(BasaltTicks(sensor->GetSamplePeriod(true), 10000.0)) - 1;
            timing = true;
            // A sensor that reads echo times, as the newer interfaces send
            // them, cannot time the edges: the interface does. The sensor
            // sits on the channel after its own too.
            if (!m_echoSlot.sensor && sensor->GetRecordSize() == int(sizeof(quint32))) {
                // Keeping the first match makes position 3 the ping input. Were position 4 taken
                // instead, no input would be left to hear the echo.
                m_echoSlot = {sensor, kAnalogPositions + d};
                // Its first ping ends the first echo period: each record
                // is stamped with its ping.
                sensor->SetStartTime((echo + 1) / 10000.0);
            }
        } else if (sensor->IsDigitalCounter()) {
            // A counter that sits on both digital channels fills two neighbouring slots with the
            // same sensor, which HandleData takes as the sign to combine their words.
            m_slots[size_t(m_analogCount + m_counterCount)] = {sensor, kAnalogPositions + d};
            ++m_counterCount;
            flagsByte |= 16 << d;
            runPeriod = sensor->GetSamplePeriod(true);
            rate = true;
            // Rotary sensors alone set a resolution code: 2 for 1440, 1 for anything else. It
            // stays 0 when there is none.
            if (BasaltListed(std::begin(kBasaltRotaryIds), std::end(kBasaltRotaryIds), sensor->GetSensorId()))
                rotaryCode = sensor->GetResolution() == 1440 ? 2 : 1;
        } else {
            flagsByte |= 4 << d;
            timing = true;
        }
    }

    m_driver->SetChannelConfig(gainByte, flagsByte);
    // The device field has 16 bits. A period that rounds to no ticks leaves -1 here, which must
    // become 0 rather than wrap to 65535.
    const quint16 echoWord = quint16(std::clamp(echo, 0, 0xFFFF));
    // The first value is the tick in microseconds, the second the ticks per sample. Edge stamps
    // need a 100 µs tick, so 0.01 s is sent as 100 and 100; without edges the tick is the period
    // itself, 10000 and 1. Edges without a sampled sensor get 0 ticks per sample.
    if (timing)
        m_driver->SetTiming(100, rate ? BasaltTicks(runPeriod, 10000.0) : 0, echoWord, 0);
    else if (rate)
        m_driver->SetTiming(BasaltTicks(runPeriod, 1000000.0), 1, echoWord, 0);
    else
        m_driver->SetTiming(0, 0, 0, 0);
    m_driver->SetRotaryResolution(rotaryCode);

    if (trigger) {
        // Cleared on each set-up, because ArmTrigger sets it only when the device has accepted the
        // trigger.
        trigger->SetInhibited(false);
        if (triggerSensor)
            ArmTrigger(triggerSensor, triggerSlot);
    }
    return true;
}

// Converts the trigger level from the measurement's units to device counts through the macro's
// linear transform. Without a macro, or with one that is not linear, it returns early and the
// sample buffers go on watching the level.
void BasaltInterface::ArmTrigger(const NorvaSensor*, int triggerSlot)
{
    NorvaTriggerState& trigger = GetHost()->GetNorvaTriggerState();
    auto* measurement = dynamic_cast<NorvaMeasurement*>(trigger.GetTriggerMeasurement());
    NorvaMeasurementMacro* macro = measurement ? measurement->GetMacro() : nullptr;
    double slope = 0.0;
    double offset = 0.0;
    if (!macro || !macro->ComputeLinearTransform(&slope, &offset))
        return;
    const int edgeKind = trigger.GetEdgeKind();
    // A negative slope turns the curve over, so a falling measurement (kind 3) is a rising voltage
    // at the input.
    const bool rising = (slope >= 0.0 && edgeKind == 2) || (slope < 0.0 && edgeKind == 3);
    // With slope 0.5 and offset 1, a level of 4 is 3 V, or 614.1 counts, sent as 614. The clamp
    // below keeps the conversion to 16 bits in range.
    const double level = (trigger.GetLevel() * slope + offset) * kBasaltTriggerCountsPerVolt;
    const double clamped = std::clamp(level, -32768.0, 32767.0);
    if (m_driver->SetTrigger(triggerSlot, rising ? 1 : 0, quint16(qint16(clamped))))
        // The device watches the level: the sample buffers must not.
        trigger.SetInhibited(true);
}

bool BasaltInterface::StartSampling(int)
{
    if (!m_driver)
        return false;
    // All inputs count as high at the start, so a first packet with levels 0x0D reports just input
    // 1, as having fallen. This state, the leftover bytes and the echo timer are reset before the
    // device starts sending.
    m_lastDigitalState = 15;
    m_fill = 0;
    m_echoTimer.Reset();
    return m_driver->StartSampling();
}

bool BasaltInterface::StopSampling()
{
    if (!m_driver)
        return false;
    // The base class is stopped even when the driver fails to; the result tells only of the
    // driver.
    const bool stopped = m_driver->StopSampling();
    NorvaInterface::StopSampling();
    return stopped;
}

// Adds the new bytes behind any partial packet kept from the last poll, then handles the complete
// packets in order. With at most five slots a data packet has 11 bytes, so what is carried over
// never fills the buffer.
void BasaltInterface::PollForData(NorvaPollContext& poll)
{
    if (!m_driver)
        return;
    int received = 0;
    const int room = kBufferSize - m_fill;
    const bool read = m_driver->ReadData(m_buffer.data() + m_fill, room, &received, 0);
    // Keeps m_fill within the buffer whatever count the driver reports.
    received = std::clamp(received, 0, room);
    m_fill += received;
    if (!read) {
        qDebug("Basalt driver overflow error");
        poll.ReportError(Zuzer::ZuzerError::DataOverflowError);
        StopSampling();
        // StopSampling may have dropped the driver's port with a device gone;
        // the bytes that came still count.
    }

    if (received > 0) {
        NorvaTriggerState* trigger = poll.GetTriggerState();
        // An inhibited trigger is watched by the device, so the first bytes to arrive are taken as
        // its firing, with the trigger at sample 0.
        if (trigger && trigger->GetTriggerMeasurement() && trigger->IsInhibited() && !trigger->IsFired()) {
            trigger->SetFired(true);
            trigger->SetTriggerSampleCount(0);
        }
    }

    const int slotCount = m_analogCount + m_counterCount;
    int at = 0;
    while (at < m_fill) {
        const uchar* packet = m_buffer.data() + at;
        const BasaltPackets::Packet kind = BasaltPackets::Classify(packet[0], slotCount);
        // With three slots a data packet needs 7 bytes; if only 4 are here, they wait for the next
        // poll.
        if (m_fill - at < kind.length)
            break;
        switch (kind.kind) {
        case BasaltPackets::Kind::Data:
            HandleData(packet + 1);
            break;
        case BasaltPackets::Kind::Digital:
            HandleDigital(packet[0], packet + 1, poll);
            break;
        case BasaltPackets::Kind::Rotary:
            HandleRotary(packet + 1);
            break;
        case BasaltPackets::Kind::Overflow:
            HandleOverflow(poll);
            // HandleOverflow has emptied the buffer. Going on to the move below would subtract the
            // parsed bytes from a fill of 0.
            return;
        case BasaltPackets::Kind::Ignored:
        case BasaltPackets::Kind::Unknown:
            break;
        }
        // The length is at least 1, so the loop moves on even over a header it does not know.
        at += kind.length;
    }
    // What is left is the start of a packet still on its way.
    if (at > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + at, size_t(m_fill - at));
        m_fill -= at;
    }
}

NorvaSensor* BasaltInterface::SinkOf(const Slot& slot) const
{
    // The stored pointer is only compared with the sensor now on the channel, never followed, so a
    // sensor removed since the set-up gives null here.
    if (!slot.sensor || slot.position < 0 || slot.position >= GetChannelCount())
        return nullptr;
    NorvaSensor* placed = GetChannel(slot.position)->GetNorvaSensor();
    return placed == slot.sensor ? placed : nullptr;
}

void BasaltInterface::Deliver(NorvaSensor* sensor, const void* bytes, int length)
{
    if (sensor)
        sensor->ProcessSampleData(static_cast<const uchar*>(bytes), length, m_rawPass);
}

// The record size depends on the slot: 8 bytes of volts for analog, 4 for a counter pair, 2 for a
// single counter. Words without a sink are still stepped over, so the later ones stay with their
// sensors.
void BasaltInterface::HandleData(const uchar* words)
{
    const int slotCount = m_analogCount + m_counterCount;
    for (int k = 0; k < slotCount; ++k) {
        const Slot& slot = m_slots[size_t(k)];
        NorvaSensor* sink = SinkOf(slot);
        const qint16 word = BasaltPackets::Word(words + 2 * k);
        if (k < m_analogCount) {
            // The gain is divided out: 16384 at 10x is 5 V after the amplifier and 0.5 V at the
            // input.
            const double volts = word * kBasaltVoltsPerCount / m_scale[size_t(k)];
            uchar record[8];
            qToLittleEndian<double>(volts, record);
            Deliver(sink, record, 8);
        } else if (k + 1 < slotCount && slot.sensor && m_slots[size_t(k + 1)].sensor == slot.sensor) {
            // A counter on two slots: the difference of its two words.
            const qint32 difference = qint32(word) - qint32(BasaltPackets::Word(words + 2 * (k + 1)));
            // Two 16-bit words can differ by as much as 65535, hence the 4-byte record.
            uchar record[4];
            qToLittleEndian<qint32>(difference, record);
            Deliver(sink, record, 4);
            // The second word of the pair is used up and must not be delivered again as a counter
            // of its own.
            ++k;
        } else {
            uchar record[2];
            qToLittleEndian<qint16>(word, record);
            Deliver(sink, record, 2);
        }
    }
}

void BasaltInterface::HandleDigital(quint8 header, const uchar* stamp, NorvaPollContext& poll)
{
    const quint8 levels = header & 0x0F;
    const quint8 changed = (m_lastDigitalState ^ levels) & 0x0F;
    m_lastDigitalState = levels;
    // The stamp counts 100 µs steps: 12345 is 1.2345 s.
    const double time = BasaltPackets::Stamp(stamp) / 10000.0;
    // Comes before the check for an event interface, so that echoes are timed even when nobody
    // takes the edges.
    TimeEchoes(levels, changed, time);
    INorvaDigitalInterface* events = poll.GetDigitalEvents();
    if (!events && GetHost())
        events = dynamic_cast<INorvaDigitalInterface*>(GetHost()->GetDigitalEventInterface());
    if (!events)
        return;
    for (int b = 0; b < kDigitalPositions; ++b) {
        if (!(changed & (1 << b)) || kAnalogPositions + b >= GetChannelCount())
            continue;
        NorvaDigitalEvent event;
        event.time = time;
        event.value = 0;
        event.channel = GetChannel(kAnalogPositions + b);
        // Kind 2 is an input that went high, kind 1 one that went low.
        event.kind = (levels & (1 << b)) ? 2 : 1;
        events->AddEvent(event);
    }
}

void BasaltInterface::TimeEchoes(quint8 levels, quint8 changed, double time)
{
    NorvaSensor* sensor = SinkOf(m_echoSlot);
    if (!sensor)
        return;
    // Input numbers start at the first digital channel, so a sensor at position 3 pings on input 0
    // and hears on input 1.
    const int ping = m_echoSlot.position - kAnalogPositions;
    const int echo = ping + 1;
    const auto rose = [levels, changed](int input) { return (changed & levels & (1 << input)) != 0; };
    std::vector<quint32> records;
    // The ping goes first: if both inputs rise in one packet, the echo belongs to this ping and
    // gives a time of 0. One packet can yield two records when an earlier ping was still waiting.
    if (rose(ping))
        m_echoTimer.Ping(time, records);
    if (echo < kDigitalPositions && rose(echo))
        m_echoTimer.Echo(time, records);
    for (quint32 echoTime : records) {
        uchar record[4];
        qToLittleEndian<quint32>(echoTime, record);
        Deliver(sensor, record, 4);
    }
}

void BasaltInterface::HandleRotary(const uchar* value)
{
    if (GetChannelCount() <= kAnalogPositions)
        return;
    // Rotary values go to whichever sensor is on the first digital channel, without the slot
    // table.
    NorvaSensor* sensor = GetChannel(kAnalogPositions)->GetNorvaSensor();
    if (!sensor)
        return;
    uchar record[4];
    // Widened from unsigned 16 bits, so that 40000 stays positive in the signed record.
    qToLittleEndian<qint32>(qint32(BasaltPackets::RotaryValue(value)), record);
    Deliver(sensor, record, 4);
}

void BasaltInterface::HandleOverflow(NorvaPollContext& poll)
{
    m_fill = 0;
    const NorvaTriggerState* trigger = poll.GetTriggerState();
    // With a trigger measurement the byte marks the end of a frame: the analog sensors are told
    // and the run is not stopped. Without one it is reported as lost data and the run ends.
    if (trigger && trigger->GetTriggerMeasurement()) {
        for (int k = 0; k < m_analogCount; ++k) {
            if (NorvaSensor* sink = SinkOf(m_slots[size_t(k)]))
                sink->SetFrameComplete();
        }
        return;
    }
    qDebug("Basalt hardware overflow error");
    poll.ReportError(Zuzer::ZuzerError::DataOverflowError);
    StopSampling();
}

double BasaltInterface::ReadInstantValue(Zuzer::IMeasurement* measurement)
{
    auto* own = dynamic_cast<NorvaMeasurement*>(measurement);
    if (!own || !m_driver)
        return 0.0;
    // Set-up, request, wait and poll must keep this order: the poll does not wait, so the sample
    // needs the pause to arrive. The value is then read from the measurement's macro.
    ConfigureSampling();
    m_driver->RequestSample();
    SleepMilliseconds(kInstantWaitMs);
    INorvaInterfaceHost* host = GetHost();
    NorvaPollContext poll(nullptr, nullptr, nullptr,
                          host ? dynamic_cast<INorvaDigitalInterface*>(host->GetDigitalEventInterface())
                               : nullptr);
    // Deliver hands this flag to the sensors; it is set for this one poll only.
    m_rawPass = true;
    PollForData(poll);
    m_rawPass = false;
    return own->GetMacro() ? own->GetMacro()->GetY() : 0.0;
}

double BasaltInterface::RoundSamplePeriod(const Zuzer::ISensor* sensor, double period, bool) const
{
    // A sensor that is not on this interface gets 0 rather than a period.
    if (!FindChannelEntry(sensor))
        return 0.0;
    int analog = 0;
    for (int i = 0; i < kAnalogPositions && i < GetChannelCount(); ++i) {
        if (GetChannel(i)->GetSensor())
            ++analog;
    }
    // Two or more analog sensors need at least 100 µs; with one or none 50 µs will do.
    const double lower = analog >= 2 ? kBasaltMinPeriodShared : kBasaltMinPeriodSingle;
    const double clamped = std::clamp(period, lower, kBasaltMaxPeriod);
    // Cuts to whole microseconds: 0.0123456 s becomes 0.012345 s. The added 0.001 keeps a product
    // such as 29999.999... from losing a whole microsecond.
    return double(quint64(clamped * 1000000.0 + 0.001)) / 1000000.0;
}

bool BasaltInterface::ListSelectableSensors(int channelId, QVector<QPair<QString, int>>& sensors)
{
    DatasheetManager* datasheets = GetDatasheets() ? GetDatasheets() : DatasheetManager::Instance();
    int group = 0;
    // Ids up to 2 list the analog group, 3 and 4 the digital one; higher ids add nothing, yet the
    // result is still true.
    if (channelId <= 2)
        group = kBasaltAnalogGroup;
    else if (channelId <= 4)
        group = kBasaltDigitalGroup;
    if (group && datasheets) {
        QVector<DatasheetManager::SensorListItem> items;
        datasheets->ListSensors(group, items);
        for (const auto& item : items)
            sensors.append(item);
    }
    return true;
}

QVector<Zuzer::ISensor*> BasaltInterface::GetLinkedSensors(const Zuzer::ISensor* sensor) const
{
    QVector<Zuzer::ISensor*> linked;
    const auto* own = dynamic_cast<const NorvaSensor*>(sensor);
    // Sensors on the shared sample clock are linked with each other; any other sensor, or one that
    // sits on no channel, gets an empty list.
    if (!own || !(own->IsGroup6() || own->IsDigitalCounter()))
        return linked;
    for (int i = 0; i < GetChannelCount(); ++i) {
        if (GetChannel(i)->GetSensor() != sensor)
            continue;
        for (int j = 0; j < GetChannelCount(); ++j) {
            NorvaSensor* other = GetChannel(j)->GetNorvaSensor();
            if (j == i || !other || other == own)
                continue;
            if (other->IsGroup6() || other->IsDigitalCounter())
                linked.append(other);
        }
    }
    return linked;
}

bool BasaltInterface::Save(QDomElement& element)
{
    // Nothing is added to what the base class writes.
    NorvaInterface::Save(element);
    return true;
}
