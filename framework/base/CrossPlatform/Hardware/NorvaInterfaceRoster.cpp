// The interfaces the hardware manager owns, their labels and colours.
#include "Hardware/NorvaInterfaceRoster.h"

#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/INorvaInterfaceChannel.h"
#include "Hardware/INorvaSensor.h"
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaInterfaceFactory.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensorPlacement.h"
#include "HardwareInterfaces/IOutput.h"
#include "Transports/UsbDriverMgrSet.h"

#include <QDebug>

#include <vector>

namespace {

// Which interfaces may not run beside the current hardware: Granite (2) and
// Basalt (1) own the computer, Quartz and Shale (3) cannot join them.
int RejectionClass(int type)
{
    // The results are labels for IsRejected and not a ranking; 0 stands for every type without a
    // rule of its own.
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

// Tells whether an interface of the class has to stay out beside the current hardware type.
// Classes 0 and 3 share one answer: both are kept out by Granite or Basalt. Classes 1 and 2 are
// each kept out by the other's owner type and by the whole Trellis family, so a Basalt is refused
// once a Trellis type has been noted.
bool IsRejected(int rejectionClass, int hardwareType)
{
    const bool ownedByGraniteOrBasalt = hardwareType == ZData::Granite || hardwareType == ZData::Basalt;
    switch (rejectionClass) {
    case 0:
    case 3:
        return ownedByGraniteOrBasalt;
    case 1:
        return hardwareType == ZData::Granite || NorvaInterfaceRoster::IsTrellisFamilyType(hardwareType);
    case 2:
        return hardwareType == ZData::Basalt || NorvaInterfaceRoster::IsTrellisFamilyType(hardwareType);
    default:
        return false;
    }
}

// The types that have an interface class: the factory is not asked for any
// other (2, 14, 15, 19 and codes no device has).
bool HasInterfaceClass(int type)
{
    // Two code ranges with single types cut out, plus the wireless sensors. The digital adapter
    // passes this test too, but CreateInterface has already answered for it by then.
    return (type >= ZData::DigitalAdapter && type <= ZData::Computer && type != ZData::AnalogAdapter &&
            type != ZData::Computer) ||
           (type >= ZData::FlintLinkAir && type <= ZData::FlintVantage && type != ZData::ForceAccel) ||
           ZData::IsWirelessSensorType(type);
}

// The interface types a device name may hold, first match winning.
struct NamedType
{
    // Matched as a part of the device name without regard to case, so a short entry can match more
    // names than expected.
    const char* name;
    ZData::InterfaceType type;
};

// Order decides when a name holds two entries: one with both "FlintLink" and "Spectrometer" gives
// FlintLinkAir, because that row comes first.
constexpr NamedType kNamedTypes[] = {
    {"Skytether", ZData::Skytether2},
    {"FlintLink", ZData::FlintLinkAir},
    {"Spectrometer", ZData::NorvaSpectrometer},
    {"Polarimeter", ZData::Polarimeter},
    {"Shale", ZData::Shale},
    {"Thermette", ZData::WirelessTemperature},
};

// The wireless sensor cart: subtype 1 is the red cart, any other the blue.
constexpr int kRedCart = 1;
// ColourCarts compares with this value exactly, while RelabelInterfaces counts every subtype other
// than the red one as blue.
constexpr int kBlueCart = 2;
// Opaque colours, alpha in the top byte. The value does not fit a positive int, hence the unsigned
// literal and the cast.
constexpr int kRedArgb = int(0xFFFF0000u);
constexpr int kBlueArgb = int(0xFF0000FFu);
constexpr int kLettersInLabels = 26;

// Interfaces that take no label: none, the adapters, the function generator,
// the spectrometer, the computer and the digital events.
bool TakesNoLabel(int type)
{
    switch (type) {
    case ZData::None:
    case ZData::DigitalAdapter:
    case ZData::AnalogAdapter:
    case ZData::DigitalFunctionGenerator:
    case ZData::OceanOptics:
    case ZData::Computer:
    case ZData::DigitalInterface:
        return true;
    default:
        return false;
    }
}

QString LabelOf(int index, int labelled)
{
    // A lone interface needs no letter to tell it apart. Otherwise index 0 gives A and 25 gives Z,
    // then 26 gives AA and 27 gives AB.
    if (labelled <= 1)
        return QString();
    if (index < kLettersInLabels)
        return QString(QChar('A' + index));
    return QStringLiteral("A") + QChar('A' + index % kLettersInLabels);
}

// The text with its first placeholder ("%" and a digit) replaced by the
// number; a text without one is left as it is.
QString FillFirstPlaceholder(const QString& text, int number)
{
    // The bound leaves room for the digit, so an empty text or a closing "%" is handled without
    // reading past the end. "Cart %1" with 2 becomes "Cart 2". Unlike QString::arg, this replaces
    // one marker only and does not complain when there is none.
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('%') && text.at(i + 1).isDigit())
            return text.left(i) + QString::number(number) + text.mid(i + 2);
    }
    return text;
}

