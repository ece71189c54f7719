/*
 * Turns the device's raw sample stream into sensor samples, digital events and trigger updates.
 * Poll reads a header and then its payload into m_block, HandleBlock picks a handler by block
 * type, and the handler decodes from that buffer and passes the result on, mostly through Feed.
 * What must survive from one block to the next (previous volts, minute count, rotary time,
 * first-block flag) lives in the run state shared with the interface. Its scan list, gains and
 * offsets have to match the running device before analog blocks arrive. A result other than Ok
 * ends the poll at once.
 */
#include "Interfaces/QuartzBlockDecoder.h"

#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/INorvaInterfaceHost.h"
#include "Hardware/INorvaMeasurement.h"
#include "Hardware/NorvaDigitalEvent.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaTriggerState.h"
#include "Interfaces/IQuartzDevice.h"
#include "Interfaces/NorvaInterface.h"
#include "Interfaces/QuartzRunState.h"
#include "Platform/IMonotonicClock.h"

#include <QDebug>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int kBlockAnalogBlock = 4;
constexpr int kBlockDigitalEventBlock = 5;
constexpr int kBlockTriggerIndexBlock = 6;
constexpr int kBlockTriggerCompleteBlock = 7;
constexpr int kBlockOverflowBlock = 8;
constexpr int kBlockDividedAnalogBlock = 9;
constexpr int kBlockScaledValueBlock = 10;
constexpr int kBlockDifferenceBlock = 11;
constexpr int kBlockDisconnectBlock = 12;
constexpr int kBlockMinuteMark = 15;
// Twenty volts span 16384 raw steps and run downwards: raw 0 is +10 V, 8192 is 0 V and 16384 is
// -10 V before the offset.
constexpr double kBlockRawStep = 1.0 / 16384.0;
constexpr double kBlockFollowerDivisor = 3.413;
constexpr int kBlockEchoLatencyUs = 329;
// Caps the frame requested after a sensor-side trigger, however long the pre- and post-trigger
// times are.
constexpr int kBlockMaxTriggerSamples = 512;
constexpr uchar kBlockTriggerStatusCommand = 11;
constexpr uchar kBlockTriggerWindowCommand = 12;
constexpr int kBlockTriggerReportSize = 12;

// These ids get their two-channel handling in DecodeDigitalEvents. The list holds the same four
// ids as kQuartzRotaryIds, so both must change together.
bool IsQuartzRotarySensorId(int id)
{
    return id == 1131 || id == 2047 || id == 21131 || id == 23013;
}

qint64 QuartzPollElapsedMs(IMonotonicClock& clock, qint64 start)
{
    // A clock that reports a frequency of 0 must not cause a division by zero.
    const qint64 frequency = std::max<qint64>(clock.GetFrequency(), 1);
    // Multiplying before dividing keeps the milliseconds: 1500000 ticks at 10 MHz give 150, where
    // dividing first would give 0.
    return (clock.GetCounter() - start) * 1000 / frequency;
}

} // namespace

// The buffer fits the largest payload exactly: a 16-bit length of at most 65535 is padded to
// 65536. Poll relies on this and does not check the size again.
QuartzBlockDecoder::QuartzBlockDecoder(NorvaInterface& owner, QuartzRunState& state)
    : m_owner(owner), m_state(state), m_block(kBlockBufferSize)
{
}

NorvaSensor* QuartzBlockDecoder::SensorAt(int channel) const
{
    NorvaInterfaceChannel* entry = m_owner.GetChannel(channel);
    return entry ? entry->GetNorvaSensor() : nullptr;
}

NorvaSensor* QuartzBlockDecoder::ConverterSensor(int channel) const
{
    // A sensor on the converter channel itself wins. Otherwise the aliased channel is tried, for
    // example 4 + 37 = 41 on the Quartz layout or 2 + 8 = 10 on the Shale one.
    if (NorvaSensor* own = SensorAt(channel))
        return own;
    return SensorAt(channel + m_state.layout.alias);
}

