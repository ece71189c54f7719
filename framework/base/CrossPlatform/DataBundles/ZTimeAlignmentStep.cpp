#include "DataBundles/ZTimeAlignmentStep.h"

#include "DataBundles/ZBundleAlignment.h"
#include "DataBundles/ZDataBundle.h"

#include "Analysis/InterpolateValues.h"
#include "Analysis/ZInterpolatedValuesResultArgs.h"
#include "DataBundles/ZDataInput.h"
#include "DataBundles/ZInputAlignmentBuffer.h"
#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IIndependentMeasurement.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/DataSet/IDataSetContainer.h"
#include "DataStore/DataSet/ZDataChangedEventArgs.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Foundation/Numerics/NumericUtilities.h"
#include "Foundation/Timers/ZStopwatch.h"
#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using ZData::DataError;

namespace {

constexpr double kAlignmentTolerance = 1e-9;

uint32_t ToSampleIndex(int index)
{
    return index < 0 ? ZDataInput::NoIndex : uint32_t(index);
}

// Rows that come from the bundle's time column: that column holds every
// sample time of the columns, so a column's next sample may fall before a
// row that only some inputs reached, whose entries then belong to another
// time. Those entries go; complete rows keep their times (every column has
// reached them already).
void DropRowsAfter(const std::vector<std::unique_ptr<ZDataInput>>& inputs, int lastComplete)
{
    for (const auto& input : inputs) {
        if (input->GetNeedsAlignment() && input->HasDataSetSource() &&
            input->GetAlignedCount() > uint32_t(lastComplete + 1))
            input->TruncateAlignedCache(ToSampleIndex(lastComplete));
    }
}

} // namespace

ZTimeAlignmentStep::ZTimeAlignmentStep(ZBundleAlignment& alignment)
    : m_alignment(alignment), m_bundle(alignment.m_bundle)
{
}

DataError ZTimeAlignmentStep::LookUpAtTime(ZInputAlignmentBuffer& samples, double time, uint32_t& index,
                                           ZDataValue& value)
{
    // Row times only grow: the search walks on from where the last one of
    // this input stopped (backwards too, for a column that is not sorted),
    // and only a sample at the time itself counts.
    ZDataInput& input = samples.GetInput();
    const uint32_t count = samples.GetCount();
    if (count == 0 || std::isnan(time))
        return DataError::ValueNotFound;
    uint32_t k =
        input.GetSearchIndex() == ZDataInput::NoIndex ? 0 : std::min(input.GetSearchIndex(), count - 1);
    double at = 0.0;
    if (samples.ReadTime(k, at) != DataError::NoError)
        return DataError::ValueNotFound;
    while (CompareDoubles(at, time, m_alignment.m_timeTolerance) < 0 && k + 1 < count) {
        if (samples.ReadTime(k + 1, at) != DataError::NoError)
            return DataError::ValueNotFound;
        ++k;
    }
    while (CompareDoubles(at, time, m_alignment.m_timeTolerance) > 0 && k > 0) {
        double before = 0.0;
        if (samples.ReadTime(k - 1, before) != DataError::NoError)
            return DataError::ValueNotFound;
        if (CompareDoubles(before, time, m_alignment.m_timeTolerance) < 0)
            break;
        at = before;
        --k;
    }
    input.SetSearchIndex(k);
    if (CompareDoubles(at, time, m_alignment.m_timeTolerance) != 0)
        return DataError::ValueNotFound;
    if (samples.ReadValue(k, value) != DataError::NoError)
        return DataError::ValueNotFound;
    index = k;
    return DataError::NoError;
}

