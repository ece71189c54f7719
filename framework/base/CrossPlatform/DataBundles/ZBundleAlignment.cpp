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

// The previews that show a fixed value or text after the kept rows.
constexpr int kFixedValuePreview = 1013;
constexpr int kFixedTextPreview = 1016;

constexpr double kFlushBudget = 1e9;
constexpr double kStepBudget = 10.0;
// The sampling mode of a run whose samples are taken by hand.
constexpr int kHandSampled = 2;

// The rate the owner of the input's data set offers as its time base, or 0
// when it offers none.
double OwnerTimingValue(const ZDataInput& input)
{
    auto* dataSet = dynamic_cast<ZDataSet*>(input.GetDataSet());
    IDataSetContainer* owner = dataSet ? dataSet->GetOwner() : nullptr;
    if (!owner || !owner->GetContainerHardwareFlag(dataSet->GetDataSetID()))
        return 0.0;
    return owner->GetContainerRate();
}

bool IsMeasurementSource(const ZDataInput& input)
{
    const ZData::IDataSource* source = input.GetDataSource();
    return !source || input.GetMeasurement() != nullptr;
}

int ToInt(uint32_t index)
{
    return index == ZDataInput::NoIndex ? -1 : int(index);
}

uint32_t ToIndex(int index)
{
    return index < 0 ? ZDataInput::NoIndex : uint32_t(index);
}

// Widens a change's range: the smaller first (a -1 first is kept), the
// larger last (a -1 last is open and stays).
void Widen(uint32_t& first, uint32_t& last, uint32_t newFirst, uint32_t newLast)
{
    if (first != ZDataInput::NoIndex)
        first = newFirst == ZDataInput::NoIndex ? first : std::min(first, newFirst);
    if (last != ZDataInput::NoIndex)
        last = newLast == ZDataInput::NoIndex ? ZDataInput::NoIndex : std::max(last, newLast);
}
} // namespace

// ---- resets ---------------------------------------------------------------------------------

ZBundleAlignment::ZBundleAlignment(ZDataBundle& bundle) : m_bundle(bundle), m_changeTimer(ZTimer::Repeating)
{
}

uint32_t ZBundleAlignment::EffectiveModeNow() const
{
    if (m_bundle.m_burstMode != 1 && (m_bundle.m_alignmentMode == 1 || m_bundle.CountAlignableColumns() <= 1))
        return 1;
    if (m_bundle.m_alignmentMode == 1)
        return 1;
    // A hand-sampled run has no common clock: its rows are its samples.
    const bool handSampled = std::any_of(m_bundle.m_inputs.begin(), m_bundle.m_inputs.end(),
                                         [](const std::unique_ptr<ZDataInput>& input) {
                                             ZData::IDataInfo* dataSet = input->GetDataSet();
                                             return dataSet && dataSet->GetSamplingMode() == kHandSampled;
                                         });
    return handSampled ? 1 : m_bundle.m_alignmentMode;
}

void ZBundleAlignment::MarkInputs()
{
    const bool timeMode = m_effectiveMode == 2 || m_effectiveMode == 3;
    for (const auto& input : m_bundle.m_inputs) {
        // A fixed value or text previewed after the kept rows stands beside
        // every row: the input is read as it is, not aligned.
        const int preview = input->GetPreviewType();
        const bool fixedPreview = preview == kFixedValuePreview || preview == kFixedTextPreview;
        input->SetNeedsAlignment((timeMode || m_bundle.m_burstMode == 1) && IsMeasurementSource(*input) &&
                                 input->IsTimeDataSet() && !fixedPreview);
        input->SetSearchIndex(ZDataInput::NoIndex);
    }
    for (const auto& input : m_bundle.m_inputs) {
        m_bundle.CancelInterpolationOfInput(input.get());
        const bool aligned = timeMode && input->GetNeedsAlignment();
        if (aligned)
            input->CreateAlignedCaches(m_bundle.m_burstMode == 1);
        else if (input->HasReadCache() || timeMode)
            input->DeleteAlignedCaches();
    }
}