// The output kind that marks a special channel; no free channel is looked
// for of that kind.
constexpr int kSpecialOutputType = 5;
// The channel kind of a classic analogue input.
constexpr int kClassicAnalogChannel = 2;

} // namespace

NorvaInterfaceRoster::NorvaInterfaceRoster(NorvaHardware& hardware) : m_hardware(hardware) {}

// The lists hold bare pointers, so this deletes no interface. DestroyAllListed or
// DestroyRemaining, DestroyRetired and ReleaseDigitalAdapter do that and have to be called
// beforehand.
NorvaInterfaceRoster::~NorvaInterfaceRoster() = default;

// ---- interface types ----

bool NorvaInterfaceRoster::IsTrellisFamilyType(int type)
{
    // One run of codes and several single types outside it. IsRejected uses the answer to keep
    // Granite and Basalt away from this hardware, so a type added here changes what may run
    // together.
    return (type >= ZData::Tendril && type <= ZData::FlintVesk) || type == ZData::Quartz ||
           type == ZData::FlintLinkAir || type == ZData::Skytether2 || type == ZData::OhausBalance ||
           type == ZData::Polarimeter || type == ZData::Shale || type == ZData::FlintVantage ||
           ZData::IsWirelessSensorType(type);
}

ZData::InterfaceType NorvaInterfaceRoster::InterfaceTypeFromName(const QString& deviceName)
{
    for (const NamedType& named : kNamedTypes) {
        if (deviceName.contains(QLatin1String(named.name), Qt::CaseInsensitive))
            return named.type;
    }
    return ZData::None;
}

// Remembers the latest type that counts as the current hardware for IsRejected. The four types
// tested here leave it alone: adding a digital adapter after a Granite still leaves Granite as the
// hardware to compare with.
void NorvaInterfaceRoster::NoteHardwareType(int type)
{
    if (type != ZData::DigitalAdapter && type != ZData::AnalogAdapter &&
        type != ZData::DigitalFunctionGenerator && type != ZData::Computer)
        m_hardwareType = type;
}

// ---- creating and listing interfaces ----

INorvaInterface* NorvaInterfaceRoster::CreateInterface(int type, int subtype, bool force)
{
    // The adapter is one shared object that comes back already listed, and asking again gives the
    // same one. Any other type gives a new, unlisted object that the caller owns and passes to
    // AddInterface or DestroyInterface.
    if (type == ZData::DigitalAdapter)
        return GetDigitalAdapterInterface(true);
    if (!HasInterfaceClass(type))
        return nullptr;
    std::unique_ptr<INorvaInterface> created = NorvaInterfaceFactory::Create(type, subtype, &m_hardware.GetInterfaceHost());
    if (!created)
        return nullptr;
    // Set before the force test, so forced and checked interfaces both carry their flags. The
    // digital adapter is made elsewhere and does not pass through here.
    created->SetModelFlags(type == ZData::Pelica,
                           type == ZData::Granite || type == ZData::Quartz || type == ZData::Shale,
                           type == ZData::Tendril || type == ZData::Dynamo);
    // A forced interface skips the rejection rules, whatever the current hardware is.
    if (force)
        return created.release();
    const int rejectionClass = RejectionClass(type);
    // The object still belongs to the unique_ptr here, so returning null deletes it. The second
    // number in the message is the rejection class, not a type code.
    if (IsRejected(rejectionClass, m_hardwareType)) {
        qDebug().noquote() << QStringLiteral(
                                  "Reject interface - current hardware type: %1 interface being deleted: %2")
                                  .arg(m_hardwareType)
                                  .arg(rejectionClass);
        return nullptr;
    }
    return created.release();
}

// Makes the adapter on first use and keeps it for later calls. A failure is not remembered, so the
// next call asks the factory again.
INorvaInterface* NorvaInterfaceRoster::GetDigitalAdapterInterface(bool addToList)
{
    if (!m_digitalAdapter) {
        std::unique_ptr<INorvaInterface> created = NorvaInterfaceFactory::Create(ZData::DigitalAdapter, 0, &m_hardware.GetInterfaceHost());
        // The cast gives null both for a missing object and for one without ports. In the second
        // case the unique_ptr deletes the object after the warning, so a stored adapter always has
        // the port interface.
        if (dynamic_cast<INorvaDigitalAdapter*>(created.get()))
            m_digitalAdapter = created.release();
        else if (created)
            qWarning("The interface made for the digital adapter has no ports");
    }
    // Appended directly, because AddInterface turns adapters away. No InterfaceAdded event is
    // raised and no labels change.
    if (m_digitalAdapter && addToList && !IsListed(m_digitalAdapter))
        m_interfaces.append(m_digitalAdapter);
    return m_digitalAdapter;
}