DataError ZTimeAlignmentStep::InterpolateInputAtTime(ZDataValue& value, ZInputAlignmentBuffer& samples,
                                                     double time)
{
    value.Clear();
    ZDataInput& input = samples.GetInput();
    const uint32_t count = samples.GetCount();
    if (count == 0)
        return DataError::InvalidIndex;
    // The search goes on from where the last one stopped (row times rise);
    // the column's first time is only read when the search reaches it.
    uint32_t k =
        input.GetSearchIndex() == ZDataInput::NoIndex ? 0 : std::min(input.GetSearchIndex(), count - 1);
    double at = 0.0;
    DataError error = samples.ReadTime(k, at);
    if (error != DataError::NoError)
        return error;
    while (k > 0 && CompareDoubles(at, time, kAlignmentTolerance) > 0) {
        --k;
        if ((error = samples.ReadTime(k, at)) != DataError::NoError)
            return error;
    }
    ZDataValue t0;
    ZDataValue t1;
    ZDataValue y0;
    ZDataValue y1;
    if (k == 0 && CompareDoubles(time, at, kAlignmentTolerance) < 0) {
        // Before the first sample: extrapolated from the first two.
        if ((error = samples.ReadTime(0, t0)) != DataError::NoError ||
            (error = samples.ReadTime(1, t1)) != DataError::NoError ||
            (error = samples.ReadValue(0, y0)) != DataError::NoError ||
            (error = samples.ReadValue(1, y1)) != DataError::NoError)
            return error;
        value = InterpolateLinear(ZDataValue(time), t0, t1, y0, y1);
        return DataError::NoError;
    }
    // Forward while the time at k is below t: the upper sample.
    double upperTime = at;
    while (CompareDoubles(upperTime, time, kAlignmentTolerance) < 0) {
        if (k + 1 >= count)
            return DataError::InvalidIndex;
        ++k;
        if ((error = samples.ReadTime(k, upperTime)) != DataError::NoError)
            return error;
    }
    const uint32_t upper = k;
    // Back while the time at k is above t: the lower sample.
    double lowerTime = upperTime;
    while (CompareDoubles(lowerTime, time, kAlignmentTolerance) > 0) {
        if (k == 0)
            return DataError::InvalidIndex;
        --k;
        if ((error = samples.ReadTime(k, lowerTime)) != DataError::NoError)
            return error;
    }
    if ((error = samples.ReadValue(k, y0)) != DataError::NoError ||
        (error = samples.ReadValue(upper, y1)) != DataError::NoError)
        return error;
    if (upper == k || CompareDoubles(lowerTime, upperTime, kAlignmentTolerance) == 0) {
        value = y0;
        value.AddAttributes(ZDataInput::InterpolatedBit);
    } else {
        if ((error = samples.ReadTime(k, t0)) != DataError::NoError ||
            (error = samples.ReadTime(upper, t1)) != DataError::NoError)
            return error;
        value = InterpolateLinear(ZDataValue(time), t0, t1, y0, y1);
    }
    input.SetSearchIndex(k);
    return DataError::NoError;
}

