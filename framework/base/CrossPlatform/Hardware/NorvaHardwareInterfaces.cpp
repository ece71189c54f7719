// The hardware manager's interface types and its interface list: creating,
// adding, finding, removing and restoring interfaces, and the two interfaces
// it makes on demand.
#include "Hardware/NorvaHardware.h"

#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/INorvaInterfaceChannel.h"
#include "Hardware/INorvaSensor.h"
#include "Hardware/NorvaInterfaceFactory.h"

#include <QDebug>

namespace {

// Which interfaces may not run beside the current hardware: Granite (2) and
// Basalt (1) own the computer, Quartz and Shale (3) cannot join them.
int RejectionClass(int type)
{
    // The result only picks a case in IsRejected and is neither a type nor a ranking. A type not
    // listed here gives 0, which is still refused beside Granite or Basalt hardware.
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

// The second argument is the type last stored by NoteHardwareType. Beside Granite hardware,
// classes 0, 1 and 3 are refused; beside Basalt hardware, classes 0, 2 and 3 are. Classes 1 and 2
// are also refused beside a Trellis family type, so a new Granite (2) cannot join a Quartz.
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

// The types that have an interface class: the factory is not asked for any
// other (2, 14, 15, 19 and codes no device has).
bool HasInterfaceClass(int type)
{
    // Both ranges rely on the numeric order of the enum, with the exceptions cut out by name. A
    // type added to the enum inside a range is accepted here at once, so the factory must be able
    // to make it.
    return (type >= ZData::DigitalAdapter && type <= ZData::Computer && type != ZData::AnalogAdapter &&
            type != ZData::Computer) ||
           (type >= ZData::FlintLinkAir && type <= ZData::FlintVantage && type != ZData::ForceAccel) ||
           ZData::IsWirelessSensorType(type);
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
    // The first test is a range over the enum's numeric order, so a value inserted between Tendril
    // and FlintVesk joins the family. IsRejected uses the answer to keep Granite and Basalt away
    // from such hardware.
    return (type >= ZData::Tendril && type <= ZData::FlintVesk) || type == ZData::Quartz ||
           type == ZData::FlintLinkAir || type == ZData::Skytether2 || type == ZData::OhausBalance ||
           type == ZData::Polarimeter || type == ZData::Shale || type == ZData::FlintVantage ||
           ZData::IsWirelessSensorType(type);
}

ZData::InterfaceType NorvaHardware::InterfaceTypeFromName(const QString& deviceName)
{
    for (const NamedType& named : kNamedTypes) {
        // The word may stand anywhere in the name and in any case: "my flintlink 7" gives
        // FlintLinkAir. A name holding both "FlintLink" and "Shale" also gives FlintLinkAir,
        // because that row comes first.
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
    // These four types leave the stored value alone, so adding a digital adapter after a Quartz
    // still leaves Quartz as the type that CreateInterface checks new interfaces against.
    if (type != ZData::DigitalAdapter && type != ZData::AnalogAdapter &&
        type != ZData::DigitalFunctionGenerator && type != ZData::Computer)
        m_hardwareType = type;
}

// ---- creating and listing interfaces ----

INorvaInterface* NorvaHardware::CreateInterface(int type, int subtype, bool force)
{
    // There is one digital adapter, shared by all callers, so the subtype and force are not used
    // for it. It is also listed here, while other types are listed only when passed to
    // AddInterface.
    if (type == ZData::DigitalAdapter)
        return GetDigitalAdapterInterface(true);
    if (!HasInterfaceClass(type))
        return nullptr;
    std::unique_ptr<INorvaInterface> created = NorvaInterfaceFactory::Create(type, subtype);
    if (!created)
        return nullptr;
    // The flags are set before either way out, so a forced interface carries them too.
    created->SetModelFlags(type == ZData::Pelica,
                           type == ZData::Granite || type == ZData::Quartz || type == ZData::Shale,
                           type == ZData::Tendril || type == ZData::Dynamo);
    // A forced interface skips the rejection test. From here the caller holds a plain pointer and
    // must hand it to AddInterface or destroy it.
    if (force)
        return created.release();
    const int rejectionClass = RejectionClass(type);
    if (IsRejected(rejectionClass, m_hardwareType)) {
        // The second number logged is the rejection class, not the interface type. Returning null
        // lets the unique_ptr delete the refused interface.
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
    // The adapter is made on the first call and then reused. Making and listing are separate
    // steps: a call with addToList false can make it unlisted, and a later call with true lists
    // it.
    if (!m_digitalAdapter) {
        std::unique_ptr<INorvaInterface> created = NorvaInterfaceFactory::Create(ZData::DigitalAdapter, 0);
        // Ownership passes to the member only once the port interface is confirmed. Otherwise the
        // unique_ptr deletes the object at the end of the block, and the next call tries again.
        if (dynamic_cast<INorvaDigitalAdapter*>(created.get()))
            m_digitalAdapter = created.release();
        else if (created)
            qWarning("The interface made for the digital adapter has no ports");
    }
    if (m_digitalAdapter && addToList && !IsListed(m_digitalAdapter))
        m_interfaces.append(m_digitalAdapter);
    return m_digitalAdapter;
}

INorvaDigitalAdapter* NorvaHardware::ExistingAdapterPorts() const
{
    // This one never makes the adapter, unlike AdapterPorts. With no adapter the cast of a null
    // pointer gives null, so callers need only one check.
    return dynamic_cast<INorvaDigitalAdapter*>(m_digitalAdapter);
}

INorvaDigitalAdapter* NorvaHardware::AdapterPorts(bool addToList)
{
    return dynamic_cast<INorvaDigitalAdapter*>(GetDigitalAdapterInterface(addToList));
}

void NorvaHardware::AddInterface(INorvaInterface* hardwareInterface)
{
    // The digital adapter is listed by GetDigitalAdapterInterface instead, so for it no
    // relabelling happens here and InterfaceAdded is not raised.
    if (!hardwareInterface || hardwareInterface->GetInterfaceType() == ZData::DigitalAdapter)
        return;
    if (!IsListed(hardwareInterface))
        m_interfaces.append(hardwareInterface);
    // An interface that is back in use must leave the retired list, or it would be in both lists
    // at once.
    m_retiredInterfaces.removeAll(hardwareInterface);
    RelabelInterfaces();
    ColourCarts(hardwareInterface);
    if (InterfaceAdded.GetHandlerCount() > 0) {
        Zuzer::InterfaceEventArgs args(hardwareInterface);
        InterfaceAdded.Raise(*this, args);
    }
}

void NorvaHardware::DestroyInterface(INorvaInterface* hardwareInterface)
{
    if (!hardwareInterface)
        return;
    // Every pointer the manager keeps to the interface is dropped before it is deleted. Clearing
    // m_digitalAdapter also lets the next request make a new adapter. InterfaceRemoved is not
    // raised on this path.
    m_interfaces.removeAll(hardwareInterface);
    m_retiredInterfaces.removeAll(hardwareInterface);
    if (m_connectingInterface == hardwareInterface)
        m_connectingInterface = nullptr;
    if (m_digitalAdapter == hardwareInterface)
        m_digitalAdapter = nullptr;
    // The model's part of the interface switches its outputs off while it
    // still can.
    hardwareInterface->Shutdown();
    delete hardwareInterface;
}

bool NorvaHardware::IsInterfaceTypeSupported(int type)
{
    // The computer's own sensors need someone to vouch for them.
    Zuzer::InterfaceSupportQueryEventArgs args(type, type != ZData::OnBoard);
    // The answer is read back from args after the event, so a handler has its say before
    // IsSupported is asked.
    InterfaceSupportQuery.Raise(*this, args);
    return args.IsSupported();
}

Zuzer::IInterface* NorvaHardware::AddInterfaceOfType(int type, int subtype)
{
    // The interface is forced, so the rejection rules do not apply on this path. Null comes back
    // only when none could be made.
    INorvaInterface* hardwareInterface = CreateInterface(type, subtype, true);
    if (!hardwareInterface)
        return nullptr;
    AddInterface(hardwareInterface);
    NoteHardwareType(hardwareInterface->GetInterfaceType());
    // A device of the model that no interface holds is offered again, so
    // that the new interface can take it.
    ReleaseFreeDevice(hardwareInterface);
    return hardwareInterface;
}

Zuzer::IInterface* NorvaHardware::GetOrCreateInterface(int type, int subtype, const QString& name)
{
    INorvaInterface* candidate = nullptr;
    // A usable interface with the wanted subtype wins at once; otherwise the last usable one of
    // the type is taken. Wanting subtype 2 with usable subtypes 1 and 3 listed gives the one with
    // 3, unless a 2 follows.
    for (INorvaInterface* hardwareInterface : m_interfaces) {
        if (hardwareInterface->GetInterfaceType() != type)
            continue;
        // An empty name never matches.
        const bool canServe = !name.isEmpty() && (name == hardwareInterface->GetConnectionName() ||
                                                  !hardwareInterface->IsConnected());
        if (!canServe)
            continue;
        if (hardwareInterface->GetSubType() == subtype)
            return hardwareInterface;
        candidate = hardwareInterface;
    }
    // With an empty name nothing can have matched, so such a call ends in AddInterfaceOfType.
    return candidate ? candidate : AddInterfaceOfType(type, subtype);
}

void NorvaHardware::RemoveInterface(Zuzer::IInterface* hardwareInterface, bool disconnect, bool keep)
{
    // The argument is only compared by address. An interface that is not listed, a retired one
    // included, is left as it is and no event is raised.
    INorvaInterface* listed = FindListed(hardwareInterface);
    if (!listed)
        return;
    // Removing all interfaces manages the list itself.
    if (!m_removingAll) {
        m_interfaces.removeAll(listed);
        RelabelInterfaces();
    }
    // The keep flag counts only together with disconnect. Nothing is deleted here: an interface
    // that is not retired is in neither list afterwards, and its owner must see to it.
    if (disconnect) {
        listed->ConnectToHardware(QString());
        listed->SetDriver(nullptr);
        if (keep && !m_retiredInterfaces.contains(listed))
            m_retiredInterfaces.append(listed);
    }
    if (InterfaceRemoved.GetHandlerCount() > 0) {
        Zuzer::InterfaceRemovedEventArgs args(listed, true);
        InterfaceRemoved.Raise(*this, args);
    }
}

Zuzer::IInterface* NorvaHardware::RestoreInterface(Zuzer::IInterface* hardwareInterface,
                                                   const Zuzer::SensorChannelMap& sensors)
{
    auto* restored = dynamic_cast<INorvaInterface*>(hardwareInterface);
    if (!restored)
        return nullptr;
    if (!IsListed(restored))
        m_interfaces.append(restored);
    m_retiredInterfaces.removeAll(restored);
    restored->OnInterfaceRestored();
    RelabelInterfaces();
    // The interface is announced before its sensors are attached, so handlers know of it when the
    // SensorPlaced events arrive.
    Zuzer::InterfaceEventArgs args(restored);
    InterfaceAdded.Raise(*this, args);

    for (auto it = sensors.cbegin(); it != sensors.cend(); ++it) {
        auto* sensor = dynamic_cast<INorvaSensor*>(it.key());
        if (!sensor)
            continue;
        // The sensor leaves the unattached list before the attempt, and the result records whether
        // it has to be put back if the interface refuses it.
        const bool wasUnattached = RemoveUnattachedSensor(sensor);
        if (restored->AttachSensor(sensor, it.value())) {
            RemoveDetachedSensor(sensor);
            Zuzer::SensorEventArgs placed(sensor);
            SensorPlaced.Raise(*this, placed);
        } else if (wasUnattached && !IsOnChannel(sensor)) {
            // A sensor the interface would not take stays where it was
            // instead of belonging to nobody.
            m_unattachedSensors.append(sensor);
        }
    }
    ReleaseFreeDevice(restored);
    return restored;
}

QVector<Zuzer::IInterface*> NorvaHardware::GetInterfaces() const
{
    QVector<Zuzer::IInterface*> interfaces;
    interfaces.reserve(m_interfaces.size());
    for (INorvaInterface* hardwareInterface : m_interfaces)
        interfaces.append(hardwareInterface);
    return interfaces;
}

bool NorvaHardware::GetInterfaceList(QVector<Zuzer::IInterface*>& interfaces) const
{
    // The caller's vector is replaced, not added to.
    interfaces = GetInterfaces();
    return true;
}

QVector<Zuzer::IInterface*> NorvaHardware::GetRetiredInterfaces() const
{
    QVector<Zuzer::IInterface*> interfaces;
    for (INorvaInterface* hardwareInterface : m_retiredInterfaces)
        interfaces.append(hardwareInterface);
    return interfaces;
}

bool NorvaHardware::IsListed(const INorvaInterface* hardwareInterface) const
{
    // The const_cast is there only because the list holds non-const pointers; the pointer is
    // compared and nothing is changed through it.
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

INorvaInterface* NorvaHardware::FindOwned(const Zuzer::IInterface* hardwareInterface) const
{
    // Listed interfaces are searched first, then retired ones, so a sensor whose interface was
    // removed but kept can still find its home.
    if (INorvaInterface* listed = FindListed(hardwareInterface))
        return listed;
    for (INorvaInterface* retired : m_retiredInterfaces) {
        if (static_cast<const Zuzer::IInterface*>(retired) == hardwareInterface)
            return retired;
    }
    return nullptr;
}

Zuzer::IDigitalInterface* NorvaHardware::GetDigitalEventInterface()
{
    // The manager owns this interface. The returned pointer holds only until
    // DeleteDigitalEventInterface, after which the next call makes a new one.
    if (!m_digitalEvents)
        m_digitalEvents = NorvaInterfaceFactory::CreateDigitalEvents();
    return m_digitalEvents.get();
}

void NorvaHardware::DeleteDigitalEventInterface()
{
    m_digitalEvents.reset();
}

Zuzer::IInterfaceChannel* NorvaHardware::GetFreeDigitalAdapterChannel()
{
    INorvaDigitalAdapter* ports = ExistingAdapterPorts();
    // An adapter that exists but is not listed offers no channel.
    return ports && IsListed(m_digitalAdapter) ? ports->GetFirstFreeChannel() : nullptr;
}

bool NorvaHardware::IsAnyExpansionPortActive() const
{
    for (const INorvaInterface* hardwareInterface : m_interfaces) {
        if (hardwareInterface->IsExpansionPortActive())
            return true;
    }
    return false;
}

QVector<INorvaInterface*> NorvaHardware::InterfacesHolding(const Zuzer::ISensor* sensor) const
{
    QVector<INorvaInterface*> holders;
    // The result is a separate list, so ForEachHolder can walk it while handlers change
    // m_interfaces. Retired interfaces are not searched, and for IsOnChannel a sensor held only by
    // one of them is on no channel.
    for (INorvaInterface* hardwareInterface : m_interfaces) {
        if (hardwareInterface->FindChannelEntry(sensor))
            holders.append(hardwareInterface);
    }
    return holders;
}

bool NorvaHardware::IsOnChannel(const Zuzer::ISensor* sensor) const
{
    return sensor && !InterfacesHolding(sensor).isEmpty();
}
