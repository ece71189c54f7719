/*
 * Keeps the state of one connector and hands questions about the hardware to its interface,
 * passing the channel id or the channel itself. Detection and placement arrive separately: the
 * detected id names the probe, while a placed sensor supplies that name only when its id matches
 * and the string tables have none. Changes to the detected id, the attachments or a cleared sensor
 * are reported through the host when there is one. Names, ids and type have to be set before the
 * probe is named, because its name is built from the label at that moment and is not refreshed by
 * the plain setters.
 */
#include "Hardware/NorvaInterfaceChannel.h"

#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Foundation/Numbers/NameUnitLabels.h"
#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/INorvaSensorHost.h"
#include "Hardware/NorvaOutput.h"
#include "Hardware/NorvaSensor.h"

#include <QStringList>

namespace {

constexpr int kPhotogateTimerId = 266;
constexpr int kPhotogateTimer2055Id = 2055;

// A localised name the string tables could not give: empty, or marked.
bool IsMissingName(const QString& name)
{
    return name.isEmpty() || name.startsWith(QLatin1Char('?'));
}

} // namespace

NorvaInterfaceChannel::NorvaInterfaceChannel(INorvaInterface* owner, DatasheetManager* datasheets,
                                             INorvaSensorHost* host)
    : m_datasheets(datasheets ? datasheets : DatasheetManager::Instance()), m_interface(owner), m_host(host)
{
}

NorvaInterfaceChannel::~NorvaInterfaceChannel() = default;

// The match is exact and case-sensitive, so "classicanalog" or an empty text gives OtherChannel.
int NorvaInterfaceChannel::ChannelTypeFromText(const QString& text)
{
    if (text == QLatin1String("Trellis"))
        return TrellisChannel;
    if (text == QLatin1String("ClassicAnalog"))
        return ClassicAnalog;
    if (text == QLatin1String("ClassicDigital"))
        return ClassicDigital;
    if (text == QLatin1String("Output"))
        return OutputChannel;
    return OtherChannel;
}

Zuzer::IInterface* NorvaInterfaceChannel::GetInterface() const
{
    return m_interface;
}

// Defined here because turning a NorvaOutput pointer into its base needs the complete class, which
// the header only declares.
Zuzer::IOutput* NorvaInterfaceChannel::GetOutput() const
{
    return m_output;
}

// Overwrites an earlier SetManualChoice, so a manual choice that differs from the default has to
// be set after this call.
void NorvaInterfaceChannel::SetPlugDetection(bool detects)
{
    m_plugDetection = detects;
    m_manualChoice = !detects;
}

void NorvaInterfaceChannel::SetQualifierFlags(bool first, bool second)
{
    m_firstQualifier = first;
    m_secondQualifier = second;
}

// Clearing leaves the detected id and the probe name alone, since the probe may still be plugged
// in. ClearSensor empties the same two pointers but reports nothing.
void NorvaInterfaceChannel::SetSensor(Zuzer::ISensor* sensor)
{
    m_sensor = sensor;
    // Null for a null sensor or one of another class; such a sensor is still held in m_sensor, but
    // gets no interface and cannot name the probe.
    m_norvaSensor = dynamic_cast<NorvaSensor*>(sensor);
    if (sensor) {
        if (m_norvaSensor)
            m_norvaSensor->SetInterface(m_interface);
        // A sensor built from the datasheet it keeps has a name where the
        // string tables have none: the probe takes it.
        if (m_norvaSensor && m_detectedSensorId != 0 && m_norvaSensor->GetSensorId() == m_detectedSensorId &&
            IsMissingName(LocalisedSensorName())) {
            // The old name is kept for comparison, so placing the same sensor again raises no
            // second event.
            const QString before = m_probeName;
            RenameProbe();
            if (m_probeName != before && m_host)
                m_host->ReportProbeChanged(m_detectedSensorId, this);
        }
        return;
    }
    if (m_host)
        m_host->ReportChannelSensorCleared();
}

// The result tells whether an output is bound, not whether it was running before.
bool NorvaInterfaceChannel::StopOutput()
{
    if (!m_output)
        return false;
    m_output->SetEnabled(false);
    return true;
}

bool NorvaInterfaceChannel::StartOutput()
{
    if (!m_output)
        return false;
    m_output->SetEnabled(true);
    return true;
}

