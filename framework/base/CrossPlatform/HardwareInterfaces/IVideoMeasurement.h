#pragma once

#include <QString>
#include <QUuid>

namespace Zuzer {

// The video stream of a video sensor, as the data store sees it.
class IVideoMeasurement
{
public:
    virtual ~IVideoMeasurement() = default;

    virtual QUuid GetEUID() const = 0;
    virtual QString GetName() const = 0;
};

} // namespace Zuzer
