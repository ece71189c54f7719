/*
 * Implements the access operations on top of the interface's drivers, its overridable sensor
 * placement and the installed firmware registry.
 */
#include "Hardware/INorvaInterface.h"

#include "Firmware/NorvaFirmware.h"
#include "Firmware/NorvaFirmwareDevice.h"
#include "Hardware/INorvaSensor.h"
#include "Transports/UsbDriver.h"

QString INorvaInterface::GetUsbDeviceName() const
{
    const UsbDriver* driver = GetUsbDriver();
    return driver ? driver->GetDeviceName() : QString();
}

Zuzer::ISensor* INorvaInterface::PlaceSensorOnChannel(Zuzer::IInterfaceChannel* channel, int sensorId)
{
    return AddSensorToChannel(channel, sensorId, false);
}

bool INorvaInterface::MarkFirmwareForCheck()
{
    auto* registry = dynamic_cast<NorvaFirmware*>(IFirmwareRegistry::GetInstalled());
    if (!registry)
        return false;
    NorvaFirmwareDevice* record = nullptr;
    if (UsbDriver* usb = GetUsbDriver())
        record = registry->FindDeviceByUsbDriver(usb);
    // Reached also when a USB driver exists but the registry has no record for it.
    if (!record) {
        if (NorvaBLEDriver* ble = GetBLEDriver())
            record = registry->FindDeviceByBLEDriver(ble);
    }
    // Only an Idle record may move to Reconnected, so a repeated call returns false while the
    // record stays there.
    if (!record || record->state != NorvaFirmwareDevice::Idle)
        return false;
    record->state = NorvaFirmwareDevice::Reconnected;
    return true;
}
