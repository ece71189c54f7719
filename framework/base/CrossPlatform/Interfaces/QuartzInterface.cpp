/*
 * Runs one USB measuring interface: it attaches and calibrates the device, follows plugged
 * sensors, samples, rounds periods and does single reads. The heavier work is delegated to a
 * decoder for the stream, a run preparation, a sensor-memory helper and the signal outputs. The
 * decoder and the preparation share m_state with this class: its layout, chosen by type at
 * construction, says what a channel number means, and its scan list, gains and offsets turn raw
 * values into volts. A device is attached with SetDriver; a run then goes through PrepareSampling,
 * StartSampling and repeated PollForData calls until StopSampling, which a stream error also
 * triggers.
 */
#include "Interfaces/QuartzInterface.h"

#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/INorvaInterfaceHost.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaInterfaceFactory.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaOutput.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaTriggerState.h"
#include "HardwareInterfaces/IZuzer.h"
#include "Interfaces/IQuartzDevice.h"
#include "Interfaces/NorvaDigitalInterface.h"
#include "Interfaces/QuartzBlockDecoder.h"
#include "Interfaces/QuartzDeviceCodes.h"
#include "Interfaces/QuartzRunPreparation.h"
#include "Interfaces/QuartzSampleTiming.h"
#include "Interfaces/QuartzSensorMemory.h"
#include "Interfaces/TrellisInterface.h"
#include "Platform/ZMonotonicClock.h"
#include "Transports/QuartzDriver.h"
#include "Transports/UsbDriver.h"

#include <QDebug>
#include <QDomElement>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace QuartzDeviceCodes;

// The decoder's view of the driver.
class QuartzInterface::DriverDevice : public IQuartzDevice
{
public:
    // Keeps only a reference, so the driver has to outlive this adapter.
    explicit DriverDevice(QuartzDriver& driver) : m_driver(driver) {}
    int AvailableSampleBytes() const override { return m_driver.AvailableSampleBytes(); }
    int ReadSampleData(void* buffer, int length) override
    {
        int moved = 0;
        // The driver's result is ignored; the decoder judges a read by the byte count alone, and
        // moved starts at 0 for the case that nothing arrives.
        m_driver.ReadData(buffer, length, &moved);
        return moved;
    }
    bool HasOverflowed() const override { return m_driver.HasOverflowed(); }
    bool HasReadError() const override { return m_driver.HasReadError(); }
    bool StopSampling() override { return m_driver.StopSampling(); }
    bool WriteSpiData(int channel, const void* data, int length) override
    {
        return m_driver.WriteSpiData(channel, data, length);
    }
    bool ReadSpiData(int channel, void* buffer, int length, int* transferred) override
    {
        return m_driver.ReadSpiData(channel, buffer, length, transferred);
    }

private:
    QuartzDriver& m_driver;
};

// A null driver is replaced by a new one, so m_driver can be used without a check. Members are
// initialised in declaration order, so m_driver must stay declared before m_driverDevice, which
// binds to it. A type other than kQuartzType gets the Shale layout.
QuartzInterface::QuartzInterface(int type, DatasheetManager* datasheets, INorvaInterfaceHost* host,
                                 std::unique_ptr<QuartzDriver> driver)
    : NorvaInterface(datasheets, host), m_driver(driver ? std::move(driver) : std::make_unique<QuartzDriver>(true)),
      m_driverDevice(std::make_unique<DriverDevice>(*m_driver)), m_state(type == kQuartzType)
{
    m_memory = std::make_unique<QuartzSensorMemory>(*m_driver);
    m_preparation = std::make_unique<QuartzRunPreparation>(*this, *m_driver, m_state);
    // The decoder keeps references to this object and to m_state and must not be used after either
    // is gone.
    m_decoder = std::make_unique<QuartzBlockDecoder>(*this, m_state);
    SetInterfaceType(type);
    SetModelFlags(false, true, false);
    ReadInterfaceDatasheet(type);
    // Outputs on the digital inputs drive 5 V at most.
    for (int c = m_state.layout.firstDigital; c <= m_state.layout.lastDigital; ++c) {
        NorvaInterfaceChannel* channel = GetChannel(c);
        if (channel && channel->GetNorvaOutput())
            channel->GetNorvaOutput()->SetDCLimit(5.0);
    }
}

// Once this destructor has finished, virtual calls no longer reach this class's overrides, so the
// shutdown cannot be left to the base class.
QuartzInterface::~QuartzInterface()
{
    // The outputs go off while this class's part still stands.
    Shutdown();
    // Detached after the shutdown, which may still have to reach the device.
    m_driver->SetUsbDriver(nullptr);
}

