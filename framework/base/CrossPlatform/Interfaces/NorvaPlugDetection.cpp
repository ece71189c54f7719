/*
 * Reacts to the device reporting a sensor plugged in or pulled out, and keeps channels, sensors
 * and host in step. A plug first looks for an existing sensor object: on the channel itself, on
 * another channel, then on the manager's list. If none is found, a new one is built from a
 * datasheet with the help of the placement object. A sensor that loses its channel is listed with
 * the host, stored as detached or destroyed, depending on its use and on whether there is a host.
 * Channels must be cleared before a sensor is released or destroyed, since they hold plain
 * pointers to it.
 */
#include "Interfaces/NorvaPlugDetection.h"

#include "Datasheets/DatasheetManager.h"
#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaSensorProfiles.h"
#include "HardwareInterfaces/IZuzer.h"
#include "Interfaces/NorvaChannelPlacement.h"
#include "Interfaces/NorvaInterface.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>

namespace {

// A report of this id also matches a group-6 sensor on the channel whose own id is different.
constexpr int kPluggedGroup6SensorId = 221;

} // namespace

NorvaPlugDetection::NorvaPlugDetection(NorvaInterface& owner, NorvaChannelPlacement& placement)
    : m_owner(owner), m_placement(placement)
{
}

// Does nothing without a host or a sensor, so callers can report without checking either.
void NorvaPlugDetection::Report(INorvaInterfaceHost::SensorEvent event, Zuzer::ISensor* sensor) const
{
    if (INorvaInterfaceHost* host = m_owner.GetHost(); host && sensor)
        host->ReportSensorEvent(event, sensor);
}

void NorvaPlugDetection::RefreshTiming() const
{
    if (INorvaInterfaceHost* host = m_owner.GetHost())
        host->RefreshSensorTiming();
}

// Goes through every channel because a sensor of several inputs sits on more than one.
void NorvaPlugDetection::ClearFromChannels(const NorvaSensor* sensor)
{
    for (int i = 0; i < m_owner.GetChannelCount(); ++i) {
        NorvaInterfaceChannel* channel = m_owner.GetChannel(i);
        if (channel->GetSensor() == sensor)
            channel->ClearSensor();
    }
}

// The id must be one a device can report, and the channel must be able to take it. Both are asked
// before anything is changed.
bool NorvaPlugDetection::AcceptsPluggedSensor(int position, int sensorId) const
{
    return NorvaSensorProfiles::IsDeviceId(sensorId) && m_owner.CanAcceptSensor(position, sensorId);
}

// Reuse is tried only with a host and without create. Otherwise a new sensor is made even if one
// of the same id exists.
void NorvaPlugDetection::OnSensorPlugged(int position, int sensorId, bool& asked, bool create)
{
    NorvaInterfaceChannel* channel = m_owner.GetChannel(position);
    if (!channel || !AcceptsPluggedSensor(position, sensorId))
        return;
    INorvaInterfaceHost* hardware = m_owner.GetHost();
    if (!create && hardware && Reconnect(position, sensorId))
        return;

    QDomDocument document;
    QDomElement datasheet;
    if (!ReadDatasheetFor(position, sensorId, document, datasheet)) {
        qDebug().noquote() << QStringLiteral("Failed to read datasheet from the sensor (channel=%1, id=%2)\n")
                                  .arg(position)
                                  .arg(sensorId);
        return;
    }
    m_placement.AdaptForChannel(*channel, sensorId, datasheet);
    NorvaSensor* sensor = m_placement.MakeSensor(datasheet);
    if (!sensor)
        return;
    // Set before the answer is known, so the caller learns that the question was put even after a
    // refusal. The new sensor is on no channel yet and can simply be deleted.
    if (hardware && hardware->IsAskBeforeReplace()) {
        asked = true;
        if (!hardware->QuerySensorReplace(sensor)) {
            delete sensor;
            return;
        }
    }
    // Whatever still held the channel makes room.
    if (auto* held = dynamic_cast<NorvaSensor*>(channel->GetSensor())) {
        ClearFromChannels(held);
        ReleaseSensor(held, true);
    }
    sensor->SetInterface(&m_owner);
    sensor->RefreshMeasurementSet();
    sensor->AddChannel(channel);
    channel->SetSensor(sensor);
    if (sensor->IsDigitalAdapterSensor()) {
        if (INorvaDigitalAdapter* adapter = m_placement.GetDigitalAdapter(true))
            adapter->AddDigitalSensor(sensor, position);
    }
    // Looks the sensor up through its channel, so it has to follow SetSensor. A failure is logged
    // and does not undo the placement.
    UpdateFactoryCalData(position);
    sensor->InitSensorOptions();
    RefreshTiming();
    sensor->AnnounceSensor();
}

