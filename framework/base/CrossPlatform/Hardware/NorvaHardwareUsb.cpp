// The hardware manager's USB side: what a device that a USB manager opened
// becomes (an interface, a serial bridge port or nothing), what happens when
// one goes away, the announcements of an interface's channels, and the
// detection ports.
#include "Hardware/NorvaHardware.h"

#include "Hardware/IBLEInterface.h"
#include "Hardware/IFirmwareRegistry.h"
#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/INorvaInterfaceChannel.h"
#include "Hardware/INorvaSensor.h"
#include "Transports/IUSBToSerialDriver.h"
#include "Transports/UsbDriver.h"
#include "Transports/UsbDriverMgrSet.h"
#include "Transports/UsbTransportConfig.h"

#include <QDebug>

#include <algorithm>
#include <vector>

namespace {

// The maker's product ids and the interface types of their devices; the
// wireless sensors (1024-1279) keep their number.
struct ProductType
{
    int productId;
    int type;
};

constexpr ProductType kProductTypes[] = {
    {2, ZData::Tendril},
    {3, ZData::Roamer},
    {5, ZData::Dynamo},
    {6, ZData::Pelica},
    {8, ZData::FlintVesk},
    {9, ZData::FlintLink},
    {10, ZData::DigitalFunctionGenerator},
    {11, ZData::Skytether2},
    {12, ZData::Quartz},
    {13, ZData::FlintLinkAir},
    {14, ZData::Shale},
    {15, ZData::FlintVantage},
    {32, ZData::NorvaSpectrometer},
    {33, ZData::Polarimeter},
    {128, ZData::ForceAccel},
    {257, ZData::Granite},
};

// The USB-to-serial bridge: a serial port, not an interface.
constexpr int kSerialBridgeProductId = 256;

// What a device reached over USB becomes; 0 for nothing.
int TypeOfDevice(int vendorId, int productId)
{
    if (vendorId == UsbTransportConfig::GetMakerVendorId())
        return NorvaHardware::TypeOfProductId(productId);
    if (vendorId == UsbTransportConfig::kSpectrometerVendorId)
        return ZData::OceanOptics;
    return ZData::None;
}

bool IsSerialBridge(const UsbDriver& driver)
{
    return driver.GetVendorId() == UsbTransportConfig::GetMakerVendorId() &&
           driver.GetProductId() == kSerialBridgeProductId;
}

} // namespace

int NorvaHardware::TypeOfProductId(int productId)
{
    if (ZData::IsWirelessSensorType(productId))
        return productId;
    for (const ProductType& entry : kProductTypes) {
        if (entry.productId == productId)
            return entry.type;
    }
    return ZData::None;
}

int NorvaHardware::ProductIdOfType(int type)
{
    if (ZData::IsWirelessSensorType(type))
        return type;
    for (const ProductType& entry : kProductTypes) {
        if (entry.type == type)
            return entry.productId;
    }
    return 0;
}

// ---- arrivals ----

void NorvaHardware::OnUsbDeviceAdded(UsbDriver* driver)
{
    OnDeviceReady(driver);
}

void NorvaHardware::OnDeviceReady(UsbDriver* driver)
{
    if (!driver)
        return;
    if (IsSerialBridge(*driver)) {
        std::unique_ptr<IUSBToSerialDriver> port = m_serialBridgeCreator ? m_serialBridgeCreator() : nullptr;
        if (!port) {
            qDebug("No serial port for the USB-to-serial bridge");
            return;
        }
        port->SetUsbDriver(driver);
        m_detectionPorts.push_back(std::move(port));
        CheckForSerialDevices();
        return;
    }
    const int type = TypeOfDevice(driver->GetVendorId(), driver->GetProductId());
    if (type == ZData::None)
        return;

    IFirmwareRegistry* firmware = IFirmwareRegistry::GetInstalled();
    if (ZData::IsWirelessSensorType(type) && !(firmware && firmware->IsUpgradePending(driver)) &&
        m_bluetoothCheck && m_bluetoothCheck(driver)) {
        qDebug("USB connection rejected due to possibly already being connected via BLE");
        return;
    }

    // The interface connecting at this moment, else the first of the type
    // still waiting for its device.
    INorvaInterface* waiting = nullptr;
    // Only an interface the manager still owns: one deleted by whoever took
    // it out of the list cannot have cleared the pointer.
    if (FindOwned(m_connectingInterface) && m_connectingInterface->GetInterfaceType() == type)
        waiting = m_connectingInterface;
    for (INorvaInterface* hardwareInterface : m_interfaces) {
        if (waiting)
            break;
        if (hardwareInterface->GetInterfaceType() == type && !hardwareInterface->GetUsbDriver() &&
            !(ZData::IsWirelessSensorType(type) && hardwareInterface->GetBLEDriver()))
            waiting = hardwareInterface;
    }
    if (waiting) {
        AttachUsbDevice(waiting, driver);
        return;
    }

    // A device already reached through the wireless link is not taken a
    // second time over a local cable.
    for (const INorvaInterface* hardwareInterface : m_interfaces) {
        const UsbDriver* held = hardwareInterface->GetUsbDriver();
        if (hardwareInterface->GetInterfaceType() == type && held &&
            held->GetTransportKind() == UsbTransportWirelessLink &&
            driver->GetTransportKind() == UsbTransportLocal)
            return;
    }
    if (!IsInterfaceTypeSupported(type))
        return;
    INorvaInterface* created = CreateInterface(type, 0, false);
    if (!created)
        return;
    NoteHardwareType(created->GetInterfaceType());
    created->SetDriver(driver);
    RegisterWithFirmware(created, driver);
    created->StopSampling();
    AddInterface(created);
    // A handler of the addition may have let the device or the interface go.
    if (!IsListed(created) || InterfaceConnected.GetHandlerCount() == 0)
        return;
    bool asked = false;
    const bool connect = ConnectAndHarvestQuery(created, true, &asked);
    if (!IsListed(created))
        return;
    if (!asked || connect) {
        Zuzer::InterfaceEventArgs args(created);
        InterfaceConnected.Raise(*this, args);
        if (asked && IsListed(created))
            AnnounceChannels(created, true);
        return;
    }
    // The user did not want the device connected: the interface goes again.
    RemoveInterface(created, true, false);
    DestroyInterface(created);
}

