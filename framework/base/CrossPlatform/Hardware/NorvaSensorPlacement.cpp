// Where the hardware manager's sensors are, and their moves between those
// places.
#include "Hardware/NorvaSensorPlacement.h"

#include "Datasheets/DatasheetManager.h"
#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/INorvaInterfaceChannel.h"
#include "Hardware/INorvaMeasurement.h"
#include "Hardware/INorvaSensor.h"
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaInterfaceRoster.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensorFactory.h"
#include "HardwareInterfaces/IDigitalSensorRecord.h"
#include "HardwareInterfaces/IMeasurement.h"
#include "HardwareInterfaces/IOutput.h"

#include <QDomElement>

#include <algorithm>
#include <cmath>

namespace {

// The accessory output of the wireless cart.
constexpr int kAccessoryOutputType = 7;
// The two-input digital adapter: it returns to its port when placed again.
constexpr int kTwoInputAdapterId = 1129;
// Any sensor of the Trellis line's first models: 22128 also matches them.
constexpr int kClassicMotionFamilyId = 22128;

// The match runs one way. A wanted 22128 accepts 21001 to 21010 and 21030 to 21035, ends included,
// so 21005 fits and 21011 does not. A wanted 21005 does not accept a sensor whose id is 22128.
bool MatchesTakenId(int wanted, int id)
{
    if (id == wanted)
        return true;
    return wanted == kClassicMotionFamilyId && ((id >= 21001 && id <= 21010) || (id >= 21030 && id <= 21035));
}

// A missing channel counts as free. A port without a sensor object still counts as occupied when
// its channel reports a detected id other than 0 or has custom timers. ReleaseInterface uses this
// to decide whether an adapter sensor is kept.
bool IsOccupied(const Zuzer::IInterfaceChannel* channel)
{
    if (!channel)
        return false;
    if (channel->GetSensor())
        return true;
    const auto* own = dynamic_cast<const INorvaInterfaceChannel*>(channel);
    return own && (own->GetDetectedSensorId() != 0 || !own->GetCustomTimers().isEmpty());
}

// The id that also stands for every sensor of datasheet group 6.
constexpr int kGroup6SensorId = 221;
// The motion sensor: its time offset goes to its digital adapter port too.
constexpr int kMotionSensorId = 21130;
// The second motion sensor of a Granite is read this much later.
constexpr double kSecondGraniteMotionOffset = 0.0241;
constexpr double kMaxTimeOffsetStep = 0.5;

} // namespace

NorvaSensorPlacement::NorvaSensorPlacement(NorvaHardware& hardware) : m_hardware(hardware) {}

NorvaSensorCensus NorvaSensorPlacement::Census() const
{
    return NorvaSensorCensus(*this, m_hardware.m_roster);
}

// ---- the sensors the manager keeps ----

void NorvaSensorPlacement::RegisterSensor(INorvaSensor* sensor)
{
    // A second registration changes nothing and raises no second event, so callers need not check
    // the list first.
    if (!sensor || m_unattachedSensors.contains(sensor))
        return;
    m_unattachedSensors.append(sensor);
    // The lambda copies the pointer instead of referring to this call's locals, and builds the
    // event arguments when it runs, so it still works if it is run after this method has returned.
    // The other events here are raised the same way.
    NorvaPollContext::RaiseOrHold([=] {
        Zuzer::SensorEventArgs args(sensor);
        m_hardware.SensorListChanged.Raise(m_hardware, args);
    });
}

void NorvaSensorPlacement::NoteCreatedSensor(INorvaSensor* sensor)
{
    // The pointer is a second reference beside the sensor's real owner. ForgetSensor resets it
    // when the sensor is destroyed, and ClearSensor33002 deletes what it still points at.
    if (sensor && sensor->GetSensorId() == 33002)
        m_sensor33002 = sensor;
}

void NorvaSensorPlacement::ForgetSensor(INorvaSensor* sensor)
{
    // Called from the sensor's destructor: only its address may be used.
    if (m_sensor33002 == sensor)
        m_sensor33002 = nullptr;
    // The entries are set to null in place rather than removed. ForEachHolder and ReleaseInterface
    // remember an index into this list, and removing an entry would shift the slots of calls still
    // in progress.
    std::replace(m_watchedSensors.begin(), m_watchedSensors.end(), sensor,
                 static_cast<INorvaSensor*>(nullptr));
    m_unattachedSensors.removeAll(sensor);
    m_detachedSensors.remove(sensor);
    m_digitalAdapterPorts.remove(sensor);
    m_deferredSensors.removeAll(sensor);
    m_turnedOffWhilePlaced.remove(sensor);
    m_hardware.m_triggerState.ForgetSensor(sensor);
    // A port of the digital adapter must not keep pointing at a deleted
    // adapter sensor.
    if (INorvaDigitalAdapter* ports = m_hardware.m_roster.ExistingAdapterPorts())
        ports->ClearSensorEntry(sensor);
}

