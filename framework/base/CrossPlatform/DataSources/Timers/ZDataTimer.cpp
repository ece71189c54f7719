/*
 * Drives a time column that serves both recording and replay. In a recording the time comes from
 * the base's clock timer or from the fastest sensor, and AdjustTickValue caps it at m_stopTime.
 * Between BeginPreview and EndPreview the column is the play position: UpdateReplayRange works out
 * start, end, step and top speed, Play starts the ticks, and OnValueAppended passes each new time
 * to the listeners and the participants. Once a master participant plays, the timer stands still
 * and the master's own times move the column. DBL_MAX as a stop time means there is none.
 */
#include "DataSources/Timers/ZDataTimer.h"

#include "DataStore/Contracts/IDataTimeSyncAndControl.h"
#include "DataStore/DataSet/IDataRead.h"
#include "DataStore/DataSet/IFullReplayDataReadAccess.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataReplayTimeOffsetChangedEventArgs.h"
#include "DataStore/Repository/ZDataReplayVolumeChangedEventArgs.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "DataStore/Storage/IDataStorage.h"
#include "Foundation/Numerics/NumericUtilities.h"
#include "Foundation/Process/ZExperimentUIDManager.h"

#include <QDomElement>
#include <QVariantMap>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

using ZData::DataError;

namespace {

constexpr int32_t kOtherGroup = 0xFFE;
constexpr int32_t kMonitoring = 3;
constexpr int32_t kContinuous = 1;
constexpr double kRecordingPeriod = 0.05;
// Slowest period the timer takes from a sensor, and the longest replay step.
constexpr double kLongestPeriod = 0.1;
constexpr int kReplayIntervalMs = 50;
// Limits of the highest speed exponent. The speed is 2 to that power, so the floor of 4 still
// allows 16 times.
constexpr int kMaximumSpeedCeiling = 20;
constexpr int kMaximumSpeedFloor = 4;
// 2 to the power -52; a volume change no larger than this counts as none.
const double kVolumeTolerance = std::ldexp(1.0, -52);

// Times are sums of many periods, so a bare comparison would let rounding decide whether an end
// has been reached.
bool After(double a, double b)
{
    return CompareDoubles(a, b, ZClockTimerBase::TimeTolerance) > 0;
}
bool AtOrAfter(double a, double b)
{
    return CompareDoubles(a, b, ZClockTimerBase::TimeTolerance) >= 0;
}

} // namespace

ZDataTimer::ZDataTimer(const QUuid& euid)
    : Joined(euid, true), m_sensor([this](double time) { OnSensorTime(time); }, [this] { OnSensorLost(); }),
      m_stopTime(DBL_MAX),
      m_participants(
          [this](ZData::ZDataReplayTimeUpdatedEventArgs& args) { OnMasterTimeUpdated(args); },
          [this](ZData::ZDataReplayTimeUpdatedEventArgs& args) { OnMasterTimeReleased(args); },
          [this](ZData::ZDataReplayTimeOffsetChangedEventArgs& args) { OnMasterOffsetChanged(args); })
{
    SetGenericTypeAndUnit(1, SecondsUnit, true, false, 0);
    SetMeasurementName(QStringLiteral("!DataTimer!"));
    ZDataSource::SetLongName(QStringLiteral("!DataTimer!"));
    ZNumberFormatter formatter = GetNumberFormatter();
    formatter.SetFixedDecimals(3);
    StoreNumberFormatter(formatter);
    // Set before the storages are made, because they take their spacing from GetPeriod().
    ZClockTimerBase::SetPeriod(0.1);
    ZDataSource::SetVisible(false);
    SetDataGroup(kOtherGroup);
    std::unique_ptr<IDataStorage> dependent;
    std::unique_ptr<IDataStorage> independent;
    if (MakeIntervalStorages(GetPeriod(), dependent, independent)) {
        // BeginRecording and UpdateRecordingState pass this id on in place of the one they are
        // given, so recordings refill this data set. If no storages can be made there is no
        // recording data set, which is why later methods test the pointer.
        m_dataSetId = ZExperimentUIDManager::Instance().CreateUID();
        auto dataSet = std::make_unique<ZDataSet>(m_dataSetId, uint32_t(PendingRunNumber), kOtherGroup, true,
                                                  ZDataSet::TimeVariable, std::move(independent),
                                                  std::move(dependent), this);
        ZDataSet* added = dataSet.get();
        if (AddDataSet(std::move(dataSet)))
            SetRecordingDataSetPointer(added);
    }
}

