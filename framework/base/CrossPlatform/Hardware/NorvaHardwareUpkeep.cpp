// The hardware manager's upkeep of its interface list: the labels that tell
// interfaces apart, the carts' qualifiers and colours, the removal of idle
// interfaces and of all of them, and the release of free USB devices.
#include "Hardware/NorvaHardware.h"

#include "Foundation/ZTimer.h"
#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/INorvaSensor.h"
#include "HardwareInterfaces/IOutput.h"
#include "Transports/UsbDriverMgrSet.h"

#include <vector>

namespace {

// The wireless sensor cart: subtype 1 is the red cart, any other the blue.
constexpr int kRedCart = 1;
constexpr int kBlueCart = 2;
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

// A lone interface needs no telling apart and gets an empty label. Otherwise index 0 gives "A", 25
// gives "Z", 26 gives "AA" and 27 gives "AB".
QString LabelOf(int index, int labelled)
{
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
    // Stopping one short of the end keeps at(i + 1) in range. Just one digit belongs to the
    // placeholder: "Cart %1" with 2 becomes "Cart 2", and "%12" with 3 becomes "32".
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('%') && text.at(i + 1).isDigit())
            return text.left(i) + QString::number(number) + text.mid(i + 2);
    }
    return text;
}

} // namespace

// ---- labels and colours ----

void NorvaHardware::RelabelInterfaces()
{
    // Letters follow the order of the interface list, so removing an entry can shift the letters
    // of those behind it. Callers therefore run this after they have changed the list.
    QVector<INorvaInterface*> plain;
    QVector<INorvaInterface*> redCarts;
    QVector<INorvaInterface*> blueCarts;
    for (INorvaInterface* hardwareInterface : m_interfaces) {
        const int type = hardwareInterface->GetInterfaceType();
        if (TakesNoLabel(type) || type == ZData::OnBoard)
            continue;
        // Here every cart that is not red counts as blue, whereas ColourCarts ignores carts of
        // other subtypes.
        if (type == ZData::Rollerkit)
            (hardwareInterface->GetSubType() == kRedCart ? redCarts : blueCarts).append(hardwareInterface);
        else
            plain.append(hardwareInterface);
    }
    const int carts = redCarts.size() + blueCarts.size();
    for (int i = 0; i < plain.size(); ++i) {
        INorvaInterface* hardwareInterface = plain[i];
        // Carts take no letter but count towards the total: one plain interface beside one cart is
        // labelled "A", while the same interface alone has an empty label.
        const QString label = LabelOf(i, plain.size() + carts);
        // An unchanged label raises no event; carts, by contrast, are renamed and announced on
        // each pass.
        if (label == hardwareInterface->GetDisplayName())
            continue;
        hardwareInterface->SetDisplayName(label);
        RaiseSensorListChanged(*hardwareInterface);
    }
    if (carts > 0) {
        SetCartQualifiers(redCarts, QStringLiteral("RollerkitRedQualifier"));
        SetCartQualifiers(blueCarts, QStringLiteral("RollerkitBlueQualifier"));
    }
}

void NorvaHardware::SetCartQualifiers(const QVector<INorvaInterface*>& carts, const QString& key)
{
    if (carts.isEmpty())
        return;
    // A single cart uses the text under the plain key, several use the one under the key with
    // "Ord" added. The carts are numbered from 1 in list order, separately for each colour.
    const QString text = GetInterfaceString(carts.size() == 1 ? key : key + QStringLiteral("Ord"));
    for (int k = 0; k < carts.size(); ++k) {
        carts[k]->SetDisplayName(FillFirstPlaceholder(text, k + 1));
        RaiseSensorListChanged(*carts[k]);
    }
}

void NorvaHardware::RaiseSensorListChanged(const INorvaInterface& hardwareInterface)
{
    QVector<INorvaSensor*> sensors;
    hardwareInterface.CollectChannelSensors(sensors);
    for (INorvaSensor* sensor : sensors) {
        Zuzer::SensorEventArgs args(sensor);
        SensorListChanged.Raise(*this, args);
    }
}

