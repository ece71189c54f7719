/*
 * Keeps the channels of one hardware interface, with the sensors and outputs on them, from reading
 * the datasheet to teardown. The interface owns its channels and their outputs; a sensor may sit
 * on several channels at once, so the code compares sensor pointers across channels to treat it as
 * one. A sensor taken off goes back to the host's list, is set aside as detached, or is disposed
 * of. Placing sensors, plug detection and saved state are passed on to member objects. The host is
 * optional: without it nothing is reported and sensors are deleted directly.
 */
#include "Interfaces/NorvaInterface.h"

#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Foundation/Process/ZExperimentUIDManager.h"
#include "Foundation/Xml/ZXmlHelpers.h"
#include "Hardware/INorvaInterfaceHost.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaInterfaceRoster.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaOutput.h"
#include "Hardware/NorvaSensor.h"
#include "HardwareInterfaces/IZuzer.h"
#include "HardwareInterfaces/OutputChangedEventArgs.h"
#include "HardwareInterfaces/SensorEventArgs.h"
#include "Transports/UsbDriver.h"

#include <QDomElement>

#include <memory>
#include <vector>

namespace {

struct ProductIdEntry
{
    int type;
    int productId;
};

// Searched in both directions, so a type or product ID must not appear twice: the first match
// would hide the second. Type 9 gives 257 and product 257 gives 9. Neither column holds 0, which
// leaves it free to mean not found.
const ProductIdEntry kProductIds[] = {{3, 2},   {4, 5},   {5, 3},   {6, 6},   {7, 9},   {8, 8},
                                      {9, 257}, {11, 10}, {13, 12}, {16, 13}, {17, 11}, {19, 128},
                                      {20, 32}, {21, 33}, {22, 14}, {25, 15}};

// The transport kinds this code tells apart; GetTransportKind reports any other kind as 0.
constexpr int kLocalUsb = 1;
constexpr int kWirelessLink = 2;

// The fallback is returned both for a missing attribute and for a failed read, whatever the read
// left in value.
int IntAttribute(const QDomElement& element, const char* name, int fallback = 0)
{
    qint32 value = fallback;
    return ReadIntAttribute(element, QLatin1String(name), value) ? value : fallback;
}

} // namespace

NorvaInterface::NorvaInterface(DatasheetManager* datasheets, INorvaInterfaceHost* host)
    : m_datasheets(datasheets ? datasheets : DatasheetManager::Instance()), m_host(host),
      m_euid(ZExperimentUIDManager::Instance().CreateUID())
{
    // The event comes from the host, not from one interface, so OnSensorTurnedOn has to sort out
    // the sensors that are not on this one.
    if (m_host)
        m_host->SensorTurnedOnEvent().AddHandler(MakeDelegate(this, &NorvaInterface::OnSensorTurnedOn));
}

NorvaInterface::~NorvaInterface()
{
    // The model's part is gone by now: outputs still on are switched off
    // through the base only. The hardware manager calls Shutdown first.
    DeleteChannels();
}

// A type that is not in the table, such as 10, gives 0.
int NorvaInterface::ProductIdFromInterfaceType(int type)
{
    for (const ProductIdEntry& entry : kProductIds) {
        if (entry.type == type)
            return entry.productId;
    }
    return 0;
}

int NorvaInterface::InterfaceTypeFromProductId(int productId)
{
    for (const ProductIdEntry& entry : kProductIds) {
        if (entry.productId == productId)
            return entry.type;
    }
    return 0;
}

// ---- the datasheet ----

INorvaSensorHost* NorvaInterface::SensorHost() const
{
    return m_host ? &m_host->GetSensorHost() : nullptr;
}

