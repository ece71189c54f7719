/*
 * Drives a USB sensor interface through a TrellisDriver, from noticing plugged sensors to
 * streaming their records and reading or writing their memory. SetDriver must come first, since
 * without a driver the hardware calls return false, 0 or -1. PollForConnections then keeps the
 * channels in step with what is plugged in, PrepareSampling sends periods, triggers and gains,
 * StartSampling starts the streams and PollForData hands the bytes to the sensors until
 * StopSampling. m_runConfigured ties these steps together: PrepareSampling sets it, and
 * StartSampling and PollForData do nothing useful without it. Driver calls take a channel's
 * position, while the memory calls take a channel id and translate it first.
 */
#include "Interfaces/TrellisInterface.h"

#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaInterfaceHost.h"
#include "Hardware/INorvaSensor.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaInterfaceFactory.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaSensorProfiles.h"
#include "Hardware/NorvaTriggerState.h"
#include "HardwareInterfaces/DownloadLoggedDataQueryArgs.h"
#include "HardwareInterfaces/EndLoggedDataRunArgs.h"
#include "HardwareInterfaces/IZuzer.h"
#include "Interfaces/MotionAdapterPacing.h"
#include "HardwareInterfaces/InterfaceType.h"
#include "HardwareInterfaces/StartLoggedDataRunArgs.h"
#include "Interfaces/RoamerLogReader.h"
#include "Interfaces/TrellisDigitalInterface.h"
#include "Transports/TrellisDriver.h"
#include "Transports/UsbDriver.h"

#include <QDateTime>
#include <QDebug>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// USB product ids on which SetDriver branches to do the extra work a device needs when it is
// attached.
constexpr int kLoggerProductId = 6;
constexpr int kRoamerProductId = 3;
constexpr int kOlderLinkProductId = 2;
constexpr int kBuiltInChannel = 7;
constexpr int kSpiSelect = 65;
constexpr int kSpiSensorState = 64;
// Has the same value as kSpiRegister but is used differently: this one goes into the request's
// arguments in SetSensorRange, the other is the first payload byte in WriteSensorRegister.
constexpr int kSpiRange = 9;
// The first byte of a register write to a sensor's processor.
constexpr int kSpiRegister = 9;
constexpr int kSpiControl = 14;
// Block numbers for the driver's calibration memory calls: the first is read by
// ReadSensorFactoryCalData, the second is read and written by the raw user calibration methods.
constexpr int kCalibrationBlock = 1;
constexpr int kUserCalibrationBlock = 197;
// Size of the stack buffers for records that are read only to be dropped; record sizes are clamped
// to 0..64 before such a read so that it can't overrun them.
constexpr int kMaxPendingRead = 64;
constexpr int kStopQuirkProductId = 8;
// Start code of a channel that takes no part in the run. Stored in a qint16 it keeps its 16 bits
// and reads as -1.
constexpr int kNoStart = 0xFFFF;
constexpr int kMaxChannels = 16;

} // namespace

// The type fixes how PollForConnections learns what is plugged in: types 16 and 25 answer for
// their channels in one request, the others are asked channel by channel. The stream buffer is
// allocated once here and reused by PollForData for one channel after another.
TrellisInterface::TrellisInterface(int type, DatasheetManager* datasheets, INorvaInterfaceHost* host)
    : NorvaInterface(datasheets, host), m_presenceMask(type == 16 || type == 25),
      m_streamBuffer(kStreamBufferSize)
{
    SetInterfaceType(type);
    ReadInterfaceDatasheet(type);
}

TrellisInterface::~TrellisInterface()
{
    // The outputs go off while this class's part still stands.
    Shutdown();
    // The logger can only be told that the host is leaving while the driver still exists, so this
    // comes before the reset.
    if (m_driver && GetUsbDriver() && GetUsbDriver()->GetProductId() == kLoggerProductId)
        m_driver->SetHostAttached(0);
    m_driver.reset();
}

void TrellisInterface::RegisterCreators(DatasheetManager* datasheets)
{
    // The lambda keeps the bare datasheet pointer, so the manager must outlive the factory's use
    // of these creators.
    auto create = [datasheets](int type, int, INorvaInterfaceHost* host) -> std::unique_ptr<INorvaInterface> {
        return std::make_unique<TrellisInterface>(type, datasheets, host);
    };
    for (int type : {3, 4, 5, 7, 8, 16, 17, 21, 25})
        NorvaInterfaceFactory::Register(type, create);
}

