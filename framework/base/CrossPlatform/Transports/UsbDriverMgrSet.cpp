/*
 * Spreads USB calls over a list of transport managers that Create builds from stored creator
 * functions. The list is empty until Create runs, and the calls then do nothing or find nothing.
 * Drivers belong to their managers, so Destroy, or another Create, ends the life of the pointers
 * that GetDrivers and ConnectDevice gave out.
 */
#include "Transports/UsbDriverMgrSet.h"

#include "Transports/NorvaUsbDriverMgr.h"
#include "Transports/SkytetherUsbDriverMgr.h"
#include "Transports/UsbDriverMgr.h"
#include "Transports/WinUsbDriverMgr.h"
#include "Transports/ZInertKernelDriver.h"
#include "Transports/ZLibUsbHost.h"

UsbDriverMgrSet::UsbDriverMgrSet() : UsbDriverMgrSet(GetDefaultCreators()) {}

UsbDriverMgrSet::UsbDriverMgrSet(UsbDriverMgrCreators creators) : m_creators(std::move(creators)) {}

UsbDriverMgrSet::~UsbDriverMgrSet() = default;

void UsbDriverMgrSet::Create(bool wirelessOnly)
{
    // The old managers let go of their devices before new ones are made.
    Destroy();
    const auto append = [this](const UsbDriverMgrCreators::Creator& creator) {
        if (!creator)
            return;
        // A creator that returns null adds nothing, so the loops below can use the entries
        // unchecked.
        if (std::unique_ptr<UsbDriverMgr> manager = creator())
            m_managers.push_back(std::move(manager));
    };
    if (!wirelessOnly) {
        append(m_creators.local);
        append(m_creators.kernelDriver);
    }
    append(m_creators.wirelessLink);
}

void UsbDriverMgrSet::Destroy()
{
    m_managers.clear();
}

bool UsbDriverMgrSet::UpdateDevices(UsbDriverEventHandler* handler)
{
    for (const auto& manager : m_managers)
        manager->UpdateDevices(handler);
    // The managers' own answers are not passed on; an empty list gives true as well.
    return true;
}

bool UsbDriverMgrSet::DisconnectDevice(UsbDriverEventHandler* handler, UsbDriver* driver)
{
    for (const auto& manager : m_managers)
        manager->DisconnectDevice(handler, driver);
    return true;
}

bool UsbDriverMgrSet::CloseDevice(UsbDriverEventHandler* handler, UsbDriver* driver)
{
    for (const auto& manager : m_managers)
        manager->CloseDevice(handler, driver);
    return true;
}

bool UsbDriverMgrSet::GetDrivers(std::vector<UsbDriver*>& drivers, int productId)
{
    drivers.clear();
    for (const auto& manager : m_managers)
        manager->GetDrivers(drivers, productId);
    return true;
}

UsbDriver* UsbDriverMgrSet::ConnectDevice(UsbDriverEventHandler* handler, const QString& deviceName)
{
    for (const auto& manager : m_managers) {
        // The first manager that knows the name ends the search, so the later ones are not asked.
        if (UsbDriver* driver = manager->ConnectDevice(handler, deviceName))
            return driver;
    }
    return nullptr;
}

UsbDriverMgr* UsbDriverMgrSet::GetManager(int index) const
{
    // With three managers, 0 to 2 are valid; -1 and 3 give null.
    if (index < 0 || index >= GetManagerCount())
        return nullptr;
    return m_managers[size_t(index)].get();
}

UsbDriverMgrSet& UsbDriverMgrSet::Instance()
{
    // Built on the first call; this stores the creators only and makes no manager yet.
    static UsbDriverMgrSet set;
    return set;
}

UsbDriverMgrCreators UsbDriverMgrSet::GetDefaultCreators()
{
    UsbDriverMgrCreators creators;
    creators.local = [] { return std::make_unique<WinUsbDriverMgr>(std::make_unique<ZLibUsbHost>()); };
    creators.kernelDriver = [] {
        return std::make_unique<NorvaUsbDriverMgr>(std::make_unique<ZInertKernelDriver>());
    };
    creators.wirelessLink = [] { return std::make_unique<SkytetherUsbDriverMgr>(); };
    return creators;
}