// Appends one channel for each Channel element, and the order of the elements becomes the
// channels' positions. Existing channels are not cleared, so reading again without DeleteChannels
// would add a second set. When no datasheet is found the interface is left as it was.
bool NorvaInterface::ReadInterfaceDatasheet(int type)
{
    QDomElement datasheet;
    if (!m_datasheets || !m_datasheets->GetInterfaceDatasheet(type, datasheet))
        return false;
    const ZHWResourceInfo& strings = m_datasheets->GetResourceInfo();
    m_mutuallyExclusive = IntAttribute(datasheet, "MutuallyExclusive") != 0;
    if (datasheet.hasAttribute(QStringLiteral("NameTag")))
        m_nameTag = datasheet.attribute(QStringLiteral("NameTag"));
    m_hasSensorDisplayOrder = IntAttribute(datasheet, "HasSensorDisplayOrder") == 1;
    for (QDomElement element = datasheet.firstChildElement(QStringLiteral("Channel")); !element.isNull();
         element = element.nextSiblingElement(QStringLiteral("Channel"))) {
        auto channel = std::make_unique<NorvaInterfaceChannel>(this, m_datasheets, SensorHost());
        channel->SetChannelId(IntAttribute(element, "ID"));
        channel->SetPlugDetection(IntAttribute(element, "PlugDetect") != 0);
        const QString idTag = element.attribute(QStringLiteral("ChannelIDTag"));
        channel->SetIdTag(idTag);
        // An explicit ChannelIDTag wins. Otherwise the qualifier is looked up as text and becomes
        // the tag with both flags set; without a text the first flag is cleared and the channel's
        // current qualifier flag is passed back.
        if (idTag.isEmpty()) {
            const QString qualifier = element.attribute(QStringLiteral("ChannelQualifier"));
            const QString text = qualifier.isEmpty() ? QString() : strings.GetMeasurementString(qualifier);
            if (text.isEmpty()) {
                channel->SetQualifierFlags(false, channel->GetQualifierFlag());
            } else {
                channel->SetIdTag(text);
                channel->SetQualifierFlags(true, true);
            }
        }
        QString name = strings.GetSensorString(element.attribute(QStringLiteral("NameTag")));
        // Channels can share one name text: a text such as "Channel %1" with Ordinal 2 becomes
        // "Channel 2". Ordinal 0 or none leaves the text as it is.
        const int ordinal = IntAttribute(element, "Ordinal");
        if (ordinal != 0)
            name.replace(QStringLiteral("%1"), QString::number(ordinal));
        channel->SetName(name);
        channel->SetChannelType(
            NorvaInterfaceChannel::ChannelTypeFromText(element.attribute(QStringLiteral("Type"))));
        if (m_hasSensorDisplayOrder)
            channel->SetDisplayPosition(IntAttribute(element, "SensorDisplayOrder"));
        const int outputType = IntAttribute(element, "OutputType");
        // Type 0 means the channel has no output. An output shares the channel's name and belongs
        // to this interface, which deletes it in DeleteChannels unless it was removed before.
        if (outputType != 0) {
            auto* output = new NorvaOutput(outputType, m_datasheets, SensorHost());
            output->SetName(name);
            output->SetInterface(this);
            channel->SetOutput(output);
        }
        // Ownership passes from the unique_ptr to m_channels here; from now on DeleteChannels or
        // DeleteOutputChannel has to delete the channel.
        m_channels.append(channel.release());
    }
    return true;
}

// ---- channels and sensors ----

Zuzer::InterfaceChannelCollection NorvaInterface::GetChannels() const
{
    Zuzer::InterfaceChannelCollection channels;
    for (NorvaInterfaceChannel* channel : m_channels)
        channels.append(channel);
    return channels;
}

// A position out of range gives null, so a caller may ask for the neighbour of the last channel,
// as IsChannelReady does.
NorvaInterfaceChannel* NorvaInterface::GetChannel(int position) const
{
    return position >= 0 && position < m_channels.size() ? m_channels[position] : nullptr;
}

void NorvaInterface::CollectChannelSensors(QVector<INorvaSensor*>& sensors) const
{
    sensors.clear();
    // Display positions are tried from 0 up to the channel count minus one, so a sensor whose
    // channel has a position outside that range is not listed. When two occupied channels share a
    // position, the earlier channel wins.
    if (m_hasSensorDisplayOrder) {
        for (int position = 0; position < m_channels.size(); ++position) {
            for (NorvaInterfaceChannel* channel : m_channels) {
                auto* sensor = channel ? dynamic_cast<INorvaSensor*>(channel->GetSensor()) : nullptr;
                if (sensor && channel->GetDisplayPosition() == position) {
                    sensors.append(sensor);
                    break;
                }
            }
        }
        return;
    }
    // A sensor on several channels is listed once, at its last channel.
    for (int i = 0; i < m_channels.size(); ++i) {
        auto* sensor = m_channels[i] ? dynamic_cast<INorvaSensor*>(m_channels[i]->GetSensor()) : nullptr;
        if (!sensor)
            continue;
        // Channels holding A, A, B give A, B, while A, B, A give B, A, because a sensor is skipped
        // as long as a later channel still holds it.
        bool later = false;
        for (int j = i + 1; j < m_channels.size() && !later; ++j)
            later = m_channels[j] && m_channels[j]->GetSensor() == sensor;
        if (!later)
            sensors.append(sensor);
    }
}

