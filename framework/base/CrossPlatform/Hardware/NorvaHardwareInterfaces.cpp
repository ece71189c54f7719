// The hardware manager's interface types, its interface list and the sensors
// it keeps: creating and adding interfaces, removing all of them, and the
// sensor queries over the list.
#include "Hardware/NorvaHardware.h"

#include "Foundation/ZTimer.h"
#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/INorvaSensor.h"
#include "Hardware/NorvaInterfaceFactory.h"
#include "Hardware/Zuzer/IMeasurement.h"
#include "Hardware/Zuzer/IOutput.h"

#include <QDebug>

namespace {

// Which interfaces may not run beside the current hardware: Granite (2) and
// Basalt (1) own the computer, Quartz and Shale (3) cannot join them.
int RejectionClass(int type)
{
    switch (type) {
    case ZData::Granite:
        return 2;
    case ZData::Basalt:
        return 1;
    case ZData::Quartz:
    case ZData::Shale:
        return 3;
    default:
        return 0;
    }
}

bool IsRejected(int rejectionClass, int hardwareType)
{
    const bool ownedByGraniteOrBasalt = hardwareType == ZData::Granite || hardwareType == ZData::Basalt;
    switch (rejectionClass) {
    case 0:
    case 3:
        return ownedByGraniteOrBasalt;
    case 1:
        return hardwareType == ZData::Granite || NorvaHardware::IsTrellisFamilyType(hardwareType);
    case 2:
        return hardwareType == ZData::Basalt || NorvaHardware::IsTrellisFamilyType(hardwareType);
    default:
        return false;
    }
}

// The interface types a device name may hold, first match winning.
struct NamedType
{
    const char* name;
    ZData::InterfaceType type;
};

constexpr NamedType kNamedTypes[] = {
    {"Skytether", ZData::Skytether2},
    {"FlintLink", ZData::FlintLinkAir},
    {"Spectrometer", ZData::NorvaSpectrometer},
    {"Polarimeter", ZData::Polarimeter},
    {"Shale", ZData::Shale},
    {"Thermette", ZData::WirelessTemperature},
};

} // namespace

// ---- interface types ----

bool NorvaHardware::IsTrellisFamilyType(int type)
{
    return (type >= ZData::Tendril && type <= ZData::FlintVesk) || type == ZData::Quartz ||
           type == ZData::FlintLinkAir || type == ZData::Skytether2 || type == ZData::OhausBalance ||
           type == ZData::Polarimeter || type == ZData::Shale || type == ZData::FlintVantage ||
           ZData::IsWirelessSensorType(type);
}

ZData::InterfaceType NorvaHardware::InterfaceTypeFromName(const QString& deviceName)
{
    for (const NamedType& named : kNamedTypes) {
        if (deviceName.contains(QLatin1String(named.name), Qt::CaseInsensitive))
            return named.type;
    }
    return ZData::None;
}

bool NorvaHardware::IsTrellisFamilyHardware() const
{
    return IsTrellisFamilyType(m_hardwareType);
}

void NorvaHardware::NoteHardwareType(int type)
{
    if (type != ZData::DigitalAdapter && type != ZData::AnalogAdapter &&
        type != ZData::DigitalFunctionGenerator && type != ZData::Computer)
        m_hardwareType = type;
}

// ---- creating and listing interfaces ----

INorvaInterface* NorvaHardware::CreateInterface(int type, int subtype, bool force)
{
    if (type == ZData::DigitalAdapter)
        return GetDigitalAdapterInterface(true);
    std::unique_ptr<INorvaInterface> created = NorvaInterfaceFactory::Create(type, subtype);
    if (!created || force)
        return created.release();
    const int rejectionClass = RejectionClass(type);
    if (IsRejected(rejectionClass, m_hardwareType)) {
        qDebug().noquote() << QStringLiteral(
                                  "Reject interface - current hardware type: %1 interface being deleted: %2")
                                  .arg(m_hardwareType)
                                  .arg(rejectionClass);
        return nullptr;
    }
    return created.release();
}

INorvaInterface* NorvaHardware::GetDigitalAdapterInterface(bool addToList)
{
    if (!m_digitalAdapter)
        m_digitalAdapter = NorvaInterfaceFactory::Create(ZData::DigitalAdapter, 0).release();
    if (m_digitalAdapter && addToList && !IsListed(m_digitalAdapter))
        m_interfaces.append(m_digitalAdapter);
    return m_digitalAdapter;
}

void NorvaHardware::AddInterface(INorvaInterface* hardwareInterface)
{
    if (!hardwareInterface || hardwareInterface->GetInterfaceType() == ZData::DigitalAdapter)
        return;
    m_interfaces.append(hardwareInterface);
    m_retiredInterfaces.removeAll(hardwareInterface);
    if (InterfaceAdded.GetHandlerCount() > 0) {
        Zuzer::InterfaceEventArgs args(hardwareInterface);
        InterfaceAdded.Raise(*this, args);
    }
}

bool NorvaHardware::IsInterfaceTypeSupported(int type)
{
    // The computer's own sensors need someone to vouch for them.
    Zuzer::InterfaceSupportQueryEventArgs args(type, type != ZData::OnBoard);
    InterfaceSupportQuery.Raise(*this, args);
    return args.IsSupported();
}

Zuzer::IInterface* NorvaHardware::AddInterfaceOfType(int type, int subtype)
{
    INorvaInterface* hardwareInterface = CreateInterface(type, subtype, true);
    if (!hardwareInterface)
        return nullptr;
    AddInterface(hardwareInterface);
    NoteHardwareType(hardwareInterface->GetInterfaceType());
    return hardwareInterface;
}

