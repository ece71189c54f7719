/*
 * Turns the sensors plugged into the interface and the host's trigger settings into the register
 * writes, scan list and SPI commands that a run needs, leaving the run's results in the shared run
 * state. Prepare is the entry point and calls the other steps in a fixed order: digital inputs,
 * scan list, converters, ports, then the trigger. The order matters because the converter step
 * reads the scan list, and the trigger step reads the period, gains and scan list stored before it
 * and overwrites some port settings. Parameters are written with the driver in batch mode, which
 * Prepare opens, flushes and closes.
 */
#include "Interfaces/QuartzRunPreparation.h"

#include "Hardware/INorvaInterfaceHost.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaTriggerState.h"
#include "Interfaces/MotionAdapterPacing.h"
#include "Interfaces/NorvaDigitalInterface.h"
#include "Interfaces/NorvaInterface.h"
#include "Interfaces/QuartzDeviceCodes.h"
#include "Interfaces/QuartzInterface.h"
#include "Interfaces/QuartzRunState.h"
#include "Interfaces/QuartzSampleTiming.h"
#include "Interfaces/TrellisInterface.h"
#include "Transports/QuartzDriver.h"

#include <algorithm>
#include <cmath>

using namespace QuartzDeviceCodes;

QuartzRunPreparation::QuartzRunPreparation(NorvaInterface& owner, QuartzDriver& driver, QuartzRunState& state)
    : m_owner(owner), m_driver(driver), m_state(state)
{
}

// Null both for a position without a channel and for a channel without a sensor, so callers need
// one check only.
NorvaSensor* QuartzRunPreparation::SensorAt(int position) const
{
    NorvaInterfaceChannel* channel = m_owner.GetChannel(position);
    return channel ? channel->GetNorvaSensor() : nullptr;
}

// The register takes 32 bits, so a negative value wraps: -1 is written as 4294967295.
void QuartzRunPreparation::WriteParameter(int channel, int parameter, qint64 value)
{
    m_driver.WriteRegister(channel, parameter, quint32(value));
}

// Sends the command byte followed directly by its argument. The result of the write is dropped, so
// a caller that must know of a failure has to write the bytes itself, as the trigger step does.
void QuartzRunPreparation::SendSpiCommand(int channel, uchar command, const QByteArray& argument)
{
    QByteArray bytes(1, char(command));
    bytes += argument;
    m_driver.WriteSpiData(channel, bytes.constData(), bytes.size());
}

// Without a host, or when its digital event interface is of another class, the answer is false and
// event inputs without a sensor stay unconfigured.
bool QuartzRunPreparation::HasCustomTimers() const
{
    INorvaInterfaceHost* host = m_owner.GetHost();
    auto* events = host ? dynamic_cast<NorvaDigitalInterface*>(host->GetDigitalEventInterface()) : nullptr;
    return events && !events->ListCustomTimers().isEmpty();
}

