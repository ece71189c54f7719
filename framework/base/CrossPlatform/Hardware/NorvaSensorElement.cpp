/*
 * Copies a sensor's saved state between its fields and a "Sensor" element, working directly on the
 * sensor's members. Save writes the attributes and appends one child per measurement. Load expects
 * a sensor whose measurements already exist, because it matches the children to them by ID and
 * creates none, and it does not read the sensor's own ID back. In Load the values from the element
 * come first, and the rules that override them for certain sensor types and old settings follow.
 */
#include "Hardware/NorvaSensorElement.h"

#include "Foundation/Settings/ZLocaleSettings.h"
#include "Foundation/Xml/ZXmlHelpers.h"
#include "Hardware/INorvaSensorHost.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaSensor.h"
#include "Hardware/NorvaSensorProfiles.h"

#include <QDomDocument>
#include <QDomElement>

#include <algorithm>
#include <cmath>

int NorvaSensorElement::IntAttribute(const QDomElement& element, const char* name, int fallback)
{
    // Starts at the fallback, but value is trusted only when the read succeeds, so a failed read
    // gives the fallback whatever it left in value.
    qint32 value = fallback;
    return ReadIntAttribute(element, QLatin1String(name), value) ? value : fallback;
}

bool NorvaSensorElement::Save(const NorvaSensor& sensor, QDomElement& element)
{
    WriteIntAttribute(element, QStringLiteral("ID"), sensor.m_typeId);
    WriteDoubleAttribute(element, QStringLiteral("SamplePeriod"), sensor.m_samplePeriod);
    element.setAttribute(QStringLiteral("Name"), sensor.m_name);
    element.setAttribute(QStringLiteral("EUID"), sensor.m_euid.toString());
    WriteIntAttribute(element, QStringLiteral("SensorGain"), sensor.m_gainIndex);
    WriteIntAttribute(element, QStringLiteral("SensorResolution"), sensor.m_resolution);
    WriteDoubleAttribute(element, QStringLiteral("DistanceForFullRotation"), sensor.m_distanceForFullRotation);
    // Both attributes are left out when there is no timing configuration. Load takes the presence
    // of the type attribute as the sign that there is one.
    if (sensor.m_timingType != NorvaSensor::kNoTimingConfiguration) {
        WriteIntAttribute(element, QStringLiteral("UKTimingConfigurationType"), sensor.m_timingType);
        WriteIntAttribute(element, QStringLiteral("UKTimingConfigurationMeasMask"), sensor.m_timingMask);
    }
    WriteBoolAttribute(element, QStringLiteral("SensorZeroOnStart"), sensor.m_zeroOnStart);
    WriteBoolAttribute(element, QStringLiteral("UserTurnedSensorOn"), sensor.m_userTurnedOn);
    QDomDocument document = element.ownerDocument();
    for (const auto& measurement : sensor.m_measurements) {
        QDomElement child = document.createElement(QStringLiteral("Measurement"));
        // A QDom element is a handle to a shared node, so filling the child after appending it
        // still changes the document.
        element.appendChild(child);
        measurement->Save(child);
        // The ID is written on the sensor's element, not on the child, and only for an ISE
        // measurement that is both switched on and not internal.
        if (measurement->IsISE() && measurement->IsSwitchedOn() && !measurement->IsInternal())
            WriteIntAttribute(element, QStringLiteral("ConfiguredISEID"), measurement->GetID());
    }
    return true;
}

bool NorvaSensorElement::Load(NorvaSensor& sensor, const QDomElement& element)
{
    // A period the document cannot give (missing, malformed, not positive)
    // keeps the sensor's own: a period of 0 would stamp every sample alike.
    double period = 0.0;
    if (ReadDoubleAttribute(element, QStringLiteral("SamplePeriod"), period) && std::isfinite(period) &&
        period > 0.0)
        sensor.m_samplePeriod = period;
    // A missing or malformed EUID gives a null QUuid, which replaces the one the sensor had.
    sensor.m_euid = QUuid(element.attribute(QStringLiteral("EUID")));
    if (ZLocaleSettings::GetInstance().GetReadStoredNames() && element.hasAttribute(QStringLiteral("Name")))
        sensor.m_name = element.attribute(QStringLiteral("Name"));
    // Gain indices run from 0 to 3, as in NorvaSensorGain::IndexOfGain. A saved 7 becomes 3, and a
    // missing value becomes 0.
    sensor.m_gainIndex = std::clamp(NorvaSensorElement::IntAttribute(element, "SensorGain"), 0, 3);
    sensor.m_resolution = NorvaSensorElement::IntAttribute(element, "SensorResolution");
    double distance = 0.0;
    // Unlike the period, a distance that is missing or not finite does not keep the sensor's
    // value: it becomes 0.
    if (!ReadDoubleAttribute(element, QStringLiteral("DistanceForFullRotation"), distance) ||
        !std::isfinite(distance))
        distance = 0.0;
    sensor.m_distanceForFullRotation = distance;
    ReadBoolAttribute(element, QStringLiteral("SensorZeroOnStart"), sensor.m_zeroOnStart);
    ReadBoolAttribute(element, QStringLiteral("UserTurnedSensorOn"), sensor.m_userTurnedOn);
    // Must follow the reading of SamplePeriod, since it discards the saved period for these
    // sensors.
    if (NorvaSensorProfiles::Has(sensor.m_typeId, NorvaSensorProfiles::TwoInputAdapter))
        sensor.m_samplePeriod = sensor.m_defaultPeriod;
    const INorvaSensorHost* host = sensor.GetSensorHost();
    // Clears the flag just read, so it has to come after it. It applies only while settings older
    // than version 1 are loading; without a host the saved flag stands.
    if (host && host->IsLoadingSettings() && host->GetSettingsVersion() < 1 &&
        !NorvaSensorProfiles::Has(sensor.m_typeId, NorvaSensorProfiles::KeepsOldZeroOnStart))
        sensor.m_zeroOnStart = false;
    sensor.SetResolution(sensor.m_resolution);
    sensor.SetDistanceForFullRotation(sensor.m_distanceForFullRotation);
    for (QDomElement child = element.firstChildElement(QStringLiteral("Measurement")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("Measurement"))) {
        qint32 id = 0;
        if (!ReadIntAttribute(child, QStringLiteral("ID"), id))
            continue;
        if (NorvaMeasurement* measurement = sensor.FindMeasurementById(id))
            measurement->Load(child);
    }
    // Without the type attribute both timing fields keep their values; an unreadable mask becomes
    // 0. The values are only stored here, and no measurement is shown or hidden for them.
    if (element.hasAttribute(QStringLiteral("UKTimingConfigurationType"))) {
        sensor.m_timingType = NorvaSensorElement::IntAttribute(element, "UKTimingConfigurationType",
                                                               NorvaSensor::kNoTimingConfiguration);
        sensor.m_timingMask = NorvaSensorElement::IntAttribute(element, "UKTimingConfigurationMeasMask");
    }
    return true;
}