ZDataInput* ZBundleAlignment::PickReferenceInput(uint32_t effectiveMode) const
{
    if (effectiveMode != 2 && effectiveMode != 3)
        return nullptr;
    // Interleaved rows are every sample time of the bundle's columns: the
    // time input reads them from the bundle's time column. Without one there
    // is no row to make.
    if (effectiveMode == 2)
        return m_bundle.m_timeInput.get();
    // A source that says it paces the others is taken as it is.
    for (const auto& input : m_bundle.m_inputs) {
        const ZData::IDataSource* source = input->GetDataSource();
        uint8_t referenceFlag = 0;
        if (source && source->IsReferenceSource(referenceFlag))
            return input.get();
    }
    // Only inputs that count over time give row times. A column with a
    // regular period competes by it; one whose owner offers a time base
    // competes by that; any other paces the bundle by itself.
    ZDataInput* byPeriod = nullptr;
    double bestPeriod = 0.0;
    ZDataInput* byTiming = nullptr;
    double bestTiming = 0.0;
    for (const auto& input : m_bundle.m_inputs) {
        if (!input->IsIndependentKindTime())
            continue;
        ZData::IDataInfo* dataSet = input->GetDataSet();
        if (!input->IsFrozen() && dataSet && dataSet->HasUniformIndependentSpacing()) {
            const double period = dataSet->GetIndependentSpacing();
            if (period > 0.0 && period > bestPeriod) {
                bestPeriod = period;
                byPeriod = input.get();
            }
            continue;
        }
        const double timing = dataSet ? OwnerTimingValue(*input) : 0.0;
        if (timing == 0.0)
            return input.get();
        if (timing > 0.0 && timing > bestTiming) {
            bestTiming = timing;
            byTiming = input.get();
        }
    }
    if (byTiming && byPeriod)
        return bestTiming >= bestPeriod ? byTiming : byPeriod;
    return byTiming ? byTiming : byPeriod;
}

double ZBundleAlignment::PacingPeriod(const ZDataInput* reference) const
{
    // An input paces by the regular period of its data set; one without a
    // regular period gives none, and the next in line is asked.
    const auto periodOf = [](const ZDataInput* input) {
        ZData::IDataInfo* dataSet = input ? input->GetDataSet() : nullptr;
        if (!dataSet || !dataSet->HasUniformIndependentSpacing())
            return 0.0;
        const double period = dataSet->GetIndependentSpacing();
        return period > 0.0 ? period : 0.0;
    };
    if (const double period = periodOf(reference); period > 0.0)
        return period;
    if (const double period = periodOf(m_bundle.m_timeInput.get()); period > 0.0)
        return period;
    // Rows by index over columns of a regular pace (no time column among
    // them): the frames counted in samples need that pace, not 1.0.
    for (const auto& input : m_bundle.m_inputs) {
        if (const double period = periodOf(input.get()); period > 0.0)
            return period;
    }
    return 1.0;
}

double ZBundleAlignment::GetReferenceSamplePeriod()
{
    // The choice is made afresh (the data sets may have learnt their period
    // since the last reset). The reference is kept only while it agrees with
    // the mode the steps align by: a mode that moved waits for its reset.
    const uint32_t mode = EffectiveModeNow();
    ZDataInput* reference = PickReferenceInput(mode);
    if (mode == m_effectiveMode)
        m_referenceInput = reference;
    return PacingPeriod(reference);
}

double ZBundleAlignment::GetReferenceRate()
{
    // The stored reference is asked; without one, the input the choice
    // would take now, which is not kept.
    const ZDataInput* reference = m_referenceInput;
    if (!reference)
        reference = PickReferenceInput(EffectiveModeNow());
    return reference ? OwnerTimingValue(*reference) : 0.0;
}

