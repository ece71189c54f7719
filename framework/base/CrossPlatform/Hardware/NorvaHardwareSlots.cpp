// The hardware manager's small operations: queries over the interfaces and
// their channels, the parked accessory outputs, the stored texts and flags,
// and the reserved places of the interface.
#include "Hardware/NorvaHardware.h"

#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/INorvaInterfaceChannel.h"
#include "Hardware/INorvaSensor.h"
#include "Hardware/NorvaMeasurement.h"
#include "HardwareInterfaces/IOutput.h"

#include <QSet>

#include <algorithm>

namespace {

// The accessory output of the wireless cart.
constexpr int kAccessoryOutputType = 7;
// The output kind that marks a special channel; no free channel is looked
// for of that kind.
constexpr int kSpecialOutputType = 5;
// The channel kind of a classic analogue input.
constexpr int kClassicAnalogChannel = 2;

// A function-local static, made on first use and shared by all managers of the process. Until
// SetStoredUuid assigns through the reference, it is the null UUID.
QUuid& StoredUuid()
{
    static QUuid uuid;
    return uuid;
}

// The index is not checked and must be 0 to 2. Like the UUID, the three texts belong to the
// process and not to one manager, and they start empty.
QString& StoredString(int index)
{
    static QString strings[3];
    return strings[index];
}

} // namespace

// ---- reserved places: they exist and do nothing ----

int NorvaHardware::Reserved0()
{
    return 0;
}

QVector<Zuzer::ISensor*> NorvaHardware::GetReservedList39() const
{
    return {};
}

QVector<Zuzer::ISensor*> NorvaHardware::GetReservedList40() const
{
    return {};
}

QVector<Zuzer::ISensor*> NorvaHardware::GetReservedList41() const
{
    return {};
}

void NorvaHardware::Reserved77(int) {}

int NorvaHardware::Reserved90()
{
    return 0;
}

void NorvaHardware::Reserved91(int) {}
void NorvaHardware::Reserved103(int) {}
void NorvaHardware::Reserved104(int) {}
void NorvaHardware::Reserved105(int) {}

// ---- interfaces ----

bool NorvaHardware::ExportSensorsLoggedData(const QVector<Zuzer::ISensor*>& sensors, bool value)
{
    // Remembers the interfaces already asked, since several sensors can share one. With sensors A
    // and B on one interface and C on another, ExportLoggedData is called twice, not three times.
    QVector<Zuzer::IInterface*> exported;
    for (const Zuzer::ISensor* sensor : sensors) {
        Zuzer::IInterface* hardwareInterface = sensor ? sensor->GetInterface() : nullptr;
        if (!hardwareInterface || exported.contains(hardwareInterface))
            continue;
        exported.append(hardwareInterface);
        // The first refusal ends the export: later interfaces are not asked, and those already
        // exported are not undone. With no sensors, or none on an interface, the result is true.
        if (!hardwareInterface->ExportLoggedData(value))
            return false;
    }
    return true;
}

bool NorvaHardware::HasMultipleBluetoothSensors() const
{
    int withDriver = 0;
    for (const INorvaInterface* hardwareInterface : m_interfaces) {
        // The counter comes last in the condition, so it grows only for a wireless sensor type
        // that also has a driver. The search ends at the second one.
        if (ZData::IsWirelessSensorType(hardwareInterface->GetInterfaceType()) &&
            hardwareInterface->GetBLEDriver() && ++withDriver == 2)
            return true;
    }
    return false;
}

