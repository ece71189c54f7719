#pragma once

#include "Foundation/Events/ZEvent.h"
#include "HardwareInterfaces/MeasurementEventArgs.h"
#include "HardwareInterfaces/ZNewDataEventArgs.h"

namespace Zuzer {

class IZuzer;

// The data-stream side of a hardware measurement. Blocks of new samples, and
// the beginning and end of each collection frame of the measurement, are
// raised on the thread that polls the hardware (the GUI thread here).
class IDataStreamProvider
{
public:
    // Tells the stream's followers that it goes.
    virtual ~IDataStreamProvider() { Destroying.Raise(*this); }

    ZEvent<IDataStreamProvider&, ZNewDataEventArgs&> NewData;
    // A collection frame begins or ends; the sender is the hardware manager.
    ZEvent<IZuzer&, MeasurementEventArgs&> DataBlockStarting;
    ZEvent<IZuzer&, MeasurementEventArgs&> DataBlockFinished;
    // Raised once, as the stream is destroyed: whoever keeps a pointer to it
    // lets go (its events may still be left, the rest of the stream is gone).
    ZEvent<IDataStreamProvider&> Destroying;
};

} // namespace Zuzer
