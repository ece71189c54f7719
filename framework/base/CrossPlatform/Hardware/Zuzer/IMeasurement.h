#pragma once

#include <QString>
#include <QUuid>

namespace Zuzer {

class ISensor;

// What the data store needs of a hardware measurement: its identity, the
// name it reports and the sensor that makes it.
class IMeasurement
{
public:
    virtual ~IMeasurement() = default;

    virtual QUuid GetEUID() const = 0;
    virtual QString GetNameText() const = 0;
    virtual ISensor* GetSensor() const = 0;
};

} // namespace Zuzer
