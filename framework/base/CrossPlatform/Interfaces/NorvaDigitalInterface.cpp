/*
 * Passes digital edges to the sensor on their channel and to one shared custom-timer sensor, and
 * manages the timers of that sensor. A timer is not stored on its own: it is the macro of a
 * measurement on m_sensor, so listing, adding, hiding, saving and loading go through that sensor's
 * measurements. Channels hold references to the timers that listen to them, and these must be
 * taken off before the timers die. Channels and sensors of other interfaces are asked of the host
 * afresh on each call, so without a host those lists are empty and no custom-timer sensor can be
 * made.
 */
#include "Interfaces/NorvaDigitalInterface.h"

#include "Datasheets/DatasheetManager.h"
#include "Foundation/Xml/ZXmlHelpers.h"
#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/INorvaInterfaceChannel.h"
#include "Hardware/INorvaInterfaceHost.h"
#include "Hardware/Macros/Timer/NorvaMacroCustomTimer.h"
#include "Hardware/NorvaDigitalEvent.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaInterfaceFactory.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaSensor.h"
#include "HardwareInterfaces/IZuzer.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QHash>

namespace {

// Sensors of the timing group: sensors on a Classic digital channel that
// make digital timing available.
constexpr int kTimingGroup = 16;

// Detected photogates that time.
bool IsTimingGate(int sensorId)
{
    return sensorId == 22016 || sensorId == 22020 || sensorId == 22128 || sensorId == 22133;
}

// Adds 21022 to the timing gates. A detected 21022 therefore counts as a timer channel, but its
// detection alone does not make IsDigitalTimingAvailable true.
bool IsTimerChannelSensor(int sensorId)
{
    return sensorId == 21022 || IsTimingGate(sensorId);
}

// Takes null, so entries of a channel collection can be passed unchecked.
bool IsClassicDigital(const Zuzer::IInterfaceChannel* channel)
{
    return channel && channel->GetChannelType() == NorvaInterfaceChannel::ClassicDigital;
}

// The ID the channel detected, which need not be the ID of the sensor placed on it. Null and
// channels of another class give 0, which matches none of the gate IDs.
int DetectedSensorId(const Zuzer::IInterfaceChannel* channel)
{
    const auto* own = dynamic_cast<const INorvaInterfaceChannel*>(channel);
    return own ? own->GetDetectedSensorId() : 0;
}

// Both tests must hold: Classic digital channels that detected 22016, 21022 and nothing give 2,
// and a 22016 on a channel of another type adds nothing.
int CountTimerChannelsOf(const Zuzer::InterfaceChannelCollection& channels)
{
    int count = 0;
    for (const Zuzer::IInterfaceChannel* channel : channels) {
        if (IsClassicDigital(channel) && IsTimerChannelSensor(DetectedSensorId(channel)))
            ++count;
    }
    return count;
}

// Null when the measurement has no macro or one of another kind. This is how the class tells timer
// measurements from others on the same sensor.
Zuzer::ICustomTimer* TimerOf(const NorvaMeasurement& measurement)
{
    return dynamic_cast<NorvaMacroCustomTimer*>(measurement.GetMacro());
}

} // namespace

NorvaDigitalInterface::NorvaDigitalInterface(INorvaInterfaceHost* host) : m_host(host) {}

NorvaDigitalInterface::~NorvaDigitalInterface()
{
    // The timers die with the sensor, so the channels let go of them first. That step asks the
    // host for the channels, so a host that was given must still be alive here.
    ForgetTimers();
    delete m_sensor;
}

// Offers each timer to each Classic digital channel instead of tracking who listens to what. The
// timers themselves stay alive; deleting them is left to the caller.
void NorvaDigitalInterface::ForgetTimers()
{
    const QVector<Zuzer::ICustomTimer*> timers = ListCustomTimers();
    if (timers.isEmpty())
        return;
    // The channels must not keep timers that are about to go.
    for (Zuzer::IInterfaceChannel* channel : ListDigitalChannels()) {
        if (auto* norvaChannel = dynamic_cast<NorvaInterfaceChannel*>(channel)) {
            for (Zuzer::ICustomTimer* timer : timers)
                norvaChannel->RemoveCustomTimer(timer);
        }
    }
}