// Same effect on the list as RegisterSensor, null and duplicates included, but SensorListChanged
// is not raised.
void NorvaSensorPlacement::RegisterSensorQuietly(INorvaSensor* sensor)
{
    if (sensor && !m_unattachedSensors.contains(sensor))
        m_unattachedSensors.append(sensor);
}

// The result tells whether the sensor was on the list. PlaceSensor relies on it to know whether to
// put a refused sensor back. The sensor itself is not deleted.
bool NorvaSensorPlacement::RemoveUnattachedSensor(INorvaSensor* sensor)
{
    return sensor && m_unattachedSensors.removeAll(sensor) > 0;
}

void NorvaSensorPlacement::AddDetachedSensor(INorvaSensor* sensor,
                                             const Zuzer::InterfaceChannelCollection& channels)
{
    if (!sensor)
        return;
    // A sensor has one owner: kept aside it is no longer on the list of
    // sensors on no channel.
    m_unattachedSensors.removeAll(sensor);
    // The channels are kept as the place RestoreDetachedSensor tries to attach the sensor to
    // again. An empty collection means there is no such place, and inserting a sensor already kept
    // aside replaces its channels.
    m_detachedSensors.insert(sensor, channels);
}

bool NorvaSensorPlacement::RemoveDetachedSensor(INorvaSensor* sensor)
{
    return m_detachedSensors.remove(sensor) > 0;
}

bool NorvaSensorPlacement::IsDetachedSensor(const INorvaSensor* sensor) const
{
    // The map's keys are pointers to non-const, hence the cast; the sensor is not changed by the
    // lookup.
    return m_detachedSensors.contains(const_cast<INorvaSensor*>(sensor));
}

void NorvaSensorPlacement::QueueDeferredSensor(INorvaSensor* sensor)
{
    if (sensor && !m_deferredSensors.contains(sensor))
        m_deferredSensors.append(sensor);
}

// Takes the first match in list order and hands it to the caller, who must then place, list or
// delete it. With 221 wanted, a group 6 sensor earlier in the list wins over a sensor whose id is
// exactly 221.
INorvaSensor* NorvaSensorPlacement::TakeSensorByIdOrGroup(int sensorId)
{
    for (INorvaSensor* sensor : m_unattachedSensors) {
        const int id = sensor->GetSensorId();
        if (id == sensorId ||
            (sensorId == kGroup6SensorId && DatasheetManager::Instance()->IsSensorInGroup(id, 6))) {
            // Changing the list inside the loop over it is possible because the method returns
            // straight away and the iteration does not go on.
            m_unattachedSensors.removeAll(sensor);
            return sensor;
        }
    }
    return nullptr;
}

// ---- sensors made from their datasheets ----

INorvaSensor* NorvaSensorPlacement::CreateSensorById(int sensorId)
{
    QDomElement datasheet;
    if (!DatasheetManager::Instance()->GetSensorDatasheet(sensorId, datasheet))
        return nullptr;
    return CreateSensorFromDatasheet(datasheet);
}

// The caller owns the result, which is on no list and on no channel yet. If the datasheet cannot
// be loaded, the unique_ptr destroys the half-made sensor and the result is null.
INorvaSensor* NorvaSensorPlacement::CreateSensorFromDatasheet(const QDomElement& datasheet)
{
    std::unique_ptr<INorvaSensor> sensor = NorvaSensorFactory::Create(&m_hardware.GetSensorHost());
    if (!sensor || !sensor->LoadDatasheet(datasheet))
        return nullptr;
    // Noted after loading has succeeded, so that a sensor discarded on failure is not remembered.
    NoteCreatedSensor(sensor.get());
    return sensor.release();
}

Zuzer::ISensor* NorvaSensorPlacement::AddSensorById(int sensorId)
{
    INorvaSensor* sensor = CreateSensorById(sensorId);
    if (!sensor)
        return nullptr;
    // An adapter sensor is given to the adapter before it is registered and announced, so its port
    // entry is already requested when listeners hear of the sensor. The -1 stands in place of a
    // port index.
    if (sensor->IsDigitalAdapterSensor()) {
        if (INorvaDigitalAdapter* adapter = m_hardware.m_roster.AdapterPorts(true))
            adapter->AddDigitalSensor(sensor, -1);
    }
    RegisterSensor(sensor);
    sensor->AnnounceSensor();
    return sensor;
}

Zuzer::ISensor* NorvaSensorPlacement::CreateSensorFromElement(const QDomElement& element)
{
    bool numeric = false;
    // The attribute must be a plain decimal number. A missing or empty one, or text such as "12a",
    // leaves numeric false, and no sensor is made.
    const int sensorId = element.attribute(QStringLiteral("ID")).toInt(&numeric, 10);
    if (!numeric)
        return nullptr;
    INorvaSensor* sensor = CreateSensorById(sensorId);
    if (!sensor)
        return nullptr;
    if (sensor->IsDigitalAdapterSensor()) {
        if (INorvaDigitalAdapter* adapter = m_hardware.m_roster.AdapterPorts(true))
            adapter->AddDigitalSensor(sensor, -1);
    }
    // The datasheet gives the base and the saved element is applied on top. This comes before
    // RegisterSensor and AnnounceSensor so that listeners meet the sensor with its saved state.
    sensor->Load(element);
    RegisterSensor(sensor);
    sensor->AnnounceSensor();
    return sensor;
}