void ZBundleAlignment::ResetAlignment(int reason, int subKind, bool clear)
{
    if (m_bundle.m_tornDown || m_updatesSuspended || m_bundle.m_clearing || m_alignmentSuspended)
        return;
    int lastToClear = -1;
    if (clear && m_alignedCount != 0) {
        lastToClear = m_alignedCount - 1;
        if (!m_trimToCommonRange) {
            for (const auto& input : m_bundle.m_inputs)
                lastToClear = std::max(lastToClear, int(input->GetDataCount()) - 1);
        }
    }
    const int countBefore = m_alignedCount;
    m_alignedCount = 0;
    m_lastReportedIndex = -1;
    m_lastAlignedIndex = -1;
    m_done = false;

    m_effectiveMode = EffectiveModeNow();
    MarkInputs();
    m_referenceInput = PickReferenceInput(m_effectiveMode);

    const std::shared_ptr<bool> alive = m_bundle.m_alive;
    if (m_bundle.AlignmentReset.GetHandlerCount() > 0) {
        ZAlignmentResetEventArgs args(PacingPeriod(m_referenceInput));
        m_bundle.AlignmentReset.Raise(m_bundle, args);
        if (!*alive || m_bundle.m_tornDown)
            return;
    }
    if (lastToClear >= 0) {
        ZData::ZBundleDataChangedEventArgs cleared(0, uint32_t(lastToClear), countBefore, 4, 1, 4, false);
        m_bundle.RaiseBundleDataChanged(cleared);
        if (!*alive || m_bundle.m_tornDown)
            return;
    }
    m_stepBudget = kStepBudget;
    // A bundle of one column reports its changes as they come: nothing to queue.
    if (reason != 0 && m_bundle.NeedsAlignment())
        QueueChange(0, ZDataInput::NoIndex, reason, subKind, ZDataInput::NoIndex, 0);
}

void ZBundleAlignment::SetFrozen(bool frozen, bool clear)
{
    if (frozen == m_bundle.m_frozen || m_bundle.m_tornDown)
        return;
    m_bundle.m_frozen = frozen;
    if (frozen) {
        // Nothing queued is aligned any more: thawing starts over.
        m_changes.clear();
        m_changeTimer.Stop();
        // The inputs hold their data sets before the columns let go of
        // theirs; the time input keeps its data set's id to bind again.
        if (m_bundle.m_timeInput)
            m_bundle.m_timeInput->SetFrozen(true);
        for (const auto& input : m_bundle.m_inputs)
            input->SetFrozen(true);
    }
    // A column may let go of data sets or make them again: walk a copy.
    const std::vector<ZData::IDataSource*> sources = m_bundle.m_genericColumns->m_genericSources;
    for (ZData::IDataSource* source : sources) {
        if (auto* independent = dynamic_cast<ZData::IIndependentMeasurement*>(source))
            independent->SetFrozen(frozen);
    }
    if (!frozen) {
        // The columns have their data sets again: the inputs read them
        // through new source adapters.
        if (m_bundle.m_timeInput)
            m_bundle.m_timeInput->SetFrozen(false);
        for (const auto& input : m_bundle.m_inputs) {
            input->SetFrozen(false);
            m_bundle.UpdateDateOffset(*input);
            input->SetDataSetAccessMode(m_bundle.RestingBurstState());
        }
    }
    ResetAlignment(5, 0, clear);
}

void ZBundleAlignment::ResumeUpdates()
{
    if (!m_updatesSuspended)
        return;
    m_updatesSuspended = false;
    if (m_bundle.AnyDataSetInput())
        ResetAlignment(4, 0, false);
}

void ZBundleAlignment::ResumeAlignment()
{
    if (!m_alignmentSuspended)
        return;
    m_alignmentSuspended = false;
    if (m_bundle.AnyDataSetInput())
        ResetAlignment(8, 0, false);
}

// ---- the queue --------------------------------------------------------------------------------

void ZBundleAlignment::QueueChange(uint32_t first, uint32_t last, int kind, int subKind, uint32_t truncation,
                                   int flags)
{
    if (m_bundle.m_tornDown || m_updatesSuspended || m_bundle.m_clearing || m_alignmentSuspended ||
        m_bundle.m_frozen)
        return;
    const bool replace = (flags & ZDataBundle::ReplaceFlag) != 0;
    if (kind == 1 && subKind == 4) {
        // Deletions are worked off first.
        if (!m_changes.empty()) {
            ZBundlePendingChange& front = m_changes.front();
            if (front.kind == 1 && front.subKind == 4 &&
                ((front.flags & ZDataBundle::ReplaceFlag) != 0) == replace) {
                Widen(front.first, front.last, first, last);
                front.flags |= flags;
                m_changeTimer.Start();
                return;
            }
        }
        m_changes.push_front(ZBundlePendingChange{first, last, kind, subKind, flags, false, truncation});
        m_changeTimer.Start();
        return;
    }
    if (!m_changes.empty()) {
        ZBundlePendingChange& back = m_changes.back();
        const bool sameReplace = ((back.flags & ZDataBundle::ReplaceFlag) != 0) == replace;
        const bool mergeable =
            back.subKind == 0 || (back.subKind >= 5 && back.subKind <= 7) || subKind >= back.subKind;
        if (back.kind == kind && sameReplace && mergeable) {
            Widen(back.first, back.last, first, last);
            if (flags & ZDataBundle::TruncateFlag) {
                back.busy = false;
                if (!(back.flags & ZDataBundle::TruncateFlag) || truncation == ZDataInput::NoIndex ||
                    (back.truncation != ZDataInput::NoIndex && truncation < back.truncation))
                    back.truncation = truncation;
            }
            back.subKind = subKind;
            back.flags |= flags;
            m_changeTimer.Start();
            return;
        }
    }
    m_changes.push_back(ZBundlePendingChange{first, last, kind, subKind, flags, false, truncation});
    m_changeTimer.Start();
}