void NorvaHardware::AttachUsbDevice(INorvaInterface* hardwareInterface, UsbDriver* driver)
{
    hardwareInterface->SetDriver(driver);
    RegisterWithFirmware(hardwareInterface, driver);
    hardwareInterface->StopSampling();
    RefreshDigitalEvents();
    if (!IsListed(hardwareInterface) || InterfaceConnected.GetHandlerCount() == 0)
        return;
    bool asked = false;
    if (!ConnectAndHarvestQuery(hardwareInterface, true, &asked) || !IsListed(hardwareInterface))
        return;
    Zuzer::InterfaceEventArgs args(hardwareInterface);
    InterfaceConnected.Raise(*this, args);
    if (!dynamic_cast<IBLEInterface*>(hardwareInterface) && IsListed(hardwareInterface))
        AnnounceChannels(hardwareInterface, true);
}

void NorvaHardware::RefreshDigitalEvents()
{
    GetDigitalEventInterface();
    if (m_digitalEvents)
        m_digitalEvents->UpdateCustomTimerAvailability();
}

void NorvaHardware::RegisterWithFirmware(INorvaInterface* hardwareInterface, UsbDriver* driver)
{
    IFirmwareRegistry* firmware = IFirmwareRegistry::GetInstalled();
    if (!firmware)
        return;
    // A wireless sensor that logs, or keeps what it logged, is left alone:
    // an upgrade would lose the records.
    const auto* wireless = dynamic_cast<const IBLEInterface*>(hardwareInterface);
    if (!hardwareInterface->GetBLEDriver() || !wireless || !wireless->IsHoldingLoggedData())
        firmware->AddDevice(driver);
}

// ---- departures ----

void NorvaHardware::OnUsbDeviceRemoved(UsbDriver* driver)
{
    if (!driver)
        return;
    if (IFirmwareRegistry* firmware = IFirmwareRegistry::GetInstalled())
        firmware->RemoveDevice(driver);

    // The bridge port built on the device leaves the detection ports; it is
    // deleted when this handler returns.
    std::unique_ptr<ISerialPort> bridge;
    if (IsSerialBridge(*driver)) {
        const auto found =
            std::find_if(m_detectionPorts.begin(), m_detectionPorts.end(), [driver](const auto& port) {
                const auto* serial = dynamic_cast<const IUSBToSerialDriver*>(port.get());
                return serial && serial->GetUsbDriver() == driver;
            });
        if (found != m_detectionPorts.end()) {
            bridge = std::move(*found);
            m_detectionPorts.erase(found);
        }
    }

    INorvaInterface* owner = nullptr;
    for (INorvaInterface* hardwareInterface : m_interfaces) {
        if ((bridge && hardwareInterface->GetSerialPort() == bridge.get()) ||
            hardwareInterface->GetUsbDriver() == driver) {
            owner = hardwareInterface;
            break;
        }
    }
    if (!owner)
        return;

    const bool wireless = owner->GetBLEDriver() != nullptr;
    owner->SetSerialPort(nullptr);
    owner->SetDriver(nullptr);
    if (!wireless && IsListed(owner)) {
        Zuzer::InterfaceEventArgs args(owner);
        InterfaceDisconnected.Raise(*this, args);
    }
    RefreshDigitalEvents();
    if (!IsListed(owner))
        return;
    AnnounceChannels(owner, false);
    if (!IsListed(owner) || owner->HasUserConfiguredSensors())
        return;

    // Nothing configured on it keeps it: the interface goes with its sensors.
    DeleteChannelSensors(*owner, false);
    m_interfaces.removeAll(owner);
    RelabelInterfaces();
    if (!wireless) {
        Zuzer::InterfaceRemovedEventArgs args(owner, true);
        InterfaceRemoved.Raise(*this, args);
    }
    DestroyInterface(owner);
}

