#pragma once

#include "Foundation/ProgressCounter.h"

class IWorkspace;

// Progress reporting of long operations to the process-wide progress sink
// (the application's workspace). Without a sink the calls only look at the
// stop request. GUI thread, except RequestProgressStop.

// Installs the sink (the main window on creation) or clears it (nullptr, on
// destruction).
void SetProgressSink(IWorkspace* sink);
IWorkspace* GetProgressSink();

void ReportProgressBegin(const ProgressCounter& counter);
// Counts one step done and tells the sink; lets ProgressCancelException pass.
// After a stop request it raises ProgressCancelException itself (once per
// request), so a program asked to end does not wait for the operation.
void ReportProgressStep(ProgressCounter& counter);
void ReportProgressEnd(const ProgressCounter& counter);

// Asks the operation in progress to end at its next step, as Cancel would.
// Safe in a signal handler (it only sets a flag).
void RequestProgressStop();
// Forgets a stop request no step has taken (the operation it was meant for
// has ended).
void ClearProgressStopRequest();
bool IsProgressStopRequested();