bool ZBundleAlignment::MarkLastChangeFinish()
{
    if (m_changes.empty())
        return false;
    m_changes.back().flags |= ZDataBundle::FinishFlag;
    return true;
}

void ZBundleAlignment::LowerCounters(uint32_t cut)
{
    m_lastReportedIndex = ToInt(cut);
    if (cut == ZDataInput::NoIndex || ToInt(cut) < m_lastAlignedIndex)
        m_lastAlignedIndex = ToInt(cut);
    m_alignedCount = m_lastAlignedIndex + 1;
    for (const auto& input : m_bundle.m_inputs) {
        if (input->HasReadCache())
            input->TruncateAlignedCache(cut);
        const uint32_t last = input->GetAlignedLastIndex();
        if (cut == ZDataInput::NoIndex || (last != ZDataInput::NoIndex && last > cut))
            input->SetAlignedLastIndex(cut);
        input->SetSearchIndex(ZDataInput::NoIndex);
    }
}

ZBundlePendingChange* ZBundleAlignment::TakeNextChange()
{
    const std::shared_ptr<bool> alive = m_bundle.m_alive;
    while (!m_changes.empty()) {
        ZBundlePendingChange& front = m_changes.front();
        if (front.kind == 1 && front.subKind == 4) {
            front.busy = true;
            const uint32_t cut = front.first == 0 || front.first == ZDataInput::NoIndex ? ZDataInput::NoIndex
                                                                                        : front.first - 1;
            if (cut == ZDataInput::NoIndex || (m_lastReportedIndex != -1 && ToInt(cut) < m_lastReportedIndex))
                LowerCounters(cut);
            const ZBundlePendingChange deletion = front;
            m_liveChange = (deletion.flags & ZDataBundle::LiveFlag) != 0;
            ZData::ZBundleDataChangedEventArgs args(deletion.first, deletion.last, m_alignedCount, 4,
                                                    deletion.kind, deletion.subKind,
                                                    (deletion.flags & ZDataBundle::ReplaceFlag) != 0);
            m_bundle.RaiseBundleDataChanged(args);
            if (!*alive || m_bundle.m_tornDown)
                return nullptr;
            m_liveChange = false;
            DropFrontChange();
            continue;
        }
        if (!front.busy && (front.flags & ZDataBundle::RefreshAdaptersFlag)) {
            // The change re-aligns from row 0: the previews over reset data
            // go first, the time column shows none beside the previews left,
            // and the inputs are marked again (a fixed preview that went had
            // kept its input out of alignment).
            const bool dropped = m_bundle.m_adapters->DropMarkedPreviews();
            const bool anyPreview = std::any_of(
                m_bundle.m_inputs.begin(), m_bundle.m_inputs.end(),
                [](const std::unique_ptr<ZDataInput>& input) { return input->GetPreviewType() != 0; });
            if (anyPreview && m_bundle.m_timeInput)
                m_bundle.m_adapters->DropPreview(*m_bundle.m_timeInput);
            if (anyPreview || dropped)
                MarkInputs();
            m_adaptersRefreshed = true;
            front.flags &= ~ZDataBundle::RefreshAdaptersFlag;
        }
        if (front.flags & ZDataBundle::TruncateFlag) {
            LowerCounters(front.truncation);
            front.flags &= ~ZDataBundle::TruncateFlag;
            front.truncation = ZDataInput::NoIndex;
        }
        return &front;
    }
    return nullptr;
}