// Returns the accessory output of a Rollerkit interface, adding an output channel only if there is
// none. Any other accessory type or interface type gives null. A repeated call finds the existing
// output, names it again and raises OutputAttached again.
Zuzer::IOutput* NorvaHardware::AddAccessoryOutput(int accessoryType, Zuzer::IInterface* hardwareInterface)
{
    if (accessoryType != kAccessoryOutputType || !hardwareInterface ||
        hardwareInterface->GetInterfaceType() != ZData::Rollerkit)
        return nullptr;
    QVector<Zuzer::IOutput*> outputs = hardwareInterface->GetOutputs();
    if (outputs.isEmpty()) {
        if (auto* managed = dynamic_cast<INorvaInterface*>(hardwareInterface)) {
            managed->AddOutputChannel(kAccessoryOutputType);
            // The list fetched before is a separate copy and is still empty, so it has to be
            // fetched again to show the new output.
            outputs = hardwareInterface->GetOutputs();
        }
    }
    // Besides an empty list, the first entry itself may be null. Both cases end without a name
    // being set or an event raised.
    Zuzer::IOutput* output = outputs.isEmpty() ? nullptr : outputs.first();
    if (!output)
        return nullptr;
    output->SetName(GetInterfaceString(QStringLiteral("DeftFanAccessory")));
    Zuzer::OutputChangedEventArgs args(hardwareInterface, true);
    OutputAttached.Raise(*output, args);
    return output;
}

Zuzer::IInterface* NorvaHardware::GetOnBoardInterface(QVector<Zuzer::IInterface*>& list) const
{
    // The caller's list is emptied on every call and stays empty. The interface found is handed
    // back only as the return value, null when none is on board.
    list.clear();
    for (INorvaInterface* hardwareInterface : m_interfaces) {
        if (hardwareInterface->GetInterfaceType() == ZData::OnBoard)
            return hardwareInterface;
    }
    return nullptr;
}

bool NorvaHardware::HasStandardBLEInterface() const
{
    return std::any_of(m_interfaces.cbegin(), m_interfaces.cend(),
                       [](const INorvaInterface* hardwareInterface) {
                           return hardwareInterface->GetInterfaceType() == ZData::WirelessHeartRate;
                       });
}

// ---- parked accessory outputs ----

bool NorvaHardware::RemoveOutput(Zuzer::IOutput* output, bool keep)
{
    if (!output || output->GetOutputType() != kAccessoryOutputType)
        return false;
    // The cast also covers an output on no interface: a null pointer casts to null, and the call
    // ends with false before anything has changed.
    auto* owner = dynamic_cast<INorvaInterface*>(output->GetInterface());
    Zuzer::IInterfaceChannel* entry = owner ? owner->FindChannelByOutput(output) : nullptr;
    if (!entry)
        return false;
    // The interface lets go of the output first; only then is it parked or
    // deleted, so that nothing reaches a deleted output through its channel.
    const bool removed = owner->RemoveOutput(entry, true);
    // The channel itself is asked whether it let go. While it still holds the output, the output
    // is neither parked nor deleted, whatever the interface answered.
    if (entry->GetOutput() == output)
        return false;
    // Parking stores the channel along with the output, so that RestoreParkedOutput can put it
    // back where it was. Without keep the output is deleted here, and the caller's pointer must
    // not be used again.
    if (keep)
        m_parkedOutputs.insert(output, entry);
    else
        delete output;
    // This is the interface's own answer. It does not say whether the output was parked or
    // deleted.
    return removed;
}

bool NorvaHardware::DeleteParkedOutput(const QUuid& euid)
{
    // The parked outputs are keyed by their address, so finding one by EUID means going through
    // them all.
    for (auto it = m_parkedOutputs.begin(); it != m_parkedOutputs.end(); ++it) {
        if (it.key()->GetEUID() == euid) {
            // The pointer is copied out first, because erasing invalidates the iterator. The entry
            // goes before the output is deleted, so the map does not hold a dead key.
            Zuzer::IOutput* output = it.key();
            m_parkedOutputs.erase(it);
            delete output;
            return true;
        }
    }
    return false;
}