void NorvaDigitalInterface::RegisterCreator()
{
    // The factory gets a function, not an object, so a digital interface is bound to the host
    // passed when it is made.
    NorvaInterfaceFactory::RegisterDigitalEvents(
        [](INorvaInterfaceHost* host) -> std::unique_ptr<INorvaDigitalInterface> {
            return std::make_unique<NorvaDigitalInterface>(host);
        });
}

INorvaSensor* NorvaDigitalInterface::GetCustomTimerSensor() const
{
    return m_sensor;
}

bool NorvaDigitalInterface::CreateCustomTimerSensor(bool announce)
{
    INorvaInterfaceHost* hardware = m_host;
    INorvaSensor* created = hardware ? hardware->CreateSensorById(kCustomTimerSensorId) : nullptr;
    auto* sensor = dynamic_cast<NorvaSensor*>(created);
    // A sensor of another class cannot hold custom timers and is deleted here, since nobody else
    // has it. Without a host created is null, and deleting null does nothing.
    if (!sensor) {
        delete created;
        return false;
    }
    // The old sensor goes only once its successor is in hand, so a failed creation leaves the
    // existing timers as they were.
    delete m_sensor;
    m_sensor = sensor;
    if (announce)
        hardware->ReportSensorEvent(&Zuzer::IZuzer::SensorAdded, m_sensor);
    return true;
}

// Built from the measurements on each call, so it is current at that moment. The pointers are
// borrowed: they die with their measurements and should not be kept across a removal.
QVector<Zuzer::ICustomTimer*> NorvaDigitalInterface::ListCustomTimers() const
{
    QVector<Zuzer::ICustomTimer*> timers;
    if (!m_sensor)
        return timers;
    for (const auto& measurement : m_sensor->GetAllMeasurements()) {
        if (Zuzer::ICustomTimer* timer = TimerOf(*measurement))
            timers.append(timer);
    }
    return timers;
}

Zuzer::ICustomTimer* NorvaDigitalInterface::AddCustomTimer(const QString& name)
{
    if (!m_sensor && !CreateCustomTimerSensor(true))
        return nullptr;
    NorvaMeasurement* measurement = m_sensor->AddCustomTimerMeasurement(name, true);
    return measurement ? TimerOf(*measurement) : nullptr;
}

// Looks the measurement up by ID on m_sensor rather than using the timer's own pointer, so a timer
// is refused when this sensor has no measurement of that ID. With hideOnly the request is to hide,
// which ShowCustomTimer can reverse.
bool NorvaDigitalInterface::RemoveCustomTimer(Zuzer::ICustomTimer* timer, bool hideOnly)
{
    if (!m_sensor || !timer || !timer->GetMeasurement())
        return false;
    NorvaMeasurement* measurement = m_sensor->FindMeasurementById(timer->GetMeasurement()->GetID());
    return measurement && m_sensor->RemoveMeasurement(measurement, hideOnly);
}

bool NorvaDigitalInterface::ShowCustomTimer(Zuzer::ICustomTimer* timer)
{
    if (!m_sensor || !timer || !timer->GetMeasurement())
        return false;
    NorvaMeasurement* measurement = m_sensor->FindMeasurementById(timer->GetMeasurement()->GetID());
    return measurement && m_sensor->ShowMeasurement(measurement);
}

