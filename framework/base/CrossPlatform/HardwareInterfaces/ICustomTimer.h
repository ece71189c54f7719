#pragma once

namespace Zuzer {

class IInterfaceChannel;
class IMeasurement;

// A user-defined timer: a measurement that reports the time between digital
// events on chosen channels, in the order its tests list them. Edited by the
// user through this interface; the digital event interface owns the timers.
class ICustomTimer
{
public:
    virtual int GetTestCount() const = 0;
    // False when index is outside the list; otherwise the test's channel
    // and event kind (1 and 2 the two edges).
    virtual bool GetTest(int index, IInterfaceChannel** channel, int* kind) const = 0;
    // Appends a test of the kind on the channel; true.
    virtual bool AddTest(IInterfaceChannel* channel, int kind) = 0;
    // Empties the list and starts the timer over; true.
    virtual bool ClearTests() = 0;
    virtual IMeasurement* GetMeasurement() const = 0;
    // Every test naming the channel number listens to the channel from now on.
    virtual void SetTestChannel(int channelNumber, IInterfaceChannel* channel) = 0;
    virtual bool IsMeasurementAvailable() const = 0;
    virtual ~ICustomTimer() = default;
};

} // namespace Zuzer