bool NorvaHardware::RestoreParkedOutput(Zuzer::IOutput* output)
{
    if (!output || output->GetOutputType() != kAccessoryOutputType || !m_parkedOutputs.contains(output))
        return false;
    // Takes the entry out of the parked list, since the output is about to belong to a channel
    // again.
    Zuzer::IInterfaceChannel* entry = m_parkedOutputs.take(output);
    // The owner has to be on the manager's interface list at this moment; having been there when
    // the output was parked is not enough.
    INorvaInterface* owner = entry ? FindListed(entry->GetInterface()) : nullptr;
    if (!owner) {
        // Put back with the same channel, so the output stays parked and can still be restored or
        // deleted later.
        m_parkedOutputs.insert(output, entry);
        return false;
    }
    return owner->SetOutput(output, entry);
}

// ---- channels ----

Zuzer::InterfaceChannelCollection NorvaHardware::GetChannelsWithSensorId(int sensorId) const
{
    // Collects channels, not sensors: a sensor that occupies two channels contributes both, and
    // two sensors of the same id contribute the channels of each.
    Zuzer::InterfaceChannelCollection channels;
    for (const INorvaInterface* hardwareInterface : m_interfaces) {
        for (Zuzer::IInterfaceChannel* channel : hardwareInterface->GetChannels()) {
            const Zuzer::ISensor* sensor = channel ? channel->GetSensor() : nullptr;
            if (sensor && sensor->GetSensorId() == sensorId)
                channels.append(channel);
        }
    }
    return channels;
}

Zuzer::InterfaceChannelCollection NorvaHardware::GetChannelsOfSensor(Zuzer::ISensor* sensor) const
{
    Zuzer::InterfaceChannelCollection channels;
    if (!sensor)
        return channels;
    // Here the sensor is matched by address and not by id, so another sensor of the same kind does
    // not count. The pointer is only compared, not followed.
    for (const INorvaInterface* hardwareInterface : m_interfaces) {
        for (Zuzer::IInterfaceChannel* channel : hardwareInterface->GetChannels()) {
            if (channel && channel->GetSensor() == sensor)
                channels.append(channel);
        }
    }
    return channels;
}

bool NorvaHardware::HasActiveSpecialChannel() const
{
    for (const INorvaInterface* hardwareInterface : m_interfaces) {
        for (const Zuzer::IInterfaceChannel* channel : hardwareInterface->GetChannels()) {
            // A channel may be null or have no output; both are passed over. An output of the
            // special kind counts only while it is enabled.
            const Zuzer::IOutput* output = channel ? channel->GetOutput() : nullptr;
            if (output && output->GetOutputType() == kSpecialOutputType && output->IsEnabled())
                return true;
        }
    }
    return false;
}

bool NorvaHardware::HasSeveralChannelSensorsOfId(const int* sensorId) const
{
    // The id comes by pointer, and a null pointer is answered with false without looking at the
    // sensors.
    if (!sensorId)
        return false;
    int found = 0;
    for (const Zuzer::ISensor* sensor : GetChannelSensors()) {
        if (sensor->GetSensorId() == *sensorId && ++found == 2)
            return true;
    }
    return false;
}

// ---- sensors ----

void NorvaHardware::RefreshSensorTiming()
{
    // The offsets are assigned before the interfaces are told, so that an interface reading start
    // times in OnSensorsChanged finds the new ones.
    AssignSensorTimeOffsets();
    ForEachListed([](INorvaInterface& hardwareInterface) { hardwareInterface.OnSensorsChanged(); });
}

QList<double> NorvaHardware::GetSensorValueList() const
{
    QList<double> values;
    for (const Zuzer::ISensor* sensor : GetAllSensors()) {
        // Merges the lists of all sensors without repeats: 1, 2 and 2, 5 become 1, 2, 5. Values
        // are compared exactly, so two that differ only by rounding both stay.
        for (double value : sensor->GetAuxiliaryList()) {
            if (!values.contains(value))
                values.append(value);
        }
    }
    // Until here the values stand in the order the sensors were visited. Callers get them in
    // ascending order.
    std::sort(values.begin(), values.end());
    return values;
}

