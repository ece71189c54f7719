#pragma once

#include "Platform/IStandardError.h"

// The standard error stream of a Linux process: descriptor 2 is pointed at the
// file (open, dup2). Several processes may share one file: each appends, and
// the file is emptied only by a process that starts while no other one has it.
class ZStandardError : public IStandardError
{
public:
    RedirectResult RedirectToFile(const QString& path) override;

    // Opens the file for appending with a shared lock held as long as the
    // returned descriptor (or a copy of it) stays open; empties it first when
    // no other open descriptor holds such a lock. -1 when it cannot be opened.
    static int OpenSharedLog(const QString& path);
};
