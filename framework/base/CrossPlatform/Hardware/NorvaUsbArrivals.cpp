// What the USB managers' devices become for the hardware manager.
#include "Hardware/NorvaUsbArrivals.h"

#include "Hardware/IBLEInterface.h"
#include "Firmware/IFirmwareRegistry.h"
#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/INorvaInterfaceChannel.h"
#include "Hardware/INorvaSensor.h"
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaInterfaceRoster.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensorPlacement.h"
#include "Transports/BasaltDriver.h"
#include "Transports/GraniteSerialDriver.h"
#include "Transports/ISerialPort.h"
#include "Transports/IUSBToSerialDriver.h"
#include "Transports/NorvaBLEDriver.h"
#include "Transports/UsbDriver.h"
#include "Transports/UsbDriverMgrSet.h"
#include "Transports/UsbTransportConfig.h"

#include <QDebug>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// The receiver of the probe's answers, which the probe's worker posts to the
// manager's thread. A class of our own rather than a plain QObject, so that
// its event handling binds through our code, where the sanitized builds'
// thread checker sees each answer handed over.
class ProbeAnswerReceiver final : public QObject
{
public:
    ProbeAnswerReceiver() = default;
};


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

// How long a probe's answer waits while it cannot be handled yet.
constexpr int kProbeAnswerRetryMs = 100;

// What a device reached over USB becomes; 0 for nothing.
int TypeOfDevice(int vendorId, int productId)
{
    if (vendorId == UsbTransportConfig::GetMakerVendorId())
        return NorvaUsbArrivals::TypeOfProductId(productId);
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

int NorvaUsbArrivals::TypeOfProductId(int productId)
{
    if (ZData::IsWirelessSensorType(productId))
        return productId;
    for (const ProductType& entry : kProductTypes) {
        if (entry.productId == productId)
            return entry.type;
    }
    return ZData::None;
}

int NorvaUsbArrivals::ProductIdOfType(int type)
{
    if (ZData::IsWirelessSensorType(type))
        return type;
    for (const ProductType& entry : kProductTypes) {
        if (entry.type == type)
            return entry.productId;
    }
    return 0;
}

NorvaUsbArrivals::NorvaUsbArrivals(NorvaHardware& hardware)
    : m_hardware(hardware), m_bluetoothCheck(&NorvaUsbArrivals::IsLinkedOverBluetooth),
      m_answers(std::make_unique<ProbeAnswerReceiver>())
{
}

bool NorvaUsbArrivals::IsLinkedOverBluetooth(UsbDriver* driver)
{
    if (!driver)
        return false;
    // Nobody finds this driver's device by name: it only speaks over the cable.
    NorvaBLEDriver probe([](const QString&) -> IBLEDevice* { return nullptr; });
    probe.SetUsbDriver(driver);
    bool linked = false;
    // The first answer after the tunnel opens may be stale; the second counts
    // when there is one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        BleConnectionInfo info;
        if (probe.GetBleConnectionInfo(info))
            linked = info.connected;
    }
    probe.SetUsbDriver(nullptr);
    return linked;
}

NorvaUsbArrivals::~NorvaUsbArrivals()
{
    // The worker uses a port of the list: it ends before the ports go, and
    // its answer, posted to the receiver, goes with the receiver.
    AbandonProbe();
}

// ---- arrivals ----

