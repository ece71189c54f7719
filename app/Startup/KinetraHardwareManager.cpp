#include "Startup/KinetraHardwareManager.h"

#include "DataStore/Repository/ZDataRepository.h"
#include "Hardware/NorvaHardware.h"
#include "Transports/USBToSerialDriver.h"
#include "Transports/UsbDriverMgrSet.h"

namespace {

// The USB managers the hardware reads its devices through. Destroy takes the
// hardware down before them. A process that ends without it (Qt ends the
// program at once when its display goes away) still has the hardware's
// device threads reading through the managers while the statics go: they
// are then left to the end of the process instead of destroyed under those
// threads.
struct UsbSetHolder
{
    std::unique_ptr<UsbDriverMgrSet> usb;

    ~UsbSetHolder()
    {
        if (NorvaHardware::Instance())
            static_cast<void>(usb.release());
    }
};

std::unique_ptr<UsbDriverMgrSet>& OwnUsbSet()
{
    static UsbSetHolder holder;
    return holder.usb;
}

} // namespace

void KinetraHardwareManager::Create(const IMonotonicClock* clock,
                                    std::shared_ptr<const UsbDriverMgrCreators> creators)
{
    UsbDriverMgrSet* usb = nullptr;
    if (creators) {
        OwnUsbSet() = std::make_unique<UsbDriverMgrSet>(*creators);
        usb = OwnUsbSet().get();
    }
    NorvaHardware::CreateInstance(true, clock, usb);
    // Every bridge that arrives gets a serial port with its data thread
    // running; the first rescan comes a second later.
    if (NorvaHardware* hardware = NorvaHardware::Instance()) {
        hardware->UsbArrivals().SetSerialBridgeCreator([]() -> std::unique_ptr<IUSBToSerialDriver> {
            return std::make_unique<USBToSerialDriver>(true);
        });
        // A name is in use when a live column shows it; the repository comes
        // after the manager and goes before it is asked again.
        hardware->SetNameInUseQuery([](const QString& name) {
            const ZDataRepository* repository = ZDataRepository::Instance();
            return repository && repository->IsNameInUse(name, 0);
        });
    }
}

void KinetraHardwareManager::CreateWithoutDevices()
{
    Create(nullptr,
           std::make_shared<const UsbDriverMgrCreators>(UsbDriverMgrCreators{nullptr, nullptr, nullptr}));
}

void KinetraHardwareManager::Destroy()
{
    NorvaHardware::DestroyInstance();
    OwnUsbSet().reset();
}
