// The hardware manager's "Hardware" element of a document.
#include "Hardware/NorvaHardwareSettings.h"

#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/INorvaInterfaceChannel.h"
#include "Hardware/INorvaSensor.h"
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaInterfaceRoster.h"
#include "Hardware/NorvaSensorPlacement.h"
#include "Hardware/NorvaSensorProfiles.h"
#include "Hardware/NorvaUsbArrivals.h"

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
// Save writes this number. LoadSteps reads the attribute back into m_version for GetVersion and
// does not branch on it.
constexpr int kSavedVersion = 1;

// A decimal attribute; false when it is missing or not a number.
bool ReadDecimal(const QDomElement& element, const QString& name, int& value)
{
    // toInt reports through the flag whether the whole attribute was a number. A missing attribute
    // reads as an empty text and fails the same way.
    bool numeric = false;
    const int read = element.attribute(name).toInt(&numeric, 10);
    // The caller's variable is written only on success, so whatever it was preset to acts as the
    // default. In LoadSteps a missing "SubType" therefore stays 0.
    if (numeric)
        value = read;
    return numeric;
}

} // namespace

NorvaHardwareSettings::NorvaHardwareSettings(NorvaHardware& hardware) : m_hardware(hardware) {}

int NorvaHardwareSettings::Save(QDomElement& element)
{
    // A null element belongs to no document that could create children for it. Nothing is written
    // then, and the result is the same 0 as after a full save.
    if (element.isNull())
        return 0;
    QDomDocument document = element.ownerDocument();
    element.setAttribute(kVersionAttribute, kSavedVersion);

    QDomElement zuzerSettings = document.createElement(kZuzerSettings);
    // A QDomElement is a handle on a shared node, so what is written to it after appendChild still
    // lands in the document. The other children below rely on this too.
    element.appendChild(zuzerSettings);
    m_hardware.m_derivativeSettings.Save(zuzerSettings);

    QDomElement unconnected = document.createElement(kUnconnectedSensor);
    element.appendChild(unconnected);
    for (INorvaSensor* sensor : m_hardware.m_placement.GetUnattached()) {
        // A sensor no device reports has no datasheet to be made from again.
        if (!NorvaSensorProfiles::IsDeviceId(sensor->GetSensorId()))
            continue;
        QDomElement saved = document.createElement(kSensor);
        unconnected.appendChild(saved);
        sensor->Save(saved);
    }

    for (INorvaInterface* hardwareInterface : m_hardware.m_roster.GetListed()) {
        QDomElement saved = document.createElement(kInterface);
        element.appendChild(saved);
        hardwareInterface->Save(saved);
    }
    // The digital event interface comes last, after every other interface.
    if (INorvaDigitalInterface* digitalEvents = m_hardware.m_roster.GetExistingDigitalEvents()) {
        // Saved under the same element name as the others. LoadSteps tells it apart by its "Type"
        // attribute.
        QDomElement saved = document.createElement(kInterface);
        element.appendChild(saved);
        digitalEvents->Save(saved);
    }
    return 0;
}

int NorvaHardwareSettings::Load(const QDomElement& element)
{
    // A load started from inside a load (by a handler of its events) would
    // work on the half-built configuration.
    if (m_loading) {
        qWarning("Hardware settings are being loaded already");
        return NorvaHardware::kSettingsLoadFailed;
    }
    // LoadSteps has no failure code of its own: it returns 0 at its end or leaves by an exception,
    // which is turned into the result code here and does not reach the caller.
    try {
        return LoadSteps(element);
    } catch (const std::exception& failure) {
        // LoadSteps clears the flag only when it runs to its end, so both handlers have to clear
        // it. Left set, it would make each later Load return at the check above.
        m_loading = false;
        qWarning("Hardware settings could not be loaded to the end: %s", failure.what());
    } catch (...) {
        m_loading = false;
        qWarning("Hardware settings could not be loaded to the end");
    }
    // What was read before the failure stays.
    return NorvaHardware::kSettingsLoadFailed;
}