ZDataTimer::~ZDataTimer()
{
    // The sensor link and the participants hold callbacks into this object, so both are let go
    // first, while the members those callbacks use still exist.
    m_sensor.Release();
    m_participants.Clear();
    StopClockTimer();
    SetRecordingDataSetPointer(nullptr);
    AnnounceDestruction();
}

void ZDataTimer::Register()
{
    ZDataSourceFactory::Register(TypeCode, [](const ZDataSourceFactory::Args& args) {
        return std::unique_ptr<ZData::IDataSource>(std::make_unique<ZDataTimer>(args.euid));
    });
}

// ---- persistence ------------------------------------------------------------------------------

void ZDataTimer::Save(QDomElement& element)
{
    // Goes straight to ZDataSource::Save instead of ZClockTimerBase::Save, adding just the period.
    // Load has to read the same two parts.
    SavePeriod(element);
    ZDataSource::Save(element);
}

void ZDataTimer::Load(const QDomElement& element)
{
    ZDataSource::Load(element);
    LoadPeriod(element);
}

// ---- period and values --------------------------------------------------------------------------

bool ZDataTimer::SetPeriod(double seconds)
{
    if (!ZClockTimerBase::SetPeriod(seconds))
        return false;
    ZDataSet* dataSet = GetRecordingDataSet();
    if (!dataSet)
        return true;
    // Uneven spacing counts as 0.0, which equals no usable period, so such a data set gets new
    // storages. Replacing them drops the samples they held; a caller that needs the current time
    // must read it first.
    const double spacing = dataSet->HasUniformIndependentSpacing() ? dataSet->GetIndependentSpacing() : 0.0;
    if (spacing == seconds)
        return true;
    std::unique_ptr<IDataStorage> dependent;
    std::unique_ptr<IDataStorage> independent;
    if (MakeIntervalStorages(seconds, dependent, independent))
        dataSet->ReplaceReceivingStores(std::move(dependent), std::move(independent));
    return true;
}

ZDataValue ZDataTimer::GetStartValue() const
{
    // During a replay the column begins at the replay start, which can be negative, and not at the
    // start value of a recording.
    return IsPreviewing() ? m_replayStart : ZClockTimerBase::GetStartValue();
}

void ZDataTimer::GetTimerValue(ZDataValue& value) const
{
    value = GetLastTime();
    const double runStart = ZClockTimerBase::GetRunStartValue();
    // An empty column, or one whose last value lies before the start of the run, shows the run's
    // start.
    if (value.IsEmpty() || !value.IsRealNumber() || value.ToDouble() < runStart)
        value = ZDataValue(runStart);
}

bool ZDataTimer::AdjustTickValue(ZDataValue& value)
{
    // A late tick may overshoot. With an end of 10.0 a tick at 10.15 is cut to 10.0, so that
    // OnValueAppended finds the end reached exactly.
    if (m_playing && !m_replayEnd.IsEmpty() && AtOrAfter(value.ToDouble(), ReplayEndNumber())) {
        StopClockTimer();
        value = m_replayEnd;
        return true;
    }
    if (GetRecordingState() == kContinuous && AtOrAfter(value.ToDouble(), m_stopTime)) {
        // With a stop time of 10 and a period of 0.05, a tick at 10.1 becomes 10.0 if the stop
        // time is included and 9.95 if not.
        value = ZDataValue(m_includeStopTime ? m_stopTime : m_stopTime - GetPeriod());
        return true;
    }
    return false;
}

void ZDataTimer::SetStopReached(bool reached)
{
    // Only true has an effect; false does not take the stop time out again.
    if (reached)
        SetIncludeStopTime(true);
}