// Handlers may pass a null sensor or an empty buffer; both are dropped here, so an unoccupied
// channel needs no check of its own.
void QuartzBlockDecoder::Feed(NorvaSensor* sensor, const void* bytes, int length)
{
    if (sensor && length > 0)
        sensor->ProcessSampleData(static_cast<const uchar*>(bytes), length, false);
}

Zuzer::ZuzerError::Enum QuartzBlockDecoder::Poll(IQuartzDevice& device, NorvaPollContext& poll,
                                                 IMonotonicClock& clock)
{
    const qint64 start = clock.GetCounter();
    for (;;) {
        // Zero can stand for "no header waiting" because a valid header has 0xC3 in its low byte
        // and so is never 0.
        if (m_pendingHeader == 0) {
            if (device.AvailableSampleBytes() < 4)
                break;
            uchar header[4];
            if (device.ReadSampleData(header, 4) != 4)
                break;
            const quint32 word = qFromLittleEndian<quint32>(header);
            // A wrong mark means the reader has lost its place between blocks. Lengths can no
            // longer be trusted to lead to the next header, so the poll ends with an error.
            if (header[0] != kHeaderMark) {
                qDebug("Invalid Quartz block header %08x\n", word);
                m_pendingHeader = 0;
                return Zuzer::ZuzerError::DataOverflowError;
            }
            // Kept in a member because the payload may not have arrived yet. The next poll then
            // goes on with the payload instead of reading its first bytes as a header.
            m_pendingHeader = word;
        }
        const int type = int((m_pendingHeader >> 8) & 0xFF);
        const int length = int(m_pendingHeader >> 16);
        // The bytes C3 04 06 00 give type 4 and length 6, and 8 bytes are read. Handlers get the
        // unpadded 6, so they never decode the filler.
        const int padded = (length + 3) & ~3;
        if (device.AvailableSampleBytes() < padded)
            break;
        if (padded > 0 && device.ReadSampleData(m_block.data(), padded) != padded)
            break;
        // Cleared before the block is handled, so that an error returned by the handler does not
        // leave a header whose payload is already used up.
        m_pendingHeader = 0;
        const Zuzer::ZuzerError::Enum outcome = HandleBlock(device, poll, type, length);
        if (outcome != Zuzer::ZuzerError::Ok)
            return outcome;
        // Checked after a whole block, so a poll can overrun the budget by one block but never
        // stops inside one. The overflow and read-error checks below then wait until a poll runs
        // out of data.
        if (QuartzPollElapsedMs(clock, start) > kPollBudgetMs)
            return Zuzer::ZuzerError::Ok;
    }
    // The data ran short.
    if (device.HasOverflowed())
        return Zuzer::ZuzerError::DataOverflowError;
    if (device.HasReadError()) {
        qDebug("Quartz driver read error");
        return Zuzer::ZuzerError::DataReadError;
    }
    return Zuzer::ZuzerError::Ok;
}

