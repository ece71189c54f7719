// The queries over all the hardware manager's sensors, wherever they are.
#include "Hardware/NorvaSensorCensus.h"

#include "Datasheets/DatasheetManager.h"
#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/INorvaInterfaceChannel.h"
#include "Hardware/INorvaMeasurement.h"
#include "Hardware/INorvaSensor.h"
#include "Hardware/NorvaInterfaceRoster.h"
#include "Hardware/NorvaSensorPlacement.h"
#include "HardwareInterfaces/IMeasurement.h"
#include "HardwareInterfaces/IOutput.h"

#include <QDomElement>

#include <algorithm>

namespace {

// The photogates whose gate spacing the adapter knows.
constexpr int kCensusPhotogateIds[] = {266, 2055};
// The starting value handed to ReadDeftGateCal, and so what the caller receives if that call
// writes nothing.
constexpr double kCensusDefaultPhotogateSpacing = 0.015;

// Filters and converts in one pass: the list comes in as the hardware layer's own sensor type and
// leaves as the public interface, in the same order. Each entry is dereferenced before the test,
// so the input must hold no null pointers.
template <class Keep> QVector<Zuzer::ISensor*> SensorsWhere(const QVector<INorvaSensor*>& sensors, Keep keep)
{
    QVector<Zuzer::ISensor*> kept;
    for (INorvaSensor* sensor : sensors) {
        if (keep(*sensor))
            kept.append(sensor);
    }
    return kept;
}

// For callers of SensorsWhere that need only the conversion to the public type and no filtering.
bool Always(const Zuzer::ISensor&)
{
    return true;
}

bool IsNotDigital(const Zuzer::ISensor& sensor)
{
    return !sensor.IsDigitalAdapterSensor();
}

} // namespace

// Only references are kept, so the placement and the roster must outlive the census. Nothing is
// cached: each query walks them again and sees their state at that moment.
NorvaSensorCensus::NorvaSensorCensus(const NorvaSensorPlacement& placement,
                                     const NorvaInterfaceRoster& roster)
    : m_placement(placement), m_roster(roster)
{
}

QVector<Zuzer::ISensor*> NorvaSensorCensus::GetAllSensors() const
{
    QVector<INorvaSensor*> sensors = CollectSensors();
    // The custom timers' sensor goes last, and only if a digital event interface already exists.
    // CollectSensors leaves it out, so callers that need it must come through here or add it
    // themselves.
    if (INorvaSensor* timers = GetDigitalEventsSensor())
        sensors.append(timers);
    return SensorsWhere(sensors, Always);
}

// With no sensors at all the answer is true. The custom timers' sensor counts too, since the walk
// is over GetAllSensors.
bool NorvaSensorCensus::AreAllSensorsOff() const
{
    for (const Zuzer::ISensor* sensor : GetAllSensors()) {
        if (sensor->IsUserTurnedOn())
            return false;
    }
    return true;
}

QVector<Zuzer::ISensor*> NorvaSensorCensus::GetChannelSensors() const
{
    return SensorsWhere(CollectChannelSensors(), Always);
}

QVector<Zuzer::ISensor*> NorvaSensorCensus::GetAvailableChannelSensors() const
{
    return SensorsWhere(CollectChannelSensors(),
                        [](const Zuzer::ISensor& sensor) { return sensor.IsActive(); });
}

QVector<Zuzer::ISensor*> NorvaSensorCensus::GetNonDigitalChannelSensors() const
{
    return SensorsWhere(CollectChannelSensors(), IsNotDigital);
}

// Wider than GetNonDigitalChannelSensors: it also covers the sensors on no channel and the custom
// timers' sensor, as far as they are not digital adapter sensors.
QVector<Zuzer::ISensor*> NorvaSensorCensus::GetNonDigitalSensors() const
{
    QVector<Zuzer::ISensor*> sensors;
    for (Zuzer::ISensor* sensor : GetAllSensors()) {
        if (IsNotDigital(*sensor))
            sensors.append(sensor);
    }
    return sensors;
}

QVector<Zuzer::ISensor*> NorvaSensorCensus::GetAnalogSensors() const
{
    QVector<Zuzer::ISensor*> sensors;
    for (Zuzer::ISensor* sensor : GetAllSensors()) {
        if (IsNotDigital(*sensor) && sensor->IsStreamingSensor())
            sensors.append(sensor);
    }
    return sensors;
}

