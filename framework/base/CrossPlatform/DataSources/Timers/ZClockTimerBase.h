#pragma once

#include "DataSources/Bases/ZDataMeasurement.h"
#include "DataStore/Values/ZDataValue.h"

#include <QtGlobal>
#include <memory>

class IDataStorage;
class IMonotonicClock;
class ZTimer;
class ZTimerElapsedEventArgs;

// The base of the clock columns: a measurement whose values are elapsed times,
// start, start + period, start + 2 x period ..., appended by a repeating timer.
// Each tick counts the whole periods since a reference time on a monotonic
// clock (never the wall clock, so clock changes move nothing) and extends the
// recording data set up to the last of them; a late tick catches up with every
// period it missed. The data sets keep evenly spaced interval storages, so a
// sample costs no memory. It decides whether a recording makes a new data set
// or clears and refills one permanent data set.
//
// The time source is injectable (SetTimeSource) and Tick runs one tick at the
// source's current time, so tests move the clock by hand. GUI thread: the
// timer fires on the thread that created the measurement; no lock of its own
// (each data set locks its samples).
class ZClockTimerBase : public ZDataMeasurement
{
public:
    // The clock's timer never fires faster than this.
    static constexpr int MinimumIntervalMs = 50;
    // Tolerance of the comparisons of times, seconds.
    static constexpr double TimeTolerance = 1e-9;

    ZClockTimerBase(const QUuid& euid, bool singleDataSet);
    ~ZClockTimerBase() override;

    // Whether every recording clears and refills one permanent data set.
    virtual bool UsesSingleDataSet() const { return m_singleDataSet; }
    // Empties the recording data set and counts from now, at 0.0.
    virtual void RestartClock();
    // Stores the period in seconds; a period that is not a positive finite
    // number is refused (false) and the period stays.
    virtual bool SetPeriod(double seconds);
    virtual double GetPeriod() const { return m_period; }
    // The value of the first sample of a recording.
    virtual ZDataValue GetStartValue() const { return m_startValue; }
    // Called with every new time before it is appended; may change it and
    // answers whether it did.
    virtual bool AdjustTickValue(ZDataValue&) { return false; }
    // Called after a tick or a time change appended samples.
    virtual void OnValueAppended(const ZDataValue&) {}
    // Moves the column to the value, deleting the samples after it.
    virtual void SeekTo(const ZDataValue& value) { SetCurrentTime(value, true); }

    // ZDataMeasurement
    int32_t GetMeasurementDataType() const override { return 1; }
    ZData::DataError GetValueRange(ZDataValue& minimum, ZDataValue& maximum) const override;
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;
    int32_t BeginRecording(const QUuid& dataSetId, int32_t dataGroup, int32_t dataGroupNumber,
                           int32_t recordingState, double startTime, bool startSet, double stopValue,
                           bool collecting) override;
    void SetRecordingDataSet(const QUuid& dataSetId, int32_t recordingState) override;
    void ClearRecordingState(double stopValue) override;
    void BeginPreview(const QUuid& dataSetId, ZData::IDataReplayControl* source) override;
    void EndPreview() override;

    // ---- the clock ----------------------------------------------------------
    // One tick of the running clock at the time source's current time (the
    // clock's timer calls it); nothing while the timer stands.
    void Tick();
    // One tick at nowMs (milliseconds of the time source): appends every whole
    // period elapsed since the reference time and consumes them.
    void OnTick(qint64 nowMs);
    // Moves the column to v: appends up to v, or (truncate) deletes the
    // samples after v, or (no truncate) holds the ticks back until the clock
    // has passed the last value again.
    void SetCurrentTime(ZDataValue v, bool truncate);
    // The monotonic clock the ticks read; null for the system's.
    void SetTimeSource(const IMonotonicClock* clock);
    // Milliseconds of the time source now.
    qint64 GetNowMs() const;
    bool IsRunning() const { return m_running; }
    // A disabled clock leaves its timer stopped: the column moves only
    // through SetCurrentTime.
    bool IsClockEnabled() const { return m_clockEnabled; }
    void SetClockEnabled(bool enabled) { m_clockEnabled = enabled; }
    bool IsClockActive() const;
    int GetClockInterval() const;
    // The factor applied to elapsed time from now on (the replay speed); a
    // factor that is not a positive finite number is refused (false).
    bool SetRate(double rate);
    double GetRate() const { return m_rate; }
    double GetRunStartValue() const { return m_runStartValue; }
    qint64 GetReferenceTime() const { return m_referenceTime; }
    // The interval of the clock's timer for the period: 1000 x period
    // rounded, at least MinimumIntervalMs.
    static int IntervalForPeriod(double period);
    static bool IsUsablePeriod(double period);

protected:
    // The unit of the clock's values.
    static constexpr ZData::UnitType SecondsUnit = 256;

    // The last value of the recording data set; empty when there is none.
    ZDataValue GetLastTime() const;
    void SetStartValue(const ZDataValue& value) { m_startValue = value; }
    void SetRunStartValue(double value) { m_runStartValue = value; }
    void SetReferenceTime(qint64 ms) { m_referenceTime = ms; }
    void SetRunning(bool running) { m_running = running; }
    void StorePeriod(double period) { m_period = period; }
    // Gives the timer the interval of the current period.
    void ApplyClockInterval();
    void StartClockTimer();
    void StopClockTimer();
    void SetClockTimerInterval(int ms);
    // New samples carry the provisional mark.
    void SetMarkProvisional(bool mark) { m_markProvisional = mark; }
    bool GetMarkProvisional() const { return m_markProvisional; }
    // Between BeginPreview and EndPreview.
    bool IsPreviewing() const { return m_previewing; }
    // Two interval storages of the period (dependent, independent); false
    // (both empty) when none can be made.
    static bool MakeIntervalStorages(double period, std::unique_ptr<IDataStorage>& dependent,
                                     std::unique_ptr<IDataStorage>& independent);
    // Writes and reads "PeriodIsDouble" and "Period" alone.
    void SavePeriod(QDomElement& element) const;
    void LoadPeriod(const QDomElement& element);

private:
    void OnClockElapsed(ZTimer& sender, ZTimerElapsedEventArgs& args);
    // The period in whole milliseconds.
    qint64 PeriodMs() const;
    // The start value as a number: 0 for an empty or imaginary one.
    double StartNumber() const;

    bool m_singleDataSet;
    bool m_running = false;
    ZDataValue m_startValue{0.0};
    double m_period = 1.0;
    double m_runStartValue = 0.0;
    qint64 m_referenceTime = 0;
    double m_rate = 1.0;
    std::unique_ptr<ZTimer> m_clock;
    bool m_clockEnabled = true;
    bool m_markProvisional = false;
    bool m_previewing = false;
    const IMonotonicClock* m_timeSource = nullptr;
};
