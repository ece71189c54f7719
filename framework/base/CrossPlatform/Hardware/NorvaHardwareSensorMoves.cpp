// The hardware manager's sensor moves: sensors withdrawn from wherever they
// are, turned off, kept aside and restored, placed on channels, an interface
// released with its sensors kept, the digital adapter's sensors, and the
// matching of saved sensors to detected ones.
#include "Hardware/NorvaHardware.h"

#include "Datasheets/DatasheetManager.h"
#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/INorvaInterfaceChannel.h"
#include "Hardware/INorvaSensor.h"
#include "HardwareInterfaces/IDigitalSensorRecord.h"
#include "HardwareInterfaces/IMeasurement.h"

#include <QDomElement>

#include <algorithm>

namespace {

// The two-input digital adapter: it returns to its port when placed again.
constexpr int kTwoInputAdapterId = 1129;
// Any sensor of the Trellis line's first models: 22128 also matches them.
constexpr int kClassicMotionFamilyId = 22128;
// FindInactiveChannelSensor treats this id as a request for any sensor of datasheet group 6,
// provided it sits on a Trellis family interface.
constexpr int kGroup6SensorId = 221;
// The photogates whose gate spacing the adapter knows.
constexpr int kPhotogateIds[] = {266, 2055};
// GetPhotogateSpacing reports this value when the calibration read leaves it unchanged.
constexpr double kDefaultPhotogateSpacing = 0.015;

bool MatchesTakenId(int wanted, int id)
{
    if (id == wanted)
        return true;
    // Both ranges include their ends: with 22128 wanted, 21010 and 21030 match but 21020 does not.
    // It works one way only, so wanting 21005 does not match 22128.
    return wanted == kClassicMotionFamilyId && ((id >= 21001 && id <= 21010) || (id >= 21030 && id <= 21035));
}

bool IsOccupied(const Zuzer::IInterfaceChannel* channel)
{
    if (!channel)
        return false;
    // A channel counts as occupied with a sensor on it, with a detected sensor id other than 0, or
    // with custom timers. ReleaseInterface uses this to decide whether an adapter is worth
    // keeping.
    if (channel->GetSensor())
        return true;
    const auto* own = dynamic_cast<const INorvaInterfaceChannel*>(channel);
    return own && (own->GetDetectedSensorId() != 0 || !own->GetCustomTimers().isEmpty());
}

} // namespace

void NorvaHardware::ForEachHolder(
    INorvaSensor* sensor, const std::function<void(INorvaInterface&, Zuzer::IInterfaceChannel*)>& handOver)
{
    const QVector<INorvaInterface*> holders = InterfacesHolding(sensor);
    // The watch list works as a stack. The index stays good when nested calls append to it and
    // grow the vector, where a pointer or iterator might not. An entry that has become null means
    // the sensor is gone.
    const int watch = m_watchedSensors.size();
    m_watchedSensors.append(sensor);
    for (INorvaInterface* hardwareInterface : holders) {
        // An interface may delete the sensor (or a handler the interface).
        if (!m_watchedSensors[watch] || !IsListed(hardwareInterface))
            continue;
        // The entry is looked up again for each holder, because handing over an earlier one may
        // already have taken the sensor off this one.
        if (Zuzer::IInterfaceChannel* entry = hardwareInterface->FindChannelEntry(sensor))
            handOver(*hardwareInterface, entry);
    }
    // Shrinking to the old size removes this call's entry and restores the list for the caller
    // outside.
    m_watchedSensors.resize(watch);
}

void NorvaHardware::RememberAdapterPort(INorvaSensor* adapterSensor)
{
    INorvaDigitalAdapter* ports = ExistingAdapterPorts();
    if (!ports)
        return;
    // The port has to be read before ClearSensorEntry below, which removes the sensor from the
    // adapter. A negative index means it was on no port, and then nothing is remembered.
    const int port = ports->IndexOfSensor(adapterSensor);
    if (port >= 0)
        m_digitalAdapterPorts.insert(adapterSensor, port);
    ports->ClearSensorEntry(adapterSensor);
}