void QuartzInterface::RegisterCreators(DatasheetManager* datasheets)
{
    // One creator serves both models, because the type is passed through and the constructor
    // chooses the layout from it. The datasheet manager is captured as a plain pointer and must
    // outlive the registration.
    auto create = [datasheets](int type, int, INorvaInterfaceHost* host) -> std::unique_ptr<INorvaInterface> {
        return std::make_unique<QuartzInterface>(type, datasheets, host);
    };
    NorvaInterfaceFactory::Register(kQuartzType, create);
    NorvaInterfaceFactory::Register(kShaleType, create);
}

NorvaSensor* QuartzInterface::SensorAt(int position) const
{
    NorvaInterfaceChannel* channel = GetChannel(position);
    return channel ? channel->GetNorvaSensor() : nullptr;
}

// PollForData reads from this device while it is set and from the driver again after null is
// passed. Ownership stays with the caller. Starting and stopping a run still go to the driver.
void QuartzInterface::SetSampleDevice(IQuartzDevice* device)
{
    m_device = device;
}

// Null brings back the shared monotonic clock. The caller keeps ownership.
void QuartzInterface::SetClock(IMonotonicClock* clock)
{
    m_clock = clock;
}

void QuartzInterface::SetSleep(std::function<void(int)> sleep)
{
    m_memory->SetSleep(std::move(sleep));
}

// ---- identity and connection ----

QVector<Zuzer::IOutput*> QuartzInterface::GetOutputs() const
{
    QVector<Zuzer::IOutput*> outputs;
    const QuartzChannelLayout& layout = m_state.layout;
    auto collect = [&](int first, int last) {
        for (int c = first; c <= last; ++c) {
            NorvaInterfaceChannel* channel = GetChannel(c);
            if (channel && channel->GetOutput())
                outputs.append(channel->GetOutput());
        }
    };
    collect(layout.firstOutput, layout.lastOutput);
    // Channels 27 to 34 are the digital channels of the Quartz that carry no edge events; their
    // outputs are listed after the dedicated ones.
    if (layout.quartz)
        collect(27, 34);
    return outputs;
}

// Null means that no device is attached. Connection polling, single reads and the sensor-memory
// methods use this as their first check and give up before any transfer.
UsbDriver* QuartzInterface::GetUsbDriver() const
{
    UsbDriver* driver = m_driver->GetUsbDriver();
    // The driver's placeholder for no device is not a device.
    return driver && driver->GetProductId() != 0 ? driver : nullptr;
}

void QuartzInterface::SetExpansionPortActive(bool active)
{
    m_expansionPortActive = active;
    if (INorvaInterfaceHost* host = GetHost())
        host->ReportExpansionPort(this, active, false);
}

QString QuartzInterface::GetConnectionName() const
{
    INorvaInterfaceHost* host = GetHost();
    UsbDriver* driver = GetUsbDriver();
    if (!driver)
        return host ? host->GetNoConnectionLabel() : QString();
    // The local label needs both transport kind 1 and a host to supply it; otherwise the device's
    // own name is shown.
    if (driver->GetTransportKind() == 1 && host)
        return host->GetLocalUsbLabel();
    return driver->GetDeviceName();
}

bool QuartzInterface::SetDriver(UsbDriver* driver)
{
    // Comes first because the calls below go through the new connection. Passing null only
    // detaches.
    m_driver->SetUsbDriver(driver);
    if (!driver)
        return true;
    m_deviceId = quint32(driver->GetProductId());
    int id = 0;
    int revision = 0;
    int third = 0;
    m_driver->ReadInterfaceInfo(&id, &revision, &third);
    // A device that is still sampling is stopped before its configuration is reset.
    m_driver->StopSampling();
    m_driver->ResetConfiguration();
    // A failed calibration does not refuse the device: the converter offsets then stay at 0 and
    // readings are merely uncorrected.
    CalibrateClassicAnalogChannels(true);
    const QuartzChannelLayout& layout = m_state.layout;
    auto apply = [this](int first, int last) {
        for (int c = first; c <= last; ++c) {
            NorvaInterfaceChannel* channel = GetChannel(c);
            if (channel && channel->GetOutput())
                ApplyOutputEnabled(channel->GetOutput());
        }
    };
    // Sent after the reset, so that the device takes over the on/off states held by the program's
    // outputs.
    apply(layout.firstOutput, layout.lastOutput);
    apply(layout.firstDigital, layout.lastDigital);
    return true;
}