void ZBundleAlignment::DropFrontChange()
{
    if (!m_changes.empty())
        m_changes.pop_front();
    m_done = m_changes.empty();
    if (m_changes.empty())
        m_changeTimer.Stop();
    m_adaptersRefreshed = false;
}

void ZBundleAlignment::RaiseAligned(uint32_t first, uint32_t last, int type,
                                    const ZBundlePendingChange& change)
{
    m_liveChange = (change.flags & ZDataBundle::LiveFlag) != 0;
    const std::shared_ptr<bool> alive = m_bundle.m_alive;
    ZData::ZBundleDataChangedEventArgs args(first, last, m_alignedCount, type, change.kind, change.subKind,
                                            (change.flags & ZDataBundle::ReplaceFlag) != 0);
    m_bundle.RaiseBundleDataChanged(args);
    if (*alive)
        m_liveChange = false;
}

// ---- steps --------------------------------------------------------------------------------------

void ZBundleAlignment::OnChangeTimer(ZTimer&, ZTimerElapsedEventArgs&)
{
    ProcessAlignment();
}

void ZBundleAlignment::ProcessAlignment()
{
    if (m_bundle.m_tornDown || m_bundle.m_frozen || m_updatesSuspended || m_bundle.m_clearing ||
        m_alignmentSuspended || m_busy)
        return;
    const std::shared_ptr<bool> alive = m_bundle.m_alive;
    m_busy = true;
    switch (m_effectiveMode) {
    case 1:
        AlignDataByIndex(m_trimToCommonRange != 0);
        break;
    case 2:
        m_timeStep.AlignDataByTime(true, m_trimToCommonRange != 0);
        break;
    case 3:
        m_timeStep.AlignDataByTime(false, m_trimToCommonRange != 0);
        break;
    default:
        // Nothing aligns: the queue is dropped so that the timer stops.
        while (!m_changes.empty())
            DropFrontChange();
        m_done = true;
        break;
    }
    if (*alive)
        m_busy = false;
}

void ZBundleAlignment::FlushAlignment()
{
    m_changeTimer.Stop();
    if (m_bundle.m_tornDown || m_alignmentSuspended || m_updatesSuspended || m_bundle.m_clearing)
        return;
    const std::shared_ptr<bool> alive = m_bundle.m_alive;
    const double budget = m_stepBudget;
    m_stepBudget = kFlushBudget;
    m_done = m_changes.empty();
    // Each step either finishes its change or leaves it at the front with
    // progress made; a step that makes none ends the flush.
    int idle = 0;
    while (!m_done && !m_changes.empty() && idle < 2) {
        const size_t before = m_changes.size();
        const int aligned = m_lastAlignedIndex;
        ProcessAlignment();
        if (!*alive || m_bundle.m_tornDown)
            return;
        if (m_bundle.m_frozen || m_busy)
            break;
        idle = m_changes.size() == before && aligned == m_lastAlignedIndex ? idle + 1 : 0;
    }
    m_stepBudget = budget;
    if (!m_changes.empty())
        m_changeTimer.Start();
}

