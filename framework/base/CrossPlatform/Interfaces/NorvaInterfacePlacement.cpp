// Putting sensors on the interface's channels and taking them off: by hand
// (AddSensor), by the device's plug detection, and from a saved document.
#include "Datasheets/DatasheetManager.h"
#include "Foundation/ZXmlHelpers.h"
#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/Zuzer/IZuzer.h"
#include "Interfaces/NorvaInterface.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>

namespace {

// AddSensor does not place a sensor of this datasheet group. It notes the id on the first channel
// given and returns null, so a null result there does not mean that nothing was recorded.
constexpr int kGroupDetectedOnly = 7;
constexpr int kGroup6 = 6;
// A plug report with this id matches a group-6 sensor already on the channel even when that
// sensor's own id differs.
constexpr int kGroup6SensorId = 221;

// The event is passed as a pointer to member, so one helper can raise whichever manager event the
// caller names. With no manager or a null sensor it does nothing, which spares the callers a check
// before each call.
void RaiseSensorEvent(ZEvent<Zuzer::IZuzer&, Zuzer::SensorEventArgs&> Zuzer::IZuzer::*event,
                      Zuzer::ISensor* sensor)
{
    NorvaHardware* hardware = NorvaHardware::Instance();
    if (!hardware || !sensor)
        return;
    Zuzer::SensorEventArgs args(sensor);
    (hardware->*event).Raise(*hardware, args);
}

// Called once the links between sensors and channels have changed, so that the manager works out
// its timing from the new set. Without a manager it does nothing.
void RefreshManager()
{
    if (NorvaHardware* hardware = NorvaHardware::Instance())
        hardware->RefreshSensorTiming();
}

// A group-6 sensor on a classic analog channel reads its raw signal in
// place of its first measurement.
void AdaptForAnalogChannel(QDomElement& datasheet)
{
    // The loop keeps the first element found for each of the two ids. A later duplicate of "0" or
    // "4" is passed over.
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
    // Both measurements must be present before either is changed, so a datasheet that lacks one
    // stays exactly as it was read.
    if (first.isNull() || fifth.isNull())
        return;
    // QDomElement is a handle to a shared node, so these edits reach the caller's datasheet and
    // therefore the sensor built from it afterwards.
    first.setAttribute(QStringLiteral("DataSize"), 0);
    fifth.setAttribute(QStringLiteral("Type"), QStringLiteral("RawDigital"));
    fifth.setAttribute(QStringLiteral("DataSize"), 8);
    fifth.removeAttribute(QStringLiteral("Inputs"));
}

// The period a sensor was given becomes the one asked for, for it and the
// sensors that share its clock (the sensor last).
void ResetPeriods(NorvaSensor* sensor)
{
    // The sensor itself may be in its own linked list. It is skipped here, so it is reset and
    // announced once, after the others.
    for (Zuzer::ISensor* linked : sensor->GetRateLinkedSensors()) {
        auto* other = dynamic_cast<NorvaSensor*>(linked);
        if (!other || other == sensor)
            continue;
        other->ResetRequestedPeriod();
        RaiseSensorEvent(&Zuzer::IZuzer::SensorPeriodAssigned, other);
    }
    sensor->ResetRequestedPeriod();
    RaiseSensorEvent(&Zuzer::IZuzer::SensorPeriodAssigned, sensor);
}

// Null when there is no manager, when it gives no adapter, or when the adapter is of another
// class, so callers test the result. Placing a sensor passes true for create, while clearing an
// entry passes false so that no adapter is requested just to be emptied.
INorvaDigitalAdapter* DigitalAdapter(bool create)
{
    NorvaHardware* hardware = NorvaHardware::Instance();
    return hardware ? dynamic_cast<INorvaDigitalAdapter*>(hardware->GetDigitalAdapterInterface(create))
                    : nullptr;
}

// A listed sensor of the id (221: of group 6 with byGroup), taken off the
// manager's list; one of another class stays listed.
NorvaSensor* TakeListedSensor(NorvaHardware& hardware, int sensorId, bool byGroup)
{
    // Taking a sensor removes it from the manager's list, so from here this function must either
    // hand it on or put it back.
    INorvaSensor* taken =
        byGroup ? hardware.TakeSensorByIdOrGroup(sensorId) : hardware.TakeSensorById(sensorId);
    auto* sensor = dynamic_cast<NorvaSensor*>(taken);
    // The cast failed, so the sensor is registered again. Otherwise it would be on no list and no
    // channel, and nobody would hold it.
    if (taken && !sensor)
        hardware.RegisterSensor(taken);
    return sensor;
}

} // namespace