// The payload has already left the stream when this runs, so a block skipped here for its type or
// content does not disturb the reading of the next one.
Zuzer::ZuzerError::Enum QuartzBlockDecoder::HandleBlock(IQuartzDevice& device, NorvaPollContext& poll, int type,
                                                        int length)
{
    const uchar* payload = m_block.data();
    switch (type) {
    case 0:
    case 1:
    case 2:
    case 3:
        // For types 0 to 3 the block type is itself the port number.
        HandlePortBlock(device, poll, type, length);
        break;
    case kBlockAnalogBlock:
        // Plain samples are 16 bits wide and need no division.
        DecodeAnalog(payload, length, 2, 1.0);
        break;
    case kBlockDigitalEventBlock:
        DecodeDigitalEvents(poll, length);
        break;
    case kBlockTriggerIndexBlock:
        HandleTriggerIndex(poll, length);
        break;
    case kBlockTriggerCompleteBlock:
        HandleTriggerComplete(poll);
        break;
    case kBlockOverflowBlock:
        return Zuzer::ZuzerError::DataOverflowError;
    case kBlockDividedAnalogBlock: {
        if (length < 4)
            break;
        // The first four bytes are a divisor for the 32-bit samples behind them: a sample of 81920
        // with divisor 10 counts as raw 8192, which is 0 V before the offset.
        const quint32 divisor = qFromLittleEndian<quint32>(payload);
        if (divisor == 0) {
            qDebug("Quartz analog block with a divisor of 0 skipped");
            break;
        }
        DecodeAnalog(payload + 4, length - 4, 4, double(divisor));
        break;
    }
    case kBlockScaledValueBlock:
        HandleScaledValues(length);
        break;
    case kBlockDifferenceBlock:
        HandleDifferenceValues(length);
        break;
    case kBlockDisconnectBlock: {
        // A payload too short to name the source is still reported as a disconnect, with 0 in the
        // log.
        const qint32 source = length >= 4 ? qFromLittleEndian<qint32>(payload) : 0;
        qDebug("Quartz sensor disconnect error: src=%d", int(source));
        return Zuzer::ZuzerError::DataReadError;
    }
    default:
        qDebug("Unsupported data request: %08x", quint32((length << 16) | (type << 8) | kHeaderMark));
        break;
    }
    return Zuzer::ZuzerError::Ok;
}

void QuartzBlockDecoder::HandlePortBlock(IQuartzDevice& device, NorvaPollContext& poll, int port, int length)
{
    NorvaSensor* sensor = SensorAt(port);
    if (!sensor || length <= 0)
        return;
    const NorvaTriggerState* trigger = poll.GetTriggerState();
    const INorvaMeasurement* watched = trigger ? trigger->GetTriggerMeasurement() : nullptr;
    // While the trigger is inhibited, blocks from the watched sensor's port carry status bytes,
    // not samples, and must not reach the sensor as data.
    if (trigger && trigger->IsInhibited() && watched && watched->GetSensor() == sensor) {
        ReadTriggerFrame(device, poll, port, sensor, length);
        return;
    }
    // Adapter data is passed on unsplit and with its full length; without an adapter in the poll
    // context it is dropped.
    if (sensor->IsDigitalAdapterSensor()) {
        if (INorvaDigitalAdapter* adapter = poll.GetDigitalAdapter())
            adapter->ProcessAdapterData(sensor, m_block.data(), length, poll);
        return;
    }
    // Only whole records go to the sensor: a partial one would be read as
    // the start of a record by the next block.
    const int recordSize = sensor->GetRecordSize();
    // Also guards the division below against a record size of 0.
    if (recordSize <= 0)
        return;
    // With 4-byte records, a 10-byte block delivers 8 bytes and the last 2 are discarded.
    Feed(sensor, m_block.data(), length / recordSize * recordSize);
}

