/*
 * Puts sensors on the channels of one interface and takes them off again. AddSensor filters the
 * given channels, loads the datasheet, lets TakePartners complete the channel set and MakeRoom
 * empty it, then attaches a sensor the host already lists or a new one from MakeSensor. Replace
 * swaps a sitting sensor for another. Sensor and channels refer to each other, so Attach and
 * ReturnToList change both sides together. The host is optional: without it events are dropped and
 * sensors are built here.
 */
#include "Interfaces/NorvaChannelPlacement.h"

#include "Datasheets/DatasheetManager.h"
#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaSensorProfiles.h"
#include "HardwareInterfaces/IZuzer.h"
#include "HardwareInterfaces/InterfaceType.h"
#include "Interfaces/NorvaInterface.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>

#include <algorithm>
#include <memory>

namespace {

// Sensors of this group are not placed; AddSensor only notes their id on the first channel as
// detected.
constexpr int kPlacementDetectedOnlyGroup = 7;
constexpr int kPlacementGroup6 = 6;
constexpr int kPlacementGroup6SensorId = 221;

} // namespace

NorvaChannelPlacement::NorvaChannelPlacement(NorvaInterface& owner) : m_owner(owner) {}

void NorvaChannelPlacement::Report(INorvaInterfaceHost::SensorEvent event, Zuzer::ISensor* sensor) const
{
    if (INorvaInterfaceHost* host = m_owner.GetHost(); host && sensor)
        host->ReportSensorEvent(event, sensor);
}

// The caller owns the result, which is null when no sensor could be made. An object of another
// class stays in the unique_ptr and is destroyed on return, so the type is tested before release.
NorvaSensor* NorvaChannelPlacement::MakeSensor(const QDomElement& datasheet) const
{
    std::unique_ptr<INorvaSensor> made;
    if (INorvaInterfaceHost* host = m_owner.GetHost()) {
        made.reset(host->CreateSensorFromDatasheet(datasheet));
    } else {
        auto own = std::make_unique<NorvaSensor>(m_owner.GetDatasheets());
        if (own->LoadDatasheet(datasheet))
            made = std::move(own);
    }
    // Only the sensor model's sensors can sit on an interface's channels.
    if (!dynamic_cast<NorvaSensor*>(made.get()))
        return nullptr;
    return static_cast<NorvaSensor*>(made.release());
}