QVector<INorvaSensor*> NorvaInterface::GetSensors() const
{
    QVector<INorvaSensor*> sensors;
    CollectChannelSensors(sensors);
    return sensors;
}

bool NorvaInterface::IsConnected() const
{
    return GetUsbDriver() || GetSerialPort() || GetBLEDriver();
}

int NorvaInterface::GetTransportKind() const
{
    const UsbDriver* driver = GetUsbDriver();
    if (!driver)
        return 0;
    const int kind = driver->GetTransportKind();
    // 0 covers both no USB driver and a kind other than the two named, so it does not prove that
    // the interface is disconnected.
    return kind == kLocalUsb || kind == kWirelessLink ? kind : 0;
}

// A sensor can be chosen by hand on a connected interface's own channel if the channel cannot
// identify plugs or is marked as a manual choice.
bool NorvaInterface::IsChannelConfigurable(const Zuzer::IInterfaceChannel* channel) const
{
    auto* own = dynamic_cast<const NorvaInterfaceChannel*>(channel);
    if (!own || !m_channels.contains(const_cast<NorvaInterfaceChannel*>(own)) || !IsConnected())
        return false;
    return !own->HasPlugDetection() || own->IsManualChoice();
}

bool NorvaInterface::IsChannelReady(const Zuzer::IInterfaceChannel* channel) const
{
    auto* own = dynamic_cast<const NorvaInterfaceChannel*>(channel);
    const int position = own ? m_channels.indexOf(const_cast<NorvaInterfaceChannel*>(own)) : -1;
    if (position < 0 || !IsConnected())
        return false;
    auto free = [](const NorvaInterfaceChannel* candidate) {
        return !candidate->HasPlugDetection() || candidate->IsManualChoice();
    };
    const auto* sensor = dynamic_cast<const NorvaSensor*>(own->GetSensor());
    const NorvaInterfaceChannel* next = GetChannel(position + 1);
    // A sensor of several inputs that also holds the next channel is ready only when both channels
    // are free. No more than the one following channel is looked at.
    if (sensor && sensor->GetNumInputs() > 1 && next && next->GetSensor() == own->GetSensor())
        return free(own) && free(next);
    return free(own);
}

int NorvaInterface::GetBatteryPercent(bool*, bool*) const
{
    // Reports no battery reading. Neither flag is written, so callers must give them values
    // beforehand.
    return -1;
}

bool NorvaInterface::IsRemovableType() const
{
    // Type 19 falls between the two ranges and counts only if it is a wireless sensor type.
    return (m_type >= 16 && m_type <= 18) || (m_type >= 20 && m_type <= 22) ||
           ZData::IsWirelessSensorType(m_type);
}

bool NorvaInterface::AttachSensor(INorvaSensor* sensor, const Zuzer::InterfaceChannelCollection& channels)
{
    auto* placed = dynamic_cast<NorvaSensor*>(sensor);
    // The sensor must already name this interface as its owner; attaching does not set that.
    if (!placed || placed->GetOwner() != this)
        return false;
    placed->ClearChannels();
    bool taken = false;
    // Walks the interface's own channels rather than the collection, so foreign channels are
    // ignored and the sensor gets its channels in the interface's order. With channels 0 and 1
    // passed as 1, 0 it still gets 0 first.
    for (NorvaInterfaceChannel* channel : m_channels) {
        if (!channels.contains(channel))
            continue;
        const Zuzer::ISensor* held = channel->GetSensor();
        // On a connected interface of this family, a channel that holds another sensor of the same
        // ID is not taken over, and the call ends with false.
        if (NorvaInterfaceRoster::IsTrellisFamilyType(m_type) && IsConnected() && held && held != sensor &&
            held->GetSensorId() == sensor->GetSensorId())
            return false;
        channel->SetSensor(placed);
        placed->AddChannel(channel);
        placed->AnnounceMeasurements();
        taken = true;
    }
    INorvaInterfaceHost* hardware = m_host;
    // The sensor is on a channel again, so it must leave the detached list where TakeSensorOff may
    // have put it.
    if (taken && hardware)
        hardware->RemoveDetachedSensor(sensor);
    if (hardware)
        hardware->ReportSensorEvent(&Zuzer::IZuzer::SensorListChanged, sensor);
    return taken;
}

