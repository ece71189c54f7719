#pragma once

#include "Foundation/ISavable.h"

struct ProgressCounter;

// The application's workspace as the framework sees it: the main window
// implements it and receives the progress of long operations, which it shows
// in its progress dialog. GUI thread.
class IWorkspace : public ISavable
{
public:
    // A task of counter.total steps begins (nested inside the current step).
    virtual void BeginProgressTask(const ProgressCounter& counter) = 0;
    // The task has ended.
    virtual void EndProgressTask(const ProgressCounter& counter) = 0;
    // One more step is done; throws ProgressCancelException when the user cancelled.
    virtual void ProgressStepDone(const ProgressCounter& counter) = 0;
};