void NorvaHardware::RaiseMeasurementsRestored(INorvaSensor* sensor)
{
    for (Zuzer::IMeasurement* measurement : sensor->GetMeasurements()) {
        Zuzer::MeasurementEventArgs args(measurement);
        MeasurementRestored.Raise(*this, args);
    }
}

void NorvaHardware::ReturnToDigitalAdapter(INorvaSensor* sensor)
{
    // This makes the adapter if there is none and puts it on the interface list.
    INorvaDigitalAdapter* adapter = AdapterPorts(true);
    if (!adapter)
        return;
    const auto remembered = m_digitalAdapterPorts.find(sensor);
    if (remembered != m_digitalAdapterPorts.end()) {
        // The port is copied out before the erase, which invalidates the iterator. A remembered
        // port is used once: if port 1 refuses the sensor, it is added with -1 instead and 1 is
        // forgotten.
        const int port = remembered.value();
        m_digitalAdapterPorts.erase(remembered);
        if (adapter->PlaceSensorOnPort(sensor, port))
            return;
    }
    adapter->AddDigitalSensor(sensor, -1);
}

// ---- withdrawing ----

bool NorvaHardware::WithdrawSensor(Zuzer::ISensor* sensor, bool keep, bool handBack,
                                   Zuzer::IInterfaceChannel* value)
{
    auto* withdrawn = dynamic_cast<INorvaSensor*>(sensor);
    if (!withdrawn)
        return false;
    // The three places are tried in order: the unattached list, the channels of listed interfaces,
    // then the detached sensors. The first that has the sensor settles the result.
    if (m_unattachedSensors.contains(withdrawn)) {
        if (withdrawn->IsDigitalAdapterSensor())
            withdrawn->SetDetached(true);
        m_unattachedSensors.removeAll(withdrawn);
        withdrawn->RemoveAllMeasurements(keep);
        Zuzer::SensorEventArgs args(withdrawn);
        SensorRemoved.Raise(*this, args);
        // A kept sensor is stored with no channels, so RestoreDetachedSensor will later put it on
        // the unattached list rather than on a channel. Without keep it is deleted here, after the
        // SensorRemoved handlers have run.
        if (keep)
            AddDetachedSensor(withdrawn, {});
        else
            delete withdrawn;
        return true;
    }
    if (IsOnChannel(withdrawn)) {
        // The port must be noted while the sensor still exists and sits on the adapter. The
        // holders may delete it in the next step, so the pointer is not used after that.
        if (withdrawn->IsDigitalAdapterSensor())
            RememberAdapterPort(withdrawn);
        ForEachHolder(withdrawn, [&](INorvaInterface& holder, Zuzer::IInterfaceChannel* entry) {
            holder.RemoveSensor(entry, keep, handBack, value);
        });
        return true;
    }
    // A detached sensor that is to be kept is already where it belongs, so that call changes
    // nothing and returns false.
    if (!keep && IsDetachedSensor(withdrawn)) {
        m_detachedSensors.remove(withdrawn);
        delete withdrawn;
        return true;
    }
    return false;
}

bool NorvaHardware::DetachSensor(Zuzer::ISensor* sensor, bool keep, Zuzer::IInterfaceChannel* clearedChannel)
{
    return WithdrawSensor(sensor, keep, false, clearedChannel);
}

bool NorvaHardware::TurnOffSensor(Zuzer::ISensor* sensor, bool keep, Zuzer::IInterfaceChannel* clearedChannel)
{
    auto* turnedOff = dynamic_cast<INorvaSensor*>(sensor);
    if (turnedOff && turnedOff->IsReady()) {
        // PlaceSensor looks in this set to raise the matching SensorConnected when the sensor is
        // placed again. The disconnect event goes out before the withdrawal, which may delete the
        // sensor.
        m_turnedOffWhilePlaced.insert(turnedOff);
        Zuzer::SensorEventArgs args(turnedOff);
        SensorDisconnected.Raise(*this, args);
    }
    // A sensor on a channel goes back to the list of sensors on no channel,
    // with its measurements.
    return WithdrawSensor(sensor, keep, true, clearedChannel);
}

