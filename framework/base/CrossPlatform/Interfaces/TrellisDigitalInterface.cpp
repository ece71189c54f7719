/*
 * Presents the inputs of digital adapters, which are themselves sensors on other interfaces, as
 * channels of an interface of their own. The shared state is m_ports: a port ties an adapter to a
 * run of consecutive channels, and lookups, names, the saved form and stream data go through it.
 * Adding an adapter fills or makes a port; PrepareSampling then resets the ports and sends the
 * adapters their modes, after which ProcessAdapterData passes bytes to the stream decoder.
 * Commands reach an adapter through the interface that hosts it. Ports and channels can differ in
 * extent, so code going from a port to its channels must check that they exist.
 */
#include "Interfaces/TrellisDigitalInterface.h"

#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Foundation/Xml/ZXmlHelpers.h"
#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/INorvaInterfaceHost.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/NorvaDigitalEvent.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaInterfaceFactory.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaSensorProfiles.h"
#include "HardwareInterfaces/IZuzer.h"
#include "HardwareInterfaces/ZuzerError.h"
#include "Interfaces/IDigitalAdapterHost.h"
#include "Interfaces/TrellisAdapterStream.h"

#include <QDebug>
#include <QDomElement>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <vector>

namespace {

constexpr int kDeftGate = 266;
constexpr int kDeftGate2055 = 2055;
constexpr int kTwoInputAdapter = 1128;
constexpr int kTwoInputRecordSize = 7;
constexpr int kDeftGateSlots = 5;

bool IsMotionSensor(int id)
{
    return NorvaSensorProfiles::Has(id, NorvaSensorProfiles::MotionDetector);
}

bool IsRotaryMotionSensor(int id)
{
    return NorvaSensorProfiles::Has(id, NorvaSensorProfiles::RotaryMotion);
}

bool IsDigitalCounter(const Zuzer::ISensor* sensor)
{
    // The cast yields null for a null sensor and for one of another class, and both count as no
    // counter.
    const auto* norva = dynamic_cast<const NorvaSensor*>(sensor);
    return norva && norva->IsDigitalCounter();
}

} // namespace

// The decoder receives this interface while it is still being built, which works because the
// decoder's constructor just stores the reference.
TrellisDigitalInterface::TrellisDigitalInterface(DatasheetManager* datasheets, INorvaInterfaceHost* host)
    : NorvaInterface(datasheets, host), m_stream(std::make_unique<TrellisAdapterStream>(*this))
{
    SetInterfaceType(kType);
    SetNameTag(QStringLiteral("Trellis Digital"));
}

TrellisDigitalInterface::~TrellisDigitalInterface()
{
    RemoveAllSensors();
}

void TrellisDigitalInterface::RegisterCreator(DatasheetManager* datasheets)
{
    // The creator keeps the datasheets pointer, so that object has to live as long as the factory
    // can make interfaces. The two integers of the factory's signature are not used.
    NorvaInterfaceFactory::Register(
        kType, [datasheets](int, int, INorvaInterfaceHost* host) -> std::unique_ptr<INorvaInterface> {
            return std::make_unique<TrellisDigitalInterface>(datasheets, host);
        });
}

// The number of inputs doubles as a test: 0 means the sensor is no digital adapter, and
// AddDigitalSensor and PlaceSensorOnPort refuse it.
int TrellisDigitalInterface::PortSize(int sensorId)
{
    const std::uint32_t traits = NorvaSensorProfiles::TraitsOf(sensorId);
    if (traits & NorvaSensorProfiles::PhotogateTimer)
        return 4;
    if (traits & NorvaSensorProfiles::TwoInputAdapter)
        return 2;
    return 0;
}

// ---- ports ----

TrellisDigitalInterface::Port* TrellisDigitalInterface::PortOf(const INorvaSensor* adapterSensor)
{
    for (Port& port : m_ports) {
        // A null argument must not match, because free ports have a null adapter and would be
        // returned as its port.
        if (adapterSensor && port.adapter == adapterSensor)
            return &port;
    }
    return nullptr;
}

const TrellisDigitalInterface::Port* TrellisDigitalInterface::PortOf(const INorvaSensor* adapterSensor) const
{
    // Shares the search of the other overload; the result is const again, so callers cannot change
    // the port through it.
    return const_cast<TrellisDigitalInterface*>(this)->PortOf(adapterSensor);
}

