/*
 * Forwards progress reports to one sink, not owned here, and lets a stop flag break off the
 * running operation at its next step. The flag is atomic but the sink is a plain pointer.
 */
#include "Foundation/ProgressReporting.h"

#include "Foundation/IWorkspace.h"
#include "Foundation/ProgressCancelException.h"

#include <atomic>

namespace {

IWorkspace* g_progressSink = nullptr;
// Set from a signal handler: a lock-free atomic is safe there.
std::atomic<bool> g_progressStopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the stop request is set from a signal handler");

} // namespace

void SetProgressSink(IWorkspace* sink)
{
    g_progressSink = sink;
}

IWorkspace* GetProgressSink()
{
    return g_progressSink;
}

void ReportProgressBegin(const ProgressCounter& counter)
{
    if (g_progressSink)
        g_progressSink->BeginProgressTask(counter);
}

void ReportProgressStep(ProgressCounter& counter)
{
    // Checked before the sink, so a stop works without one. The exchange clears the flag while
    // reading it, and the step that throws is not counted.
    if (g_progressStopRequested.exchange(false))
        throw ProgressCancelException();
    if (!g_progressSink)
        return;
    ++counter.done;
    g_progressSink->ProgressStepDone(counter);
}

void ReportProgressEnd(const ProgressCounter& counter)
{
    if (g_progressSink)
        g_progressSink->EndProgressTask(counter);
}

void RequestProgressStop()
{
    g_progressStopRequested.store(true);
}

void ClearProgressStopRequest()
{
    // Without this, a request that came too late would cancel the next operation at its first
    // step.
    g_progressStopRequested.store(false);
}

bool IsProgressStopRequested()
{
    return g_progressStopRequested.load();
}
