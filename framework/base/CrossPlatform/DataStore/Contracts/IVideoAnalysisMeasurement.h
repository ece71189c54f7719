#pragma once

#include <QUuid>

namespace ZData {

// A column measured from a video by video analysis, as data summaries group
// it: under the video source whose frames it was measured from.
class IVideoAnalysisMeasurement
{
public:
    virtual ~IVideoAnalysisMeasurement() = default;

    // EUID of the video source (type 200) the column was measured from; null
    // when it has none.
    virtual QUuid GetVideoSourceEUID() const = 0;
};

} // namespace ZData