bool TrellisDigitalInterface::PortInList(const Port& port) const
{
    // Can be false after Load, which makes ports from the Adapter elements and channels from the
    // Channel elements, and the two need not agree.
    return port.firstChannel + int(port.channels.size()) <= GetChannelCount();
}

int TrellisDigitalInterface::CountAdapters() const
{
    int count = 0;
    for (const Port& port : m_ports)
        count += port.adapter ? 1 : 0;
    return count;
}

TrellisDigitalInterface::Port& TrellisDigitalInterface::AppendPort(INorvaSensor* adapter, int n,
                                                                   int hostChannel)
{
    Port port;
    port.adapter = adapter;
    port.hostChannel = hostChannel;
    // A port starts where the ones before it end: after ports of 4 and 2 channels the next starts
    // at 6. The ports therefore stay sorted by first channel, on which PortAt relies.
    for (const Port& existing : m_ports)
        port.firstChannel += int(existing.channels.size());
    port.channels.assign(size_t(n), ChannelRecord());
    m_ports.push_back(port);
    // Channels that already exist in the range are taken over as they are, and just the missing
    // ones are added.
    while (GetChannelCount() < port.firstChannel + n) {
        const int index = GetChannelCount();
        NorvaInterfaceChannel* channel = AppendChannel();
        channel->SetPlugDetection(true);
        // The manual-choice flag is the channel's connected mark here.
        channel->SetManualChoice(false);
        channel->SetChannelType(NorvaInterfaceChannel::ClassicDigital);
        channel->SetChannelId(index);
        channel->SetIdTag(QStringLiteral("Digital %1").arg(index + 1));
    }
    // The reference holds until the list of ports next changes, since growing the vector moves its
    // elements.
    return m_ports.back();
}

void TrellisDigitalInterface::NameChannels()
{
    const ZHWResourceInfo* resources = GetDatasheets() ? &GetDatasheets()->GetResourceInfo() : nullptr;
    QString join = resources ? resources->GetInterfaceString(QStringLiteral("DAPortJoin")) : QString();
    // The fallback keeps both placeholders, the adapter's name and the input's number counted from
    // 1. A free port has an empty name, so its second input reads " / 2".
    if (join.isEmpty())
        join = QStringLiteral("%1 / %2");
    for (const Port& port : m_ports) {
        if (!PortInList(port))
            continue;
        const QString adapterName = port.adapter ? port.adapter->GetName() : QString();
        for (int j = 0; j < int(port.channels.size()); ++j) {
            NorvaInterfaceChannel* channel = GetChannel(port.firstChannel + j);
            channel->SetName(join.arg(adapterName, QString::number(j + 1)));
            channel->RenameProbe();
        }
    }
}

bool TrellisDigitalInterface::AddDigitalSensor(INorvaSensor* adapterSensor, int hostChannel)
{
    const int n = adapterSensor ? PortSize(adapterSensor->GetSensorId()) : 0;
    // A second port for the same adapter would split its data, since PortOf returns the first
    // match.
    if (n == 0 || PortOf(adapterSensor))
        return false;
    for (Port& port : m_ports) {
        // A free port of the same size is used before a new one is made, so that the channels and
        // the sensors on them keep their places when an adapter returns. A free port of 4 is not
        // given to an adapter with 2 inputs.
        if (!port.adapter && int(port.channels.size()) == n) {
            port.adapter = adapterSensor;
            port.hostChannel = hostChannel;
            NameChannels();
            // The port's channels belong to another adapter now: listeners
            // take the interface's channels again.
            if (INorvaInterfaceHost* host = GetHost())
                host->ReportChannelsChanged(this);
            return true;
        }
    }
    // The limit concerns new ports; filling a free one above is possible even when the list is
    // full.
    if (int(m_ports.size()) >= kMaxPorts) {
        qDebug("The digital adapter has no room for another port");
        return false;
    }
    AppendPort(adapterSensor, n, hostChannel);
    NameChannels();
    if (INorvaInterfaceHost* host = GetHost())
        host->ReportChannelsChanged(this);
    return true;
}

bool TrellisDigitalInterface::PlaceSensorOnPort(INorvaSensor* adapterSensor, int port)
{
    if (!adapterSensor || PortSize(adapterSensor->GetSensorId()) == 0 || PortOf(adapterSensor) || port < 0 ||
        port >= int(m_ports.size()))
        return false;
    // Takes the place of whatever adapter was there. The port's size and host channel stay as they
    // were, and the host is not told of a change, unlike in AddDigitalSensor.
    m_ports[size_t(port)].adapter = adapterSensor;
    NameChannels();
    return true;
}

