#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

class IVideoMeasurement;

// A video measurement appeared or was restored.
class VideoMeasurementEventArgs : public ZEventArgs
{
public:
    explicit VideoMeasurementEventArgs(IVideoMeasurement* measurement) : m_measurement(measurement) {}

    IVideoMeasurement* GetVideoMeasurement() const { return m_measurement; }

private:
    IVideoMeasurement* m_measurement;
};

} // namespace Zuzer
