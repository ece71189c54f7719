// The devices the user can choose, scanning, and the connect-and-harvest
// question.
#include "Hardware/NorvaDeviceList.h"

#include "Hardware/INorvaInterface.h"
#include "Hardware/NorvaHardware.h"
#include "Hardware/NorvaInterfaceRoster.h"
#include "Hardware/NorvaUsbArrivals.h"
#include "HardwareInterfaces/ConnectAndHarvestDataQueryEventArgs.h"
#include "HardwareInterfaces/InterfaceType.h"
#include "Platform/ZKeyboardState.h"
#include "Transports/BLEDScanner.h"
#include "Transports/BLEDeviceRecord.h"
#include "Transports/BLESocketScanner.h"
#include "Transports/BTScannerAccess.h"
#include "Transports/IBTScanner.h"
#include "Transports/NorvaBLEDriver.h"
#include "Transports/SerialPortDirectory.h"
#include "Transports/SkytetherUsbDriverMgr.h"
#include "Transports/UsbDriver.h"
#include "Transports/UsbDriverMgrSet.h"

namespace {

// At most this many devices are connected again in one rescan.
constexpr int kReattachPerPass = 2;

// What the sensor's driver reports of its log; a sensor that does not answer
// counts as holding nothing.
NorvaDeviceList::LogStatus ReadDriverLogStatus(NorvaBLEDriver& driver)
{
    NorvaBLEDriver::LogStatus reported;
    NorvaDeviceList::LogStatus status;
    // A failed read returns the default status: not logging, no entries and no download offered.
    if (!driver.GetLogStatus(reported))
        return status;
    status.logging = reported.logging;
    status.offerDownload = reported.offerDownload;
    status.loggedCount = reported.count;
    status.memorySize = reported.memory;
    return status;
}

bool IsLinkActive(UsbDriverMgrSet& managers, const QString& name)
{
    for (int i = 0; i < managers.GetManagerCount(); ++i) {
        // Managers of other kinds fail the cast and are skipped, so only a SkytetherUsbDriverMgr
        // can report the name as active.
        const auto* link = dynamic_cast<const SkytetherUsbDriverMgr*>(managers.GetManager(i));
        if (link && link->IsDeviceActive(name))
            return true;
    }
    return false;
}

} // namespace

NorvaDeviceList::NorvaDeviceList(NorvaHardware& hardware) : m_hardware(hardware) {}

NorvaDeviceList::~NorvaDeviceList() = default;

// ---- the device list ----

void NorvaDeviceList::GetAvailableDevices(Zuzer::IInterface* hardwareInterface,
                                          QVector<Zuzer::DeviceEntry>& entries)
{
    // A balance is offered serial ports only, and the method returns before the USB and wireless
    // lists. No cable check is made here, so each port name found becomes an entry.
    if (hardwareInterface && hardwareInterface->GetInterfaceType() == ZData::OhausBalance) {
        QStringList ports;
        if (m_portLister)
            m_portLister(ports);
        else
            EnumerateComPorts(ports);
        for (const QString& port : ports) {
            Zuzer::DeviceEntry entry;
            entry.name = port;
            entry.interfaceType = ZData::OhausBalance;
            entries.append(entry);
        }
        return;
    }

    // Without an interface there is no type to match, so the USB part is skipped and only the
    // wireless devices are listed.
    if (hardwareInterface) {
        const int type = hardwareInterface->GetInterfaceType();
        QVector<UsbDriver*> unused;
        m_hardware.UsbArrivals().GetUnusedUsbDrivers(unused);
        for (UsbDriver* driver : unused) {
            const int productId = driver->GetProductId();
            // The bridge and the wireless sensors are not offered this way.
            if (ZData::IsWirelessSensorType(productId))
                continue;
            const int deviceType = NorvaUsbArrivals::TypeOfProductId(productId);
            if (deviceType == ZData::None || deviceType != type)
                continue;
            Zuzer::DeviceEntry entry;
            // The entry carries the general text of GetString3 and not the name of one device, so
            // a single entry stands for all unused devices of this type. That is why the loop ends
            // at the first match.
            entry.name = m_hardware.GetString3();
            entry.interfaceType = type;
            entries.append(entry);
            break;
        }
    }

    if (IBTScanner* classic = GetBTScanner()) {
        QVector<BTDeviceRecord> devices;
        classic->GetDevices(devices);
        for (const BTDeviceRecord& device : devices) {
            // The type comes from the device's name alone, and a name that gives no type is left
            // out. Wireless entries are not narrowed to the type of the interface passed in.
            const int type = NorvaInterfaceRoster::InterfaceTypeFromName(device.name);
            if (type == ZData::None)
                continue;
            Zuzer::DeviceEntry entry;
            entry.name = device.name;
            entry.interfaceType = type;
            entry.flag1 = device.connected;
            entry.flag2 = IsLinkActive(m_hardware.GetUsbManagers(), device.name);
            entries.append(entry);
        }
    }

    for (const BLEDeviceRecord& record : GetBLERecords()) {
        Zuzer::DeviceEntry entry;
        entry.name = record.name;
        entry.interfaceType = record.deviceTypeId;
        entry.qualifierColour = record.qualifierColour;
        entry.averageRssi = record.averageRssi;
        entry.relativeDistance = record.relativeDistance;
        // The flags are filled differently for each radio. A classic device puts its connected
        // state in flag1 and its active link in flag2; a Bluetooth LE device has flag1 set in
        // every case, its connected state in flag2 and its attached state in flag3.
        entry.flag1 = true;
        entry.flag2 = record.connected;
        entry.flag3 = record.attached;
        entries.append(entry);
    }
}