UsbDriver* TrellisInterface::GetUsbDriver() const
{
    return m_driver ? m_driver->GetUsbDriver() : nullptr;
}

// Attaches a USB driver, or detaches with null. The TrellisDriver is made on the first attach and
// reused when another USB driver follows. The result is true even if one of the product-specific
// steps below fails, since their outcome isn't passed on.
bool TrellisInterface::SetDriver(UsbDriver* driver)
{
    if (!driver) {
        if (m_driver && GetUsbDriver() && GetUsbDriver()->GetProductId() == kLoggerProductId)
            m_driver->SetHostAttached(0);
        m_driver.reset();
        return true;
    }
    if (!m_driver)
        m_driver = std::make_unique<TrellisDriver>(true);
    m_driver->SetUsbDriver(driver);
    // Uses the channel count of the interface, so the channels must already exist when a driver is
    // attached.
    m_driver->SetFifoCount(GetChannelCount());
    if (driver->GetProductId() == kLoggerProductId) {
        m_driver->SetHostAttached(1);
    } else if (driver->GetProductId() == kRoamerProductId) {
        RetrieveLoggedRoamerData();
    } else if (driver->GetProductId() == kOlderLinkProductId) {
        int major = 0;
        int minor = 0;
        // Set only when the version could be read; otherwise the flag keeps its former value.
        // ReadSensorMemoryCommand depends on it to decide whether a period must be sent before a
        // read.
        if (m_driver->ReadInterfaceInfo(&major, &minor))
            m_olderLink = major == 1;
    } else if (driver->GetProductId() == kStopQuirkProductId) {
        m_driver->ConfigureStopOptions();
    }
    return true;
}

// Returns what the last UpdateBatteryStatus stored and doesn't ask the device. The percentage is
// -1 after a failed update; either flag pointer may be null.
int TrellisInterface::GetBatteryPercent(bool* firstFlag, bool* secondFlag) const
{
    if (firstFlag)
        *firstFlag = m_batteryFlags[0];
    if (secondFlag)
        *secondFlag = m_batteryFlags[1];
    return m_batteryPercent;
}

bool TrellisInterface::UpdateBatteryStatus()
{
    // Cleared before the request so that a failure shows as -1 and not as an old charge. The two
    // flags aren't cleared and keep their last values in that case.
    m_batteryPercent = -1;
    if (!m_driver)
        return false;
    uchar status[10] = {};
    int received = 0;
    if (!m_driver->VendorRequestIn(0xFB, 0, 0x2500, status, int(sizeof status), &received) ||
        received != int(sizeof status))
        return false;
    // The reply is little-endian: a signed 32-bit percentage in bytes 0 to 3 and 16 flag bits in
    // bytes 8 and 9, of which the lowest two are used. Bytes 57 00 00 00 (hex) at the start give
    // 87 percent.
    m_batteryPercent = qFromLittleEndian<qint32>(status);
    const quint16 flags = qFromLittleEndian<quint16>(status + 8);
    m_batteryFlags[0] = flags & 1;
    m_batteryFlags[1] = flags & 2;
    return true;
}

// Channel ids and positions need not agree, and the driver wants positions. Callers must test for
// -1 before they use the result.
int TrellisInterface::PositionOfChannelId(int channelId) const
{
    for (int i = 0; i < GetChannelCount(); ++i) {
        if (GetChannel(i)->GetChannelID() == channelId)
            return i;
    }
    return -1;
}

// ---- sensors on the channels ----

int TrellisInterface::ReadSensorId(int position)
{
    // A sensor being plugged in may answer half-seated: only an id read
    // alike four times counts.
    return m_driver->ReadStableSensorId(position);
}

