/*
 * Drives a data-acquisition device through one exchangeable driver, USB or serial. PrepareSampling
 * turns the attached sensors into an ordered slot list, a mode per digital line and a checksummed
 * configuration block; StartSampling then resets the stream state and starts the device.
 * PollForData cuts the byte stream into records and hands them to the decoders, which depend on
 * the slot order and line modes fixed during preparation. Single reads build their own small
 * configuration, and the output methods pass voltage, frequency and waveform to the same driver.
 */
#include "Interfaces/GraniteInterface.h"

#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/INorvaInterfaceHost.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/NorvaDigitalEvent.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaInterfaceFactory.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaOutput.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaTriggerState.h"
#include "Interfaces/NorvaDigitalInterface.h"
#include "Transports/GraniteSerialDriver.h"
#include "Transports/GraniteUSBDriver.h"
#include "HardwareInterfaces/IZuzer.h"
#include "HardwareInterfaces/SensorEventArgs.h"

#include <QDebug>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kGraniteMotionIds[] = {1130, 2048, 21130, 23012};
constexpr int kGraniteRotaryIds[] = {1131, 2047, 21131, 23013};
constexpr int kGraniteMotionSensor = 21130;
constexpr int kDoubledInputSensor = 20129;
constexpr int kMonitorSensor = 20302;
constexpr int kGeneratorChannel = 9;
constexpr double kDoubledVoltageLimit = 10.0;
constexpr double kVoltageLimit = 5.0;
constexpr int kFirstLine = 5;
constexpr int kLines = 4;
constexpr int kMonitorChannel = 3;
constexpr int kConfigAttempts = 3;
constexpr int kGraniteTimeoutMs = 1000;
// Raw counts per volt: a word of 16384 divided by 3276.8 is 5.0 V.
constexpr double kGraniteRawScale = 3276.8;

// The parameter is a reference to an array of exactly four, so an id table of another length will
// not compile here.
bool IsGraniteId(int id, const int (&ids)[4])
{
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

double GraniteGain(int setting)
{
    // Settings other than 1 and 2 mean a gain of 1.
    return setting == 1 ? 10.0 : setting == 2 ? 100.0 : 1.0;
}

void GraniteBigEndian16(uchar* at, int value)
{
    // Just the low 16 bits are kept, so a negative value is written in two's complement: -2
    // becomes 0xFF 0xFE.
    at[0] = uchar((value >> 8) & 0xFF);
    at[1] = uchar(value & 0xFF);
}

void GraniteBigEndian32(uchar* at, quint32 value)
{
    qToBigEndian<quint32>(value, at);
}

// The motion-sensor byte keeps three bits: lines 0-1 give 1, 1-2 give 2,
// 2-3 give 4, both pairs give 5.
quint8 FoldMotionLines(quint8 bits)
{
    bits &= 7;
    if (bits == 3)
        return 1;
    if (bits == 6)
        return 2;
    if (bits == 7)
        return 5;
    return bits;
}

} // namespace

GraniteInterface::GraniteInterface(DatasheetManager* datasheets, INorvaInterfaceHost* host)
    : NorvaInterface(datasheets, host), m_buffer(kBufferSize)
{
    SetInterfaceType(kType);
    SetModelFlags(false, true, false);
    ReadInterfaceDatasheet(kType);
    SubscribeToSensors(true);
}

GraniteInterface::~GraniteInterface()
{
    // Order matters: the sensor events are disconnected first so they cannot reach a
    // half-destroyed object, and Shutdown runs while the driver still exists to carry its
    // commands.
    SubscribeToSensors(false);
    Shutdown();
    m_driver.reset();
}

void GraniteInterface::SubscribeToSensors(bool subscribe)
{
    INorvaInterfaceHost* host = GetHost();
    if (!host)
        return;
    Zuzer::IZuzer& manager = host->GetManager();
    // One routine both connects and disconnects, so the two directions name the same handlers.
    SetSubscribed(manager.SensorAdded, MakeDelegate(this, &GraniteInterface::OnSensorAdded), subscribe);
    SetSubscribed(manager.SensorRemoved, MakeDelegate(this, &GraniteInterface::OnSensorRemoved), subscribe);
}