void NorvaUsbArrivals::OnDeviceReady(UsbDriver* driver)
{
    if (!driver)
        return;
    if (IsSerialBridge(*driver)) {
        // A bridge announced again keeps the one port it has.
        const bool known =
            std::any_of(m_detectionPorts.cbegin(), m_detectionPorts.cend(), [driver](const auto& port) {
                const auto* serial = dynamic_cast<const IUSBToSerialDriver*>(port.get());
                return serial && serial->GetUsbDriver() == driver;
            });
        if (known) {
            m_hardware.CheckForSerialDevices();
            return;
        }
        std::unique_ptr<IUSBToSerialDriver> port = m_serialBridgeCreator ? m_serialBridgeCreator() : nullptr;
        if (!port) {
            qDebug("No serial port for the USB-to-serial bridge");
            return;
        }
        port->SetUsbDriver(driver);
        m_detectionPorts.push_back(std::move(port));
        m_hardware.CheckForSerialDevices();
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
    INorvaInterface* connecting = m_hardware.m_roster.GetConnectingInterface();
    if (m_hardware.m_roster.FindOwned(connecting) && connecting->GetInterfaceType() == type)
        waiting = connecting;
    for (INorvaInterface* hardwareInterface : m_hardware.m_roster.GetListed()) {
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
    for (const INorvaInterface* hardwareInterface : m_hardware.m_roster.GetListed()) {
        const UsbDriver* held = hardwareInterface->GetUsbDriver();
        if (hardwareInterface->GetInterfaceType() == type && held &&
            held->GetTransportKind() == UsbTransportWirelessLink &&
            driver->GetTransportKind() == UsbTransportLocal)
            return;
    }
    if (!m_hardware.IsInterfaceTypeSupported(type))
        return;
    INorvaInterface* created = m_hardware.m_roster.CreateInterface(type, 0, false);
    if (!created)
        return;
    m_hardware.m_roster.NoteHardwareType(created->GetInterfaceType());
    created->SetDriver(driver);
    RegisterWithFirmware(created, driver);
    created->StopSampling();
    m_hardware.m_roster.AddInterface(created);
    // A handler of the addition may have let the device or the interface go.
    if (!m_hardware.m_roster.IsListed(created) || m_hardware.InterfaceConnected.GetHandlerCount() == 0)
        return;
    bool asked = false;
    const bool connect = m_hardware.ConnectAndHarvestQuery(created, true, &asked);
    if (!m_hardware.m_roster.IsListed(created))
        return;
    if (!asked || connect) {
        NorvaPollContext::RaiseOrHold([=] {
            Zuzer::InterfaceEventArgs args(created);
            m_hardware.InterfaceConnected.Raise(m_hardware, args);
        });
        if (asked && m_hardware.m_roster.IsListed(created))
            AnnounceChannels(created, true);
        return;
    }
    // The user did not want the device connected: the interface goes again.
    m_hardware.m_roster.RemoveInterface(created, true, false);
    m_hardware.m_roster.DestroyInterface(created);
}

void NorvaUsbArrivals::AttachUsbDevice(INorvaInterface* hardwareInterface, UsbDriver* driver)
{
    hardwareInterface->SetDriver(driver);
    RegisterWithFirmware(hardwareInterface, driver);
    hardwareInterface->StopSampling();
    m_hardware.m_roster.RefreshDigitalEvents();
    if (!m_hardware.m_roster.IsListed(hardwareInterface) ||
        m_hardware.InterfaceConnected.GetHandlerCount() == 0)
        return;
    bool asked = false;
    if (!m_hardware.ConnectAndHarvestQuery(hardwareInterface, true, &asked) ||
        !m_hardware.m_roster.IsListed(hardwareInterface))
        return;
    NorvaPollContext::RaiseOrHold([=] {
        Zuzer::InterfaceEventArgs args(hardwareInterface);
        m_hardware.InterfaceConnected.Raise(m_hardware, args);
    });
    if (!dynamic_cast<IBLEInterface*>(hardwareInterface) && m_hardware.m_roster.IsListed(hardwareInterface))
        AnnounceChannels(hardwareInterface, true);
}

void NorvaUsbArrivals::RegisterWithFirmware(INorvaInterface* hardwareInterface, UsbDriver* driver)
{
    IFirmwareRegistry* firmware = IFirmwareRegistry::GetInstalled();
    if (!firmware)
        return;
    // A wireless sensor that logs, or keeps what it logged, is left alone:
    // an upgrade would lose the records.
    const auto* wireless = dynamic_cast<const IBLEInterface*>(hardwareInterface);
    if (!hardwareInterface->GetBLEDriver() || !wireless || !wireless->IsHoldingLoggedData())
        firmware->AddDevice(driver, hardwareInterface->GetBLEDriver());
}

// ---- departures ----

void NorvaUsbArrivals::OnDeviceRemoved(UsbDriver* driver)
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
        // Unplugged while a worker probes it: the probe fails on the silent
        // port, and the round goes on with the other ports.
        if (bridge && bridge.get() == m_probedPort) {
            AbandonProbe();
            ProbeNextPort();
        }
    }

    INorvaInterface* owner = nullptr;
    for (INorvaInterface* hardwareInterface : m_hardware.m_roster.GetListed()) {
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
    if (!wireless && m_hardware.m_roster.IsListed(owner)) {
        NorvaPollContext::RaiseOrHold([=] {
            Zuzer::InterfaceEventArgs args(owner);
            m_hardware.InterfaceDisconnected.Raise(m_hardware, args);
        });
    }
    m_hardware.m_roster.RefreshDigitalEvents();
    if (!m_hardware.m_roster.IsListed(owner))
        return;
    AnnounceChannels(owner, false);
    if (!m_hardware.m_roster.IsListed(owner) || owner->HasUserConfiguredSensors())
        return;

    // Nothing configured on it keeps it: the interface goes with its sensors.
    m_hardware.m_placement.DeleteChannelSensors(*owner, false);
    m_hardware.m_roster.Unlist(owner);
    m_hardware.m_roster.RelabelInterfaces();
    if (!wireless) {
        NorvaPollContext::RaiseOrHold([=] {
            Zuzer::InterfaceRemovedEventArgs args(owner, true);
            m_hardware.InterfaceRemoved.Raise(m_hardware, args);
        });
    }
    m_hardware.m_roster.DestroyInterface(owner);
}

void NorvaUsbArrivals::GetUnusedUsbDrivers(QVector<UsbDriver*>& drivers) const
{
    std::vector<UsbDriver*> known;
    m_hardware.GetUsbManagers().GetDrivers(known, -1);
    const QVector<INorvaInterface*>& interfaces = m_hardware.m_roster.GetListed();
    for (UsbDriver* driver : known) {
        const bool held = std::any_of(interfaces.cbegin(), interfaces.cend(),
                                      [driver](const INorvaInterface* hardwareInterface) {
                                          return hardwareInterface->GetUsbDriver() == driver;
                                      });
        if (!held)
            drivers.append(driver);
    }
}

// ---- channels and detection ports ----

void NorvaUsbArrivals::AnnounceChannels(INorvaInterface* hardwareInterface, bool connected)
{
    if (!hardwareInterface)
        return;
    for (Zuzer::IInterfaceChannel* channel : hardwareInterface->GetChannels()) {
        if (!channel || (!channel->GetSensor() && !channel->GetOutput()))
            continue;
        if (auto* sensor = dynamic_cast<INorvaSensor*>(channel->GetSensor())) {
            NorvaPollContext::RaiseOrHold([=] {
                Zuzer::SensorEventArgs args(sensor);
                (connected ? m_hardware.SensorConnected : m_hardware.SensorDisconnected)
                    .Raise(m_hardware, args);
            });
        }
        NorvaPollContext::RaiseOrHold([=] {
            Zuzer::ChannelEventArgs args(channel);
            (connected ? m_hardware.ChannelConnected : m_hardware.ChannelDisconnected)
                .Raise(m_hardware, args);
        });
    }
}

void NorvaUsbArrivals::CloseDetectionPorts()
{
    AbandonProbe();
    m_inRound = false;
    m_checkAgain = false;
    m_checkQueued = false;
    m_roundPorts.clear();
    for (const auto& port : m_detectionPorts) {
        if (auto* bridge = dynamic_cast<IUSBToSerialDriver*>(port.get()))
            bridge->StopDataThread();
    }
    // A bridge's device going away takes its port out of the list, and the
    // interface that used the port learns that it lost it.
    m_hardware.GetUsbManagers().DisconnectDevice(&m_hardware, nullptr);
    std::vector<std::unique_ptr<ISerialPort>> ports;
    ports.swap(m_detectionPorts);
    for (const auto& port : ports) {
        // No interface keeps a port that is about to be deleted.
        for (INorvaInterface* hardwareInterface : m_hardware.m_roster.GetListed()) {
            if (hardwareInterface->GetSerialPort() == port.get())
                hardwareInterface->SetSerialPort(nullptr);
        }
    }
}

void NorvaUsbArrivals::ClearDetectionPorts()
{
    AbandonProbe();
    m_inRound = false;
    m_checkAgain = false;
    m_checkQueued = false;
    m_roundPorts.clear();
    m_detectionPorts.clear();
}

void NorvaUsbArrivals::SetSerialBridgeCreator(std::function<std::unique_ptr<IUSBToSerialDriver>()> creator)
{
    m_serialBridgeCreator = std::move(creator);
}

void NorvaUsbArrivals::SetBluetoothConnectionCheck(std::function<bool(UsbDriver*)> check)
{
    m_bluetoothCheck = check ? std::move(check) : std::function<bool(UsbDriver*)>(&IsLinkedOverBluetooth);
}

// ---- serial detection ----

void NorvaUsbArrivals::CheckForSerialDevices()
{
    VerifySerialInterfaces();
    if (m_inRound) {
        // The ports are probed one at a time; this call's turn comes when the
        // current round ends.
        m_checkAgain = true;
        return;
    }
    if (m_detectionPorts.empty())
        return;
    m_roundPorts.clear();
    for (const auto& port : m_detectionPorts)
        m_roundPorts.push_back(port.get());
    m_inRound = true;
    ProbeNextPort();
}

void NorvaUsbArrivals::ProbeNextPort()
{
    while (!m_roundPorts.empty()) {
        ISerialPort* port = m_roundPorts.front();
        m_roundPorts.erase(m_roundPorts.begin());
        // A port may have gone, or been taken, since the round began.
        if (!port || !IsDetectionPort(port) || IsPortHeld(port))
            continue;
        m_probedPort = port;
        const unsigned round = ++m_round;
        QObject* answers = m_answers.get();
        m_probeThread = std::thread([this, port, round, answers] {
            const int type = DetectNorvaSerialDevice(port);
            // Dropped with the receiver when the arrivals go first.
            QMetaObject::invokeMethod(
                answers, [this, round, type] { OnProbeAnswered(round, type); }, Qt::QueuedConnection);
        });
        return;
    }
    EndRound();
}

void NorvaUsbArrivals::OnProbeAnswered(unsigned round, int type)
{
    if (m_hardware.HoldsSamplingLock() || m_hardware.IsSampling()) {
        // Answered inside this thread's own rescan or poll, or while a run
        // samples (no interface joins a run): handled a little later.
        QTimer::singleShot(kProbeAnswerRetryMs, m_answers.get(),
                           [this, round, type] { OnProbeAnswered(round, type); });
        return;
    }
    // The ports and the round change only under the sampling lock (a rescan
    // on the idle thread holds it), and what the detection changes is
    // raised once the lock is released, as in a rescan.
    m_hardware.LockSampling();
    NorvaPollContext detection(nullptr, &m_hardware, nullptr, nullptr);
    detection.BeginHolding();
    if (round == m_round && m_probeThread.joinable()) {
        m_probeThread.join();
        ISerialPort* port = m_probedPort;
        m_probedPort = nullptr;
        const bool taken = type != ZData::None && IsDetectionPort(port) && !IsPortHeld(port) &&
                           TakeDetectedPort(port, type);
        if (taken)
            EndRound();
        else
            ProbeNextPort();
    }
    detection.EndHolding();
    m_hardware.UnlockSampling();
    detection.RaiseHeld();
}

bool NorvaUsbArrivals::TakeDetectedPort(ISerialPort* port, int type)
{
    // An interface of the type that lost its port takes this one.
    for (INorvaInterface* hardwareInterface : m_hardware.m_roster.GetListed()) {
        if (hardwareInterface->GetInterfaceType() != type || hardwareInterface->GetSerialPort())
            continue;
        hardwareInterface->SetSerialPort(port);
        NorvaPollContext::RaiseOrHold([=] {
            Zuzer::InterfaceEventArgs args(hardwareInterface);
            m_hardware.InterfaceConnected.Raise(m_hardware, args);
        });
        if (m_hardware.m_roster.IsListed(hardwareInterface))
            AnnounceChannels(hardwareInterface, true);
        qDebug("Attached serial device to interface");
        return true;
    }

    // The factory may refuse the type beside the hardware in use.
    INorvaInterface* created = m_hardware.m_roster.CreateInterface(type, 0, false);
    if (!created)
        return false;
    m_hardware.m_roster.NoteHardwareType(created->GetInterfaceType());
    created->SetSerialPort(port);
    m_hardware.m_roster.AddInterface(created);
    if (m_hardware.m_roster.IsListed(created)) {
        NorvaPollContext::RaiseOrHold([=] {
            Zuzer::InterfaceEventArgs args(created);
            m_hardware.InterfaceConnected.Raise(m_hardware, args);
        });
    }
    qDebug("Created new interface for serial device");
    return true;
}

void NorvaUsbArrivals::AbandonProbe()
{
    if (!m_probeThread.joinable())
        return;
    // A port whose device went answers nothing, so the drivers give up
    // within their time-outs.
    m_probeThread.join();
    m_probedPort = nullptr;
    ++m_round;
}

void NorvaUsbArrivals::EndRound()
{
    m_inRound = false;
    m_roundPorts.clear();
    if (!m_checkAgain)
        return;
    m_checkAgain = false;
    // Run from the event loop, not from inside the handler that ended the
    // round.
    m_checkQueued = true;
    QMetaObject::invokeMethod(
        m_answers.get(), [this] { CheckAgain(); }, Qt::QueuedConnection);
}

void NorvaUsbArrivals::CheckAgain()
{
    if (!m_checkQueued)
        return;
    if (m_hardware.HoldsSamplingLock() || m_hardware.IsSampling()) {
        QTimer::singleShot(kProbeAnswerRetryMs, m_answers.get(), [this] { CheckAgain(); });
        return;
    }
    // As the arrivals that asked for it would have: under the sampling lock,
    // its events raised after.
    m_hardware.LockSampling();
    NorvaPollContext check(nullptr, &m_hardware, nullptr, nullptr);
    check.BeginHolding();
    m_checkQueued = false;
    CheckForSerialDevices();
    check.EndHolding();
    m_hardware.UnlockSampling();
    check.RaiseHeld();
}

void NorvaUsbArrivals::VerifySerialInterfaces()
{
    // Whatever a handler does to the list, each interface is checked while it
    // is still listed.
    const QVector<INorvaInterface*> listed = m_hardware.m_roster.GetListed();
    for (INorvaInterface* hardwareInterface : listed) {
        if (!m_hardware.m_roster.IsListed(hardwareInterface) || !hardwareInterface->GetSerialPort())
            continue;
        // The balance's empty connect lets the balance go; its port comes
        // and goes with the computer's port list instead.
        if (hardwareInterface->GetInterfaceType() == ZData::OhausBalance)
            continue;
        if (hardwareInterface->ConnectToHardware(QString()))
            continue;
        // It stays listed with its sensors, waiting for its port to return.
        hardwareInterface->SetSerialPort(nullptr);
        NorvaPollContext::RaiseOrHold([=] {
            Zuzer::InterfaceEventArgs args(hardwareInterface);
            m_hardware.InterfaceDisconnected.Raise(m_hardware, args);
        });
        if (m_hardware.m_roster.IsListed(hardwareInterface))
            AnnounceChannels(hardwareInterface, false);
        qDebug("Interface not responding to connection request");
    }
}

bool NorvaUsbArrivals::IsDetectionPort(const ISerialPort* port) const
{
    return std::any_of(m_detectionPorts.cbegin(), m_detectionPorts.cend(),
                       [port](const auto& held) { return held.get() == port; });
}

bool NorvaUsbArrivals::IsPortHeld(const ISerialPort* port) const
{
    const QVector<INorvaInterface*>& listed = m_hardware.m_roster.GetListed();
    return std::any_of(listed.cbegin(), listed.cend(), [port](const INorvaInterface* hardwareInterface) {
        return hardwareInterface->GetSerialPort() == port;
    });
}

int NorvaUsbArrivals::DetectNorvaSerialDevice(ISerialPort* port) const
{
    if (!port)
        return ZData::None;
    {
        GraniteSerialDriver granite(port);
        if (granite.Open()) {
            qDebug("Detected Granite on serial port");
            return ZData::Granite;
        }
    }
    BasaltDriver basalt(port);
    basalt.SetSetup(m_basaltSetup);
    if (basalt.Connect()) {
        qDebug("Detected Basalt on serial port");
        return ZData::Basalt;
    }
    return ZData::None;
}
