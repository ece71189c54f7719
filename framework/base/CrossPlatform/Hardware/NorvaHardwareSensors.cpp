// The sensors the hardware manager keeps (on no channel, or kept aside with
// the channels they occupied), sensors made from their datasheets, the
// queries over all sensors, and the time offsets of a run.
#include "Hardware/NorvaHardware.h"

#include "Datasheets/DatasheetManager.h"
#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/INorvaSensor.h"
#include "Hardware/NorvaSensorFactory.h"
#include "HardwareInterfaces/IMeasurement.h"
#include "HardwareInterfaces/IOutput.h"

#include <QDomElement>

#include <algorithm>
#include <cmath>

namespace {

// The id that also stands for every sensor of datasheet group 6.
constexpr int kGroup6SensorId = 221;
// The motion sensor: its time offset goes to its digital adapter port too.
constexpr int kMotionSensorId = 21130;
// The second motion sensor of a Granite is read this much later.
constexpr double kSecondGraniteMotionOffset = 0.0241;
constexpr double kMaxTimeOffsetStep = 0.5;

} // namespace

// ---- the sensors the manager keeps ----

void NorvaHardware::RegisterSensor(INorvaSensor* sensor)
{
    if (!sensor || m_unattachedSensors.contains(sensor))
        return;
    m_unattachedSensors.append(sensor);
    Zuzer::SensorEventArgs args(sensor);
    SensorListChanged.Raise(*this, args);
}

void NorvaHardware::NoteCreatedSensor(INorvaSensor* sensor)
{
    if (sensor && sensor->GetSensorId() == 33002)
        m_sensor33002 = sensor;
}

void NorvaHardware::ForgetSensor(INorvaSensor* sensor)
{
    // Called from the sensor's destructor: only its address may be used.
    if (m_sensor33002 == sensor)
        m_sensor33002 = nullptr;
    std::replace(m_watchedSensors.begin(), m_watchedSensors.end(), sensor,
                 static_cast<INorvaSensor*>(nullptr));
    m_unattachedSensors.removeAll(sensor);
    m_detachedSensors.remove(sensor);
    m_digitalAdapterPorts.remove(sensor);
    m_deferredSensors.removeAll(sensor);
    m_turnedOffWhilePlaced.remove(sensor);
    m_triggerState.ForgetSensor(sensor);
    // A port of the digital adapter must not keep pointing at a deleted
    // adapter sensor.
    if (INorvaDigitalAdapter* ports = ExistingAdapterPorts())
        ports->ClearSensorEntry(sensor);
}

bool NorvaHardware::RemoveUnattachedSensor(INorvaSensor* sensor)
{
    return sensor && m_unattachedSensors.removeAll(sensor) > 0;
}

void NorvaHardware::AddDetachedSensor(INorvaSensor* sensor, const Zuzer::InterfaceChannelCollection& channels)
{
    if (!sensor)
        return;
    // A sensor has one owner: kept aside it is no longer on the list of
    // sensors on no channel.
    m_unattachedSensors.removeAll(sensor);
    m_detachedSensors.insert(sensor, channels);
}

bool NorvaHardware::RemoveDetachedSensor(INorvaSensor* sensor)
{
    return m_detachedSensors.remove(sensor) > 0;
}

bool NorvaHardware::IsDetachedSensor(const INorvaSensor* sensor) const
{
    return m_detachedSensors.contains(const_cast<INorvaSensor*>(sensor));
}

void NorvaHardware::QueueDeferredSensor(INorvaSensor* sensor)
{
    if (sensor && !m_deferredSensors.contains(sensor))
        m_deferredSensors.append(sensor);
}

INorvaSensor* NorvaHardware::TakeSensorByIdOrGroup(int sensorId)
{
    for (INorvaSensor* sensor : m_unattachedSensors) {
        const int id = sensor->GetSensorId();
        if (id == sensorId ||
            (sensorId == kGroup6SensorId && DatasheetManager::Instance()->IsSensorInGroup(id, 6))) {
            m_unattachedSensors.removeAll(sensor);
            return sensor;
        }
    }
    return nullptr;
}