void GraniteInterface::OnSensorAdded(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
{
    const Zuzer::ISensor* sensor = args.GetSensor();
    // Only a sensor on this interface changes its generator's range.
    if (!sensor || sensor->GetSensorId() != kDoubledInputSensor || sensor->GetInterface() != this
        || m_doublingSensors.contains(sensor))
        return;
    // The pointer is remembered so that the removal handler can recognise the sensor without
    // asking for its id or interface again. The contains check above keeps a repeated event from
    // recording it twice.
    m_doublingSensors.append(sensor);
    RaiseGeneratorVoltageLimit(kDoubledVoltageLimit);
}

void GraniteInterface::OnSensorRemoved(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
{
    // Removal of a sensor that was not recorded here ends at this point, without an event.
    if (!m_doublingSensors.removeOne(args.GetSensor()))
        return;
    RaiseGeneratorVoltageLimit(kVoltageLimit);
}

void GraniteInterface::RaiseGeneratorVoltageLimit(double volts)
{
    // The generator sits at position 9, so at least ten channels are needed before it can be
    // looked up.
    if (GetChannelCount() <= kGeneratorChannel)
        return;
    if (Zuzer::IOutput* output = GetChannel(kGeneratorChannel)->GetOutput()) {
        Zuzer::VoltageLimitChangedEventArgs args(volts);
        output->VoltageLimitChanged.Raise(*output, args);
    }
}

void GraniteInterface::RegisterCreator(DatasheetManager* datasheets)
{
    // The datasheet pointer is captured as it is and used at each later creation, so it must stay
    // valid as long as the registration can be used.
    NorvaInterfaceFactory::Register(kType, [datasheets](int, int, INorvaInterfaceHost* host) {
        return std::unique_ptr<INorvaInterface>(std::make_unique<GraniteInterface>(datasheets, host));
    });
}

NorvaSensor* GraniteInterface::SensorAt(int position) const
{
    NorvaInterfaceChannel* channel = GetChannel(position);
    return channel ? channel->GetNorvaSensor() : nullptr;
}

QVector<Zuzer::IOutput*> GraniteInterface::GetOutputs() const
{
    QVector<Zuzer::IOutput*> outputs;
    for (int c = 0; c < GetChannelCount(); ++c) {
        if (Zuzer::IOutput* output = GetChannel(c)->GetOutput())
            outputs.append(output);
    }
    return outputs;
}

bool GraniteInterface::ConnectToHardware(const QString&)
{
    return m_driver && m_driver->Open();
}

UsbDriver* GraniteInterface::GetUsbDriver() const
{
    // The driver may be of the serial kind, in which case the cast gives null and there is no USB
    // driver to report.
    auto* usb = dynamic_cast<GraniteUSBDriver*>(m_driver.get());
    return usb ? usb->GetUsbDriver() : nullptr;
}

bool GraniteInterface::SetDriver(UsbDriver* driver)
{
    // The old driver is destroyed before the new one is built, so two do not exist side by side. A
    // null argument leaves the interface without a driver, and runs and reads then return false or
    // zero.
    m_driver.reset();
    if (driver) {
        auto usb = std::make_unique<GraniteUSBDriver>(true);
        usb->SetUsbDriver(driver);
        m_driver = std::move(usb);
    }
    return true;
}

ISerialPort* GraniteInterface::GetSerialPort() const
{
    auto* serial = dynamic_cast<GraniteSerialDriver*>(m_driver.get());
    return serial ? serial->GetPort() : nullptr;
}

bool GraniteInterface::SetSerialPort(ISerialPort* port)
{
    // Serial and USB share the one driver member, so this call also drops a USB driver, even when
    // the port is null.
    m_driver.reset();
    if (port)
        m_driver = std::make_unique<GraniteSerialDriver>(port);
    return true;
}

void GraniteInterface::SetGraniteDriver(std::unique_ptr<GraniteDriver> driver)
{
    m_driver = std::move(driver);
}

quint8 GraniteInterface::Checksum(const uchar* block)
{
    // The sum wraps at eight bits and is then inverted: a total of 0x1A5 keeps 0xA5 and returns
    // 0x5A. The last byte is left out because the result is stored there.
    quint8 sum = 0;
    for (int i = 0; i < kConfigSize - 1; ++i)
        sum = quint8(sum + block[i]);
    return quint8(~sum);
}

bool GraniteInterface::SendConfig(const uchar* block)
{
    static const uchar kConfigure[GraniteDriver::kBlockSize] = {0x0A, 0x80, 0x00, 0x00, 0x20, 0x00};
    // The attempts follow each other without a pause, and each has its own 1000 ms timeout, so the
    // caller can be held for about three seconds. The driver must already be set; PrepareSampling
    // checks that.
    for (int attempt = 0; attempt < kConfigAttempts; ++attempt) {
        if (m_driver->WriteRequest(kConfigure, block, kConfigSize, kGraniteTimeoutMs))
            return true;
    }
    return false;
}

// ---- runs ----

bool GraniteInterface::PrepareSampling()
{
    if (!m_driver)
        return false;
    UpdateRunOutputs(kOutputChannel, kOutputChannel, true);
    for (int c = 0; c < GetChannelCount(); ++c) {
        NorvaSensor* sensor = SensorAt(c);
        // A sensor that spans neighbouring channels appears at each of them; comparing with the
        // previous position prepares it once.
        if (!sensor || (c > 0 && SensorAt(c - 1) == sensor))
            continue;
        if (sensor->GetZeroOnStart())
            sensor->PrepareStart();
        sensor->ResetMeasurements();
        if (c >= kFirstLine && IsGraniteId(sensor->GetSensorId(), kGraniteMotionIds))
            sensor->SetSampleIndex(1);
    }
    m_analog.clear();
    m_digital.clear();
    m_basePeriodUs = 0;
    // The first sensor to call this fixes the scan period for the whole run; later calls change
    // nothing. The cap of 3600 s keeps the result in 32 bits, as 3,600,000,000 µs is below
    // 4,294,967,295.
    auto basePeriod = [this](NorvaSensor* sensor) {
        if (m_basePeriodUs == 0)
            m_basePeriodUs = quint32(std::llround(std::min(sensor->GetSamplePeriod(true), 3600.0) * 1e6));
    };
    bool doubledInput = false;
    // Slot order is the order of words in a scan, so DecodeScan depends on it. The doubled-input
    // sensor and the monitor channel take two neighbouring slots, one of them with code 5. Once a
    // doubled-input sensor is found on positions 0 to 2, positions 3 and 4 are left out of the
    // scan.
    for (int c = 0; c <= 4; ++c) {
        if (doubledInput && c > 2)
            break;
        NorvaSensor* sensor = SensorAt(c);
        if (!sensor)
            continue;
        basePeriod(sensor);
        const double gain = GraniteGain(sensor->GetGainIndex());
        if (sensor->GetSensorId() == kDoubledInputSensor && c <= 2) {
            doubledInput = true;
            m_analog.push_back({5, sensor, 1.0});
            m_analog.push_back({c, sensor, gain});
        } else if (c == kMonitorChannel) {
            m_analog.push_back({5, sensor, 1.0});
            m_analog.push_back({4, sensor, gain});
            // The monitor pair already uses code 4, so position 4 is not visited for a slot of its
            // own.
            break;
        } else {
            m_analog.push_back({c, sensor, gain});
        }
    }
    uchar block[kConfigSize] = {};
    quint8 motionBits = 0;
    quint8 lineBits = 0;
    quint8 rotaryBits = 0;
    int motionTiming = 1;
    const INorvaInterfaceHost* host = GetHost();
    auto* events = host ? dynamic_cast<NorvaDigitalInterface*>(const_cast<INorvaInterfaceHost*>(host)->GetDigitalEventInterface())
                        : nullptr;
    // With custom timers defined, lines without a sensor are still watched for edges.
    const bool timers = events && !events->ListCustomTimers().isEmpty();
    for (int line = 0; line < kLines; ++line) {
        NorvaSensor* sensor = SensorAt(kFirstLine + line);
        int mode = 0;
        if (sensor && IsGraniteId(sensor->GetSensorId(), kGraniteMotionIds)) {
            mode = 3;
            // The first motion sensor sets the timing for the run. A period of 0.05 s is 50,000
            // µs, and 50,000 / 200 + 1 gives 251.
            if (motionTiming == 1 && !(motionBits & 7)) {
                const qint64 us = std::llround(std::min(sensor->GetSamplePeriod(true), 10.0) * 1e6);
                motionTiming = int(std::min<qint64>(us / 200 + 1, 0xFFFF));
            }
        } else if (sensor && IsGraniteId(sensor->GetSensorId(), kGraniteRotaryIds)) {
            mode = sensor->GetResolution() > 360 ? 5 : 4;
            m_digital.push_back({kFirstLine + line, sensor, 1.0});
            rotaryBits |= quint8(1 << line);
            if (mode == 5)
                rotaryBits |= quint8(1 << (4 + line));
            basePeriod(sensor);
        } else if (sensor && sensor->IsDigitalCounter()) {
            mode = 2;
            m_digital.push_back({kFirstLine + line, sensor, 1.0});
            basePeriod(sensor);
        } else if (sensor) {
            mode = 1;
        } else {
            mode = timers ? 1 : 0;
        }
        // The mode is kept beyond the configuration because DecodeEdges reports edges just for
        // lines in mode 1. In lineBits the lower four bits mark edge lines and the upper four mark
        // counter and rotary lines.
        m_lineModes[size_t(line)] = mode;
        if (mode == 1)
            lineBits |= quint8(1 << line);
        else if (mode == 2 || mode == 4 || mode == 5)
            lineBits |= quint8(1 << (4 + line));
        if (mode == 3)
            motionBits |= quint8(1 << line);
        motionBits = FoldMotionLines(motionBits);
    }
    // Channel list, last slot first, three bits a slot.
    quint16 list = 0;
    // Walking backwards leaves slot 0 in the lowest three bits. Codes 0, 1, 2 pack as (2 << 6) |
    // (1 << 3) | 0 = 0x88.
    for (int k = int(m_analog.size()) - 1; k >= 0; --k)
        list = quint16((list << 3) | (m_analog[size_t(k)].code & 7));
    GraniteBigEndian16(block, list);
    block[2] = uchar(m_analog.size());
    quint8 gains = 0;
    for (size_t k = 0; k < m_analog.size() && k < 3; ++k) {
        NorvaSensor* sensor = SensorAt(int(k));
        const int setting = sensor ? sensor->GetGainIndex() : 0;
        const int code = setting == 1 ? 1 : setting == 2 ? 2 : 0;
        gains |= quint8(code << (2 * k));
    }
    block[3] = gains;
    block[4] = lineBits;
    block[5] = motionBits;
    // If no scanned sensor supplied a period, 0.1 s is used.
    if (m_basePeriodUs == 0)
        m_basePeriodUs = 100000;
    const bool hasSlots = !m_analog.empty() || !m_digital.empty();
    quint32 tick = 0;
    quint32 ticks = 0;
    // Edge or motion timing needs a fine 100 µs tick, so the scan period becomes a number of
    // ticks: 10,000 µs gives 100. Without such lines one tick lasts the whole period. With nothing
    // to scan the tick count stays 0.
    if ((lineBits & 0x0F) || motionBits) {
        tick = 100;
        ticks = hasSlots ? m_basePeriodUs / 100 : 0;
    } else if (hasSlots) {
        tick = m_basePeriodUs;
        ticks = 1;
    }
    GraniteBigEndian32(block + 6, tick);
    GraniteBigEndian32(block + 10, ticks);
    GraniteBigEndian16(block + 14, motionTiming);
    block[16] = rotaryBits;
    if (INorvaInterfaceHost* hardware = GetHost()) {
        NorvaTriggerState& trigger = hardware->GetNorvaTriggerState();
        // Cleared first so that a mark left by an earlier run does not survive when the conditions
        // below fail.
        trigger.SetInhibited(false);
        auto* measurement = dynamic_cast<NorvaMeasurement*>(trigger.GetTriggerMeasurement());
        auto* sensor = measurement ? dynamic_cast<NorvaSensor*>(measurement->GetSensor()) : nullptr;
        const auto slot = std::find_if(m_analog.begin(), m_analog.end(),
                                       [sensor](const Slot& s) { return sensor && s.sensor == sensor; });
        double scale = 0.0;
        double offset = 0.0;
        const int mode = trigger.GetEdgeKind();
        // The device takes over the trigger just for edge kinds 2 and 3, sample periods of at most
        // 100 µs, a sensor with an analog slot and a linear macro. ComputeLinearTransform stands
        // last because it fills scale and offset, which are used inside the block.
        if ((mode == 2 || mode == 3) && sensor && sensor->GetSamplePeriod(true) <= 1e-4 && slot != m_analog.end() &&
            measurement->GetMacro() && measurement->GetMacro()->ComputeLinearTransform(&scale, &offset)) {
            // Slots are numbered from 1 here, so the zero left in an untouched block means that no
            // slot is chosen.
            block[17] = uchar(slot - m_analog.begin() + 1);
            block[18] = mode == 2 ? 1 : 0;
            // The trigger level is mapped through the linear transform and then to raw counts.
            // Level 2 with scale 0.5 and offset 1 gives 2.0, or 6553.4, sent as 6553; the clamp
            // keeps the number within a signed 16-bit word.
            const double level = (trigger.GetLevel() * scale + offset) * 3276.7;
            GraniteBigEndian16(block + 19, int(std::max(-32768.0, std::min(32767.0, level))) & 0xFFFF);
            // PollForData reads this mark as a sign that the device does the triggering.
            trigger.SetInhibited(true);
        }
    }
    // The checksum covers the bytes before it, so it must be computed after the last of them is
    // written.
    block[31] = Checksum(block);
    m_lastConfig = QByteArray(reinterpret_cast<const char*>(block), kConfigSize);
    return SendConfig(block);
}

bool GraniteInterface::StartSampling(int)
{
    if (!m_driver)
        return false;
    // Lines are taken as high at the start, so the first edge record reports those that are low as
    // falling. Bytes left from an earlier run are dropped as well.
    m_lineState = 15;
    m_pending = 0;
    static const uchar kStart[GraniteDriver::kBlockSize] = {0x02, 0, 0, 0, 0, 0};
    return m_driver->SendCommandBlock(kStart);
}

bool GraniteInterface::StopSampling()
{
    if (!m_driver)
        return false;
    static const uchar kStop[GraniteDriver::kBlockSize] = {0x05, 0, 0, 0, 0, 0};
    // The stop command goes out before the outputs change. Its answer is kept and returned, but a
    // failure does not skip the remaining clean-up.
    const bool stopped = m_driver->SendCommandBlock(kStop);
    UpdateRunOutputs(kOutputChannel, kOutputChannel, false);
    NorvaInterface::StopSampling();
    return stopped;
}

// ---- the stream ----

void GraniteInterface::PollForData(NorvaPollContext& poll)
{
    if (!m_driver)
        return;
    int received = 0;
    // New bytes are appended behind the incomplete record kept from the last poll, and the length
    // passed is the room that remains.
    m_driver->ReadStreamData(m_buffer.data() + m_pending, kBufferSize - m_pending, &received);
    if (received <= 0)
        return;
    m_pending += std::min(received, kBufferSize - m_pending);
    NorvaTriggerState* trigger = poll.GetTriggerState();
    // With a device-side trigger, the arrival of data means the trigger has happened, so it is
    // marked as fired at time zero once.
    if (trigger && trigger->GetTriggerMeasurement() && trigger->IsInhibited() && !trigger->IsFired()) {
        trigger->SetFired(true);
        trigger->SetTriggerTime(0.0);
    }
    // One header byte plus two bytes per slot: two analog slots and one digital slot make a 7-byte
    // scan.
    const int scanSize = 1 + 2 * int(m_analog.size() + m_digital.size());
    int at = 0;
    while (at < m_pending) {
        const uchar d = m_buffer[size_t(at)];
        const int high = d >> 4;
        // The upper four bits give the record's length. Unlisted values count as one byte and are
        // stepped over, so the loop moves forward on whatever it meets; records starting with 0xF
        // are skipped as a block of five.
        const int need = high == 0x1 ? scanSize : high == 0x2 ? 5 : high == 0x5 ? 7 : high == 0xF ? 5 : 1;
        if (at + need > m_pending)
            break;
        const uchar* record = m_buffer.data() + at;
        if (high == 0x1) {
            DecodeScan(record);
        } else if (high == 0x2) {
            DecodeEdges(poll, record);
        } else if (high == 0x5) {
            // The highest set bit wins: bit 2 selects position 7, bit 1 position 6 and bit 0
            // position 5.
            const int channel = (d & 4) ? 7 : (d & 2) ? 6 : (d & 1) ? 5 : -1;
            if (NorvaSensor* sensor = SensorAt(channel)) {
                uchar value[4];
                // The word is read as unsigned before widening, so 0xFFFF becomes 65535 and not
                // -1.
                qToLittleEndian<qint32>(qint32(qFromBigEndian<quint16>(record + 1)), value);
                sensor->ProcessSampleData(value, 4, false);
            }
        } else if (d == 0x62) {
            // With a trigger measurement set, an overflow closes the analog sensors' frames;
            // otherwise it is reported and the run is stopped. In both cases the buffered bytes
            // after it are discarded.
            if (trigger && trigger->GetTriggerMeasurement()) {
                for (const Slot& slot : m_analog)
                    slot.sensor->SetFrameComplete();
            } else {
                qDebug("Granite hardware overflow error");
                poll.ReportError(Zuzer::ZuzerError::DataOverflowError);
                StopSampling();
            }
            m_pending = 0;
            return;
        }
        at += need;
    }
    // An incomplete record waits at the front for the next poll.
    std::memmove(m_buffer.data(), m_buffer.data() + at, size_t(m_pending - at));
    m_pending -= at;
}

void GraniteInterface::DecodeScan(const uchar* record)
{
    const uchar* raw = record + 1;
    auto word = [raw](size_t k) { return double(qFromBigEndian<qint16>(raw + 2 * k)); };
    const size_t analog = m_analog.size();
    for (size_t j = 0; j < analog; ++j) {
        const Slot& slot = m_analog[j];
        // The division by gain undoes the amplification: 16384 at gain 10 gives 0.5 V. A gain of
        // zero is treated as 1.
        const double v = word(j) / kGraniteRawScale / (slot.gain != 0.0 ? slot.gain : 1.0);
        const int id = slot.sensor->GetSensorId();
        // These sensors own two neighbouring slots, so both words are delivered as a pair of
        // doubles in one call, and the extra increment steps past the partner.
        if ((id == kDoubledInputSensor || id == kMonitorSensor) && j + 1 < analog) {
            const double s = word(j + 1);
            const double values[2] = {id == kDoubledInputSensor ? v * 2.0 : v,
                                      id == kDoubledInputSensor ? s / kGraniteRawScale
                                                                : s * 0.05 / kGraniteRawScale};
            slot.sensor->ProcessSampleData(reinterpret_cast<const uchar*>(values), int(sizeof values), false);
            ++j;
            continue;
        }
        slot.sensor->ProcessSampleData(reinterpret_cast<const uchar*>(&v), int(sizeof v), false);
    }
    for (size_t j = 0; j < m_digital.size(); ++j) {
        const Slot& slot = m_digital[j];
        const qint32 value = qint32(word(analog + j));
        // Two neighbouring slots of the same sensor form one reading, the first word minus the
        // second: 120 and 20 give 100. The difference is passed as four bytes, a single counter as
        // two.
        if (j + 1 < m_digital.size() && m_digital[j + 1].sensor == slot.sensor) {
            uchar bytes[4];
            qToLittleEndian<qint32>(value - qint32(word(analog + j + 1)), bytes);
            slot.sensor->ProcessSampleData(bytes, 4, false);
            ++j;
            continue;
        }
        // The first word of a single counter is used up here to move the index to 1 and is not
        // passed on as a sample.
        if (slot.sensor->GetSampleIndex() == 0) {
            slot.sensor->SetSampleIndex(1);
            continue;
        }
        uchar bytes[2];
        qToLittleEndian<qint16>(qint16(value), bytes);
        slot.sensor->ProcessSampleData(bytes, 2, false);
    }
}

void GraniteInterface::DecodeEdges(NorvaPollContext& poll, const uchar* record)
{
    const int state = record[0] & 0x0F;
    // The time counts 100 µs ticks, matching the tick set in PrepareSampling: 25,000 is 2.5 s.
    const double time = double(qFromBigEndian<quint32>(record + 1)) / 10000.0;
    INorvaDigitalInterface* events = poll.GetDigitalEvents();
    for (int line = 0; line < kLines; ++line) {
        const bool was = m_lineState & (1 << line);
        const bool now = state & (1 << line);
        if (was == now || m_lineModes[size_t(line)] != 1)
            continue;
        NorvaDigitalEvent event;
        event.time = time;
        event.channel = GetChannel(kFirstLine + line);
        event.kind = quint8(now ? 2 : 1);
        if (events)
            events->AddEvent(event);
    }
    // The state of the four lines is stored even when nobody receives the events, so the next
    // record is compared with the right one.
    m_lineState = state;
}

// ---- single reads and periods ----

double GraniteInterface::ReadInstantValue(Zuzer::IMeasurement* measurement)
{
    auto* own = dynamic_cast<NorvaMeasurement*>(measurement);
    auto* sensor = own ? dynamic_cast<NorvaSensor*>(own->GetSensor()) : nullptr;
    const int c = sensor ? PositionOf(FindChannelEntry(sensor)) : -1;
    if (!m_driver || c < 0)
        return 0.0;
    uchar block[kConfigSize] = {};
    if (c <= 2) {
        GraniteBigEndian16(block, c);
        block[2] = 1;
        const int setting = sensor->GetGainIndex();
        // Two gain bits belong to each input: setting 2 on input 1 gives 2 << 2 = 8.
        block[3] = uchar((setting == 1 ? 1 : setting == 2 ? 2 : 0) << (2 * c));
    } else if (c == kMonitorChannel) {
        GraniteBigEndian16(block, 0x002C);
        block[2] = 2;
    } else if (c >= kFirstLine && c < kFirstLine + kLines && sensor->GetSensorId() == kGraniteMotionSensor) {
        block[5] = FoldMotionLines(quint8(1 << (c - kFirstLine)));
        GraniteBigEndian32(block + 6, 100);
        GraniteBigEndian16(block + 14, 10000);
    } else {
        return 0.0;
    }
    // One tick of 10,000 µs is enough for a single analog scan.
    if (c <= kMonitorChannel) {
        GraniteBigEndian32(block + 6, 10000);
        GraniteBigEndian32(block + 10, 1);
    }
    block[31] = Checksum(block);
    static const uchar kConfigure[GraniteDriver::kBlockSize] = {0x0A, 0x80, 0x00, 0x00, 0x20, 0x00};
    static const uchar kSample[GraniteDriver::kBlockSize] = {0x08, 0x20, 0x00, 0x00, 0x20, 0x00};
    uchar answer[kConfigSize] = {};
    int received = 0;
    // At least five bytes are required because the decoding below reads up to byte 4. Failures on
    // this path give 0.0.
    if (!m_driver->WriteRequest(kConfigure, block, kConfigSize, kGraniteTimeoutMs) ||
        !m_driver->ReadRequest(kSample, answer, kConfigSize, &received, kGraniteTimeoutMs) || received < 5)
        return 0.0;
    const int high = answer[0] >> 4;
    if (high == 0x1) {
        const double values[2] = {double(qFromBigEndian<qint16>(answer + 1)) / kGraniteRawScale,
                                  double(qFromBigEndian<quint16>(answer + 3)) / kGraniteRawScale};
        // Just the monitor channel passes both doubles, 16 bytes; the other inputs pass the first
        // one.
        sensor->ProcessSampleData(reinterpret_cast<const uchar*>(values), c == kMonitorChannel ? 16 : 8, true);
    } else if (high == 0x5) {
        uchar bytes[4];
        qToLittleEndian<qint32>(qint32(qFromBigEndian<quint16>(answer + 1)), bytes);
        sensor->ProcessSampleData(bytes, 4, true);
    } else {
        return 0.0;
    }
    // The result is not taken from the answer itself but from the macro, after the sensor has
    // processed the sample.
    return own->GetMacro() ? own->GetMacro()->GetY() : 0.0;
}

double GraniteInterface::RoundSamplePeriod(const Zuzer::ISensor* sensor, double period, bool) const
{
    int analogSensors = 0;
    for (int c = 0; c <= 2; ++c)
        analogSensors += GetChannel(c) && GetChannel(c)->GetSensor() ? 1 : 0;
    double x = std::isfinite(period) ? period : 0.0;
    // One analog sensor or none allows 4 µs; two or more raise the minimum to 10 µs. A period that
    // is not finite becomes 0 and so ends at the minimum.
    x = std::min(std::max(x, analogSensors <= 1 ? 4e-6 : 1e-5), 3600.0);
    const NorvaSensor* first = SensorAt(kFirstLine);
    const NorvaSensor* third = SensorAt(kFirstLine + 2);
    // Motion sensors on both the first and the third line raise the minimum to 25 ms, but just for
    // those two sensors.
    if (x < 0.025 && first && third && first->GetSensorId() == kGraniteMotionSensor &&
        third->GetSensorId() == kGraniteMotionSensor && (sensor == first || sensor == third))
        x = 0.025;
    // Cuts to whole microseconds. The added 0.001 keeps a product a hair below a whole number from
    // losing a full microsecond: 12.3456 becomes 12, while 24.9999999 becomes 25.
    return std::floor(x * 1e6 + 0.001) / 1e6;
}

QVector<Zuzer::ISensor*> GraniteInterface::GetLinkedSensors(const Zuzer::ISensor* sensor) const
{
    QVector<Zuzer::ISensor*> linked;
    const auto* own = dynamic_cast<const NorvaSensor*>(sensor);
    if (!own)
        return linked;
    // A motion sensor is linked to the first other motion sensor found on the lines, and the
    // search stops there.
    if (own->GetSensorId() == kGraniteMotionSensor) {
        for (int c = kFirstLine; c < kFirstLine + kLines; ++c) {
            NorvaSensor* other = SensorAt(c);
            if (other && other != own && other->GetSensorId() == kGraniteMotionSensor) {
                linked.append(other);
                break;
            }
        }
        return linked;
    }
    const auto sharesAnalogClock = [](const NorvaSensor* s) { return s->IsGroup6() || s->InGroup(17); };
    if (!sharesAnalogClock(own))
        return linked;
    for (int c = 0; c < kFirstLine + kLines && c < GetChannelCount(); ++c) {
        NorvaSensor* other = SensorAt(c);
        // The contains check matters because a sensor spanning two channels is met twice.
        if (other && other != own && !linked.contains(other)
            && (other->GetSensorId() == kMonitorSensor || sharesAnalogClock(other)))
            linked.append(other);
    }
    return linked;
}

int GraniteInterface::ChannelsTakenBy(int position, int sensorId, int inputs) const
{
    // A motion sensor occupies at least two lines, provided a following line exists: positions 5
    // to 7 qualify, position 8 does not.
    if (position >= kFirstLine && position + 1 < kFirstLine + kLines && IsGraniteId(sensorId, kGraniteMotionIds))
        return std::max(inputs, 2);
    return inputs;
}

bool GraniteInterface::ListSelectableSensors(int channelId, QVector<QPair<QString, int>>& sensors)
{
    DatasheetManager* datasheets = GetDatasheets();
    if (!datasheets)
        return true;
    auto listGroup = [&](int group) {
        QVector<DatasheetManager::SensorListItem> items;
        datasheets->ListSensors(group, items);
        for (const auto& item : items)
            sensors.append(item);
    };
    if (channelId == kMonitorChannel) {
        // The monitor position offers its one sensor, and just when the resources have a name for
        // it.
        const QString name = datasheets->GetResourceInfo().GetSensorName(kMonitorSensor);
        if (!name.isEmpty())
            sensors.append(qMakePair(name, kMonitorSensor));
    } else if ((channelId >= 0 && channelId <= 2) || channelId == 4) {
        listGroup(6);
    } else if (channelId >= kFirstLine && channelId < kFirstLine + kLines) {
        listGroup(8);
    }
    return true;
}

// ---- the output ----

bool GraniteInterface::IsOutputHere(Zuzer::IOutput* output) const
{
    NorvaInterfaceChannel* channel = GetChannel(kOutputChannel);
    return output && channel && channel->GetOutput() == output;
}

bool GraniteInterface::AnySensorOnInputs(int sensorId) const
{
    for (int c = 0; c <= 2; ++c) {
        if (NorvaSensor* sensor = SensorAt(c); sensor && sensor->GetSensorId() == sensorId)
            return true;
    }
    return false;
}

bool GraniteInterface::GetOutputReading(Zuzer::IOutput*, int kind, double* value)
{
    if (kind != 0 && kind != 1)
        return false;
    // A null pointer is allowed here and still returns true, which lets a caller ask whether a
    // kind is supported.
    if (value)
        *value = kind == 0 ? 1.0 : 0.0;
    return true;
}

bool GraniteInterface::ApplyOutputEnabled(Zuzer::IOutput* output)
{
    auto* own = dynamic_cast<NorvaOutput*>(output);
    if (!m_driver || !own || !IsOutputHere(output))
        return false;
    if (!own->IsEnabled())
        return m_driver->SetOutputOff();
    // The voltage goes first, and a DC output needs nothing more. For other waves the driver call
    // stands before "&& ok", so a failed step does not prevent the next from being tried.
    bool ok = ApplyOutputDCVoltage(output);
    if (own->GetWaveType() != NorvaOutput::kDCWave) {
        ok = m_driver->SetOutputFrequency(own->GetFrequency()) && ok;
        ok = ApplyOutputWaveType(output) && ok;
    }
    return ok;
}

bool GraniteInterface::ApplyOutputDCVoltage(Zuzer::IOutput* output)
{
    auto* own = dynamic_cast<NorvaOutput*>(output);
    // A disabled output refuses the change and sends nothing; ApplyOutputEnabled sends the current
    // settings when it is switched on.
    if (!m_driver || !own || !IsOutputHere(output) || !own->IsEnabled())
        return false;
    double volts = own->GetDCVoltage();
    // With a doubled-input sensor on positions 0 to 2 the driver is given half the voltage, so a
    // setting of 8 V is sent as 4 V.
    if (AnySensorOnInputs(kDoubledInputSensor))
        volts /= 2.0;
    return own->GetWaveType() == NorvaOutput::kDCWave ? m_driver->SetOutputDCLevel(volts) : m_driver->SetOutputAmplitude(volts);
}

bool GraniteInterface::ApplyOutputFrequency(Zuzer::IOutput* output)
{
    auto* own = dynamic_cast<NorvaOutput*>(output);
    if (!m_driver || !own || !IsOutputHere(output) || !own->IsEnabled())
        return false;
    // The waveform is sent again after a successful frequency change.
    return m_driver->SetOutputFrequency(own->GetFrequency()) && ApplyOutputWaveType(output);
}

bool GraniteInterface::ApplyOutputWaveType(Zuzer::IOutput* output)
{
    auto* own = dynamic_cast<NorvaOutput*>(output);
    if (!m_driver || !own || !IsOutputHere(output) || !own->IsEnabled())
        return false;
    const int type = own->GetWaveType();
    // Wave types 1 to 8 map to driver waveforms 0 to 7; others are refused before the driver is
    // called.
    if (type < 1 || type > 8)
        return false;
    return m_driver->SetOutputWaveform(type - 1);
}
