#pragma once

#include <QVector>

namespace Zuzer {

class IInterface;
class IOutput;
class ISensor;

// One connector of an interface: a sensor port, a built-in sensing element or
// an output. The interface owns its channels; a channel only refers to the
// sensor placed on it.
class IInterfaceChannel
{
public:
    virtual IInterface* GetInterface() const = 0;
    // The sensor placed on the channel, or null.
    virtual ISensor* GetSensor() const = 0;
    // The output bound to the channel, or null.
    virtual IOutput* GetOutput() const = 0;
    // 1 classic digital, 2 classic analogue, 3 Trellis, 4 output, 0 other.
    virtual int GetChannelType() const = 0;
    virtual int GetChannelID() const = 0;
    // The channel's definition has no plug detection, so a sensor on it is
    // only there because someone put it there.
    virtual bool HasNoPlugDetect() const { return false; }
    virtual ~IInterfaceChannel() = default;
};

// The channels one sensor occupies, or an interface's channels, in order.
using InterfaceChannelCollection = QVector<IInterfaceChannel*>;

} // namespace Zuzer
