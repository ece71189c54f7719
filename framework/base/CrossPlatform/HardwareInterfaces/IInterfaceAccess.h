#pragma once

#include <QString>

namespace Zuzer {

class IInterfaceChannel;
class ISensor;

// What an interface object offers the layers above the hardware beyond
// Zuzer::IInterface, whose operations and their order are fixed: the name of
// the device it is connected to, a sensor placed on a channel by hand, and a
// firmware check the user asks for.
// Reached by a cross-cast from the IInterface the manager hands out. Thread
// of the hardware manager.
class IInterfaceAccess
{
public:
    virtual ~IInterfaceAccess() = default;

    // The name under which the USB layer knows the attached device; empty
    // without one.
    virtual QString GetUsbDeviceName() const = 0;
    // The name the interface is connected under: a wireless device's name,
    // or the labels of a local USB connection or of none.
    virtual QString GetConnectionName() const = 0;
    // Places a sensor of the id on the channel as the user would by hand
    // (what held the channel makes room); null when nothing was placed.
    virtual ISensor* PlaceSensorOnChannel(IInterfaceChannel* channel, int sensorId) = 0;
    // Has the firmware registry's next check look at the connected device
    // again, so that an out-of-date firmware is offered (or its upgrade goes
    // on); false when the interface has no device the registry can take.
    virtual bool MarkFirmwareForCheck() = 0;
};

} // namespace Zuzer
