#include "Interfaces/NorvaInterface.h"

#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Foundation/Process/ZExperimentUIDManager.h"
#include "Foundation/Xml/ZXmlHelpers.h"
#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaInterfaceHost.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaInterfaceRoster.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaOutput.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaSensorProfiles.h"
#include "HardwareInterfaces/IZuzer.h"
#include "HardwareInterfaces/OutputChangedEventArgs.h"
#include "HardwareInterfaces/SensorEventArgs.h"
#include "Transports/UsbDriver.h"

#include <QDomElement>

#include <QDebug>
#include <QDomDocument>
#include <memory>
#include <vector>

namespace {

struct ProductIdEntry
{
    int type;
    int productId;
};

const ProductIdEntry kProductIds[] = {{3, 2},   {4, 5},   {5, 3},   {6, 6},   {7, 9},   {8, 8},
                                      {9, 257}, {11, 10}, {13, 12}, {16, 13}, {17, 11}, {19, 128},
                                      {20, 32}, {21, 33}, {22, 14}, {25, 15}};

constexpr int kLocalUsb = 1;
constexpr int kWirelessLink = 2;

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
    if (m_host)
        m_host->SensorTurnedOnEvent().AddHandler(MakeDelegate(this, &NorvaInterface::OnSensorTurnedOn));
}

NorvaInterface::~NorvaInterface()
{
    // The model's part is gone by now: outputs still on are switched off
    // through the base only. The hardware manager calls Shutdown first.
    DeleteChannels();
}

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
        const int ordinal = IntAttribute(element, "Ordinal");
        if (ordinal != 0)
            name.replace(QStringLiteral("%1"), QString::number(ordinal));
        channel->SetName(name);
        channel->SetChannelType(
            NorvaInterfaceChannel::ChannelTypeFromText(element.attribute(QStringLiteral("Type"))));
        if (m_hasSensorDisplayOrder)
            channel->SetDisplayPosition(IntAttribute(element, "SensorDisplayOrder"));
        const int outputType = IntAttribute(element, "OutputType");
        if (outputType != 0) {
            auto* output = new NorvaOutput(outputType, m_datasheets, SensorHost());
            output->SetName(name);
            output->SetInterface(this);
            channel->SetOutput(output);
        }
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

NorvaInterfaceChannel* NorvaInterface::GetChannel(int position) const
{
    return position >= 0 && position < m_channels.size() ? m_channels[position] : nullptr;
}

void NorvaInterface::CollectChannelSensors(QVector<INorvaSensor*>& sensors) const
{
    sensors.clear();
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
    return kind == kLocalUsb || kind == kWirelessLink ? kind : 0;
}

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
    if (sensor && sensor->GetNumInputs() > 1 && next && next->GetSensor() == own->GetSensor())
        return free(own) && free(next);
    return free(own);
}

int NorvaInterface::GetBatteryPercent(bool*, bool*) const
{
    return -1;
}

bool NorvaInterface::IsRemovableType() const
{
    return (m_type >= 16 && m_type <= 18) || (m_type >= 20 && m_type <= 22) ||
           ZData::IsWirelessSensorType(m_type);
}

bool NorvaInterface::AttachSensor(INorvaSensor* sensor, const Zuzer::InterfaceChannelCollection& channels)
{
    auto* placed = dynamic_cast<NorvaSensor*>(sensor);
    if (!placed || placed->GetOwner() != this)
        return false;
    placed->ClearChannels();
    bool taken = false;
    for (NorvaInterfaceChannel* channel : m_channels) {
        if (!channels.contains(channel))
            continue;
        const Zuzer::ISensor* held = channel->GetSensor();
        if (NorvaInterfaceRoster::IsTrellisFamilyType(m_type) && IsConnected() && held && held != sensor &&
            held->GetSensorId() == sensor->GetSensorId())
            return false;
        channel->SetSensor(placed);
        placed->AddChannel(channel);
        placed->AnnounceMeasurements();
        taken = true;
    }
    INorvaInterfaceHost* hardware = m_host;
    if (taken && hardware)
        hardware->RemoveDetachedSensor(sensor);
    if (hardware)
        hardware->ReportSensorEvent(&Zuzer::IZuzer::SensorListChanged, sensor);
    return taken;
}

bool NorvaInterface::DetachSensor(Zuzer::IInterfaceChannel* channel, bool keep)
{
    return TakeSensorOff(channel, keep, false, nullptr, true);
}

