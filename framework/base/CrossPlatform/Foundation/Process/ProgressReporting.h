#pragma once

#include "Foundation/Process/ProgressCounter.h"

class IWorkspace;

// Progress reporting of long operations to the process-wide progress sink
// (the application's workspace). Without a sink every call does nothing.
// GUI thread.

// Installs the sink (the main window on creation) or clears it (nullptr, on
// destruction).
void SetProgressSink(IWorkspace* sink);
IWorkspace* GetProgressSink();

void ReportProgressBegin(const ProgressCounter& counter);
// Counts one step done and tells the sink; lets ProgressCancelException pass.
void ReportProgressStep(ProgressCounter& counter);
void ReportProgressEnd(const ProgressCounter& counter);