int NorvaHardwareSettings::LoadSteps(const QDomElement& element)
{
    m_loading = true;
    m_hardware.m_placement.ClearDeferred();
    // Reset first, because ReadDecimal leaves the variable alone on failure. Without this, an
    // element with no version would report that of the previous load.
    m_version = 0;
    ReadDecimal(element, kVersionAttribute, m_version);

    // The sensors on the channels go: the document's interfaces bring their
    // own. Each is deleted once, after every channel let go of it.
    for (INorvaInterface* hardwareInterface : QVector<INorvaInterface*>(m_hardware.m_roster.GetListed())) {
        // The loop runs over a copy of the list, so an interface may have left the roster before
        // its turn comes. It is looked up again before its pointer is used.
        if (!m_hardware.m_roster.IsListed(hardwareInterface))
            continue;
        for (Zuzer::IInterfaceChannel* listed : hardwareInterface->GetChannels()) {
            // Each channel is asked for its sensor only at its turn. When a sensor occupies two
            // channels, the second has already let go of it and yields null, so the sensor is not
            // deleted twice.
            auto* channel = dynamic_cast<INorvaInterfaceChannel*>(listed);
            if (auto* sensor = channel ? dynamic_cast<INorvaSensor*>(channel->GetSensor()) : nullptr)
                m_hardware.m_placement.DeleteOwnedSensor(sensor, true);
        }
    }

    m_hardware.m_usbArrivals.CloseDetectionPorts();
    // The list is copied because RemoveInterface takes entries out of the one the roster holds.
    // The digital adapter is left in place, which is why its channel map is rebuilt afterwards.
    for (INorvaInterface* hardwareInterface : QVector<INorvaInterface*>(m_hardware.m_roster.GetListed())) {
        if (hardwareInterface != m_hardware.m_roster.GetDigitalAdapter())
            m_hardware.m_roster.RemoveInterface(hardwareInterface, true, true);
    }
    if (INorvaDigitalAdapter* ports = m_hardware.m_roster.ExistingAdapterPorts())
        ports->RebuildChannelMap();

    // If this element is missing, the null element returned has no children either, and the loop
    // below simply does not run.
    const QDomElement unconnected = element.firstChildElement(kUnconnectedSensor);
    for (QDomElement saved = unconnected.firstChildElement(kSensor); !saved.isNull();
         saved = saved.nextSiblingElement(kSensor)) {
        // The same test as in Save: an entry without a decimal "ID", or with one that is no device
        // id, is passed over and the rest are still read.
        int sensorId = 0;
        if (!ReadDecimal(saved, kId, sensorId) || !NorvaSensorProfiles::IsDeviceId(sensorId))
            continue;
        INorvaSensor* sensor = m_hardware.m_placement.CreateSensorById(sensorId);
        if (!sensor)
            continue;
        sensor->InitSensorOptions();
        if (sensor->IsDigitalAdapterSensor()) {
            if (INorvaDigitalAdapter* adapter = m_hardware.m_roster.AdapterPorts(true))
                adapter->AddDigitalSensor(sensor, -1);
        }
        // The saved state is read after the options are initialised, so that the initial values
        // cannot replace it. Registering and announcing come last, when the sensor already carries
        // its saved state.
        sensor->Load(saved);
        m_hardware.m_placement.RegisterSensor(sensor);
        // While the load runs a sensor that wants a place waits in the
        // deferred list.
        sensor->AnnounceSensor();
    }

    // A document without this element leaves the derivative settings as they are; they are not
    // reset.
    const QDomElement zuzerSettings = element.firstChildElement(kZuzerSettings);
    if (!zuzerSettings.isNull())
        m_hardware.m_derivativeSettings.Load(zuzerSettings);

    for (QDomElement saved = element.firstChildElement(kInterface); !saved.isNull();
         saved = saved.nextSiblingElement(kInterface)) {
        // An interface needs a decimal "Type" to be created at all, while a missing "SubType"
        // counts as 0.
        int type = ZData::None;
        if (!ReadDecimal(saved, kType, type))
            continue;
        int subtype = 0;
        ReadDecimal(saved, kSubType, subtype);
        if (type == ZData::DigitalInterface) {
            // The digital event interface comes from the roster and is filled in place. It does
            // not go through CreateInterface and AddInterface like the others.
            if (INorvaDigitalInterface* digitalEvents = m_hardware.m_roster.GetDigitalEventInterface())
                digitalEvents->Load(saved);
            continue;
        }
        // Forced: the document's interfaces are what the user configured,
        // whatever the current hardware.
        INorvaInterface* hardwareInterface = m_hardware.m_roster.CreateInterface(type, subtype, true);
        if (!hardwareInterface)
            continue;
        // The digital adapter is the one the removal loop above spared, so it is not added here.
        // Its type is still noted and its saved state still loaded.
        if (hardwareInterface->GetInterfaceType() != ZData::DigitalAdapter)
            m_hardware.m_roster.AddInterface(hardwareInterface);
        m_hardware.m_roster.NoteHardwareType(hardwareInterface->GetInterfaceType());
        hardwareInterface->Load(saved);
    }

    // Raised while m_loading is still true: a handler that calls Load is turned away. The deferred
    // sensors have not been dealt with yet at this point.
    m_hardware.SettingsLoaded.Raise(m_hardware);

    // A copy, because detaching a sensor or a handler of SensorNeedsPlacement can change the live
    // list. Each sensor is checked against the live list before it is touched.
    const QVector<INorvaSensor*> deferred = m_hardware.m_placement.GetDeferredSensors();
    for (INorvaSensor* sensor : deferred) {
        // A sensor deleted meanwhile has left the list.
        if (!m_hardware.m_placement.GetDeferredSensors().contains(sensor) ||
            !sensor->IsUnplacedDigitalSensor())
            continue;
        // The flag set through SetRescanFlags or SetDiscardUnplaced decides: true detaches the
        // sensor without asking, false raises the event so that a handler can find it a place.
        if (m_hardware.m_discardUnplaced) {
            m_hardware.m_placement.DetachSensor(sensor, false, nullptr);
        } else {
            Zuzer::SensorEventArgs args(sensor);
            m_hardware.SensorNeedsPlacement.Raise(m_hardware, args);
        }
    }
    m_loading = false;
    return 0;
}