bool NorvaInterface::RemoveSensor(Zuzer::IInterfaceChannel* channel, bool keep, bool returnToList,
                                  Zuzer::IInterfaceChannel* clearedChannel)
{
    return TakeSensorOff(channel, keep, returnToList, clearedChannel, false);
}

bool NorvaInterface::TakeSensorOff(Zuzer::IInterfaceChannel* channel, bool keep, bool returnToList,
                                   Zuzer::IInterfaceChannel* clearedChannel, bool forgetProbes)
{
    auto* own = dynamic_cast<NorvaInterfaceChannel*>(channel);
    auto* sensor = own && m_channels.contains(own) ? dynamic_cast<NorvaSensor*>(own->GetSensor()) : nullptr;
    if (!sensor)
        return false;
    INorvaInterfaceHost* hardware = m_host;
    const Zuzer::InterfaceChannelCollection held = sensor->GetChannels();
    // A sensor handed back to the list keeps its measurements as they are.
    if (!returnToList)
        sensor->RemoveAllMeasurements(keep);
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
        sensor->ClearChannels();
        sensor->SetInterface(nullptr);
        hardware->RegisterSensor(sensor);
    }
    if (hardware) {
        hardware->ReportSensorEvent(&Zuzer::IZuzer::SensorRemoved, sensor);
        hardware->ReportSensorEvent(&Zuzer::IZuzer::SensorListChanged, sensor);
        for (Zuzer::ISensor* other : linked) {
            auto* norva = dynamic_cast<NorvaSensor*>(other);
            if (!norva || norva == sensor)
                continue;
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
    channel->SetName(output->GetName());
    channel->SetOutput(output);
    m_channels.append(channel.release());
    return true;
}

NorvaInterfaceChannel* NorvaInterface::AppendChannel()
{
    m_channels.append(new NorvaInterfaceChannel(this, m_datasheets, SensorHost()));
    return m_channels.back();
}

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
        if (channel && output && channel->GetOutput() == output)
            return channel;
    }
    return nullptr;
}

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
    if (keep)
        output->SetInterface(nullptr);
    else
        delete output;
    return true;
}

void NorvaInterface::UpdateRunOutputs(int first, int last, bool starting)
{
    for (int i = std::max(first, 0); i <= last && i < m_channels.size(); ++i) {
        NorvaOutput* output = m_channels[i]->GetNorvaOutput();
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
    if (driver->GetTransportKind() == kLocalUsb)
        return hardware ? hardware->GetLocalUsbLabel() : QString();
    return driver->GetDeviceName();
}

bool NorvaInterface::ConnectToHardware(const QString& deviceName)
{
    INorvaInterfaceHost* hardware = m_host;
    if (!hardware)
        return false;
    for (Zuzer::IInterface* other : hardware->GetInterfaces()) {
        if (other == this || !other->GetUsbDriver())
            continue;
        if (other->GetUsbDriver()->GetDeviceName() == deviceName)
            hardware->CloseUsbDevice(other->GetUsbDriver());
    }
    if (GetUsbDriver() && GetUsbDriver()->GetTransportKind() == kLocalUsb)
        SetDriver(nullptr);
    if (UsbDriver* driver = GetUsbDriver())
        hardware->CloseUsbDevice(driver);
    if (deviceName.isEmpty())
        return false;
    hardware->SetConnectingInterface(this);
    if (deviceName == hardware->GetLocalUsbLabel()) {
        std::vector<UsbDriver*> drivers;
        hardware->GetUsbDrivers(drivers);
        const int productId = ProductIdFromInterfaceType(m_type);
        for (UsbDriver* driver : drivers) {
            if (driver && driver->GetProductId() == productId)
                hardware->ConnectUsbDevice(driver->GetDeviceName());
        }
    } else {
        hardware->ConnectUsbDevice(deviceName);
    }
    hardware->SetConnectingInterface(nullptr);
    return GetUsbDriver() != nullptr;
}

// ---- teardown ----

void NorvaInterface::Shutdown()
{
    DeleteChannels();
}

void NorvaInterface::ResetInterface()
{
    DeleteChannels();
}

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
            m_channels[j] = nullptr;
        }
        sensor->RemoveAllMeasurements(false);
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
    WriteIntAttribute(element, QStringLiteral("Type"), m_type);
    WriteIntAttribute(element, QStringLiteral("SubType"), m_subtype);
    element.setAttribute(QStringLiteral("EUID"), m_euid.toString());
    QDomDocument document = element.ownerDocument();
    for (int i = 0; i < m_channels.size(); ++i) {
        QDomElement child = document.createElement(QStringLiteral("Channel"));
        element.appendChild(child);
        SaveChannel(i, child);
    }
    return true;
}