QVector<Zuzer::ISensor*> NorvaDigitalInterface::ListDigitalSensors() const
{
    QVector<Zuzer::ISensor*> sensors;
    INorvaInterfaceHost* hardware = m_host;
    if (!hardware)
        return sensors;
    for (Zuzer::ISensor* sensor : hardware->GetAllSensors()) {
        // The custom-timer sensor is left out by pointer and also by ID, so another sensor of ID
        // 21000 is skipped too. The contains test keeps a sensor the host lists twice from
        // appearing twice.
        if (!sensor || sensor == m_sensor || sensor->GetSensorId() == kCustomTimerSensorId ||
            sensors.contains(sensor))
            continue;
        const auto* norva = dynamic_cast<const NorvaSensor*>(sensor);
        // The counter test needs a NorvaSensor, while the photogate test works on any ISensor, so
        // a sensor of another class can still qualify.
        if ((norva && norva->IsDigitalCounter()) || sensor->IsPhotogateTimer())
            sensors.append(sensor);
    }
    return sensors;
}

bool NorvaDigitalInterface::IsDigitalTimingAvailable() const
{
    DatasheetManager* datasheets = DatasheetManager::Instance();
    for (const Zuzer::IInterfaceChannel* channel : ListDigitalChannels()) {
        if (IsTimingGate(DetectedSensorId(channel)))
            return true;
        const Zuzer::ISensor* sensor = channel->GetSensor();
        // The gate test above reads the detected ID and needs no sensor on the channel; this one
        // reads the placed sensor. An empty channel is looked up as ID 0, and without a datasheet
        // manager only detected gates count.
        if (datasheets && datasheets->IsSensorInGroup(sensor ? sensor->GetSensorId() : 0, kTimingGroup))
            return true;
    }
    return false;
}

int NorvaDigitalInterface::CountTimerChannels() const
{
    return CountTimerChannelsOf(ListDigitalChannels());
}

int NorvaDigitalInterface::CountTimerChannels(const Zuzer::IInterface* hardwareInterface,
                                              bool includeAdapter) const
{
    if (!hardwareInterface)
        return 0;
    const Zuzer::InterfaceChannelCollection channels = hardwareInterface->GetChannels();
    int count = CountTimerChannelsOf(channels);
    INorvaInterfaceHost* hardware = m_host;
    auto* adapter = includeAdapter && hardware
                        ? dynamic_cast<INorvaDigitalAdapter*>(hardware->GetDigitalAdapterInterface(false))
                        : nullptr;
    if (!adapter)
        return count;
    for (const Zuzer::IInterfaceChannel* channel : channels) {
        auto* sensor = channel ? dynamic_cast<INorvaSensor*>(channel->GetSensor()) : nullptr;
        // The adapter's inputs are asked of the adapter, one adapter sensor at a time. Two timer
        // gates on the interface's own channels and one behind a motion adapter give 3 with
        // includeAdapter and 2 without.
        if (sensor && sensor->GetSensorId() == INorvaDigitalAdapter::kMotionAdapter)
            count += CountTimerChannelsOf(adapter->GetAdapterChannels(sensor));
    }
    return count;
}

Zuzer::InterfaceChannelCollection NorvaDigitalInterface::ListDigitalChannels() const
{
    Zuzer::InterfaceChannelCollection channels;
    INorvaInterfaceHost* hardware = m_host;
    if (!hardware)
        return channels;
    for (Zuzer::IInterface* hardwareInterface : hardware->GetInterfaces()) {
        // Null channels are skipped, but the interfaces are used unchecked, so the host's list
        // must hold no null.
        for (Zuzer::IInterfaceChannel* channel : hardwareInterface->GetChannels()) {
            if (channel && channel->GetChannelType() == NorvaInterfaceChannel::ClassicDigital)
                channels.append(channel);
        }
    }
    return channels;
}

bool NorvaDigitalInterface::IsChannelInUse(const Zuzer::IInterfaceChannel* channel) const
{
    for (Zuzer::ICustomTimer* timer : ListCustomTimers()) {
        for (int i = 0; i < timer->GetTestCount(); ++i) {
            Zuzer::IInterfaceChannel* used = nullptr;
            // The check on channel keeps a null argument from matching a test that names no
            // channel.
            if (timer->GetTest(i, &used, nullptr) && channel && used == channel)
                return true;
        }
    }
    return false;
}