void ZDataTimer::SetIncludeStopTime(bool on)
{
    if (on == m_includeStopTime)
        return;
    // Set before the column moves, so that AdjustTickValue lets the stop time through. A tick may
    // already have ended the column one period short, so the stop time is appended at once and not
    // left to the next tick.
    m_includeStopTime = on;
    if (on && m_stopTime >= 0.0 && m_stopTime < DBL_MAX && GetRecordingState() != 0)
        SetCurrentTime(ZDataValue(m_stopTime), false);
}

// ---- recording ------------------------------------------------------------------------------------

int32_t ZDataTimer::BeginRecording(const QUuid&, int32_t dataGroup, int32_t, int32_t recordingState,
                                   double startTime, bool startSet, double stopValue, bool collecting)
{
    m_sensor.Release();
    // The period of 0.05 s and the enabled clock are defaults that BindToFastestSensor may
    // replace. All of this precedes the base's BeginRecording, so that the recording begins with
    // the final period and clock setting.
    SetPeriod(kRecordingPeriod);
    SetClockEnabled(true);
    if (!m_useWallClock && recordingState != kMonitoring)
        BindToFastestSensor();
    const int32_t result = ZClockTimerBase::BeginRecording(
        m_dataSetId, dataGroup, PendingRunNumber, recordingState, startTime, startSet, stopValue, collecting);
    m_runStartTime = startTime;
    m_stopTime = stopValue;
    return result;
}

void ZDataTimer::SetRecordingDataSet(const QUuid& dataSetId, int32_t recordingState)
{
    ZClockTimerBase::SetRecordingDataSet(dataSetId, recordingState);
    if (recordingState != kMonitoring)
        BindToFastestSensor();
    m_runStartTime = 0.0;
    // No stop time holds until SetRecordingState brings one.
    m_stopTime = DBL_MAX;
}

void ZDataTimer::SetRecordingState(double start, double, int32_t recordingState, double stopValue)
{
    ZDataMeasurement::SetRecordingState(start, 0.0, recordingState, stopValue);
    if (ZDataSet* dataSet = GetRecordingDataSet()) {
        // Makes this moment 0.0. With m_runStartTime at 2 the column is emptied, set to the range
        // from -2 to 0, and counts on from there. The reference time has to be taken anew, or the
        // next tick would count the time already covered a second time.
        dataSet->ClearAllData(true);
        SetStartValue(ZDataValue(-start));
        dataSet->ResetDataRange(ZDataValue(-m_runStartTime), ZDataValue(0.0), GetMarkProvisional(), true);
        SetRunStartValue(-m_runStartTime);
        SetReferenceTime(GetNowMs());
    }
    // Without a stop time in this call the one from BeginRecording stays in force.
    if (stopValue != DBL_MAX)
        m_stopTime = stopValue;
}

void ZDataTimer::ClearRecordingState(double stopValue)
{
    ZClockTimerBase::ClearRecordingState(stopValue);
    m_sensor.Release();
    m_stopTime = DBL_MAX;
    // The next recording includes its stop time unless SetIncludeStopTime(false) is called.
    m_includeStopTime = true;
}

void ZDataTimer::UpdateRecordingState(const QUuid&, int32_t dataGroup, int32_t, int32_t recordingState)
{
    SetPeriod(kRecordingPeriod);
    // Disabled before the base call, so that the timer stays stopped and the column moves only
    // through SetCurrentTime.
    SetClockEnabled(false);
    m_runStartTime = 0.0;
    m_stopTime = DBL_MAX;
    ZClockTimerBase::BeginRecording(m_dataSetId, dataGroup, PendingRunNumber, recordingState, 0.0, false,
                                    DBL_MAX, true);
}

void ZDataTimer::EndRecording()
{
    ClearRecordingState(DBL_MAX);
}

// ---- the sensor it follows -----------------------------------------------------------------------

void ZDataTimer::BindToFastestSensor()
{
    const std::optional<double> period = m_sensor.FollowFastestSensor();
    // A sensor that reports no usable period leaves the clock in charge.
    if (period && IsUsablePeriod(*period)) {
        // A sensor at 0.02 s gives the column that period and switches the clock off. One at 0.5 s
        // gives 0.1 and leaves the clock on, so that time still moves between its samples.
        SetPeriod(std::min(*period, kLongestPeriod));
        if (*period <= kLongestPeriod)
            SetClockEnabled(false);
    }
}