void QuartzBlockDecoder::ReadTriggerFrame(IQuartzDevice& device, NorvaPollContext& poll, int port,
                                          NorvaSensor* sensor, int length)
{
    const uchar* status = m_block.data();
    // Bit 0 of any status byte signals that the trigger fired; until then there is nothing to
    // fetch.
    if (std::none_of(status, status + length, [](uchar byte) { return byte & 1; }))
        return;
    // The caller has already checked that the poll has a trigger state, so it can be dereferenced.
    NorvaTriggerState& trigger = *poll.GetTriggerState();
    // Set before the exchange with the sensor, so the trigger counts as fired even when one of the
    // reads below fails and no frame is delivered.
    trigger.SetFired(true);
    device.StopSampling();
    uchar report[kBlockTriggerReportSize] = {};
    int received = 0;
    // The report is read only if its command was written, and a report shorter than 12 bytes is
    // refused as a whole.
    if (!device.WriteSpiData(port, &kBlockTriggerStatusCommand, 1) ||
        !device.ReadSpiData(port, report, kBlockTriggerReportSize, &received) || received < kBlockTriggerReportSize) {
        qDebug("Quartz trigger report not read");
        return;
    }
    // Widened to 64 bits so that the subtractions below can go negative when the trigger came
    // early.
    const qint64 index = qFromLittleEndian<quint32>(report + 6);
    const double period = sensor->GetSamplePeriod(true);
    // Written as a negated comparison so that a NaN period is refused along with zero and negative
    // ones.
    if (!(period > 0.0)) {
        qDebug("Quartz trigger frame of a sensor without a period skipped");
        return;
    }
    // The three counts are truncated separately, so around can be one more than pre + post: with
    // period 1 and both times 1.5 they are 1 and 1, but around is 3.
    const qint64 post = qint64(trigger.GetPostTriggerTime() / period);
    const qint64 pre = qint64(trigger.GetPreTriggerTime() / period);
    const qint64 around = qint64((trigger.GetPreTriggerTime() + trigger.GetPostTriggerTime()) / period);
    // The reported index lies at the end of the post-trigger part. With index 100, period 0.5 s,
    // pre 10 s and post 20 s, the trigger is at (100 - 40) * 0.5 = 30 s and the frame starts at
    // sample 40.
    trigger.SetTriggerTime(double(index - post) * period);
    sensor->SetSampleIndex(int(std::max<qint64>(index - around, std::numeric_limits<int>::min())));
    const qint64 count = std::min<qint64>(std::max<qint64>(post + pre, 0), kBlockMaxTriggerSamples);
    const qint64 bytes = count * std::max(sensor->GetRecordSize(), 0);
    // The length is also sent negated as a signed 16-bit number, so it may not exceed 0x7FFF.
    if (bytes <= 0 || bytes > 0x7FFF)
        return;
    uchar window[5];
    // The request is the command, minus the length and then the length, both little-endian: 100
    // bytes are asked for with 0C 9C FF 64 00.
    window[0] = kBlockTriggerWindowCommand;
    qToLittleEndian<qint16>(qint16(-bytes), window + 1);
    qToLittleEndian<quint16>(quint16(bytes), window + 3);
    if (!device.WriteSpiData(port, window, int(sizeof window)))
        return;
    m_frame.assign(size_t(bytes), 0);
    received = 0;
    if (!device.ReadSpiData(port, m_frame.data(), int(bytes), &received))
        return;
    poll.ReportSampleDataReceived();
    // Cuts the answer to whole records and never beyond what was asked: 103 bytes received with
    // 4-byte records give 100. The inner maximum avoids dividing by 0.
    const int whole = std::min<int>(received, int(bytes)) / std::max(sensor->GetRecordSize(), 1) *
                      std::max(sensor->GetRecordSize(), 1);
    Feed(sensor, m_frame.data(), whole);
    // Must follow the feed, since it closes the frame the samples belong to.
    sensor->SetFrameComplete();
}

double QuartzBlockDecoder::GainScaled(int channel, double volts) const
{
    // An aliased channel is first mapped back to the converter channel that measures it, so 41 on
    // the Quartz layout takes the gain of input 4.
    const QuartzChannelLayout& layout = m_state.layout;
    if (layout.IsAliasGroup(channel))
        channel -= layout.alias;
    if (layout.IsGainInput(channel)) {
        const double gain = m_state.gains[size_t(channel - layout.firstGainInput)];
        const double scale = layout.quartz ? 2.0 : 1.0;
        // A gain of 0 counts as 1 instead of dividing by zero. On the Quartz layout, 5 V at gain
        // 10 becomes 5 * 2 / 10 = 1 V.
        return gain != 0.0 ? volts * scale / gain : volts * scale;
    }
    if (layout.quartz) {
        if (channel == 11)
            return volts * 1.5;
        if (channel == 14)
            return volts / kBlockFollowerDivisor;
        return volts;
    }
    if (channel == 5)
        return volts / 25.0;
    return volts;
}