bool NorvaDigitalInterface::AddEvent(const NorvaDigitalEvent& event)
{
    // The channel's own sensor gets the edge before the custom-timer sensor does. An event without
    // a channel, or on an empty one, still reaches the custom timers, and the result is true even
    // when no sensor took it.
    if (auto* sensor = event.channel ? dynamic_cast<NorvaSensor*>(event.channel->GetSensor()) : nullptr)
        sensor->ProcessDigitalEvent(event);
    if (m_sensor)
        m_sensor->ProcessDigitalEvent(event);
    return true;
}

// A timer is ready unless one of its tests rules it out. A timer without tests, or whose tests
// name no NorvaInterfaceChannel, therefore counts as ready.
void NorvaDigitalInterface::UpdateCustomTimerAvailability()
{
    if (!m_sensor)
        return;
    INorvaInterfaceHost* hardware = m_host;
    for (const auto& measurement : m_sensor->GetAllMeasurements()) {
        Zuzer::ICustomTimer* timer = TimerOf(*measurement);
        if (!timer)
            continue;
        bool ready = true;
        for (int i = 0; i < timer->GetTestCount() && ready; ++i) {
            Zuzer::IInterfaceChannel* used = nullptr;
            timer->GetTest(i, &used, nullptr);
            const auto* channel = dynamic_cast<const NorvaInterfaceChannel*>(used);
            if (!channel)
                continue;
            // Identifiable but unplugged, or on an adapter that is gone.
            if (channel->HasPlugDetection() && !channel->IsManualChoice())
                ready = false;
            // The connection matters here for adapters only: a disconnected interface of another
            // type does not by itself make the timer unavailable.
            const INorvaInterface* owner = channel->GetOwner();
            if (owner && owner->GetInterfaceType() == ZData::DigitalAdapter && !owner->IsConnected())
                ready = false;
        }
        // Events go out on a change alone, so this can be called repeatedly without repeating
        // them.
        if (measurement->IsAvailable() == ready)
            continue;
        // Set before the report, so that a listener asking the measurement sees its new state.
        measurement->SetAvailable(ready);
        if (hardware)
            hardware->ReportMeasurementEvent(ready ? &Zuzer::IZuzer::MeasurementActivated
                                                   : &Zuzer::IZuzer::MeasurementDeactivated,
                                             measurement.get());
    }
}

