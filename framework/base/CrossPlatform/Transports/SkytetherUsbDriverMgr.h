#pragma once

#include "Transports/UsbDriverMgr.h"

#include <functional>
#include <memory>
#include <vector>

class SkytetherUsbDriver;

// The manager of the wireless links: connects a link by its Bluetooth device
// name, owns its drivers, and keeps a disconnected link aside (stashed, with
// its connection) so that the next rescan or a connect by name brings it back
// at once. One instance is reachable process-wide while it lives. Driven from
// the hardware manager's thread only.
class SkytetherUsbDriverMgr : public UsbDriverMgr
{
public:
    using DriverCreator = std::function<std::unique_ptr<SkytetherUsbDriver>()>;

    // Links over the Bluetooth scanner's ports.
    SkytetherUsbDriverMgr();
    explicit SkytetherUsbDriverMgr(DriverCreator creator);
    ~SkytetherUsbDriverMgr() override;

    // Drops the active links whose port closed, then announces the stashed
    // ones again. False: it finds no new device by itself.
    bool UpdateDevices(UsbDriverEventHandler* handler) override;
    // Stashes the link (every link for null) after reporting it removed.
    bool DisconnectDevice(UsbDriverEventHandler* handler, UsbDriver* driver) override;
    // Reports the link (every link for null) removed and deletes it.
    bool CloseDevice(UsbDriverEventHandler* handler, UsbDriver* driver) override;
    // Every active link, whatever the product id.
    bool GetDrivers(std::vector<UsbDriver*>& drivers, int productId) override;
    UsbDriver* ConnectDevice(UsbDriverEventHandler* handler, const QString& deviceName) override;

    // True when an active link has that name.
    bool IsDeviceActive(const QString& deviceName) const;
    int GetStashedCount() const { return int(m_stashed.size()); }

    // The living manager, or null.
    static SkytetherUsbDriverMgr* Instance();

private:
    // Takes the named link (all of them for null) out of the active ones,
    // telling the handler; kept aside for a later update when stashed,
    // closed otherwise.
    void RemoveActive(UsbDriverEventHandler* handler, UsbDriver* driver, bool stash);

    DriverCreator m_creator;
    std::vector<std::unique_ptr<SkytetherUsbDriver>> m_active;
    std::vector<std::unique_ptr<SkytetherUsbDriver>> m_stashed;
};
