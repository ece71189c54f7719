#pragma once

#include <QtGlobal>

class UsbDriver;

// What the start of sampling reads of an interface's USB driver: whether it
// reaches its device through the wireless link, and the current 1 ms frame
// number of its bus. The USB layer answers for its drivers.
class IUsbDriverTiming
{
public:
    virtual ~IUsbDriverTiming() = default;

    virtual bool IsWirelessLink(UsbDriver* driver) const = 0;
    // The frame number, or a negative value when the bus does not tell it
    // (user-space USB on Linux cannot read it): such an interface gets no
    // start code and begins at once, and a run where no interface waits for
    // a code begins at once too.
    virtual qint32 ReadFrameNumber(UsbDriver* driver) const = 0;
};