// Gives -1 for a sensor not on the list, which includes those on channels or kept aside. The index
// holds until the list next changes.
int NorvaSensorPlacement::IndexOfSensor(const INorvaSensor* sensor) const
{
    return m_unattachedSensors.indexOf(const_cast<INorvaSensor*>(sensor));
}

// ---- time offsets of a run ----

void NorvaSensorPlacement::AssignSensorTimeOffsets()
{
    // The sensors on channels begin at 0; those that take part in the run
    // are spread over one sample period, at most half a second apart.
    const NorvaSensorCensus census = Census();
    QVector<INorvaSensor*> sensors = census.CollectSensors();
    if (INorvaSensor* timers = census.GetDigitalEventsSensor())
        sensors.append(timers);
    QVector<INorvaSensor*> running;
    for (INorvaSensor* sensor : sensors) {
        if (sensor->GetChannels().isEmpty())
            continue;
        // The reset also reaches sensors that are not ready, so an offset from an earlier run does
        // not stay on a sensor that sits this one out.
        sensor->SetStartTime(0.0);
        if (sensor->IsReady())
            running.append(sensor);
    }
    double step = 0.0;
    if (running.size() >= 2) {
        // The first running sensor's period stands for the whole run. With 0.1 s and four sensors
        // the step is 0.025 s and the offsets are 0, 0.025, 0.05 and 0.075. With fewer than two
        // sensors the step stays 0.
        const double period = running.first()->GetSamplePeriod(true);
        // A period that is no number or not positive spreads nothing.
        if (period > 0.0 && std::isfinite(period))
            step = std::min(kMaxTimeOffsetStep, period / running.size());
    }
    int motionSensors = 0;
    for (int i = 0; i < running.size(); ++i) {
        INorvaSensor* sensor = running[i];
        const double offset = i * step;
        sensor->SetStartTime(offset);
        if (sensor->GetSensorId() != kMotionSensorId)
            continue;
        // Counts the motion sensors of the whole run, not those of one interface. Others do not
        // add to it, though they do advance i and with it the offset.
        ++motionSensors;
        const Zuzer::InterfaceChannelCollection channels = sensor->GetChannels();
        if (channels.isEmpty())
            continue;
        const Zuzer::IInterface* host = sensor->GetInterface();
        // The fixed value replaces i * step, and in this case the adapter port is not given an
        // offset. A first or third motion sensor on a Granite keeps its computed offset and takes
        // the other branch.
        if (host && host->GetInterfaceType() == ZData::Granite && motionSensors == 2) {
            sensor->SetStartTime(kSecondGraniteMotionOffset);
        } else if (INorvaDigitalAdapter* adapter = m_hardware.m_roster.ExistingAdapterPorts()) {
            // A motion sensor reached through an adapter port shifts that
            // port's records too. The adapter is not made here: a run's start
            // does not change the interface list.
            adapter->SetChannelTimeOffset(channels.first(), offset);
        }
    }
}

// Calls handOver for the interfaces that hold the sensor, with the channel entry where each holds
// it. Both the sensor and an interface may disappear during a call, so they are checked again
// before the next one.
void NorvaSensorPlacement::ForEachHolder(
    INorvaSensor* sensor, const std::function<void(INorvaInterface&, Zuzer::IInterfaceChannel*)>& handOver)
{
    const QVector<INorvaInterface*> holders = m_hardware.m_roster.InterfacesHolding(sensor);
    // The sensor's slot is remembered by index, since nested calls may append and move the list's
    // storage. If the first of two holders deletes the sensor, ForgetSensor nulls the slot and the
    // second holder is skipped without the dead pointer being used.
    const int watch = m_watchedSensors.size();
    m_watchedSensors.append(sensor);
    for (INorvaInterface* hardwareInterface : holders) {
        // An interface may delete the sensor (or a handler the interface).
        if (!m_watchedSensors[watch] || !m_hardware.m_roster.IsListed(hardwareInterface))
            continue;
        if (Zuzer::IInterfaceChannel* entry = hardwareInterface->FindChannelEntry(sensor))
            handOver(*hardwareInterface, entry);
    }
    // Drops this call's slot. Nested calls have dropped theirs by then, so the list shrinks back
    // to the length it had on entry.
    m_watchedSensors.resize(watch);
}

void NorvaSensorPlacement::RememberAdapterPort(INorvaSensor* adapterSensor)
{
    INorvaDigitalAdapter* ports = m_hardware.m_roster.ExistingAdapterPorts();
    if (!ports)
        return;
    // The index has to be read before the entry is cleared below, as the port could not be found
    // afterwards. ReturnToDigitalAdapter uses it to give the sensor its old port again.
    const int port = ports->IndexOfSensor(adapterSensor);
    if (port >= 0)
        m_digitalAdapterPorts.insert(adapterSensor, port);
    ports->ClearSensorEntry(adapterSensor);
}