// Returns false only when arming the trigger fails. Measurements are reset, and sensors zeroed,
// before the batch of parameters is opened.
bool QuartzRunPreparation::Prepare()
{
    const QuartzChannelLayout& layout = m_state.layout;
    m_owner.UpdateRunOutputs(layout.firstOutput, layout.lastOutput, true);
    m_driver.ResetConfiguration();
    NorvaSensor* previous = nullptr;
    for (int c = 0; c < m_owner.GetChannelCount(); ++c) {
        NorvaInterfaceChannel* channel = m_owner.GetChannel(c);
        NorvaSensor* sensor = channel->GetNorvaSensor();
        // A sensor on two channels is prepared once.
        if (!sensor || sensor == previous) {
            // An empty channel clears the remembered sensor too, so a repeat is recognised only on
            // directly neighbouring channels.
            previous = sensor;
            continue;
        }
        previous = sensor;
        if (sensor->GetZeroOnStart() && channel->IsManualChoice()) {
            // The same command is sent again by PreparePorts with the rate of the run, so the 5
            // holds only while the sensor is being zeroed.
            if (channel->GetChannelType() == NorvaInterfaceChannel::TrellisChannel && sensor->HasMeasurementSelect())
                SendSpiCommand(c, kQuartzSpiSelect, QuartzLittleEndian32(5));
            sensor->PrepareStart();
        }
        sensor->ResetMeasurements();
    }
    m_state.minuteCounter = 0;
    m_driver.SetBatchMode(true);
    PrepareDigitalInputs();
    // Must precede PrepareConverters, which writes this list to the device and derives the
    // conversion timing from it.
    m_state.scanList = QuartzSampleTiming::BuildScanList(m_state.layout.quartz, [this](int c) {
        NorvaInterfaceChannel* channel = m_owner.GetChannel(c);
        return channel && channel->GetSensor();
    });
    PrepareConverters();
    const NorvaTriggerState* trigger = m_owner.GetHost() ? &m_owner.GetHost()->GetNorvaTriggerState() : nullptr;
    const bool triggered = trigger && trigger->GetEdgeKind() != 0 && trigger->GetTriggerMeasurement();
    // The shorter interval applies whenever an edge and a trigger measurement are chosen, even if
    // the hardware trigger turns out not to be usable for them.
    m_driver.SetPollInterval(triggered ? 1 : 10);
    PreparePorts();
    // Stays last: it needs the analog period and gains found above, and replaces the sample size
    // and period PreparePorts gave to a triggering port.
    const bool armed = PrepareHardwareTrigger();
    // Flushed and closed before the result is tested, so a failed arming does not leave the driver
    // in batch mode.
    m_driver.FlushBatch();
    m_driver.SetBatchMode(false);
    if (!armed)
        return false;
    m_state.firstBlock = true;
    for (int c = layout.firstConverter; c <= layout.lastConverter; ++c) {
        if (NorvaSensor* sensor = SensorAt(c))
            sensor->SetStartTime(0.0);
    }
    return true;
}

void QuartzRunPreparation::PrepareDigitalInputs()
{
    const QuartzChannelLayout& layout = m_state.layout;
    const bool timers = HasCustomTimers();
    int rotaryChannels = 0;
    for (int c = layout.firstDigital; c <= layout.lastDigital; ++c) {
        NorvaSensor* sensor = SensorAt(c);
        if (sensor && IsOneOfQuartzIds(sensor->GetSensorId(), kQuartzMotionIds)) {
            const double period = sensor->GetSamplePeriod(true);
            // Seconds become whole microseconds: a start time of 0.0005 s gives 500, and 700 for
            // the late offset.
            const qint64 offsetUs = std::llround(sensor->GetStartTime() * 1000000.0);
            m_driver.SetSamplePeriod(c, period);
            WriteParameter(c, kParamDigitalMode, 10);
            WriteParameter(c, kParamMotionOffset, offsetUs);
            WriteParameter(c, kParamMotionOffsetLate, offsetUs + 200);
            if (c + 1 <= layout.lastDigital) {
                m_driver.SetSamplePeriod(c + 1, period);
                WriteParameter(c + 1, kParamDigitalMode, 5);
            }
            // Skips the echo input just set to mode 5; otherwise the next pass could give it a
            // mode of its own.
            ++c;
        } else if (sensor && sensor->IsDigitalCounter()) {
            // The counter advances on rotary sensors only, so the counts go to the first, third
            // and so on of the rotary channels. Any resolution other than 360 is written as 1440.
            if (IsOneOfQuartzIds(sensor->GetSensorId(), kQuartzRotaryIds) && rotaryChannels++ % 2 == 0)
                WriteParameter(c, kParamRotaryCounts, sensor->GetResolution() == 360 ? 360 : 1440);
            m_driver.SetSamplePeriod(c, sensor->GetSamplePeriod(true));
            WriteParameter(c, kParamDigitalMode, 1);
        } else if (sensor || (layout.IsEventDigital(c) && timers)) {
            WriteParameter(c, kParamDigitalMode, 4);
            WriteParameter(c, kParamEventWindow, 100);
        }
    }
}

