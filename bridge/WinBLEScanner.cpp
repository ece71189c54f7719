/*
 * Keeps the list of devices that advertisements bring in and hands out snapshots of it.
 * OnAdvertisementReceived filters by name, refreshes an address already listed, and otherwise
 * queries the system before adding a device. That query can block, so it runs without the list
 * lock and the list is searched again afterwards. StartScan installs the handler that feeds this
 * path and clears out unconnected devices. Instance and DeleteInstance manage one shared scanner
 * together with its backend.
 */
#include "WinBLEScanner.h"

#include "BleWait.h"
#include "BridgeResourceLock.h"
#include "QtBluetoothBackend.h"
#include "WinBLEDevice.h"

#include "Transports/BLEAdvertisedName.h"

#include <QDebug>
#include <QMutexLocker>

#include <memory>

namespace {

// The scanner refers to the backend, so the backend is declared first: members are destroyed in
// reverse order, and the scanner goes before it.
struct ScannerInstance
{
    QMutex mutex;
    std::unique_ptr<QtBluetoothBackend> backend;
    std::unique_ptr<WinBLEScanner> scanner;
};

ScannerInstance& TheInstance()
{
    static ScannerInstance instance;
    return instance;
}

} // namespace

// The lock covers creation, not use: the returned pointer is valid until DeleteInstance.
WinBLEScanner* WinBLEScanner::Instance()
{
    ScannerInstance& instance = TheInstance();
    QMutexLocker lock(&instance.mutex);
    if (!instance.scanner) {
        instance.backend = std::make_unique<QtBluetoothBackend>();
        instance.scanner = std::make_unique<WinBLEScanner>(*instance.backend);
    }
    return instance.scanner.get();
}

void WinBLEScanner::DeleteInstance()
{
    ScannerInstance& instance = TheInstance();
    QMutexLocker lock(&instance.mutex);
    instance.scanner.reset();
    instance.backend.reset();
}

WinBLEScanner::WinBLEScanner(IBleBackend& backend, const IMonotonicClock* clock, int waitMs)
    : ZBLEScanner(clock), m_backend(backend), m_waitMs(waitMs)
{
}

WinBLEScanner::~WinBLEScanner()
{
    // No advertisement is being handled once this returns.
    m_backend.SetAdvertisementHandler({});
    if (m_watcherMade)
        m_backend.StopWatching();
    // The base deletes the devices.
}

bool WinBLEScanner::StartScan()
{
    ZBLEScanner::StartScan();
    qDebug("Start Native Win BLE Scanning");
    {
        QMutexLocker delivery(&m_deliveryMutex);
        QMutexLocker lock(&m_mutex);
        // Runs backwards so that erasing an element does not shift the ones still to visit. Device
        // pointers obtained earlier must not be used after this unless the device is connected.
        for (int i = int(m_devices.size()) - 1; i >= 0; --i) {
            IBLEDevice* device = m_devices[size_t(i)];
            if (!device->IsConnected()) {
                delete device;
                m_devices.erase(m_devices.begin() + i);
            }
        }
    }
    // The handler is installed once and stays through StopScan; a later StartScan just starts the
    // watcher again.
    if (!m_watcherMade) {
        m_watcherMade = true;
        m_backend.SetAdvertisementHandler(
            [this](const IBleBackend::Advertisement& advertisement) { OnAdvertisementReceived(advertisement); });
    }
    if (!m_backend.StartWatching())
        qDebug("WinBLEScanner::StartScan no adapter is watching");
    return true;
}

bool WinBLEScanner::StopScan()
{
    if (m_watcherMade)
        m_backend.StopWatching();
    ZBLEScanner::StopScan();
    return false;
}

bool WinBLEScanner::AdvertiseSyncName(const QString&)
{
    return true;
}

void WinBLEScanner::GetDevices(QVector<BLEDeviceRecord>& records)
{
    {
        QMutexLocker delivery(&m_deliveryMutex);
        QMutexLocker lock(&m_mutex);
        PruneStaleDevices();
        for (IBLEDevice* device : m_devices) {
            BLEDeviceRecord record;
            record.name = device->GetName();
            record.deviceTypeId = device->GetDeviceTypeId();
            record.qualifierColour = device->GetQualifierColour();
            record.averageRssi = device->GetRssi();
            // The main program does not read a distance from the bridge.
            record.relativeDistance = 0.0;
            record.connected = device->IsConnected();
            record.attached = device->GetEventHandler() != nullptr;
            record.qualifierFlagA = device->GetQualifierFlagA();
            records.append(record);
        }
    }
    SortByName(records);
}

