#pragma once

#include "DataStore/InterfaceSubtypeChangedEventArgs.h"
#include "DataStore/MeasurementAddedEventArgs.h"
#include "DataStore/MeasurementEventArgs.h"
#include "DataStore/MeasurementQueryEventArgs.h"
#include "DataStore/MeasurementRemovedEventArgs.h"
#include "DataStore/SensorEventArgs.h"
#include "DataStore/SensorQueryEventArgs.h"
#include "DataStore/VideoMeasurementEventArgs.h"
#include "DataStore/VideoMeasurementRemovedEventArgs.h"
#include "DataStore/VideoSensorConnectionEventArgs.h"
#include "DataStore/VideoSensorEventArgs.h"
#include "DataStore/VideoSensorQueryEventArgs.h"
#include "DataStore/VideoSensorRemovedEventArgs.h"
#include "Foundation/ZEvent.h"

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
    IZuzer();
    IZuzer(const IZuzer&) = delete;
    IZuzer& operator=(const IZuzer&) = delete;
    virtual ~IZuzer();

    // The living hardware manager, or null.
    static IZuzer* GetCurrent();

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
};

} // namespace Zuzer
