/*
 * Arms a trigger that the device evaluates itself and fetches the samples around it once it has
 * fired. Arm disarms the channel, turns the trigger's level into raw units through the
 * measurement's macro, slows the stream to status bytes and then writes the encoded record.
 * ReadFrame is the other half: it stops the streams, reads the frame's end position, sets the
 * sensor's clock and feeds it the frame's bytes. Both go through the interface's driver and work
 * on a trigger state, the host's in Arm and the poll's in ReadFrame.
 */
#include "Interfaces/TrellisDeviceTrigger.h"

#include "Hardware/INorvaInterfaceHost.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaTriggerState.h"
#include "Interfaces/TrellisInterface.h"
#include "Transports/TrellisDriver.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kTriggerSpiRecord = 10;
constexpr int kTriggerSpiStatus = 11;
constexpr int kTriggerSpiWindow = 12;

// Whole samples of the period in the time: 0.3 s at 1 ms is 300 samples,
// not the 299 that the division's rounding error would give.
qint64 TriggerSampleCount(double seconds, double period)
{
    // The negated comparisons turn away NaN as well as zero and negative values.
    if (!(period > 0.0) || !(seconds > 0.0))
        return 0;
    const double samples = seconds / period + 1e-6;
    // The cap comes before the cast, because converting a double too large for the integer type is
    // undefined.
    return samples >= 1e9 ? qint64(1e9) : qint64(samples);
}

} // namespace

QByteArray TrellisDeviceTrigger::Record::Encode() const
{
    // Little-endian in fixed order, so a level of -2 starts the record with FE FF. A default
    // record is zero except for the two FF bytes, and its zero flags are what disarms.
    uchar bytes[10];
    qToLittleEndian<qint16>(level, bytes);
    qToLittleEndian<quint16>(preTrigger, bytes + 2);
    qToLittleEndian<quint16>(postTrigger, bytes + 4);
    qToLittleEndian<quint16>(0xFFFF, bytes + 6);
    qToLittleEndian<quint16>(flags, bytes + 8);
    return QByteArray(reinterpret_cast<const char*>(bytes), int(sizeof bytes));
}

TrellisDeviceTrigger::Record TrellisDeviceTrigger::MakeRecord(double rawLevel, int edgeKind, int index,
                                                              double preTrigger, double postTrigger,
                                                              double period)
{
    Record record;
    auto count = [period](double seconds) {
        // Capped one above the limit, so that too many samples can still be told from exactly 512.
        return std::min<qint64>(TriggerSampleCount(seconds, period), kMaxSamples + 1);
    };
    qint64 pre = count(preTrigger);
    qint64 post = count(postTrigger);
    // The samples before the trigger take precedence. 100 before and 600 after become 100 and 412;
    // 600 before leave 512 and none after.
    if (pre > kMaxSamples) {
        pre = kMaxSamples;
        post = 0;
    } else if (pre + post > kMaxSamples) {
        post = kMaxSamples - pre;
    }
    // Clamped before the cast, since an out-of-range conversion is undefined; NaN and infinity
    // become 0. The cast then drops the fraction.
    const double level = std::isfinite(rawLevel) ? std::max(-32768.0, std::min(32767.0, rawLevel)) : 0.0;
    record.level = qint16(level);
    record.preTrigger = quint16(pre);
    record.postTrigger = quint16(post);
    // The low four bits name the measurement, and 0x10 is set in every record made here, which
    // sets it apart from the disarming one. Index 1 with edge kind 2 gives 0x31; kind 3 adds no
    // bit of its own.
    record.flags = quint16((index & 0x0F) | 0x10);
    if (edgeKind == 1)
        record.flags |= 0x80;
    else if (edgeKind == 2)
        record.flags |= 0x20;
    return record;
}

TrellisDeviceTrigger::TrellisDeviceTrigger(TrellisInterface& owner) : m_owner(owner) {}