// Acts on changes only: a channel's manual-choice flag holds whether a sensor was plugged in at
// the last look, and a sensor is added or removed when the presence bit differs from it. It also
// serves as the "plugged" test in PrepareSampling and StartSampling.
void TrellisInterface::PollForConnections()
{
    if (!m_driver || !GetUsbDriver())
        return;
    if (GetInterfaceType() == ZData::Pelica && GetChannelCount() > kBuiltInChannel) {
        // The built-in sensors of the logger's channel 7 are switched by a
        // period request that names the sensor.
        NorvaInterfaceChannel* builtIn = GetChannel(kBuiltInChannel);
        const Zuzer::ISensor* sensor = builtIn->GetSensor();
        if (sensor && !builtIn->IsManualChoice())
            m_driver->SetSamplePeriod(kBuiltInChannel, 0, sensor->GetSensorId(), 0, 0, 1, 0);
        else if (!sensor && builtIn->IsManualChoice())
            m_driver->SetSamplePeriod(kBuiltInChannel, 0, 0, 0, 0, 1, 0);
    }
    quint32 present = 0;
    if (m_presenceMask) {
        // A failed request ends the poll here. Going on with a mask of 0 would treat the plugged
        // sensors as pulled out.
        if (!m_driver->ReadSensorPresence(&present))
            return;
    } else {
        // The mask has 32 bits and a shift by 32 or more is undefined, hence the second bound,
        // here and in the loop below.
        for (int i = 0; i < GetChannelCount() && i < 32; ++i) {
            if (m_driver->IsSensorPresent(i))
                present |= 1u << i;
        }
    }
    for (int i = 0; i < GetChannelCount() && i < 32; ++i) {
        NorvaInterfaceChannel* channel = GetChannel(i);
        // Channels that can't sense a plug are left as they are; their presence bit says nothing
        // about them.
        if (!channel->HasPlugDetection())
            continue;
        const bool plugged = present & (1u << i);
        if (plugged && !channel->IsManualChoice()) {
            channel->SetManualChoice(true);
            const int sensorId = ReadSensorId(i);
            if (sensorId != 0) {
                bool asked = false;
                OnAutoDetectSensorAdded(i, sensorId, asked, false);
                channel->SetDetectedSensorId(sensorId);
            }
        } else if (!plugged && channel->IsManualChoice()) {
            channel->SetManualChoice(false);
            OnSensorUnplugged(i);
        }
    }
    // Runs after the changes above, so a sensor detected in this same poll already gets its
    // measurement set brought up to date.
    for (int i = 0; i < GetChannelCount(); ++i) {
        NorvaInterfaceChannel* channel = GetChannel(i);
        if (auto* sensor = dynamic_cast<NorvaSensor*>(channel->GetSensor())) {
            if (channel->IsManualChoice())
                sensor->UpdateMeasurementSet();
        }
    }
}

// ---- periods ----

TrellisInterface::PeriodRequest TrellisInterface::PeriodRequestFor(double seconds)
{
    // Splits a period into the number the device is sent, its unit, and a decimation for periods
    // the device can't be asked for directly. 0.0005 s becomes 500 microseconds and 0.05 s becomes
    // 50 milliseconds. A long period is sent as one 10 s step, 10000 ms, with the number of steps
    // as decimation: 6 for a 60 s period, if that reaches kLongPeriod.
    PeriodRequest request;
    if (seconds >= kLongPeriod) {
        request.value = int(kLongPeriodStep * 1000.0);
        request.decimation = int(std::lround(seconds / kLongPeriodStep));
    } else if (seconds < 0.001) {
        request.value = int(seconds * 1000000.0);
        request.inMilliseconds = false;
    } else {
        request.value = int(seconds * 1000.0);
    }
    return request;
}

double TrellisInterface::DevicePeriod(double seconds)
{
    // Records of a long period are stamped k × period: the period must be a
    // whole number of the device's 10 s steps, or the stamps drift from
    // the samples.
    if (seconds >= kLongPeriod)
        return std::round(seconds / kLongPeriodStep) * kLongPeriodStep;
    // Rounds down to whole milliseconds, with 1 ms as the least. The added 0.001 keeps a product
    // such as 19.9999999 from falling to 19. 0.0125 s gives 12.501, so 0.012 s; 0.0004 s gives 0
    // and is raised to 0.001 s.
    const double ms = std::floor(seconds * 1000.0 + 0.001) / 1000.0;
    return ms < 0.001 ? 0.001 : ms;
}

