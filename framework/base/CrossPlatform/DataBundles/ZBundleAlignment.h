#pragma once

#include "DataBundles/ZBundlePendingChange.h"
#include "DataBundles/ZTimeAlignmentStep.h"
#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Timers/ZTimer.h"

#include <atomic>
#include <deque>
#include <memory>

class ZDataBundle;
class ZDataInput;

namespace ZData {
class ZDataChangedEventArgs;
} // namespace ZData

// The alignment of a bundle's inputs into rows: the change queue, the
// effective mode, the reference input, the steps by index and by time, and
// the bundle's interpolation requests. All on the GUI thread.
class ZBundleAlignment
{
public:
    // Serves the bundle it is made for; the bundle owns it.
    explicit ZBundleAlignment(ZDataBundle& bundle);
    ZBundleAlignment(const ZBundleAlignment&) = delete;
    ZBundleAlignment& operator=(const ZBundleAlignment&) = delete;

    double GetReferenceSamplePeriod();
    double GetReferenceRate();
    // A frozen bundle queues and aligns nothing, and its inputs, time input
    // and independent columns are frozen with it (an input holds its data
    // set without reading it). A change resets alignment; with clear set the
    // rows shown are announced as cleared.
    void SetFrozen(bool frozen, bool clear);
    // Resumes; alignment starts over from row 0 when some input reads a data set.
    void ResumeAlignment();
    // Works the change queue off to its end at once.
    void FlushAlignment();
    void ResumeUpdates();
    // Runs one step of at most the step budget (the change timer's work).
    void ProcessAlignment();
    void OnDataChanged(ZDataInput& input, ZData::ZDataChangedEventArgs& args);
    void OnBurstStarted(ZDataInput& input);
    void OnBurstEnded(ZDataInput& input);
    // Restarts alignment from row 0: reason 2 unit, 3 mode, 4 updates resumed
    // or input removed, 5 source or data set, 6 adapter, 7 burst mode, 8
    // alignment resumed, 9 loaded; 0 queues nothing. With clear, the rows
    // shown so far are reported removed.
    void ResetAlignment(int reason, int subKind, bool clear);
    // Puts a change on the queue (merging it where it may) and starts the timer.
    void QueueChange(uint32_t first, uint32_t last, int kind, int subKind, uint32_t truncation, int flags);
    // Sets the finish flag of the last queued change; false when none is queued.
    bool MarkLastChangeFinish();
    void OnChangeTimer(ZTimer& timer, ZTimerElapsedEventArgs& args);
    // The mode the inputs would be aligned by now, and the input whose
    // sample times make the rows in that mode (null in index mode).
    uint32_t EffectiveModeNow() const;
    void MarkInputs();
    ZDataInput* PickReferenceInput(uint32_t effectiveMode) const;
    // The regular period of the reference input, else of the time input,
    // else of the first input that has one, else 1.0.
    double PacingPeriod(const ZDataInput* reference) const;
    ZBundlePendingChange* TakeNextChange();
    void DropFrontChange();
    void LowerCounters(uint32_t cut);
    void AlignDataByIndex(bool trim);
    void RaiseAligned(uint32_t first, uint32_t last, int type, const ZBundlePendingChange& change);
    // A change that is not queued carried the reset mark: every preview
    // goes once the change has been heard.
    void DropPreviewsAfterReset();

private:
    friend class ZDataBundle;
    friend class ZTimeAlignmentStep;

    ZDataBundle& m_bundle;
    // The step that aligns the rows by their times.
    ZTimeAlignmentStep m_timeStep{*this};
    int m_trimToCommonRange = 1;
    ZTimer m_changeTimer;
    // Written by the alignment on the GUI thread, read by search workers.
    std::atomic<int> m_alignedCount{0};
    std::deque<ZBundlePendingChange> m_changes;
    uint32_t m_effectiveMode = 1;
    ZDataInput* m_referenceInput = nullptr;
    double m_timeTolerance = 1e-8;
    double m_stepBudget = 10.0;
    int m_lastAlignedIndex = -1;
    int m_lastReportedIndex = -1;
    bool m_done = true;
    bool m_busy = false;
    bool m_burstComplete = true;
    bool m_updatesSuspended = false;
    bool m_alignmentSuspended = false;
    bool m_adaptersRefreshed = false;
    bool m_liveChange = false;
};