bool NorvaInterfaceChannel::IsReady() const
{
    return m_interface && m_interface->IsChannelReady(this);
}

QString NorvaInterfaceChannel::GetLabel() const
{
    if (m_interface && !m_interface->GetDisplayName().isEmpty() && m_interface->GetSubType() == 0 &&
        m_datasheets) {
        // Both texts go into one arg call, so a percent sign followed by a digit in the display
        // name is not taken for the place of the channel name.
        return m_datasheets->GetResourceInfo()
            .GetInterfaceString(QStringLiteral("IfChanJoin"))
            .arg(m_interface->GetDisplayName(), m_name);
    }
    return m_name;
}

// The id is stored first because RenameProbe reads it, and the name is rebuilt before anyone is
// told, so host and interface both find the new pair. After RestoreProbe with the same id this
// does nothing.
void NorvaInterfaceChannel::SetDetectedSensorId(int sensorId)
{
    if (sensorId == m_detectedSensorId)
        return;
    m_detectedSensorId = sensorId;
    RenameProbe();
    if (m_host)
        m_host->ReportProbeChanged(sensorId, this);
    if (m_interface)
        m_interface->OnSensorsChanged();
}

// Without datasheets an id of 12 gives "12", which does not count as missing, so the placed
// sensor's own name is then not used.
QString NorvaInterfaceChannel::LocalisedSensorName() const
{
    return m_datasheets ? m_datasheets->GetResourceInfo().GetSensorName(m_detectedSensorId)
                        : QString::number(m_detectedSensorId);
}

void NorvaInterfaceChannel::RenameProbe()
{
    if (m_detectedSensorId == 0) {
        m_probeName.clear();
        return;
    }
    QString sensorName = LocalisedSensorName();
    // The ids must agree because the placed sensor may differ from the detected one. If it has no
    // name either, the empty or marked text stays.
    if (IsMissingName(sensorName) && m_norvaSensor && m_norvaSensor->GetSensorId() == m_detectedSensorId &&
        !m_norvaSensor->GetName().isEmpty())
        sensorName = m_norvaSensor->GetName();
    m_probeName = JoinNameAndUnit(sensorName, GetLabel(), false);
    // The gates of a photogate timer, all but its third input, are named
    // after the probe pattern.
    if (auto* adapter = dynamic_cast<INorvaDigitalAdapter*>(m_interface)) {
        // Counts from zero, so 2 is the third input. With no adapter sensor the id becomes 0,
        // which matches neither timer, and the name stays plain.
        int offset = 0;
        INorvaSensor* adapterSensor = adapter->FindSensorForChannel(this, &offset);
        const int adapterId = adapterSensor ? adapterSensor->GetSensorId() : 0;
        const QString pattern = m_host ? m_host->GetPhotogateProbePattern() : QString();
        if ((adapterId == kPhotogateTimerId || adapterId == kPhotogateTimer2055Id) && offset != 2 &&
            !pattern.isEmpty())
            m_probeName = pattern.arg(m_probeName);
    }
}

// Appends without clearing, so the caller passes empty lists to get just this channel's sensors.
// Both lists grow together: ids[i] belongs to names[i] if they started equally long.
bool NorvaInterfaceChannel::ListSelectableSensors(QVector<int>& ids, QStringList& names) const
{
    if (!m_interface)
        return false;
    QVector<QPair<QString, int>> sensors;
    const bool listed = m_interface->ListSelectableSensors(m_channelId, sensors);
    for (const auto& entry : sensors) {
        ids.append(entry.second);
        names.append(entry.first);
    }
    return listed;
}

Zuzer::ISensor* NorvaInterfaceChannel::AddSensorById(int sensorId)
{
    return m_interface ? m_interface->AddSensorToChannel(this, sensorId, false) : nullptr;
}

bool NorvaInterfaceChannel::IsChannelInRange() const
{
    return m_interface && m_interface->IsChannelInRange(m_channelId);
}

int NorvaInterfaceChannel::ReadChannelWord() const
{
    return m_interface ? m_interface->ReadChannelWord(m_channelId) : -1;
}

bool NorvaInterfaceChannel::WriteChannelWord(int value) const
{
    return m_interface && m_interface->WriteChannelWord(m_channelId, value);
}