WinBLEDevice* WinBLEScanner::FindByAddressLocked(quint64 address) const
{
    for (IBLEDevice* device : m_devices) {
        // The cast relies on the list holding WinBLEDevice objects, as OnAdvertisementReceived
        // adds them.
        auto* bridged = static_cast<WinBLEDevice*>(device);
        if (bridged->GetAddress() == address)
            return bridged;
    }
    return nullptr;
}

bool WinBLEScanner::HasDevice(quint64 address) const
{
    QMutexLocker lock(&m_mutex);
    return FindByAddressLocked(address) != nullptr;
}

void WinBLEScanner::Refresh(IBLEDevice* device, int rssi)
{
    device->Touch();
    device->AddRssiSample(rssi, 0);
}

void WinBLEScanner::OnAdvertisementReceived(const IBleBackend::Advertisement& advertisement)
{
    QString name = advertisement.localName;
    const bool polar = advertisement.hasCompanyId && advertisement.companyId == kPolarCompanyId;
    // Built from the low 32 bits of the address as eight hex digits, replacing the local name: an
    // address ending in 00001A2B gives "Polar 00001a2b".
    if (polar)
        name = QStringLiteral("Polar %1").arg(quint32(advertisement.address & 0xFFFFFFFFu), 8, 16, QLatin1Char('0'));
    if (name.isEmpty())
        return;
    BLEAdvertisedName parsed;
    {
        // The names' interface texts come from the resource tables.
        QReadLocker resources(&BridgeResourceLock::Get());
        // The resource lock ends with this block, so the wait further down does not hold up a
        // reload of the tables.
        if (!ParseAdvertisedName(name, parsed))
            return;
    }

    {
        QMutexLocker lock(&m_mutex);
        if (WinBLEDevice* listed = FindByAddressLocked(advertisement.address)) {
            Refresh(listed, advertisement.rssi);
            return;
        }
    }

    // A new address: ask the system about it without holding the list.
    auto info = std::make_shared<IBleBackend::DeviceInfo>();
    BleWait wait;
    auto wake = wait.Waker();
    const auto id = m_backend.OpenDevice(advertisement.address, [info, wake](const IBleBackend::DeviceInfo& result) {
        *info = result;
        wake();
    });
    if (id == 0)
        return;
    // Nothing is remembered about a failed query, so the next advertisement of the address asks
    // again.
    if (!wait.Wait(m_waitMs)) {
        m_backend.CancelOperation(id);
        qDebug().noquote() << "WinBLEScanner: opening a new device timed out after" << m_waitMs << "ms";
        return;
    }
    if (!info->found)
        return;
    // The system's name replaces the built one for display; type, colour and flag stay as parsed
    // from the built name.
    if (polar && !info->name.isEmpty())
        parsed.displayName = info->name;
    if (info->status != IBleBackend::Disconnected) {
        // A device the system already holds is not listed; let it go again.
        m_backend.ReleaseDevice(advertisement.address);
        return;
    }
    // Opened just for the query; WinBLEDevice::Connect opens the device again for itself.
    m_backend.ReleaseDevice(advertisement.address);

    WinBLEDevice::Options options;
    options.clock = m_clock;
    options.deliveryMutex = &m_deliveryMutex;
    options.waitMs = m_waitMs;
    auto device = std::make_unique<WinBLEDevice>(advertisement.address, parsed.displayName,
                                                 parsed.deviceTypeId, m_backend, options);
    device->SetQualifierColour(parsed.colour);
    device->SetQualifierFlags(parsed.flagA, false);
    device->SetStaleTimeout(kStaleMs);
    device->Touch();
    device->AddRssiSample(advertisement.rssi, 0);

    QMutexLocker lock(&m_mutex);
    // Another advertisement of the address may have listed it meanwhile.
    if (WinBLEDevice* listed = FindByAddressLocked(advertisement.address)) {
        Refresh(listed, advertisement.rssi);
        // The spare device is deleted on return, outside the list lock. It registered no handlers,
        // so its destructor leaves those of the listed device with the same address in place.
        lock.unlock();
        return;
    }
    // The list owns the device from here on. It is fully set up before other threads can find it.
    m_devices.push_back(device.release());
}