// Detaching forgets the detected ID on the channels the sensor leaves, whereas RemoveSensor
// forgets it on clearedChannel alone.
bool NorvaInterface::DetachSensor(Zuzer::IInterfaceChannel* channel, bool keep)
{
    return TakeSensorOff(channel, keep, false, nullptr, true);
}

bool NorvaInterface::RemoveSensor(Zuzer::IInterfaceChannel* channel, bool keep, bool returnToList,
                                  Zuzer::IInterfaceChannel* clearedChannel)
{
    return TakeSensorOff(channel, keep, returnToList, clearedChannel, false);
}

// The sensor leaves all its channels here, not just the given one. With a host, returnToList wins
// over keep, keep sets the sensor aside, and with neither it is disposed of. Without a host there
// is nowhere to keep it, so it is deleted whatever the flags say, and the caller must not use it
// afterwards.
bool NorvaInterface::TakeSensorOff(Zuzer::IInterfaceChannel* channel, bool keep, bool returnToList,
                                   Zuzer::IInterfaceChannel* clearedChannel, bool forgetProbes)
{
    auto* own = dynamic_cast<NorvaInterfaceChannel*>(channel);
    auto* sensor = own && m_channels.contains(own) ? dynamic_cast<NorvaSensor*>(own->GetSensor()) : nullptr;
    if (!sensor)
        return false;
    INorvaInterfaceHost* hardware = m_host;
    // Copied while the sensor still has its channels; AddDetachedSensor needs them below to record
    // where it sat.
    const Zuzer::InterfaceChannelCollection held = sensor->GetChannels();
    // A sensor handed back to the list keeps its measurements as they are.
    if (!returnToList)
        sensor->RemoveAllMeasurements(keep);
    // Read before the sensor comes off, since these sensors are reset once it has gone.
    const QVector<Zuzer::ISensor*> linked = sensor->GetRateLinkedSensors();
    for (NorvaInterfaceChannel* candidate : m_channels) {
        if (candidate->GetSensor() != sensor)
            continue;
        candidate->ClearSensor();
        if (forgetProbes || candidate == clearedChannel)
            candidate->SetDetectedSensorId(0);
    }
    if (hardware)
        hardware->RefreshSensorTiming();
    if (returnToList && hardware) {
        // Stripped of its channels and interface before it is registered, so the host's list
        // receives a sensor that belongs to no interface.
        sensor->ClearChannels();
        sensor->SetInterface(nullptr);
        hardware->RegisterSensor(sensor);
    }
    if (hardware) {
        // Reported before the disposal below, while listeners can still use the sensor object.
        hardware->ReportSensorEvent(&Zuzer::IZuzer::SensorRemoved, sensor);
        hardware->ReportSensorEvent(&Zuzer::IZuzer::SensorListChanged, sensor);
        for (Zuzer::ISensor* other : linked) {
            auto* norva = dynamic_cast<NorvaSensor*>(other);
            if (!norva || norva == sensor)
                continue;
            // These sensors had their rate tied to the one removed, so their requested period is
            // reset and reported anew.
            norva->ResetRequestedPeriod();
            hardware->ReportSensorEvent(&Zuzer::IZuzer::SensorPeriodAssigned, norva);
        }
    }
    if (returnToList && hardware)
        return true;
    if (hardware && keep) {
        sensor->SetDetached(true);
        hardware->AddDetachedSensor(sensor, held);
    } else {
        if (hardware) {
            // Taken off the detached list first, so that the list does not name a sensor about to
            // be disposed of.
            hardware->RemoveDetachedSensor(sensor);
            hardware->DisposeSensor(sensor);
        } else {
            delete sensor;
        }
    }
    return true;
}

void NorvaInterface::OnSensorTurnedOn(Zuzer::IZuzer&, Zuzer::SensorEventArgs& args)
{
    // Acts only on an interface whose sensors exclude one another, and only for a sensor of its
    // own. Of three sensors, turning on the second turns the first and third off.
    if (!m_mutuallyExclusive || !args.GetSensor() || args.GetSensor()->GetInterface() != this)
        return;
    for (INorvaSensor* other : GetSensors()) {
        if (other == args.GetSensor())
            continue;
        if (auto* sensor = dynamic_cast<NorvaSensor*>(other))
            sensor->SetUserTurnedOn(false);
    }
}

