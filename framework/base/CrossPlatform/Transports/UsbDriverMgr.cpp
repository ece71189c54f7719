/*
 * Default behaviour for managers that need no separate close and open nothing by name.
 */
#include "Transports/UsbDriverMgr.h"

UsbDriverMgr::~UsbDriverMgr() = default;

bool UsbDriverMgr::CloseDevice(UsbDriverEventHandler* handler, UsbDriver* driver)
{
    return DisconnectDevice(handler, driver);
}

UsbDriver* UsbDriverMgr::ConnectDevice(UsbDriverEventHandler*, const QString&)
{
    return nullptr;
}