// ---- sensors made from their datasheets ----

INorvaSensor* NorvaHardware::CreateSensorById(int sensorId)
{
    QDomElement datasheet;
    if (!DatasheetManager::Instance()->GetSensorDatasheet(sensorId, datasheet))
        return nullptr;
    return CreateSensorFromDatasheet(datasheet);
}

INorvaSensor* NorvaHardware::CreateSensorFromDatasheet(const QDomElement& datasheet)
{
    std::unique_ptr<INorvaSensor> sensor = NorvaSensorFactory::Create();
    if (!sensor || !sensor->LoadDatasheet(datasheet))
        return nullptr;
    NoteCreatedSensor(sensor.get());
    return sensor.release();
}

Zuzer::ISensor* NorvaHardware::AddSensorById(int sensorId)
{
    INorvaSensor* sensor = CreateSensorById(sensorId);
    if (!sensor)
        return nullptr;
    if (sensor->IsDigitalAdapterSensor()) {
        if (INorvaDigitalAdapter* adapter = AdapterPorts(true))
            adapter->AddDigitalSensor(sensor, -1);
    }
    RegisterSensor(sensor);
    sensor->AnnounceSensor();
    return sensor;
}

Zuzer::ISensor* NorvaHardware::AddSensorByIdAlias(int sensorId)
{
    return AddSensorById(sensorId);
}

Zuzer::ISensor* NorvaHardware::CreateSensorFromElement(const QDomElement& element)
{
    bool numeric = false;
    const int sensorId = element.attribute(QStringLiteral("ID")).toInt(&numeric, 10);
    if (!numeric)
        return nullptr;
    INorvaSensor* sensor = CreateSensorById(sensorId);
    if (!sensor)
        return nullptr;
    if (sensor->IsDigitalAdapterSensor()) {
        if (INorvaDigitalAdapter* adapter = AdapterPorts(true))
            adapter->AddDigitalSensor(sensor, -1);
    }
    sensor->Load(element);
    RegisterSensor(sensor);
    sensor->AnnounceSensor();
    return sensor;
}

// ---- sensor queries ----

namespace {

template <class Keep> QVector<Zuzer::ISensor*> SensorsWhere(const QVector<INorvaSensor*>& sensors, Keep keep)
{
    QVector<Zuzer::ISensor*> kept;
    for (INorvaSensor* sensor : sensors) {
        if (keep(*sensor))
            kept.append(sensor);
    }
    return kept;
}

bool Always(const Zuzer::ISensor&)
{
    return true;
}

bool IsNotDigital(const Zuzer::ISensor& sensor)
{
    return !sensor.IsDigitalAdapterSensor();
}

} // namespace

QVector<Zuzer::ISensor*> NorvaHardware::GetAllSensors() const
{
    QVector<INorvaSensor*> sensors = CollectSensors();
    if (INorvaSensor* timers = GetDigitalEventsSensor())
        sensors.append(timers);
    return SensorsWhere(sensors, Always);
}

bool NorvaHardware::AreAllSensorsOff() const
{
    for (const Zuzer::ISensor* sensor : GetAllSensors()) {
        if (sensor->IsUserTurnedOn())
            return false;
    }
    return true;
}

QVector<Zuzer::ISensor*> NorvaHardware::GetChannelSensors() const
{
    return SensorsWhere(CollectChannelSensors(), Always);
}

QVector<Zuzer::ISensor*> NorvaHardware::GetAvailableChannelSensors() const
{
    return SensorsWhere(CollectChannelSensors(),
                        [](const Zuzer::ISensor& sensor) { return sensor.IsActive(); });
}

