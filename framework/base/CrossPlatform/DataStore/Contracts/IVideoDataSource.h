#pragma once

#include <QString>
#include <QUuid>

class ZDataToken;

namespace Zuzer {
class IVideoMeasurement;
}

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

    // Run control: the runs the source keeps a video file for.
    virtual bool GetDataSetCreationFollowsRuns() const = 0;
    virtual bool HoldsRun(int dataGroup, int groupNumber) const = 0;
    virtual void BeginCollection(const QUuid& runId, int dataGroup, int runNumber, int samplingMode) = 0;
    virtual void StartTriggeredRecording(double triggerTime, bool preTrigger, int samplingMode) = 0;
    virtual void EndCollection() = 0;
    virtual void DeleteRun(const QUuid& runId, bool keepForUndo) = 0;
    virtual void UndeleteRun(const QUuid& runId) = 0;
    virtual void BeginReplay(const QUuid& runId) = 0;
    virtual void EndReplay() = 0;

    // The video measurement of the hardware the source records; a failed bind answers false.
    virtual bool AttachVideoMeasurement(Zuzer::IVideoMeasurement* measurement) = 0;
    virtual void DetachVideoMeasurement() = 0;
};

} // namespace ZData