// Returns the period the device will really use for a requested one, or 0 for a sensor that is on
// none of this interface's channels. Burst periods apply only to sensors that support a trigger;
// others fall through to the ordinary rounding.
double TrellisInterface::RoundSamplePeriod(const Zuzer::ISensor* sensor, double period, bool burst) const
{
    if (!FindChannelEntry(sensor))
        return 0.0;
    if (burst) {
        // Burst periods in units of 100 ns, in ascending order, which the search below relies on
        // to find the shortest step that is long enough.
        static const int kSteps[] = {10,    20,    25,     40,     50,     100,    200,    250,    400,
                                     500,   1000,  2000,   2500,   4000,   5000,   10000,  20000,  25000,
                                     40000, 50000, 100000, 200000, 250000, 400000, 500000, 1000000};
        auto* own = dynamic_cast<const NorvaSensor*>(sensor);
        if (own && own->SupportsTrigger()) {
            const double wanted = std::max(own->GetMaxRatePeriod(false, true), period);
            // The request is first raised to the sensor's fastest burst period, then turned into
            // 100 ns units. A wanted 0.00003 s is 300 units, the first step not below it is 400,
            // and the result is 0.00004 s. Anything longer than the last step ends at 0.1 s.
            const qint64 units = qint64(wanted * 10000000.0 + 0.001);
            for (int step : kSteps) {
                if (step >= units)
                    return step / 10000000.0;
            }
            return 0.1;
        }
    }
    if (GetInterfaceType() == ZData::Pelica) {
        // The logger works in steps of 50 microseconds, rounded down: 0.00012 s is 2.4 steps, so 2
        // steps or 0.0001 s. Less than one step gives 0 and is lifted to the floor, which is 20
        // microseconds for a fast input and 50 for the rest.
        const double steps = std::floor(period * 20000.0 + 0.001) / 20000.0;
        const double floor =
            sensor && NorvaSensorProfiles::Has(sensor->GetSensorId(), NorvaSensorProfiles::FastLoggerInput)
                ? 2e-5
                : 5e-5;
        return std::max(steps, floor);
    }
    return DevicePeriod(period);
}

// ---- runs ----

bool TrellisInterface::PrepareSampling()
{
    if (!m_driver)
        return false;
    // Cleared first and set again when a channel with a plugged sensor is met, so an interface
    // without sensors prepares successfully but is neither started nor polled. Channels are
    // configured in order, and a refused period, trigger or gain ends the method with false,
    // leaving the later channels unconfigured.
    m_runConfigured = false;
    for (int i = 0; i < GetChannelCount(); ++i) {
        NorvaInterfaceChannel* channel = GetChannel(i);
        auto* sensor = dynamic_cast<NorvaSensor*>(channel->GetSensor());
        if (!sensor || !channel->IsManualChoice())
            continue;
        m_runConfigured = true;
        sensor->ResetMeasurements();
        double period = sensor->GetSamplePeriod(true);
        // A motion adapter streams at the pace of the sensor on its first input.
        if (NorvaSensor* pacing = MotionAdapterPacing::PacingSensor(GetHost(), sensor)) {
            // The adapter's own period is replaced by that of the pacing sensor, which is used for
            // everything below, and the pacing sensor gets its start preparation here because the
            // loop otherwise prepares only sensors on this interface's channels.
            period = pacing->GetSamplePeriod(true);
            if (pacing->GetZeroOnStart())
                pacing->PrepareStart();
        }
        const int recordSize = sensor->GetRecordSize();
        if (sensor->GetZeroOnStart()) {
            if (channel->GetChannelType() == NorvaInterfaceChannel::TrellisChannel &&
                sensor->HasMeasurementSelect()) {
                uchar select[4];
                qToLittleEndian<quint32>(5, select);
                m_driver->WriteSpiData(i, kSpiSelect, 0, 0, select, int(sizeof select));
            }
            sensor->PrepareStart();
        }
        const PeriodRequest request = PeriodRequestFor(period);
        // The sensor must know how many device steps make one sample, because the request below
        // names only the single step for a long period.
        sensor->SetDecimation(request.decimation);
        if (!m_driver->SetSamplePeriod(i, request.value, recordSize, 0, sensor->GetSendResetCmd() ? 1 : 0,
                                       request.inMilliseconds ? 1 : 0, 0))
            return false;
        // What is read into this buffer is never looked at; the reads matter only for their effect
        // on the sensor. For a sensor that zeroes when read, this read drops what it gathered
        // before the run.
        uchar discard[kMaxPendingRead];
        int received = 0;
        if (sensor->IsZeroOnRead() && sensor->GetZeroOnStart())
            m_driver->ReadChannelSample(i, discard, std::min(std::max(recordSize, 0), kMaxPendingRead),
                                        &received);
        const int id = sensor->GetSensorId();
        if (id >= 2008 && id <= 2011)
            m_driver->ReadChannelSample(i, discard, 2, &received);
        if (sensor->HasMeasurementSelect() && period > 0.0) {
            uchar rate[4];
            // The rate goes out as whole samples per second in four little-endian bytes: a period
            // of 0.01 s sends 100. The cap keeps a tiny period from overflowing the 32-bit
            // conversion, and the test above keeps out a division by zero.
            qToLittleEndian<quint32>(quint32(std::min(1.0 / period, 4294967295.0)), rate);
            m_driver->WriteSpiData(i, kSpiSelect, 0, 0, rate, int(sizeof rate));
        }
        if (sensor->SupportsTrigger() && !m_trigger.Arm(i, sensor, period))
            return false;
        // The gain chosen for each input goes to the sensor, and its voltage
        // reads the raw measurement of that gain.
        if (sensor->SupportsGain()) {
            if (!SetSensorRange(sensor, sensor->GetGainIndex(), 0))
                return false;
            if (sensor->GetGainInputCount() > 1 && !SetSensorRange(sensor, sensor->GetSecondGainIndex(), 1))
                return false;
            sensor->UpdateVoltageRangeNames();
        }
    }
    return true;
}