bool NorvaInterface::StopSampling()
{
    // Goes by channel, not by sensor, so a sensor on two channels is drained twice and the second
    // call must do no harm.
    for (NorvaInterfaceChannel* channel : m_channels) {
        auto* sensor = channel ? dynamic_cast<NorvaSensor*>(channel->GetSensor()) : nullptr;
        if (sensor && sensor->IsActive())
            sensor->DrainMacros();
    }
    return true;
}

// ---- outputs ----

bool NorvaInterface::AddOutputChannel(int outputType)
{
    auto channel = std::make_unique<NorvaInterfaceChannel>(this, m_datasheets, SensorHost());
    channel->SetChannelType(NorvaInterfaceChannel::OutputChannel);
    auto* output = new NorvaOutput(outputType, m_datasheets, SensorHost());
    output->SetInterface(this);
    // Here the channel takes its name from the output; in ReadInterfaceDatasheet the output takes
    // the channel's.
    channel->SetName(output->GetName());
    channel->SetOutput(output);
    m_channels.append(channel.release());
    return true;
}

NorvaInterfaceChannel* NorvaInterface::AppendChannel()
{
    m_channels.append(new NorvaInterfaceChannel(this, m_datasheets, SensorHost()));
    // The interface keeps ownership; the caller gets the pointer to fill in the new, still bare
    // channel.
    return m_channels.back();
}

// Refuses a channel that has no output or still holds a sensor. Later channels move down by one:
// after position 1 is deleted, the former 2 is 1, so positions noted earlier are stale.
bool NorvaInterface::DeleteOutputChannel(int position)
{
    NorvaInterfaceChannel* channel = GetChannel(position);
    if (!channel || !channel->GetNorvaOutput() || channel->GetSensor())
        return false;
    NorvaOutput* output = channel->GetNorvaOutput();
    channel->SetOutput(nullptr);
    delete output;
    m_channels.remove(position);
    delete channel;
    return true;
}

Zuzer::IInterfaceChannel* NorvaInterface::FindChannelByOutput(Zuzer::IOutput* output) const
{
    for (NorvaInterfaceChannel* channel : m_channels) {
        // Without the test on output, a null argument would match the first channel that has none.
        if (channel && output && channel->GetOutput() == output)
            return channel;
    }
    return nullptr;
}

// An occupied channel is refused, so RemoveOutput has to come first. On success the interface owns
// the output and will delete it; on false it still belongs to the caller.
bool NorvaInterface::SetOutput(Zuzer::IOutput* output, Zuzer::IInterfaceChannel* channel)
{
    auto* own = dynamic_cast<NorvaInterfaceChannel*>(channel);
    auto* norvaOutput = dynamic_cast<NorvaOutput*>(output);
    if (!own || !m_channels.contains(own) || !norvaOutput || own->GetOutput())
        return false;
    norvaOutput->SetInterface(this);
    own->SetOutput(norvaOutput);
    return true;
}

bool NorvaInterface::RemoveOutput(Zuzer::IInterfaceChannel* channel, bool keep)
{
    auto* own = dynamic_cast<NorvaInterfaceChannel*>(channel);
    if (!own || !m_channels.contains(own) || !own->GetNorvaOutput())
        return false;
    NorvaOutput* output = own->GetNorvaOutput();
    own->SetOutput(nullptr);
    // A kept output is no longer known to the interface, so the caller must hold its pointer
    // beforehand and becomes its owner.
    if (keep)
        output->SetInterface(nullptr);
    else
        delete output;
    return true;
}

void NorvaInterface::UpdateRunOutputs(int first, int last, bool starting)
{
    // The range is inclusive and cut to the channels there are: with four channels, first -1 and
    // last 9 cover positions 0 to 3.
    for (int i = std::max(first, 0); i <= last && i < m_channels.size(); ++i) {
        NorvaOutput* output = m_channels[i]->GetNorvaOutput();
        // Outputs in another enable mode are left as they are, at the start of a run as well as at
        // its end.
        if (!output || output->GetEnableMode() != NorvaOutput::kModeDuringRuns)
            continue;
        output->SetEnabled(starting);
        if (starting && output->GetZeroAtStart())
            output->ZeroDCVoltage();
    }
}

// ---- preferred colour ----