// ---- scanning ----

bool NorvaDeviceList::StartWirelessScan()
{
    if (IBTScanner* classic = GetBTScanner())
        classic->StartScan();
    IBLEScanner* dongle = GetDongleScanner(true);
    // The dongle comes first. The bridge scanner is made and started only when the dongle's does
    // not start, so a successful dongle scan leaves the bridge untouched. The classic scan does
    // not count in the result.
    if (dongle && dongle->StartScan())
        return true;
    IBLEScanner* bridge = GetBridgeScanner(true);
    return bridge && bridge->StartScan();
}

bool NorvaDeviceList::StopWirelessScan()
{
    if (IBTScanner* classic = GetBTScanner())
        classic->StopScan();
    // Stopping makes no scanner that was never started.
    if (IBLEScanner* bridge = GetBridgeScanner(false))
        bridge->StopScan();
    IBLEScanner* dongle = GetDongleScanner(false);
    // The result speaks for the dongle alone: it is false when no dongle scanner exists, even if
    // another scanner was stopped.
    return dongle && dongle->StopScan();
}

bool NorvaDeviceList::ConnectClassicBluetoothDevices()
{
    IBTScanner* classic = GetBTScanner();
    if (!classic)
        return false;
    QVector<BTDeviceRecord> devices;
    classic->GetDevices(devices);
    bool connected = false;
    for (const BTDeviceRecord& device : devices) {
        // The loop goes on after a success, so each device found is tried; the result says whether
        // at least one connected.
        if (m_hardware.GetUsbManagers().ConnectDevice(&m_hardware, device.name))
            connected = true;
    }
    return connected;
}

// ---- the connect-and-harvest question ----

bool NorvaDeviceList::ConnectAndHarvestQuery(Zuzer::IInterface* hardwareInterface, bool pollFirst,
                                             bool* asked)
{
    // An interface the roster does not own gives null here and keeps the default status, so only
    // the Shift key can change it.
    INorvaInterface* wireless = m_hardware.m_roster.FindOwned(hardwareInterface);
    LogStatus status;
    if (wireless && wireless->GetBLEDriver())
        status = m_logStatus ? m_logStatus(*wireless) : ReadDriverLogStatus(*wireless->GetBLEDriver());
    if (IsShiftDown())
        status.offerDownload = true;
    // A sensor that is logging always leads to the question. Otherwise it needs both stored
    // entries and an offered download: with 120 entries and no offer the method returns true
    // without asking, and holding Shift turns the same case into a question. With no entries Shift
    // changes nothing.
    if (!status.logging && (status.loggedCount == 0 || !status.offerDownload)) {
        if (asked)
            *asked = false;
        return true;
    }
    if (pollFirst && wireless)
        wireless->PollForConnections();
    Zuzer::ConnectAndHarvestDataQueryEventArgs args(hardwareInterface);
    m_hardware.ConnectAndHarvestDataQuery.Raise(m_hardware, args);
    if (asked)
        *asked = true;
    // The subscribers' answer is read back from the arguments. Callers can use asked to tell a
    // true that was answered from a true that needed no question.
    return args.GetConnect();
}

