#pragma once

#include <QString>
#include <QUuid>

class ZDataToken;

namespace ZData {

// What a file set needs of the video source that owns it: the source's column
// token and EUID, and the video sensor attached to it (if any) to name the
// video file after.
class IVideoDataSource
{
public:
    virtual ~IVideoDataSource() = default;

    virtual ZDataToken GetDataToken() const = 0;
    virtual QUuid GetEUID() const = 0;
    virtual bool HasVideoSensor() const = 0;
    // Id and description text of the attached video sensor; only meaningful
    // while HasVideoSensor answers true.
    virtual QUuid GetVideoSensorId() const = 0;
    virtual QString GetVideoSensorDescription() const = 0;
};

} // namespace ZData