// True also when the value was already attached; it is kept once, which lets RemoveAttachment stop
// at the first match.
bool NorvaInterfaceChannel::AddAttachment(qint64 attachment)
{
    if (!m_attachments.contains(attachment))
        m_attachments.append(attachment);
    return true;
}

bool NorvaInterfaceChannel::RemoveAttachment(qint64 attachment)
{
    const int index = m_attachments.indexOf(attachment);
    if (index < 0)
        return false;
    m_attachments.remove(index);
    return true;
}

// False only for null; a timer already in the list counts as success.
bool NorvaInterfaceChannel::AddCustomTimer(Zuzer::ICustomTimer* timer)
{
    if (timer && !m_customTimers.contains(timer))
        m_customTimers.append(timer);
    return timer != nullptr;
}

bool NorvaInterfaceChannel::RemoveCustomTimer(Zuzer::ICustomTimer* timer)
{
    const int index = m_customTimers.indexOf(timer);
    if (index < 0)
        return false;
    m_customTimers.remove(index);
    return true;
}

// Moves one way, despite the name: with 5 detected here and 12 there, this channel ends with 12
// and the other with 0. An id of 0 there leaves this one's id as it is. The placed sensors and
// outputs are not touched.
void NorvaInterfaceChannel::SwapWith(NorvaInterfaceChannel& other)
{
    if (&other == this)
        return;
    if (other.m_detectedSensorId != 0) {
        SetDetectedSensorId(other.m_detectedSensorId);
        other.SetDetectedSensorId(0);
    }
    // Copied and cleared before the first announcement, so a handler finds the other channel
    // already empty. Two attachments and one timer give three reports, even if one of them was
    // attached here before.
    const QVector<qint64> attachments = other.m_attachments;
    const QVector<Zuzer::ICustomTimer*> timers = other.m_customTimers;
    other.m_attachments.clear();
    other.m_customTimers.clear();
    auto announce = [&]() {
        if (m_host)
            m_host->ReportChannelSwapped(&other, this);
    };
    for (qint64 attachment : attachments) {
        AddAttachment(attachment);
        announce();
    }
    for (Zuzer::ICustomTimer* timer : timers) {
        AddCustomTimer(timer);
        announce();
    }
}

bool NorvaInterfaceChannel::IsQuartzClassicAnalogChannel() const
{
    return m_interface && m_interface->GetInterfaceType() == ZData::Quartz &&
           m_channelType == ClassicAnalog &&
           ((m_channelId >= 8 && m_channelId <= 10) || (m_channelId >= 45 && m_channelId <= 47));
}

bool NorvaInterfaceChannel::IsQuartzClassicDigitalChannel() const
{
    return m_interface && m_interface->GetInterfaceType() == ZData::Quartz &&
           m_channelType == ClassicDigital && m_channelId >= 27 && m_channelId <= 34;
}

bool NorvaInterfaceChannel::IsQuartzClassicChannel() const
{
    return IsQuartzClassicAnalogChannel() || IsQuartzClassicDigitalChannel();
}

bool NorvaInterfaceChannel::IsAnalogOutputChannel() const
{
    return m_channelType == ClassicAnalog && m_idTag.contains(QLatin1String("Output"));
}

// The test depends on the interface: Basalt and Granite go by channel type and id tag, Quartz and
// Shale by id alone. On Quartz, ids 4 to 7 lie outside the classic analog ranges, so a channel is
// never both.
bool NorvaInterfaceChannel::IsAnalogInputChannel() const
{
    if (!m_interface)
        return false;
    const int type = m_interface->GetInterfaceType();
    if (type == ZData::Basalt || type == ZData::Granite)
        return m_channelType == ClassicAnalog && !IsAnalogOutputChannel();
    if (type == ZData::Quartz)
        return m_channelId >= 4 && m_channelId <= 7;
    if (type == ZData::Shale)
        return m_channelId == 2 || m_channelId == 3;
    return false;
}

NorvaInterfaceChannel*
NorvaInterfaceChannel::FindChannelBySensor(const QVector<NorvaInterfaceChannel*>& channels,
                                           const Zuzer::ISensor* sensor)
{
    // Without this check a null sensor would match the first channel that has none placed.
    if (!sensor)
        return nullptr;
    for (NorvaInterfaceChannel* channel : channels) {
        if (channel && channel->GetSensor() == sensor)
            return channel;
    }
    return nullptr;
}