TrellisInterface::TriggerRecord TrellisInterface::MakeTriggerRecord(double rawLevel, int edgeKind, int index,
                                                                    double preTrigger, double postTrigger,
                                                                    double period)
{
    return TrellisDeviceTrigger::MakeRecord(rawLevel, edgeKind, index, preTrigger, postTrigger, period);
}

bool TrellisInterface::StartSampling(int startCode)
{
    if (!m_driver)
        return false;
    // One code per position, up to 16 channels. Positions that are skipped below keep kNoStart.
    QVector<qint16> codes(std::min(GetChannelCount(), kMaxChannels), qint16(kNoStart));
    bool any = false;
    for (int i = 0; i < codes.size(); ++i) {
        NorvaInterfaceChannel* channel = GetChannel(i);
        auto* sensor = dynamic_cast<NorvaSensor*>(channel->GetSensor());
        if (!sensor || !channel->IsManualChoice() || !sensor->IsActive())
            continue;
        // A sensor's own start time, in milliseconds, is added to the common code and wrapped to
        // 11 bits: code 2000 with a start time of 0.1 s gives 2100, which wraps to 52.
        // kNoStartCode is passed on unchanged, since adding to it would destroy its meaning.
        const int code = startCode == kNoStartCode
                             ? startCode
                             : (startCode + int(sensor->GetStartTime() * 1000.0)) & 0x7FF;
        codes[i] = qint16(code);
        any = true;
    }
    // Lets PollForData report a stream error again, once in the new run.
    m_errorRaised = false;
    // With nothing configured or no active sensor there is no stream to start, and that counts as
    // success.
    if (m_runConfigured && any)
        return m_driver->StartStreaming(codes);
    return true;
}

bool TrellisInterface::StopSampling()
{
    if (!m_driver)
        return false;
    // Channels are stopped whether or not they were active; only the FlintVesk type leaves out
    // channels without a sensor.
    for (int i = 0; i < GetChannelCount(); ++i) {
        if (GetInterfaceType() == ZData::FlintVesk && !GetChannel(i)->GetSensor())
            continue;
        m_driver->StopStreaming(i, 0);
    }
    if (GetInterfaceType() == ZData::Pelica) {
        // The logger's sensor ports keep a pending record: it is read and
        // dropped.
        for (int i = 0; i < 4 && i < GetChannelCount(); ++i) {
            auto* sensor = dynamic_cast<NorvaSensor*>(GetChannel(i)->GetSensor());
            if (!sensor || !sensor->IsReady())
                continue;
            uchar pending[kMaxPendingRead];
            int received = 0;
            m_driver->ReadSpiData(i, 0, 0, 0, pending,
                                  std::min(std::max(sensor->GetRecordSize(), 0), kMaxPendingRead), &received);
        }
    }
    return NorvaInterface::StopSampling();
}