// Samples lie in rows, one value for each scan-list slot, so the list must be in the order the
// device scans. Each converter slot is gathered into m_scratch as volts and fed to its sensor in
// one call.
void QuartzBlockDecoder::DecodeAnalog(const uchar* samples, int length, int bytesPerSample, double divisor)
{
    const int slotCount = m_state.scanList.size();
    if (slotCount <= 0 || length < bytesPerSample)
        return;
    // An incomplete last row is dropped: 26 bytes of 2-byte samples over 3 slots give 4 values a
    // slot and leave 2 bytes unused.
    const int perSlot = length / slotCount / bytesPerSample;
    const QuartzChannelLayout& layout = m_state.layout;
    auto raw = [&](int sample, int slot) -> double {
        const uchar* at = samples + (size_t(sample) * slotCount + slot) * bytesPerSample;
        const double value = bytesPerSample == 2 ? double(qFromLittleEndian<quint16>(at))
                                                 : double(qFromLittleEndian<quint32>(at));
        return value / divisor;
    };
    auto volts = [&](double value, int converterSlot) {
        // Even slots are corrected with the first converter's offset and odd slots with the
        // second's, so the position in the scan list matters, not the channel number.
        return 10.0 - value * kBlockRawStep * 20.0 - m_state.converterOffsets[size_t(converterSlot % 2)];
    };
    for (int j = 0; j < slotCount && j < QuartzRunState::kMaxScanSlots; ++j) {
        const int channel = m_state.scanList[j];
        if (!layout.IsConverter(channel))
            continue;
        // On the Quartz layout the slot after channel 11 belongs to the same sensor. Its values
        // are fed interleaved with those of channel 11, and the slot is then skipped.
        const bool withFollower = layout.quartz && channel == 11 && j + 1 < slotCount &&
                                  j + 1 < QuartzRunState::kMaxScanSlots;
        double factor = 1.0;
        // Slots are converted in pairs, so slot j lags the first pair by j / 2 conversions. The
        // factor shifts its value back by linear interpolation: slot 4 with 10 us conversions and
        // a 100 us period gets 0.8, and a step from 1 V to 2 V yields 1.8 V.
        if (j > 1 && m_state.analogPeriod > 0.0)
            factor = 1.0 - double(j / 2) * m_state.conversionTime / m_state.analogPeriod;
        auto interpolate = [&](int slot, double v) {
            if (slot <= 1)
                return v;
            double& previous = m_state.previousVolts[size_t(slot)];
            // There is no earlier sample to interpolate from, so values in the first block pass
            // uncorrected and just set up the history for the next one.
            if (m_state.firstBlock)
                previous = v;
            const double corrected = previous + (v - previous) * factor;
            // The history keeps the measured value, not the corrected one, so corrections do not
            // build up.
            previous = v;
            return corrected;
        };
        m_scratch.clear();
        for (int i = 0; i < perSlot; ++i) {
            double v = volts(raw(i, j), j);
            // The current offset is in volts at the converter and has to be added before
            // GainScaled divides by 25.
            if (!layout.quartz && channel == 5)
                v += m_state.outputCurrentOffset;
            m_scratch.push_back(GainScaled(channel, interpolate(j, v)));
            if (withFollower) {
                const double follower = interpolate(j + 1, volts(raw(i, j + 1), j));
                m_scratch.push_back(follower / kBlockFollowerDivisor);
            }
        }
        Feed(ConverterSensor(channel), m_scratch.data(), int(m_scratch.size() * sizeof(double)));
        if (withFollower)
            ++j;
    }
    // Cleared after all slots are done; clearing it inside the loop would make later slots
    // interpolate from values that were never measured.
    m_state.firstBlock = false;
}