void NorvaInterface::SetPreferredColor(int argb)
{
    // Stored for GetPreferredColor as well as applied, but the loop reaches only the sensors on
    // channels now; one placed later is not touched here.
    m_preferredColor = argb;
    for (INorvaSensor* listed : GetSensors()) {
        auto* sensor = dynamic_cast<NorvaSensor*>(listed);
        if (!sensor)
            continue;
        for (const auto& measurement : sensor->GetAllMeasurements()) {
            if (!measurement->IsInternal())
                measurement->SetPreferredColorState(true, argb);
        }
    }
}

bool NorvaInterface::GetPreferredColor(int* argb) const
{
    if (argb)
        *argb = m_preferredColor;
    // 0 stands for no preference, yet it is still written to argb, so callers must go by the
    // result.
    return m_preferredColor != 0;
}

void NorvaInterface::SetModelFlags(bool logger, bool graniteOrQuartz, bool link)
{
    m_loggerModel = logger;
    m_graniteOrQuartzModel = graniteOrQuartz;
    m_linkModel = link;
}

// ---- connection ----

QString NorvaInterface::GetConnectionName() const
{
    INorvaInterfaceHost* hardware = m_host;
    const UsbDriver* driver = GetUsbDriver();
    if (!driver)
        return hardware ? hardware->GetNoConnectionLabel() : QString();
    // A local USB connection shows the host's general label, the same text ConnectToHardware
    // accepts as a device name. Other kinds show their own device name.
    if (driver->GetTransportKind() == kLocalUsb)
        return hardware ? hardware->GetLocalUsbLabel() : QString();
    return driver->GetDeviceName();
}

// Drops the present connection and then tries the named device. An empty name therefore just
// disconnects, and the result is false.
bool NorvaInterface::ConnectToHardware(const QString& deviceName)
{
    INorvaInterfaceHost* hardware = m_host;
    if (!hardware)
        return false;
    for (Zuzer::IInterface* other : hardware->GetInterfaces()) {
        if (other == this || !other->GetUsbDriver())
            continue;
        // A device serves one interface at a time, so another interface that holds it loses it
        // first.
        if (other->GetUsbDriver()->GetDeviceName() == deviceName)
            hardware->CloseUsbDevice(other->GetUsbDriver());
    }
    // A local USB driver is let go of without being closed; the close that follows is for a driver
    // of another kind.
    if (GetUsbDriver() && GetUsbDriver()->GetTransportKind() == kLocalUsb)
        SetDriver(nullptr);
    if (UsbDriver* driver = GetUsbDriver())
        hardware->CloseUsbDevice(driver);
    if (deviceName.isEmpty())
        return false;
    // Tells the host which interface the coming connections are for. It must be cleared again
    // afterwards, so no return may be put between here and the clearing.
    hardware->SetConnectingInterface(this);
    if (deviceName == hardware->GetLocalUsbLabel()) {
        std::vector<UsbDriver*> drivers;
        hardware->GetUsbDrivers(drivers);
        // The local label names no particular device, so the drivers are matched by product ID: an
        // interface of type 5 looks for product 3. The loop does not stop at the first match.
        const int productId = ProductIdFromInterfaceType(m_type);
        for (UsbDriver* driver : drivers) {
            if (driver && driver->GetProductId() == productId)
                hardware->ConnectUsbDevice(driver->GetDeviceName());
        }
    } else {
        hardware->ConnectUsbDevice(deviceName);
    }
    hardware->SetConnectingInterface(nullptr);
    // Success is judged by whether a driver has arrived, so the host must have set it before
    // ConnectUsbDevice returns.
    return GetUsbDriver() != nullptr;
}

// ---- teardown ----

void NorvaInterface::Shutdown()
{
    // The destructor calls DeleteChannels again, but by then m_channels is empty and nothing is
    // left to do.
    DeleteChannels();
}

void NorvaInterface::ResetInterface()
{
    DeleteChannels();
}

