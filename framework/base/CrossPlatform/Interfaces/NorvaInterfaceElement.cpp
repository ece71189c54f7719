/*
 * Writes an interface's identity, channels, sensors and outputs to an XML element and applies such
 * an element to an interface that already exists. Saving walks the channels by position and gives
 * each a Channel element; a sensor that spans several channels is written once, and its later
 * channels carry the index of the first. Loading restores the identity, then handles the Channel
 * elements in document order, adding output channels where the model permits it, and resolves
 * those back references when it meets the channel that holds the sensor. Placement itself goes
 * through the owner, so it follows the owner's acceptance rules.
 */
#include "Interfaces/NorvaInterfaceElement.h"

#include "Foundation/Xml/ZXmlHelpers.h"
#include "Hardware/INorvaInterfaceHost.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaOutput.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaSensorProfiles.h"
#include "Interfaces/NorvaInterface.h"

#include <QDomDocument>
#include <QDomElement>

namespace {

// Gives the fallback both when the attribute is missing and when ReadIntAttribute reports failure,
// whatever it left in value.
int ElementIntAttribute(const QDomElement& element, const char* name, int fallback = 0)
{
    qint32 value = fallback;
    return ReadIntAttribute(element, QLatin1String(name), value) ? value : fallback;
}

} // namespace

NorvaInterfaceElement::NorvaInterfaceElement(NorvaInterface& owner) : m_owner(owner) {}

// Type is written here, but Load does not read it back: the interface being loaded keeps the type
// it was built with.
bool NorvaInterfaceElement::Save(QDomElement& element) const
{
    WriteIntAttribute(element, QStringLiteral("Type"), m_owner.GetInterfaceType());
    WriteIntAttribute(element, QStringLiteral("SubType"), m_owner.GetSubType());
    element.setAttribute(QStringLiteral("EUID"), m_owner.GetEUID().toString());
    QDomDocument document = element.ownerDocument();
    for (int i = 0; i < m_owner.GetChannelCount(); ++i) {
        QDomElement child = document.createElement(QStringLiteral("Channel"));
        element.appendChild(child);
        SaveChannel(i, child);
    }
    return true;
}

void NorvaInterfaceElement::SaveChannel(int position, QDomElement& child) const
{
    NorvaInterfaceChannel* channel = m_owner.GetChannel(position);
    QDomDocument document = child.ownerDocument();
    WriteIntAttribute(child, QStringLiteral("Index"), position);
    if (channel->GetDetectedSensorId() != 0) {
        WriteIntAttribute(child, QStringLiteral("ProbeID"), channel->GetDetectedSensorId());
        if (!channel->GetProbeName().isEmpty())
            child.setAttribute(QStringLiteral("ProbeName"), channel->GetProbeName());
    }
    // The cast gives null for an empty channel, and the tests below can null the sensor too. The
    // channel's probe and output are written all the same.
    auto* sensor = dynamic_cast<INorvaSensor*>(channel->GetSensor());
    INorvaInterfaceHost* hardware = m_owner.GetHost();
    if (sensor && hardware && hardware->IsDiscardUnplaced() && sensor->IsUnplacedDigitalSensor())
        sensor = nullptr;
    // What a load would leave out is not written.
    if (sensor && !NorvaSensorProfiles::IsDeviceId(sensor->GetSensorId()))
        sensor = nullptr;
    if (sensor) {
        int first = position;
        // Looks for the lowest channel holding the same sensor. With one sensor on channels 0 and
        // 1, channel 0 gets the Sensor element and channel 1 gets DuplicateSensorIndex 0.
        for (int j = 0; j < position; ++j) {
            if (m_owner.GetChannel(j)->GetSensor() == sensor) {
                first = j;
                break;
            }
        }
        if (first == position) {
            QDomElement saved = document.createElement(QStringLiteral("Sensor"));
            child.appendChild(saved);
            sensor->Save(saved);
        } else {
            WriteIntAttribute(child, QStringLiteral("DuplicateSensorIndex"), first);
        }
    }
    if (NorvaOutput* output = channel->GetNorvaOutput()) {
        QDomElement saved = document.createElement(QStringLiteral("Output"));
        child.appendChild(saved);
        output->Save(saved);
    }
}