int TrellisDigitalInterface::IndexOfSensor(const INorvaSensor* adapterSensor) const
{
    for (size_t i = 0; i < m_ports.size(); ++i) {
        if (adapterSensor && m_ports[i].adapter == adapterSensor)
            return int(i);
    }
    return -1;
}

void TrellisDigitalInterface::ClearSensorEntry(const INorvaSensor* adapterSensor)
{
    // The port stays with its channels and their sensors, so later ports do not move and
    // AddDigitalSensor can fill it again.
    if (Port* port = PortOf(adapterSensor))
        port->adapter = nullptr;
}

const TrellisDigitalInterface::Port* TrellisDigitalInterface::PortAt(int channelIndex, int* offset) const
{
    if (channelIndex < 0 || channelIndex >= GetChannelCount())
        return nullptr;
    const Port* found = nullptr;
    // Ports are in order of first channel, so the last one starting at or before the index is the
    // match. With ports of 4 and 2 channels, index 5 gives the second port and an offset of 1.
    for (const Port& port : m_ports) {
        if (port.firstChannel <= channelIndex)
            found = &port;
    }
    // The offset is left untouched when no port is found, so callers give it a value beforehand.
    if (found && offset)
        *offset = channelIndex - found->firstChannel;
    return found;
}

INorvaSensor* TrellisDigitalInterface::FindSensorForChannel(int channelIndex, int* offset) const
{
    const Port* port = PortAt(channelIndex, offset);
    return port ? port->adapter : nullptr;
}

// Ids and positions in the channel list are separate numbers; the port lookups need the position,
// so an id goes through here first.
int TrellisDigitalInterface::PositionOfChannelId(int channelId) const
{
    for (int i = 0; i < GetChannelCount(); ++i) {
        if (GetChannel(i)->GetChannelID() == channelId)
            return i;
    }
    return -1;
}

INorvaSensor* TrellisDigitalInterface::FindSensorForChannel(const Zuzer::IInterfaceChannel* channel,
                                                            int* offset) const
{
    for (int i = 0; i < GetChannelCount(); ++i) {
        if (channel && GetChannel(i) == channel)
            return FindSensorForChannel(i, offset);
    }
    return nullptr;
}

Zuzer::InterfaceChannelCollection
TrellisDigitalInterface::GetAdapterChannels(const INorvaSensor* adapterSensor) const
{
    Zuzer::InterfaceChannelCollection channels;
    const Port* port = PortOf(adapterSensor);
    // A port whose channels are not all in the list gives an empty collection, not a partial one.
    if (!port || !PortInList(*port))
        return channels;
    for (int j = 0; j < int(port->channels.size()); ++j)
        channels.append(GetChannel(port->firstChannel + j));
    return channels;
}

Zuzer::IInterfaceChannel* TrellisDigitalInterface::GetFirstFreeChannel() const
{
    for (const Port& port : m_ports) {
        // Channels of a port without an adapter are not offered, although they have no sensor
        // either.
        if (!port.adapter || !PortInList(port))
            continue;
        for (int j = 0; j < int(port.channels.size()); ++j) {
            NorvaInterfaceChannel* channel = GetChannel(port.firstChannel + j);
            if (!channel->GetSensor())
                return channel;
        }
    }
    return nullptr;
}

void TrellisDigitalInterface::SetChannelTimeOffset(const Zuzer::IInterfaceChannel* channel, double seconds)
{
    int offset = 0;
    const INorvaSensor* adapter = FindSensorForChannel(channel, &offset);
    // The offset is kept for the port, so setting it through one channel shifts the events of its
    // neighbours too.
    if (Port* port = PortOf(adapter))
        port->timeOffset = seconds;
}

void TrellisDigitalInterface::ReannounceAdapterSensors(INorvaSensor* adapterSensor)
{
    for (Zuzer::IInterfaceChannel* channel : GetAdapterChannels(adapterSensor)) {
        if (auto* sensor = dynamic_cast<INorvaSensor*>(channel->GetSensor()))
            sensor->AnnounceSensor();
    }
}

IDigitalAdapterHost* TrellisDigitalInterface::HostOf(const INorvaSensor* adapter) const
{
    // Null when there is no adapter or when its interface does not take adapter commands; callers
    // have to test for it.
    return adapter ? dynamic_cast<IDigitalAdapterHost*>(adapter->GetInterface()) : nullptr;
}

