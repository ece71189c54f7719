// The hardware manager's "Hardware" element of a document: saving the
// derivative settings, the sensors on no channel and every interface, and
// loading them in place of the configuration that exists.
#include "Hardware/NorvaHardware.h"

#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/INorvaInterfaceChannel.h"
#include "Hardware/INorvaSensor.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>

#include <exception>

namespace {

const QString kVersionAttribute = QStringLiteral("Version");
const QString kZuzerSettings = QStringLiteral("ZuzerSettings");
const QString kUnconnectedSensor = QStringLiteral("UnconnectedSensor");
const QString kSensor = QStringLiteral("Sensor");
const QString kInterface = QStringLiteral("Interface");
const QString kType = QStringLiteral("Type");
const QString kSubType = QStringLiteral("SubType");
const QString kId = QStringLiteral("ID");
constexpr int kSavedVersion = 1;

// A decimal attribute; false when it is missing or not a number.
bool ReadDecimal(const QDomElement& element, const QString& name, int& value)
{
    bool numeric = false;
    const int read = element.attribute(name).toInt(&numeric, 10);
    if (numeric)
        value = read;
    return numeric;
}

} // namespace

int NorvaHardware::SaveSettings(QDomElement& element)
{
    if (element.isNull())
        return 0;
    QDomDocument document = element.ownerDocument();
    element.setAttribute(kVersionAttribute, kSavedVersion);

    QDomElement zuzerSettings = document.createElement(kZuzerSettings);
    element.appendChild(zuzerSettings);
    m_derivativeSettings.Save(zuzerSettings);

    QDomElement unconnected = document.createElement(kUnconnectedSensor);
    element.appendChild(unconnected);
    for (INorvaSensor* sensor : m_unattachedSensors) {
        QDomElement saved = document.createElement(kSensor);
        unconnected.appendChild(saved);
        sensor->Save(saved);
    }

    for (INorvaInterface* hardwareInterface : m_interfaces) {
        QDomElement saved = document.createElement(kInterface);
        element.appendChild(saved);
        hardwareInterface->Save(saved);
    }
    // The digital event interface comes last, after every other interface.
    if (m_digitalEvents) {
        QDomElement saved = document.createElement(kInterface);
        element.appendChild(saved);
        m_digitalEvents->Save(saved);
    }
    return 0;
}

int NorvaHardware::LoadSettings(const QDomElement& element)
{
    // A load started from inside a load (by a handler of its events) would
    // work on the half-built configuration.
    if (m_loadingSettings) {
        qWarning("Hardware settings are being loaded already");
        return kSettingsLoadFailed;
    }
    try {
        return LoadSettingsSteps(element);
    } catch (const std::exception& failure) {
        m_loadingSettings = false;
        qWarning("Hardware settings could not be loaded to the end: %s", failure.what());
    } catch (...) {
        m_loadingSettings = false;
        qWarning("Hardware settings could not be loaded to the end");
    }
    // What was read before the failure stays.
    return kSettingsLoadFailed;
}

int NorvaHardware::LoadSettingsSteps(const QDomElement& element)
{
    m_loadingSettings = true;
    m_deferredSensors.clear();
    m_settingsVersion = 0;
    ReadDecimal(element, kVersionAttribute, m_settingsVersion);

    // The sensors on the channels go: the document's interfaces bring their
    // own. Each is deleted once, after every channel let go of it.
    for (INorvaInterface* hardwareInterface : QVector<INorvaInterface*>(m_interfaces)) {
        if (!IsListed(hardwareInterface))
            continue;
        for (Zuzer::IInterfaceChannel* listed : hardwareInterface->GetChannels()) {
            auto* channel = dynamic_cast<INorvaInterfaceChannel*>(listed);
            if (auto* sensor = channel ? dynamic_cast<INorvaSensor*>(channel->GetSensor()) : nullptr)
                DeleteOwnedSensor(sensor, true);
        }
    }

    CloseDetectionPorts();
    for (INorvaInterface* hardwareInterface : QVector<INorvaInterface*>(m_interfaces)) {
        if (hardwareInterface != m_digitalAdapter)
            RemoveInterface(hardwareInterface, true, true);
    }
    if (INorvaDigitalAdapter* ports = ExistingAdapterPorts())
        ports->RebuildChannelMap();

    const QDomElement unconnected = element.firstChildElement(kUnconnectedSensor);
    for (QDomElement saved = unconnected.firstChildElement(kSensor); !saved.isNull();
         saved = saved.nextSiblingElement(kSensor)) {
        int sensorId = 0;
        if (!ReadDecimal(saved, kId, sensorId))
            continue;
        INorvaSensor* sensor = CreateSensorById(sensorId);
        if (!sensor)
            continue;
        sensor->InitSensorOptions();
        if (sensor->IsDigitalAdapterSensor()) {
            if (INorvaDigitalAdapter* adapter = AdapterPorts(true))
                adapter->AddDigitalSensor(sensor, -1);
        }
        sensor->Load(saved);
        RegisterSensor(sensor);
        // While the load runs a sensor that wants a place waits in the
        // deferred list.
        sensor->AnnounceSensor();
    }

    const QDomElement zuzerSettings = element.firstChildElement(kZuzerSettings);
    if (!zuzerSettings.isNull())
        m_derivativeSettings.Load(zuzerSettings);

    for (QDomElement saved = element.firstChildElement(kInterface); !saved.isNull();
         saved = saved.nextSiblingElement(kInterface)) {
        int type = ZData::None;
        if (!ReadDecimal(saved, kType, type))
            continue;
        int subtype = 0;
        ReadDecimal(saved, kSubType, subtype);
        if (type == ZData::DigitalInterface) {
            GetDigitalEventInterface();
            if (m_digitalEvents)
                m_digitalEvents->Load(saved);
            continue;
        }
        // Forced: the document's interfaces are what the user configured,
        // whatever the current hardware.
        INorvaInterface* hardwareInterface = CreateInterface(type, subtype, true);
        if (!hardwareInterface)
            continue;
        if (hardwareInterface->GetInterfaceType() != ZData::DigitalAdapter)
            AddInterface(hardwareInterface);
        NoteHardwareType(hardwareInterface->GetInterfaceType());
        hardwareInterface->Load(saved);
    }

    SettingsLoaded.Raise(*this);

    const QVector<INorvaSensor*> deferred = m_deferredSensors;
    for (INorvaSensor* sensor : deferred) {
        // A sensor deleted meanwhile has left the list.
        if (!m_deferredSensors.contains(sensor) || !sensor->IsUnplacedDigitalSensor())
            continue;
        if (m_discardUnplaced) {
            DetachSensor(sensor, false, nullptr);
        } else {
            Zuzer::SensorEventArgs args(sensor);
            SensorNeedsPlacement.Raise(*this, args);
        }
    }
    m_loadingSettings = false;
    return 0;
}
