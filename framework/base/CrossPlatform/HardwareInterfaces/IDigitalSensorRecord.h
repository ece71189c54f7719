#pragma once

namespace Zuzer {

class ISensor;

// A digital sensor handed to the digital adapter, with whether the hand-over
// is valid.
class IDigitalSensorRecord
{
public:
    virtual bool IsValid() const = 0;
    virtual ISensor* GetSensor() const = 0;
    virtual ~IDigitalSensorRecord() = default;
};

} // namespace Zuzer