void ZBundleAlignment::AlignDataByIndex(bool trim)
{
    // Manual sampling: the previews show the kept rows first. Done before
    // the change is taken, so that what the previews announce is queued
    // behind it rather than merged into the change being aligned.
    if (m_bundle.m_collectionMode == 2 && m_bundle.m_adapters->m_previewEnabled && !m_changes.empty())
        m_bundle.m_adapters->LeadPreviewsWithKeptRows();
    ZBundlePendingChange* taken = TakeNextChange();
    if (!taken)
        return;
    taken->busy = true;
    const ZBundlePendingChange change = *taken;

    m_bundle.PassBurstState(m_bundle.WorkingBurstState());
    bool incomplete = m_bundle.m_inputs.empty();
    int smallest = -1;
    int largest = -1;
    bool first = true;
    for (const auto& input : m_bundle.m_inputs) {
        const uint32_t n = input->HasDataSetSource() ? input->GetAlignedCount() : 0;
        if (n == 0) {
            incomplete = true;
            continue;
        }
        const int last = int(n) - 1;
        smallest = first ? last : std::min(smallest, last);
        largest = first ? last : std::max(largest, last);
        first = false;
    }
    m_bundle.PassBurstState(m_bundle.RestingBurstState());
    m_lastAlignedIndex = incomplete ? -1 : smallest;
    m_alignedCount = m_lastAlignedIndex + 1;
    for (const auto& input : m_bundle.m_inputs)
        input->SetAlignedLastIndex(trim ? ToIndex(m_lastAlignedIndex)
                                        : ToIndex(int(input->GetDataCount()) - 1));
    m_done = true;

    const std::shared_ptr<bool> alive = m_bundle.m_alive;
    if (change.flags & ZDataBundle::FinishFlag) {
        m_bundle.OnChangeFinished();
        if (!*alive || m_bundle.m_tornDown)
            return;
    }
    const int end = trim ? m_lastAlignedIndex : largest;
    // Rows go out once: after the last reported row, or from the shortest
    // input's last row when that lies below it (rows reported while that
    // input lagged). A change that brings no new row reports nothing.
    int start = m_lastReportedIndex + 1;
    if (!first && smallest < m_lastReportedIndex)
        start = smallest;
    if (end != -1 && end >= start) {
        const bool burstGate =
            m_bundle.m_burstMode != 1 || (m_burstComplete && (change.kind != 1 || change.subKind == 8));
        if (burstGate) {
            RaiseAligned(uint32_t(start), uint32_t(end), 1, change);
            if (!*alive || m_bundle.m_tornDown)
                return;
            m_lastReportedIndex = end;
        }
    }
    DropFrontChange();
}

void ZBundleAlignment::OnDataChanged(ZDataInput& input, ZData::ZDataChangedEventArgs& args)
{
    if (m_bundle.m_tornDown)
        return;
    const int index = m_bundle.IndexOf(input);
    if (index < 0)
        return;
    const int type = ZData::ToCode(args.GetChangeType());
    const bool attributeChange = type >= 5 && type <= 7;
    // The second flag byte: the data replace what the column held.
    const bool replace = args.GetOwnerFlag();
    const bool reset = args.HasResetMark();
    if (attributeChange || !m_bundle.NeedsAlignment() || !IsMeasurementSource(input)) {
        if (m_bundle.m_burstMode == 1 && !input.IsBurstComplete() && !attributeChange)
            return;
        ZData::ZBundleDataChangedEventArgs changed(
            args.GetFirstIndex(), args.GetLastIndex(), m_bundle.GetAlignedCount(), type,
            ZData::ZBundleDataChangedEventArgs::InputData, type, replace);
        if (reset)
            DropPreviewsAfterReset();
        m_liveChange = true;
        m_adaptersRefreshed = reset;
        const std::shared_ptr<bool> alive = m_bundle.m_alive;
        m_bundle.RaiseBundleDataChanged(changed);
        if (*alive) {
            m_liveChange = false;
            m_adaptersRefreshed = false;
        }
        return;
    }
    m_done = false;
    uint32_t firstRow =
        input.GetAlignedLastIndex() == ZDataInput::NoIndex ? 0 : input.GetAlignedLastIndex() + 1;
    const uint32_t changeFirst = args.GetFirstIndex();
    // Appended values lie after every aligned row: only other changes look
    // for the row of their first value (a search through the cache).
    if (input.HasReadCache() && type != 1) {
        const uint32_t row = input.FindAlignedIndex(double(changeFirst));
        if (row != ZDataInput::NoIndex && row < firstRow)
            firstRow = row;
        else if (row == ZDataInput::NoIndex && input.GetAlignedCount() > 0)
            firstRow = 0;
    } else if (!input.HasReadCache() && changeFirst < firstRow) {
        firstRow = changeFirst;
    }
    ZDataRepository* repository = ZDataRepository::Instance();
    const int live = repository && repository->IsCollecting() ? ZDataBundle::LiveFlag : 0;
    if (reset) {
        // Reset data are aligned again from row 0, after the input's
        // preview is taken off by the step that takes up this change.
        input.SetPreviewRemovalPending(true);
        QueueChange(0, args.GetLastIndex(), 1, 3, ZDataInput::NoIndex,
                    ZDataBundle::TruncateFlag | ZDataBundle::RefreshAdaptersFlag | live |
                        (replace ? ZDataBundle::ReplaceFlag : 0));
        return;
    }
    uint32_t truncation = ZDataInput::NoIndex;
    int flags = 0;
    if (type == 4) {
        QueueChange(firstRow, args.GetLastIndex(), 1, 4, ZDataInput::NoIndex,
                    replace ? ZDataBundle::ReplaceFlag : 0);
    } else {
        int highest = -1;
        for (const auto& each : m_bundle.m_inputs)
            highest = std::max(highest, ToInt(each->GetAlignedLastIndex()));
        if (highest >= 0 && firstRow <= uint32_t(highest)) {
            flags |= ZDataBundle::TruncateFlag;
            truncation = firstRow == 0 ? ZDataInput::NoIndex : firstRow - 1;
        }
    }
    int subKind = type;
    if (subKind == 4 || (subKind == 1 && m_bundle.m_burstRunning))
        subKind = 3;
    flags |= live;
    if (replace)
        flags |= ZDataBundle::ReplaceFlag;
    QueueChange(firstRow, args.GetLastIndex(), 1, subKind, truncation, flags);
}