void QuartzRunPreparation::PrepareConverters()
{
    const QuartzChannelLayout& layout = m_state.layout;
    m_state.analogPeriod = 0.0;
    m_state.gains = {{1.0, 1.0, 1.0, 1.0}};
    // A converter's sensor may sit on the channel itself or on its alias, the position higher by
    // layout.alias; the channel itself is preferred.
    auto converterSensor = [this, &layout](int c) {
        NorvaSensor* sensor = SensorAt(c);
        return sensor ? sensor : SensorAt(c + layout.alias);
    };
    for (int c = layout.firstConverter; c <= layout.lastConverter; ++c) {
        NorvaSensor* sensor = converterSensor(c);
        if (!sensor)
            continue;
        // A motion adapter streams at the pace of the sensor on its first
        // input, undecimated.
        NorvaSensor* pacing = MotionAdapterPacing::PacingSensor(m_owner.GetHost(), sensor);
        const double period = pacing ? pacing->GetSamplePeriod(true) : sensor->GetSamplePeriod(true);
        const int decimation = pacing ? 0 : QuartzSampleTiming::DecimationFor(period);
        // With decimation the device runs at a period of 1 s, while analogPeriod below keeps the
        // sensor's full period.
        m_driver.SetSamplePeriod(c, decimation > 0 ? 1.0 : period);
        sensor->SetDecimation(decimation);
        // One period serves all converter channels; if they differ, the last channel with a sensor
        // decides.
        m_state.analogPeriod = period;
        if (layout.IsGainInput(c)) {
            const int gain = QuartzGainOfSetting(sensor->GetGainIndex());
            WriteParameter(c, kParamGain, gain);
            // Kept because the trigger level must be scaled by the same gain as the samples.
            m_state.gains[size_t(c - layout.firstGainInput)] = gain;
        }
    }
    // These periods do not touch analogPeriod, which therefore stays 0 when only built-in channels
    // are in use.
    for (int c = layout.firstBuiltIn; c <= layout.lastBuiltIn; ++c) {
        if (NorvaSensor* sensor = SensorAt(c))
            m_driver.SetSamplePeriod(c, sensor->GetSamplePeriod(true));
    }
    if (m_state.scanList.isEmpty())
        return;
    m_driver.WriteScanList(m_state.scanList);
    // A zero period here means the list has entries but no converter sensor set a pace. The first
    // converter then gets a period of its own, 1 µs on the Quartz and 2 µs on the Shale, so that
    // the rate below has a period to work from.
    if (m_state.analogPeriod == 0.0 && m_owner.GetChannel(layout.firstAliasGroup)) {
        WriteParameter(layout.firstConverter, kParamBuiltInOnly, 1);
        m_state.analogPeriod = layout.quartz ? 1e-6 : 2e-6;
        m_driver.SetSamplePeriod(layout.firstConverter, m_state.analogPeriod);
    }
    const QuartzSampleTiming::Rate rate =
        QuartzSampleTiming::ComputeRate(layout.quartz, m_state.analogPeriod, m_state.scanList, false);
    // The state holds seconds, while the register takes thousandths of a nanosecond: a step of 500
    // ns is stored as 5e-7 and written as 500000.
    m_state.conversionTime = double(rate.stepNs) * 1e-9;
    if (layout.quartz)
        WriteParameter(0, kParamConversionStep, rate.stepNs * 1000);
    WriteParameter(4, kParamAveragingA, rate.averaging);
    WriteParameter(4, kParamAveragingB, rate.averaging);
}

