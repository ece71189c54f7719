/*
 * Fills a column of times from a repeating timer, on a grid of whole periods. A tick measures the
 * time since m_referenceTime, scales it by the rate, appends as many periods as have fully passed
 * and moves the reference on by that much, so late or uneven ticks lose no time. Starting a run
 * sets the reference before the timer starts, and ending it stops the timer before the recording
 * data set is let go. A time given from outside can also extend or cut the column, and it realigns
 * the reference so that later ticks follow on from it.
 */
#include "DataSources/Timers/ZClockTimerBase.h"

#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Storage/ZDataStorageFactory.h"
#include "Foundation/Numerics/NumericUtilities.h"
#include "Foundation/Timers/ZTimer.h"
#include "Foundation/Timers/ZTimerElapsedEventArgs.h"
#include "Foundation/Xml/ZXmlHelpers.h"
#include "Platform/ZMonotonicClock.h"

#include <QDebug>
#include <QDomElement>
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

using ZData::DataError;

namespace {

// More periods than an interval storage can hold: such a tick appends nothing.
constexpr double kMostPeriods = 4294967294.0;
// Rounding error forgiven where a count of periods or milliseconds is truncated.
constexpr double kWholeTolerance = 1e-9;

const QString kPeriodIsDouble = QStringLiteral("PeriodIsDouble");
const QString kPeriod = QStringLiteral("Period");


} // namespace

ZClockTimerBase::ZClockTimerBase(const QUuid& euid, bool singleDataSet)
    : ZDataMeasurement(euid), m_singleDataSet(singleDataSet),
      m_clock(std::make_unique<ZTimer>(ZTimer::Repeating))
{
    m_clock->Elapsed.AddHandler(MakeDelegate(this, &ZClockTimerBase::OnClockElapsed));
}

ZClockTimerBase::~ZClockTimerBase()
{
    // The handler is bound to this object, so the timer is stopped and the handler removed before
    // the members go away.
    m_clock->Stop();
    m_running = false;
    m_clock->Elapsed.RemoveHandler(MakeDelegate(this, &ZClockTimerBase::OnClockElapsed));
    m_clock.reset();
}

// ---- period, interval, time source --------------------------------------------------------

bool ZClockTimerBase::IsUsablePeriod(double period)
{
    // SetPeriod and LoadPeriod both ask this before storing, because OnTick divides by the period.
    // NaN and infinity fail the finite test.
    return std::isfinite(period) && period > 0.0;
}

int ZClockTimerBase::IntervalForPeriod(double period)
{
    if (!IsUsablePeriod(period))
        return MinimumIntervalMs;
    // Rounded half away from zero; a period longer than the timer can wait
    // waits as long as it can.
    const double ms = std::round(period * 1000.0);
    // Tested before the cast, since converting a double beyond the int range is undefined. A
    // period of 0.25 s gives 250 ms; one of 0.02 s gives 20 ms and is raised to the minimum.
    if (ms >= double(INT_MAX))
        return INT_MAX;
    return std::max(MinimumIntervalMs, int(ms));
}

bool ZClockTimerBase::SetPeriod(double seconds)
{
    if (!IsUsablePeriod(seconds)) {
        qWarning() << "ZClockTimerBase::SetPeriod: refusing the period" << seconds << "of" << GetEUID();
        return false;
    }
    // A timer already running keeps its interval until ApplyClockInterval is called.
    m_period = seconds;
    return true;
}

bool ZClockTimerBase::SetRate(double rate)
{
    if (!std::isfinite(rate) || rate <= 0.0)
        return false;
    // The time elapsed so far keeps its length: only what follows runs at
    // the new rate.
    const qint64 now = GetNowMs();
    // With 10000 ms gone at rate 1 and a new rate of 2, the reference becomes now - 5000, and 5000
    // ms at rate 2 is still 10000.
    const double elapsed = double(now - m_referenceTime) * m_rate;
    m_referenceTime = now - qint64(std::llround(elapsed / rate));
    m_rate = rate;
    return true;
}

void ZClockTimerBase::SetTimeSource(const IMonotonicClock* clock)
{
    // Only the pointer is kept, and GetNowMs reads through it on each call, so the clock must
    // outlive its use here. Null goes back to the shared monotonic clock.
    m_timeSource = clock;
}

qint64 ZClockTimerBase::GetNowMs() const
{
    const IMonotonicClock& clock = m_timeSource ? *m_timeSource : ZMonotonicClock::Instance();
    const qint64 counter = clock.GetCounter();
    const qint64 frequency = clock.GetFrequency();
    // Guards the divisions below. As an example of the split, counter 12345678 at frequency
    // 10000000 gives 1000 from the whole second plus 234 from the rest, so 1234 ms.
    if (frequency <= 0)
        return 0;
    // Split so that a large counter cannot overflow the multiplication.
    return counter / frequency * 1000 + counter % frequency * 1000 / frequency;
}