void NorvaInterface::SaveChannel(int position, QDomElement& child)
{
    NorvaInterfaceChannel* channel = m_channels[position];
    QDomDocument document = child.ownerDocument();
    WriteIntAttribute(child, QStringLiteral("Index"), position);
    if (channel->GetDetectedSensorId() != 0) {
        WriteIntAttribute(child, QStringLiteral("ProbeID"), channel->GetDetectedSensorId());
        if (!channel->GetProbeName().isEmpty())
            child.setAttribute(QStringLiteral("ProbeName"), channel->GetProbeName());
    }
    auto* sensor = dynamic_cast<INorvaSensor*>(channel->GetSensor());
    INorvaInterfaceHost* hardware = m_host;
    if (sensor && hardware && hardware->IsDiscardUnplaced() && sensor->IsUnplacedDigitalSensor())
        sensor = nullptr;
    // What a load would leave out is not written.
    if (sensor && !NorvaSensorProfiles::IsDeviceId(sensor->GetSensorId()))
        sensor = nullptr;
    if (sensor) {
        int first = position;
        for (int j = 0; j < position; ++j) {
            if (m_channels[j]->GetSensor() == sensor) {
                first = j;
                break;
            }
        }
        if (first == position) {
            QDomElement saved = document.createElement(QStringLiteral("Sensor"));
            child.appendChild(saved);
            sensor->Save(saved);
        } else {
            WriteIntAttribute(child, QStringLiteral("DuplicateSensorIndex"), first);
        }
    }
    if (NorvaOutput* output = channel->GetNorvaOutput()) {
        QDomElement saved = document.createElement(QStringLiteral("Output"));
        child.appendChild(saved);
        output->Save(saved);
    }
}

bool NorvaInterface::Load(const QDomElement& element)
{
    const QUuid euid(element.attribute(QStringLiteral("EUID")));
    if (!euid.isNull())
        m_euid = euid;
    if (element.hasAttribute(QStringLiteral("SubType")))
        m_subtype = IntAttribute(element, "SubType", m_subtype);
    for (QDomElement child = element.firstChildElement(QStringLiteral("Channel")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("Channel"))) {
        const int index = IntAttribute(child, "Index", -1);
        const QDomElement output = child.firstChildElement(QStringLiteral("Output"));
        bool created = false;
        if (index >= 0 && index == m_channels.size() && CanRestoreOutputChannels() && !output.isNull()) {
            const int outputType = IntAttribute(output, "ID");
            if (outputType != 0)
                created = AddOutputChannel(outputType);
        }
        NorvaInterfaceChannel* channel = GetChannel(index);
        if (!channel)
            continue;
        channel->RestoreProbe(IntAttribute(child, "ProbeID"), child.attribute(QStringLiteral("ProbeName")));
        const QDomElement saved = child.firstChildElement(QStringLiteral("Sensor"));
        if (!saved.isNull() && !channel->GetSensor()) {
            // Later channels of the same sensor name this one.
            Zuzer::InterfaceChannelCollection channels{channel};
            for (QDomElement other = element.firstChildElement(QStringLiteral("Channel")); !other.isNull();
                 other = other.nextSiblingElement(QStringLiteral("Channel"))) {
                if (IntAttribute(other, "DuplicateSensorIndex", -1) != index)
                    continue;
                NorvaInterfaceChannel* duplicate = GetChannel(IntAttribute(other, "Index", -1));
                if (!duplicate || channels.contains(duplicate))
                    continue;
                duplicate->RestoreProbe(IntAttribute(other, "ProbeID"), duplicate->GetProbeName());
                channels.append(duplicate);
            }
            // A saved sensor the device could never report (no id, id 0, a
            // channel that refuses it) is left out, as plug detection leaves
            // it out: placed by hand it would be an empty sensor that the
            // next save keeps and the next load drops.
            const int sensorId = IntAttribute(saved, "ID");
            NorvaSensor* sensor =
                AcceptsPluggedSensor(index, sensorId) ? AddSensor(channels, sensorId, true, true) : nullptr;
            if (sensor) {
                sensor->Load(saved);
                sensor->AnnounceSensor();
            }
        }
        // An output element of another type is not this channel's.
        if (!output.isNull() && channel->GetNorvaOutput() &&
            IntAttribute(output, "ID", -1) == channel->GetNorvaOutput()->GetOutputType()) {
            channel->GetNorvaOutput()->Load(output);
            if (created) {
                if (m_host)
                    m_host->ReportOutputAttached(channel->GetNorvaOutput(), this);
            }
        }
    }
    return true;
}

