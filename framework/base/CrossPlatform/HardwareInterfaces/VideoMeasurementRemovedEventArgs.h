#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

class IVideoMeasurement;

// A video measurement went away; keep says its source is kept for its return.
class VideoMeasurementRemovedEventArgs : public ZEventArgs
{
public:
    VideoMeasurementRemovedEventArgs(IVideoMeasurement* measurement, bool keep)
        : m_measurement(measurement), m_keep(keep)
    {
    }

    IVideoMeasurement* GetVideoMeasurement() const { return m_measurement; }
    bool IsKeep() const { return m_keep; }

private:
    IVideoMeasurement* m_measurement;
    bool m_keep;
};

} // namespace Zuzer