void TrellisInterface::PollForData(NorvaPollContext& poll)
{
    // Reads what has arrived on each active sensor's channel and passes it on by one of three
    // routes: status bytes to the device trigger, adapter records to the digital adapter, other
    // records to the sensor itself.
    if (!m_driver || !m_runConfigured)
        return;
    const NorvaTriggerState* trigger = poll.GetTriggerState();
    for (int i = 0; i < GetChannelCount(); ++i) {
        NorvaSensor* sensor = GetChannel(i)->GetNorvaSensor();
        if (!sensor || !sensor->IsActive())
            continue;
        // While the device watches for its trigger the channel streams
        // status bytes.
        const INorvaMeasurement* triggerMeasurement = trigger ? trigger->GetTriggerMeasurement() : nullptr;
        const bool watching = trigger && trigger->IsInhibited() && triggerMeasurement &&
                              triggerMeasurement->GetSensor() == sensor;
        // Status bytes are single, so the stream is read in records of 1 while watching; with the
        // sensor's usual size, bytes short of a whole record could be held back.
        const int recordSize = watching ? 1 : sensor->GetRecordSize();
        if (recordSize <= 0)
            continue;
        int received = 0;
        if (!m_driver->ReadStream(i, m_streamBuffer.data(), kStreamBufferSize, recordSize, &received)) {
            // Only the first failure of a run is reported, as later polls would otherwise repeat
            // it. The other channels are still read.
            if (!m_errorRaised) {
                const int error = m_driver->GetStreamError();
                const Zuzer::ZuzerError::Enum code = error == TrellisDriver::StreamHardwareOverflow ||
                                                             error == TrellisDriver::StreamFifoOverflow
                                                         ? Zuzer::ZuzerError::DataOverflowError
                                                         : Zuzer::ZuzerError::DataReadError;
                m_errorRaised = true;
                poll.ReportError(code);
            }
            continue;
        }
        if (received <= 0)
            continue;
        if (watching) {
            // One status byte with bit 0 set is enough to show that the trigger fired, wherever it
            // stands among the bytes received. Then the captured frame is fetched; if that fails
            // the poll ends without reading the remaining channels.
            const auto fired = std::find_if(m_streamBuffer.begin(), m_streamBuffer.begin() + received,
                                            [](uchar status) { return status & 1; });
            if (fired != m_streamBuffer.begin() + received && !m_trigger.ReadFrame(i, sensor, poll))
                return;
            continue;
        }
        if (sensor->IsDigitalAdapterSensor()) {
            // An adapter's records belong to the sensors on its inputs.
            if (INorvaDigitalAdapter* adapter = poll.GetDigitalAdapter())
                adapter->ProcessAdapterData(sensor, m_streamBuffer.data(), received, poll);
            continue;
        }
        // The last argument is false for streamed data; ReadInstantValue passes true for its
        // single record.
        sensor->ProcessSampleData(m_streamBuffer.data(), received, false);
    }
}

// ---- single reads ----

double TrellisInterface::ReadInstantValue(Zuzer::IMeasurement* measurement)
{
    auto* own = dynamic_cast<NorvaMeasurement*>(measurement);
    auto* sensor = own ? dynamic_cast<NorvaSensor*>(own->GetSensor()) : nullptr;
    const int position = sensor ? PositionOf(FindChannelEntry(sensor)) : -1;
    if (!m_driver || position < 0)
        return 0.0;
    // The size is checked before the read because the record goes into a fixed stack buffer.
    const int size = sensor->GetRecordSize();
    if (size < 1 || size >= kSingleReadSize)
        return 0.0;
    uchar buffer[kSingleReadSize];
    int received = 0;
    // Sets a period of 100 ms and the record size before asking for one sample. This replaces the
    // period PrepareSampling sent for the channel.
    m_driver->SetSamplePeriod(position, 100, size, 0, 0, 1, 0);
    if (!m_driver->ReadChannelSample(position, buffer, size, &received) || received < size)
        return 0.0;
    // The record is decoded by the sensor first; only then does the measurement's macro hold the
    // new value. A measurement without a macro gives 0, as do a failed and a short read.
    sensor->ProcessSampleData(buffer, received, true);
    return own->GetMacro() ? own->GetMacro()->GetY() : 0.0;
}

// Gets the state in one of two ways, depending on the sensor's traits: from bits 4 and 5 of the
// fifth byte of a sample, or from a state word of 1 to 4 bytes. Returns -1 when it can't be read.
int TrellisInterface::GetSensorHardwareState(const Zuzer::ISensor* sensor)
{
    auto* own = dynamic_cast<const NorvaSensor*>(sensor);
    const int position = own ? PositionOf(FindChannelEntry(own)) : -1;
    if (!m_driver || position < 0)
        return -1;
    const std::uint32_t traits = NorvaSensorProfiles::TraitsOf(own->GetSensorId());
    if (traits & NorvaSensorProfiles::StateFromSample) {
        uchar sample[7] = {};
        int received = 0;
        if (!m_driver->ReadChannelSample(position, sample, int(sizeof sample), &received) || received < 7)
            return -1;
        // A byte of 0x25 gives state 2.
        return (sample[4] >> 4) & 3;
    }
    const int size = own->GetMeasurementMaskSize();
    if (size <= 0 || size > 4)
        return -1;
    uchar word[4] = {};
    int received = 0;
    if (!m_driver->ReadSpiData(position, kSpiSensorState, 0, 0, word, size, &received))
        return -1;
    // The word was zeroed, so an answer of fewer than four bytes still reads correctly as a
    // little-endian number. With StateInHighBits, 0x30 gives 3.
    const quint32 state = qFromLittleEndian<quint32>(word);
    return (traits & NorvaSensorProfiles::StateInHighBits) ? int((state >> 4) & 3) : int(state);
}