// Sets colours only while both a red and a blue cart are listed. The first cart of a colour also
// colours the carts of the other one: when a blue cart joins two red ones, the blue count is 1, so
// both reds are set red and the newcomer blue. A second blue cart then sets only its own colour.
void NorvaHardware::ColourCarts(INorvaInterface* hardwareInterface)
{
    if (!hardwareInterface || hardwareInterface->GetInterfaceType() != ZData::Rollerkit)
        return;
    QVector<INorvaInterface*> redCarts;
    QVector<INorvaInterface*> blueCarts;
    for (INorvaInterface* listed : m_interfaces) {
        if (listed->GetInterfaceType() != ZData::Rollerkit)
            continue;
        if (listed->GetSubType() == kRedCart)
            redCarts.append(listed);
        else if (listed->GetSubType() == kBlueCart)
            blueCarts.append(listed);
    }
    if (redCarts.isEmpty() || blueCarts.isEmpty())
        return;
    if (hardwareInterface->GetSubType() == kRedCart) {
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

void NorvaHardware::RemoveIdleInterfaces()
{
    // The loop works on a copy because it removes entries from the list itself, and handlers of
    // the events may change it too.
    const QVector<INorvaInterface*> interfaces = m_interfaces;
    for (INorvaInterface* hardwareInterface : interfaces) {
        // IsListed has to come first: a handler run for an earlier entry may have destroyed this
        // interface, and the later conditions dereference the pointer.
        if (!IsListed(hardwareInterface) || hardwareInterface->IsConnected() ||
            hardwareInterface->HasUserConfiguredSensors() || hardwareInterface == m_digitalAdapter)
            continue;
        // Off the list first, so that the labels are counted without it and handlers see the
        // shortened list. The object is destroyed only after the event, whose arguments carry its
        // pointer.
        m_interfaces.removeAll(hardwareInterface);
        RelabelInterfaces();
        Zuzer::InterfaceRemovedEventArgs args(hardwareInterface, true);
        InterfaceRemoved.Raise(*this, args);
        DestroyInterface(hardwareInterface);
    }
}

// Disconnects at most one device of the same product as the given interface, one that no listed
// interface holds. The result tells whether such a device was found; a type without a product id
// gives false.
bool NorvaHardware::ReleaseFreeDevice(INorvaInterface* hardwareInterface)
{
    if (!hardwareInterface)
        return false;
    const int productId = ProductIdOfType(hardwareInterface->GetInterfaceType());
    if (productId == 0)
        return false;
    // Drivers in use are gathered across the whole list, whatever the type of the interface that
    // holds them.
    QVector<UsbDriver*> held;
    for (const INorvaInterface* listed : m_interfaces) {
        if (UsbDriver* driver = listed->GetUsbDriver())
            held.append(driver);
    }
    std::vector<UsbDriver*> drivers;
    m_usb.GetDrivers(drivers, productId);
    for (UsbDriver* driver : drivers) {
        if (held.contains(driver))
            continue;
        // The managers report the device removed, and offer it again at
        // their next rescan.
        m_usb.DisconnectDevice(this, driver);
        return true;
    }
    return false;
}

// ---- removing every interface ----

void NorvaHardware::RemoveAllInterfaces()
{
    if (m_sampling)
        StopSampling(false, false);
    m_triggerState.Reset();

    // The adapter goes before the loop below, which would otherwise meet it as an ordinary list
    // entry and destroy it there.
    ReleaseDigitalAdapter();
    DeleteUnattachedSensors();
    // The strings survive whatever the interfaces remove as they go.
    const QList<QString> namedEntries = m_namedEntries;

    m_removingAll = true;
    // The last entry is read afresh on each turn, so handlers may change the list meanwhile. The
    // loop ends because DestroyInterface takes the entry off the list.
    while (!m_interfaces.isEmpty()) {
        INorvaInterface* hardwareInterface = m_interfaces.last();
        // Types from FirstWirelessSensor upwards skip the event and the detaching here and go
        // straight to DestroyInterface.
        if (hardwareInterface->GetInterfaceType() < ZData::FirstWirelessSensor) {
            Zuzer::InterfaceRemovedEventArgs args(hardwareInterface, false);
            InterfaceRemoved.Raise(*this, args);
            hardwareInterface->ResetInterface();
            hardwareInterface->SetDriver(nullptr);
            hardwareInterface->SetSerialPort(nullptr);
        }
        DestroyInterface(hardwareInterface);
    }
    m_removingAll = false;

    // Retired interfaces are no longer in the main list, so the loop above did not reach them.
    DeleteRetiredInterfaces(true);
    m_digitalEvents.reset();
    DeleteDetachedSensorsAndParkedOutputs();
    // This disconnects the USB devices. With the interfaces already gone, a device reported
    // removed now finds no owner, unless a handler listed one again.
    CloseDetectionPorts();
    // Whatever a handler of the removals above listed again goes too: an
    // emptied list must not lose objects it owned.
    while (!m_interfaces.isEmpty())
        DestroyInterface(m_interfaces.last());
    ClearSensor33002();

    // Granite and Basalt stay as unconnected objects: they own the computer.
    if (m_hardwareType == ZData::Granite || m_hardwareType == ZData::Basalt)
        AddInterfaceOfType(m_hardwareType, 0);
    // Raised after Granite or Basalt is back, so that handlers find the list in its final state.
    AllInterfacesRemoved.Raise(*this);
    if (m_onBoardTimer)
        m_onBoardTimer->Start();
    // Put back last, which also undoes changes that handlers of AllInterfacesRemoved made to the
    // entries.
    m_namedEntries = namedEntries;
}

void NorvaHardware::ReleaseDigitalAdapter()
{
    INorvaInterface* adapter = m_digitalAdapter;
    if (!adapter)
        return;
    // The adapter is reset while it is still listed, then both lists and the member let go of it
    // before the delete, so no later pass can delete it twice. No InterfaceRemoved is raised for
    // it.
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
        // The sensor leaves both collections before the event. Left among the detached sensors, it
        // would be deleted a second time by DeleteDetachedSensorsAndParkedOutputs.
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
        // Taking the entry out first guarantees progress, whatever a handler or DestroyInterface
        // does to the list.
        INorvaInterface* hardwareInterface = m_retiredInterfaces.takeFirst();
        if (reset)
            hardwareInterface->ResetInterface();
        // As in RemoveAllInterfaces, types from FirstWirelessSensor upwards go without an event.
        if (hardwareInterface->GetInterfaceType() < ZData::FirstWirelessSensor) {
            Zuzer::InterfaceRemovedEventArgs args(hardwareInterface, false);
            InterfaceRemoved.Raise(*this, args);
        }
        DestroyInterface(hardwareInterface);
    }
}

// The keys of both maps are the owned objects. Each entry is removed before its object is deleted,
// so the map never holds a dangling key. No events are raised here.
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
    // Cleared before the delete, so that nothing running during the destruction finds the old
    // pointer; deleting null does nothing.
    m_sensor33002 = nullptr;
    delete orphan;
}
