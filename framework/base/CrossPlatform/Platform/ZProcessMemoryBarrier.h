#pragma once

#include "Platform/IProcessMemoryBarrier.h"

// The process memory barrier of Linux (membarrier, private expedited): the
// process registers for it the first time IsAvailable is asked. Safe on any
// thread.
class ZProcessMemoryBarrier : public IProcessMemoryBarrier
{
public:
    bool IsAvailable() const override;
    void Run() override;

    // The process-wide instance; it lives until the process ends.
    static ZProcessMemoryBarrier& Instance();
};