void QuartzBlockDecoder::DecodeDigitalEvents(NorvaPollContext& poll, int length)
{
    const QuartzChannelLayout& layout = m_state.layout;
    for (int at = 0; at + 4 <= length; at += 4) {
        const quint32 word = qFromLittleEndian<quint32>(m_block.data() + at);
        // Bits 30-31 hold the kind, 26-29 the input and 0-25 a time in microseconds. 0x440F4240 is
        // kind 1 on input 1 at 1000000 us; two minute marks into the run, its event time is 121 s.
        const int kind = int(word >> 30);
        const int offset = int((word >> 26) & 0x0F);
        const qint64 time = qint64(word & 0x03FFFFFF);
        // The 26-bit time reaches only about 67 s, so these marks carry the minutes. They belong
        // to no input and must be taken out before the channel lookup.
        if (offset == kBlockMinuteMark) {
            ++m_state.minuteCounter;
            continue;
        }
        const int channel = layout.firstDigital + offset;
        NorvaInterfaceChannel* entry = m_owner.GetChannel(channel);
        if (channel > layout.lastDigital || !entry)
            continue;
        NorvaSensor* sensor = entry->GetNorvaSensor();
        if (kind == 3) {
            if (!sensor)
                continue;
            // The start time is turned into microseconds and the fixed latency added; 0.5 rounds
            // to nearest. With a start time of 0, a time of 1329 gives 1000, and anything up to
            // the latency gives 0.
            const qint64 latency = qint64(sensor->GetStartTime() * 1000000.0 + kBlockEchoLatencyUs + 0.5);
            const qint32 value = time > latency ? qint32(time - latency) : 0;
            uchar bytes[4];
            qToLittleEndian<qint32>(value, bytes);
            Feed(sensor, bytes, 4);
        } else if (kind == 2) {
            if (!sensor)
                continue;
            if (IsQuartzRotarySensorId(sensor->GetSensorId())) {
                NorvaSensor* previous = channel > 0 ? SensorAt(channel - 1) : nullptr;
                // A rotary sensor occupies two neighbouring channels. Finding the same sensor one
                // channel lower marks this word as the second of the pair.
                const bool second = channel == 0 || previous == sensor;
                if (!second) {
                    m_state.rotaryTime = time;
                } else {
                    uchar bytes[4];
                    // The sensor gets first time minus second, so the sign tells which input came
                    // first: 500 then 800 gives -300. One rotaryTime serves the whole interface,
                    // so the second word pairs with the latest first one.
                    qToLittleEndian<qint32>(qint32(m_state.rotaryTime - time), bytes);
                    Feed(sensor, bytes, 4);
                }
            } else {
                // For other sensors the time field carries a value, of which the low 16 bits are
                // delivered.
                uchar bytes[2];
                qToLittleEndian<quint16>(quint16(time), bytes);
                Feed(sensor, bytes, 2);
            }
        } else {
            // Kinds 0 and 1 are edges. They need a channel but no sensor, and kind 0 is passed on
            // as event kind 2.
            NorvaDigitalEvent event;
            event.time = double(m_state.minuteCounter) * 60.0 + double(time) / 1000000.0;
            event.channel = entry;
            event.kind = quint8(kind == 1 ? 1 : 2);
            if (INorvaDigitalInterface* events = poll.GetDigitalEvents())
                events->AddEvent(event);
            if (INorvaInterfaceHost* host = m_owner.GetHost())
                host->ReportDigitalInput(&m_owner, channel, 0);
        }
    }
}