bool NorvaInterfaceElement::Load(const QDomElement& element)
{
    // A missing or malformed EUID parses to a null QUuid, and the interface then keeps the one it
    // has.
    const QUuid euid(element.attribute(QStringLiteral("EUID")));
    if (!euid.isNull())
        m_owner.m_euid = euid;
    if (element.hasAttribute(QStringLiteral("SubType")))
        m_owner.SetSubType(ElementIntAttribute(element, "SubType", m_owner.GetSubType()));
    for (QDomElement child = element.firstChildElement(QStringLiteral("Channel")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("Channel"))) {
        const int index = ElementIntAttribute(child, "Index", -1);
        const QDomElement output = child.firstChildElement(QStringLiteral("Output"));
        bool created = false;
        // Only the next free position can be added. With two channels present, an element of index
        // 2 can append one and index 3 can then follow; index 3 met first would be skipped, so the
        // document order matters.
        if (index >= 0 && index == m_owner.GetChannelCount() && m_owner.CanRestoreOutputChannels() &&
            !output.isNull()) {
            const int outputType = ElementIntAttribute(output, "ID");
            if (outputType != 0)
                created = m_owner.AddOutputChannel(outputType);
        }
        NorvaInterfaceChannel* channel = m_owner.GetChannel(index);
        if (!channel)
            continue;
        channel->RestoreProbe(ElementIntAttribute(child, "ProbeID"),
                              child.attribute(QStringLiteral("ProbeName")));
        if (!child.firstChildElement(QStringLiteral("Sensor")).isNull() && !channel->GetSensor())
            LoadSensor(element, child, index, channel);
        // An output element of another type is not this channel's.
        NorvaOutput* channelOutput = channel->GetNorvaOutput();
        // A missing ID reads as -1 here, not 0, so it is not mistaken for type 0.
        if (!output.isNull() && channelOutput &&
            ElementIntAttribute(output, "ID", -1) == channelOutput->GetOutputType()) {
            channelOutput->Load(output);
            // Reported only for an output added by this load, and after its saved state is in, so
            // the host is not told of a half-restored output.
            if (created) {
                if (INorvaInterfaceHost* host = m_owner.GetHost())
                    host->ReportOutputAttached(channelOutput, &m_owner);
            }
        }
    }
    return true;
}

void NorvaInterfaceElement::LoadSensor(const QDomElement& element, const QDomElement& child, int index,
                                       NorvaInterfaceChannel* channel)
{
    // Later channels of the same sensor name this one.
    Zuzer::InterfaceChannelCollection channels{channel};
    // Collects the channels to bind, the one with the Sensor element first. All Channel elements
    // are scanned because the sensor must be placed on its whole set in one AddSensor call.
    for (QDomElement other = element.firstChildElement(QStringLiteral("Channel")); !other.isNull();
         other = other.nextSiblingElement(QStringLiteral("Channel"))) {
        if (ElementIntAttribute(other, "DuplicateSensorIndex", -1) != index)
            continue;
        NorvaInterfaceChannel* duplicate = m_owner.GetChannel(ElementIntAttribute(other, "Index", -1));
        if (!duplicate || channels.contains(duplicate))
            continue;
        // Sets the probe id before the sensor is placed, and leaves the probe name as it is; Load
        // restores the name when it handles that channel's own element.
        duplicate->RestoreProbe(ElementIntAttribute(other, "ProbeID"), duplicate->GetProbeName());
        channels.append(duplicate);
    }
    // A saved sensor the device could never report (no id, id 0, a channel
    // that refuses it) is left out, as plug detection leaves it out: placed
    // by hand it would be an empty sensor that the next save keeps and the
    // next load drops.
    const QDomElement saved = child.firstChildElement(QStringLiteral("Sensor"));
    const int sensorId = ElementIntAttribute(saved, "ID");
    NorvaSensor* sensor = m_owner.AcceptsPluggedSensor(index, sensorId)
                              ? m_owner.AddSensor(channels, sensorId, true, true)
                              : nullptr;
    if (sensor) {
        // With restoring set, AddSensor leaves the announcement to its caller, so it is made here,
        // once the saved state has been loaded.
        sensor->Load(saved);
        sensor->AnnounceSensor();
    }
}
