#pragma once

#include <QVector>

namespace Zuzer {

class IMeasurement;
class ISensor;

// How a run is framed by a trigger: the measurement to watch, the edge and
// level that fire it, the data kept before and after it, and whether sampling
// stops after one frame. A setter applied while the hardware samples stops and
// restarts sampling so that the interfaces configure the new trigger. Used on
// the thread that drives the hardware manager.
class IFrameMode
{
public:
    // 2 fires when the value rises through the level, 3 when it falls
    // through it, any other value fires at once.
    virtual bool SetEdgeKind(int edgeKind) = 0;
    // Stores the trigger with sampling stopped, gives every listed sensor the
    // sample period, then samples again when it was sampling.
    virtual bool SetFrameMode(int edgeKind, IMeasurement* measurement, bool singleFrame, double level,
                              double preTriggerTime, double postTriggerTime, const QVector<ISensor*>& sensors,
                              double samplePeriod) = 0;
    virtual bool SetTrigger(int edgeKind, IMeasurement* measurement, bool singleFrame, double level,
                            double preTriggerTime, double postTriggerTime) = 0;
    // A measurement that the hardware layer does not drive means no trigger.
    virtual bool SetTriggerMeasurement(IMeasurement* measurement) = 0;
    virtual bool SetSingleFrame(bool singleFrame) = 0;
    virtual bool SetLevel(double level) = 0;
    // Seconds of data kept before the trigger.
    virtual bool SetPreTriggerTime(double seconds) = 0;
    // Seconds of data kept after the trigger.
    virtual bool SetPostTriggerTime(double seconds) = 0;
    virtual bool SetTriggerWindow(double preTriggerTime, double postTriggerTime) = 0;
    virtual bool SetSensorsSamplePeriod(const QVector<ISensor*>& sensors, double samplePeriod) = 0;
    virtual bool IsBurst() const = 0;
    virtual void SetBurst(bool burst) = 0;
    virtual bool IsInhibited() const = 0;
    virtual ~IFrameMode() = default;
};

} // namespace Zuzer