// ---- re-attaching ----

int NorvaDeviceList::ReattachBLEDevices()
{
    int connected = 0;
    for (const BLEDeviceRecord& record : GetBLERecords()) {
        if (!record.connected || record.qualifierFlagA)
            continue;
        // Only an interface that exists: a rescan creates none.
        INorvaInterface* waiting =
            m_hardware.m_roster.FindInterface(record.deviceTypeId, record.qualifierColour, record.name);
        if (!waiting)
            continue;
        // One that holds the device already keeps its link: connecting again
        // would drop it (and its sensors) every rescan.
        if (waiting->IsConnected() && waiting->GetConnectionName() == record.name)
            continue;
        // The roster knows the interface as rebinding only for the length of this one connect
        // call. It must be cleared again, or later roster work would still see it as being
        // rebound.
        m_hardware.m_roster.SetRebindingInterface(waiting);
        waiting->ConnectToHardware(record.name);
        m_hardware.m_roster.SetRebindingInterface(nullptr);
        // The count goes up for each connect call, whatever came of it. With five devices waiting,
        // the first two are tried in this pass and the loop stops; in a later pass those that now
        // hold their device are skipped above, which lets the next ones have their turn.
        if (++connected == kReattachPerPass)
            break;
    }
    return connected;
}

// ---- sleep ----

void NorvaDeviceList::SleepScanners()
{
    if (IBLEScanner* bridge = GetBridgeScanner(false))
        bridge->Sleep();
    if (IBLEScanner* dongle = GetDongleScanner(false))
        dongle->Sleep();
}

void NorvaDeviceList::WakeScanners()
{
    if (IBLEScanner* bridge = GetBridgeScanner(false))
        bridge->Resume();
    if (IBLEScanner* dongle = GetDongleScanner(false))
        dongle->Resume();
}

// ---- the layers around it ----

QVector<BLEDeviceRecord> NorvaDeviceList::GetBLERecords() const
{
    // The two lists are joined without merging, so a device seen by both scanners appears twice.
    // Bridge records come first and therefore also come first in the re-attach limit.
    QVector<BLEDeviceRecord> records;
    if (IBLEScanner* bridge = GetBridgeScanner(false))
        bridge->GetDevices(records);
    if (IBLEScanner* dongle = GetDongleScanner(false)) {
        QVector<BLEDeviceRecord> more;
        dongle->GetDevices(more);
        records += more;
    }
    return records;
}

IBLEScanner* NorvaDeviceList::GetBridgeScanner(bool create) const
{
    // A scanner set through SetBLEScanners wins whatever create says. Otherwise HasInstance is
    // asked first, because Instance would make the scanner for a caller that only wants an
    // existing one.
    if (m_bridge)
        return m_bridge;
    if (create || BLESocketScanner::HasInstance())
        return BLESocketScanner::Instance();
    return nullptr;
}

IBLEScanner* NorvaDeviceList::GetDongleScanner(bool create) const
{
    if (m_dongle)
        return m_dongle;
    if (create || BLEDScanner::HasInstance())
        return BLEDScanner::Instance();
    return nullptr;
}

bool NorvaDeviceList::IsShiftDown() const
{
    if (m_keyboard)
        return m_keyboard->IsShiftDown();
    return ZKeyboardState().IsShiftDown();
}

void NorvaDeviceList::SetPortLister(PortLister lister)
{
    m_portLister = std::move(lister);
}

void NorvaDeviceList::SetBLEScanners(IBLEScanner* bridge, IBLEScanner* dongle)
{
    // Passing null for either one brings back the process-wide scanner at the next request, since
    // both are looked up anew for each use.
    m_bridge = bridge;
    m_dongle = dongle;
}

void NorvaDeviceList::SetKeyboardState(std::unique_ptr<IKeyboardState> keyboard)
{
    m_keyboard = std::move(keyboard);
}

void NorvaDeviceList::SetLogStatusReader(LogStatusReader reader)
{
    m_logStatus = std::move(reader);
}