void ZDataTimer::OnSensorLost()
{
    // A running column with its clock off would stand still without the sensor, so the clock takes
    // over. The reference time is now, because the time up to here came from the sensor and must
    // not be counted again.
    if (IsRunning() && !IsClockEnabled()) {
        SetClockEnabled(true);
        ApplyClockInterval();
        SetReferenceTime(GetNowMs());
        StartClockTimer();
    }
}

void ZDataTimer::OnSensorTime(double time)
{
    // Sensor times count from the start value: with a start value of -2, a sensor time of 0.5
    // becomes -1.5. Without truncation a time behind the last sample deletes nothing.
    SetCurrentTime(ZClockTimerBase::GetStartValue() + time, false);
}

// ---- replay --------------------------------------------------------------------------------------

double ZDataTimer::ReplayStartNumber() const
{
    // An empty start reads as 0.0 here; code that must tell the two apart tests IsEmpty() first.
    return m_replayStart.IsRealNumber() ? m_replayStart.ToDouble() : 0.0;
}

double ZDataTimer::ReplayEndNumber() const
{
    return m_replayEnd.IsRealNumber() ? m_replayEnd.ToDouble() : 0.0;
}

void ZDataTimer::RaiseTime(const ZDataValue& time)
{
    // Seek refuses while this is set, so a handler that answers a new time with a seek cannot
    // start an endless round.
    m_raisingTime = true;
    ZData::ZDataReplayTimeUpdatedEventArgs args(time);
    ZData::IDataReplayControl::ReplayTimeUpdated.Raise(Control(), args);
    m_raisingTime = false;
}

void ZDataTimer::BeginPreview(const QUuid& runId, ZData::IDataReplayControl* source)
{
    if (IsPreviewing())
        return;
    m_sensor.Release();
    m_replayRun = runId;
    m_maximumSpeedExponent = kMaximumSpeedFloor;
    m_pendingSeek.Clear();
    // UpdateReplayRange widens its range by these two, so values left from an earlier run would
    // stretch the new one.
    m_recordedStart.Clear();
    m_recordedEnd.Clear();
    // Comes before UpdateReplayRange, which returns at once unless IsPreviewing().
    ZClockTimerBase::BeginPreview(runId, source);
    UpdateReplayRange();
    SetReferenceTime(GetNowMs());
    if (!m_replayStart.IsEmpty() && !m_replayEnd.IsEmpty() && GetRecordingDataSet()) {
        m_replayEnabled = true;
        if (m_participants.GetMaster())
            m_participants.FollowMaster(true);
        m_playing = false;
        // A tick may append several periods: at normal speed and a step of 0.01 s, 50 ms bring
        // five.
        SetClockTimerInterval(kReplayIntervalMs);
    } else {
        m_replayEnabled = false;
    }
}

void ZDataTimer::EndPreview()
{
    if (!IsPreviewing())
        return;
    m_participants.Tell([](ZData::IDataTimeSyncAndControl& p) {
        p.Pause();
        p.Stop();
    });
    StopClockTimer();
    m_participants.FollowMaster(false);
    ZClockTimerBase::EndPreview();
    m_recordedStart.Clear();
    m_recordedEnd.Clear();
    m_replayStart.Clear();
    m_replayEnd.Clear();
    m_speedExponent = 0;
    // Otherwise the clock of the next recording would run at the replay speed.
    SetRate(1.0);
    m_replayEnabled = false;
    m_playing = false;
    m_participantsPlaying = false;
    m_replayRun = QUuid();
}