// Looks without creating: null while no adapter has been made, since the cast passes null through.
// AdapterPorts is the variant that makes one.
INorvaDigitalAdapter* NorvaInterfaceRoster::ExistingAdapterPorts() const
{
    return dynamic_cast<INorvaDigitalAdapter*>(m_digitalAdapter);
}

INorvaDigitalAdapter* NorvaInterfaceRoster::AdapterPorts(bool addToList)
{
    return dynamic_cast<INorvaDigitalAdapter*>(GetDigitalAdapterInterface(addToList));
}

void NorvaInterfaceRoster::AddInterface(INorvaInterface* hardwareInterface)
{
    // The adapter is listed by GetDigitalAdapterInterface, so one passed here is ignored without
    // an event.
    if (!hardwareInterface || hardwareInterface->GetInterfaceType() == ZData::DigitalAdapter)
        return;
    // Adding a listed interface again does not duplicate it, but it is still relabelled and
    // announced.
    if (!IsListed(hardwareInterface))
        m_interfaces.append(hardwareInterface);
    // An interface must not be in both lists, or DestroyRetired would delete one that is in use.
    m_retiredInterfaces.removeAll(hardwareInterface);
    // Labels and cart colours come before the event so that handlers see the final ones. Both
    // steps go through m_interfaces, so the interface has to be listed first.
    RelabelInterfaces();
    ColourCarts(hardwareInterface);
    // Counted now and not when a held event is raised: a handler added in between misses this one.
    if (m_hardware.InterfaceAdded.GetHandlerCount() > 0) {
        // The function captures this roster and a bare interface pointer, and both must exist when
        // it runs. DestroyInterface sends its deletion the same way so that it comes after such
        // events.
        NorvaPollContext::RaiseOrHold([=] {
            Zuzer::InterfaceEventArgs args(hardwareInterface);
            m_hardware.InterfaceAdded.Raise(m_hardware, args);
        });
    }
}

void NorvaInterfaceRoster::DestroyInterface(INorvaInterface* hardwareInterface)
{
    if (!hardwareInterface)
        return;
    // The roster's lists and these two pointers let go at once, even when the deletion itself
    // waits, so lookups no longer find the interface. Labels and the InterfaceRemoved event are
    // left to the caller.
    m_interfaces.removeAll(hardwareInterface);
    m_retiredInterfaces.removeAll(hardwareInterface);
    if (m_connectingInterface == hardwareInterface)
        m_connectingInterface = nullptr;
    if (m_digitalAdapter == hardwareInterface)
        m_digitalAdapter = nullptr;
    // The model's part of the interface switches its outputs off while it
    // still can. Inside a poll or a rescan that waits, with the deletion,
    // until the events about the interface and its sensors have been raised:
    // their handlers may still look at its channels.
    NorvaPollContext::RaiseOrHold([hardwareInterface] {
        hardwareInterface->Shutdown();
        delete hardwareInterface;
    });
}

Zuzer::IInterface* NorvaInterfaceRoster::AddInterfaceOfType(int type, int subtype)
{
    // Forced, so an interface asked for in this way is not turned down because of the hardware in
    // use.
    INorvaInterface* hardwareInterface = CreateInterface(type, subtype, true);
    if (!hardwareInterface)
        return nullptr;
    AddInterface(hardwareInterface);
    // Takes the type from the object and not from the request, and updates what later unforced
    // calls are checked against.
    NoteHardwareType(hardwareInterface->GetInterfaceType());
    // A device of the model that no interface holds is offered again, so
    // that the new interface can take it.
    ReleaseFreeDevice(hardwareInterface);
    return hardwareInterface;
}

// Looks for an interface of the type that can serve the named device: one bound to that name
// already, or one not connected. A matching subtype returns at once; otherwise the last usable one
// wins. Asked for subtype 1 with usable subtypes 2 and then 3 listed, it returns the one with 3.
INorvaInterface* NorvaInterfaceRoster::FindInterface(int type, int subtype, const QString& name) const
{
    INorvaInterface* candidate = nullptr;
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
    return candidate;
}

Zuzer::IInterface* NorvaInterfaceRoster::GetOrCreateInterface(int type, int subtype, const QString& name)
{
    // With an empty name nothing is found, so each such call goes on to create an interface,
    // except for the shared digital adapter.
    Zuzer::IInterface* found = FindInterface(type, subtype, name);
    if (!found)
        found = AddInterfaceOfType(type, subtype);
    // The user chose a device by name: the interface goes to it.
    INorvaInterface* owned = FindOwned(found);
    // An interface that already has this name is left alone, which avoids a needless reconnection.
    // FindOwned turns the public pointer back into the roster's class.
    if (owned && !name.isEmpty() && owned->GetConnectionName() != name)
        owned->ConnectToHardware(name);
    return found;
}

