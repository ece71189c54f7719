#pragma once

#include "Hardware/Zuzer/InterfaceSubtypeChangedEventArgs.h"
#include "Hardware/Zuzer/MeasurementAddedEventArgs.h"
#include "Hardware/Zuzer/MeasurementEventArgs.h"
#include "Hardware/Zuzer/MeasurementQueryEventArgs.h"
#include "Hardware/Zuzer/MeasurementRemovedEventArgs.h"
#include "Hardware/Zuzer/SensorEventArgs.h"
#include "Hardware/Zuzer/SensorQueryEventArgs.h"
#include "Hardware/Zuzer/VideoMeasurementEventArgs.h"
#include "Hardware/Zuzer/VideoMeasurementRemovedEventArgs.h"
#include "Hardware/Zuzer/VideoSensorConnectionEventArgs.h"
#include "Hardware/Zuzer/VideoSensorEventArgs.h"
#include "Hardware/Zuzer/VideoSensorQueryEventArgs.h"
#include "Hardware/Zuzer/VideoSensorRemovedEventArgs.h"
#include "Foundation/ZEvent.h"

#include <atomic>
#include <vector>

namespace Zuzer {

class ISensor;

// The hardware manager as the data store sees it: its connected sensors and
// the hardware events the data repository follows. There is at most one at a
// time: it registers itself while it lives, so that its users can tell
// whether it still exists. Used, and its events raised, on the GUI thread.
class IZuzer
{
public:
    IZuzer() { s_current.store(this); }
    IZuzer(const IZuzer&) = delete;
    IZuzer& operator=(const IZuzer&) = delete;
    virtual ~IZuzer()
    {
        IZuzer* self = this;
        s_current.compare_exchange_strong(self, nullptr);
    }

    // The living hardware manager, or null.
    static IZuzer* GetCurrent() { return s_current.load(); }

    virtual std::vector<ISensor*> GetConnectedSensors() const = 0;
    // The sensor with that id, or null.
    virtual ISensor* GetSensorById(int sensorId) const = 0;

    ZEvent<IZuzer&, InterfaceSubtypeChangedEventArgs&> InterfaceSubtypeChanged;
    ZEvent<IZuzer&, SensorEventArgs&> SensorAdded;
    ZEvent<IZuzer&, SensorEventArgs&> SensorChanged;
    ZEvent<IZuzer&, SensorEventArgs&> SensorStateChanged;
    ZEvent<IZuzer&, SensorEventArgs&> SensorDescriptionChanged;
    ZEvent<IZuzer&, SensorQueryEventArgs&> SensorDeletionQuery;
    ZEvent<IZuzer&, VideoSensorEventArgs&> VideoSensorAdded;
    ZEvent<IZuzer&, VideoSensorRemovedEventArgs&> VideoSensorLost;
    ZEvent<IZuzer&, VideoSensorEventArgs&> VideoSensorChanged;
    ZEvent<IZuzer&, VideoSensorQueryEventArgs&> VideoSensorDeletionQuery;
    ZEvent<IZuzer&, VideoSensorConnectionEventArgs&> VideoSensorConnected;
    ZEvent<IZuzer&, VideoSensorConnectionEventArgs&> VideoSensorDisconnected;
    ZEvent<IZuzer&, MeasurementAddedEventArgs&> MeasurementAdded;
    ZEvent<IZuzer&, MeasurementRemovedEventArgs&> MeasurementRemoved;
    ZEvent<IZuzer&, MeasurementEventArgs&> MeasurementRestored;
    ZEvent<IZuzer&, MeasurementEventArgs&> MeasurementChanged;
    ZEvent<IZuzer&, MeasurementEventArgs&> MeasurementStateChanged;
    ZEvent<IZuzer&, MeasurementQueryEventArgs&> MeasurementRemovalQuery;
    ZEvent<IZuzer&, SensorEventArgs&> SensorAnnouncing;
    ZEvent<IZuzer&, SensorEventArgs&> SensorAnnounced;
    ZEvent<IZuzer&, SensorEventArgs&> SensorBatchBegin2;
    ZEvent<IZuzer&, SensorEventArgs&> SensorBatchEnd2;
    ZEvent<IZuzer&, VideoMeasurementEventArgs&> VideoMeasurementAdded;
    ZEvent<IZuzer&, VideoMeasurementRemovedEventArgs&> VideoMeasurementRemoved;
    ZEvent<IZuzer&, VideoMeasurementEventArgs&> VideoMeasurementRestored;

private:
    static inline std::atomic<IZuzer*> s_current{nullptr};
};

} // namespace Zuzer