// Works in three stages: the recorded times of the run, or else the master's duration; then step
// and offset, from the master or the run's sample rates; then a start and end that lie whole
// periods apart. It runs again when the master or its offset changes, so each pass begins from
// m_recordedStart and m_recordedEnd. Beginning from m_replayStart would add the lead-in once more
// each time.
void ZDataTimer::UpdateReplayRange()
{
    if (!IsPreviewing())
        return;
    m_replayOffset = 0.0;
    m_replayStart = m_recordedStart;
    m_replayEnd = m_recordedEnd;
    ZData::IDataTimeSyncAndControl* master = m_participants.GetMaster();

    // The recorded times of the run, from the repository's time column.
    ZDataRepository* repository = ZDataRepository::Instance();
    auto* time =
        repository ? dynamic_cast<ZData::IDataMeasurement*>(repository->GetMasterTimeMeasurement()) : nullptr;
    auto* times =
        time ? dynamic_cast<ZData::IFullReplayDataReadAccess*>(time->GetDataRead(m_replayRun)) : nullptr;
    const uint32_t count = times ? times->GetFullDataCount() : 0;
    ZDataValue first;
    ZDataValue last;
    if (count > 0 && times->GetFullDataAtIndex(0, first) == DataError::NoError &&
        times->GetFullDataAtIndex(count - 1, last) == DataError::NoError && first.IsRealNumber() &&
        last.IsRealNumber()) {
        // The recorded range only grows within a preview: an earlier start or a later end found
        // before is kept.
        m_replayStart = first;
        if (!m_recordedStart.IsEmpty() && m_recordedStart.ToDouble() < first.ToDouble())
            m_replayStart = m_recordedStart;
        m_recordedStart = m_replayStart;
        const double length = last.ToDouble();
        // Picks the speed at which the run lasts about a minute. 3600 s give log2(60) = 5.9,
        // rounded to 6, so 64 times; the clamp raises shorter runs to 4. A length of 0 has no
        // logarithm and takes the floor directly.
        const int exponent = length > 0.0 ? int(std::lround(std::log2(length / 60.0))) : kMaximumSpeedFloor;
        m_maximumSpeedExponent = std::clamp(exponent, kMaximumSpeedFloor, kMaximumSpeedCeiling);
        m_replayEnd = last;
        if (!m_recordedEnd.IsEmpty() && m_recordedEnd.ToDouble() > last.ToDouble())
            m_replayEnd = m_recordedEnd;
        m_recordedEnd = m_replayEnd;
    } else if (master && m_recordedStart.IsEmpty()) {
        // Without recorded times the replay covers the master's duration, from 0.
        m_replayStart = ZDataValue(0.0);
        m_replayEnd = ZDataValue(master->GetDuration(m_replayRun));
    }
    if (m_replayStart.IsEmpty() || m_replayEnd.IsEmpty())
        return;

    m_replayEnabled = true;
    double step = kLongestPeriod;
    double duration = 0.0;
    double start = ReplayStartNumber();
    double end = ReplayEndNumber();
    if (master) {
        step = master->GetTimeResolution();
        m_replayOffset = master->GetTimeOffset(m_replayRun);
        duration = master->GetDuration(m_replayRun);
        start = std::min(start, master->GetStartTime());
    } else if (ZDataParameterManager* parameters = ZDataParameterManager::Instance()) {
        QVariant rates;
        parameters->GetParameterValue(rates, m_replayRun, ZData::RunParameterIds::SampleRates);
        // The values are taken as periods in seconds, and the smallest usable one becomes the
        // step. Infinity left at the end means none was found, and the step stays 0.1.
        double smallest = std::numeric_limits<double>::infinity();
        const QVariantMap map = rates.toMap();
        for (const QVariant& rate : map) {
            bool ok = false;
            const double period = rate.toDouble(&ok);
            if (ok && IsUsablePeriod(period))
                smallest = std::min(smallest, period);
        }
        if (std::isfinite(smallest))
            step = smallest;
    }
    if (!IsUsablePeriod(step))
        step = kLongestPeriod;
    m_replayStep = step;
    SetRunStartValue(start);
    // The column's period is capped at 0.1, while m_replayStep keeps the full step for StepForward
    // and StepBack. Starting one period early makes the first step land on the run's start: with
    // start 0 and step 0.05 the replay begins at -0.05.
    const double p = std::min(step, kLongestPeriod);
    start -= p;
    double s = 0.0;
    // A participant's own time is the replay time plus the offset. With an offset of -3 and a
    // duration of 20 the master runs from 3 to 23, so an earlier end moves out to 23. An offset of
    // 2 moves the start back by 2 and the end on by 2.
    if (m_replayOffset > 0.0) {
        start -= m_replayOffset;
        s = end + m_replayOffset;
    } else {
        s = duration - m_replayOffset;
    }
    if (s > end)
        end = s;
    m_replayStart = ZDataValue(start);
    // Read before SetPeriod, which may replace the storages and so lose the samples; the Seek
    // below restores the position.
    const ZDataValue current = GetLastTime();
    SetPeriod(p);
    // Whole periods from the start; a hair of tolerance keeps the last sample
    // that rounding would lose.
    const double periods = std::trunc((end - start) / GetPeriod() + 1e-9);
    // From -0.1 to 10.04 at a period of 0.1 there are 101 whole periods, so the end becomes 10.0.
    m_replayEnd = ZDataValue(start + std::max(0.0, periods) * GetPeriod());
    if (current.IsRealNumber())
        Seek(current.ToDouble());
    // Carries out a seek that lay beyond the former end, once the range reaches that far. It is
    // cleared first, because Seek may store a new one.
    if (!m_pendingSeek.IsEmpty() && !After(m_pendingSeek.ToDouble(), ReplayEndNumber())) {
        const double pending = m_pendingSeek.ToDouble();
        m_pendingSeek.Clear();
        Seek(pending);
    }
}