void QuartzRunPreparation::PreparePorts()
{
    const QuartzChannelLayout& layout = m_state.layout;
    for (int c = layout.firstPort; c <= layout.lastPort; ++c) {
        NorvaInterfaceChannel* channel = m_owner.GetChannel(c);
        NorvaSensor* sensor = SensorAt(c);
        if (!sensor || !channel->IsManualChoice())
            continue;
        // A motion adapter streams at the pace of the sensor on its first
        // input, undecimated.
        NorvaSensor* pacing = MotionAdapterPacing::PacingSensor(m_owner.GetHost(), sensor);
        const double period = pacing ? pacing->GetSamplePeriod(true) : sensor->GetSamplePeriod(true);
        const int decimation = pacing ? 0 : QuartzSampleTiming::DecimationFor(period);
        m_driver.SetSamplePeriod(c, decimation > 0 ? 1.0 : period);
        sensor->SetDecimation(decimation);
        WriteParameter(c, kParamSampleSize, sensor->GetRecordSize());
        WriteParameter(c, kParamSendReset, sensor->GetSendResetCmd() ? 1 : 0);
        m_driver.WriteMicroseconds(c, sensor->GetStartTime());
        // A sensor that zeroes on reading is read once and the bytes thrown away, so the run
        // starts from zero. The size is held between 0 and the buffer's length, since a larger
        // record would overrun it.
        if (sensor->IsZeroOnRead() && sensor->GetZeroOnStart()) {
            uchar discard[kQuartzMaxDiscardRead];
            int received = 0;
            m_driver.ReadChannelSample(c, discard, std::min(std::max(sensor->GetRecordSize(), 0), kQuartzMaxDiscardRead),
                                        &received);
        }
        // The argument is a rate in samples per second: a period of 0.25 s sends 4. The cap keeps
        // a tiny period from exceeding what 32 bits can hold, and a zero period sends nothing.
        if (sensor->HasMeasurementSelect() && period > 0.0)
            SendSpiCommand(c, kQuartzSpiSelect, QuartzLittleEndian32(quint32(std::min(1.0 / period, 4294967295.0))));
        // Each capable sensor first gets a default record; PrepareHardwareTrigger later sends a
        // filled one only to the sensor that triggers.
        if (sensor->SupportsTrigger())
            SendSpiCommand(c, kQuartzSpiTriggerRecord, TrellisInterface::TriggerRecord().Encode());
    }
}

