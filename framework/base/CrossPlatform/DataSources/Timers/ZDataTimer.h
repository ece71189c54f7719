#pragma once

#include "DataSources/Bases/ZDataMeasurementWithInterface.h"
#include "DataSources/Timers/ZClockTimerBase.h"
#include "DataSources/Timers/ZReplayParticipants.h"
#include "DataSources/Timers/ZSensorTimeFollower.h"
#include "DataStore/Contracts/IDataReplayControl.h"
#include "DataStore/Contracts/IDataTimer.h"

#include <QUuid>

namespace ZData {
class IDataTimeSyncAndControl;
class ZDataReplayTimeOffsetChangedEventArgs;
} // namespace ZData

namespace Zuzer {
class IDataStreamProvider;
} // namespace Zuzer

// The experiment's time column (type 1004) and the clock of replays: a clock
// timer with one permanent data set that every recording clears and refills.
//
// Recording: it follows the new-data event of the fastest active sensor and
// takes the time of the last sample of each block, so the column holds the
// run's time on the sensor's own time base, one sample per period; a sensor
// slower than 0.1 s leaves the clock running between its blocks, and without
// a sensor (or with the wall clock asked for) the clock alone drives it. A
// sensor that goes mid-run ends the binding and hands the column back to the
// clock. While the run stops at a stop time, the column stops there (or one
// period before it until every column has reached the stop).
//
// Replay: over the recorded time range of the replayed run it plays, pauses,
// seeks, steps, rewinds, loops, and runs at 2^n speed (n from -4 to a maximum
// that grows with the run's length), raising ReplayTimeUpdated with every new
// time. Replay participants (media keeping their own time) follow its
// commands, and one of them can drive it.
//
// The sensor it follows is kept by its ZSensorTimeFollower, the replay's
// participants and their master by its ZReplayParticipants.
//
// GUI thread, like its clock, the hardware's events and its callers.
class ZDataTimer : public ZDataMeasurementWithInterface<ZData::IDataMeasurement, ZClockTimerBase>,
                   public ZData::IDataTimer,
                   public ZData::IDataReplayControl
{
    using Joined = ZDataMeasurementWithInterface<ZData::IDataMeasurement, ZClockTimerBase>;

public:
    static constexpr int32_t TypeCode = 1004;
    static constexpr int MinimumSpeed = -4;

    explicit ZDataTimer(const QUuid& euid = QUuid());
    ~ZDataTimer() override;

    // Registers the creator of type 1004 with the data-source factory.
    static void Register();

    // ZData::IDataSource
    int32_t GetDataSourceType() const override { return TypeCode; }
    int32_t GetSourceClass() const override { return 1; }
    int32_t GetSourceState() const override { return 1; }
    bool GetDataSetsTrackRuns() const override { return false; }
    bool CanSetCustomUnit() const override { return false; }
    bool CanSetGenericType() const override { return false; }
    bool CanSetUnit() const override { return false; }
    bool IsCalculated() const override { return false; }
    bool IsSelectable() const override { return UsesSingleDataSet(); }
    double GetPrecision() const override { return GetPeriod(); }
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

    // ZDataMeasurement
    int32_t GetValueType() const override { return 1; }
    int32_t GetDataSetValueType(const QUuid&) const override { return 1; }
    int32_t GetGroupValueType(int32_t) const override { return 1; }
    bool IsHardwareReady() const override { return true; }
    bool IsSensorless() const override { return false; }
    double GetHardwareRate() const override { return GetPeriod(); }
    double GetRunParameterValue(const QUuid&) const override { return 0.0; }
    int32_t BeginRecording(const QUuid& dataSetId, int32_t dataGroup, int32_t dataGroupNumber,
                           int32_t recordingState, double startTime, bool startSet, double stopValue,
                           bool collecting) override;
    void SetRecordingDataSet(const QUuid& dataSetId, int32_t recordingState) override;
    void SetRecordingState(double start, double preSpan, int32_t recordingState, double stopValue) override;
    void ClearRecordingState(double stopValue) override;
    void UpdateRecordingState(const QUuid& dataSetId, int32_t dataGroup, int32_t dataGroupNumber,
                              int32_t recordingState) override;
    void EndRecording() override;
    void BeginPreview(const QUuid& runId, ZData::IDataReplayControl* source) override;
    void EndPreview() override;
    // The timer follows the columns to the stop time: the repository never
    // waits for it to reach the stop.
    bool IsTakingPart() const override { return false; }

    // ZClockTimerBase
    // A period whose spacing the data set does not have starts its samples
    // again at the new spacing.
    bool SetPeriod(double seconds) override;
    ZDataValue GetStartValue() const override;
    bool AdjustTickValue(ZDataValue& value) override;
    void OnValueAppended(const ZDataValue& value) override;
    void SeekTo(const ZDataValue&) override {}

    // ZData::IDataTimer
    void AddTimeSync(ZData::IDataTimeSyncAndControl* timeSync) override;
    void RemoveTimeSync(ZData::IDataTimeSyncAndControl* timeSync) override;
    // Reached: the stop time is included (the column goes on to it).
    void SetStopReached(bool reached) override;
    // The column's first value: minus the start time of a run that starts at one.
    void SetTimeOffset(double offset) override { SetStartValue(ZDataValue(offset)); }
    void SetPeriodOverride(bool on) override { SetIncludeStopTime(on); }
    void Restart() override { RestartClock(); }
    ZData::IDataReplayControl* GetReplayControl() override { return this; }
    void GetTimerValue(ZDataValue& value) const override;

    void ClearTimeOffset() { SetStartValue(ZDataValue(0.0)); }
    // On: a recording that stops at a stop time goes on to it; switched on
    // during a run with such a stop time, the column is brought up to it.
    void SetIncludeStopTime(bool on);
    bool GetIncludeStopTime() const { return m_includeStopTime; }
    // Recordings follow the clock alone, never a sensor.
    void SetUseWallClock(bool on) { m_useWallClock = on; }
    bool GetUseWallClock() const { return m_useWallClock; }
    double GetStopTime() const { return m_stopTime; }
    // The stream of the sensor the timer follows; null when unbound.
    Zuzer::IDataStreamProvider* GetBoundStream() const { return m_sensor.GetStream(); }

    // ZData::IDataReplayControl
    void Play() override;
    void Pause() override;
    bool IsReplayActive() const override { return IsPreviewing(); }
    bool IsPlaying() const override { return m_playing; }
    void Seek(double time) override;
    double GetCurrentReplayTime() const override;
    double GetRunStartValue() const override { return ZClockTimerBase::GetRunStartValue(); }
    void StepForward() override;
    void StepBack() override;
    void Rewind() override;
    void GoToEnd() override;
    void GetRange(ZDataValue& start, ZDataValue& end) const override;
    ZData::IDataTimeSyncAndControl* GetTimeSync() const override { return m_participants.GetMaster(); }
    // Clamped to the speed range.
    void SetSpeed(int exponent) override;
    int GetSpeed() const override { return m_speedExponent; }
    void GetSpeedRange(int& minimum, int& maximum) const override;
    void SetLoop(bool loop) override { m_loop = loop; }
    bool GetLoop() const override { return m_loop; }
    void SetMuted(bool muted) override;
    bool IsMuted() const override { return m_muted; }
    void SetVolume(double volume) override;
    double GetVolume() const override { return m_volume; }
    bool IsTimeSyncActive() const override;
    void Stop() override;

private:
    ZData::IDataReplayControl& Control() { return *this; }
    // Follows the new-data event of the fastest usable sensor (see the class
    // comment); the period becomes that sensor's, at most 0.1 s.
    void BindToFastestSensor();
    void OnSensorTime(double time);
    // The followed sensor went mid-run: the clock carries the run's time on.
    void OnSensorLost();
    void RaiseTime(const ZDataValue& time);
    // Counts the replay's periods from now.
    void RestartReplayReference();
    void UpdateReplayRange();
    void SelectMasterTimeSync();
    void OnMasterTimeUpdated(ZData::ZDataReplayTimeUpdatedEventArgs& args);
    void OnMasterTimeReleased(ZData::ZDataReplayTimeUpdatedEventArgs& args);
    void OnMasterOffsetChanged(ZData::ZDataReplayTimeOffsetChangedEventArgs& args);
    double ReplayStartNumber() const;
    double ReplayEndNumber() const;

    QUuid m_dataSetId;
    ZSensorTimeFollower m_sensor;
    double m_runStartTime = 0.0;
    double m_stopTime;
    bool m_includeStopTime = true;
    bool m_useWallClock = false;
    QUuid m_replayRun;
    ZReplayParticipants m_participants;
    ZDataValue m_recordedStart;
    ZDataValue m_recordedEnd;
    ZDataValue m_replayStart;
    ZDataValue m_replayEnd;
    ZDataValue m_pendingSeek;
    double m_replayStep = 0.1;
    bool m_replayEnabled = false;
    bool m_playing = false;
    bool m_muted = false;
    double m_volume = 50.0;
    double m_replayOffset = 0.0;
    bool m_participantsPlaying = false;
    bool m_raisingTime = false;
    int m_speedExponent = 0;
    int m_maximumSpeedExponent = 4;
    bool m_loop = false;
};