// A timer or event that cannot be restored makes the result false but does not stop the loading of
// the others. A Channel without a Sensor is a valid document: it gives true and leaves any present
// sensor untouched.
bool NorvaDigitalInterface::Load(const QDomElement& element)
{
    const QDomElement channelElement = element.firstChildElement(QStringLiteral("Channel"));
    if (channelElement.isNull())
        return false;
    const QDomElement sensorElement = channelElement.firstChildElement(QStringLiteral("Sensor"));
    if (sensorElement.isNull())
        return true;
    // A second load fills the sensor there is rather than making another;
    // the timers it read replace those it had.
    if (m_sensor) {
        // Must come before the removal below, because it finds the timers through the measurements
        // that are about to go.
        ForgetTimers();
        // Gathered first and removed afterwards, since removing while walking the sensor's
        // measurements would change the list under the loop.
        std::vector<NorvaMeasurement*> previous;
        for (const auto& measurement : m_sensor->GetAllMeasurements()) {
            if (TimerOf(*measurement))
                previous.push_back(measurement.get());
        }
        for (NorvaMeasurement* measurement : previous)
            m_sensor->RemoveMeasurement(measurement, false);
    } else if (!CreateCustomTimerSensor(false)) {
        return false;
    }
    m_sensor->LoadIdentity(sensorElement);

    // Saved events name their channel by ID alone, so the interfaces and their channels must exist
    // before Load runs; an event whose ID is not found here is dropped.
    QHash<int, Zuzer::IInterfaceChannel*> channels;
    for (Zuzer::IInterfaceChannel* channel : ListDigitalChannels())
        channels.insert(channel->GetChannelID(), channel);

    bool complete = true;
    for (QDomElement saved = sensorElement.firstChildElement(QStringLiteral("Measurement")); !saved.isNull();
         saved = saved.nextSiblingElement(QStringLiteral("Measurement"))) {
        NorvaMeasurement* measurement =
            m_sensor->AddCustomTimerMeasurement(saved.attribute(QStringLiteral("Name")), false);
        Zuzer::ICustomTimer* timer = measurement ? TimerOf(*measurement) : nullptr;
        if (!timer) {
            complete = false;
            continue;
        }
        measurement->Load(saved);
        const QDomElement list = saved.firstChildElement(QStringLiteral("EventList"));
        if (list.isNull()) {
            complete = false;
            continue;
        }
        for (QDomElement event = list.firstChildElement(QStringLiteral("Event")); !event.isNull();
             event = event.nextSiblingElement(QStringLiteral("Event"))) {
            qint32 type = 0;
            qint32 index = -1;
            StoredTextToInt(event.attribute(QStringLiteral("EventType")), type);
            StoredTextToInt(event.attribute(QStringLiteral("Index")), index);
            Zuzer::IInterfaceChannel* channel = channels.value(index, nullptr);
            if (!channel) {
                qDebug("A custom timer's event names channel %d, which no digital channel has", index);
                complete = false;
                continue;
            }
            // The link has two halves: the channel lists the timer, and the timer's test names the
            // channel. ForgetTimers undoes the first half.
            if (auto* norvaChannel = dynamic_cast<NorvaInterfaceChannel*>(channel))
                norvaChannel->AddCustomTimer(timer);
            timer->AddTest(channel, type);
        }
    }
    // Announced once the timers and their tests are in place; CreateCustomTimerSensor was called
    // without an announcement above.
    m_sensor->AnnounceSensor();
    return complete;
}

void NorvaDigitalInterface::Save(QDomElement& element)
{
    element.setAttribute(QStringLiteral("Type"), kType);
    QDomDocument document = element.ownerDocument();
    QDomElement channelElement = document.createElement(QStringLiteral("Channel"));
    channelElement.setAttribute(QStringLiteral("Index"), 0);
    // Appended even without a sensor, because Load takes a missing Channel as a failure but a
    // Channel without a Sensor as a document with no timers.
    element.appendChild(channelElement);
    if (!m_sensor)
        return;
    QDomElement sensorElement = document.createElement(QStringLiteral("Sensor"));
    sensorElement.setAttribute(QStringLiteral("ID"), m_sensor->GetSensorId());
    sensorElement.setAttribute(QStringLiteral("Name"), m_sensor->GetName());
    sensorElement.setAttribute(QStringLiteral("EUID"), m_sensor->GetEUID().toString());
    channelElement.appendChild(sensorElement);
    for (const auto& measurement : m_sensor->GetAllMeasurements()) {
        QDomElement saved = document.createElement(QStringLiteral("Measurement"));
        sensorElement.appendChild(saved);
        measurement->Save(saved);
        Zuzer::ICustomTimer* timer = TimerOf(*measurement);
        if (!timer || timer->GetTestCount() == 0)
            continue;
        QDomElement list = document.createElement(QStringLiteral("EventList"));
        for (int i = 0; i < timer->GetTestCount(); ++i) {
            Zuzer::IInterfaceChannel* channel = nullptr;
            int kind = 0;
            // A test without a channel has no ID to write and is left out.
            if (!timer->GetTest(i, &channel, &kind) || !channel)
                continue;
            QDomElement event = document.createElement(QStringLiteral("Event"));
            event.setAttribute(QStringLiteral("EventType"), kind);
            // Index holds the channel's ID, not its position in a list; Load looks it up under the
            // same ID.
            event.setAttribute(QStringLiteral("Index"), channel->GetChannelID());
            list.appendChild(event);
        }
        saved.appendChild(list);
    }
}