QVector<Zuzer::ISensor*> NorvaSensorCensus::GetUnattachedSensors() const
{
    return SensorsWhere(m_placement.GetUnattached(), Always);
}

Zuzer::ISensor* NorvaSensorCensus::FindSensorById(int sensorId) const
{
    // This id is answered by the placement alone. If the placement has no such sensor the null is
    // returned as it is, and the walk below is not tried.
    if (sensorId == 33002)
        return m_placement.GetSensor33002();
    // When several sensors share an id the first one wins: those on no channel come before those
    // on channels, and the custom timers' sensor comes last.
    for (Zuzer::ISensor* sensor : GetAllSensors()) {
        if (sensor->GetSensorId() == sensorId)
            return sensor;
    }
    return nullptr;
}

Zuzer::ISensor* NorvaSensorCensus::FindSensorByEUID(const QUuid& euid) const
{
    for (Zuzer::ISensor* sensor : GetAllSensors()) {
        if (sensor->GetEUID() == euid)
            return sensor;
    }
    return nullptr;
}

Zuzer::IOutput* NorvaSensorCensus::FindOutputByEUID(const QUuid& euid) const
{
    for (const INorvaInterface* hardwareInterface : m_roster.GetListed()) {
        for (Zuzer::IOutput* output : hardwareInterface->GetOutputs()) {
            // An interface's list of outputs may hold null entries, which are passed over.
            if (output && output->GetEUID() == euid)
                return output;
        }
    }
    return nullptr;
}

QVector<Zuzer::IMeasurement*> NorvaSensorCensus::GetAllMeasurements() const
{
    QVector<Zuzer::IMeasurement*> measurements;
    // Walks CollectSensors rather than GetAllSensors, so the measurements of the custom timers'
    // sensor are not in the result.
    for (const INorvaSensor* sensor : CollectSensors()) {
        for (Zuzer::IMeasurement* measurement : sensor->GetMeasurements())
            measurements.append(measurement);
    }
    return measurements;
}

bool NorvaSensorCensus::GetPhotogateSpacing(const Zuzer::InterfaceChannelCollection& channels,
                                            int datasheetId, int measurementId, double* spacing) const
{
    // True: the spacing was left as it was.
    INorvaDigitalAdapter* ports = m_roster.ExistingAdapterPorts();
    // Only the first two channels are looked at; further ones are ignored.
    if (channels.size() < 2 || !ports)
        return true;
    // Starting at -1 makes a lookup that writes no offset fail the test for 0 and 1 below.
    int firstOffset = -1;
    int secondOffset = -1;
    INorvaSensor* photogate = ports->FindSensorForChannel(channels[0], &firstOffset);
    INorvaSensor* second = ports->FindSensorForChannel(channels[1], &secondOffset);
    // The order of the channels matters: the first must be input 0 of its port and the second
    // input 1. The same pair passed the other way round gives offsets 1 and 0 and leaves the
    // spacing alone.
    if (!photogate || !second || firstOffset != 0 || secondOffset != 1 ||
        std::find(std::begin(kCensusPhotogateIds), std::end(kCensusPhotogateIds), photogate->GetSensorId()) ==
            std::end(kCensusPhotogateIds))
        return true;
    QDomElement datasheet;
    if (!DatasheetManager::Instance()->GetSensorDatasheet(datasheetId, datasheet))
        return true;
    for (QDomElement measurement = datasheet.firstChildElement(QStringLiteral("Measurement"));
         !measurement.isNull(); measurement = measurement.nextSiblingElement(QStringLiteral("Measurement"))) {
        bool numeric = false;
        const int id = measurement.attribute(QStringLiteral("ID")).toInt(&numeric, 10);
        // Text that is not a number converts to 0, so without the numeric check it would match a
        // measurementId of 0. A missing IsPhotogateSpacing also converts to 0 and rules the
        // measurement out.
        if (!numeric || id != measurementId ||
            measurement.attribute(QStringLiteral("IsPhotogateSpacing")).toInt(nullptr, 10) == 0)
            continue;
        double found = kCensusDefaultPhotogateSpacing;
        ports->ReadDeftGateCal(photogate, &found);
        // A null spacing is allowed; the result is then still false, which tells the caller that a
        // spacing applies.
        if (spacing)
            *spacing = found;
        return false;
    }
    return true;
}