bool NorvaHardware::RemoveSensor(Zuzer::ISensor* sensor, bool keep)
{
    auto* removed = dynamic_cast<INorvaSensor*>(sensor);
    if (!removed)
        return false;
    if (IsOnChannel(removed)) {
        if (removed->IsDigitalAdapterSensor())
            RememberAdapterPort(removed);
        // The holders are asked to detach the sensor, not to remove it as in WithdrawSensor.
        ForEachHolder(removed, [keep](INorvaInterface& holder, Zuzer::IInterfaceChannel* entry) {
            holder.DetachSensor(entry, keep);
        });
        return true;
    }
    // A sensor on no channel is deleted only if it was kept aside and keep is false. One on the
    // unattached list is left there and the result is false.
    if (keep || !IsDetachedSensor(removed))
        return false;
    m_detachedSensors.remove(removed);
    delete removed;
    return true;
}

bool NorvaHardware::DeleteDetachedSensor(const QUuid& euid)
{
    INorvaSensor* found = nullptr;
    // The loop only finds the sensor; the removal waits until after it, so the map is not changed
    // while it is being walked.
    for (auto it = m_detachedSensors.cbegin(); it != m_detachedSensors.cend(); ++it) {
        if (it.key()->GetEUID() == euid) {
            found = it.key();
            break;
        }
    }
    if (!found)
        return false;
    if (found->GetSensorId() == kTwoInputAdapterId) {
        // The adapter must drop its entry before the sensor is deleted below, or it would go on
        // pointing at it.
        ReleaseFromDigitalAdapter(found);
        Zuzer::SensorEventArgs args(found);
        SensorRemoved.Raise(*this, args);
    }
    m_detachedSensors.remove(found);
    delete found;
    return true;
}

// ---- placing and restoring ----

bool NorvaHardware::PlaceSensor(Zuzer::ISensor* sensor, Zuzer::IInterface* hardwareInterface,
                                const Zuzer::InterfaceChannelCollection& channels)
{
    auto* placed = dynamic_cast<INorvaSensor*>(sensor);
    if (!placed)
        return false;
    // The hardware identifies such a sensor on its own channel.
    if (IsOnChannel(placed) && placed->IsReady() && placed->IsGroup3()) {
        // FindOwned also searches the retired interfaces. If the home is of the Trellis family,
        // the move is refused before any list is touched.
        const INorvaInterface* home = FindOwned(placed->GetInterface());
        if (home && home->IsTrellisFamilyType())
            return false;
    }
    auto* target = dynamic_cast<INorvaInterface*>(hardwareInterface);
    // With no target or no channels the sensor is moved to the unattached list, unless a listed
    // interface holds it. The false returned here means it is on no new channel, not that nothing
    // changed.
    if (!target || channels.isEmpty()) {
        RaiseMeasurementsRestored(placed);
        // A sensor another interface holds stays that interface's.
        if (!m_unattachedSensors.contains(placed) && !IsOnChannel(placed)) {
            m_detachedSensors.remove(placed);
            m_unattachedSensors.append(placed);
        }
        return false;
    }
    const bool wasUnattached = RemoveUnattachedSensor(placed);
    const bool attached = target->AttachSensor(placed, channels);
    // A refused sensor goes back to the list it came from, unless some channel holds it after all.
    if (!attached && wasUnattached && !IsOnChannel(placed))
        m_unattachedSensors.append(placed);
    // This runs whether or not the target took the sensor, so the two-input adapter gets its port
    // back even when the call then returns false.
    if (placed->GetSensorId() == kTwoInputAdapterId)
        ReturnToDigitalAdapter(placed);
    if (!attached)
        return false;
    // On its channels it is its interface's.
    RemoveUnattachedSensor(placed);
    RemoveDetachedSensor(placed);
    Zuzer::SensorEventArgs args(placed);
    SensorPlaced.Raise(*this, args);
    // The mark is removed in either case, but SensorConnected is raised only for a sensor that is
    // ready.
    if (m_turnedOffWhilePlaced.remove(placed) && placed->IsReady())
        SensorConnected.Raise(*this, args);
    return true;
}