bool TrellisInterface::ReadSensorDatasheet(int position, QDomElement& element)
{
    return m_driver && GetUsbDriver() && m_driver->ReadSensorDatasheet(position, element);
}

bool TrellisInterface::ReadSensorFactoryCalData(int position, int count, QVector<double>& values)
{
    NorvaInterfaceChannel* channel = GetChannel(position);
    // Four 16.16 values a calibration; the device's reads are at most a
    // control transfer long.
    if (!m_driver || !channel || count <= 0 || count > 256)
        return false;
    std::vector<uchar> block(size_t(count) * 16);
    int received = 0;
    if (!m_driver->ReadSensorCalMemory(position, kCalibrationBlock, block.data(), int(block.size()),
                                       &received))
        return false;
    // Keeps the loop below inside the block whatever count the driver reports.
    received = std::min(received, int(block.size()));
    const Zuzer::ISensor* sensor = channel->GetSensor();
    if (sensor && NorvaSensorProfiles::Has(sensor->GetSensorId(), NorvaSensorProfiles::PhotogateTimer)) {
        // The photogate's gate spacing is one double.
        if (received < 8)
            return false;
        double spacing = 0.0;
        const quint64 bits = qFromLittleEndian<quint64>(block.data());
        // Copies the bit pattern, since a numeric conversion from the integer would change the
        // value.
        std::memcpy(&spacing, &bits, sizeof spacing);
        values.append(spacing);
        return true;
    }
    // Values are signed 16.16 fixed point: 0x00018000 is 98304, and divided by 65536 gives 1.5.
    // They are appended to what the caller's vector already holds, and an incomplete value at the
    // end is left out.
    for (int offset = 0; offset + 4 <= received; offset += 4)
        values.append(double(qFromLittleEndian<qint32>(block.data() + offset)) / 65536.0);
    return true;
}

// Sends the command alone, with no payload.
bool TrellisInterface::SendSensorControlByte(int channelId)
{
    const int position = PositionOfChannelId(channelId);
    return m_driver && position >= 0 && m_driver->WriteSpiData(position, kSpiControl, 0, 0, nullptr, 0);
}

bool TrellisInterface::ReadRawUserCalDataFromSensor(int channelId, int length, QByteArray& data)
{
    const int position = PositionOfChannelId(channelId);
    if (!m_driver || position < 0 || length <= 0 || length > 0xFFFF)
        return false;
    data.resize(length);
    int received = 0;
    if (!m_driver->ReadSensorCalMemory(position, kUserCalibrationBlock, data.data(), length, &received))
        return false;
    // User calibration is only usable whole, so a short read fails. The caller's array has been
    // resized by then and must not be used after false.
    return received == length;
}

bool TrellisInterface::WriteRawUserCalDataToSensor(int channelId, const QByteArray& data)
{
    const int position = PositionOfChannelId(channelId);
    return m_driver && position >= 0 &&
           m_driver->WriteSensorCalMemory(position, kUserCalibrationBlock, data.constData(), data.size());
}

bool TrellisInterface::ReadSensorMemory(int channelId, int length, QByteArray& data)
{
    const int position = PositionOfChannelId(channelId);
    if (!m_driver || position < 0 || length <= 0 || length > 0xFFFF)
        return false;
    data.resize(length);
    int received = 0;
    if (!m_driver->ReadSpiData(position, 0, 0, 0, data.data(), length, &received))
        return false;
    // Unlike the calibration read, a short answer is accepted here and the array is cut to what
    // arrived; callers must check its size.
    data.resize(std::min(std::max(received, 0), length));
    return true;
}

bool TrellisInterface::WriteSensorMemory(int channelId, const QByteArray& data)
{
    const int position = PositionOfChannelId(channelId);
    return m_driver && position >= 0 &&
           m_driver->WriteSpiData(position, 0, 0, 0, data.constData(), data.size());
}