TrellisDigitalInterface::HostChannel TrellisDigitalInterface::HostChannelOf(const Port& port) const
{
    // The channel noted when the adapter was added is the fallback for both numbers. The adapter's
    // present entry on its host, when found, replaces them.
    HostChannel where;
    where.position = port.hostChannel;
    where.id = port.hostChannel;
    const auto* host =
        port.adapter ? dynamic_cast<const INorvaInterface*>(port.adapter->GetInterface()) : nullptr;
    Zuzer::IInterfaceChannel* entry = host ? host->FindChannelEntry(port.adapter) : nullptr;
    // Position and id are kept apart because the host's calls differ: calibration data is read by
    // position, sensor memory by id.
    if (entry) {
        where.position = host->GetChannels().indexOf(entry);
        where.id = entry->GetChannelID();
    }
    return where;
}

bool TrellisDigitalInterface::ReadDeftGateCal(INorvaSensor* adapterSensor, double* spacing)
{
    const Port* port = PortOf(adapterSensor);
    const int id = adapterSensor ? adapterSensor->GetSensorId() : 0;
    IDigitalAdapterHost* host = HostOf(adapterSensor);
    if (!port || !NorvaSensorProfiles::Has(id, NorvaSensorProfiles::PhotogateTimer) || !host)
        return false;
    QVector<double> values;
    // An empty list counts as a failed read, which also keeps the access to the first value below
    // valid.
    if (!host->ReadSensorFactoryCalData(HostChannelOf(*port).position, 1, values) || values.isEmpty()) {
        qDebug("Failed to read factory calibration data from the Deft Gate\n");
        return false;
    }
    const double value = values.front();
    // Written as a negated range so that NaN is refused too; the limits themselves are outside the
    // range.
    if (!(value > kMinGateSpacing && value < kMaxGateSpacing)) {
        qDebug("Invalid factory calibration value from the Deft Gate\n");
        return false;
    }
    // The caller may pass null to learn just whether a valid value is present. On failure the
    // target is not written.
    if (spacing)
        *spacing = value;
    return true;
}

// ---- connections and runs ----

bool TrellisDigitalInterface::IsConnected() const
{
    return !m_ports.empty() && m_ports.front().adapter;
}

bool TrellisDigitalInterface::HasUserConfiguredSensors() const
{
    for (const Port& port : m_ports) {
        // Sensors left on the channels of a free port do not count.
        if (!port.adapter)
            continue;
        for (int j = 0; j < int(port.channels.size()); ++j) {
            if (port.firstChannel + j < GetChannelCount() && GetChannel(port.firstChannel + j)->GetSensor())
                return true;
        }
    }
    return false;
}

void TrellisDigitalInterface::PollForConnections()
{
    INorvaInterfaceHost* hardware = GetHost();
    for (const Port& port : m_ports) {
        // The mask stays 0 without a ready adapter, so the channels of a port that lost its
        // adapter go to unplugged at the next poll.
        int mask = 0;
        if (port.adapter && port.adapter->IsReady()) {
            if (IDigitalAdapterHost* host = HostOf(port.adapter))
                mask = host->GetSensorHardwareState(port.adapter);
            // Inputs that cannot be read see no plugs.
            if (mask < 0)
                mask = 0;
        }
        for (int j = 0; j < int(port.channels.size()); ++j) {
            if (port.firstChannel + j >= GetChannelCount())
                break;
            NorvaInterfaceChannel* channel = GetChannel(port.firstChannel + j);
            if (!channel->HasPlugDetection())
                continue;
            // Bit j belongs to input j of the port: a mask of 5 means that inputs 0 and 2 are
            // plugged.
            const bool plugged = (mask >> j) & 1;
            // Nothing is reported without a change, so repeated polls of the same state stay
            // silent.
            if (plugged == channel->IsManualChoice())
                continue;
            // Stored before the sensor is updated and the events go out, so whoever reads the
            // channel in response sees the new state.
            channel->SetManualChoice(plugged);
            auto* sensor = dynamic_cast<NorvaSensor*>(channel->GetSensor());
            if (sensor)
                sensor->UpdateMeasurementAvailability();
            if (!hardware)
                continue;
            // The sensor's event precedes the channel's, and a channel without a sensor reports
            // just its own.
            if (channel->GetSensor())
                hardware->ReportSensorEvent(plugged ? &Zuzer::IZuzer::SensorConnected
                                                    : &Zuzer::IZuzer::SensorDisconnected,
                                            channel->GetSensor());
            hardware->ReportChannelEvent(
                plugged ? &Zuzer::IZuzer::ChannelConnected : &Zuzer::IZuzer::ChannelDisconnected, channel);
        }
    }
}