// Putting sensors on the interface's channels and taking them off: by hand
// (AddSensor), by the device's plug detection, and from a saved document.

namespace {

constexpr int kGroupDetectedOnly = 7;
constexpr int kGroup6 = 6;
constexpr int kGroup6SensorId = 221;

void RaiseSensorEvent(INorvaInterfaceHost* host, INorvaInterfaceHost::SensorEvent event,
                      Zuzer::ISensor* sensor)
{
    if (host && sensor)
        host->ReportSensorEvent(event, sensor);
}

void RefreshManager(INorvaInterfaceHost* host)
{
    if (host)
        host->RefreshSensorTiming();
}

// A group-6 sensor on a classic analog channel reads its raw signal in
// place of its first measurement.
void AdaptForAnalogChannel(QDomElement& datasheet)
{
    QDomElement first;
    QDomElement fifth;
    for (QDomElement element = datasheet.firstChildElement(QStringLiteral("Measurement")); !element.isNull();
         element = element.nextSiblingElement(QStringLiteral("Measurement"))) {
        const QString id = element.attribute(QStringLiteral("ID"));
        if (id == QLatin1String("0") && first.isNull())
            first = element;
        else if (id == QLatin1String("4") && fifth.isNull())
            fifth = element;
    }
    if (first.isNull() || fifth.isNull())
        return;
    first.setAttribute(QStringLiteral("DataSize"), 0);
    fifth.setAttribute(QStringLiteral("Type"), QStringLiteral("RawDigital"));
    fifth.setAttribute(QStringLiteral("DataSize"), 8);
    fifth.removeAttribute(QStringLiteral("Inputs"));
}

// The period a sensor was given becomes the one asked for, for it and the
// sensors that share its clock (the sensor last).
void ResetPeriods(INorvaInterfaceHost* host, NorvaSensor* sensor)
{
    for (Zuzer::ISensor* linked : sensor->GetRateLinkedSensors()) {
        auto* other = dynamic_cast<NorvaSensor*>(linked);
        if (!other || other == sensor)
            continue;
        other->ResetRequestedPeriod();
        RaiseSensorEvent(host, &Zuzer::IZuzer::SensorPeriodAssigned, other);
    }
    sensor->ResetRequestedPeriod();
    RaiseSensorEvent(host, &Zuzer::IZuzer::SensorPeriodAssigned, sensor);
}

INorvaDigitalAdapter* DigitalAdapter(INorvaInterfaceHost* hardware, bool create)
{
    return hardware ? dynamic_cast<INorvaDigitalAdapter*>(hardware->GetDigitalAdapterInterface(create))
                    : nullptr;
}

// A listed sensor of the id (221: of group 6 with byGroup), taken off the
// manager's list; one of another class stays listed.
NorvaSensor* TakeListedSensor(INorvaInterfaceHost& hardware, int sensorId, bool byGroup)
{
    INorvaSensor* taken = hardware.TakeSensorById(sensorId, byGroup);
    auto* sensor = dynamic_cast<NorvaSensor*>(taken);
    if (taken && !sensor)
        hardware.RegisterSensor(taken);
    return sensor;
}

} // namespace

NorvaSensor* NorvaInterface::MakeSensor(INorvaInterfaceHost* hardware, const QDomElement& datasheet) const
{
    std::unique_ptr<INorvaSensor> made;
    if (hardware) {
        made.reset(hardware->CreateSensorFromDatasheet(datasheet));
    } else {
        auto own = std::make_unique<NorvaSensor>(m_datasheets);
        if (own->LoadDatasheet(datasheet))
            made = std::move(own);
    }
    // Only the sensor model's sensors can sit on an interface's channels.
    if (!dynamic_cast<NorvaSensor*>(made.get()))
        return nullptr;
    return static_cast<NorvaSensor*>(made.release());
}

