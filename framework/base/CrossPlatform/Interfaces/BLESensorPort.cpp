/*
 * Talks to the plug-in sensor on a channel: single readings, state queries, register and memory
 * access, and the trigger. For port types nearly everything passes through PortWrite, which sends
 * a command byte with its data and fetches the reply in one transfer; other types use the driver's
 * own commands. Sensor objects are first mapped to a channel position, and a sensor without one is
 * refused. PrepareTrigger arms the trigger before a run, and CaptureTrigger later evaluates what
 * arrived in the interface's sample buffer, both sharing the host's trigger state.
 */
#include "Interfaces/BLESensorPort.h"

#include "Datasheets/DatasheetManager.h"
#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaInterfaceHost.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaTriggerState.h"
#include "HardwareInterfaces/HarvestDataProgressEventArgs.h"
#include "HardwareInterfaces/IZuzer.h"
#include "Interfaces/BLEInterface.h"
#include "Interfaces/BLELogImage.h"
#include "Interfaces/BLEUserCalRecord.h"
#include "Interfaces/BLEWireless.h"
#include "Interfaces/TrellisInterface.h"
#include "Transports/NorvaBLEDriver.h"

#include <QDateTime>
#include <QDebug>
#include <QDomElement>
#include <QElapsedTimer>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace BLEWireless;

// Sends the bytes and reads readCount bytes back; a negative count reads none. The reply is
// written only on success, so a caller's array keeps its content after a failure.
bool BLESensorPort::PortWrite(int position, const QByteArray& bytes, int readCount, QByteArray* reply)
{
    if (!m_owner.m_driver)
        return false;
    QByteArray read(std::max(readCount, 0), '\0');
    const bool ok = m_owner.m_driver->XferTrellisSpiData(
        position, reinterpret_cast<const quint8*>(bytes.constData()), bytes.size(),
        reinterpret_cast<quint8*>(read.data()), read.size());
    if (ok && reply)
        *reply = read;
    return ok;
}

// Reads one raw record, runs it through the sensor and takes the value the measurement's macro
// then holds. Every failure gives 0.0, which a caller can't tell from a real zero.
double BLESensorPort::ReadInstantValue(Zuzer::IMeasurement* measurement)
{
    auto* own = dynamic_cast<NorvaMeasurement*>(measurement);
    auto* sensor = own ? dynamic_cast<NorvaSensor*>(own->GetSensor()) : nullptr;
    const int position = sensor ? m_owner.PositionOf(m_owner.FindChannelEntry(sensor)) : -1;
    if (!m_owner.m_driver || position < 0)
        return 0.0;
    const int length = std::min(sensor->GetRecordSize(), kMaxSingleRead);
    if (length <= 0)
        return 0.0;
    quint8 buffer[kMaxSingleRead] = {};
    int read = length;
    if (m_owner.GetInterfaceType() == kPortType) {
        if (!ReadSensorMemoryCommand(position, length, buffer))
            return 0.0;
    } else {
        // This path reads at most 16 bytes, and just as many are processed below, so the unread
        // rest of a longer record is not taken for data.
        read = std::min(length, 16);
        if (!m_owner.m_driver->ReadOneSample(position, buffer, read))
            return 0.0;
    }
    // The last argument is true for this single reading, while logged and triggered data pass
    // false.
    sensor->ProcessSampleData(buffer, read, true);
    return own->GetMacro() ? own->GetMacro()->GetY() : 0.0;
}