// Builds a sensor through the manager's factory, or directly from the datasheet when there is no
// manager. The caller owns the result and must place or delete it. Null means that the datasheet
// could not be loaded or that the sensor is of another class, in which case the unique_ptr deletes
// it.
NorvaSensor* NorvaInterface::MakeSensor(NorvaHardware* hardware, const QDomElement& datasheet) const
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

// Compares addresses, so a channel of another interface gives -1 even if its index matches.
// AddSensor and ReplaceSensor use that as their test of ownership.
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

// Places a sensor in stages: collect the channels, read the datasheet, add partner channels, clear
// what sits there, then reuse a listed sensor or make a new one. The checks on channels, datasheet
// and partners come before any sensor is moved, so a failure in them leaves the channels as they
// were. The unnamed flag has no effect.
NorvaSensor* NorvaInterface::AddSensor(const Zuzer::InterfaceChannelCollection& channels, int sensorId, bool,
                                       bool restoring)
{
    NorvaHardware* hardware = NorvaHardware::Instance();
    if (m_datasheets && m_datasheets->IsSensorInGroup(sensorId, kGroupDetectedOnly)) {
        if (auto* first =
                channels.isEmpty() ? nullptr : dynamic_cast<NorvaInterfaceChannel*>(channels.first()))
            first->SetDetectedSensorId(sensorId);
        return nullptr;
    }
    // Only this interface's channels can take the sensor.
    QVector<NorvaInterfaceChannel*> working;
    for (Zuzer::IInterfaceChannel* channel : channels) {
        // Foreign channels and repeats are dropped while the caller's order is kept. The first one
        // left is the head channel, from which the partners are counted.
        auto* own = dynamic_cast<NorvaInterfaceChannel*>(channel);
        if (own && PositionOf(own) >= 0 && !working.contains(own))
            working.append(own);
    }
    if (working.isEmpty())
        return nullptr;

    QDomDocument document;
    QDomElement datasheet = document.createElement(QStringLiteral("Sensor"));
    document.appendChild(datasheet);
    // An id below 1 skips the lookup and goes on with an empty "Sensor" element, which counts as
    // one input below.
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
    // A missing attribute reads as 1. Text that is no number makes toInt return 0, which max lifts
    // to 1, so at least one channel is always needed.
    const int inputs =
        std::max(1, datasheet.attribute(QStringLiteral("NumInputs"), QStringLiteral("1")).toInt(&inputsRead));
    const int first = PositionOf(working.first());
    if (GetInterfaceType() == ZData::DigitalAdapter) {
        if (int(working.size()) < inputs) {
            // Pairs are an even position and the odd one after it: 0 with 1, 2 with 3. A sensor
            // asked for at position 3 gets partner 2, which is put in front so that the lower
            // position becomes the head.
            const int partner = first % 2 == 0 ? first + 1 : first - 1;
            NorvaInterfaceChannel* pair = GetChannel(partner);
            if (!pair || working.contains(pair))
                return nullptr;
            if (partner < first)
                working.prepend(pair);
            else
                working.append(pair);
        }
        // Just one partner can be added, so a sensor of three inputs asked for on a single channel
        // still falls short here and is refused.
        if (working.size() < inputs)
            return nullptr;
    } else {
        // Walks upward from the head and skips channels the caller already gave. With positions 1
        // and 3 given and three inputs needed, position 2 is appended, which makes the order 1, 3,
        // 2. Running past the last channel refuses the placement.
        for (int next = first + 1; working.size() < inputs; ++next) {
            NorvaInterfaceChannel* partner = GetChannel(next);
            if (!partner)
                return nullptr;
            if (!working.contains(partner))
                working.append(partner);
        }
    }
    // Starts at 1 because the head may be of another type, such as a classic analog channel with a
    // sensor of one input. Every further channel must be classic digital.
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
        // The channel's sensor is read anew on each turn, so one that an earlier turn cleared from
        // several channels is not handled twice.
        auto* held = dynamic_cast<NorvaSensor*>(channel->GetSensor());
        if (!held)
            continue;
        if (held->GetNumInputs() < 2 || working.size() > 1) {
            // QueryUse returning true means that nothing holds the sensor and it can go. Sensor
            // 221 on a Trellis-family interface is removed without that question, since the first
            // half of the test already decides.
            if ((held->GetSensorId() == kGroup6SensorId && IsTrellisFamilyType()) || held->QueryUse()) {
                RemoveSensor(channel, true, false, nullptr);
            } else {
                // The sensor is in use, so it is kept rather than removed. Both sides of the link
                // are undone, on the channels and in the sensor, before it goes on the manager's
                // list, from where a later placement of the same id can take it back.
                for (NorvaInterfaceChannel* other : m_channels) {
                    if (other->GetSensor() == held)
                        other->ClearSensor();
                }
                held->ClearChannels();
                held->SetInterface(nullptr);
                if (hardware)
                    hardware->RegisterSensor(held);
                RaiseSensorEvent(&Zuzer::IZuzer::SensorDisconnected, held);
            }
            continue;
        }
        // One channel of a sensor of several inputs: the whole sensor goes.
        for (int i = 0; i < m_channels.size(); ++i) {
            auto* pair = dynamic_cast<NorvaSensor*>(m_channels[i]->GetSensor());
            if (!pair || pair->GetSensorId() != held->GetSensorId() || pair->GetNumInputs() < 2)
                continue;
            // The same choice as for a single sensor: removed when nothing holds it, otherwise
            // unlinked and listed with the manager.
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
                RaiseSensorEvent(&Zuzer::IZuzer::SensorDisconnected, pair);
            }
            break;
        }
    }

    // The datasheet has to be adapted before MakeSensor reads it. A listed sensor taken back below
    // was built earlier and is not touched by this.
    if (sensorId >= 1 && working.size() == 1 &&
        working.first()->GetChannelType() == NorvaInterfaceChannel::ClassicAnalog && m_datasheets &&
        m_datasheets->IsSensorInGroup(sensorId, kGroup6))
        AdaptForAnalogChannel(datasheet);

    // A restore skips the manager's list and builds its sensor from the datasheet. Otherwise a
    // listed sensor is preferred to a new object, and it is matched by exact id, not by group.
    if (!restoring && hardware) {
        if (auto* kept = TakeListedSensor(*hardware, sensorId, false)) {
            AttachSensorToChannels(working, kept, inputs);
            RefreshManager();
            RaiseSensorEvent(&Zuzer::IZuzer::SensorAdded, kept);
            RaiseSensorEvent(&Zuzer::IZuzer::SensorListChanged, kept);
            kept->InitSensorOptions();
            // A listed sensor may still be marked as detached. The mark is cleared now, but the
            // connected event is raised just for a sensor that reports itself ready.
            if (kept->IsDetached()) {
                kept->SetDetached(false);
                if (kept->IsReady())
                    RaiseSensorEvent(&Zuzer::IZuzer::SensorConnected, kept);
            }
            return kept;
        }
    }

    NorvaSensor* sensor = MakeSensor(hardware, datasheet);
    if (!sensor)
        return nullptr;
    AttachSensorToChannels(working, sensor, inputs);
    RefreshManager();
    NorvaInterfaceChannel* head = working.first();
    // On a classic digital channel that detects plugs, placing a sensor nobody chose by hand does
    // not show that it is there, so its measurements start out unavailable.
    if (head->HasPlugDetection() && !head->IsManualChoice() &&
        head->GetChannelType() == NorvaInterfaceChannel::ClassicDigital) {
        for (const auto& measurement : sensor->GetAllMeasurements())
            measurement->SetAvailable(false);
    }
    sensor->InitSensorOptions();
    // A restore stays silent about the new sensor and the changed list. The period reset below
    // runs in both cases and still raises its own event.
    if (!restoring) {
        sensor->AnnounceSensor();
        RaiseSensorEvent(&Zuzer::IZuzer::SensorListChanged, sensor);
    }
    ResetPeriods(sensor);
    return sensor;
}