bool QuartzInterface::CalibrateClassicAnalogChannels(bool calibrate)
{
    // Cleared before anything can fail, so an unsuccessful or unwanted calibration leaves no
    // offsets from an earlier device.
    m_state.converterOffsets = {{0.0, 0.0}};
    if (!calibrate)
        return true;
    if (m_state.layout.quartz) {
        QByteArray block;
        // Two 32-bit words are needed, one for each converter.
        if (!m_driver->ReadAdcCalibration(&block) || block.size() < 8) {
            qDebug("Quartz Calibration failed");
            return false;
        }
        for (int k = 0; k < 2; ++k) {
            const quint32 word = qFromLittleEndian<quint32>(block.constData() + 4 * k);
            // The word is the converter's zero reading in thousandths of a raw step, hence 16384 *
            // 1000. The ideal 8192000 gives 0 V, while 8200192 gives 10 - 10.01 = -0.01 V.
            m_state.converterOffsets[size_t(k)] = 10.0 - double(word) / 16384000.0 * 20.0;
            qDebug("ADC%d Calibration: %.3f mv", k, m_state.converterOffsets[size_t(k)] * 1000.0);
        }
        return true;
    }
    QByteArray block;
    if (!m_driver->ReadConfigBlock(&block) || block.size() < QuartzDriver::kConfigBlockSize) {
        qDebug("Shale calibration data was not read");
        return false;
    }
    double values[4];
    // Four doubles lie at bytes 16, 24, 32 and 40. They are copied because the byte array gives no
    // alignment for doubles.
    for (int k = 0; k < 4; ++k)
        std::memcpy(&values[k], block.constData() + 16 + 8 * k, sizeof(double));
    qDebug("Shale calibration: %.6f %.6f %.6f %.6f V", values[0], values[1], values[2], values[3]);
    for (double value : values) {
        // All four values are checked before one is used, so a bad block is rejected whole. The
        // finite test is needed because NaN would pass the size comparison.
        if (!std::isfinite(value) || std::fabs(value) > kShaleOffsetLimit) {
            qDebug("Shale calibration data is invalid");
            return false;
        }
    }
    m_state.converterOffsets = {{values[0], values[1]}};
    // Sent in microvolts: -0.015625 V becomes -15625. The step through qint32 matters, since
    // converting a negative double straight to unsigned is undefined. A failed write is only
    // logged and the calibration still counts as done.
    if (!m_driver->WriteRegister(8, kParamOutputVoltageOffset, quint32(qint32(values[2] * 1000000.0))))
        qDebug("Shale output voltage offset not written");
    // The decoder adds this to channel 5 before scaling.
    m_state.outputCurrentOffset = values[3];
    return true;
}

bool QuartzInterface::Load(const QDomElement& element)
{
    const QString text = element.attribute(QStringLiteral("ExpansionPortIsActive"));
    // A missing attribute or any other text, including lower-case "true", counts as inactive.
    const bool active = text == QLatin1String("TRUE") || text == QLatin1String("1");
    SetExpansionPortActive(active);
    if (INorvaInterfaceHost* host = GetHost()) {
        host->ReportExpansionPort(this, active, true);
        if (active)
            host->ReportExpansionPort(this, active, false);
    }
    return NorvaInterface::Load(element);
}