// Returns the state bits of a sensor, or -1 when they can't be had. Two sensor numbers have their
// own way of asking; the others use port command 0x40, with the reply size taken from the
// datasheet.
int BLESensorPort::GetSensorHardwareState(const Zuzer::ISensor* sensor)
{
    auto* own = dynamic_cast<const NorvaSensor*>(sensor);
    const int position = own ? m_owner.PositionOf(m_owner.FindChannelEntry(own)) : -1;
    if (!m_owner.m_driver || position < 0)
        return -1;
    if (own->GetSensorId() == 2055) {
        QByteArray reply;
        if (!m_owner.m_driver->SendCommand(0, kCommandDevice, Bytes({0x01}), kWaitMs, &reply))
            return -1;
        // Two bytes are read as little-endian, a single byte stands for itself and an empty reply
        // counts as 0. Bit 4 decides the result: 0x10 gives 15, 0x00 gives 11.
        const int value = reply.size() >= 2
                              ? qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(reply.constData()))
                          : reply.isEmpty() ? 0
                                            : quint8(reply[0]);
        return value & 0x10 ? 15 : 11;
    }
    if (own->GetSensorId() == 1128) {
        quint8 sample[7] = {};
        if (!m_owner.m_driver->ReadOneSample(position, sample, 7))
            return -1;
        // The state sits in bits 4 and 5 of the fifth byte: 0x2C gives 2.
        return (sample[4] >> 4) & 0x3;
    }
    DatasheetManager* datasheets = m_owner.GetDatasheets();
    QDomElement element;
    if (datasheets)
        datasheets->GetSensorDatasheet(own->GetSensorId(), element);
    // Stays 0 without a datasheet or a command 64 in it, which ends in -1 below. If the command is
    // listed more than once, the last entry counts.
    int size = 0;
    for (QDomElement command = element.firstChildElement(QStringLiteral("SupportedCmd")); !command.isNull();
         command = command.nextSiblingElement(QStringLiteral("SupportedCmd"))) {
        if (command.attribute(QStringLiteral("ID")).toInt() == 64)
            size = command.attribute(QStringLiteral("Size")).toInt();
    }
    // The reply is gathered in a 32-bit value, so more than 4 bytes would not fit.
    if (size <= 0 || size > 4)
        return -1;
    QByteArray reply;
    if (!PortWrite(position, Bytes({0x40}), size, &reply))
        return -1;
    quint32 value = 0;
    // The lowest byte comes first: 0x34, 0x12 gives 0x1234.
    for (int i = 0; i < reply.size(); ++i)
        value |= quint32(quint8(reply[i])) << (8 * i);
    return own->GetSensorId() == 1129 ? int((value >> 4) & 0x3) : int(value);
}

bool BLESensorPort::SendSensorControlByte(int channel)
{
    return PortWrite(channel, Bytes({0x0E}));
}

// Sends no command byte, it just reads. A negative length is refused here, because PortWrite would
// turn it into an empty read that succeeds.
bool BLESensorPort::ReadSensorMemory(int channel, int length, QByteArray& data)
{
    return length >= 0 && PortWrite(channel, QByteArray(), length, &data);
}

bool BLESensorPort::WriteSensorMemory(int channel, const QByteArray& data)
{
    return PortWrite(channel, data);
}

// Unlike ReadSensorMemory it sends command 0x21 before the read. The buffer must have room for
// length bytes, and it is left alone when the call fails.
bool BLESensorPort::ReadSensorMemoryCommand(int channel, int length, void* buffer)
{
    QByteArray reply;
    if (length < 0 || !buffer || !PortWrite(channel, Bytes({0x21}), length, &reply))
        return false;
    memcpy(buffer, reply.constData(), size_t(std::min(length, int(reply.size()))));
    return true;
}

// Nothing goes to the plug-in sensor: this deletes the channel's record in the device's memory,
// whose tag is a base plus the position.
bool BLESensorPort::SendChannelCommand(int channel)
{
    // The record is kept by the channel's position, as it is saved and restored.
    const int position = m_owner.PositionOfChannelNumber(channel);
    if (!m_owner.m_driver || position < 0)
        return false;
    return m_owner.m_driver->DeleteNVR(kUserCalTagBase + position);
}