bool TrellisDigitalInterface::PrepareSampling()
{
    // Covers the whole channel list, including channels that belong to no port.
    for (int i = 0; i < GetChannelCount(); ++i) {
        if (auto* sensor = dynamic_cast<NorvaSensor*>(GetChannel(i)->GetSensor()))
            sensor->ResetMeasurements();
    }
    for (Port& port : m_ports) {
        // The decoder reads -1 as no state yet and takes the first record as its baseline, so the
        // state left from an earlier run causes no false edge.
        port.state = -1;
        port.timeBase = 0.0;
        port.lastFlush = 0.0;
        // Later ports are not prepared either.
        if (!PortInList(port))
            break;
        const double adapterPeriod = port.adapter ? port.adapter->GetSamplePeriod(true) : 0.0;
        for (int j = 0; j < int(port.channels.size()); ++j) {
            ChannelRecord& record = port.channels[size_t(j)];
            const Zuzer::ISensor* sensor = GetChannel(port.firstChannel + j)->GetSensor();
            // Drops the sum and record count of the previous run, along with the counter mark of a
            // sensor since removed.
            record = ChannelRecord();
            if (IsDigitalCounter(sensor)) {
                record.counter = true;
                // The number of adapter records that make one sample of the sensor: a sensor
                // period of 1 s over an adapter period of 0.25 s gives 4. Without a usable ratio
                // it is 0, and the decoder then does not flush by record count.
                const double ratio =
                    adapterPeriod > 0.0 ? sensor->GetSamplePeriod(true) / adapterPeriod : 0.0;
                // Truncated; a ratio beyond the counter's range cannot be met.
                record.ratio = ratio >= 1.0 && ratio < 4.0e9 ? quint32(ratio) : 0;
            }
        }
        // Has to follow the loop over the channels, because the command is built from the counter
        // marks set there.
        if (port.adapter)
            SendModeCommand(port);
    }
    return true;
}

// Needs a port with an adapter and with all its channels in the list, since it uses both
// unchecked; PrepareSampling sees to that. Mode and record size are set even when no host can take
// the command.
void TrellisDigitalInterface::SendModeCommand(Port& port)
{
    IDigitalAdapterHost* host = HostOf(port.adapter);
    const int id = port.adapter->GetSensorId();
    const auto sensorOn = [&](int position) { return GetChannel(port.firstChannel + position)->GetSensor(); };
    const auto holdsSomething = [&](int position) {
        const NorvaInterfaceChannel* channel = GetChannel(port.firstChannel + position);
        // A sensor that was merely detected counts as well, not just one set up on the channel.
        return channel->GetSensor() || channel->GetDetectedSensorId() != 0;
    };
    const auto unused = [&](int position) {
        // No sensor, and no custom timer listens to it.
        const NorvaInterfaceChannel* channel = GetChannel(port.firstChannel + position);
        return !channel->GetSensor() && channel->GetCustomTimers().isEmpty();
    };
    if (id == INorvaDigitalAdapter::kMotionAdapter) {
        port.recordSize = kTwoInputRecordSize;
        port.mode = 1;
        // The first input alone decides the value: 2 for a motion detector, 3 or 4 for a rotary
        // sensor by its resolution, and 1 for anything else or an empty input.
        int value = 1;
        const Zuzer::ISensor* first = sensorOn(0);
        const int firstId = first ? first->GetSensorId() : 0;
        if (IsMotionSensor(firstId)) {
            value = 2;
        } else if (IsRotaryMotionSensor(firstId)) {
            const auto* rotary = dynamic_cast<const NorvaSensor*>(first);
            // A rotary sensor that is not a NorvaSensor cannot tell its resolution and gets 4,
            // like one above 360.
            value = rotary && rotary->GetResolution() <= 360 ? 3 : 4;
        }
        if (host)
            host->WriteSensorRegister(port.adapter, value, 1);
    } else if (id == kDeftGate) {
        port.mode = kDeftGateSlots;
        int value = 5;
        int counters = 0;
        for (int j = 0; j < int(port.channels.size()); ++j) {
            if (port.channels[size_t(j)].counter) {
                // Channel j sets bit 4 + j. Counters on channels 0 and 2 make 5 + 0x10 + 0x40 =
                // 0x55, and an unused channel 1 raises it to 0x155 below.
                value += 0x10 << j;
                ++counters;
            }
        }
        // One byte of input bits, five slots of three bytes and a count byte per counter channel:
        // two counters give 18. DecodeDeftGate walks the record by the same sum, so the two must
        // change together.
        port.recordSize = 16 + counters;
        // The host reads the adapter's stream in records of this size.
        if (auto* gate = dynamic_cast<NorvaSensor*>(port.adapter))
            gate->SetRecordSize(port.recordSize);
        if (holdsSomething(3))
            value += 0x200;
        if (unused(1))
            value += 0x100;
        if (host)
            host->WriteSensorRegister(port.adapter, value, 2);
    } else if (id == kDeftGate2055) {
        // No record size is set here, because the decoder uses a fixed 3 bytes for this adapter.
        // With channel 1 in use and something on channel 3 the value is 3 + 4 = 7.
        int value = unused(1) ? 1 : 3;
        if (holdsSomething(3))
            value += 4;
        if (host)
            host->WriteSensorRegister(port.adapter, value, 2);
    }
}