// Takes a listed interface out of use without deleting it, so RestoreInterface can bring it back.
// With both disconnect and keep it moves to the retired list, which DestroyRetired empties later;
// keep alone has no effect.
void NorvaInterfaceRoster::RemoveInterface(Zuzer::IInterface* hardwareInterface, bool disconnect, bool keep)
{
    INorvaInterface* listed = FindListed(hardwareInterface);
    if (!listed)
        return;
    // Removing all interfaces manages the list itself.
    if (!m_removingAll) {
        m_interfaces.removeAll(listed);
        RelabelInterfaces();
    }
    if (disconnect) {
        listed->ConnectToHardware(QString());
        listed->SetDriver(nullptr);
        // The test avoids a second entry when the interface has been retired before.
        if (keep && !m_retiredInterfaces.contains(listed))
            m_retiredInterfaces.append(listed);
    }
    if (m_hardware.InterfaceRemoved.GetHandlerCount() > 0) {
        NorvaPollContext::RaiseOrHold([=] {
            Zuzer::InterfaceRemovedEventArgs args(listed, true);
            m_hardware.InterfaceRemoved.Raise(m_hardware, args);
        });
    }
}

Zuzer::IInterface* NorvaInterfaceRoster::RestoreInterface(Zuzer::IInterface* hardwareInterface,
                                                          const Zuzer::SensorChannelMap& sensors)
{
    // The interface may be listed, retired or in neither list, so one that RemoveInterface let go
    // of entirely can return as well.
    auto* restored = dynamic_cast<INorvaInterface*>(hardwareInterface);
    if (!restored)
        return nullptr;
    if (!IsListed(restored))
        m_interfaces.append(restored);
    // Leaving it among the retired would let DestroyRetired delete an interface in use.
    m_retiredInterfaces.removeAll(restored);
    restored->OnInterfaceRestored();
    RelabelInterfaces();
    // Sent before the sensors are attached, so handlers hear of the interface before any
    // SensorPlaced event for its channels.
    NorvaPollContext::RaiseOrHold([=] {
        Zuzer::InterfaceEventArgs args(restored);
        m_hardware.InterfaceAdded.Raise(m_hardware, args);
    });

    for (auto it = sensors.cbegin(); it != sensors.cend(); ++it) {
        auto* sensor = dynamic_cast<INorvaSensor*>(it.key());
        if (!sensor)
            continue;
        NorvaSensorPlacement& placement = m_hardware.m_placement;
        // The sensor leaves the unattached list before the attempt, and the result is remembered
        // so that a refusal can be undone. It goes back only if it was there before and sits on no
        // channel of a listed interface, so a sensor never gets listed as unattached while in use.
        const bool wasUnattached = placement.RemoveUnattachedSensor(sensor);
        if (restored->AttachSensor(sensor, it.value())) {
            // Dropped from the detached sensors only after the interface has taken it; after a
            // refusal that entry stays.
            placement.RemoveDetachedSensor(sensor);
            NorvaPollContext::RaiseOrHold([=] {
                Zuzer::SensorEventArgs placed(sensor);
                m_hardware.SensorPlaced.Raise(m_hardware, placed);
            });
        } else if (wasUnattached && !IsOnChannel(sensor)) {
            // A sensor the interface would not take stays where it was
            // instead of belonging to nobody.
            placement.RegisterSensorQuietly(sensor);
        }
    }
    ReleaseFreeDevice(restored);
    return restored;
}

QVector<Zuzer::IInterface*> NorvaInterfaceRoster::GetInterfaces() const
{
    // A separate list of base pointers: later changes to the roster do not reach it, but its
    // entries can still be deleted.
    QVector<Zuzer::IInterface*> interfaces;
    interfaces.reserve(m_interfaces.size());
    for (INorvaInterface* hardwareInterface : m_interfaces)
        interfaces.append(hardwareInterface);
    return interfaces;
}

QVector<Zuzer::IInterface*> NorvaInterfaceRoster::GetRetiredInterfaces() const
{
    QVector<Zuzer::IInterface*> interfaces;
    for (INorvaInterface* hardwareInterface : m_retiredInterfaces)
        interfaces.append(hardwareInterface);
    return interfaces;
}

bool NorvaInterfaceRoster::IsListed(const INorvaInterface* hardwareInterface) const
{
    // The cast only satisfies the parameter type of contains, which compares pointers and changes
    // nothing. The interface is not dereferenced, so a pointer to a deleted one may be tested.
    return hardwareInterface && m_interfaces.contains(const_cast<INorvaInterface*>(hardwareInterface));
}