bool ZClockTimerBase::IsClockActive() const
{
    return m_clock->IsActive();
}

int ZClockTimerBase::GetClockInterval() const
{
    return m_clock->GetInterval();
}

void ZClockTimerBase::ApplyClockInterval()
{
    m_clock->SetInterval(IntervalForPeriod(m_period));
}

void ZClockTimerBase::SetClockTimerInterval(int ms)
{
    m_clock->SetInterval(ms);
}

void ZClockTimerBase::StartClockTimer()
{
    m_clock->Start();
}

void ZClockTimerBase::StopClockTimer()
{
    m_clock->Stop();
}

// One period back: the start value is the sample at the start, so the first
// tick (one interval on) shows it and every period since, and at any time the
// column holds the elapsed time on its grid. (An interval back would count
// the 50 ms floor of short periods twice.)
qint64 ZClockTimerBase::PeriodMs() const
{
    // The cap at INT_MAX keeps a very long period within what llround can return.
    return qint64(std::llround(std::min(m_period * 1000.0, double(INT_MAX))));
}

double ZClockTimerBase::StartNumber() const
{
    // A start value that is not a real number counts as 0.
    return m_startValue.IsRealNumber() ? m_startValue.ToDouble() : 0.0;
}

bool ZClockTimerBase::MakeIntervalStorages(double period, std::unique_ptr<IDataStorage>& dependent,
                                           std::unique_ptr<IDataStorage>& independent)
{
    // Both columns get a storage of the same period. The caller receives both or neither, so no
    // data set is built with half its storage.
    dependent = ZDataStorageFactory::CreateIntervalCache(period);
    independent = ZDataStorageFactory::CreateIntervalCache(period);
    if (dependent && independent)
        return true;
    dependent.reset();
    independent.reset();
    return false;
}

ZDataValue ZClockTimerBase::GetLastTime() const
{
    ZDataValue last;
    // Empty means that there is no recording data set, that the read failed or that the column has
    // no value yet; OnTick and SetCurrentTime take it as a column still to be begun.
    if (ZDataSet* dataSet = GetRecordingDataSet()) {
        if (Failed(dataSet->GetLastData(last)))
            last.Clear();
    }
    return last;
}

DataError ZClockTimerBase::GetValueRange(ZDataValue& minimum, ZDataValue& maximum) const
{
    minimum = ZDataValue(0.0);
    maximum = ZDataValue(10.0);
    return DataError::NoError;
}

// ---- ticks ---------------------------------------------------------------------------------

void ZClockTimerBase::OnClockElapsed(ZTimer&, ZTimerElapsedEventArgs&)
{
    Tick();
}

void ZClockTimerBase::Tick()
{
    // A tick comes only from a running timer (one queued before a stop is dropped).
    if (m_clock->IsActive())
        OnTick(GetNowMs());
}

// Traced with period 0.1 s, rate 1 and start 0: a run begun at T has its reference at T - 100. The
// tick at T + 100 sees 200 ms, counts n = 2 and, with count 0, sets v to 0.1, so the column runs
// from 0 to 0.1. A tick at T + 205 then sees 105 ms, counts one period, and with two samples held
// sets v to 0.2; the 5 ms left over wait for the next tick.
void ZClockTimerBase::OnTick(qint64 nowMs)
{
    ZDataSet* dataSet = GetRecordingDataSet();
    if (!dataSet)
        return;
    const double elapsedMs = std::trunc(double(nowMs - m_referenceTime) * m_rate);
    const double x = elapsedMs / 1000.0;
    // Less than one period has passed: the reference stays put, so the time goes on adding up.
    if (!(x >= m_period))
        return;
    const ZDataValue off = GetStartValue();
    const ZDataValue last = GetLastTime();
    // The quotient of two decimal fractions may land a hair below a whole
    // number (0.15 / 0.05): the hair is forgiven, so no period is lost.
    const double periods = std::min(std::trunc(x / m_period + kWholeTolerance), kMostPeriods);
    const uint64_t n = uint64_t(periods);
    const uint64_t count = dataSet->GetDataCount();
    // Worked out from the sample count and not from the last value, so rounding errors do not
    // build up over a long run.
    ZDataValue v = off + double(count + n - 1) * m_period;
    AdjustTickValue(v);
    bool appended = false;
    // An empty column is laid out from the start value; otherwise v must lie beyond the last time
    // by more than the tolerance. The hook above may have changed v, so the comparison comes after
    // it.
    if (last.IsEmpty()) {
        appended = !Failed(dataSet->ResetDataRange(off, v, m_markProvisional, true));
    } else if (CompareDoubles(v.ToDouble(), last.ToDouble(), TimeTolerance) > 0) {
        appended = !Failed(dataSet->ExtendDataToValue(v, m_markProvisional, true));
    }
    // The periods counted are consumed; the remainder carries to the next tick.
    m_referenceTime += qint64(std::trunc(double(n) * m_period / m_rate * 1000.0 + kWholeTolerance));
    // Reported only when the data set took the value, and after the reference has moved.
    if (appended)
        OnValueAppended(v);
}