// Expects a host and an existing channel, which OnSensorPlugged has checked. False means that no
// object could be reused, and by then a former sensor has been released and the channel is free
// for a new one.
bool NorvaPlugDetection::Reconnect(int position, int sensorId)
{
    NorvaInterfaceChannel* channel = m_owner.GetChannel(position);
    auto* current = dynamic_cast<NorvaSensor*>(channel->GetSensor());
    // The same sensor plugged back in keeps its object and data.
    if (current &&
        (current->GetSensorId() == sensorId || (sensorId == kPluggedGroup6SensorId && current->IsGroup6()))) {
        current->SetDetached(false);
        current->RefreshMeasurementSet();
        UpdateFactoryCalData(position);
        Report(&Zuzer::IZuzer::SensorConnected, current);
        return true;
    }
    if (MoveFromAnotherChannel(position, sensorId, current))
        return true;
    // A sensor of the id the manager keeps on no channel comes back.
    if (current) {
        ClearFromChannels(current);
        ReleaseSensor(current, true);
    }
    // Matches by group as well, so a report of 221 can bring back a listed group-6 sensor.
    NorvaSensor* kept = m_placement.TakeListedSensor(sensorId, true);
    if (!kept)
        return false;
    if (kept->IsDigitalAdapterSensor())
        m_placement.GetDigitalAdapter(true);
    channel->SetSensor(kept);
    kept->ClearChannels();
    kept->AddChannel(channel);
    kept->SetInterface(&m_owner);
    kept->SetDetached(false);
    kept->RefreshMeasurementSet();
    UpdateFactoryCalData(position);
    RefreshTiming();
    Report(&Zuzer::IZuzer::SensorConnected, kept);
    Report(&Zuzer::IZuzer::SensorListChanged, kept);
    return true;
}

// Finds the first sensor of exactly this id on any interface and moves it to the channel. It
// returns false, with nothing changed, when there is none.
bool NorvaPlugDetection::MoveFromAnotherChannel(int position, int sensorId, NorvaSensor* current)
{
    INorvaInterfaceHost* hardware = m_owner.GetHost();
    NorvaInterfaceChannel* channel = m_owner.GetChannel(position);
    NorvaSensor* placed = nullptr;
    NorvaInterface* placedOn = nullptr;
    QVector<Zuzer::IInterface*> interfaces = hardware->GetInterfaces();
    // The owner may not be in the host's list, so it is added to the local copy to have its own
    // channels searched too.
    if (!interfaces.contains(&m_owner))
        interfaces.append(&m_owner);
    for (Zuzer::IInterface* listed : interfaces) {
        auto* other = dynamic_cast<NorvaInterface*>(listed);
        if (!other)
            continue;
        for (int i = 0; i < other->GetChannelCount() && !placed; ++i) {
            auto* sensor = dynamic_cast<NorvaSensor*>(other->GetChannel(i)->GetSensor());
            if (sensor && sensor->GetSensorId() == sensorId) {
                placed = sensor;
                placedOn = other;
            }
        }
        if (placed)
            break;
    }
    if (!placed)
        return false;
    placed->SetDetached(false);
    if (placed == current) {
        Report(&Zuzer::IZuzer::SensorConnected, placed);
        return true;
    }
    // The old channels let go before the new one takes the sensor, so that no two places point to
    // it. Listeners get a removal and then an addition.
    for (int i = 0; i < placedOn->GetChannelCount(); ++i) {
        NorvaInterfaceChannel* old = placedOn->GetChannel(i);
        if (old->GetSensor() == placed)
            old->ClearSensor();
    }
    Report(&Zuzer::IZuzer::SensorRemoved, placed);
    channel->SetSensor(placed);
    placed->ClearChannels();
    placed->AddChannel(channel);
    placed->SetInterface(&m_owner);
    placed->RefreshMeasurementSet();
    UpdateFactoryCalData(position);
    RefreshTiming();
    Report(&Zuzer::IZuzer::SensorAdded, placed);
    Report(&Zuzer::IZuzer::SensorConnected, placed);
    Report(&Zuzer::IZuzer::SensorListChanged, placed);
    if (current)
        ReleaseSensor(current, true);
    // Runs last, as the interface the sensor came from may now be idle.
    hardware->RemoveIdleInterfaces();
    return true;
}