INorvaInterface* NorvaInterfaceRoster::FindListed(const Zuzer::IInterface* hardwareInterface) const
{
    for (INorvaInterface* listed : m_interfaces) {
        // The listed pointer is converted to the public base before comparing, since the two
        // addresses can differ for one object. The argument is never dereferenced, and null
        // matches nothing.
        if (static_cast<const Zuzer::IInterface*>(listed) == hardwareInterface)
            return listed;
    }
    return nullptr;
}

// Also searches the retired interfaces, which the roster still owns although they are off the
// list.
INorvaInterface* NorvaInterfaceRoster::FindOwned(const Zuzer::IInterface* hardwareInterface) const
{
    if (INorvaInterface* listed = FindListed(hardwareInterface))
        return listed;
    for (INorvaInterface* retired : m_retiredInterfaces) {
        if (static_cast<const Zuzer::IInterface*>(retired) == hardwareInterface)
            return retired;
    }
    return nullptr;
}

INorvaDigitalInterface* NorvaInterfaceRoster::GetDigitalEventInterface()
{
    // Made on first use. When the factory returns null, nothing is stored and the next call tries
    // again.
    if (!m_digitalEvents)
        m_digitalEvents = NorvaInterfaceFactory::CreateDigitalEvents(&m_hardware.GetInterfaceHost());
    return m_digitalEvents.get();
}

void NorvaInterfaceRoster::DeleteDigitalEventInterface()
{
    // Pointers handed out earlier are invalid after this; the next request builds a new object.
    m_digitalEvents.reset();
}

Zuzer::IInterfaceChannel* NorvaInterfaceRoster::GetFreeDigitalAdapterChannel()
{
    // Does not make an adapter just to look for a channel. One that exists but is not listed
    // counts as absent.
    INorvaDigitalAdapter* ports = ExistingAdapterPorts();
    return ports && IsListed(m_digitalAdapter) ? ports->GetFirstFreeChannel() : nullptr;
}

bool NorvaInterfaceRoster::IsAnyExpansionPortActive() const
{
    for (const INorvaInterface* hardwareInterface : m_interfaces) {
        if (hardwareInterface->IsExpansionPortActive())
            return true;
    }
    return false;
}

QVector<INorvaInterface*> NorvaInterfaceRoster::InterfacesHolding(const Zuzer::ISensor* sensor) const
{
    // A sensor can be held by more than one interface, so all of them are collected in list order.
    QVector<INorvaInterface*> holders;
    for (INorvaInterface* hardwareInterface : m_interfaces) {
        if (hardwareInterface->FindChannelEntry(sensor))
            holders.append(hardwareInterface);
    }
    return holders;
}

bool NorvaInterfaceRoster::IsOnChannel(const Zuzer::ISensor* sensor) const
{
    // A null sensor is on no channel; it is ruled out before the interfaces are asked.
    return sensor && !InterfacesHolding(sensor).isEmpty();
}

// ---- labels and colours ----

void NorvaInterfaceRoster::RelabelInterfaces()
{
    // Plain interfaces get letters in list order, carts get texts by colour. The carts count
    // towards the total, so one plain interface beside one cart is labelled A, while alone it has
    // an empty label. Two plain ones are A and B, and removing the first turns B into an empty
    // label again.
    QVector<INorvaInterface*> plain;
    QVector<INorvaInterface*> redCarts;
    QVector<INorvaInterface*> blueCarts;
    for (INorvaInterface* hardwareInterface : m_interfaces) {
        const int type = hardwareInterface->GetInterfaceType();
        // These are skipped before counting, so they neither get a letter nor cause others to get
        // one.
        if (TakesNoLabel(type) || type == ZData::OnBoard)
            continue;
        if (type == ZData::Rollerkit)
            (hardwareInterface->GetSubType() == kRedCart ? redCarts : blueCarts).append(hardwareInterface);
        else
            plain.append(hardwareInterface);
    }
    const int carts = redCarts.size() + blueCarts.size();
    for (int i = 0; i < plain.size(); ++i) {
        INorvaInterface* hardwareInterface = plain[i];
        const QString label = LabelOf(i, plain.size() + carts);
        // An unchanged label is skipped, which spares the handlers an event for each of its
        // sensors.
        if (label == hardwareInterface->GetDisplayName())
            continue;
        hardwareInterface->SetDisplayName(label);
        RaiseSensorListChanged(*hardwareInterface);
    }
    // Unlike the letters, cart texts are set again on every pass, and their sensors are announced
    // each time.
    if (carts > 0) {
        SetCartQualifiers(redCarts, QStringLiteral("RollerkitRedQualifier"));
        SetCartQualifiers(blueCarts, QStringLiteral("RollerkitBlueQualifier"));
    }
}