void ZTimeAlignmentStep::AlignDataByTime(bool noInterpolation, bool trim)
{
    // Without row times every change is dropped; done tells whether the
    // queue is empty, so a flush drops the rest too.
    if (!m_alignment.m_referenceInput || m_alignment.m_changes.empty()) {
        m_alignment.DropFrontChange();
        return;
    }
    ZBundlePendingChange* taken = m_alignment.TakeNextChange();
    if (!taken)
        return;
    m_alignment.m_done = false;
    m_bundle.PassBurstState(m_bundle.WorkingBurstState());
    ZDataInput& reference = *m_alignment.m_referenceInput;
    const uint32_t referenceCount = reference.GetUpstreamAdapter() ? reference.GetSourceCount() : 0;
    if (referenceCount == 0)
        m_alignment.m_done = true;
    const int last = int(referenceCount) - 1;
    int start = taken->first == ZDataInput::NoIndex ? 0 : int(taken->first);
    if (trim)
        start = std::min(start, m_alignment.m_lastAlignedIndex + 1);
    // A change is checked once, when its first step begins: later steps go
    // on from the rows the earlier ones made.
    if (&reference == m_bundle.m_timeInput.get() && !taken->busy) {
        DropRowsAfter(m_bundle.m_inputs, m_alignment.m_lastAlignedIndex);
        start = std::min(start, m_alignment.m_lastAlignedIndex + 1);
    }
    const std::shared_ptr<bool> alive = m_bundle.m_alive;
    int end = -1;
    if (m_alignment.m_done || last < start) {
        const ZBundlePendingChange change = *taken;
        m_alignment.DropFrontChange();
        m_bundle.PassBurstState(m_bundle.RestingBurstState());
        if (change.flags & ZDataBundle::FinishFlag)
            m_bundle.OnChangeFinished();
        return;
    }
    taken->busy = true;
    ZStopwatch stopwatch;
    stopwatch.Start();
    int i = start;
    // The aligned inputs' samples and new rows for this step, in input order,
    // and the reference's samples.
    std::vector<std::unique_ptr<ZInputAlignmentBuffer>> aligned;
    ZInputAlignmentBuffer* referenceSamples = nullptr;
    for (const auto& input : m_bundle.m_inputs) {
        if (!input->HasDataSetSource() || !input->GetNeedsAlignment())
            continue;
        aligned.push_back(std::make_unique<ZInputAlignmentBuffer>(*input));
        if (input.get() == &reference)
            referenceSamples = aligned.back().get();
    }
    std::unique_ptr<ZInputAlignmentBuffer> ownReferenceSamples;
    if (!referenceSamples) {
        ownReferenceSamples = std::make_unique<ZInputAlignmentBuffer>(reference);
        referenceSamples = ownReferenceSamples.get();
    }
    // A row takes a fraction of a microsecond: the clock is read every few rows.
    constexpr int kRowsPerClockRead = 8;
    while (!m_alignment.m_done &&
           ((i - start) % kRowsPerClockRead != 0 || stopwatch.ElapsedMs() < m_alignment.m_stepBudget)) {
        ZDataValue time;
        const DataError timeError = referenceSamples->ReadTime(uint32_t(i), time);
        if (timeError != DataError::NoError) {
            m_alignment.m_done = true;
            if (timeError != DataError::InvalidIndex)
                qDebug().noquote() << QStringLiteral("Error getting data from Time Measurement: %1")
                                          .arg(ZData::ToCode(timeError));
            break;
        }
        const double t = time.ToDouble();
        bool complete = true;
        for (const auto& samples : aligned) {
            // Rows are appended in order: an input takes row i only when it
            // holds exactly i rows.
            const uint32_t held = samples->GetRowCount();
            if (held > uint32_t(i))
                continue;
            if (held < uint32_t(i)) {
                complete = false;
                continue;
            }
            ZDataInput& input = samples->GetInput();
            uint32_t found = ZDataInput::NoIndex;
            ZDataValue value;
            if (LookUpAtTime(*samples, t, found, value) == DataError::NoError) {
                samples->AppendRow(value, found);
                continue;
            }
            const double lastTime = samples->GetLastTime();
            if (std::isnan(lastTime) || std::isnan(t) || t - lastTime > m_alignment.m_timeTolerance) {
                complete = false;
                continue;
            }
            if (noInterpolation) {
                samples->AppendRow(ZDataValue(), ZDataInput::NoIndex);
                continue;
            }
            ZDataValue interpolated;
            if (InterpolateInputAtTime(interpolated, *samples, t) != DataError::NoError) {
                complete = false;
                if (trim)
                    m_alignment.m_done = true;
                break;
            }
            samples->AppendRow(interpolated, input.GetSearchIndex());
        }
        if (complete)
            m_alignment.m_lastAlignedIndex = i;
        else if (trim)
            m_alignment.m_done = true;
        ++i;
        if (i > last)
            m_alignment.m_done = true;
    }
    stopwatch.Stop();
    for (const auto& samples : aligned)
        samples->Flush();
    int largest = -1;
    for (const auto& input : m_bundle.m_inputs) {
        input->FlushWriteCache();
        const uint32_t lastShown = trim ? ToSampleIndex(m_alignment.m_lastAlignedIndex)
                                        : ToSampleIndex(int(input->GetDataCount()) - 1);
        input->SetAlignedLastIndex(lastShown);
        if (lastShown != ZDataInput::NoIndex)
            largest = std::max(largest, int(lastShown));
    }
    end = trim ? m_alignment.m_lastAlignedIndex : largest;
    m_alignment.m_alignedCount = m_alignment.m_lastAlignedIndex + 1;
    ZBundlePendingChange& front = m_alignment.m_changes.front();
    if (m_alignment.m_done) {
        if (m_bundle.m_burstMode == 1 && m_alignment.m_burstComplete) {
            for (const auto& input : m_bundle.m_inputs)
                input->SwapAlignedCaches();
        }
        if (front.flags & ZDataBundle::FinishFlag) {
            m_bundle.OnChangeFinished();
            if (!*alive || m_bundle.m_tornDown)
                return;
        }
    } else {
        front.first = uint32_t(trim ? m_alignment.m_lastAlignedIndex + 1 : i);
    }
    const ZBundlePendingChange change = m_alignment.m_changes.front();
    if (end != -1 && (m_alignment.m_lastReportedIndex == -1 || end > m_alignment.m_lastReportedIndex)) {
        const bool burstGate = m_bundle.m_burstMode != 1 ||
                               (m_alignment.m_burstComplete && (change.kind != 1 || change.subKind == 8));
        if (burstGate) {
            m_alignment.RaiseAligned(uint32_t(start), uint32_t(end), m_bundle.m_burstMode == 1 ? 8 : 1,
                                     change);
            if (!*alive || m_bundle.m_tornDown)
                return;
            m_alignment.m_lastReportedIndex = end;
        }
    }
    if (m_alignment.m_done)
        m_alignment.DropFrontChange();
    m_bundle.PassBurstState(m_bundle.RestingBurstState());
}

// ---- what the inputs report -----------------------------------------------------------------------