// Chooses between three ways: a port sensor that watches for the trigger itself, a trigger on a
// converter channel, or none, with mode 0 written. An unsuitable trigger is not an error and
// returns true; false means the record could not be written to the port sensor.
bool QuartzRunPreparation::PrepareHardwareTrigger()
{
    INorvaInterfaceHost* host = m_owner.GetHost();
    if (!host) {
        WriteParameter(0, kParamTriggerMode, 0);
        return true;
    }
    NorvaTriggerState& trigger = host->GetNorvaTriggerState();
    auto* measurement = dynamic_cast<NorvaMeasurement*>(trigger.GetTriggerMeasurement());
    auto* sensor = measurement ? dynamic_cast<NorvaSensor*>(measurement->GetSensor()) : nullptr;
    const int position = sensor ? m_owner.PositionOf(m_owner.FindChannelEntry(sensor)) : -1;
    double scale = 0.0;
    double offset = 0.0;
    // Gives the line from the measurement's units to those of the raw measurement beneath it, raw
    // = level * scale + offset. Null means there is no such line, and so no hardware trigger.
    INorvaMacroOwner* rawOwner = measurement && measurement->GetMacro()
                                ? measurement->GetMacro()->ComputeLinearTransform(&scale, &offset)
                                : nullptr;
    // The order of the tests matters: a position of 0 or more proves that sensor is not null
    // before its period is read.
    if (trigger.GetEdgeKind() == 0 || !rawOwner || position < 0 ||
        sensor->GetSamplePeriod(true) > kQuartzFastestTriggerPeriod) {
        WriteParameter(0, kParamTriggerMode, 0);
        return true;
    }
    const QuartzChannelLayout& layout = m_state.layout;
    int mode = trigger.GetEdgeKind();
    // A negative scale turns a rise of the measurement into a fall of the raw value, so edge modes
    // 2 and 3 change places; mode 1 stays.
    if (scale < 0.0 && (mode == 2 || mode == 3))
        mode = mode == 2 ? 3 : 2;
    if (layout.IsPort(position) && sensor->SupportsTrigger()) {
        const int index = sensor->GetTriggerMeasurementIndex(measurement);
        if (index < 0) {
            SendSpiCommand(position, kQuartzSpiTriggerRecord, TrellisInterface::TriggerRecord().Encode());
            return true;
        }
        const double period = sensor->GetSamplePeriod(true);
        const QByteArray record =
            TrellisInterface::MakeTriggerRecord(trigger.GetLevel() * scale + offset, mode, index,
                                                trigger.GetPreTriggerTime(), trigger.GetPostTriggerTime(), period)
                .Encode();
        // Replaces what PreparePorts wrote for this port. The sensor's own sample period is not
        // lost, as it travels inside the record.
        WriteParameter(position, kParamSampleSize, 1);
        m_driver.SetSamplePeriod(position, kQuartzTriggerStatusPeriod);
        WriteParameter(position, kParamSendReset, 1);
        trigger.SetInhibited(true);
        // Assembled here rather than through SendSpiCommand because the outcome of this write
        // decides whether Prepare succeeds.
        QByteArray bytes(1, char(kQuartzSpiTriggerRecord));
        bytes += record;
        // The batch goes first: the record arms a sensor already configured.
        m_driver.FlushBatch();
        return m_driver.WriteSpiData(position, bytes.constData(), bytes.size());
    }
    if (!layout.IsConverter(position) && !layout.IsAliasGroup(position)) {
        WriteParameter(0, kParamTriggerMode, 0);
        return true;
    }
    int channel = layout.IsAliasGroup(position) ? position - layout.alias : position;
    // The scan list is searched by this number later, after channel may have been changed to 14.
    const int ownChannel = channel;
    trigger.SetInhibited(true);
    const double analogPeriod = m_state.analogPeriod;
    // Turns a time into a sample count, one extra included: 0.5 s at a period of 0.001 s gives
    // 501. Capping before the conversion keeps huge times within the integer's range, and without
    // a usable period the maximum is taken.
    auto count = [analogPeriod](double seconds) {
        if (!(analogPeriod > 0.0))
            return qint64(kQuartzMaxConverterTriggerCount);
        const double samples = seconds / analogPeriod + 1.0;
        return qint64(std::min(samples, double(kQuartzMaxConverterTriggerCount)));
    };
    const qint64 pre = count(trigger.GetPreTriggerTime());
    const qint64 post = count(trigger.GetPostTriggerTime());
    double level = trigger.GetLevel();
    double raw = 0.0;
    if (layout.quartz) {
        if (channel == 11 && rawOwner->GetID() == 1)
            channel = 14;
        if (layout.IsGainInput(channel))
            level = (m_state.gains[size_t(channel - layout.firstGainInput)] * level * scale + offset) * 0.5;
        else if (channel == 11)
            level = level * 2.0 / 3.0;
        else if (channel == 14)
            level = level * 3.413;
        // Scan slots alternate between the two converters, so slot 3 takes the offset of the
        // second one. A channel not in the list gets no correction.
        const int slot = m_state.scanList.indexOf(qint8(ownChannel));
        if (slot >= 0)
            level += m_state.converterOffsets[size_t(slot % 2)];
        // The raw scale runs downwards: level 0 gives 8192, 5 gives 4096 and 10 gives 0.
        raw = (2.0 - level / 5.0) * 4096.0;
    } else {
        if (layout.IsGainInput(channel))
            level = level * m_state.gains[size_t(channel - layout.firstGainInput)] * scale + offset;
        else if (channel == 5)
            level = level * 25.0;
        // Also inverted, with 0 at 8192 and 10 at 0; -10 gives 16384, which the limit below brings
        // to 16383.
        raw = (10.0 - level) * 16384.0 / 20.0;
    }
    // Converting a NaN or infinite value to an integer would be undefined, so such a level becomes
    // 0; others are held to the 14-bit range.
    raw = std::isfinite(raw) ? std::max(0.0, std::min(16383.0, raw)) : 0.0;
    WriteParameter(channel, kParamTriggerChannel, 0);
    WriteParameter(0, kParamTriggerLevel, qint64(raw));
    WriteParameter(0, kParamPreTrigger, pre);
    WriteParameter(0, kParamPostTrigger, post);
    WriteParameter(0, kParamTriggerMode, mode >= 1 && mode <= 3 ? mode : 0);
    return true;
}