QVector<Zuzer::ISensor*> NorvaHardware::GetNonDigitalChannelSensors() const
{
    return SensorsWhere(CollectChannelSensors(), IsNotDigital);
}

QVector<Zuzer::ISensor*> NorvaHardware::GetNonDigitalSensors() const
{
    QVector<Zuzer::ISensor*> sensors;
    for (Zuzer::ISensor* sensor : GetAllSensors()) {
        if (IsNotDigital(*sensor))
            sensors.append(sensor);
    }
    return sensors;
}

QVector<Zuzer::ISensor*> NorvaHardware::GetAnalogSensors() const
{
    QVector<Zuzer::ISensor*> sensors;
    for (Zuzer::ISensor* sensor : GetAllSensors()) {
        if (IsNotDigital(*sensor) && sensor->IsStreamingSensor())
            sensors.append(sensor);
    }
    return sensors;
}

QVector<Zuzer::ISensor*> NorvaHardware::GetUnattachedSensors() const
{
    return SensorsWhere(m_unattachedSensors, Always);
}

int NorvaHardware::IndexOfSensor(const INorvaSensor* sensor) const
{
    return m_unattachedSensors.indexOf(const_cast<INorvaSensor*>(sensor));
}

Zuzer::ISensor* NorvaHardware::FindSensorById(int sensorId) const
{
    if (sensorId == 33002)
        return m_sensor33002;
    for (Zuzer::ISensor* sensor : GetAllSensors()) {
        if (sensor->GetSensorId() == sensorId)
            return sensor;
    }
    return nullptr;
}

Zuzer::ISensor* NorvaHardware::FindSensorByEUID(const QUuid& euid) const
{
    for (Zuzer::ISensor* sensor : GetAllSensors()) {
        if (sensor->GetEUID() == euid)
            return sensor;
    }
    return nullptr;
}

Zuzer::IOutput* NorvaHardware::FindOutputByEUID(const QUuid& euid) const
{
    for (const INorvaInterface* hardwareInterface : m_interfaces) {
        for (Zuzer::IOutput* output : hardwareInterface->GetOutputs()) {
            if (output && output->GetEUID() == euid)
                return output;
        }
    }
    return nullptr;
}

QVector<Zuzer::IMeasurement*> NorvaHardware::GetAllMeasurements() const
{
    QVector<Zuzer::IMeasurement*> measurements;
    for (const INorvaSensor* sensor : CollectSensors()) {
        for (Zuzer::IMeasurement* measurement : sensor->GetMeasurements())
            measurements.append(measurement);
    }
    return measurements;
}

// ---- time offsets of a run ----

void NorvaHardware::AssignSensorTimeOffsets()
{
    // The sensors on channels begin at 0; those that take part in the run
    // are spread over one sample period, at most half a second apart.
    QVector<INorvaSensor*> sensors = CollectSensors();
    if (INorvaSensor* timers = GetDigitalEventsSensor())
        sensors.append(timers);
    QVector<INorvaSensor*> running;
    for (INorvaSensor* sensor : sensors) {
        if (sensor->GetChannels().isEmpty())
            continue;
        sensor->SetStartTime(0.0);
        if (sensor->IsReady())
            running.append(sensor);
    }
    double step = 0.0;
    if (running.size() >= 2) {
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
        ++motionSensors;
        const Zuzer::InterfaceChannelCollection channels = sensor->GetChannels();
        if (channels.isEmpty())
            continue;
        const Zuzer::IInterface* host = sensor->GetInterface();
        if (host && host->GetInterfaceType() == ZData::Granite && motionSensors == 2) {
            sensor->SetStartTime(kSecondGraniteMotionOffset);
        } else if (INorvaDigitalAdapter* adapter = ExistingAdapterPorts()) {
            // A motion sensor reached through an adapter port shifts that
            // port's records too. The adapter is not made here: a run's start
            // does not change the interface list.
            adapter->SetChannelTimeOffset(channels.first(), offset);
        }
    }
}