void NorvaSensorPlacement::RaiseMeasurementsRestored(INorvaSensor* sensor)
{
    for (Zuzer::IMeasurement* measurement : sensor->GetMeasurements()) {
        NorvaPollContext::RaiseOrHold([=] {
            Zuzer::MeasurementEventArgs args(measurement);
            m_hardware.MeasurementRestored.Raise(m_hardware, args);
        });
    }
}

void NorvaSensorPlacement::ReturnToDigitalAdapter(INorvaSensor* sensor)
{
    INorvaDigitalAdapter* adapter = m_hardware.m_roster.AdapterPorts(true);
    if (!adapter)
        return;
    const auto remembered = m_digitalAdapterPorts.find(sensor);
    // A remembered port is good for one attempt: it is copied out, then erased, which ends the
    // iterator. If the port does not take the sensor, or none was remembered, the sensor is added
    // with -1 below.
    if (remembered != m_digitalAdapterPorts.end()) {
        const int port = remembered.value();
        m_digitalAdapterPorts.erase(remembered);
        if (adapter->PlaceSensorOnPort(sensor, port))
            return;
    }
    adapter->AddDigitalSensor(sensor, -1);
}

// ---- withdrawing ----

bool NorvaSensorPlacement::WithdrawSensor(Zuzer::ISensor* sensor, bool keep, bool handBack,
                                          Zuzer::IInterfaceChannel* value)
{
    // Three places are tried in turn: the list of sensors on no channel, the channels, and the
    // sensors kept aside. The first that has the sensor decides what happens. handBack and value
    // matter just for a sensor on a channel, where they go to the interface.
    auto* withdrawn = dynamic_cast<INorvaSensor*>(sensor);
    if (!withdrawn)
        return false;
    if (m_unattachedSensors.contains(withdrawn)) {
        if (withdrawn->IsDigitalAdapterSensor())
            withdrawn->SetDetached(true);
        m_unattachedSensors.removeAll(withdrawn);
        withdrawn->RemoveAllMeasurements(keep);
        NorvaPollContext::RaiseOrHold([=] {
            Zuzer::SensorEventArgs args(withdrawn);
            m_hardware.SensorRemoved.Raise(m_hardware, args);
        });
        // A sensor kept from here has no channels to return to, so RestoreDetachedSensor will put
        // it back on the list of sensors on no channel. Otherwise it is deleted, after the event
        // above has been handed over, because that event carries its pointer.
        if (keep)
            AddDetachedSensor(withdrawn, {});
        else
            NorvaPollContext::DeleteWhenRaised(withdrawn);
        return true;
    }
    // The interface takes the sensor off its channels and applies keep itself. An adapter sensor's
    // port is noted first, while the sensor is sure to exist.
    if (m_hardware.m_roster.IsOnChannel(withdrawn)) {
        if (withdrawn->IsDigitalAdapterSensor())
            RememberAdapterPort(withdrawn);
        ForEachHolder(withdrawn, [&](INorvaInterface& holder, Zuzer::IInterfaceChannel* entry) {
            holder.RemoveSensor(entry, keep, handBack, value);
        });
        return true;
    }
    // With keep set, a sensor already kept aside has nothing left to be done to it, and the result
    // is false.
    if (!keep && IsDetachedSensor(withdrawn)) {
        m_detachedSensors.remove(withdrawn);
        NorvaPollContext::DeleteWhenRaised(withdrawn);
        return true;
    }
    return false;
}

bool NorvaSensorPlacement::DetachSensor(Zuzer::ISensor* sensor, bool keep,
                                        Zuzer::IInterfaceChannel* clearedChannel)
{
    return WithdrawSensor(sensor, keep, false, clearedChannel);
}

bool NorvaSensorPlacement::TurnOffSensor(Zuzer::ISensor* sensor, bool keep,
                                         Zuzer::IInterfaceChannel* clearedChannel)
{
    auto* turnedOff = dynamic_cast<INorvaSensor*>(sensor);
    // Done before withdrawing, which may end the sensor. The mark lets PlaceSensor raise
    // SensorConnected when the sensor is placed again, as the counterpart of this
    // SensorDisconnected.
    if (turnedOff && turnedOff->IsReady()) {
        m_turnedOffWhilePlaced.insert(turnedOff);
        NorvaPollContext::RaiseOrHold([=] {
            Zuzer::SensorEventArgs args(turnedOff);
            m_hardware.SensorDisconnected.Raise(m_hardware, args);
        });
    }
    // A sensor on a channel goes back to the list of sensors on no channel,
    // with its measurements.
    return WithdrawSensor(sensor, keep, true, clearedChannel);
}

bool NorvaSensorPlacement::RemoveSensor(Zuzer::ISensor* sensor, bool keep)
{
    auto* removed = dynamic_cast<INorvaSensor*>(sensor);
    if (!removed)
        return false;
    // Unlike WithdrawSensor, this asks the interface to detach the sensor and leaves the list of
    // sensors on no channel alone: a sensor found there gives false.
    if (m_hardware.m_roster.IsOnChannel(removed)) {
        if (removed->IsDigitalAdapterSensor())
            RememberAdapterPort(removed);
        ForEachHolder(removed, [keep](INorvaInterface& holder, Zuzer::IInterfaceChannel* entry) {
            holder.DetachSensor(entry, keep);
        });
        return true;
    }
    if (keep || !IsDetachedSensor(removed))
        return false;
    m_detachedSensors.remove(removed);
    NorvaPollContext::DeleteWhenRaised(removed);
    return true;
}