void NorvaHardware::DeleteChannelSensors(INorvaInterface& hardwareInterface, bool removeMeasurements)
{
    // A sensor on several channels is deleted once, after every channel let
    // go of it.
    QVector<INorvaSensor*> sensors;
    for (Zuzer::IInterfaceChannel* listed : hardwareInterface.GetChannels()) {
        auto* channel = dynamic_cast<INorvaInterfaceChannel*>(listed);
        auto* sensor = channel ? dynamic_cast<INorvaSensor*>(channel->GetSensor()) : nullptr;
        if (!sensor)
            continue;
        channel->ClearSensor();
        if (!sensors.contains(sensor))
            sensors.append(sensor);
    }
    for (INorvaSensor* sensor : sensors)
        DeleteOwnedSensor(sensor, removeMeasurements);
}

void NorvaHardware::DeleteOwnedSensor(INorvaSensor* sensor, bool removeMeasurements)
{
    // Off every other channel too, so that nothing is left pointing at it.
    for (INorvaInterface* hardwareInterface : m_interfaces) {
        for (Zuzer::IInterfaceChannel* listed : hardwareInterface->GetChannels()) {
            auto* channel = dynamic_cast<INorvaInterfaceChannel*>(listed);
            if (channel && channel->GetSensor() == sensor)
                channel->ClearSensor();
        }
    }
    if (removeMeasurements)
        sensor->RemoveAllMeasurements(false);
    Zuzer::SensorEventArgs args(sensor);
    SensorRemoved.Raise(*this, args);
    if (INorvaDigitalAdapter* ports = ExistingAdapterPorts())
        ports->ClearSensorEntry(sensor);
    delete sensor;
}

void NorvaHardware::GetUnusedUsbDrivers(QVector<UsbDriver*>& drivers) const
{
    std::vector<UsbDriver*> known;
    m_usb.GetDrivers(known, -1);
    for (UsbDriver* driver : known) {
        const bool held = std::any_of(m_interfaces.cbegin(), m_interfaces.cend(),
                                      [driver](const INorvaInterface* hardwareInterface) {
                                          return hardwareInterface->GetUsbDriver() == driver;
                                      });
        if (!held)
            drivers.append(driver);
    }
}

// ---- channels and detection ports ----

void NorvaHardware::AnnounceChannels(INorvaInterface* hardwareInterface, bool connected)
{
    if (!hardwareInterface)
        return;
    for (Zuzer::IInterfaceChannel* channel : hardwareInterface->GetChannels()) {
        if (!channel || (!channel->GetSensor() && !channel->GetOutput()))
            continue;
        if (auto* sensor = dynamic_cast<INorvaSensor*>(channel->GetSensor())) {
            Zuzer::SensorEventArgs args(sensor);
            (connected ? SensorConnected : SensorDisconnected).Raise(*this, args);
        }
        Zuzer::ChannelEventArgs args(channel);
        (connected ? ChannelConnected : ChannelDisconnected).Raise(*this, args);
    }
}

void NorvaHardware::CloseDetectionPorts()
{
    for (const auto& port : m_detectionPorts) {
        if (auto* bridge = dynamic_cast<IUSBToSerialDriver*>(port.get()))
            bridge->StopDataThread();
    }
    // A bridge's device going away takes its port out of the list, and the
    // interface that used the port learns that it lost it.
    m_usb.DisconnectDevice(this, nullptr);
    std::vector<std::unique_ptr<ISerialPort>> ports;
    ports.swap(m_detectionPorts);
    for (const auto& port : ports) {
        // No interface keeps a port that is about to be deleted.
        for (INorvaInterface* hardwareInterface : m_interfaces) {
            if (hardwareInterface->GetSerialPort() == port.get())
                hardwareInterface->SetSerialPort(nullptr);
        }
    }
}

void NorvaHardware::SetSerialBridgeCreator(std::function<std::unique_ptr<IUSBToSerialDriver>()> creator)
{
    m_serialBridgeCreator = std::move(creator);
}

void NorvaHardware::SetBluetoothConnectionCheck(std::function<bool(UsbDriver*)> check)
{
    m_bluetoothCheck = std::move(check);
}