// Brings the column to a time given from outside. A later time extends it; an earlier one either
// cuts it back or, without truncate, holds the ticks until the clock catches up. The parameter is
// a copy because AdjustTickValue may alter it.
void ZClockTimerBase::SetCurrentTime(ZDataValue v, bool truncate)
{
    ZDataSet* dataSet = GetRecordingDataSet();
    if (!dataSet || v.IsEmpty())
        return;
    const ZDataValue last = GetLastTime();
    // The first time of an empty column is held to the limits too, so that
    // a first block past the stop does not step over it.
    if (AdjustTickValue(v) && !last.IsEmpty() &&
        CompareDoubles(v.ToDouble(), last.ToDouble(), TimeTolerance) <= 0)
        return;
    if (last.IsEmpty()) {
        if (Failed(dataSet->ResetDataRange(GetStartValue(), v, m_markProvisional, true)))
            return;
    } else {
        const int order = CompareDoubles(v.ToDouble(), last.ToDouble(), TimeTolerance);
        if (order > 0) {
            if (Failed(dataSet->ExtendDataToValue(v, m_markProvisional, true)))
                return;
        } else if (order < 0) {
            // With the last value at 5.0 s and v at 3.0 s the reference lands 2000 ms in the
            // future, so OnTick sees negative elapsed time until then.
            if (!truncate) {
                // The ticks add nothing until the clock has caught up with the last value.
                m_referenceTime = GetNowMs() + qint64(std::round((last.ToDouble() - v.ToDouble()) * 1000.0));
                return;
            }
            const uint32_t index = dataSet->FindIndexOfValue(v);
            const uint32_t count = dataSet->GetDataCount();
            // With ten samples and v found at index 3, samples 4 to 9 are deleted. The count is
            // tested first because count - 1 would wrap around on an unsigned zero.
            if (index != ZDataSet::NoIndex && count > 0 && index < count - 1) {
                QUuid ignored;
                if (Failed(dataSet->_DeleteDataRange(ignored, index + 1, count - 1, false, true, true)))
                    return;
            }
        }
    }
    // Read again, as the column's last time may differ from the v asked for. A time equal to the
    // last one also arrives here: it stores nothing but still restarts the period from now and
    // calls the hook.
    const ZDataValue now = GetLastTime();
    if (!now.IsEmpty()) {
        m_referenceTime = GetNowMs();
        OnValueAppended(now);
    }
}

void ZClockTimerBase::RestartClock()
{
    // Clears the samples and sets the start back to 0 without starting or stopping the timer. The
    // reference is the present moment, not one period back as in BeginRecording.
    if (ZDataSet* dataSet = GetRecordingDataSet())
        dataSet->ClearAllData(true);
    m_startValue = ZDataValue(0.0);
    m_runStartValue = 0.0;
    m_referenceTime = GetNowMs();
}

// ---- recording ---------------------------------------------------------------------------------

int32_t ZClockTimerBase::BeginRecording(const QUuid& dataSetId, int32_t dataGroup, int32_t dataGroupNumber,
                                        int32_t recordingState, double startTime, bool startSet,
                                        double stopValue, bool collecting)
{
    // The base class is called even when a run is already going, and its result is returned in
    // either case; m_running guards only the clock setup below, so a second call does not reset
    // the time.
    const int32_t result = ZDataMeasurement::BeginRecording(
        dataSetId, dataGroup, dataGroupNumber, recordingState, startTime, startSet, stopValue, collecting);
    if (m_running)
        return result;
    m_running = true;
    if (m_clockEnabled)
        ApplyClockInterval();
    // A single-data-set clock reuses its existing column and empties it. Otherwise each run gets a
    // new data set, and if the storages cannot be made none is added.
    if (CountDataSets(ZData::IDataMeasurement::AllDataSets) > 0 && m_singleDataSet) {
        if (ZDataSet* dataSet = GetRecordingDataSet())
            dataSet->ClearAllData(true);
    } else {
        std::unique_ptr<IDataStorage> dependent;
        std::unique_ptr<IDataStorage> independent;
        if (MakeIntervalStorages(m_period, dependent, independent)) {
            auto dataSet = std::make_unique<ZDataSet>(dataSetId, uint32_t(dataGroupNumber), dataGroup, true,
                                                      ZDataSet::TimeVariable, std::move(independent),
                                                      std::move(dependent), this);
            // The plain pointer is taken before the move, which leaves dataSet empty. It becomes
            // the recording data set only if AddDataSet accepts it.
            ZDataSet* added = dataSet.get();
            if (AddDataSet(std::move(dataSet)))
                SetRecordingDataSetPointer(added);
        }
    }
    if (ZDataSet* dataSet = GetRecordingDataSet())
        dataSet->SetStopValue(stopValue);
    // The start number and reference are set before the timer starts, because the first tick
    // relies on them.
    m_runStartValue = StartNumber();
    m_referenceTime = GetNowMs() - PeriodMs();
    if (m_clockEnabled)
        StartClockTimer();
    return result;
}