bool NorvaHardware::SetAllSensorPeriods(double seconds)
{
    // The period is passed on unchecked to every sensor of GetAllSensors, including those on no
    // channel that it lists. The result is true whatever the sensors make of the value.
    for (Zuzer::ISensor* sensor : GetAllSensors())
        sensor->SetSamplePeriod(seconds);
    return true;
}

// ---- stored values and flags ----

QUuid NorvaHardware::GetStoredUuid() const
{
    return StoredUuid();
}

void NorvaHardware::SetStoredUuid(const QUuid& uuid)
{
    StoredUuid() = uuid;
}

void NorvaHardware::SetString1(const QString& text)
{
    // This text and the next are handed to static functions of NorvaMeasurement and not kept by
    // the manager. That is why only texts 3 to 5 have getters here.
    NorvaMeasurement::SetNoUnitText(text);
}

void NorvaHardware::SetString2(const QString& text)
{
    NorvaMeasurement::SetSensorSlotNameTemplate(text);
}

void NorvaHardware::SetString3(const QString& text)
{
    // Text 3 lies at index 0, text 4 at 1 and text 5 at 2. Each getter below must use the same
    // index as its setter.
    StoredString(0) = text;
}

void NorvaHardware::SetString4(const QString& text)
{
    StoredString(1) = text;
}

void NorvaHardware::SetString5(const QString& text)
{
    StoredString(2) = text;
}

QString NorvaHardware::GetString3() const
{
    return StoredString(0);
}

QString NorvaHardware::GetString4() const
{
    return StoredString(1);
}

QString NorvaHardware::GetString5() const
{
    return StoredString(2);
}

bool NorvaHardware::AddNamedEntry(const QString& entry)
{
    // The result tells whether the entry was there before: true for a duplicate, which is not
    // stored again, and false for a newly added one.
    if (m_namedEntries.contains(entry))
        return true;
    m_namedEntries.append(entry);
    return false;
}

bool NorvaHardware::RemoveNamedEntry(const QString& entry)
{
    // Taking out one occurrence is enough, because AddNamedEntry stores no entry twice. The result
    // is false when there was none.
    return m_namedEntries.removeOne(entry);
}

bool NorvaHardware::HasNamedEntry(const QString& entry) const
{
    return m_namedEntries.contains(entry);
}

Zuzer::IFrameMode* NorvaHardware::GetTriggerState()
{
    // The object is a member of the manager: the caller must not delete it, and the pointer is
    // good only as long as the manager lives.
    return &m_triggerState;
}

void NorvaHardware::SetNewDataPaused(bool paused)
{
    m_newDataPaused = paused;
}

void NorvaHardware::SetRescanFlags(bool hold, bool discard)
{
    m_rescanHold = hold;
    // Read at the end of a settings load, where true detaches the deferred digital sensors and
    // false asks for a place for them.
    m_discardUnplaced = discard;
}

void NorvaHardware::SetDiscardUnplaced(bool discard)
{
    m_discardUnplaced = discard;
}

void NorvaHardware::ClearRescanFlags()
{
    m_rescanHold = false;
    m_discardUnplaced = false;
}

IDerivativeSettings* NorvaHardware::GetDerivativeSettings()
{
    return &m_derivativeSettings;
}

void NorvaHardware::SetDerivativeSettings(const IDerivativeSettings& settings)
{
    // The three values are copied one by one through the interface, so the object passed in may be
    // of another class and need not outlive the call.
    m_derivativeSettings.SetAlgorithm(settings.GetAlgorithm());
    m_derivativeSettings.SetSpan(settings.GetSpan());
    m_derivativeSettings.SetAdaptive(settings.IsAdaptive());
}

void NorvaHardware::SetInterfaceStringLookup(std::function<QString(const QString&)> lookup)
{
    // Replaces the source of all interface texts, the accessory output's name among them. Passing
    // an empty function goes back to the string tables.
    m_interfaceStrings = std::move(lookup);
}

