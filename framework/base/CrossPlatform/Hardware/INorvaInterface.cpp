#include "Hardware/INorvaInterface.h"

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