bool NorvaHardware::RestoreDetachedSensor(Zuzer::ISensor* sensor)
{
    auto* restored = dynamic_cast<INorvaSensor*>(sensor);
    // A sensor that was not kept aside stays where it is: on the list of
    // sensors on no channel, if it was there.
    if (!restored || !IsDetachedSensor(restored))
        return false;
    RemoveUnattachedSensor(restored);
    const bool digital = restored->IsDigitalAdapterSensor();
    // This undoes the detached mark that WithdrawSensor sets on a digital adapter sensor.
    if (digital)
        restored->SetDetached(false);
    // Taking the entry both reads the saved channels and ends the sensor's time as a detached one,
    // so from here it needs a new place.
    const Zuzer::InterfaceChannelCollection channels = m_detachedSensors.take(restored);
    INorvaInterface* home = FindOwned(restored->GetInterface());
    bool attached = false;
    if (home && !channels.isEmpty()) {
        attached = home->AttachSensor(restored, channels);
        if (digital)
            ReturnToDigitalAdapter(restored);
    }
    // Without its channels, or refused by them, it waits on the list of
    // sensors on no channel rather than belong to nobody.
    if (!attached && !IsOnChannel(restored)) {
        RaiseMeasurementsRestored(restored);
        m_unattachedSensors.append(restored);
    }
    // The event and the true result follow even when the sensor ended on the unattached list: it
    // is restored, though not necessarily on a channel.
    Zuzer::SensorEventArgs args(restored);
    SensorPlaced.Raise(*this, args);
    return true;
}

void NorvaHardware::ReleaseInterface(Zuzer::IInterface* hardwareInterface,
                                     const Zuzer::SensorChannelMap& sensors, bool keep)
{
    auto* released = dynamic_cast<INorvaInterface*>(hardwareInterface);
    QVector<INorvaSensor*> adopted;
    for (auto it = sensors.cbegin(); it != sensors.cend(); ++it) {
        auto* sensor = dynamic_cast<INorvaSensor*>(it.key());
        if (!sensor)
            continue;
        // A sensor of another interface is not this release's to keep.
        const QVector<INorvaInterface*> holders = InterfacesHolding(sensor);
        // For a sensor that no listed interface holds, the list is empty and any_of gives false,
        // so it goes on to be kept.
        if (std::any_of(holders.cbegin(), holders.cend(),
                        [released](const INorvaInterface* holder) { return holder != released; }))
            continue;
        if (sensor->IsPhotogateTimer()) {
            // DetachSensor may delete the sensor, so it is watched by index and looked at again
            // only if its entry is not null. One that is still a photogate timer afterwards is not
            // kept here.
            const int watch = m_watchedSensors.size();
            m_watchedSensors.append(sensor);
            DetachSensor(sensor, true, nullptr);
            const bool alive = m_watchedSensors[watch] != nullptr;
            m_watchedSensors.resize(watch);
            if (!alive || sensor->IsPhotogateTimer())
                continue;
        } else if (sensor->IsDigitalAdapterSensor()) {
            // An adapter with nothing on its ports is not worth keeping.
            INorvaDigitalAdapter* adapter = AdapterPorts(false);
            const Zuzer::InterfaceChannelCollection ports =
                adapter ? adapter->GetAdapterChannels(sensor) : Zuzer::InterfaceChannelCollection();
            // With no adapter the list is empty and none_of is true, so the sensor is skipped as
            // well.
            if (std::none_of(ports.cbegin(), ports.cend(), IsOccupied))
                continue;
        }
        if (sensor->IsGroup3() && released && released->AdoptDetectedSensor(sensor)) {
            adopted.append(sensor);
            continue;
        }
        RegisterSensor(sensor);
    }
    if (!released)
        return;

    // The channels are collected before RemoveInterface disconnects the interface, and the loop
    // below then clears them.
    const Zuzer::InterfaceChannelCollection channels = released->GetChannels();
    RemoveInterface(released, true, keep);
    QVector<INorvaSensor*> cleared;
    for (Zuzer::IInterfaceChannel* listed : channels) {
        auto* channel = dynamic_cast<INorvaInterfaceChannel*>(listed);
        auto* sensor = channel ? dynamic_cast<INorvaSensor*>(channel->GetSensor()) : nullptr;
        if (!sensor)
            continue;
        Zuzer::SensorEventArgs args(sensor);
        SensorDisconnected.Raise(*this, args);
        channel->ClearSensor();
        // A sensor on two channels is met twice by this loop but must be listed once. Otherwise
        // the loop below could use it again after deleting it.
        if (!cleared.contains(sensor))
            cleared.append(sensor);
    }
    // A sensor the release kept nowhere would belong to nobody: it goes.
    for (INorvaSensor* sensor : cleared) {
        // A sensor survives if it is unattached, detached, adopted by the interface or on a listed
        // interface's channel. The removed interface no longer counts as such a holder.
        if (!m_unattachedSensors.contains(sensor) && !IsDetachedSensor(sensor) && !adopted.contains(sensor) &&
            !IsOnChannel(sensor))
            DeleteOwnedSensor(sensor, true);
    }
}

