#pragma once

#include "Foundation/ZEvent.h"
#include "Hardware/Zuzer/MeasurementEventArgs.h"
#include "Hardware/Zuzer/ZNewDataEventArgs.h"

namespace Zuzer {

class IZuzer;

// The data-stream side of a hardware measurement. Blocks of new samples, and
// the beginning and end of each collection frame of the measurement, are
// raised on the thread that polls the hardware (the GUI thread here).
class IDataStreamProvider
{
public:
    virtual ~IDataStreamProvider() = default;

    ZEvent<IDataStreamProvider&, ZNewDataEventArgs&> NewData;
    // A collection frame begins or ends; the sender is the hardware manager.
    ZEvent<IZuzer&, MeasurementEventArgs&> DataBlockStarting;
    ZEvent<IZuzer&, MeasurementEventArgs&> DataBlockFinished;
};

} // namespace Zuzer
