/*
 * Keeps the wireless links in two owning lists, active and stashed, and moves drivers between them
 * as they connect, disconnect or lose their port. A connect by name searches the active list, then
 * the stashed one, and only then creates and opens a new driver. Each removal goes through the
 * handler while the driver object is still alive. Callers get raw pointers, which stay valid only
 * as long as the driver sits in one of the lists.
 */
#include "Transports/SkytetherUsbDriverMgr.h"

#include "Transports/SkytetherUsbDriver.h"
#include "Transports/UsbDriverEventHandler.h"

#include <QDebug>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<SkytetherUsbDriverMgr*> g_instance{nullptr};

} // namespace

SkytetherUsbDriverMgr::SkytetherUsbDriverMgr()
    : SkytetherUsbDriverMgr([] { return std::make_unique<SkytetherUsbDriver>(); })
{
}

SkytetherUsbDriverMgr::SkytetherUsbDriverMgr(DriverCreator creator) : m_creator(std::move(creator))
{
    // The manager constructed last becomes the reachable one, replacing an earlier one that still
    // lives.
    g_instance = this;
}

SkytetherUsbDriverMgr::~SkytetherUsbDriverMgr()
{
    // A failed exchange overwrites its expected value, so it needs a local copy of this. The
    // pointer is cleared only if it still names this manager; a later one stays registered.
    SkytetherUsbDriverMgr* self = this;
    g_instance.compare_exchange_strong(self, nullptr);
}

SkytetherUsbDriverMgr* SkytetherUsbDriverMgr::Instance()
{
    return g_instance;
}

bool SkytetherUsbDriverMgr::UpdateDevices(UsbDriverEventHandler* handler)
{
    for (auto it = m_active.begin(); it != m_active.end();) {
        if ((*it)->IsPortOpen()) {
            ++it;
            continue;
        }
        // Ownership moves to a local before the erase, so the handler gets a live object that is
        // already out of the list; the driver is deleted at the end of this pass of the loop. The
        // iterator lives across the callback, so the handler must not change the active list.
        std::unique_ptr<SkytetherUsbDriver> closed = std::move(*it);
        it = m_active.erase(it);
        if (handler)
            handler->OnUsbDeviceRemoved(closed.get());
    }
    std::vector<std::unique_ptr<SkytetherUsbDriver>> stashed;
    // Swapping first means a link stashed during a callback waits for the next update instead of
    // disturbing this loop.
    stashed.swap(m_stashed);
    for (auto& driver : stashed) {
        if (handler)
            handler->OnUsbDeviceAdded(driver.get());
        m_active.push_back(std::move(driver));
    }
    return false;
}

bool SkytetherUsbDriverMgr::DisconnectDevice(UsbDriverEventHandler* handler, UsbDriver* driver)
{
    RemoveActive(handler, driver, true);
    return true;
}

bool SkytetherUsbDriverMgr::CloseDevice(UsbDriverEventHandler* handler, UsbDriver* driver)
{
    RemoveActive(handler, driver, false);
    return true;
}

void SkytetherUsbDriverMgr::RemoveActive(UsbDriverEventHandler* handler, UsbDriver* driver, bool stash)
{
    // A driver that is not in the list matches nothing, and the callers still report success.
    for (auto it = m_active.begin(); it != m_active.end();) {
        if (driver && it->get() != driver) {
            ++it;
            continue;
        }
        std::unique_ptr<SkytetherUsbDriver> link = std::move(*it);
        it = m_active.erase(it);
        if (handler)
            handler->OnUsbDeviceRemoved(link.get());
        if (stash)
            m_stashed.push_back(std::move(link));
        if (driver)
            break;
    }
}

bool SkytetherUsbDriverMgr::GetDrivers(std::vector<UsbDriver*>& drivers, int)
{
    // Appends to what the caller passed in; the pointers remain owned by the manager.
    for (const auto& driver : m_active)
        drivers.push_back(driver.get());
    return true;
}

UsbDriver* SkytetherUsbDriverMgr::ConnectDevice(UsbDriverEventHandler* handler, const QString& deviceName)
{
    if (deviceName.isEmpty())
        return nullptr;
    const auto named = [&deviceName](const std::unique_ptr<SkytetherUsbDriver>& driver) {
        return driver->GetDeviceName() == deviceName;
    };
    // A link whose port closed keeps the name it was opened with, so it is still found here until
    // an update drops it.
    const auto active = std::find_if(m_active.begin(), m_active.end(), named);
    if (active != m_active.end()) {
        SkytetherUsbDriver* driver = active->get();
        if (driver->IsPortOpen())
            return driver;
        // Reopened, it stays active without a second announcement.
        if (!driver->Open(deviceName))
            DisconnectDevice(handler, driver);
        return nullptr;
    }
    const auto stashed = std::find_if(m_stashed.begin(), m_stashed.end(), named);
    if (stashed != m_stashed.end()) {
        qDebug("Found stashed driver: %s", qPrintable(deviceName));
        std::unique_ptr<SkytetherUsbDriver> driver = std::move(*stashed);
        m_stashed.erase(stashed);
        // The raw pointer is taken before the move, which empties the local owner. The stashed
        // link kept its connection, so it is not opened again.
        SkytetherUsbDriver* link = driver.get();
        m_active.push_back(std::move(driver));
        if (handler)
            handler->OnUsbDeviceAdded(link);
        return link;
    }
    // An empty creator counts as a failed connect, since calling it would throw. A new driver that
    // fails to open is destroyed here without any announcement.
    std::unique_ptr<SkytetherUsbDriver> driver = m_creator ? m_creator() : nullptr;
    if (!driver || !driver->Open(deviceName))
        return nullptr;
    SkytetherUsbDriver* link = driver.get();
    m_active.push_back(std::move(driver));
    if (handler)
        handler->OnUsbDeviceAdded(link);
    return link;
}

bool SkytetherUsbDriverMgr::IsDeviceActive(const QString& deviceName) const
{
    return std::any_of(m_active.begin(), m_active.end(),
                       [&deviceName](const auto& driver) { return driver->GetDeviceName() == deviceName; });
}