bool NorvaHardware::AddDigitalAdapterSensor(const Zuzer::IDigitalSensorRecord& record)
{
    // The adapter is made if needed but not listed, even when the record then turns out to be
    // unusable.
    INorvaDigitalAdapter* adapter = AdapterPorts(false);
    auto* sensor = record.IsValid() ? dynamic_cast<INorvaSensor*>(record.GetSensor()) : nullptr;
    if (!adapter || !sensor)
        return false;
    adapter->ReannounceAdapterSensors(sensor);
    return true;
}

// ---- matching saved sensors to detected ones ----

INorvaSensor* NorvaHardware::TakeSensorById(int sensorId)
{
    for (INorvaSensor* sensor : m_unattachedSensors) {
        if (MatchesTakenId(sensorId, sensor->GetSensorId())) {
            // Removing from the list being walked is acceptable only because the function returns
            // at once. The sensor is then on no list, so the caller has to give it a new place.
            m_unattachedSensors.removeAll(sensor);
            return sensor;
        }
    }
    return nullptr;
}

INorvaSensor* NorvaHardware::FindInactiveChannelSensor(int sensorId, int* interfaceIndex,
                                                       int* channelIndex) const
{
    // The two indexes are positions in the current lists and suit FreeChannel only while those
    // lists stay unchanged. They are left untouched when nothing is found.
    for (int i = 0; i < m_interfaces.size(); ++i) {
        const INorvaInterface* hardwareInterface = m_interfaces[i];
        const Zuzer::InterfaceChannelCollection channels = hardwareInterface->GetChannels();
        for (int j = 0; j < channels.size(); ++j) {
            auto* sensor = channels[j] ? dynamic_cast<INorvaSensor*>(channels[j]->GetSensor()) : nullptr;
            if (!sensor || sensor->IsReady())
                continue;
            const int id = sensor->GetSensorId();
            // An exact id matches on any interface. A request for 221 also accepts other ids, as
            // long as the datasheets put them in group 6 and the interface is of the Trellis
            // family.
            const bool matches = id == sensorId || (sensorId == kGroup6SensorId &&
                                                    DatasheetManager::Instance()->IsSensorInGroup(id, 6) &&
                                                    hardwareInterface->IsTrellisFamilyType());
            if (!matches)
                continue;
            if (interfaceIndex)
                *interfaceIndex = i;
            if (channelIndex)
                *channelIndex = j;
            return sensor;
        }
    }
    return nullptr;
}

Zuzer::IInterfaceChannel* NorvaHardware::FreeChannel(int interfaceIndex, int channelIndex)
{
    // Indexes out of range give null, so a negative index from a failed search does no harm here.
    if (interfaceIndex < 0 || interfaceIndex >= m_interfaces.size())
        return nullptr;
    const Zuzer::InterfaceChannelCollection channels = m_interfaces[interfaceIndex]->GetChannels();
    if (channelIndex < 0 || channelIndex >= channels.size())
        return nullptr;
    if (auto* channel = dynamic_cast<INorvaInterfaceChannel*>(channels[channelIndex]))
        channel->ClearSensor();
    return channels[channelIndex];
}