bool NorvaSensorPlacement::DeleteDetachedSensor(const QUuid& euid)
{
    INorvaSensor* found = nullptr;
    for (auto it = m_detachedSensors.cbegin(); it != m_detachedSensors.cend(); ++it) {
        // The match is copied out of the map and handled after the loop, since removing it inside
        // would invalidate the iterator.
        if (it.key()->GetEUID() == euid) {
            found = it.key();
            break;
        }
    }
    if (!found)
        return false;
    // This adapter may still have a port entry, which is cleared first, and its removal is
    // announced. Other sensors kept aside are deleted without an event from here.
    if (found->GetSensorId() == kTwoInputAdapterId) {
        ReleaseFromDigitalAdapter(found);
        NorvaPollContext::RaiseOrHold([=] {
            Zuzer::SensorEventArgs args(found);
            m_hardware.SensorRemoved.Raise(m_hardware, args);
        });
    }
    m_detachedSensors.remove(found);
    NorvaPollContext::DeleteWhenRaised(found);
    return true;
}

// ---- placing and restoring ----

bool NorvaSensorPlacement::PlaceSensor(Zuzer::ISensor* sensor, Zuzer::IInterface* hardwareInterface,
                                       const Zuzer::InterfaceChannelCollection& channels)
{
    auto* placed = dynamic_cast<INorvaSensor*>(sensor);
    if (!placed)
        return false;
    // The hardware identifies such a sensor on its own channel.
    if (m_hardware.m_roster.IsOnChannel(placed) && placed->IsReady() && placed->IsGroup3()) {
        const INorvaInterface* home = m_hardware.m_roster.FindOwned(placed->GetInterface());
        if (home && home->IsTrellisFamilyType())
            return false;
    }
    auto* target = dynamic_cast<INorvaInterface*>(hardwareInterface);
    // Without a target or channels the result is false, yet the call has an effect: the
    // measurements are announced as restored, and a sensor held by no interface moves to the list
    // of sensors on no channel.
    if (!target || channels.isEmpty()) {
        RaiseMeasurementsRestored(placed);
        // A sensor another interface holds stays that interface's.
        if (!m_unattachedSensors.contains(placed) && !m_hardware.m_roster.IsOnChannel(placed)) {
            m_detachedSensors.remove(placed);
            m_unattachedSensors.append(placed);
        }
        return false;
    }
    // Taken off the list before the interface gets it, so that it does not have two owners. If the
    // interface refuses it and no channel holds it, it goes back on the list, at the end.
    const bool wasUnattached = RemoveUnattachedSensor(placed);
    const bool attached = target->AttachSensor(placed, channels);
    if (!attached && wasUnattached && !m_hardware.m_roster.IsOnChannel(placed))
        m_unattachedSensors.append(placed);
    // Runs even when the channels refused the sensor, so the adapter regains its port entry while
    // it waits on the list.
    if (placed->GetSensorId() == kTwoInputAdapterId)
        ReturnToDigitalAdapter(placed);
    if (!attached)
        return false;
    // On its channels it is its interface's.
    RemoveUnattachedSensor(placed);
    RemoveDetachedSensor(placed);
    NorvaPollContext::RaiseOrHold([=] {
        Zuzer::SensorEventArgs args(placed);
        m_hardware.SensorPlaced.Raise(m_hardware, args);
    });
    // The remove comes first in the condition on purpose: it uses up the mark from TurnOffSensor
    // even if the sensor is not ready, so a later placing does not raise SensorConnected for an
    // old turn-off.
    if (m_turnedOffWhilePlaced.remove(placed) && placed->IsReady()) {
        NorvaPollContext::RaiseOrHold([=] {
            Zuzer::SensorEventArgs args(placed);
            m_hardware.SensorConnected.Raise(m_hardware, args);
        });
    }
    return true;
}

bool NorvaSensorPlacement::RestoreDetachedSensor(Zuzer::ISensor* sensor)
{
    auto* restored = dynamic_cast<INorvaSensor*>(sensor);
    // A sensor that was not kept aside stays where it is: on the list of
    // sensors on no channel, if it was there.
    if (!restored || !IsDetachedSensor(restored))
        return false;
    RemoveUnattachedSensor(restored);
    const bool digital = restored->IsDigitalAdapterSensor();
    if (digital)
        restored->SetDetached(false);
    // Reads the channels and ends the keeping aside in one step. From here until it is attached or
    // listed below, the sensor is in neither collection.
    const Zuzer::InterfaceChannelCollection channels = m_detachedSensors.take(restored);
    INorvaInterface* home = m_hardware.m_roster.FindOwned(restored->GetInterface());
    bool attached = false;
    // Both the old interface and the old channels are needed. A sensor that was on no channel when
    // it was kept has an empty collection here and goes straight to the list.
    if (home && !channels.isEmpty()) {
        attached = home->AttachSensor(restored, channels);
        if (digital)
            ReturnToDigitalAdapter(restored);
    }
    // Without its channels, or refused by them, it waits on the list of
    // sensors on no channel rather than belong to nobody.
    if (!attached && !m_hardware.m_roster.IsOnChannel(restored)) {
        RaiseMeasurementsRestored(restored);
        m_unattachedSensors.append(restored);
    }
    // SensorPlaced is raised, and true returned, also when the sensor ended up on the list instead
    // of its old channels.
    NorvaPollContext::RaiseOrHold([=] {
        Zuzer::SensorEventArgs args(restored);
        m_hardware.SensorPlaced.Raise(m_hardware, args);
    });
    return true;
}