void NorvaInterfaceRoster::SetCartQualifiers(const QVector<INorvaInterface*>& carts, const QString& key)
{
    if (carts.isEmpty())
        return;
    // A single cart uses the text under the plain key. Two or more use the one under the key with
    // "Ord" added, and the loop fills in 1, 2 and so on in list order.
    const QString text = m_hardware.GetInterfaceString(carts.size() == 1 ? key : key + QStringLiteral("Ord"));
    for (int k = 0; k < carts.size(); ++k) {
        carts[k]->SetDisplayName(FillFirstPlaceholder(text, k + 1));
        RaiseSensorListChanged(*carts[k]);
    }
}

void NorvaInterfaceRoster::RaiseSensorListChanged(const INorvaInterface& hardwareInterface)
{
    // One event for each sensor on the interface's channels. The sensors are collected now, so a
    // held event still names those present when the label changed.
    QVector<INorvaSensor*> sensors;
    hardwareInterface.CollectChannelSensors(sensors);
    for (INorvaSensor* sensor : sensors) {
        NorvaPollContext::RaiseOrHold([=] {
            Zuzer::SensorEventArgs args(sensor);
            m_hardware.SensorListChanged.Raise(m_hardware, args);
        });
    }
}

// Gives carts their colours once both kinds are listed; a single kind keeps the colours it has.
// AddInterface must have listed the cart already, because the counts below include it.
void NorvaInterfaceRoster::ColourCarts(INorvaInterface* hardwareInterface)
{
    if (!hardwareInterface || hardwareInterface->GetInterfaceType() != ZData::Rollerkit)
        return;
    QVector<INorvaInterface*> redCarts;
    QVector<INorvaInterface*> blueCarts;
    for (INorvaInterface* listed : m_interfaces) {
        if (listed->GetInterfaceType() != ZData::Rollerkit)
            continue;
        // Carts with any other subtype go in neither list and are not coloured.
        if (listed->GetSubType() == kRedCart)
            redCarts.append(listed);
        else if (listed->GetSubType() == kBlueCart)
            blueCarts.append(listed);
    }
    if (redCarts.isEmpty() || blueCarts.isEmpty())
        return;
    if (hardwareInterface->GetSubType() == kRedCart) {
        // A count of 1 means this cart is the first of its colour, so the carts of the other
        // colour are coloured with it. When a blue cart joins two red ones, all three are set;
        // when another blue one follows, only that one is.
        if (redCarts.size() == 1) {
            for (INorvaInterface* blue : blueCarts)
                blue->SetPreferredColor(kBlueArgb);
        }
        hardwareInterface->SetPreferredColor(kRedArgb);
    } else if (hardwareInterface->GetSubType() == kBlueCart) {
        if (blueCarts.size() == 1) {
            for (INorvaInterface* red : redCarts)
                red->SetPreferredColor(kRedArgb);
        }
        hardwareInterface->SetPreferredColor(kBlueArgb);
    }
}

// ---- idle interfaces and free devices ----

void NorvaInterfaceRoster::RemoveIdleInterfaces()
{
    // A copy, because the loop and the event handlers change the list while it is being walked.
    const QVector<INorvaInterface*> interfaces = m_interfaces;
    for (INorvaInterface* hardwareInterface : interfaces) {
        // A handler run in an earlier turn may have removed this entry, so the listing test comes
        // first and the others are reached only for one still there. Connected interfaces, those
        // with sensors set up by the user and the digital adapter stay.
        if (!IsListed(hardwareInterface) || hardwareInterface->IsConnected() ||
            hardwareInterface->HasUserConfiguredSensors() || hardwareInterface == m_digitalAdapter)
            continue;
        // Unlisted before relabelling, so the letters of the rest close up. The event then goes
        // ahead of the deletion, so its handlers still get a live object.
        m_interfaces.removeAll(hardwareInterface);
        RelabelInterfaces();
        NorvaPollContext::RaiseOrHold([=] {
            Zuzer::InterfaceRemovedEventArgs args(hardwareInterface, true);
            m_hardware.InterfaceRemoved.Raise(m_hardware, args);
        });
        DestroyInterface(hardwareInterface);
    }
}