// ---- what the user may choose and read ----

bool TrellisDigitalInterface::ListSelectableSensors(int channelId, QVector<QPair<QString, int>>& sensors)
{
    int offset = 0;
    const INorvaSensor* adapter = FindSensorForChannel(PositionOfChannelId(channelId), &offset);
    DatasheetManager* datasheets = GetDatasheets() ? GetDatasheets() : DatasheetManager::Instance();
    if (!adapter || !datasheets)
        return false;
    int group = 0;
    switch (adapter->GetSensorId()) {
    case kDeftGate:
    case kDeftGate2055:
        // The choice depends on the input: the third and fourth have lists of their own, while the
        // first two share one.
        group = offset == 2 ? 12 : offset == 3 ? 11 : 13;
        break;
    case kTwoInputAdapter:
        group = 10;
        break;
    case INorvaDigitalAdapter::kMotionAdapter:
        group = 8;
        break;
    default:
        return false;
    }
    QVector<DatasheetManager::SensorListItem> items;
    datasheets->ListSensors(group, items);
    // Items are added to what the caller's list already holds; it is not cleared.
    for (const auto& item : items)
        sensors.append(item);
    return true;
}

bool TrellisDigitalInterface::IsChannelReady(const Zuzer::IInterfaceChannel* channel) const
{
    // An adapter asks its host whether it is plugged. A document can place
    // an adapter on a channel of its own port: then its readiness would
    // depend on itself, and it is not ready.
    thread_local std::vector<const TrellisDigitalInterface*> asking;
    // The list is kept per thread and names the interfaces whose question is still open. Finding
    // this one there means the question has come back round, and answering false ends the
    // recursion.
    if (std::find(asking.begin(), asking.end(), this) != asking.end())
        return false;
    asking.push_back(this);
    // Takes the entry off again on every way out; one left behind would make this interface answer
    // false on this thread from then on.
    struct Done
    {
        std::vector<const TrellisDigitalInterface*>& list;
        ~Done() { list.pop_back(); }
    } done{asking};

    const int position = PositionOf(channel);
    int offset = 0;
    const Port* port = PortAt(position, &offset);
    if (!port || !port->adapter || !port->adapter->IsReady())
        return false;
    // A sensor on several inputs needs every one of them plugged.
    const Zuzer::ISensor* sensor = channel->GetSensor();
    // Looks at the inputs after this one that hold the same sensor. Inputs without plug detection
    // cannot show a plug and do not hold it back.
    for (int j = offset + 1; sensor && j < int(port->channels.size()); ++j) {
        const NorvaInterfaceChannel* later = GetChannel(port->firstChannel + j);
        if (later && later->GetSensor() == sensor && later->HasPlugDetection() && !later->IsManualChoice())
            return false;
    }
    return NorvaInterface::IsChannelReady(channel);
}

bool TrellisDigitalInterface::IsChannelConfigurable(const Zuzer::IInterfaceChannel* channel) const
{
    const Port* port = PortAt(PositionOf(channel), nullptr);
    if (!port || !port->adapter || !port->adapter->IsReady())
        return false;
    return NorvaInterface::IsChannelConfigurable(channel);
}