// ---- digital adapter sensors ----

bool NorvaHardware::ReleaseFromDigitalAdapter(Zuzer::ISensor* sensor)
{
    auto* adapterSensor = dynamic_cast<INorvaSensor*>(sensor);
    const bool adapterListed =
        std::any_of(m_interfaces.cbegin(), m_interfaces.cend(), [](const INorvaInterface* hardwareInterface) {
            return hardwareInterface->GetInterfaceType() == ZData::DigitalAdapter;
        });
    INorvaDigitalAdapter* ports = ExistingAdapterPorts();
    // The adapter has to be listed, not merely made, and the sensor must be on one of its ports;
    // otherwise nothing is cleared.
    if (!adapterSensor || !adapterListed || !ports || ports->IndexOfSensor(adapterSensor) < 0)
        return false;
    ports->ClearSensorEntry(adapterSensor);
    return true;
}

bool NorvaHardware::GetPhotogateSpacing(const Zuzer::InterfaceChannelCollection& channels, int datasheetId,
                                        int measurementId, double* spacing)
{
    // True: the spacing was left as it was.
    INorvaDigitalAdapter* ports = ExistingAdapterPorts();
    if (channels.size() < 2 || !ports)
        return true;
    int firstOffset = -1;
    int secondOffset = -1;
    INorvaSensor* photogate = ports->FindSensorForChannel(channels[0], &firstOffset);
    INorvaSensor* second = ports->FindSensorForChannel(channels[1], &secondOffset);
    // The channels must be the first and second of a photogate, in that order. Offsets 0 and 1
    // pass, while a swapped pair giving 1 and 0 leaves the spacing as it was.
    if (!photogate || !second || firstOffset != 0 || secondOffset != 1 ||
        std::find(std::begin(kPhotogateIds), std::end(kPhotogateIds), photogate->GetSensorId()) ==
            std::end(kPhotogateIds))
        return true;
    QDomElement datasheet;
    if (!DatasheetManager::Instance()->GetSensorDatasheet(datasheetId, datasheet))
        return true;
    for (QDomElement measurement = datasheet.firstChildElement(QStringLiteral("Measurement"));
         !measurement.isNull(); measurement = measurement.nextSiblingElement(QStringLiteral("Measurement"))) {
        bool numeric = false;
        const int id = measurement.attribute(QStringLiteral("ID")).toInt(&numeric, 10);
        // A missing IsPhotogateSpacing attribute converts to 0, so only a measurement that sets it
        // to another number can match.
        if (!numeric || id != measurementId ||
            measurement.attribute(QStringLiteral("IsPhotogateSpacing")).toInt(nullptr, 10) == 0)
            continue;
        double found = kDefaultPhotogateSpacing;
        ports->ReadDeftGateCal(photogate, &found);
        if (spacing)
            *spacing = found;
        // False means a spacing was determined, even if the caller passed a null pointer and did
        // not receive it.
        return false;
    }
    return true;
}

Zuzer::InterfaceChannelCollection NorvaHardware::GetChannelsWithCustomTimer(Zuzer::ICustomTimer* timer) const
{
    Zuzer::InterfaceChannelCollection channels;
    if (!timer)
        return channels;
    for (const INorvaInterface* hardwareInterface : m_interfaces) {
        for (Zuzer::IInterfaceChannel* listed : hardwareInterface->GetChannels()) {
            const auto* channel = dynamic_cast<const INorvaInterfaceChannel*>(listed);
            if (!channel)
                continue;
            const QVector<Zuzer::ICustomTimer*> timers = channel->GetCustomTimers();
            // The channel is added once for each time the timer appears on it: a timer listed
            // twice on one channel returns that channel twice.
            for (int n = int(timers.count(timer)); n > 0; --n)
                channels.append(listed);
        }
    }
    return channels;
}