bool TrellisInterface::ReadSensorMemoryCommand(int channelId, int length, void* buffer)
{
    const int position = PositionOfChannelId(channelId);
    if (!m_driver || position < 0 || !buffer || length <= 0 || length > kSingleReadSize)
        return false;
    // The older link needs the record length announced through a period request before it is read.
    if (m_olderLink)
        m_driver->SetSamplePeriod(position, 100, length, 0, 0, 1, 0);
    int received = 0;
    return m_driver->ReadChannelSample(position, buffer, length, &received) && received == length;
}

bool TrellisInterface::WriteSensorRegister(const Zuzer::ISensor* sensor, int value, int count)
{
    const int position = sensor ? PositionOf(FindChannelEntry(sensor)) : -1;
    if (!m_driver || position < 0 || count < 1 || count > 2)
        return false;
    // Register command first, then the value with its low byte leading. With count 1 only the low
    // byte follows: value 0x1234 sends 09 34, with count 2 it sends 09 34 12.
    const uchar bytes[3] = {uchar(kSpiRegister), uchar(value & 0xFF), uchar((value >> 8) & 0xFF)};
    return m_driver->WriteSpiData(position, 0, 0, 0, bytes, count + 1);
}

bool TrellisInterface::SetSensorRange(NorvaSensor* sensor, int code, int input)
{
    const int position = sensor ? PositionOf(FindChannelEntry(sensor)) : -1;
    if (!m_driver || position < 0)
        return false;
    // Request 0xC6 carries the command in the high byte of its value.
    if (sensor->CheckGroup6Channel())
        return m_driver->WriteSpiData(position, code, kSpiRange, 0, nullptr, 0);
    if (NorvaSensorProfiles::Has(sensor->GetSensorId(), NorvaSensorProfiles::RangeByInput))
        return m_driver->WriteSpiData(position, input, code, kSpiRange, nullptr, 0);
    // A sensor with neither trait has no range to send. True lets PrepareSampling go on instead of
    // giving up the run.
    return true;
}

// ---- what the user may choose ----

bool TrellisInterface::ListSelectableSensors(int channelId, QVector<QPair<QString, int>>& sensors)
{
    const int position = PositionOfChannelId(channelId);
    DatasheetManager* datasheets = GetDatasheets();
    if (position < 0 || !datasheets)
        return false;
    // Both helpers append to the caller's list without clearing it; addSensor leaves out an id for
    // which the datasheets have no name.
    auto listGroup = [&](int group) {
        QVector<DatasheetManager::SensorListItem> items;
        datasheets->ListSensors(group, items);
        for (const auto& item : items)
            sensors.append(item);
    };
    auto addSensor = [&](int id) {
        const QString name = datasheets->GetResourceInfo().GetSensorName(id);
        if (!name.isEmpty())
            sensors.append(qMakePair(name, id));
    };
    // A group 6 sensor already on the channel decides the list before the type and channel rules
    // are looked at, so the user is offered the others of its group.
    auto* held = dynamic_cast<NorvaSensor*>(GetChannel(position)->GetSensor());
    if (held && held->CheckGroup6Channel()) {
        listGroup(6);
        return true;
    }
    // Some channels of certain types accept only particular sensors; the rest get the general list
    // of group 1. These tests use channel ids, not positions.
    const int type = GetInterfaceType();
    if (type == ZData::Pelica && (channelId == 4 || channelId == 5)) {
        addSensor(136);
    } else if (type == ZData::Pelica && channelId == 6) {
        addSensor(2002);
    } else if (type == ZData::Pelica && channelId == 7) {
        addSensor(2003);
        addSensor(2001);
    } else if ((type == 7 || type == 16 || type == 25) && (channelId == 2 || channelId == 3)) {
        addSensor(channelId == 2 ? 2008 : 2009);
    } else if (type == 8 && (channelId == 2 || channelId == 3)) {
        addSensor(channelId == 2 ? 2010 : 2011);
    } else {
        listGroup(1);
    }
    return true;
}

bool TrellisInterface::HasUserConfiguredSensors() const
{
    // One sensor that doesn't pass QueryUse is enough; channels without a sensor don't count.
    for (int i = 0; i < GetChannelCount(); ++i) {
        auto* sensor = dynamic_cast<NorvaSensor*>(GetChannel(i)->GetSensor());
        if (sensor && !sensor->QueryUse())
            return true;
    }
    return false;
}

// ---- the Roamer logger's logged runs ----

bool TrellisInterface::RetrieveLoggedRoamerData()
{
    // Also called by SetDriver as soon as a Roamer is attached, where the result is ignored, so a
    // failed retrieval doesn't stop the device from being used.
    return m_roamerLogs.Retrieve();
}