QVector<Zuzer::IInterface*> NorvaHardware::GetInterfaces() const
{
    QVector<Zuzer::IInterface*> interfaces;
    interfaces.reserve(m_interfaces.size());
    for (INorvaInterface* hardwareInterface : m_interfaces)
        interfaces.append(hardwareInterface);
    return interfaces;
}

bool NorvaHardware::IsListed(const INorvaInterface* hardwareInterface) const
{
    return hardwareInterface && m_interfaces.contains(const_cast<INorvaInterface*>(hardwareInterface));
}

INorvaInterface* NorvaHardware::FindListed(const Zuzer::IInterface* hardwareInterface) const
{
    for (INorvaInterface* listed : m_interfaces) {
        if (static_cast<const Zuzer::IInterface*>(listed) == hardwareInterface)
            return listed;
    }
    return nullptr;
}

Zuzer::IDigitalInterface* NorvaHardware::GetDigitalEventInterface()
{
    if (!m_digitalEvents)
        m_digitalEvents = NorvaInterfaceFactory::CreateDigitalEvents();
    return m_digitalEvents.get();
}

void NorvaHardware::DeleteDigitalEventInterface()
{
    m_digitalEvents.reset();
}

// ---- removing every interface ----

void NorvaHardware::RemoveAllInterfaces()
{
    if (m_sampling)
        StopSampling(false, false);
    m_triggerState.Reset();

    ReleaseDigitalAdapter();
    DeleteUnattachedSensors();
    // The strings survive whatever the interfaces remove as they go.
    const QList<QString> namedEntries = m_namedEntries;

    m_removingAll = true;
    while (!m_interfaces.isEmpty()) {
        INorvaInterface* hardwareInterface = m_interfaces.last();
        if (hardwareInterface->GetInterfaceType() < ZData::FirstWirelessSensor) {
            Zuzer::InterfaceRemovedEventArgs args(hardwareInterface, false);
            InterfaceRemoved.Raise(*this, args);
            hardwareInterface->ResetInterface();
            hardwareInterface->SetDriver(nullptr);
            hardwareInterface->SetSerialPort(nullptr);
        }
        m_interfaces.removeAll(hardwareInterface);
        delete hardwareInterface;
    }
    m_removingAll = false;

    DeleteRetiredInterfaces(true);
    m_digitalEvents.reset();
    DeleteDetachedSensorsAndParkedOutputs();
    ClearSensor33002();

    // Granite and Basalt stay as unconnected objects: they own the computer.
    if (m_hardwareType == ZData::Granite || m_hardwareType == ZData::Basalt)
        AddInterfaceOfType(m_hardwareType, 0);
    AllInterfacesRemoved.Raise(*this);
    if (m_onBoardTimer)
        m_onBoardTimer->Start();
    m_namedEntries = namedEntries;
}

void NorvaHardware::ReleaseDigitalAdapter()
{
    INorvaInterface* adapter = m_digitalAdapter;
    if (!adapter)
        return;
    adapter->ResetInterface();
    m_interfaces.removeAll(adapter);
    m_retiredInterfaces.removeAll(adapter);
    m_digitalAdapter = nullptr;
    delete adapter;
}

void NorvaHardware::DeleteUnattachedSensors()
{
    while (!m_unattachedSensors.isEmpty()) {
        INorvaSensor* sensor = m_unattachedSensors.first();
        sensor->RemoveAllMeasurements(false);
        m_unattachedSensors.removeAll(sensor);
        m_detachedSensors.remove(sensor);
        Zuzer::SensorEventArgs args(sensor);
        SensorRemoved.Raise(*this, args);
        delete sensor;
    }
}

void NorvaHardware::DeleteRetiredInterfaces(bool reset)
{
    while (!m_retiredInterfaces.isEmpty()) {
        INorvaInterface* hardwareInterface = m_retiredInterfaces.takeFirst();
        if (reset)
            hardwareInterface->ResetInterface();
        if (hardwareInterface->GetInterfaceType() < ZData::FirstWirelessSensor) {
            Zuzer::InterfaceRemovedEventArgs args(hardwareInterface, false);
            InterfaceRemoved.Raise(*this, args);
        }
        delete hardwareInterface;
    }
}

void NorvaHardware::DeleteDetachedSensorsAndParkedOutputs()
{
    while (!m_detachedSensors.isEmpty()) {
        INorvaSensor* sensor = m_detachedSensors.firstKey();
        m_detachedSensors.remove(sensor);
        delete sensor;
    }
    while (!m_parkedOutputs.isEmpty()) {
        Zuzer::IOutput* output = m_parkedOutputs.firstKey();
        m_parkedOutputs.remove(output);
        delete output;
    }
}

void NorvaHardware::ClearSensor33002()
{
    // Still set only when nothing that owned the sensor deleted it: nobody
    // else will.
    INorvaSensor* orphan = m_sensor33002;
    m_sensor33002 = nullptr;
    delete orphan;
}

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
    if (m_sensor33002 == sensor)
        m_sensor33002 = nullptr;
    m_unattachedSensors.removeAll(sensor);
    m_detachedSensors.remove(sensor);
    m_digitalAdapterPorts.remove(sensor);
    m_deferredSensors.removeAll(sensor);
    m_triggerState.ForgetSensor(sensor);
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