// Links both sides, the sensor's channel list and each channel's sensor, for at most count
// channels. With three channels and a count of 2 the third is left alone. Channels the sensor held
// before are not cleared here, so the caller must have done that.
void NorvaInterface::AttachSensorToChannels(const QVector<NorvaInterfaceChannel*>& channels,
                                            NorvaSensor* sensor, int count)
{
    sensor->SetInterface(this);
    sensor->ClearChannels();
    for (int k = 0; k < count && k < channels.size(); ++k) {
        sensor->AddChannel(channels[k]);
        channels[k]->SetSensor(sensor);
    }
    // The adapter is requested with create set, as this may be its first sensor. A sensor that
    // spans a pair gets one entry, under the id of its first channel.
    if (sensor->IsDigitalAdapterSensor() && !channels.isEmpty()) {
        if (INorvaDigitalAdapter* adapter = DigitalAdapter(true))
            adapter->AddDigitalSensor(sensor, channels.first()->GetChannelID());
    }
}

// Puts the replacement on every channel of this interface that held the old sensor, then gives up
// the old one. With keep and a manager the old sensor is handed over as detached, otherwise it is
// deleted, so the caller must not use its pointer afterwards. False means that nothing was
// changed.
bool NorvaInterface::ReplaceSensor(Zuzer::IInterfaceChannel* channel, NorvaSensor* replacement, bool keep)
{
    auto* own = dynamic_cast<NorvaInterfaceChannel*>(channel);
    auto* sensor = own && PositionOf(own) >= 0 ? dynamic_cast<NorvaSensor*>(own->GetSensor()) : nullptr;
    if (!sensor || !replacement)
        return false;
    // Read before the channels change hands, because the manager is given the old channels
    // together with the detached sensor.
    const Zuzer::InterfaceChannelCollection held = sensor->GetChannels();
    sensor->RemoveAllMeasurements(keep);
    for (NorvaInterfaceChannel* candidate : m_channels) {
        if (candidate->GetSensor() == sensor)
            candidate->SetSensor(replacement);
    }
    // Both events carry the old sensor, so they have to be raised before it can be deleted below.
    RaiseSensorEvent(&Zuzer::IZuzer::SensorRemoved, sensor);
    RaiseSensorEvent(&Zuzer::IZuzer::SensorListChanged, sensor);
    NorvaHardware* hardware = NorvaHardware::Instance();
    if (keep && hardware) {
        sensor->SetDetached(true);
        hardware->AddDetachedSensor(sensor, held);
    } else {
        delete sensor;
    }
    return true;
}