void NorvaPlugDetection::OnSensorUnplugged(int position)
{
    NorvaInterfaceChannel* channel = m_owner.GetChannel(position);
    auto* sensor = channel ? dynamic_cast<NorvaSensor*>(channel->GetSensor()) : nullptr;
    if (!sensor)
        return;
    // QueryUse returning false means that the sensor is held. It then keeps its channel, where
    // Reconnect finds it on the next plug.
    if (!sensor->QueryUse()) {
        // Something holds the sensor: it stays, waiting to come back.
        sensor->SetDetached(true);
        Report(&Zuzer::IZuzer::SensorDisconnected, sensor);
        return;
    }
    if (sensor->IsDigitalAdapterSensor()) {
        if (INorvaDigitalAdapter* adapter = m_placement.GetDigitalAdapter(false))
            adapter->ClearSensorEntry(sensor);
    }
    ClearFromChannels(sensor);
    RefreshTiming();
    sensor->RemoveAllMeasurements(false);
    // Reported before the sensor is destroyed, because the event carries its pointer.
    Report(&Zuzer::IZuzer::SensorRemoved, sensor);
    if (INorvaInterfaceHost* host = m_owner.GetHost())
        host->DisposeSensor(sensor);
    else
        delete sensor;
}

// Takes over a sensor already cleared from the channels. One in use, or any while the host asks
// before replacing, is listed with its measurements intact. Any other loses them and is stored as
// detached with its former channels.
void NorvaPlugDetection::ReleaseSensor(NorvaSensor* sensor, bool clearInterface)
{
    INorvaInterfaceHost* hardware = m_owner.GetHost();
    if (!sensor)
        return;
    if (!hardware) {
        // Off its channels, with no manager to keep it, nothing would ever
        // delete it.
        sensor->RemoveAllMeasurements(false);
        delete sensor;
        return;
    }
    if (!sensor->QueryUse() || hardware->IsAskBeforeReplace()) {
        if (clearInterface)
            sensor->SetInterface(nullptr);
        sensor->ClearChannels();
        hardware->RegisterSensor(sensor);
        Report(&Zuzer::IZuzer::SensorDisconnected, sensor);
        Report(&Zuzer::IZuzer::SensorListChanged, sensor);
        return;
    }
    const Zuzer::InterfaceChannelCollection held = sensor->GetChannels();
    sensor->RemoveAllMeasurements(true);
    sensor->SetDetached(true);
    hardware->AddDetachedSensor(sensor, held);
    Report(&Zuzer::IZuzer::SensorRemoved, sensor);
}

// A sensor without factory calibrations counts as success and causes no device read.
bool NorvaPlugDetection::UpdateFactoryCalData(int position)
{
    NorvaInterfaceChannel* channel = m_owner.GetChannel(position);
    auto* sensor = channel ? dynamic_cast<NorvaSensor*>(channel->GetSensor()) : nullptr;
    if (!sensor)
        return false;
    const int count = sensor->CountFactoryCalibrations();
    if (count == 0)
        return true;
    QVector<double> values;
    if (!m_owner.ReadSensorFactoryCalData(position, count, values)) {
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

// The device is read only when the datasheet library is absent or does not know the id. The
// caller's document keeps the element's tree alive after the call.
bool NorvaPlugDetection::ReadDatasheetFor(int position, int sensorId, QDomDocument& document,
                                          QDomElement& datasheet)
{
    datasheet = document.createElement(QStringLiteral("Sensor"));
    document.appendChild(datasheet);
    if (DatasheetManager* datasheets = m_owner.GetDatasheets();
        datasheets && datasheets->GetSensorDatasheet(sensorId, datasheet))
        return true;
    return m_owner.ReadSensorDatasheet(position, datasheet);
}