// Works in three passes: sensors first, then outputs, then the channels themselves. The channels
// come last because both earlier passes reach sensors and outputs through them.
void NorvaInterface::DeleteChannels()
{
    INorvaInterfaceHost* hardware = m_host;
    for (int i = 0; i < m_channels.size(); ++i) {
        NorvaInterfaceChannel* channel = m_channels[i];
        auto* sensor = channel ? dynamic_cast<NorvaSensor*>(channel->GetSensor()) : nullptr;
        if (!sensor)
            continue;
        // Later channels of the same sensor go with it. The same object, not
        // the same EUID: a document may give two sensors one EUID (or none,
        // the null one), and each of them is deleted on its own channel.
        for (int j = i + 1; j < m_channels.size(); ++j) {
            NorvaInterfaceChannel* later = m_channels[j];
            if (!later || later->GetSensor() != channel->GetSensor())
                continue;
            sensor->RemoveChannel(later);
            delete later;
            // The slot stays in the list as null, which keeps the positions steady for the outer
            // loop; the passes below allow for null entries.
            m_channels[j] = nullptr;
        }
        sensor->RemoveAllMeasurements(false);
        // Reported while the sensor still has its channel and interface, so that listeners can
        // tell where it was.
        if (hardware)
            hardware->ReportSensorEvent(&Zuzer::IZuzer::SensorRemoved, sensor);
        channel->ClearSensor();
        // The channels go now; a sensor whose removal is still to be told
        // must not point at them.
        sensor->ClearChannels();
        sensor->SetInterface(nullptr);
        if (hardware)
            hardware->DisposeSensor(sensor);
        else
            delete sensor;
    }
    for (NorvaInterfaceChannel* channel : m_channels) {
        NorvaOutput* output = channel ? channel->GetNorvaOutput() : nullptr;
        if (!output)
            continue;
        if (output->GetDCVoltage() != 0.0) {
            // The value changes without a device call; the one call below
            // goes to whichever ApplyOutputDCVoltage is still reachable.
            output->SetInterface(nullptr);
            output->SetDCVoltage(0.0);
            output->SetInterface(this);
            ApplyOutputDCVoltage(output);
        }
        channel->SetOutput(nullptr);
        delete output;
    }
    for (NorvaInterfaceChannel* channel : m_channels)
        delete channel;
    m_channels.clear();
}

// ---- saved state ----

bool NorvaInterface::Save(QDomElement& element)
{
    return m_element.Save(element);
}

bool NorvaInterface::Load(const QDomElement& element)
{
    return m_element.Load(element);
}

// ---- placing sensors ----

int NorvaInterface::PositionOf(const Zuzer::IInterfaceChannel* channel) const
{
    // Compares addresses without a cast, so any channel may be asked about; a foreign one gives
    // -1.
    for (int i = 0; i < m_channels.size(); ++i) {
        if (m_channels[i] == channel)
            return i;
    }
    return -1;
}

INorvaSensor* NorvaInterface::AddSensorToChannel(Zuzer::IInterfaceChannel* channel, int sensorId,
                                                 bool restoring)
{
    if (!channel)
        return nullptr;
    return AddSensor({channel}, sensorId, false, restoring);
}

// The unnamed flag has no effect in this implementation; AddSensorToChannel passes false for it.
NorvaSensor* NorvaInterface::AddSensor(const Zuzer::InterfaceChannelCollection& channels, int sensorId, bool,
                                       bool restoring)
{
    return m_placement.AddSensor(channels, sensorId, restoring);
}

void NorvaInterface::AttachSensorToChannels(const QVector<NorvaInterfaceChannel*>& channels,
                                            NorvaSensor* sensor, int count)
{
    m_placement.Attach(channels, sensor, count);
}

bool NorvaInterface::ReplaceSensor(Zuzer::IInterfaceChannel* channel, NorvaSensor* replacement, bool keep)
{
    return m_placement.Replace(channel, replacement, keep);
}

// ---- plug detection ----

bool NorvaInterface::AcceptsPluggedSensor(int position, int sensorId) const
{
    return m_plugDetection.AcceptsPluggedSensor(position, sensorId);
}

// asked is handed on by reference, so whatever the plug detection writes there reaches the caller.
void NorvaInterface::OnAutoDetectSensorAdded(int position, int sensorId, bool& asked, bool create)
{
    m_plugDetection.OnSensorPlugged(position, sensorId, asked, create);
}

void NorvaInterface::OnSensorUnplugged(int position)
{
    m_plugDetection.OnSensorUnplugged(position);
}

void NorvaInterface::ReleaseSensor(NorvaSensor* sensor, bool clearInterface)
{
    m_plugDetection.ReleaseSensor(sensor, clearInterface);
}

bool NorvaInterface::UpdateFactoryCalData(int position)
{
    return m_plugDetection.UpdateFactoryCalData(position);
}
