#pragma once

#include "DataStore/ZNewDataEventArgs.h"
#include "Foundation/ZEvent.h"

namespace Zuzer {

// The data-stream side of a hardware measurement. Blocks of new samples are
// raised on the thread that polls the hardware.
class IDataStreamProvider
{
public:
    virtual ~IDataStreamProvider() = default;

    ZEvent<IDataStreamProvider&, ZNewDataEventArgs&> NewData;
};

} // namespace Zuzer