int TrellisDigitalInterface::FindChannelIndex(const Zuzer::ISensor* sensor) const
{
    const int position = PositionOf(FindChannelEntry(sensor));
    if (position < 0)
        return -1;
    for (const Port& port : m_ports) {
        // The first port that ends beyond the position holds it: with ports of 4 and 2 channels,
        // position 4 passes the first and falls in the second. The result is the adapter's
        // position on its host, not a position in this interface.
        if (port.firstChannel + int(port.channels.size()) > position)
            return HostChannelOf(port).position;
    }
    return -1;
}

double TrellisDigitalInterface::ReadInstantValue(Zuzer::IMeasurement* measurement)
{
    // The port of the channel that holds the measurement's sensor serves the
    // read, whichever port that is.
    auto* own = dynamic_cast<NorvaMeasurement*>(measurement);
    const Zuzer::ISensor* sensor = own ? own->GetSensor() : nullptr;
    const Port* port = PortAt(PositionOf(FindChannelEntry(sensor)), nullptr);
    IDigitalAdapterHost* host = port ? HostOf(port->adapter) : nullptr;
    if (!host)
        return 0.0;
    constexpr int kMaxRecord = 32;
    const auto* adapter = dynamic_cast<const NorvaSensor*>(port->adapter);
    const int size = adapter ? adapter->GetRecordSize() : 0;
    // The record goes into a fixed buffer on the stack, so a size that does not fit, or none, is
    // refused before the host writes to it.
    if (size < 1 || size > kMaxRecord)
        return 0.0;
    uchar record[kMaxRecord];
    if (!host->ReadSensorMemoryCommand(HostChannelOf(*port).id, size, record))
        return 0.0;
    const int sensorId = sensor->GetSensorId();
    // The motion sensor's echo needs a moment before the record holds it.
    if (NorvaSensorProfiles::Has(sensorId, NorvaSensorProfiles::MotionDetector))
        QThread::msleep(20);
    // Runs the same decoder as the stream, with the raw flag set. The value is not returned by the
    // decoding but left in the measurement's macro, from where it is read below.
    if (!ProcessData(port->adapter, record, size, true))
        return 0.0;
    return own->GetMacro() ? own->GetMacro()->GetY() : 0.0;
}

// ---- the stream ----

bool TrellisDigitalInterface::ProcessAdapterData(INorvaSensor* adapterSensor, const uchar* bytes, int count,
                                                 NorvaPollContext& poll)
{
    // Kept and put back so that a nested call does not lose the outer poll. Once the outermost
    // call ends it is as before, and a later single read does not report to a poll that is gone.
    NorvaPollContext* outer = m_poll;
    m_poll = &poll;
    const bool processed = ProcessData(adapterSensor, bytes, count, false);
    m_poll = outer;
    return processed;
}

bool TrellisDigitalInterface::ProcessData(INorvaSensor* adapterSensor, const uchar* bytes, int count,
                                          bool rawPass)
{
    Port* port = PortOf(adapterSensor);
    // The decoder uses the port's channels without checking them, so a port that reaches past the
    // list must stop here. A count of 0 passes and decodes nothing.
    if (!port || !PortInList(*port) || !bytes || count < 0)
        return false;
    m_stream->Decode(adapterSensor->GetSensorId(), *port, bytes, count, rawPass, m_poll);
    return true;
}

// ---- saved form and teardown ----

bool TrellisDigitalInterface::Save(QDomElement& element)
{
    const bool saved = NorvaInterface::Save(element);
    for (const Port& port : m_ports) {
        QDomElement adapter = element.ownerDocument().createElement(QStringLiteral("Adapter"));
        // A free port is saved too, just without an EUID; left out, it would move the ports behind
        // it to other channels on loading.
        if (port.adapter)
            adapter.setAttribute(QStringLiteral("EUID"), port.adapter->GetEUID().toString());
        // Load does not read this back: it works out the first channels again from the sizes, in
        // the order of the elements.
        adapter.setAttribute(QStringLiteral("Index"), port.firstChannel);
        adapter.setAttribute(QStringLiteral("Size"), int(port.channels.size()));
        element.appendChild(adapter);
    }
    return saved;
}