Zuzer::InterfaceChannelCollection
NorvaSensorCensus::GetChannelsWithCustomTimer(Zuzer::ICustomTimer* timer) const
{
    Zuzer::InterfaceChannelCollection channels;
    if (!timer)
        return channels;
    for (const INorvaInterface* hardwareInterface : m_roster.GetListed()) {
        for (Zuzer::IInterfaceChannel* listed : hardwareInterface->GetChannels()) {
            const auto* channel = dynamic_cast<const INorvaInterfaceChannel*>(listed);
            // The cast gives null for a null entry and for a channel of another class, and neither
            // can be asked for its timers.
            if (!channel)
                continue;
            const QVector<Zuzer::ICustomTimer*> timers = channel->GetCustomTimers();
            // A channel that holds the timer twice is appended twice, so the result can be longer
            // than the number of channels.
            for (int n = int(timers.count(timer)); n > 0; --n)
                channels.append(listed);
        }
    }
    return channels;
}

// ---- what a run takes part in ----

QVector<INorvaSensor*> NorvaSensorCensus::CollectChannelSensors() const
{
    QVector<INorvaSensor*> sensors;
    for (const INorvaInterface* hardwareInterface : m_roster.GetListed()) {
        // Each interface fills a fresh list, so whatever it does to its argument cannot disturb
        // the sensors gathered from earlier interfaces.
        QVector<INorvaSensor*> onChannels;
        hardwareInterface->CollectChannelSensors(onChannels);
        sensors += onChannels;
    }
    return sensors;
}

QVector<INorvaSensor*> NorvaSensorCensus::CollectSensors() const
{
    // Sensors on no channel come first, and this order decides which sensor the Find queries
    // return when two match.
    return m_placement.GetUnattached() + CollectChannelSensors();
}

QVector<INorvaMeasurement*> NorvaSensorCensus::CollectMeasurements(bool withDigitalEvents) const
{
    QVector<INorvaSensor*> sensors = CollectSensors();
    if (withDigitalEvents) {
        if (INorvaSensor* timers = GetDigitalEventsSensor())
            sensors.append(timers);
    }
    QVector<INorvaMeasurement*> measurements;
    for (const INorvaSensor* sensor : sensors) {
        for (Zuzer::IMeasurement* measurement : sensor->GetMeasurements()) {
            // Measurements that do not implement INorvaMeasurement are dropped here, while
            // GetAllMeasurements keeps them.
            if (auto* driven = dynamic_cast<INorvaMeasurement*>(measurement))
                measurements.append(driven);
        }
    }
    return measurements;
}

INorvaSensor* NorvaSensorCensus::GetDigitalEventsSensor() const
{
    const INorvaDigitalInterface* digitalEvents = m_roster.GetExistingDigitalEvents();
    return digitalEvents ? digitalEvents->GetCustomTimerSensor() : nullptr;
}

// ---- over all sensors ----

QList<double> NorvaSensorCensus::GetSensorValueList() const
{
    QList<double> values;
    for (const Zuzer::ISensor* sensor : GetAllSensors()) {
        for (double value : sensor->GetAuxiliaryList()) {
            // Equality is exact, so two values that differ only by rounding both stay. Lists of 5,
            // 2 and 5 give 5, 2 here and 2, 5 after the sort.
            if (!values.contains(value))
                values.append(value);
        }
    }
    std::sort(values.begin(), values.end());
    return values;
}

bool NorvaSensorCensus::ExportSensorsLoggedData(const QVector<Zuzer::ISensor*>& sensors, bool value) const
{
    QVector<Zuzer::IInterface*> exported;
    for (const Zuzer::ISensor* sensor : sensors) {
        Zuzer::IInterface* hardwareInterface = sensor ? sensor->GetInterface() : nullptr;
        // Several sensors can share an interface, so those already asked are remembered and passed
        // over. Null sensors and sensors without an interface are skipped and do not count as a
        // refusal.
        if (!hardwareInterface || exported.contains(hardwareInterface))
            continue;
        exported.append(hardwareInterface);
        // A refusal ends the walk: interfaces asked earlier keep the value they were given, and
        // later ones are not asked. An empty list gives true.
        if (!hardwareInterface->ExportLoggedData(value))
            return false;
    }
    return true;
}
