#pragma once

#include <vector>

namespace Zuzer {

class IVideoMeasurement;

// A camera announced by the hardware manager: the video streams it makes.
class IVideoSensor
{
public:
    virtual ~IVideoSensor() = default;

    virtual std::vector<IVideoMeasurement*> GetVideoMeasurements() const = 0;
};

} // namespace Zuzer