// Asks the datasheet library first and reads from the device only when the library is absent or
// does not know the id. The caller supplies the document so that the element's tree outlives this
// call.
bool NorvaInterface::ReadDatasheetFor(int position, int sensorId, QDomDocument& document,
                                      QDomElement& datasheet)
{
    datasheet = document.createElement(QStringLiteral("Sensor"));
    document.appendChild(datasheet);
    if (m_datasheets && m_datasheets->GetSensorDatasheet(sensorId, datasheet))
        return true;
    return ReadSensorDatasheet(position, datasheet);
}

// Handles a plug report by trying, in order, the sensor already on the channel, one of the same id
// on another channel, one on the manager's list, and at last a new one from a datasheet. With
// create set, or without a manager, it goes straight to the new one. An id below 1 or one the
// channel cannot accept is ignored.
void NorvaInterface::OnAutoDetectSensorAdded(int position, int sensorId, bool& asked, bool create)
{
    NorvaInterfaceChannel* channel = GetChannel(position);
    if (!channel || sensorId < 1 || !CanAcceptSensor(position, sensorId))
        return;
    NorvaHardware* hardware = NorvaHardware::Instance();
    auto* current = dynamic_cast<NorvaSensor*>(channel->GetSensor());

    if (!create && hardware) {
        // The same sensor plugged back in keeps its object and data.
        if (current &&
            (current->GetSensorId() == sensorId || (sensorId == kGroup6SensorId && current->IsGroup6()))) {
            current->SetDetached(false);
            current->RefreshMeasurementSet();
            UpdateFactoryCalData(position);
            RaiseSensorEvent(&Zuzer::IZuzer::SensorConnected, current);
            return;
        }
        // A sensor of the id on another channel moves here.
        NorvaSensor* placed = nullptr;
        NorvaInterface* placedOn = nullptr;
        QVector<Zuzer::IInterface*> interfaces;
        hardware->GetInterfaceList(interfaces);
        // This interface may not be on the manager's list. It is added to the local copy so that
        // its own channels are searched too.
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
                RaiseSensorEvent(&Zuzer::IZuzer::SensorConnected, placed);
                return;
            }
            // The old channels let go before the new one takes the sensor, otherwise two places
            // would point to the same object. Listeners see the move as a removal followed by an
            // addition.
            for (NorvaInterfaceChannel* old : placedOn->m_channels) {
                if (old->GetSensor() == placed)
                    old->ClearSensor();
            }
            RaiseSensorEvent(&Zuzer::IZuzer::SensorRemoved, placed);
            channel->SetSensor(placed);
            placed->ClearChannels();
            placed->AddChannel(channel);
            placed->SetInterface(this);
            placed->RefreshMeasurementSet();
            UpdateFactoryCalData(position);
            RefreshManager();
            RaiseSensorEvent(&Zuzer::IZuzer::SensorAdded, placed);
            RaiseSensorEvent(&Zuzer::IZuzer::SensorConnected, placed);
            RaiseSensorEvent(&Zuzer::IZuzer::SensorListChanged, placed);
            // The channel already points to the moved sensor, so the one it held before just needs
            // to be released.
            if (current)
                ReleaseSensor(current, true);
            // Comes last because the interface the sensor left may have become idle by the move.
            hardware->RemoveIdleInterfaces();
            return;
        }
        // A sensor of the id the manager keeps on no channel comes back.
        if (current) {
            // ReleaseSensor undoes the sensor's side of the link but not the channels' side, so
            // the channels have to be cleared first.
            for (NorvaInterfaceChannel* other : m_channels) {
                if (other->GetSensor() == current)
                    other->ClearSensor();
            }
            ReleaseSensor(current, true);
            current = nullptr;
        }
        // Unlike in AddSensor, the group counts here: a report of 221 can bring back a listed
        // sensor of group 6.
        if (auto* kept = TakeListedSensor(*hardware, sensorId, true)) {
            if (kept->IsDigitalAdapterSensor())
                DigitalAdapter(true);
            channel->SetSensor(kept);
            kept->ClearChannels();
            kept->AddChannel(channel);
            kept->SetInterface(this);
            kept->SetDetached(false);
            kept->RefreshMeasurementSet();
            UpdateFactoryCalData(position);
            RefreshManager();
            RaiseSensorEvent(&Zuzer::IZuzer::SensorConnected, kept);
            RaiseSensorEvent(&Zuzer::IZuzer::SensorListChanged, kept);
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
    // The flag tells the caller that the question was put, whatever the answer. The new sensor is
    // on no channel yet, so a refusal just has to delete it.
    if (hardware && hardware->IsAskBeforeReplace()) {
        Zuzer::SensorQueryEventArgs query(sensor, true);
        hardware->SensorReplaceQuery.Raise(*hardware, query);
        asked = true;
        if (!query.GetAnswer()) {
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
        if (INorvaDigitalAdapter* adapter = DigitalAdapter(true))
            adapter->AddDigitalSensor(sensor, position);
    }
    // Finds the sensor through its channel, so it must come after SetSensor. Its result is not
    // used: a failed calibration read is logged and the sensor stays in place.
    UpdateFactoryCalData(position);
    sensor->InitSensorOptions();
    RefreshManager();
    sensor->AnnounceSensor();
}

// Either marks the sensor as detached and leaves it on its channel, or removes and deletes it.
// Leaving it in place is what lets the next plug report of the same id find it there and reconnect
// it.
void NorvaInterface::OnSensorUnplugged(int position)
{
    NorvaInterfaceChannel* channel = GetChannel(position);
    auto* sensor = channel ? dynamic_cast<NorvaSensor*>(channel->GetSensor()) : nullptr;
    if (!sensor)
        return;
    if (!sensor->QueryUse()) {
        // Something holds the sensor: it stays, waiting to come back.
        sensor->SetDetached(true);
        RaiseSensorEvent(&Zuzer::IZuzer::SensorDisconnected, sensor);
        return;
    }
    // The adapter's entry, the channels and the measurements are all dealt with before the delete,
    // so that none of them is left with a dead pointer.
    if (sensor->IsDigitalAdapterSensor()) {
        if (INorvaDigitalAdapter* adapter = DigitalAdapter(false))
            adapter->ClearSensorEntry(sensor);
    }
    for (NorvaInterfaceChannel* other : m_channels) {
        if (other->GetSensor() == sensor)
            other->ClearSensor();
    }
    RefreshManager();
    sensor->RemoveAllMeasurements(false);
    // Raised while the object still exists, because the event carries its pointer.
    RaiseSensorEvent(&Zuzer::IZuzer::SensorRemoved, sensor);
    delete sensor;
}

// Hands a sensor that has lost its channel to the manager. One in use, or any sensor while the
// manager asks before replacing, goes on the list with its measurements intact. Any other loses
// its measurements and is stored as detached with the channels it had. The caller must already
// have cleared it from the channels.
void NorvaInterface::ReleaseSensor(NorvaSensor* sensor, bool clearInterface)
{
    NorvaHardware* hardware = NorvaHardware::Instance();
    if (!sensor || !hardware)
        return;
    if (!sensor->QueryUse() || hardware->IsAskBeforeReplace()) {
        if (clearInterface)
            sensor->SetInterface(nullptr);
        sensor->ClearChannels();
        hardware->RegisterSensor(sensor);
        RaiseSensorEvent(&Zuzer::IZuzer::SensorDisconnected, sensor);
        RaiseSensorEvent(&Zuzer::IZuzer::SensorListChanged, sensor);
        return;
    }
    // Unlike the branch above, this one leaves the sensor's own channel list alone and passes it
    // on to the manager.
    const Zuzer::InterfaceChannelCollection held = sensor->GetChannels();
    sensor->RemoveAllMeasurements(true);
    sensor->SetDetached(true);
    hardware->AddDetachedSensor(sensor, held);
    RaiseSensorEvent(&Zuzer::IZuzer::SensorRemoved, sensor);
}

// Reads the sensor's factory calibrations from the device and applies them. A sensor with none
// counts as success and causes no device read. False means an empty channel, a failed read or
// values the sensor did not take.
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