// Has to run before MakeSensor reads the datasheet. The elements are handles onto the document, so
// setting attributes changes the caller's datasheet. Measurements 0 and 4 must both be there; with
// one missing nothing is changed.
void NorvaChannelPlacement::AdaptForChannel(const NorvaInterfaceChannel& channel, int sensorId,
                                            QDomElement& datasheet) const
{
    DatasheetManager* datasheets = m_owner.GetDatasheets();
    if (channel.GetChannelType() != NorvaInterfaceChannel::ClassicAnalog || !datasheets ||
        !datasheets->IsSensorInGroup(sensorId, kPlacementGroup6))
        return;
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

// A sensor of another class is registered with the host again rather than lost, and the result is
// null.
NorvaSensor* NorvaChannelPlacement::TakeListedSensor(int sensorId, bool byGroup) const
{
    INorvaInterfaceHost* host = m_owner.GetHost();
    if (!host)
        return nullptr;
    INorvaSensor* taken = host->TakeSensorById(sensorId, byGroup);
    auto* sensor = dynamic_cast<NorvaSensor*>(taken);
    if (taken && !sensor)
        host->RegisterSensor(taken);
    return sensor;
}

INorvaDigitalAdapter* NorvaChannelPlacement::GetDigitalAdapter(bool create) const
{
    INorvaInterfaceHost* host = m_owner.GetHost();
    return host ? dynamic_cast<INorvaDigitalAdapter*>(host->GetDigitalAdapterInterface(create)) : nullptr;
}

// The sensor's own entry among its linked sensors is skipped, so it is reset and reported once,
// after the others.
void NorvaChannelPlacement::ResetPeriods(NorvaSensor* sensor)
{
    for (Zuzer::ISensor* linked : sensor->GetRateLinkedSensors()) {
        auto* other = dynamic_cast<NorvaSensor*>(linked);
        if (!other || other == sensor)
            continue;
        other->ResetRequestedPeriod();
        Report(&Zuzer::IZuzer::SensorPeriodAssigned, other);
    }
    sensor->ResetRequestedPeriod();
    Report(&Zuzer::IZuzer::SensorPeriodAssigned, sensor);
}

// Returns the placed sensor, or null for a refusal. With restoring set, a new sensor is made even
// when the host lists one, and the announcement and the list event are left out.
NorvaSensor* NorvaChannelPlacement::AddSensor(const Zuzer::InterfaceChannelCollection& channels, int sensorId,
                                              bool restoring)
{
    INorvaInterfaceHost* hardware = m_owner.GetHost();
    DatasheetManager* datasheets = m_owner.GetDatasheets();
    if (datasheets && datasheets->IsSensorInGroup(sensorId, kPlacementDetectedOnlyGroup)) {
        if (auto* first =
                channels.isEmpty() ? nullptr : dynamic_cast<NorvaInterfaceChannel*>(channels.first()))
            first->SetDetectedSensorId(sensorId);
        return nullptr;
    }
    // Only this interface's channels can take the sensor.
    QVector<NorvaInterfaceChannel*> working;
    // Foreign channels and duplicates drop out and the given order is kept; the first one left
    // decides where partners are sought.
    for (Zuzer::IInterfaceChannel* channel : channels) {
        auto* own = dynamic_cast<NorvaInterfaceChannel*>(channel);
        if (own && m_owner.PositionOf(own) >= 0 && !working.contains(own))
            working.append(own);
    }
    if (working.isEmpty())
        return nullptr;
    // An adapter plugs into a host's digital input, never into a port of the
    // digital adapter: on its own port it would name and feed itself.
    if (m_owner.GetInterfaceType() == ZData::DigitalAdapter &&
        NorvaSensorProfiles::Has(sensorId, NorvaSensorProfiles::DigitalAdapter)) {
        qDebug().noquote() << QStringLiteral(
            "AddSensor: an adapter cannot sit on the digital adapter's port");
        return nullptr;
    }

    QDomDocument document;
    QDomElement datasheet = document.createElement(QStringLiteral("Sensor"));
    document.appendChild(datasheet);
    if (sensorId >= 1) {
        if (!datasheets || !datasheets->GetSensorDatasheet(sensorId, datasheet)) {
            qDebug().noquote() << QStringLiteral("AddSensor: Could not find datasheet for sensor ") +
                                      QString::number(sensorId);
            return nullptr;
        }
    }

    bool inputsRead = false;
    const int first = m_owner.PositionOf(working.first());
    // A NumInputs text that is no number converts to 0; whatever ChannelsTakenBy returns, at least
    // one input is counted.
    const int inputs = std::max(
        1, m_owner.ChannelsTakenBy(
               first, sensorId,
               datasheet.attribute(QStringLiteral("NumInputs"), QStringLiteral("1")).toInt(&inputsRead)));
    if (!TakePartners(working, inputs))
        return nullptr;
    // Channels are emptied only after the datasheet and partner checks, so a placement refused by
    // those leaves the sitting sensors alone.
    MakeRoom(working);

    if (sensorId >= 1 && working.size() == 1)
        AdaptForChannel(*working.first(), sensorId, datasheet);

    // A listed sensor is reused as the same object. It returns before ResetPeriods, which only
    // newly made sensors go through.
    if (!restoring && hardware) {
        if (auto* kept = TakeListedSensor(sensorId, false)) {
            Attach(working, kept, inputs);
            hardware->RefreshSensorTiming();
            Report(&Zuzer::IZuzer::SensorAdded, kept);
            Report(&Zuzer::IZuzer::SensorListChanged, kept);
            kept->InitSensorOptions();
            if (kept->IsDetached()) {
                kept->SetDetached(false);
                if (kept->IsReady())
                    Report(&Zuzer::IZuzer::SensorConnected, kept);
            }
            return kept;
        }
    }

    NorvaSensor* sensor = MakeSensor(datasheet);
    if (!sensor)
        return nullptr;
    Attach(working, sensor, inputs);
    if (hardware)
        hardware->RefreshSensorTiming();
    NorvaInterfaceChannel* head = working.first();
    // On a classic digital channel with plug detection and no manual choice, the measurements
    // start as unavailable, before the sensor is announced.
    if (head->HasPlugDetection() && !head->IsManualChoice() &&
        head->GetChannelType() == NorvaInterfaceChannel::ClassicDigital) {
        for (const auto& measurement : sensor->GetAllMeasurements())
            measurement->SetAvailable(false);
    }
    sensor->InitSensorOptions();
    if (!restoring) {
        sensor->AnnounceSensor();
        Report(&Zuzer::IZuzer::SensorListChanged, sensor);
    }
    ResetPeriods(sensor);
    return sensor;
}

// Extends working in place; it must not be empty on entry. After a false it may be partly
// extended, so the caller has to give up on it.
bool NorvaChannelPlacement::TakePartners(QVector<NorvaInterfaceChannel*>& working, int inputs) const
{
    // A sensor of several inputs takes its partners by position: the next
    // channels, or on the digital adapter the other channel of the pair. A
    // partner that does not exist fails the placement.
    const int first = m_owner.PositionOf(working.first());
    if (m_owner.GetInterfaceType() == ZData::DigitalAdapter) {
        if (int(working.size()) < inputs) {
            // Positions pair up as 0 and 1, 2 and 3: from 3 the partner is 2, which is prepended
            // so that the lower channel leads.
            const int partner = first % 2 == 0 ? first + 1 : first - 1;
            NorvaInterfaceChannel* pair = m_owner.GetChannel(partner);
            if (!pair || working.contains(pair))
                return false;
            if (partner < first)
                working.prepend(pair);
            else
                working.append(pair);
        }
        // A pair is the limit here: a sensor of three inputs given one channel ends with two and
        // is refused.
        if (working.size() < inputs)
            return false;
    } else {
        // From position 2 with three inputs this adds 3 and 4. Channels already in the list are
        // stepped over without being counted twice.
        for (int next = first + 1; working.size() < inputs; ++next) {
            NorvaInterfaceChannel* partner = m_owner.GetChannel(next);
            if (!partner)
                return false;
            if (!working.contains(partner))
                working.append(partner);
        }
    }
    // Starts at 1 because the first channel may be of another type; only the further ones must be
    // classic digital.
    for (int k = 1; k < working.size(); ++k) {
        if (working[k]->GetChannelType() != NorvaInterfaceChannel::ClassicDigital) {
            qDebug().noquote() << QStringLiteral("AddSensor: channel index ") +
                                      QString::number(working[k]->GetChannelID()) +
                                      QStringLiteral(" is not digital");
            return false;
        }
    }
    return true;
}

// Channels and interface are unlinked before the host gets the sensor, so the host lists one that
// sits nowhere.
void NorvaChannelPlacement::ReturnToList(NorvaSensor* sensor)
{
    for (int i = 0; i < m_owner.GetChannelCount(); ++i) {
        NorvaInterfaceChannel* other = m_owner.GetChannel(i);
        if (other->GetSensor() == sensor)
            other->ClearSensor();
    }
    sensor->ClearChannels();
    sensor->SetInterface(nullptr);
    if (INorvaInterfaceHost* hardware = m_owner.GetHost())
        hardware->RegisterSensor(sensor);
    Report(&Zuzer::IZuzer::SensorDisconnected, sensor);
}

void NorvaChannelPlacement::MakeRoom(const QVector<NorvaInterfaceChannel*>& working)
{
    for (NorvaInterfaceChannel* channel : working) {
        // When one sensor spans several of these channels, ReturnToList clears them all at the
        // first, and the later ones give null here.
        auto* held = dynamic_cast<NorvaSensor*>(channel->GetSensor());
        if (!held)
            continue;
        if (held->GetNumInputs() < 2 || working.size() > 1) {
            // Sensor 221 on a Trellis family interface is removed rather than listed, and QueryUse
            // is then not asked.
            if ((held->GetSensorId() == kPlacementGroup6SensorId && m_owner.IsTrellisFamilyType()) ||
                held->QueryUse())
                m_owner.RemoveSensor(channel, true, false, nullptr);
            else
                ReturnToList(held);
            continue;
        }
        // One channel of a sensor of several inputs: the whole sensor goes.
        for (int i = 0; i < m_owner.GetChannelCount(); ++i) {
            NorvaInterfaceChannel* candidate = m_owner.GetChannel(i);
            auto* pair = dynamic_cast<NorvaSensor*>(candidate->GetSensor());
            if (!pair || pair->GetSensorId() != held->GetSensorId() || pair->GetNumInputs() < 2)
                continue;
            if (pair->QueryUse())
                m_owner.RemoveSensor(candidate, false, false, nullptr);
            else
                ReturnToList(pair);
            break;
        }
    }
}

// Old channels are cleared first, as a reused sensor may still list some. Channels beyond count
// are not linked: three given for a two-input sensor leave the third free.
void NorvaChannelPlacement::Attach(const QVector<NorvaInterfaceChannel*>& channels, NorvaSensor* sensor,
                                   int count)
{
    sensor->SetInterface(&m_owner);
    sensor->ClearChannels();
    for (int k = 0; k < count && k < channels.size(); ++k) {
        sensor->AddChannel(channels[k]);
        channels[k]->SetSensor(sensor);
    }
    if (sensor->IsDigitalAdapterSensor() && !channels.isEmpty()) {
        if (INorvaDigitalAdapter* adapter = GetDigitalAdapter(true))
            adapter->AddDigitalSensor(sensor, channels.first()->GetChannelID());
    }
}

// Only the channels are switched over; the replacement's own channel list and interface are not
// set here. Returns false, with nothing changed, for a foreign channel, one without a sensor, or a
// null replacement.
bool NorvaChannelPlacement::Replace(Zuzer::IInterfaceChannel* channel, NorvaSensor* replacement, bool keep)
{
    auto* own = dynamic_cast<NorvaInterfaceChannel*>(channel);
    auto* sensor =
        own && m_owner.PositionOf(own) >= 0 ? dynamic_cast<NorvaSensor*>(own->GetSensor()) : nullptr;
    if (!sensor || !replacement)
        return false;
    const Zuzer::InterfaceChannelCollection held = sensor->GetChannels();
    sensor->RemoveAllMeasurements(keep);
    for (int i = 0; i < m_owner.GetChannelCount(); ++i) {
        NorvaInterfaceChannel* candidate = m_owner.GetChannel(i);
        if (candidate->GetSensor() == sensor)
            candidate->SetSensor(replacement);
    }
    // Both events carry the sensor's pointer, so they come before it may be disposed of or
    // deleted.
    Report(&Zuzer::IZuzer::SensorRemoved, sensor);
    Report(&Zuzer::IZuzer::SensorListChanged, sensor);
    INorvaInterfaceHost* hardware = m_owner.GetHost();
    // A kept sensor goes to the host's detached list together with the channels it held. Without a
    // host it is deleted, even with keep set.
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