void ZDataTimer::OnValueAppended(const ZDataValue& value)
{
    if (!IsPreviewing())
        return;
    const double v = value.ToDouble();
    // Participants join when the time plus the offset reaches 0; with an offset of -3 that is at
    // 3. From then on a master moves the column through OnMasterTimeUpdated, so the timer has to
    // stop or both would drive it.
    if (!m_participantsPlaying && m_playing && AtOrAfter(m_replayOffset + v, 0.0)) {
        m_participants.Tell([](ZData::IDataTimeSyncAndControl& p) { p.Play(); });
        m_participantsPlaying = true;
        if (m_participants.GetMaster())
            StopClockTimer();
    }
    RaiseTime(value);
    if (v < ReplayEndNumber() && !AtOrAfter(v, ReplayEndNumber())) {
        m_participants.Tell([v](ZData::IDataTimeSyncAndControl& p) { p.Seek(v); });
    } else if (m_playing && m_loop) {
        // The timer needs a new start, since AdjustTickValue stopped it at the end.
        Rewind();
        StartClockTimer();
    } else {
        // Must come before m_playing is cleared: Pause returns at once when nothing plays, and
        // PlaybackPaused would not be raised.
        Pause();
        m_participants.Tell([](ZData::IDataTimeSyncAndControl& p) { p.Stop(); });
        m_playing = false;
        m_participantsPlaying = false;
    }
}

void ZDataTimer::Play()
{
    if (!m_replayEnabled || m_playing)
        return;
    double t = GetCurrentReplayTime();
    // Playing from the end starts over, and the time is read again because Rewind has emptied the
    // column.
    if (AtOrAfter(t, ReplayEndNumber())) {
        Rewind();
        t = GetCurrentReplayTime();
    }
    m_playing = true;
    if (PlaybackStarted.GetHandlerCount() > 0)
        PlaybackStarted.Raise(Control());
    if (AtOrAfter(t + m_replayOffset, 0.0)) {
        m_participants.Tell([](ZData::IDataTimeSyncAndControl& p) { p.Play(); });
        m_participantsPlaying = true;
    }
    RestartReplayReference();
    // A playing master supplies the times itself. In all other cases the timer runs, also through
    // the stretch before the participants join.
    if (!(m_participants.GetMaster() && m_participantsPlaying))
        StartClockTimer();
}

void ZDataTimer::RestartReplayReference()
{
    // An empty column stands at the replay start already: that time counts as
    // its first sample, so the first period played shows as one step on.
    ZDataSet* dataSet = GetRecordingDataSet();
    const bool empty = !dataSet || dataSet->GetDataCount() == 0;
    // At a period of 0.1 and a rate of 2 one period takes 50 ms of clock time, so for an empty
    // column the reference lies 50 ms back.
    SetReferenceTime(GetNowMs() - (empty ? qint64(std::llround(GetPeriod() / GetRate() * 1000.0)) : 0));
}

void ZDataTimer::Pause()
{
    if (!m_replayEnabled || !m_playing)
        return;
    StopClockTimer();
    m_participants.Tell([](ZData::IDataTimeSyncAndControl& p) { p.Pause(); });
    m_playing = false;
    if (PlaybackPaused.GetHandlerCount() > 0)
        PlaybackPaused.Raise(Control());
}