void QuartzBlockDecoder::HandleTriggerIndex(NorvaPollContext& poll, int length)
{
    NorvaTriggerState* trigger = poll.GetTriggerState();
    const INorvaMeasurement* watched = trigger ? trigger->GetTriggerMeasurement() : nullptr;
    if (!watched || length < 4)
        return;
    const QuartzChannelLayout& layout = m_state.layout;
    NorvaSensor* triggerSensor = nullptr;
    // The watched sensor has to sit on a converter channel, because its period is what turns the
    // sample index into a time.
    for (int c = layout.firstConverter; c <= layout.lastConverter && !triggerSensor; ++c) {
        NorvaSensor* sensor = SensorAt(c);
        if (sensor && sensor == watched->GetSensor())
            triggerSensor = sensor;
    }
    const double period = triggerSensor ? triggerSensor->GetSamplePeriod(true) : 0.0;
    if (!(period > 0.0)) {
        qDebug("Quartz trigger index without a converter sensor's period skipped");
        return;
    }
    const quint32 index = qFromLittleEndian<quint32>(m_block.data());
    trigger->SetTriggerTime(double(index) * period);
    // Converter sensors may differ in period, so the start of the frame is worked out for each:
    // trigger at 5 s, 1 s of pre-trigger and a 0.5 s period give sample 8. It goes negative when
    // the pre-trigger time reaches back before the start.
    for (int c = layout.firstConverter; c <= layout.lastConverter; ++c) {
        NorvaSensor* sensor = SensorAt(c);
        const double own = sensor ? sensor->GetSamplePeriod(true) : 0.0;
        if (!(own > 0.0))
            continue;
        const double first = (trigger->GetTriggerTime() - trigger->GetPreTriggerTime()) / own;
        // Limited while still a double, because converting an out-of-range double to int is
        // undefined.
        sensor->SetSampleIndex(int(std::max(-2147483648.0, std::min(2147483647.0, first))));
    }
}

// The frames are closed even when the poll has no trigger state.
void QuartzBlockDecoder::HandleTriggerComplete(NorvaPollContext& poll)
{
    if (NorvaTriggerState* trigger = poll.GetTriggerState())
        trigger->SetFired(true);
    const QuartzChannelLayout& layout = m_state.layout;
    for (int c = layout.firstConverter; c <= layout.lastConverter; ++c) {
        if (NorvaSensor* sensor = SensorAt(c))
            sensor->SetFrameComplete();
    }
}

void QuartzBlockDecoder::HandleScaledValues(int length)
{
    // Records are 8 bytes, a channel and a signed value in thousandths, so 2500 is fed as 2.5. A
    // partial record at the end is ignored.
    for (int at = 0; at + 8 <= length; at += 8) {
        const quint32 channel = qFromLittleEndian<quint32>(m_block.data() + at);
        const qint32 value = qFromLittleEndian<qint32>(m_block.data() + at + 4);
        // Compared as unsigned before the cast to int, so a huge channel number cannot turn into a
        // negative index.
        if (channel >= quint32(m_owner.GetChannelCount()))
            continue;
        const double scaled = double(value) / 1000.0;
        Feed(SensorAt(int(channel)), &scaled, int(sizeof scaled));
    }
}

void QuartzBlockDecoder::HandleDifferenceValues(int length)
{
    if (length < 4)
        return;
    const qint64 divisor = qFromLittleEndian<qint32>(m_block.data());
    if (divisor == 0) {
        qDebug("Quartz difference block with a divisor of 0 skipped");
        return;
    }
    for (int at = 4; at + 12 <= length; at += 12) {
        const quint32 channel = qFromLittleEndian<quint32>(m_block.data() + at);
        // Held in 64 bits because the difference of two 32-bit values can exceed 32 bits.
        const qint64 a = qFromLittleEndian<qint32>(m_block.data() + at + 4);
        const qint64 b = qFromLittleEndian<qint32>(m_block.data() + at + 8);
        if (channel >= quint32(m_owner.GetChannelCount()))
            continue;
        // The mean difference is a whole number of raw steps, each worth 10/16384 V before the
        // gain: a difference of 163840 with divisor 10 gives 10 V.
        const double value = GainScaled(int(channel), double((b - a) / divisor) * kBlockRawStep * 10.0);
        Feed(SensorAt(int(channel)), &value, int(sizeof value));
    }
}