void NorvaSensorPlacement::ReleaseInterface(Zuzer::IInterface* hardwareInterface,
                                            const Zuzer::SensorChannelMap& sensors, bool keep)
{
    // For an interface that is not one of the manager's own this is null. The sensors are still
    // sorted below, but the method then stops before removing anything.
    auto* released = dynamic_cast<INorvaInterface*>(hardwareInterface);
    QVector<INorvaSensor*> adopted;
    for (auto it = sensors.cbegin(); it != sensors.cend(); ++it) {
        auto* sensor = dynamic_cast<INorvaSensor*>(it.key());
        if (!sensor)
            continue;
        // A sensor of another interface is not this release's to keep.
        const QVector<INorvaInterface*> holders = m_hardware.m_roster.InterfacesHolding(sensor);
        if (std::any_of(holders.cbegin(), holders.cend(),
                        [released](const INorvaInterface* holder) { return holder != released; }))
            continue;
        if (sensor->IsPhotogateTimer()) {
            // Detaching may delete the sensor, so its slot is watched as in ForEachHolder. The
            // test for alive must stay in front of the second IsPhotogateTimer call, which would
            // otherwise use a dead pointer.
            const int watch = m_watchedSensors.size();
            m_watchedSensors.append(sensor);
            DetachSensor(sensor, true, nullptr);
            const bool alive = m_watchedSensors[watch] != nullptr;
            m_watchedSensors.resize(watch);
            if (!alive || sensor->IsPhotogateTimer())
                continue;
        } else if (sensor->IsDigitalAdapterSensor()) {
            // An adapter with nothing on its ports is not worth keeping.
            INorvaDigitalAdapter* adapter = m_hardware.m_roster.AdapterPorts(false);
            const Zuzer::InterfaceChannelCollection ports =
                adapter ? adapter->GetAdapterChannels(sensor) : Zuzer::InterfaceChannelCollection();
            // An adapter without ports in use is passed over here and not registered. If a channel
            // of the released interface still holds it, the last loop deletes it.
            if (std::none_of(ports.cbegin(), ports.cend(), IsOccupied))
                continue;
        }
        // A sensor the interface adopts is not registered. It is remembered so that the last loop
        // does not take it for one without an owner.
        if (sensor->IsGroup3() && released && released->AdoptDetectedSensor(sensor)) {
            adopted.append(sensor);
            continue;
        }
        RegisterSensor(sensor);
    }
    if (!released)
        return;

    // Read before the interface is removed from the roster, because the loop below still has to
    // empty these channels.
    const Zuzer::InterfaceChannelCollection channels = released->GetChannels();
    m_hardware.m_roster.RemoveInterface(released, true, keep);
    QVector<INorvaSensor*> cleared;
    for (Zuzer::IInterfaceChannel* listed : channels) {
        auto* channel = dynamic_cast<INorvaInterfaceChannel*>(listed);
        auto* sensor = channel ? dynamic_cast<INorvaSensor*>(channel->GetSensor()) : nullptr;
        if (!sensor)
            continue;
        NorvaPollContext::RaiseOrHold([=] {
            Zuzer::SensorEventArgs args(sensor);
            m_hardware.SensorDisconnected.Raise(m_hardware, args);
        });
        channel->ClearSensor();
        // A sensor on two channels is cleared from both but collected once, so that it cannot be
        // deleted twice.
        if (!cleared.contains(sensor))
            cleared.append(sensor);
    }
    // A sensor the release kept nowhere would belong to nobody: it goes.
    for (INorvaSensor* sensor : cleared) {
        // Deletion needs four negatives: not listed, not kept aside, not adopted, and on no
        // channel of a listed interface. RegisterSensor and the removal above may have given the
        // sensor any of these places.
        if (!m_unattachedSensors.contains(sensor) && !IsDetachedSensor(sensor) && !adopted.contains(sensor) &&
            !m_hardware.m_roster.IsOnChannel(sensor))
            DeleteOwnedSensor(sensor, true);
    }
}