void ZBundleAlignment::DropPreviewsAfterReset()
{
    // The change came down through the preview adapters, which are still
    // raising it: they are marked now and deleted once it has been heard.
    bool marked = false;
    for (const auto& each : m_bundle.m_inputs) {
        if (each->GetPreviewType() != 0) {
            each->SetPreviewRemovalPending(true);
            marked = true;
        }
    }
    if (!marked)
        return;
    std::weak_ptr<bool> alive = m_bundle.m_alive;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive] {
            const std::shared_ptr<bool> standing = alive.lock();
            if (!standing || !*standing || m_bundle.m_tornDown)
                return;
            std::vector<ZDataInput*> changed;
            for (const auto& each : m_bundle.m_inputs) {
                if (each->IsPreviewRemovalPending() && m_bundle.m_adapters->DropPreview(*each))
                    changed.push_back(each.get());
            }
            m_bundle.m_adapters->RealignAfterPreviewChange(changed);
        },
        Qt::QueuedConnection);
}

void ZBundleAlignment::OnBurstStarted(ZDataInput&)
{
    m_burstComplete = false;
    m_bundle.m_burstRunning = true;
    if (m_bundle.m_tornDown)
        return;
    if (m_bundle.NeedsAlignment())
        ResetAlignment(0, 0, false);
    m_bundle.PassBurstState(m_bundle.RestingBurstState());
}

void ZBundleAlignment::OnBurstEnded(ZDataInput& input)
{
    m_bundle.m_burstRunning = false;
    if (m_bundle.m_tornDown)
        return;
    if (!m_bundle.NeedsAlignment()) {
        m_bundle.PassBurstState(m_bundle.RestingBurstState());
        if (m_bundle.m_burstMode != 1)
            return;
        const uint32_t count = input.GetDataCount();
        if (count == 0)
            return;
        // A complete burst is shown at once.
        ZData::ZBundleDataChangedEventArgs changed(0, count - 1, m_bundle.GetAlignedCount(), 8,
                                                   ZData::ZBundleDataChangedEventArgs::InputData, 8, false);
        m_bundle.RaiseBundleDataChanged(changed);
        return;
    }
    m_burstComplete =
        std::all_of(m_bundle.m_inputs.begin(), m_bundle.m_inputs.end(),
                    [](const std::unique_ptr<ZDataInput>& each) { return each->IsBurstComplete(); });
    // An incomplete burst shows nothing more: only a complete one is aligned
    // to its end and reported.
    if (!m_burstComplete) {
        m_bundle.PassBurstState(m_bundle.RestingBurstState());
        return;
    }
    const uint32_t from =
        input.GetAlignedLastIndex() == ZDataInput::NoIndex ? 0 : input.GetAlignedLastIndex() + 1;
    for (const auto& each : m_bundle.m_inputs)
        each->SetAlignedLastIndex(ZDataInput::NoIndex);
    QueueChange(from, ZDataInput::NoIndex, 1, m_bundle.m_burstMode != 0 ? 8 : 3, ZDataInput::NoIndex, 0);
    const std::shared_ptr<bool> alive = m_bundle.m_alive;
    FlushAlignment();
    if (*alive && !m_bundle.m_tornDown)
        m_bundle.PassBurstState(m_bundle.RestingBurstState());
}