bool NorvaInterfaceRoster::ReleaseFreeDevice(INorvaInterface* hardwareInterface)
{
    if (!hardwareInterface)
        return false;
    // Types without a USB product ID give 0 and have no device to release.
    const int productId = NorvaUsbArrivals::ProductIdOfType(hardwareInterface->GetInterfaceType());
    if (productId == 0)
        return false;
    // Listed interfaces are enough here: RemoveInterface sets the driver of one it retires to
    // null.
    QVector<UsbDriver*> held;
    for (const INorvaInterface* listed : m_interfaces) {
        if (UsbDriver* driver = listed->GetUsbDriver())
            held.append(driver);
    }
    std::vector<UsbDriver*> drivers;
    m_hardware.GetUsbManagers().GetDrivers(drivers, productId);
    for (UsbDriver* driver : drivers) {
        if (held.contains(driver))
            continue;
        // The managers report the device removed, and offer it again at
        // their next rescan.
        m_hardware.GetUsbManagers().DisconnectDevice(&m_hardware, driver);
        // At most one device is released in a call, enough for the one interface that was added or
        // restored.
        return true;
    }
    return false;
}

// ---- removing every interface ----

void NorvaInterfaceRoster::DestroyAllListed(bool announce)
{
    // A handler of InterfaceRemoved may call RemoveInterface. While this is set, that call leaves
    // the list and the labels alone, so they are managed only by the loop below.
    m_removingAll = true;
    while (!m_interfaces.isEmpty()) {
        // Read anew in each turn, as handlers may have changed the list. The entry is always taken
        // off below, so the loop ends.
        INorvaInterface* hardwareInterface = m_interfaces.last();
        // Wireless sensor interfaces skip this block: they are destroyed without an event, a reset
        // or a detached driver.
        if (hardwareInterface->GetInterfaceType() < ZData::FirstWirelessSensor) {
            if (announce) {
                NorvaPollContext::RaiseOrHold([=] {
                    Zuzer::InterfaceRemovedEventArgs args(hardwareInterface, false);
                    m_hardware.InterfaceRemoved.Raise(m_hardware, args);
                });
                hardwareInterface->ResetInterface();
            } else {
                hardwareInterface->ZeroOutputs();
            }
            // Outputs are dealt with above because it takes the driver or port to reach the
            // device; both are taken away here before the deletion.
            hardwareInterface->SetDriver(nullptr);
            hardwareInterface->SetSerialPort(nullptr);
        }
        m_interfaces.removeAll(hardwareInterface);
        DestroyInterface(hardwareInterface);
    }
    m_removingAll = false;
}

void NorvaInterfaceRoster::DestroyRemaining()
{
    // The loop ends because DestroyInterface takes the entry off the list at once, even when the
    // deletion waits. No event is raised.
    while (!m_interfaces.isEmpty())
        DestroyInterface(m_interfaces.last());
}

void NorvaInterfaceRoster::Unlist(INorvaInterface* hardwareInterface)
{
    // Neither deletes, relabels nor announces: the caller keeps the pointer and is responsible for
    // it.
    m_interfaces.removeAll(hardwareInterface);
}

void NorvaInterfaceRoster::ForEachListed(const std::function<void(INorvaInterface&)>& visit)
{
    // visit may remove or destroy interfaces: the copy keeps the walk valid, and the listing test
    // skips those already gone. Interfaces added during the walk are not visited.
    const QVector<INorvaInterface*> interfaces = m_interfaces;
    for (INorvaInterface* hardwareInterface : interfaces) {
        if (IsListed(hardwareInterface))
            visit(*hardwareInterface);
    }
}

void NorvaInterfaceRoster::RefreshDigitalEvents()
{
    // Asking for the object also makes it if there is none yet; without a creator nothing happens.
    if (INorvaDigitalInterface* digitalEvents = GetDigitalEventInterface())
        digitalEvents->UpdateCustomTimerAvailability();
}

void NorvaInterfaceRoster::ReleaseDigitalAdapter()
{
    INorvaInterface* adapter = m_digitalAdapter;
    if (!adapter)
        return;
    // Reset while the object is still complete and known to the roster.
    adapter->ResetInterface();
    m_interfaces.removeAll(adapter);
    m_retiredInterfaces.removeAll(adapter);
    // Cleared so that the next GetDigitalAdapterInterface makes a new adapter and does not return
    // a deleted one.
    m_digitalAdapter = nullptr;
    // Deleted at once and not through the poll context, so no held event may still refer to the
    // adapter when this is called.
    delete adapter;
}

void NorvaInterfaceRoster::DestroyRetired(bool reset)
{
    while (!m_retiredInterfaces.isEmpty()) {
        // Taken off before any handler runs, so the loop moves on even if one changes the list.
        INorvaInterface* hardwareInterface = m_retiredInterfaces.takeFirst();
        if (reset)
            hardwareInterface->ResetInterface();
        // Wireless sensor interfaces go without an event, as in DestroyAllListed.
        if (hardwareInterface->GetInterfaceType() < ZData::FirstWirelessSensor) {
            NorvaPollContext::RaiseOrHold([=] {
                Zuzer::InterfaceRemovedEventArgs args(hardwareInterface, false);
                m_hardware.InterfaceRemoved.Raise(m_hardware, args);
            });
        }
        DestroyInterface(hardwareInterface);
    }
}