void ZDataTimer::Stop()
{
    // Unlike Pause, this works without an enabled replay and tells the participants nothing; the
    // listeners hear of it only if something was playing.
    const bool wasPlaying = m_playing;
    StopClockTimer();
    m_playing = false;
    m_participantsPlaying = false;
    if (wasPlaying && PlaybackPaused.GetHandlerCount() > 0)
        PlaybackPaused.Raise(Control());
}

void ZDataTimer::Seek(double time)
{
    if (!m_replayEnabled || m_raisingTime || !std::isfinite(time))
        return;
    // Makes the next appended value decide anew whether the participants should play at the new
    // time.
    m_participantsPlaying = false;
    if (After(time, ReplayEndNumber())) {
        // Kept until UpdateReplayRange finds an end that reaches this far; a time before the start
        // is simply dropped.
        m_pendingSeek = ZDataValue(time);
        return;
    }
    if (time < ReplayStartNumber())
        return;
    SetCurrentTime(ZDataValue(time), true);
    if (m_participants.IsEmpty())
        return;
    // Playing participants are paused around the seek and set going again after it.
    if (m_playing)
        m_participants.Tell([](ZData::IDataTimeSyncAndControl& p) { p.Pause(); });
    m_participants.Tell([time](ZData::IDataTimeSyncAndControl& p) { p.Seek(time); });
    if (m_playing)
        m_participants.Tell([](ZData::IDataTimeSyncAndControl& p) { p.Play(); });
}

double ZDataTimer::GetCurrentReplayTime() const
{
    const ZDataValue last = GetLastTime();
    const double start = ReplayStartNumber();
    if (!last.IsRealNumber() || last.ToDouble() < start)
        return start;
    return last.ToDouble();
}

void ZDataTimer::StepForward()
{
    if (!m_replayEnabled || m_playing)
        return;
    const double t = GetCurrentReplayTime();
    if (!(t < ReplayEndNumber()))
        return;
    const double p = t >= ReplayStartNumber() ? t + m_replayStep : ReplayStartNumber();
    // A step that would reach or pass the end lands on it exactly, and GoToEnd also stops the
    // participants.
    if (AtOrAfter(p, ReplayEndNumber())) {
        GoToEnd();
        return;
    }
    SetCurrentTime(ZDataValue(p), true);
}

void ZDataTimer::StepBack()
{
    if (!m_replayEnabled || m_playing)
        return;
    const ZDataValue last = GetLastTime();
    // An empty column yields the start itself, which fails the test below and leads to Rewind, as
    // does a step that would pass the start.
    const double r = last.IsRealNumber() ? last.ToDouble() - m_replayStep : ReplayStartNumber();
    if (r > ReplayStartNumber())
        SetCurrentTime(ZDataValue(r), true);
    else
        Rewind();
}

void ZDataTimer::Rewind()
{
    if (!m_replayEnabled)
        return;
    // Leaves m_playing alone and starts no timer, so a loop can go on playing; callers that want
    // motion start the timer themselves.
    m_participants.Tell([](ZData::IDataTimeSyncAndControl& p) { p.Rewind(); });
    if (ZDataSet* dataSet = GetRecordingDataSet())
        dataSet->ClearAllData(true);
    m_participantsPlaying = false;
    RestartReplayReference();
    // Clearing appends no sample, so OnValueAppended does not report the new position and it is
    // raised here.
    RaiseTime(ZDataValue(GetCurrentReplayTime()));
}

void ZDataTimer::GoToEnd()
{
    if (!m_replayEnabled)
        return;
    m_participants.Tell([](ZData::IDataTimeSyncAndControl& p) { p.Stop(); });
    SetCurrentTime(m_replayEnd, true);
}

void ZDataTimer::GetRange(ZDataValue& start, ZDataValue& end) const
{
    start = ZDataValue(0.0);
    end = ZDataValue(0.0);
    if (IsPreviewing()) {
        start = m_replayStart;
        end = m_replayEnd;
    }
}

