/*
 * Finds local USB devices by vendor id and keeps them in a fixed set of slots, each holding a
 * device handle and the driver that works through it. A scan first frees the slots of departed
 * devices, then opens new instances, identifies them and reports them. A slot counts as occupied
 * only once present is set; until then its driver is neither listed nor found by name. Drivers
 * store their slot's address, so slots must stay where they are in memory.
 */
#include "Transports/WinUsbDriverMgr.h"

#include "Transports/IUsbHost.h"
#include "Transports/UsbDriverEventHandler.h"
#include "Transports/UsbTransportConfig.h"
#include "Transports/WinUsbDriver.h"

namespace {

constexpr int kBlankBridgeProductId = 1;
constexpr int kNamePrefixLength = 4; // "USB:"

} // namespace

WinUsbDriverMgr::WinUsbDriverMgr(std::unique_ptr<IUsbHost> host) : m_host(std::move(host)) {}

WinUsbDriverMgr::~WinUsbDriverMgr()
{
    for (WinUsbDeviceSlot& slot : m_slots)
        ReleaseSlot(slot);
}

void WinUsbDriverMgr::ReleaseSlot(WinUsbDeviceSlot& slot)
{
    // The driver goes before the handle it reaches through this slot.
    slot.driver.reset();
    slot.device.reset();
    slot.instance.clear();
    slot.vendorId = 0;
    slot.productId = 0;
    slot.highSpeed = false;
    slot.present = false;
}

bool WinUsbDriverMgr::UpdateDevices(UsbDriverEventHandler* handler)
{
    const QVector<int> vendors = UsbTransportConfig::GetEnumeratedVendorIds();
    // The maker's devices are scanned first, so they get free slots before the spectrometers do.
    ScanInterfaceClass(vendors[0], handler);
    return ScanInterfaceClass(vendors[1], handler);
}

bool WinUsbDriverMgr::ScanInterfaceClass(int vendorId, UsbDriverEventHandler* handler)
{
    if (!m_host || !m_host->IsAvailable())
        return false;

    for (WinUsbDeviceSlot& slot : m_slots) {
        // A negative speed means the device no longer answers. Slots of both vendors are tested,
        // whichever id is being scanned.
        if (!slot.present || slot.device->QuerySpeed() >= 0)
            continue;
        // The event comes before the release, so the handler can still use the driver.
        if (handler)
            handler->OnUsbDeviceRemoved(slot.driver.get());
        ReleaseSlot(slot);
    }

    bool added = false;
    QStringList instances = m_host->ListDevices(vendorId);
    if (instances.size() > kSlotCount)
        instances = instances.mid(0, kSlotCount);
    for (const QString& instance : instances) {
        bool known = false;
        WinUsbDeviceSlot* free = nullptr;
        // The search goes on after a free slot is found, because the instance may already sit in a
        // later one.
        for (WinUsbDeviceSlot& slot : m_slots) {
            if (slot.present && slot.instance == instance)
                known = true;
            else if (!slot.present && !free)
                free = &slot;
        }
        if (known || !free)
            continue;

        WinUsbDeviceSlot& slot = *free;
        slot.device = m_host->OpenDevice(instance);
        if (!slot.device)
            continue;
        uchar descriptor[UsbTransportConfig::kDeviceDescriptorLength] = {};
        if (!slot.device->ReadDeviceDescriptor(descriptor)) {
            ReleaseSlot(slot);
            continue;
        }
        // The descriptor stores its ids low byte first: 0x4E and 0x2A at offsets 8 and 9 make
        // vendor 0x2A4E.
        slot.vendorId = descriptor[8] | (descriptor[9] << 8);
        slot.productId = descriptor[10] | (descriptor[11] << 8);
        slot.highSpeed = slot.device->QuerySpeed() == IUsbDeviceHandle::SpeedHigh;
        // The driver is needed before the slot is marked present, because the firmware download
        // and the product id request below go through it.
        slot.driver = std::make_unique<WinUsbDriver>(&slot);

        const bool maker = slot.vendorId == UsbTransportConfig::GetMakerVendorId();
        if (maker && slot.productId == kBlankBridgeProductId) {
            // The bridge restarts with the loaded firmware and its real
            // identity; a later rescan finds it then.
            slot.driver->DownloadLoaderFirmware();
            // The slot was never marked present, so no event is due and the next instance can use
            // it.
            ReleaseSlot(slot);
            continue;
        }
        if (maker && slot.productId == UsbTransportConfig::kGenericProductId) {
            const int realId = slot.driver->ReadProductIdByRequest();
            // If the request yields no positive id, the device keeps the generic product id 2.
            if (realId > 0)
                slot.productId = realId;
        }
        slot.instance = instance;
        // Set before the event, so a handler that calls GetDrivers already finds the new driver.
        slot.present = true;
        if (handler)
            handler->OnUsbDeviceAdded(slot.driver.get());
        added = true;
    }
    return added;
}

bool WinUsbDriverMgr::DisconnectDevice(UsbDriverEventHandler* handler, UsbDriver* driver)
{
    for (WinUsbDeviceSlot& slot : m_slots) {
        // A null driver matches each occupied slot; a driver of another manager matches none, and
        // nothing happens.
        if (!slot.present || (driver && slot.driver.get() != driver))
            continue;
        if (handler)
            handler->OnUsbDeviceRemoved(slot.driver.get());
        ReleaseSlot(slot);
    }
    return true;
}

bool WinUsbDriverMgr::GetDrivers(std::vector<UsbDriver*>& drivers, int productId)
{
    for (const WinUsbDeviceSlot& slot : m_slots) {
        // Only appends, so that a caller can collect the drivers of several managers in one list.
        if (slot.present && (productId == -1 || slot.productId == productId))
            drivers.push_back(slot.driver.get());
    }
    return true;
}

UsbDriver* WinUsbDriverMgr::ConnectDevice(UsbDriverEventHandler* handler, const QString& deviceName)
{
    if (deviceName.size() <= kNamePrefixLength || !deviceName.startsWith(QLatin1String("USB:")))
        return nullptr;
    bool ok = false;
    // "USB:1a" gives 26. Text that is not a hexadecimal number clears ok, and 0 is refused because
    // no driver has it.
    const quint64 identity = deviceName.mid(kNamePrefixLength).toULongLong(&ok, 16);
    if (!ok || identity == 0)
        return nullptr;
    for (WinUsbDeviceSlot& slot : m_slots) {
        if (slot.present && slot.driver->GetIdentity() == identity) {
            // Nothing is opened here: the driver comes from an earlier scan, and the added event
            // is sent again to this handler.
            if (handler)
                handler->OnUsbDeviceAdded(slot.driver.get());
            return slot.driver.get();
        }
    }
    return nullptr;
}