int NorvaInterface::PositionOf(const Zuzer::IInterfaceChannel* channel) const
{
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

NorvaSensor* NorvaInterface::AddSensor(const Zuzer::InterfaceChannelCollection& channels, int sensorId, bool,
                                       bool restoring)
{
    INorvaInterfaceHost* hardware = m_host;
    if (m_datasheets && m_datasheets->IsSensorInGroup(sensorId, kGroupDetectedOnly)) {
        if (auto* first =
                channels.isEmpty() ? nullptr : dynamic_cast<NorvaInterfaceChannel*>(channels.first()))
            first->SetDetectedSensorId(sensorId);
        return nullptr;
    }
    // Only this interface's channels can take the sensor.
    QVector<NorvaInterfaceChannel*> working;
    for (Zuzer::IInterfaceChannel* channel : channels) {
        auto* own = dynamic_cast<NorvaInterfaceChannel*>(channel);
        if (own && PositionOf(own) >= 0 && !working.contains(own))
            working.append(own);
    }
    if (working.isEmpty())
        return nullptr;
    // An adapter plugs into a host's digital input, never into a port of the
    // digital adapter: on its own port it would name and feed itself.
    if (GetInterfaceType() == ZData::DigitalAdapter &&
        NorvaSensorProfiles::Has(sensorId, NorvaSensorProfiles::DigitalAdapter)) {
        qDebug().noquote() << QStringLiteral(
            "AddSensor: an adapter cannot sit on the digital adapter's port");
        return nullptr;
    }

    QDomDocument document;
    QDomElement datasheet = document.createElement(QStringLiteral("Sensor"));
    document.appendChild(datasheet);
    if (sensorId >= 1) {
        if (!m_datasheets || !m_datasheets->GetSensorDatasheet(sensorId, datasheet)) {
            qDebug().noquote() << QStringLiteral("AddSensor: Could not find datasheet for sensor ") +
                                      QString::number(sensorId);
            return nullptr;
        }
    }

    // A sensor of several inputs takes its partners by position: the next
    // channels, or on the digital adapter the other channel of the pair. A
    // partner that does not exist fails the placement.
    bool inputsRead = false;
    const int first = PositionOf(working.first());
    const int inputs = std::max(
        1, ChannelsTakenBy(first, sensorId,
                           datasheet.attribute(QStringLiteral("NumInputs"), QStringLiteral("1")).toInt(&inputsRead)));
    if (GetInterfaceType() == ZData::DigitalAdapter) {
        if (int(working.size()) < inputs) {
            const int partner = first % 2 == 0 ? first + 1 : first - 1;
            NorvaInterfaceChannel* pair = GetChannel(partner);
            if (!pair || working.contains(pair))
                return nullptr;
            if (partner < first)
                working.prepend(pair);
            else
                working.append(pair);
        }
        if (working.size() < inputs)
            return nullptr;
    } else {
        for (int next = first + 1; working.size() < inputs; ++next) {
            NorvaInterfaceChannel* partner = GetChannel(next);
            if (!partner)
                return nullptr;
            if (!working.contains(partner))
                working.append(partner);
        }
    }
    for (int k = 1; k < working.size(); ++k) {
        if (working[k]->GetChannelType() != NorvaInterfaceChannel::ClassicDigital) {
            qDebug().noquote() << QStringLiteral("AddSensor: channel index ") +
                                      QString::number(working[k]->GetChannelID()) +
                                      QStringLiteral(" is not digital");
            return nullptr;
        }
    }

    // Sensors already on the channels make room.
    for (NorvaInterfaceChannel* channel : QVector<NorvaInterfaceChannel*>(working)) {
        auto* held = dynamic_cast<NorvaSensor*>(channel->GetSensor());
        if (!held)
            continue;
        if (held->GetNumInputs() < 2 || working.size() > 1) {
            if ((held->GetSensorId() == kGroup6SensorId && IsTrellisFamilyType()) || held->QueryUse()) {
                RemoveSensor(channel, true, false, nullptr);
            } else {
                for (NorvaInterfaceChannel* other : m_channels) {
                    if (other->GetSensor() == held)
                        other->ClearSensor();
                }
                held->ClearChannels();
                held->SetInterface(nullptr);
                if (hardware)
                    hardware->RegisterSensor(held);
                RaiseSensorEvent(m_host, &Zuzer::IZuzer::SensorDisconnected, held);
            }
            continue;
        }
        // One channel of a sensor of several inputs: the whole sensor goes.
        for (int i = 0; i < m_channels.size(); ++i) {
            auto* pair = dynamic_cast<NorvaSensor*>(m_channels[i]->GetSensor());
            if (!pair || pair->GetSensorId() != held->GetSensorId() || pair->GetNumInputs() < 2)
                continue;
            if (pair->QueryUse()) {
                RemoveSensor(m_channels[i], false, false, nullptr);
            } else {
                for (NorvaInterfaceChannel* other : m_channels) {
                    if (other->GetSensor() == pair)
                        other->ClearSensor();
                }
                pair->ClearChannels();
                pair->SetInterface(nullptr);
                if (hardware)
                    hardware->RegisterSensor(pair);
                RaiseSensorEvent(m_host, &Zuzer::IZuzer::SensorDisconnected, pair);
            }
            break;
        }
    }

    if (sensorId >= 1 && working.size() == 1 &&
        working.first()->GetChannelType() == NorvaInterfaceChannel::ClassicAnalog && m_datasheets &&
        m_datasheets->IsSensorInGroup(sensorId, kGroup6))
        AdaptForAnalogChannel(datasheet);

    if (!restoring && hardware) {
        if (auto* kept = TakeListedSensor(*hardware, sensorId, false)) {
            AttachSensorToChannels(working, kept, inputs);
            RefreshManager(m_host);
            RaiseSensorEvent(m_host, &Zuzer::IZuzer::SensorAdded, kept);
            RaiseSensorEvent(m_host, &Zuzer::IZuzer::SensorListChanged, kept);
            kept->InitSensorOptions();
            if (kept->IsDetached()) {
                kept->SetDetached(false);
                if (kept->IsReady())
                    RaiseSensorEvent(m_host, &Zuzer::IZuzer::SensorConnected, kept);
            }
            return kept;
        }
    }

    NorvaSensor* sensor = MakeSensor(hardware, datasheet);
    if (!sensor)
        return nullptr;
    AttachSensorToChannels(working, sensor, inputs);
    RefreshManager(m_host);
    NorvaInterfaceChannel* head = working.first();
    if (head->HasPlugDetection() && !head->IsManualChoice() &&
        head->GetChannelType() == NorvaInterfaceChannel::ClassicDigital) {
        for (const auto& measurement : sensor->GetAllMeasurements())
            measurement->SetAvailable(false);
    }
    sensor->InitSensorOptions();
    if (!restoring) {
        sensor->AnnounceSensor();
        RaiseSensorEvent(m_host, &Zuzer::IZuzer::SensorListChanged, sensor);
    }
    ResetPeriods(m_host, sensor);
    return sensor;
}

void NorvaInterface::AttachSensorToChannels(const QVector<NorvaInterfaceChannel*>& channels,
                                            NorvaSensor* sensor, int count)
{
    sensor->SetInterface(this);
    sensor->ClearChannels();
    for (int k = 0; k < count && k < channels.size(); ++k) {
        sensor->AddChannel(channels[k]);
        channels[k]->SetSensor(sensor);
    }
    if (sensor->IsDigitalAdapterSensor() && !channels.isEmpty()) {
        if (INorvaDigitalAdapter* adapter = DigitalAdapter(m_host, true))
            adapter->AddDigitalSensor(sensor, channels.first()->GetChannelID());
    }
}

bool NorvaInterface::ReplaceSensor(Zuzer::IInterfaceChannel* channel, NorvaSensor* replacement, bool keep)
{
    auto* own = dynamic_cast<NorvaInterfaceChannel*>(channel);
    auto* sensor = own && PositionOf(own) >= 0 ? dynamic_cast<NorvaSensor*>(own->GetSensor()) : nullptr;
    if (!sensor || !replacement)
        return false;
    const Zuzer::InterfaceChannelCollection held = sensor->GetChannels();
    sensor->RemoveAllMeasurements(keep);
    for (NorvaInterfaceChannel* candidate : m_channels) {
        if (candidate->GetSensor() == sensor)
            candidate->SetSensor(replacement);
    }
    RaiseSensorEvent(m_host, &Zuzer::IZuzer::SensorRemoved, sensor);
    RaiseSensorEvent(m_host, &Zuzer::IZuzer::SensorListChanged, sensor);
    INorvaInterfaceHost* hardware = m_host;
    if (keep && hardware) {
        sensor->SetDetached(true);
        hardware->AddDetachedSensor(sensor, held);
    } else if (hardware) {
        hardware->DisposeSensor(sensor);
    } else {
        delete sensor;
    }
    return true;
}

bool NorvaInterface::ReadDatasheetFor(int position, int sensorId, QDomDocument& document,
                                      QDomElement& datasheet)
{
    datasheet = document.createElement(QStringLiteral("Sensor"));
    document.appendChild(datasheet);
    if (m_datasheets && m_datasheets->GetSensorDatasheet(sensorId, datasheet))
        return true;
    return ReadSensorDatasheet(position, datasheet);
}

bool NorvaInterface::AcceptsPluggedSensor(int position, int sensorId) const
{
    return NorvaSensorProfiles::IsDeviceId(sensorId) && CanAcceptSensor(position, sensorId);
}

void NorvaInterface::OnAutoDetectSensorAdded(int position, int sensorId, bool& asked, bool create)
{
    NorvaInterfaceChannel* channel = GetChannel(position);
    if (!channel || !AcceptsPluggedSensor(position, sensorId))
        return;
    INorvaInterfaceHost* hardware = m_host;
    auto* current = dynamic_cast<NorvaSensor*>(channel->GetSensor());

    if (!create && hardware) {
        // The same sensor plugged back in keeps its object and data.
        if (current &&
            (current->GetSensorId() == sensorId || (sensorId == kGroup6SensorId && current->IsGroup6()))) {
            current->SetDetached(false);
            current->RefreshMeasurementSet();
            UpdateFactoryCalData(position);
            RaiseSensorEvent(m_host, &Zuzer::IZuzer::SensorConnected, current);
            return;
        }
        // A sensor of the id on another channel moves here.
        NorvaSensor* placed = nullptr;
        NorvaInterface* placedOn = nullptr;
        QVector<Zuzer::IInterface*> interfaces;
        interfaces = hardware->GetInterfaces();
        if (!interfaces.contains(this))
            interfaces.append(this);
        for (Zuzer::IInterface* listed : interfaces) {
            auto* other = dynamic_cast<NorvaInterface*>(listed);
            if (!other)
                continue;
            for (NorvaInterfaceChannel* candidate : other->m_channels) {
                auto* sensor = dynamic_cast<NorvaSensor*>(candidate->GetSensor());
                if (sensor && sensor->GetSensorId() == sensorId) {
                    placed = sensor;
                    placedOn = other;
                    break;
                }
            }
            if (placed)
                break;
        }
        if (placed) {
            placed->SetDetached(false);
            if (placed == current) {
                RaiseSensorEvent(m_host, &Zuzer::IZuzer::SensorConnected, placed);
                return;
            }
            for (NorvaInterfaceChannel* old : placedOn->m_channels) {
                if (old->GetSensor() == placed)
                    old->ClearSensor();
            }
            RaiseSensorEvent(m_host, &Zuzer::IZuzer::SensorRemoved, placed);
            channel->SetSensor(placed);
            placed->ClearChannels();
            placed->AddChannel(channel);
            placed->SetInterface(this);
            placed->RefreshMeasurementSet();
            UpdateFactoryCalData(position);
            RefreshManager(m_host);
            RaiseSensorEvent(m_host, &Zuzer::IZuzer::SensorAdded, placed);
            RaiseSensorEvent(m_host, &Zuzer::IZuzer::SensorConnected, placed);
            RaiseSensorEvent(m_host, &Zuzer::IZuzer::SensorListChanged, placed);
            if (current)
                ReleaseSensor(current, true);
            hardware->RemoveIdleInterfaces();
            return;
        }
        // A sensor of the id the manager keeps on no channel comes back.
        if (current) {
            for (NorvaInterfaceChannel* other : m_channels) {
                if (other->GetSensor() == current)
                    other->ClearSensor();
            }
            ReleaseSensor(current, true);
            current = nullptr;
        }
        if (auto* kept = TakeListedSensor(*hardware, sensorId, true)) {
            if (kept->IsDigitalAdapterSensor())
                DigitalAdapter(m_host, true);
            channel->SetSensor(kept);
            kept->ClearChannels();
            kept->AddChannel(channel);
            kept->SetInterface(this);
            kept->SetDetached(false);
            kept->RefreshMeasurementSet();
            UpdateFactoryCalData(position);
            RefreshManager(m_host);
            RaiseSensorEvent(m_host, &Zuzer::IZuzer::SensorConnected, kept);
            RaiseSensorEvent(m_host, &Zuzer::IZuzer::SensorListChanged, kept);
            return;
        }
    }

    QDomDocument document;
    QDomElement datasheet;
    if (!ReadDatasheetFor(position, sensorId, document, datasheet)) {
        qDebug().noquote() << QStringLiteral("Failed to read datasheet from the sensor (channel=%1, id=%2)\n")
                                  .arg(position)
                                  .arg(sensorId);
        return;
    }
    if (channel->GetChannelType() == NorvaInterfaceChannel::ClassicAnalog && m_datasheets &&
        m_datasheets->IsSensorInGroup(sensorId, kGroup6))
        AdaptForAnalogChannel(datasheet);
    NorvaSensor* sensor = MakeSensor(hardware, datasheet);
    if (!sensor)
        return;
    if (hardware && hardware->IsAskBeforeReplace()) {
        asked = true;
        if (!hardware->QuerySensorReplace(sensor)) {
            delete sensor;
            return;
        }
    }
    // Whatever still held the channel makes room.
    if (auto* held = dynamic_cast<NorvaSensor*>(channel->GetSensor())) {
        for (NorvaInterfaceChannel* other : m_channels) {
            if (other->GetSensor() == held)
                other->ClearSensor();
        }
        ReleaseSensor(held, true);
    }
    sensor->SetInterface(this);
    sensor->RefreshMeasurementSet();
    sensor->AddChannel(channel);
    channel->SetSensor(sensor);
    if (sensor->IsDigitalAdapterSensor()) {
        if (INorvaDigitalAdapter* adapter = DigitalAdapter(m_host, true))
            adapter->AddDigitalSensor(sensor, position);
    }
    UpdateFactoryCalData(position);
    sensor->InitSensorOptions();
    RefreshManager(m_host);
    sensor->AnnounceSensor();
}

void NorvaInterface::OnSensorUnplugged(int position)
{
    NorvaInterfaceChannel* channel = GetChannel(position);
    auto* sensor = channel ? dynamic_cast<NorvaSensor*>(channel->GetSensor()) : nullptr;
    if (!sensor)
        return;
    if (!sensor->QueryUse()) {
        // Something holds the sensor: it stays, waiting to come back.
        sensor->SetDetached(true);
        RaiseSensorEvent(m_host, &Zuzer::IZuzer::SensorDisconnected, sensor);
        return;
    }
    if (sensor->IsDigitalAdapterSensor()) {
        if (INorvaDigitalAdapter* adapter = DigitalAdapter(m_host, false))
            adapter->ClearSensorEntry(sensor);
    }
    for (NorvaInterfaceChannel* other : m_channels) {
        if (other->GetSensor() == sensor)
            other->ClearSensor();
    }
    RefreshManager(m_host);
    sensor->RemoveAllMeasurements(false);
    RaiseSensorEvent(m_host, &Zuzer::IZuzer::SensorRemoved, sensor);
    if (m_host)
        m_host->DisposeSensor(sensor);
    else
        delete sensor;
}

void NorvaInterface::ReleaseSensor(NorvaSensor* sensor, bool clearInterface)
{
    INorvaInterfaceHost* hardware = m_host;
    if (!sensor || !hardware)
        return;
    if (!sensor->QueryUse() || hardware->IsAskBeforeReplace()) {
        if (clearInterface)
            sensor->SetInterface(nullptr);
        sensor->ClearChannels();
        hardware->RegisterSensor(sensor);
        RaiseSensorEvent(m_host, &Zuzer::IZuzer::SensorDisconnected, sensor);
        RaiseSensorEvent(m_host, &Zuzer::IZuzer::SensorListChanged, sensor);
        return;
    }
    const Zuzer::InterfaceChannelCollection held = sensor->GetChannels();
    sensor->RemoveAllMeasurements(true);
    sensor->SetDetached(true);
    hardware->AddDetachedSensor(sensor, held);
    RaiseSensorEvent(m_host, &Zuzer::IZuzer::SensorRemoved, sensor);
}

bool NorvaInterface::UpdateFactoryCalData(int position)
{
    NorvaInterfaceChannel* channel = GetChannel(position);
    auto* sensor = channel ? dynamic_cast<NorvaSensor*>(channel->GetSensor()) : nullptr;
    if (!sensor)
        return false;
    const int count = sensor->CountFactoryCalibrations();
    if (count == 0)
        return true;
    QVector<double> values;
    if (!ReadSensorFactoryCalData(position, count, values)) {
        qDebug().noquote() << QStringLiteral("Failed to read factory calibration data from the sensor\n");
        return false;
    }
    if (!sensor->SetFactoryCalibrations(count, values)) {
        qDebug().noquote() << QStringLiteral("Failed to apply %1 factory calibrations data to sensor %2\n")
                                  .arg(count)
                                  .arg(sensor->GetSensorId());
        return false;
    }
    return true;
}