void ZDataTimer::SetSpeed(int exponent)
{
    if (!IsPreviewing())
        return;
    // A value out of range is clamped, not refused. An exponent of 3 sets a rate of 8.
    exponent = std::clamp(exponent, MinimumSpeed, m_maximumSpeedExponent);
    if (exponent == m_speedExponent)
        return;
    m_speedExponent = exponent;
    m_participants.Tell([exponent](ZData::IDataTimeSyncAndControl& p) { p.SetSpeed(exponent); });
    SetRate(std::ldexp(1.0, exponent));
    if (SpeedChanged.GetHandlerCount() > 0)
        SpeedChanged.Raise(Control());
}

void ZDataTimer::GetSpeedRange(int& minimum, int& maximum) const
{
    minimum = MinimumSpeed;
    maximum = m_maximumSpeedExponent;
}

void ZDataTimer::SetMuted(bool muted)
{
    if (muted == m_muted)
        return;
    m_muted = muted;
    m_participants.Tell([muted](ZData::IDataTimeSyncAndControl& p) { p.SetMuted(muted); });
    ZData::ZDataReplayVolumeChangedEventArgs args(m_volume, m_muted);
    ReplayVolumeChanged.Raise(Control(), args);
}

void ZDataTimer::SetVolume(double volume)
{
    if (!std::isfinite(volume) || !(std::fabs(volume - m_volume) > kVolumeTolerance))
        return;
    m_volume = volume;
    m_participants.Tell([volume](ZData::IDataTimeSyncAndControl& p) { p.SetVolume(volume); });
    ZData::ZDataReplayVolumeChangedEventArgs args(m_volume, m_muted);
    ReplayVolumeChanged.Raise(Control(), args);
}

bool ZDataTimer::IsTimeSyncActive() const
{
    const ZData::IDataTimeSyncAndControl* master = m_participants.GetMaster();
    return master && master->IsTimeSyncActive();
}

// ---- participants --------------------------------------------------------------------------------

void ZDataTimer::AddTimeSync(ZData::IDataTimeSyncAndControl* timeSync)
{
    if (m_participants.Add(timeSync))
        SelectMasterTimeSync();
}

void ZDataTimer::RemoveTimeSync(ZData::IDataTimeSyncAndControl* timeSync)
{
    if (m_participants.Remove(timeSync))
        SelectMasterTimeSync();
}

void ZDataTimer::SelectMasterTimeSync()
{
    m_participants.SelectMaster(m_replayRun);
    // A new master brings its own offset, duration and resolution, all of which enter the range.
    if (IsPreviewing())
        UpdateReplayRange();
}

void ZDataTimer::OnMasterTimeUpdated(ZData::ZDataReplayTimeUpdatedEventArgs& args)
{
    const ZDataValue& time = args.GetTime();
    if (!time.IsRealNumber())
        return;
    const ZDataValue last = GetLastTime();
    // An empty column counts as standing at -0.05, so that a first master time of 0 is already 50
    // ms on and is accepted.
    const double p = last.IsRealNumber() ? last.ToDouble() : -kRecordingPeriod;
    const double t = time.ToDouble();
    // Master times less than 50 ms past the last value are dropped: after 1.00, a time of 1.03 is
    // ignored and 1.05 is taken. A time that goes backwards fails the same test.
    if (CompareDoubles(t, ReplayStartNumber(), std::ldexp(1.0, -52)) >= 0 &&
        std::round((t - p) * 1000.0) >= kReplayIntervalMs)
        SetCurrentTime(time, true);
}

void ZDataTimer::OnMasterTimeReleased(ZData::ZDataReplayTimeUpdatedEventArgs&)
{
    // A master may finish before the replay range does; the timer then carries the column over the
    // rest.
    if (m_playing) {
        const ZDataValue last = GetLastTime();
        if (last.IsRealNumber() && last.ToDouble() < ReplayEndNumber()) {
            StartClockTimer();
            return;
        }
    }
    if (m_loop) {
        Rewind();
        StartClockTimer();
    }
}

void ZDataTimer::OnMasterOffsetChanged(ZData::ZDataReplayTimeOffsetChangedEventArgs& args)
{
    if (!IsPreviewing())
        return;
    m_replayOffset = args.GetOffset();
    UpdateReplayRange();
}