// ---- queries over the interfaces and their channels ----

bool NorvaInterfaceRoster::HasMultipleBluetoothSensors() const
{
    int withDriver = 0;
    for (const INorvaInterface* hardwareInterface : m_interfaces) {
        // The counter rises only for a wireless interface that has a driver, as the tests before
        // it must hold first. The second one ends the search.
        if (ZData::IsWirelessSensorType(hardwareInterface->GetInterfaceType()) &&
            hardwareInterface->GetBLEDriver() && ++withDriver == 2)
            return true;
    }
    return false;
}

Zuzer::IInterface* NorvaInterfaceRoster::GetOnBoardInterface() const
{
    for (INorvaInterface* hardwareInterface : m_interfaces) {
        if (hardwareInterface->GetInterfaceType() == ZData::OnBoard)
            return hardwareInterface;
    }
    return nullptr;
}

bool NorvaInterfaceRoster::HasStandardBLEInterface() const
{
    // Any listed heart rate interface counts, connected or not.
    return std::any_of(m_interfaces.cbegin(), m_interfaces.cend(),
                       [](const INorvaInterface* hardwareInterface) {
                           return hardwareInterface->GetInterfaceType() == ZData::WirelessHeartRate;
                       });
}

Zuzer::InterfaceChannelCollection NorvaInterfaceRoster::GetChannelsWithSensorId(int sensorId) const
{
    Zuzer::InterfaceChannelCollection channels;
    for (const INorvaInterface* hardwareInterface : m_interfaces) {
        for (Zuzer::IInterfaceChannel* channel : hardwareInterface->GetChannels()) {
            // A channel list may hold null entries, so each channel is tested before use, here and
            // in the searches below.
            const Zuzer::ISensor* sensor = channel ? channel->GetSensor() : nullptr;
            if (sensor && sensor->GetSensorId() == sensorId)
                channels.append(channel);
        }
    }
    return channels;
}

Zuzer::InterfaceChannelCollection NorvaInterfaceRoster::GetChannelsOfSensor(Zuzer::ISensor* sensor) const
{
    Zuzer::InterfaceChannelCollection channels;
    // Without this test a null sensor would match every channel that has none.
    if (!sensor)
        return channels;
    for (const INorvaInterface* hardwareInterface : m_interfaces) {
        for (Zuzer::IInterfaceChannel* channel : hardwareInterface->GetChannels()) {
            if (channel && channel->GetSensor() == sensor)
                channels.append(channel);
        }
    }
    return channels;
}

bool NorvaInterfaceRoster::HasActiveSpecialChannel() const
{
    for (const INorvaInterface* hardwareInterface : m_interfaces) {
        for (const Zuzer::IInterfaceChannel* channel : hardwareInterface->GetChannels()) {
            // Having the special output is not enough; it must be enabled too. Channels without an
            // output are passed over.
            const Zuzer::IOutput* output = channel ? channel->GetOutput() : nullptr;
            if (output && output->GetOutputType() == kSpecialOutputType && output->IsEnabled())
                return true;
        }
    }
    return false;
}

Zuzer::IInterfaceChannel* NorvaInterfaceRoster::FindFreeChannelOfKind(int kind) const
{
    if (kind == kSpecialOutputType)
        return nullptr;
    for (const INorvaInterface* hardwareInterface : m_interfaces) {
        for (Zuzer::IInterfaceChannel* listed : hardwareInterface->GetChannels()) {
            // The detected sensor, the kind and the enabled state are asked through this class. A
            // null or foreign channel fails the cast and is skipped.
            auto* channel = dynamic_cast<INorvaInterfaceChannel*>(listed);
            // A channel with a detected sensor is not free even when no sensor object sits on it
            // yet; a detected ID of 0 means none was found.
            if (!channel || channel->GetSensor() || channel->GetDetectedSensorId() != 0 ||
                channel->GetChannelType() != kind || !channel->IsEnabled() ||
                channel->IsQuartzClassicChannel())
                continue;
            // The high channel IDs are left out for this kind only; other kinds may use them.
            if (kind == kClassicAnalogChannel && channel->IsHighChannelId())
                continue;
            return channel;
        }
    }
    return nullptr;
}

Zuzer::IInterfaceChannel* NorvaInterfaceRoster::FindChannelById(int channelId) const
{
    // 0 is not accepted as an ID, so a channel that reports 0 is never returned by mistake.
    if (channelId == 0)
        return nullptr;
    for (const INorvaInterface* hardwareInterface : m_interfaces) {
        for (Zuzer::IInterfaceChannel* channel : hardwareInterface->GetChannels()) {
            if (channel && channel->GetChannelID() == channelId)
                return channel;
        }
    }
    return nullptr;
}