bool BLESensorPort::WriteSensorRegister(const Zuzer::ISensor* sensor, int value, int count)
{
    if (!m_owner.m_driver)
        return false;
    // This type takes both value bytes whatever count says, and needs no channel position.
    if (m_owner.GetInterfaceType() == kRegisterCommandType)
        return m_owner.m_driver->SendCommand(0, kCommandDevice,
                                             Bytes({0x02, value & 0xFF, (value >> 8) & 0xFF}), kWaitMs);
    if (m_owner.GetInterfaceType() != kPortType)
        return false;
    const int position = m_owner.PositionOf(m_owner.FindChannelEntry(sensor));
    if (position < 0)
        return false;
    const QByteArray bytes = Bytes({0x09, value & 0xFF, (value >> 8) & 0xFF});
    // count is the number of value bytes after the command byte. For 0x1234, count 1 sends 0x09,
    // 0x34 and count 2 adds 0x12; a count of 0 or less sends the command alone, and a larger one
    // adds nothing.
    return PortWrite(position, bytes.left(std::max(1, std::min(count + 1, int(bytes.size())))));
}

// Called for each active channel. Without a host there is no trigger to set, which counts as
// success. Otherwise a channel is given a neutral setting, a trigger handled by the device, or a
// trigger record for the plug-in sensor.
bool BLESensorPort::PrepareTrigger(int position, NorvaSensor* sensor, double period)
{
    INorvaInterfaceHost* host = m_owner.GetHost();
    if (!host)
        return true;
    NorvaTriggerState& trigger = host->GetNorvaTriggerState();
    trigger.SetInhibited(false);
    const QByteArray defaultBlock = TrellisInterface::TriggerRecord().Encode();
    const bool portType = m_owner.GetInterfaceType() == kPortType;
    auto* measurement = dynamic_cast<NorvaMeasurement*>(trigger.GetTriggerMeasurement());
    // Only the trigger measurement's own sensor is armed.
    if (measurement && measurement->GetSensor() != sensor)
        return true;
    // With no trigger in use a neutral setting is still sent, so that one left from an earlier run
    // does not stay armed. For types without a port that is mode 0, level 0, no samples before and
    // 100 after.
    if (trigger.GetEdgeKind() == 0 || !measurement) {
        if (!portType)
            return m_owner.m_driver->SetTriggerMode(position, 0, 0, 0, 100);
        return PortWrite(position, Bytes({0x0A}) + defaultBlock);
    }
    double gain = 0.0;
    double offset = 0.0;
    // The user's level is in measurement units and the device compares raw values, so a
    // measurement without a linear transform can't be a trigger.
    if (!measurement->GetMacro() || !measurement->GetMacro()->ComputeLinearTransform(&gain, &offset))
        return false;
    // With gain 2 and offset 10, a level of 5 becomes the raw level 20.
    const double rawLevel = trigger.GetLevel() * gain + offset;
    int edgeKind = trigger.GetEdgeKind();
    // A negative gain turns the direction round: when the measured value goes up, the raw value
    // goes down. Edge kinds 2 and 3 therefore change places; other kinds stay.
    if (gain < 0.0 && (edgeKind == 2 || edgeKind == 3))
        edgeKind = edgeKind == 2 ? 3 : 2;
    if (!portType) {
        // The device gets a trigger mode only at periods up to 1 ms with a USB driver; otherwise
        // the mode is 0, though level and counts are sent all the same.
        const bool inhibited = period <= 0.001 && m_owner.GetUsbDriver();
        trigger.SetInhibited(inhibited);
        const int mode = !inhibited ? 0 : edgeKind == 2 ? 2 : edgeKind == 3 ? 3 : 1;
        const int pre = std::min(kMaxDeviceTrigger, PeriodsIn(trigger.GetPreTriggerTime(), period));
        const int post = std::min(kMaxDeviceTrigger, PeriodsIn(trigger.GetPostTriggerTime(), period));
        // The level is held in the signed 16-bit range, so 40000 becomes 32767. NaN and infinities
        // become 0, since NaN has no defined conversion to int.
        const double level = std::isfinite(rawLevel) ? std::max(-32768.0, std::min(32767.0, rawLevel)) : 0.0;
        return m_owner.m_driver->SetTriggerMode(position, mode, int(level), pre, post);
    }
    const int index = sensor->GetTriggerMeasurementIndex(measurement);
    if (index < 0) {
        // Without an index the sensor can't be told which measurement to watch, so it gets the
        // default record. It goes out twice, the second time only if the first succeeded, and the
        // sample period stays as it was.
        const QByteArray write = Bytes({0x0A}) + defaultBlock;
        return PortWrite(position, write) && PortWrite(position, write);
    }
    const QByteArray block =
        TrellisInterface::MakeTriggerRecord(rawLevel, edgeKind, index, trigger.GetPreTriggerTime(),
                                            trigger.GetPostTriggerTime(), period)
            .Encode();
    // Replaces the period set earlier by PrepareChannel: while waiting, the channel delivers
    // 1-byte samples every 1000 microseconds. These are the status bytes that CaptureTrigger
    // searches, and the record itself is written only after this is accepted.
    if (!m_owner.m_driver->SetSamplePeriod(position, 1000, 1, true))
        return false;
    trigger.SetInhibited(true);
    return PortWrite(position, Bytes({0x0A}) + block);
}

