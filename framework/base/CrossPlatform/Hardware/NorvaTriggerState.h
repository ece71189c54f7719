#pragma once

#include "HardwareInterfaces/IFrameMode.h"

class INorvaMeasurement;
class NorvaHardware;
namespace Zuzer {
class ISensor;
}

// The hardware manager's one record of how a run is framed by a trigger: the
// measurement watched, the edge and level, the data kept around the trigger,
// single-frame or repeated frames, and the state of the current frame (fired,
// moved to trigger time, inhibited while interfaces configure, reconfiguring
// while sampling is restarted). The manager embeds it; the sample buffers and
// interfaces read and set it. No lock: it is used on the thread that drives
// the hardware manager.
class NorvaTriggerState : public Zuzer::IFrameMode
{
public:
    explicit NorvaTriggerState(NorvaHardware& hardware);
    NorvaTriggerState(const NorvaTriggerState&) = delete;
    NorvaTriggerState& operator=(const NorvaTriggerState&) = delete;

    bool SetEdgeKind(int edgeKind) override;
    bool SetFrameMode(int edgeKind, Zuzer::IMeasurement* measurement, bool singleFrame, double level,
                      double preTriggerTime, double postTriggerTime, const QVector<Zuzer::ISensor*>& sensors,
                      double samplePeriod) override;
    bool SetTrigger(int edgeKind, Zuzer::IMeasurement* measurement, bool singleFrame, double level,
                    double preTriggerTime, double postTriggerTime) override;
    bool SetTriggerMeasurement(Zuzer::IMeasurement* measurement) override;
    bool SetSingleFrame(bool singleFrame) override;
    bool SetLevel(double level) override;
    bool SetPreTriggerTime(double seconds) override;
    bool SetPostTriggerTime(double seconds) override;
    bool SetTriggerWindow(double preTriggerTime, double postTriggerTime) override;
    bool SetSensorsSamplePeriod(const QVector<Zuzer::ISensor*>& sensors, double samplePeriod) override;
    bool IsBurst() const override { return m_burst; }
    void SetBurst(bool burst) override { m_burst = burst; }
    bool IsInhibited() const override { return m_inhibited; }

    // Null when no trigger is armed.
    INorvaMeasurement* GetTriggerMeasurement() const { return m_measurement; }
    int GetEdgeKind() const { return m_edgeKind; }
    double GetLevel() const { return m_level; }
    double GetPreTriggerTime() const { return m_preTriggerTime; }
    double GetPostTriggerTime() const { return m_postTriggerTime; }
    bool IsSingleFrame() const { return m_singleFrame; }
    // Seconds: the time of the sample that fired.
    double GetTriggerTime() const { return m_triggerTime; }
    void SetTriggerTime(double seconds) { m_triggerTime = seconds; }
    bool IsFired() const { return m_fired; }
    void SetFired(bool fired) { m_fired = fired; }
    // Samples counted since the device's own trigger fired (an interface
    // whose device triggers restarts it at 0 when it sees the trigger).
    int GetTriggerSampleCount() const { return m_triggerSampleCount; }
    void SetTriggerSampleCount(int count) { m_triggerSampleCount = count; }
    bool IsTimeShifted() const { return m_timeShifted; }
    void SetTimeShifted(bool shifted) { m_timeShifted = shifted; }
    void SetInhibited(bool inhibited) { m_inhibited = inhibited; }
    bool IsReconfiguring() const { return m_reconfiguring; }
    void SetReconfiguring(bool reconfiguring) { m_reconfiguring = reconfiguring; }

    // When sampling runs: stops and starts it again so the interfaces
    // configure the current trigger.
    void Reconfigure();
    // A new frame: neither fired nor moved to trigger time.
    void ClearTrigger();
    // No trigger and every value and flag cleared; the trigger time stays.
    void Reset();
    // The sensor is going: a trigger measurement of it is dropped.
    void ForgetSensor(const Zuzer::ISensor* sensor);

private:
    void StoreTrigger(int edgeKind, Zuzer::IMeasurement* measurement, bool singleFrame, double level,
                      double preTriggerTime, double postTriggerTime);
    void StoreMeasurement(Zuzer::IMeasurement* measurement);
    // Stops sampling while the change is applied, then samples again.
    template <class Change> void ApplyStopped(Change change);

    NorvaHardware& m_hardware;
    INorvaMeasurement* m_measurement = nullptr;
    // The sensor of the trigger measurement, so that its removal can be noticed.
    const Zuzer::ISensor* m_measurementSensor = nullptr;
    int m_edgeKind = 0;
    double m_level = 0.0;
    double m_preTriggerTime = 0.0;
    double m_postTriggerTime = 0.0;
    bool m_singleFrame = false;
    bool m_burst = false;
    double m_triggerTime = 0.0;
    bool m_fired = false;
    int m_triggerSampleCount = 0;
    bool m_timeShifted = false;
    bool m_inhibited = false;
    bool m_reconfiguring = false;
};