bool TrellisDigitalInterface::Load(const QDomElement& element)
{
    // Adapters already placed on their hosts keep a port, whatever the
    // element says: an adapter on a host channel without a port would feed
    // and name nothing.
    std::vector<std::pair<INorvaSensor*, int>> placed;
    for (const Port& port : m_ports) {
        if (port.adapter)
            placed.emplace_back(port.adapter, port.hostChannel);
    }
    // The ports are built anew, while existing channels stay and are added to where the element
    // names more.
    m_ports.clear();
    // A document names at most the channels of the ports it can hold.
    constexpr int kMaxChannels = kMaxPorts * 4;
    for (QDomElement channel = element.firstChildElement(QStringLiteral("Channel")); !channel.isNull();
         channel = channel.nextSiblingElement(QStringLiteral("Channel"))) {
        qint32 index = -1;
        // A channel without an index gets -1, for which the loop below adds nothing.
        if (!StoredTextToInt(channel.attribute(QStringLiteral("Index"), QStringLiteral("-1")), index))
            continue;
        if (index >= kMaxChannels) {
            qDebug("A digital channel index of %d is beyond the %d channels of the adapters", index,
                   kMaxChannels);
            continue;
        }
        // Gaps are filled as well: an index of 5 in an empty list makes channels 0 to 5, so that
        // positions agree with the saved ones.
        while (GetChannelCount() <= index) {
            // New channels as a port makes them, named once the ports exist.
            NorvaInterfaceChannel* added = AppendChannel();
            added->SetPlugDetection(true);
            added->SetManualChoice(false);
            added->SetChannelType(NorvaInterfaceChannel::ClassicDigital);
            // The channel is already in the list at this point, so its index is the count less one
            // and its number in the tag is the count.
            added->SetChannelId(GetChannelCount() - 1);
            added->SetIdTag(QStringLiteral("Digital %1").arg(GetChannelCount()));
        }
    }
    INorvaInterfaceHost* hardware = GetHost();
    int first = 0;
    bool anyAdapter = false;
    for (QDomElement adapter = element.firstChildElement(QStringLiteral("Adapter")); !adapter.isNull();
         adapter = adapter.nextSiblingElement(QStringLiteral("Adapter"))) {
        anyAdapter = true;
        if (int(m_ports.size()) >= kMaxPorts) {
            qDebug("Saved digital adapters beyond %d are left out", kMaxPorts);
            break;
        }
        qint32 size = 0;
        StoredTextToInt(adapter.attribute(QStringLiteral("Size")), size);
        // A port has 2 or 4 channels, and any other size is read as 2. A missing size is passed
        // over without a message.
        if (size != 2 && size != 4) {
            if (size != 0)
                qDebug("A digital adapter of %d channels is read as one of 2", size);
            size = 2;
        }
        INorvaSensor* sensor = nullptr;
        const QUuid euid(adapter.attribute(QStringLiteral("EUID")));
        if (hardware && !euid.isNull())
            sensor = dynamic_cast<INorvaSensor*>(hardware->FindSensorByEUID(euid));
        // When two elements name the same adapter the first keeps it. The second still makes a
        // port, a free one, so the channels after it stay in place.
        if (sensor && PortOf(sensor))
            sensor = nullptr;
        Port port;
        port.adapter = sensor;
        port.firstChannel = first;
        port.channels.assign(size_t(size), ChannelRecord());
        m_ports.push_back(port);
        // Moves on by the corrected size, so the ports cover consecutive channels without gaps
        // whatever the saved indexes say.
        first += size;
    }
    // Without Adapter elements the channels are paired into free ports as far as the limit allows.
    // Of five channels the last gets no port.
    if (!anyAdapter) {
        for (int i = 0; i + 1 < GetChannelCount() && int(m_ports.size()) < kMaxPorts; i += 2) {
            Port port;
            port.firstChannel = i;
            port.channels.assign(2, ChannelRecord());
            m_ports.push_back(port);
        }
    }
    NorvaInterface::Load(element);
    NameChannels();
    // Goes through the copy made at the start, because AddDigitalSensor changes the ports. An
    // adapter missing from the element takes a free port of its size or a new one, and is left out
    // when there is no room.
    for (const auto& [adapter, hostChannel] : placed) {
        if (!PortOf(adapter))
            AddDigitalSensor(adapter, hostChannel);
    }
    return true;
}

void TrellisDigitalInterface::RemoveAllSensors()
{
    // The ports go first, since they refer by index to the channels deleted next.
    m_ports.clear();
    DeleteChannels();
}

void TrellisDigitalInterface::ResetInterface()
{
    // The channels and ports are gone before the base class resets its own part.
    RemoveAllSensors();
    NorvaInterface::ResetInterface();
}

void TrellisDigitalInterface::Shutdown()
{
    RemoveAllSensors();
}