QString NorvaHardware::GetInterfaceString(const QString& key) const
{
    // A text the string tables lack comes back as its key.
    if (m_interfaceStrings)
        return m_interfaceStrings(key);
    return DatasheetManager::Instance()->GetResourceInfo().GetInterfaceString(key);
}

Zuzer::IInterfaceChannel* NorvaHardware::FindFreeChannelOfKind(int kind) const
{
    // Channel kinds and output kinds share one number here; asking for this one finds nothing,
    // even if such a channel is free.
    if (kind == kSpecialOutputType)
        return nullptr;
    for (const INorvaInterface* hardwareInterface : m_interfaces) {
        for (Zuzer::IInterfaceChannel* listed : hardwareInterface->GetChannels()) {
            auto* channel = dynamic_cast<INorvaInterfaceChannel*>(listed);
            // Free means more than having no sensor: a channel where a sensor id has been detected
            // is taken as well. Disabled channels and Quartz classic channels are not offered
            // either.
            if (!channel || channel->GetSensor() || channel->GetDetectedSensorId() != 0 ||
                channel->GetChannelType() != kind || !channel->IsEnabled() ||
                channel->IsQuartzClassicChannel())
                continue;
            // For classic analogue inputs alone, channels with a high id are passed over too.
            if (kind == kClassicAnalogChannel && channel->IsHighChannelId())
                continue;
            // The first match wins, so the order of the interfaces, and of the channels within
            // each, decides which free channel is offered.
            return channel;
        }
    }
    return nullptr;
}

void NorvaHardware::ApplyChannelValue(Zuzer::IInterface* hardwareInterface, qint64 value)
{
    // An interface that is not on the manager's list is ignored, as is a null one that the list
    // does not hold.
    const INorvaInterface* listed = FindListed(hardwareInterface);
    if (!listed)
        return;
    for (Zuzer::IInterfaceChannel* candidate : listed->GetChannels()) {
        auto* channel = dynamic_cast<INorvaInterfaceChannel*>(candidate);
        // Only a ready channel with a value other than exactly 0 gets the attachment, so a channel
        // reading 0.0 is left out.
        if (channel && channel->IsReady() && channel->GetValue() != 0.0)
            channel->AddAttachment(value);
    }
}

Zuzer::IInterfaceChannel* NorvaHardware::FindChannelById(int channelId) const
{
    // Id 0 is not searched for: the answer is null even if some channel carries that id.
    if (channelId == 0)
        return nullptr;
    for (const INorvaInterface* hardwareInterface : m_interfaces) {
        for (Zuzer::IInterfaceChannel* channel : hardwareInterface->GetChannels()) {
            // The first channel with the id is returned, in the order of the interface list.
            if (channel && channel->GetChannelID() == channelId)
                return channel;
        }
    }
    return nullptr;
}

// ---- serial detection, the device list and scanning ----
// These belong to the layers that find serial devices and scan the radios.
// Until they are part of the manager, each answers as a computer without such
// devices would: nothing found, nothing changed.

void NorvaHardware::CheckForSerialDevices() {}

bool NorvaHardware::IsNameInUse(const QString&) const
{
    return false;
}

void NorvaHardware::GetAvailableDevices(Zuzer::IInterface*, QVector<Zuzer::DeviceEntry>&) {}

bool NorvaHardware::StartWirelessScan()
{
    return false;
}

bool NorvaHardware::StopWirelessScan()
{
    return false;
}

bool NorvaHardware::ConnectClassicBluetoothDevices()
{
    return false;
}

bool NorvaHardware::DisconnectAllUsbDevices()
{
    return false;
}

bool NorvaHardware::ConnectAndHarvestQuery(Zuzer::IInterface*, bool, bool* asked)
{
    // A device without logged data connects without a question.
    if (asked)
        *asked = false;
    return true;
}