void ZClockTimerBase::SetRecordingDataSet(const QUuid& dataSetId, int32_t recordingState)
{
    // Starts a run on a data set that already exists, and does nothing while one is going.
    if (m_running)
        return;
    m_running = true;
    if (m_clockEnabled)
        ApplyClockInterval();
    // In this mode dataSetId is ignored: the one column is emptied and only the recording state is
    // taken over, without the base class call.
    if (m_singleDataSet) {
        SetRecordingStateValue(recordingState);
        if (ZDataSet* dataSet = GetRecordingDataSet())
            dataSet->ClearAllData(true);
    } else {
        ZDataMeasurement::SetRecordingDataSet(dataSetId, recordingState);
    }
    m_runStartValue = StartNumber();
    m_referenceTime = GetNowMs() - PeriodMs();
    if (m_clockEnabled)
        StartClockTimer();
}

void ZClockTimerBase::ClearRecordingState(double stopValue)
{
    // Stopped first, so that no further tick extends the column. The stop value is written while
    // the recording data set is still known; a single-data-set clock keeps that pointer for its
    // next run.
    StopClockTimer();
    m_running = false;
    if (ZDataSet* dataSet = GetRecordingDataSet())
        dataSet->SetStopValue(stopValue);
    if (!m_singleDataSet)
        SetRecordingDataSetPointer(nullptr);
    ZDataMeasurement::ClearRecordingState(stopValue);
}

// ---- preview -------------------------------------------------------------------------------------

void ZClockTimerBase::BeginPreview(const QUuid& dataSetId, ZData::IDataReplayControl*)
{
    // The previewed data set takes the recording role, so SetCurrentTime works on it until
    // EndPreview lets it go. No timer is started here.
    if (!m_singleDataSet)
        SetRecordingDataSetPointer(GetDataSet(dataSetId));
    m_previewing = true;
}

void ZClockTimerBase::EndPreview()
{
    m_previewing = false;
    if (!m_singleDataSet)
        SetRecordingDataSetPointer(nullptr);
}

// ---- persistence -----------------------------------------------------------------------------------

void ZClockTimerBase::SavePeriod(QDomElement& element) const
{
    // Tells LoadPeriod that the number is in seconds; without the flag it would be read as whole
    // milliseconds.
    WriteBoolAttribute(element, kPeriodIsDouble, true);
    WriteDoubleAttribute(element, kPeriod, m_period);
}

void ZClockTimerBase::LoadPeriod(const QDomElement& element)
{
    bool isDouble = false;
    ReadBoolAttribute(element, kPeriodIsDouble, isDouble);
    const QString text = element.attribute(kPeriod);
    double period = 0.0;
    if (isDouble) {
        if (!ReadDoubleAttribute(element, kPeriod, period))
            period = 0.0;
    } else {
        // Integer milliseconds.
        bool ok = false;
        // A text of 50 gives 0.05 s. Text that is not a whole number gives 0, which the check
        // below refuses.
        const qulonglong ms = text.trimmed().toULongLong(&ok, 10);
        period = ok ? double(ms) / 1000.0 : 0.0;
    }
    if (!IsUsablePeriod(period)) {
        // A missing attribute keeps the current period silently; one that is present but unusable
        // keeps it with a warning.
        if (element.hasAttribute(kPeriod))
            qWarning().noquote() << QStringLiteral(
                                        "ZClockTimerBase::Load: unusable Period=\"%1\" ignored; the "
                                        "period stays %2 s")
                                        .arg(text, DoubleToStoredText(m_period));
        return;
    }
    m_period = period;
}

void ZClockTimerBase::Save(QDomElement& element)
{
    SavePeriod(element);
    ZDataMeasurement::Save(element);
}

void ZClockTimerBase::Load(const QDomElement& element)
{
    ZDataMeasurement::Load(element);
    // Changes the period only; the timer takes up the new interval when ApplyClockInterval next
    // runs.
    LoadPeriod(element);
}