bool TrellisDeviceTrigger::Arm(int position, NorvaSensor* sensor, double period)
{
    INorvaInterfaceHost* hardware = m_owner.GetHost();
    TrellisDriver* driver = m_owner.GetTrellisDriver();
    // Without a host there is no trigger to arm, which counts as success; a missing driver does
    // not.
    if (!hardware)
        return true;
    if (!driver)
        return false;
    NorvaTriggerState& trigger = hardware->GetNorvaTriggerState();
    // Cleared first, so that the early returns below do not leave an inhibition from a former run
    // in force.
    trigger.SetInhibited(false);
    QByteArray record = Record().Encode();
    // The disarming write comes before the decisions below, so a channel that gets no new trigger
    // does not keep its old one. Its result does not affect the return value.
    driver->WriteSpiData(position, kTriggerSpiRecord, 0, 0, record.constData(), record.size());
    auto* measurement = dynamic_cast<NorvaMeasurement*>(trigger.GetTriggerMeasurement());
    if (trigger.GetEdgeKind() == 0 || !measurement)
        return true;
    double scale = 0.0;
    double offset = 0.0;
    // The device compares raw values, so the level has to go back through a linear transform; a
    // measurement without one cannot be watched there.
    if (!measurement->GetMacro() || !measurement->GetMacro()->ComputeLinearTransform(&scale, &offset))
        return false;
    int edgeKind = trigger.GetEdgeKind();
    // A negative scale mirrors the slope, so kinds 2 and 3 change places. With scale -100 and
    // offset 500, a value rising from 1 to 3 falls from 400 to 200 in raw units, and a level of 2
    // becomes 300.
    if (scale < 0.0 && (edgeKind == 2 || edgeKind == 3))
        edgeKind = edgeKind == 2 ? 3 : 2;
    // A negative index means the measurement is not among this sensor's raw ones: the channel
    // stays disarmed, which is no failure.
    const int index = sensor->GetTriggerMeasurementIndex(measurement);
    if (index < 0)
        return true;
    record = MakeRecord(trigger.GetLevel() * scale + offset, edgeKind, index, trigger.GetPreTriggerTime(),
                        trigger.GetPostTriggerTime(), period)
                 .Encode();
    // Until the trigger fires the channel streams one status byte a
    // millisecond; the device, not the sample buffers, watches the level.
    if (!driver->SetSamplePeriod(position, 1, 1, 0, 1, 1, 0))
        return false;
    trigger.SetInhibited(true);
    return driver->WriteSpiData(position, kTriggerSpiRecord, 0, 0, record.constData(), record.size());
}

bool TrellisDeviceTrigger::ReadFrame(int position, NorvaSensor* sensor, NorvaPollContext& poll)
{
    TrellisDriver* driver = m_owner.GetTrellisDriver();
    if (!poll.GetTriggerState() || !driver)
        return false;
    NorvaTriggerState& trigger = *poll.GetTriggerState();
    // Set before the first request, so the trigger counts as fired even when reading the frame
    // fails.
    trigger.SetFired(true);
    for (int j = 0; j < m_owner.GetChannelCount(); ++j)
        driver->StopStreaming(j, 0);
    uchar status[12] = {};
    int received = 0;
    if (!driver->ReadSpiData(position, kTriggerSpiStatus, 0, 0, status, int(sizeof status), &received) ||
        received < int(sizeof status))
        return false;
    // The end position is 32 bits in two little-endian words, low word first: 5 and 1 give 65541.
    const qint64 end = qint64(qFromLittleEndian<quint16>(status + 6)) |
                       (qint64(qFromLittleEndian<quint16>(status + 8)) << 16);
    const double period = sensor->GetSamplePeriod(true);
    if (!(period > 0.0))
        return false;
    // At 1 ms with 0.1 s before and 0.2 s after, an end of 1000 gives a first sample of 700, a
    // count of 300 and a trigger time of 0.8 s.
    const qint64 pre = TriggerSampleCount(trigger.GetPreTriggerTime(), period);
    const qint64 post = TriggerSampleCount(trigger.GetPostTriggerTime(), period);
    const qint64 first =
        end - TriggerSampleCount(trigger.GetPreTriggerTime() + trigger.GetPostTriggerTime(), period);
    const qint64 count = std::min<qint64>(std::max<qint64>(pre + post, 0), kMaxSamples);
    // The sensor's clock is a 32-bit signed index: an end position that would
    // carry the frame's records past it is not one the device can report.
    if (first + count > std::numeric_limits<int>::max())
        return false;
    trigger.SetTriggerTime(period * double(end - post));
    sensor->SetSampleIndex(int(first));
    const qint64 bytes = count * std::max(sensor->GetRecordSize(), 0);
    // The window record below holds the length in 16 bits, so a longer frame cannot be asked for.
    if (bytes <= 0 || bytes > 0xFFFF)
        return false;
    m_frameBuffer.assign(size_t(bytes), 0);
    uchar window[4];
    qToLittleEndian<qint16>(qint16(-bytes), window);
    qToLittleEndian<quint16>(quint16(bytes), window + 2);
    if (!driver->WriteSpiData(position, kTriggerSpiWindow, 0, 0, window, int(sizeof window)))
        return false;
    if (!driver->ReadSpiData(position, 0, 0, 0, m_frameBuffer.data(), int(bytes), &received))
        return false;
    poll.ReportSampleDataReceived();
    // Just the bytes that arrived are processed, and never more than the buffer holds.
    sensor->ProcessSampleData(m_frameBuffer.data(), std::min<qint64>(received, bytes), false);
    sensor->SetFrameComplete();
    return true;
}
