#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class UsbDriver;
class UsbDriverEventHandler;
class UsbDriverMgr;

// Makes the manager of each transport. A creator left empty adds no manager.
struct UsbDriverMgrCreators
{
    using Creator = std::function<std::unique_ptr<UsbDriverMgr>()>;
    Creator local;        // devices on the computer's own USB ports
    Creator kernelDriver; // devices bound to the maker's kernel-mode driver
    Creator wirelessLink; // devices behind the wireless link
};

// The ordered list of USB managers; every call goes to each manager in list
// order, which is also the order in which drivers are listed and names are
// offered. Owns the managers. Driven from the hardware manager's thread only.
class UsbDriverMgrSet
{
public:
    UsbDriverMgrSet();
    explicit UsbDriverMgrSet(UsbDriverMgrCreators creators);
    ~UsbDriverMgrSet();
    UsbDriverMgrSet(const UsbDriverMgrSet&) = delete;
    UsbDriverMgrSet& operator=(const UsbDriverMgrSet&) = delete;

    // Replaces the list: the local and kernel-driver managers unless
    // wirelessOnly, then the wireless-link manager.
    void Create(bool wirelessOnly);
    // Deletes every manager.
    void Destroy();

    bool UpdateDevices(UsbDriverEventHandler* handler);
    bool DisconnectDevice(UsbDriverEventHandler* handler, UsbDriver* driver);
    bool CloseDevice(UsbDriverEventHandler* handler, UsbDriver* driver);
    // Empties drivers first, then lets every manager append its own.
    bool GetDrivers(std::vector<UsbDriver*>& drivers, int productId);
    // The first driver a manager connects under the name, or null.
    UsbDriver* ConnectDevice(UsbDriverEventHandler* handler, const QString& deviceName);

    int GetManagerCount() const { return int(m_managers.size()); }
    UsbDriverMgr* GetManager(int index) const;

    // The process-wide set, empty until Create.
    static UsbDriverMgrSet& Instance();
    // The product's managers: libusb for local devices, the kernel-driver
    // manager on its inert back end (that driver does not exist on Linux),
    // and the wireless links over the Bluetooth scanner's ports.
    static UsbDriverMgrCreators GetDefaultCreators();

private:
    UsbDriverMgrCreators m_creators;
    std::vector<std::unique_ptr<UsbDriverMgr>> m_managers;
};