bool QuartzInterface::Save(QDomElement& element)
{
    // Written in the upper-case form that Load compares with.
    element.setAttribute(QStringLiteral("ExpansionPortIsActive"),
                         m_expansionPortActive ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    return NorvaInterface::Save(element);
}

// ---- connections ----

void QuartzInterface::PollForConnections()
{
    if (!GetUsbDriver())
        return;
    const QuartzChannelLayout& layout = m_state.layout;
    // Bits 0-3 stand for the ports, 4-7 for the gain inputs and 8-11 for the digital inputs with
    // edges.
    const quint32 mask = m_driver->ReadConnectionMask() & 0xFFF;
    // With 0x001 before and 0x011 now, only bit 4 is set here, which is channel 4 on the Quartz
    // layout and channel 2 on the Shale one.
    const quint32 changed = mask ^ m_lastConnectionMask;
    // Stored before the changes are handled, so each change is acted on once. A sensor whose id
    // could not be read is not tried again until its bit changes.
    m_lastConnectionMask = mask;
    INorvaInterfaceHost* host = GetHost();
    // Only the bits that changed are visited, also after a sensor was added
    // on an earlier one.
    for (int bit = 0; bit < 12 && changed; ++bit) {
        if (!(changed & (1u << bit)))
            continue;
        // Bits without a channel on this model keep -1, such as bits 2 and 3 on the Shale with its
        // two ports. The null check after the lookup skips them.
        int position = -1;
        if (bit < 4)
            position = layout.firstPort + bit <= layout.lastPort ? layout.firstPort + bit : -1;
        else if (bit < 8)
            position = layout.firstGainInput + bit - 4 <= layout.lastGainInput ? layout.firstGainInput + bit - 4 : -1;
        else
            position = layout.firstEventDigital + bit - 8 <= layout.lastEventDigital
                           ? layout.firstEventDigital + bit - 8
                           : -1;
        NorvaInterfaceChannel* channel = GetChannel(position);
        if (!channel)
            continue;
        const bool connected = mask & (1u << bit);
        if (channel->HasPlugDetection())
            channel->SetManualChoice(connected);
        if (host) {
            if (auto* events = dynamic_cast<INorvaDigitalInterface*>(host->GetDigitalEventInterface()))
                events->UpdateCustomTimerAvailability();
        }
        // Taken before the auto-detection below, so the events name the sensor that was already on
        // the channel.
        NorvaSensor* sensor = channel->GetNorvaSensor();
        if (sensor && channel->GetChannelType() == NorvaInterfaceChannel::ClassicDigital)
            sensor->UpdateMeasurementAvailability();
        // Reported ahead of the unplug handling, so listeners hear of a disconnected sensor before
        // OnSensorUnplugged deals with its channel.
        if (host) {
            if (connected) {
                if (sensor)
                    host->ReportSensorEvent(&Zuzer::IZuzer::SensorConnected, sensor);
                host->ReportChannelEvent(&Zuzer::IZuzer::ChannelConnected, channel);
            } else {
                if (sensor)
                    host->ReportSensorEvent(&Zuzer::IZuzer::SensorDisconnected, sensor);
                host->ReportChannelEvent(&Zuzer::IZuzer::ChannelDisconnected, channel);
            }
        }
        // Digital inputs have no id to read, so for them a plug change ends with the events.
        if (bit >= 8)
            continue;
        if (connected) {
            // A sensor being plugged in may answer half-seated: only an id
            // read alike four times counts.
            const int sensorId = m_driver->ReadStableSensorId(position);
            // 0 means that no steady id was read, and then no sensor is added.
            if (sensorId != 0) {
                bool asked = false;
                OnAutoDetectSensorAdded(position, sensorId, asked, false);
                channel->SetDetectedSensorId(sensorId);
            }
        } else {
            OnSensorUnplugged(position);
        }
    }
    // Done on every poll, whether or not a connection changed.
    for (int c = layout.firstPort; c <= layout.lastPort; ++c) {
        if (NorvaSensor* sensor = SensorAt(c))
            sensor->UpdateMeasurementSet();
    }
}

// ---- the stream ----

void QuartzInterface::PollForData(NorvaPollContext& poll)
{
    if (!m_sampling)
        return;
    IQuartzDevice& device = m_device ? *m_device : *m_driverDevice;
    IMonotonicClock& clock = m_clock ? *m_clock : ZMonotonicClock::Instance();
    const Zuzer::ZuzerError::Enum outcome = m_decoder->Poll(device, poll, clock);
    if (outcome == Zuzer::ZuzerError::Ok)
        return;
    // The run is stopped before the error is reported, so whoever handles the report finds
    // sampling already off.
    StopSampling();
    poll.ReportError(outcome);
}

// Nonzero while a block's header has been read and its payload is still awaited.
quint32 QuartzInterface::GetPendingBlockHeader() const
{
    return m_decoder->GetPendingHeader();
}

bool QuartzInterface::StartSampling(int startCode)
{
    // Follows the driver's answer, so after a failed start PollForData does nothing.
    m_sampling = m_driver->StartSampling(startCode);
    // A header left from the last run would make the decoder take the new run's first bytes for
    // that block's payload.
    m_decoder->ClearPendingHeader();
    return m_sampling;
}

bool QuartzInterface::StopSampling()
{
    m_driver->StopSampling();
    // Cleared whatever the driver answered, so that no further data is polled.
    m_sampling = false;
    // The dedicated outputs are told that the run is over before the base class finishes its own
    // stop, whose result is returned.
    UpdateRunOutputs(m_state.layout.firstOutput, m_state.layout.lastOutput, false);
    return NorvaInterface::StopSampling();
}

// ---- run preparation ----

void QuartzInterface::RebuildScanList() const
{
    // A channel joins the scan when it holds a sensor. The resulting order fixes the slots of
    // analog blocks and, through odd and even positions, which converter offset applies.
    m_state.scanList = QuartzSampleTiming::BuildScanList(m_state.layout.quartz, [this](int c) {
        NorvaInterfaceChannel* channel = GetChannel(c);
        return channel && channel->GetSensor();
    });
}

// Keeps the scan list in step with the sensors; a stale list would assign analog values to the
// wrong channels.
void QuartzInterface::OnSensorsChanged()
{
    RebuildScanList();
}

void QuartzInterface::WriteParameter(int channel, int parameter, qint64 value)
{
    // Negative values wrap to their two's complement, so -1 is sent as 0xFFFFFFFF. The result of
    // the write is not passed on.
    m_driver->WriteRegister(channel, parameter, quint32(value));
}

bool QuartzInterface::PrepareSampling()
{
    return m_preparation->Prepare();
}

// ---- period rounding ----

double QuartzInterface::RoundSamplePeriod(const Zuzer::ISensor* sensor, double period, bool burst) const
{
    const int position = PositionOf(FindChannelEntry(sensor));
    const QuartzChannelLayout& layout = m_state.layout;
    auto* own = dynamic_cast<const NorvaSensor*>(sensor);
    // A sensor that is not on this interface keeps the period it asked for.
    if (position < 0 || !own)
        return period;
    const double current = own->GetSamplePeriod(true);
    if (layout.IsAnalogRate(position) || layout.IsAliasGroup(position)) {
        // The achievable rate depends on which channels are scanned, so the list is brought up to
        // date first.
        RebuildScanList();
        const double last = m_state.lastRequestedAnalogPeriod;
        // Rounds in the direction the request moved: after 0.1 s, a request for 0.2 s rounds up
        // and one for 0.05 s does not. A repeated request rounds up if it is longer than the
        // current period.
        const bool roundUp = period > last || (period == last && period > current);
        // Requests outside 1 us to 10 s, or equal to the current period, are not remembered and so
        // do not affect the next direction.
        if (period > 1e-6 && period < 10.0 && period != current)
            m_state.lastRequestedAnalogPeriod = period;
        const double achieved =
            QuartzSampleTiming::ComputeRate(layout.quartz, period, m_state.scanList, roundUp).seconds;
        return QuartzSampleTiming::WholeSecondsFromAMinute(achieved);
    }
    if (layout.IsPort(position)) {
        // Bursts of 1 ms or faster use the trigger timing, if the sensor has a trigger of its own,
        // with a separate limit for its fastest period.
        if (burst && period <= kQuartzFastestTriggerPeriod && own->SupportsTrigger())
            return QuartzSampleTiming::FastTriggerPeriod(std::max(own->GetMaxRatePeriod(false, true), period));
        // A request faster than the sensor allows is raised to its limit first: with a limit of
        // 0.02 s, 0.005 s is rounded as 0.02 s.
        return QuartzSampleTiming::RoundDevicePeriod(std::max(own->GetMaxRatePeriod(false, false), period));
    }
    if (layout.IsDigital(position))
        return QuartzSampleTiming::RoundDevicePeriod(std::max(own->GetMaxRatePeriod(false, false), period));
    return period;
}

int QuartzInterface::ChannelsTakenBy(int position, int sensorId, int inputs) const
{
    const QuartzChannelLayout& layout = m_state.layout;
    // A motion sensor takes at least two channels if a digital channel follows: id 2048 on Quartz
    // channel 23 turns 1 input into 2, while on the last one, 34, it stays at 1.
    if (layout.IsDigital(position) && position + 1 <= layout.lastDigital && IsOneOfQuartzIds(sensorId, kQuartzMotionIds))
        return std::max(inputs, 2);
    return inputs;
}

QVector<Zuzer::ISensor*> QuartzInterface::GetLinkedSensors(const Zuzer::ISensor* sensor) const
{
    // The converter channels are scanned on one clock.
    const QuartzChannelLayout& layout = m_state.layout;
    QVector<Zuzer::ISensor*> linked;
    bool onConverter = false;
    for (int c = layout.firstConverter; c <= layout.lastConverter && c < GetChannelCount(); ++c)
        onConverter = onConverter || SensorAt(c) == sensor;
    // The null test is needed because a null sensor would match any empty converter channel in the
    // loop above.
    if (!sensor || !onConverter)
        return linked;
    for (int c = layout.firstConverter; c <= layout.lastConverter && c < GetChannelCount(); ++c) {
        NorvaSensor* other = SensorAt(c);
        // A sensor that spans several channels is listed once.
        if (other && other != sensor && !linked.contains(other))
            linked.append(other);
    }
    return linked;
}

bool QuartzInterface::ListSelectableSensors(int channelId, QVector<QPair<QString, int>>& sensors)
{
    DatasheetManager* datasheets = GetDatasheets();
    NorvaInterfaceChannel* channel = GetChannel(channelId);
    // Nothing to offer is not an error: the list stays as it was and the result is still true.
    if (!datasheets || !channel)
        return true;
    auto listGroup = [&](int group) {
        QVector<DatasheetManager::SensorListItem> items;
        datasheets->ListSensors(group, items);
        for (const auto& item : items)
            sensors.append(item);
    };
    auto addSensor = [&](int id) {
        const QString name = datasheets->GetResourceInfo().GetSensorName(id);
        // Ids that have no name in the resources are left out instead of showing an empty entry.
        if (!name.isEmpty())
            sensors.append(qMakePair(name, id));
    };
    const QuartzChannelLayout& layout = m_state.layout;
    const int c = channelId;
    // The sensor already on the channel is asked first, so its answer overrides the choice by
    // channel number. Among the fixed channels, Quartz 9 offers 20128, 11 offers 20302 and 12
    // offers 20300. A channel in none of the ranges, such as Quartz 14, adds nothing.
    if (NorvaSensor* held = channel->GetNorvaSensor(); held && held->CheckGroup6Channel())
        listGroup(6);
    else if (layout.IsPort(c))
        listGroup(1);
    else if (layout.IsGainInput(c))
        listGroup(6);
    else if (!layout.quartz && (c == 4 || c == 5))
        addSensor(c == 4 ? 20300 : 20305);
    else if (layout.quartz && c >= 8 && c <= 13)
        addSensor(c <= 10 ? 20128 : c == 11 ? 20302 : 20300);
    else if (layout.IsEventDigital(c))
        listGroup(8);
    else if (layout.quartz && c >= 27 && c <= 34)
        addSensor(21022);
    else if (layout.IsBuiltIn(c))
        addSensor(20303);
    else if (layout.IsAliasGroup(c))
        addSensor(!layout.quartz && c == layout.lastAliasGroup ? 20306 : 20304);
    return true;
}

bool QuartzInterface::CanAcceptSensor(int position, int) const
{
    const QuartzChannelLayout& layout = m_state.layout;
    if (!layout.IsGainInput(position))
        return true;
    // The alias channels are measured by the same converter channels as the inputs, so one sensor
    // anywhere in that group blocks all gain inputs.
    for (int c = layout.firstAliasGroup; c <= layout.lastAliasGroup; ++c) {
        NorvaInterfaceChannel* channel = GetChannel(c);
        if (channel && channel->GetSensor())
            return false;
    }
    return true;
}

// ---- single reads ----

double QuartzInterface::ReadInstantValue(Zuzer::IMeasurement* measurement)
{
    auto* own = dynamic_cast<NorvaMeasurement*>(measurement);
    auto* sensor = own ? dynamic_cast<NorvaSensor*>(own->GetSensor()) : nullptr;
    const int position = sensor ? PositionOf(FindChannelEntry(sensor)) : -1;
    // Failures here return 0.0, which the caller cannot tell from a measured zero.
    if (position < 0 || !GetUsbDriver())
        return 0.0;
    const QuartzChannelLayout& layout = m_state.layout;
    int size = 0;
    if (layout.IsPort(position)) {
        size = sensor->GetRecordSize();
        // The record has to fit the fixed buffer below.
        if (size < 1 || size > kQuartzMaxSingleRead)
            return 0.0;
        WriteParameter(position, kParamSampleSize, size);
    } else if (layout.IsGainInput(position)) {
        const int gain = QuartzGainOfSetting(sensor->GetGainIndex());
        WriteParameter(position, kParamGain, gain);
        // Stored as well as sent, because the conversion below and the decoder's scaling both
        // divide by the cached gain.
        m_state.gains[size_t(position - layout.firstGainInput)] = gain;
        if (layout.quartz) {
            size = 2;
        } else {
            // The Shale delivers an averaged 32-bit value in thousandths of a raw step, so the
            // period and averaging have to be set before the sample is read.
            m_driver->SetSamplePeriod(position, 0.01);
            WriteParameter(position, kParamAveragingA, 1000);
            WriteParameter(position, kParamAveragingB, 1000);
            size = 4;
        }
    } else if (layout.IsEventDigital(position)) {
        size = 4;
    } else {
        return 0.0;
    }
    uchar buffer[kQuartzMaxSingleRead] = {};
    int received = 0;
    // A short sample is rejected, since the conversions below assume the full size.
    if (!m_driver->ReadChannelSample(position, buffer, size, &received) || received != size)
        return 0.0;
    if (sensor->GetSensorId() == kQuartzMotionSensorId && size == 4) {
        // Removes the fixed latency and stops at 0: 1329 becomes 1000 and 200 becomes 0.
        const qint64 echo = qint64(qFromLittleEndian<quint32>(buffer)) - kQuartzEchoLatencyUs;
        qToLittleEndian<quint32>(quint32(std::max<qint64>(echo, 0)), buffer);
    }
    if (layout.IsGainInput(position)) {
        const double rawValue = layout.quartz ? double(qFromLittleEndian<quint16>(buffer))
                                              : double(qFromLittleEndian<quint32>(buffer)) / 1000.0;
        // Uses the decoder's rule that the slot's parity selects the converter. An input missing
        // from the scan list is read without an offset.
        const int slot = m_state.scanList.indexOf(qint8(position));
        const double offset = slot >= 0 ? m_state.converterOffsets[size_t(slot % 2)] : 0.0;
        const double gain = m_state.gains[size_t(position - layout.firstGainInput)];
        // Quartz raw 4096 at gain 1 and no offset gives (10 - 5) * 2 = 10 V. The gain was set
        // above from QuartzGainOfSetting and is at least 1.
        const double volts = (10.0 - rawValue / 16384.0 * 20.0 - offset) * (layout.quartz ? 2.0 : 1.0) / gain;
        // The buffer now carries the volts as a double, the form in which the decoder also feeds
        // converter sensors.
        std::memcpy(buffer, &volts, sizeof volts);
        size = int(sizeof volts);
    }
    // The last argument is true for a single read, where the decoder passes false for streamed
    // samples.
    sensor->ProcessSampleData(buffer, size, true);
    return own->GetMacro() ? own->GetMacro()->GetY() : 0.0;
}

// Returns -1 whenever the state cannot be read, so callers must test for it before using the bits.
int QuartzInterface::GetSensorHardwareState(const Zuzer::ISensor* sensor)
{
    auto* own = dynamic_cast<const NorvaSensor*>(sensor);
    const int position = own ? PositionOf(FindChannelEntry(own)) : -1;
    if (position < 0 || !GetUsbDriver())
        return -1;
    if (own->GetSensorId() == kQuartzStateFromSampleSensor) {
        uchar sample[7] = {};
        int received = 0;
        if (!m_driver->ReadChannelSample(position, sample, int(sizeof sample), &received) || received <= 6)
            return -1;
        // This sensor reports its state inside an ordinary sample, in bits 4 and 5 of the fifth
        // byte: 0x25 gives 2.
        return (sample[4] >> 4) & 3;
    }
    const int size = own->GetMeasurementMaskSize();
    if (size <= 0 || size > 4)
        return -1;
    // Zeroed so that a state shorter than 4 bytes still reads correctly as a little-endian word.
    uchar word[4] = {};
    int received = 0;
    if (!m_driver->WriteSpiData(position, &kQuartzSpiSensorState, 1) ||
        !m_driver->ReadSpiData(position, word, size, &received) || received < size)
        return -1;
    const quint32 state = qFromLittleEndian<quint32>(word);
    // For this id the state sits in bits 4 and 5 of the word: 0x30 gives 3.
    return own->GetSensorId() == kQuartzStateInHighBitsSensor ? int((state >> 4) & 3) : int(state);
}

// ---- sensor memory ----

bool QuartzInterface::ReadSensorDatasheet(int position, QDomElement& element)
{
    // The checks run from left to right, so the memory is not accessed without a device and a
    // channel. The two user-calibration methods below follow the same pattern.
    return GetUsbDriver() && GetChannel(position) && m_memory->ReadDatasheet(position, element);
}

bool QuartzInterface::ReadSensorFactoryCalData(int position, int count, QVector<double>& values)
{
    NorvaSensor* sensor = SensorAt(position);
    if (!GetUsbDriver() || !GetChannel(position))
        return false;
    // A channel without a sensor passes the id 0.
    return m_memory->ReadFactoryCalibrations(position, sensor ? sensor->GetSensorId() : 0, count, values);
}

bool QuartzInterface::ReadRawUserCalDataFromSensor(int channelId, int length, QByteArray& data)
{
    return GetUsbDriver() && GetChannel(channelId) && m_memory->ReadUserCalibration(channelId, length, data);
}

bool QuartzInterface::WriteRawUserCalDataToSensor(int channelId, const QByteArray& data)
{
    return GetUsbDriver() && GetChannel(channelId) && m_memory->WriteUserCalibration(channelId, data);
}

// Only gain inputs count as in range, which limits WriteChannelWord to them.
bool QuartzInterface::IsChannelInRange(int channelId)
{
    return m_state.layout.IsGainInput(channelId);
}

// 0 can mean no device, no such channel or no steady id.
int QuartzInterface::ReadChannelWord(int channelId)
{
    return GetUsbDriver() && GetChannel(channelId) ? m_driver->ReadStableSensorId(channelId) : 0;
}

bool QuartzInterface::WriteChannelWord(int channelId, int value)
{
    if (!GetUsbDriver() || !IsChannelInRange(channelId))
        return false;
    uchar bytes[2];
    // The low 16 bits are sent little-endian, 0x1234 as 34 12, and higher bits are dropped.
    qToLittleEndian<quint16>(quint16(value), bytes);
    return m_driver->WriteChannelData(channelId, bytes, int(sizeof bytes));
}

bool QuartzInterface::SendSensorControlByte(int channelId)
{
    return GetUsbDriver() && GetChannel(channelId) && m_driver->WriteSpiData(channelId, &kQuartzSpiControl, 1);
}

bool QuartzInterface::ReadSensorMemory(int channelId, int length, QByteArray& data)
{
    if (!GetUsbDriver() || length <= 0 || length > QuartzDriver::kMaxControlLength)
        return false;
    // Resizes the array to take the answer; after a failed read, data therefore no longer holds
    // what the caller passed in.
    data.fill('\0', length);
    int received = 0;
    if (!m_driver->ReadSpiData(channelId, data.data(), length, &received))
        return false;
    // Cut to what arrived. A short answer still counts as success, so callers must check the size.
    data.truncate(std::max(0, std::min(received, length)));
    return true;
}

bool QuartzInterface::WriteSensorMemory(int channelId, const QByteArray& data)
{
    return GetUsbDriver() && m_driver->WriteSpiData(channelId, data.constData(), data.size());
}

bool QuartzInterface::ReadSensorMemoryCommand(int channelId, int length, void* buffer)
{
    if (!GetUsbDriver() || length <= 0 || !buffer)
        return false;
    int received = 0;
    // Unlike ReadSensorMemory, this fails unless the full length arrived. The buffer must hold at
    // least length bytes.
    return m_driver->ReadChannelSample(channelId, buffer, length, &received) && received == length;
}

bool QuartzInterface::WriteSensorRegister(const Zuzer::ISensor* sensor, int value, int count)
{
    const int position = PositionOf(FindChannelEntry(sensor));
    if (position < 0 || !GetUsbDriver())
        return false;
    const uchar bytes[3] = {kQuartzSpiRegister, uchar(value & 0xFF), uchar((value >> 8) & 0xFF)};
    // Count is the number of value bytes after the command, limited to 0 to 2. Value 0x0102 with
    // count 2 sends 09 02 01, and count 0 sends the command alone.
    return m_driver->WriteSpiData(position, bytes, std::max(1, std::min(count + 1, 3)));
}

// ---- the signal-generator outputs (QuartzSignalOutputs) ----

bool QuartzInterface::HasActiveChannelDevice() const
{
    // This and the methods below only forward to m_outputs, which holds the logic. SetDriver calls
    // ApplyOutputEnabled too, so a change there also affects how a newly attached device is set
    // up.
    return m_outputs.HasActiveChannelDevice();
}

bool QuartzInterface::GetOutputReading(Zuzer::IOutput* output, int kind, double* value)
{
    return m_outputs.GetReading(output, kind, value);
}

bool QuartzInterface::ApplyOutputMode(Zuzer::IOutput* output)
{
    return m_outputs.ApplyMode(output);
}

bool QuartzInterface::ApplyOutputEnabled(Zuzer::IOutput* output)
{
    return m_outputs.ApplyEnabled(output);
}

bool QuartzInterface::ApplyOutputWaveType(Zuzer::IOutput* output)
{
    return m_outputs.ApplyWaveType(output);
}

bool QuartzInterface::ApplyOutputFrequency(Zuzer::IOutput* output)
{
    return m_outputs.ApplyFrequency(output);
}

bool QuartzInterface::ApplyOutputPhase(Zuzer::IOutput* output)
{
    return m_outputs.ApplyPhase(output);
}

bool QuartzInterface::ApplyOutputDCVoltage(Zuzer::IOutput* output)
{
    return m_outputs.ApplyDCVoltage(output);
}

bool QuartzInterface::ApplyOutputDCOffset(Zuzer::IOutput* output)
{
    return m_outputs.ApplyDCOffset(output);
}

bool QuartzInterface::ApplyOutputCurrentLimitType(Zuzer::IOutput* output)
{
    return m_outputs.ApplyCurrentLimitType(output);
}

bool QuartzInterface::ApplyOutputSweepType(Zuzer::IOutput* output)
{
    return m_outputs.ApplySweepType(output);
}

bool QuartzInterface::ApplyOutputSweepInitFrequency(Zuzer::IOutput* output)
{
    return m_outputs.ApplySweepInitFrequency(output);
}

bool QuartzInterface::ApplyOutputSweepFinalFrequency(Zuzer::IOutput* output)
{
    return m_outputs.ApplySweepFinalFrequency(output);
}

bool QuartzInterface::ApplyOutputSweepStepFrequency(Zuzer::IOutput* output)
{
    return m_outputs.ApplySweepStepFrequency(output);
}

bool QuartzInterface::ApplyOutputSweepDuration(Zuzer::IOutput* output)
{
    return m_outputs.ApplySweepDuration(output);
}

bool QuartzInterface::ZeroOutputs()
{
    return m_outputs.ZeroAll();
}