bool NorvaSensorPlacement::AddDigitalAdapterSensor(const Zuzer::IDigitalSensorRecord& record)
{
    INorvaDigitalAdapter* adapter = m_hardware.m_roster.AdapterPorts(false);
    // The record's sensor is asked for after the record is found valid. An invalid record ends in
    // a null sensor and the result false.
    auto* sensor = record.IsValid() ? dynamic_cast<INorvaSensor*>(record.GetSensor()) : nullptr;
    if (!adapter || !sensor)
        return false;
    adapter->ReannounceAdapterSensors(sensor);
    return true;
}

// ---- matching saved sensors to detected ones ----

INorvaSensor* NorvaSensorPlacement::TakeSensorById(int sensorId)
{
    for (INorvaSensor* sensor : m_unattachedSensors) {
        // Here 22128 also takes a sensor such as 21005, while 221 gets no group treatment; that is
        // TakeSensorByIdOrGroup's part. The caller becomes the owner of the result.
        if (MatchesTakenId(sensorId, sensor->GetSensorId())) {
            m_unattachedSensors.removeAll(sensor);
            return sensor;
        }
    }
    return nullptr;
}

// Finds the first sensor on a channel that is not ready and fits the id. The two indexes can be
// passed to FreeChannel as long as the roster and the channels have not changed; when nothing is
// found they are left untouched.
INorvaSensor* NorvaSensorPlacement::FindInactiveChannelSensor(int sensorId, int* interfaceIndex,
                                                              int* channelIndex) const
{
    const QVector<INorvaInterface*>& interfaces = m_hardware.m_roster.GetListed();
    for (int i = 0; i < interfaces.size(); ++i) {
        const INorvaInterface* hardwareInterface = interfaces[i];
        const Zuzer::InterfaceChannelCollection channels = hardwareInterface->GetChannels();
        for (int j = 0; j < channels.size(); ++j) {
            auto* sensor = channels[j] ? dynamic_cast<INorvaSensor*>(channels[j]->GetSensor()) : nullptr;
            if (!sensor || sensor->IsReady())
                continue;
            const int id = sensor->GetSensorId();
            // The group match for 221 holds just on interfaces of the Trellis family; an exact id
            // matches on others too.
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

Zuzer::IInterfaceChannel* NorvaSensorPlacement::FreeChannel(int interfaceIndex, int channelIndex)
{
    const QVector<INorvaInterface*>& interfaces = m_hardware.m_roster.GetListed();
    // An index out of range, such as -1 from a failed search, gives null and clears nothing.
    if (interfaceIndex < 0 || interfaceIndex >= interfaces.size())
        return nullptr;
    const Zuzer::InterfaceChannelCollection channels = interfaces[interfaceIndex]->GetChannels();
    if (channelIndex < 0 || channelIndex >= channels.size())
        return nullptr;
    // The channel lets go of its sensor but the sensor is not deleted here, so the caller must
    // already have it in hand, for instance from FindInactiveChannelSensor.
    if (auto* channel = dynamic_cast<INorvaInterfaceChannel*>(channels[channelIndex]))
        channel->ClearSensor();
    return channels[channelIndex];
}

// ---- digital adapter sensors ----

bool NorvaSensorPlacement::ReleaseFromDigitalAdapter(Zuzer::ISensor* sensor)
{
    auto* adapterSensor = dynamic_cast<INorvaSensor*>(sensor);
    const QVector<INorvaInterface*>& interfaces = m_hardware.m_roster.GetListed();
    const bool adapterListed =
        std::any_of(interfaces.cbegin(), interfaces.cend(), [](const INorvaInterface* hardwareInterface) {
            return hardwareInterface->GetInterfaceType() == ZData::DigitalAdapter;
        });
    INorvaDigitalAdapter* ports = m_hardware.m_roster.ExistingAdapterPorts();
    // Needs an adapter on the interface list as well as a port that holds the sensor. The sensor
    // loses its port entry but is not deleted, and its port is not remembered.
    if (!adapterSensor || !adapterListed || !ports || ports->IndexOfSensor(adapterSensor) < 0)
        return false;
    ports->ClearSensorEntry(adapterSensor);
    return true;
}

// ---- clearing ----

void NorvaSensorPlacement::DeleteUnattachedSensors()
{
    // Starts from the first entry each time instead of iterating, because removing measurements or
    // deleting a sensor may change the list. Taking the entry off in each round makes the loop
    // end.
    while (!m_unattachedSensors.isEmpty()) {
        INorvaSensor* sensor = m_unattachedSensors.first();
        sensor->RemoveAllMeasurements(false);
        m_unattachedSensors.removeAll(sensor);
        m_detachedSensors.remove(sensor);
        NorvaPollContext::RaiseOrHold([=] {
            Zuzer::SensorEventArgs args(sensor);
            m_hardware.SensorRemoved.Raise(m_hardware, args);
        });
        NorvaPollContext::DeleteWhenRaised(sensor);
    }
}

void NorvaSensorPlacement::DeleteDetachedSensorsAndParkedOutputs()
{
    while (!m_detachedSensors.isEmpty()) {
        INorvaSensor* sensor = m_detachedSensors.firstKey();
        // Removed from the map before deletion, since the sensor's destructor leads to
        // ForgetSensor, which edits this same map.
        m_detachedSensors.remove(sensor);
        NorvaPollContext::DeleteWhenRaised(sensor);
    }
    while (!m_parkedOutputs.isEmpty()) {
        Zuzer::IOutput* output = m_parkedOutputs.firstKey();
        m_parkedOutputs.remove(output);
        delete output;
    }
}

void NorvaSensorPlacement::ClearSensor33002()
{
    // Still set only when nothing that owned the sensor deleted it: nobody
    // else will.
    INorvaSensor* orphan = m_sensor33002;
    // Reset before the deletion so that the member does not outlast the sensor. The owners must
    // have been cleared beforehand, or a sensor still in use would be deleted here.
    m_sensor33002 = nullptr;
    NorvaPollContext::DeleteWhenRaised(orphan);
}

// ---- parked accessory outputs ----

bool NorvaSensorPlacement::RemoveOutput(Zuzer::IOutput* output, bool keep)
{
    if (!output || output->GetOutputType() != kAccessoryOutputType)
        return false;
    auto* owner = dynamic_cast<INorvaInterface*>(output->GetInterface());
    Zuzer::IInterfaceChannel* entry = owner ? owner->FindChannelByOutput(output) : nullptr;
    if (!entry)
        return false;
    // The interface lets go of the output first; only then is it parked or
    // deleted, so that nothing reaches a deleted output through its channel.
    const bool removed = owner->RemoveOutput(entry, true);
    // If the channel still has the output, the interface did not let go: the output is neither
    // parked nor deleted, and the result is false.
    if (entry->GetOutput() == output)
        return false;
    // The channel is stored with the output so that RestoreParkedOutput knows where to put it
    // back. While parked, the output belongs to this map.
    if (keep)
        m_parkedOutputs.insert(output, entry);
    else
        delete output;
    return removed;
}

bool NorvaSensorPlacement::DeleteParkedOutput(const QUuid& euid)
{
    for (auto it = m_parkedOutputs.begin(); it != m_parkedOutputs.end(); ++it) {
        if (it.key()->GetEUID() == euid) {
            // Copied before the erase, which invalidates the iterator that leads to the output.
            Zuzer::IOutput* output = it.key();
            m_parkedOutputs.erase(it);
            delete output;
            return true;
        }
    }
    return false;
}

bool NorvaSensorPlacement::RestoreParkedOutput(Zuzer::IOutput* output)
{
    if (!output || output->GetOutputType() != kAccessoryOutputType || !m_parkedOutputs.contains(output))
        return false;
    Zuzer::IInterfaceChannel* entry = m_parkedOutputs.take(output);
    INorvaInterface* owner = entry ? m_hardware.m_roster.FindListed(entry->GetInterface()) : nullptr;
    // With its interface not listed the output is parked again under the same channel, so a later
    // call can still restore it.
    if (!owner) {
        m_parkedOutputs.insert(output, entry);
        return false;
    }
    return owner->SetOutput(output, entry);
}

// ---- deleting the sensors of channels ----

void NorvaSensorPlacement::DeleteChannelSensors(INorvaInterface& hardwareInterface, bool removeMeasurements)
{
    // A sensor on several channels is deleted once, after every channel let
    // go of it.
    QVector<INorvaSensor*> sensors;
    for (Zuzer::IInterfaceChannel* listed : hardwareInterface.GetChannels()) {
        auto* channel = dynamic_cast<INorvaInterfaceChannel*>(listed);
        auto* sensor = channel ? dynamic_cast<INorvaSensor*>(channel->GetSensor()) : nullptr;
        if (!sensor)
            continue;
        // Channels are emptied in a first pass and sensors deleted in a second, so that no channel
        // read in this loop still leads to a deleted sensor.
        channel->ClearSensor();
        if (!sensors.contains(sensor))
            sensors.append(sensor);
    }
    for (INorvaSensor* sensor : sensors)
        DeleteOwnedSensor(sensor, removeMeasurements);
}

void NorvaSensorPlacement::DeleteOwnedSensor(INorvaSensor* sensor, bool removeMeasurements)
{
    // Off every other channel too, so that nothing is left pointing at it.
    for (INorvaInterface* hardwareInterface : m_hardware.m_roster.GetListed()) {
        for (Zuzer::IInterfaceChannel* listed : hardwareInterface->GetChannels()) {
            auto* channel = dynamic_cast<INorvaInterfaceChannel*>(listed);
            if (channel && channel->GetSensor() == sensor)
                channel->ClearSensor();
        }
    }
    // Measurements go while the sensor is whole and before SensorRemoved is raised.
    if (removeMeasurements)
        sensor->RemoveAllMeasurements(false);
    NorvaPollContext::RaiseOrHold([=] {
        Zuzer::SensorEventArgs args(sensor);
        m_hardware.SensorRemoved.Raise(m_hardware, args);
    });
    if (INorvaDigitalAdapter* ports = m_hardware.m_roster.ExistingAdapterPorts())
        ports->ClearSensorEntry(sensor);
    // Last, because the event above carries the pointer. The placement's own lists are not touched
    // here; ForgetSensor clears them when the destructor runs.
    NorvaPollContext::DeleteWhenRaised(sensor);
}
