/*
 * Forwards begin, step and end reports to a single sink that is not owned here, so it must be
 * cleared before the sink dies.
 */
#include "Foundation/Process/ProgressReporting.h"

#include "Foundation/Process/IWorkspace.h"

namespace {

IWorkspace* g_progressSink = nullptr;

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
    if (!g_progressSink)
        return;
    // Counted before the report, so the sink sees 1 at the first step.
    ++counter.done;
    g_progressSink->ProgressStepDone(counter);
}

void ReportProgressEnd(const ProgressCounter& counter)
{
    if (g_progressSink)
        g_progressSink->EndProgressTask(counter);
}
