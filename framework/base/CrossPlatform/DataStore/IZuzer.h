#pragma once

#include <QUuid>
#include <vector>

namespace Zuzer {

class ISensor;

// The hardware manager as the data store sees it: its connected sensors.
// Used on the GUI thread.
class IZuzer
{
public:
    virtual ~IZuzer() = default;

    virtual std::vector<ISensor*> GetConnectedSensors() const = 0;
    // The sensor with that id, or null.
    virtual ISensor* GetSensorById(int sensorId) const = 0;
};

} // namespace Zuzer