// Expects a sensor and a poll context with a trigger state, and received must not exceed the
// sample buffer, as it is used as a bound without a check.
void BLESensorPort::CaptureTrigger(int position, NorvaSensor* sensor, int received, NorvaPollContext& poll)
{
    NorvaTriggerState& trigger = *poll.GetTriggerState();
    if (m_owner.GetInterfaceType() != kPortType) {
        poll.ReportSampleDataReceived();
        trigger.SetFired(true);
        // The trigger lies after the samples taken before it, so its time within the data is the
        // pre-trigger time.
        trigger.SetTriggerTime(trigger.GetPreTriggerTime());
        sensor->ProcessSampleData(m_owner.m_sampleBuffer.data(), received, false);
        sensor->SetFrameComplete();
        return;
    }
    // Each byte is a status whose lowest bit tells that the trigger has come. If none has it set,
    // the method returns and sampling goes on.
    const auto first = std::find_if(m_owner.m_sampleBuffer.begin(), m_owner.m_sampleBuffer.begin() + received,
                                    [](quint8 status) { return status & 1; });
    if (first == m_owner.m_sampleBuffer.begin() + received)
        return;
    trigger.SetFired(true);
    m_owner.m_driver->StopSampling();
    QByteArray status;
    if (!PortWrite(position, Bytes({0x0B}), 12, &status) || status.size() < 10)
        return;
    const auto* s = reinterpret_cast<const uchar*>(status.constData());
    // The count takes bytes 6 to 9, hence the demand for at least 10 above. It is unsigned 32-bit
    // and widened so that the subtractions below can go negative.
    const qint64 count = qint64(qFromLittleEndian<quint32>(s + 6));
    const double period = sensor->GetSamplePeriod(true);
    const int post = PeriodsIn(trigger.GetPostTriggerTime(), period);
    const int pre = PeriodsIn(trigger.GetPreTriggerTime(), period);
    // The count includes the samples after the trigger, so they are taken off: a count of 500 with
    // 100 after it, at 0.01 s, gives 4 s.
    trigger.SetTriggerTime(period * double(count - post));
    const qint64 first64 =
        count - PeriodsIn(trigger.GetPreTriggerTime() + trigger.GetPostTriggerTime(), period);
    // The index of the first sample kept: a count of 500 with 120 periods before and after the
    // trigger together gives 380. It is held within int, as the count alone can exceed that range.
    sensor->SetSampleIndex(int(std::max<qint64>(std::min<qint64>(first64, std::numeric_limits<int>::max()),
                                                std::numeric_limits<int>::min())));
    const int n = std::min(kMaxTriggerSamples, post + pre);
    const int bytes = std::min(n * std::max(sensor->GetRecordSize(), 0), BLEInterface::kSampleBufferSize);
    QByteArray frame;
    if (!PortWrite(position, Bytes({0x0C}), 4, &frame))
        return;
    int length = bytes;
    if (frame.size() >= 4)
        length = qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(frame.constData()) + 2);
    poll.ReportSampleDataReceived();
    sensor->ProcessSampleData(m_owner.m_sampleBuffer.data(), std::min(length, received), false);
    sensor->SetFrameComplete();
}
