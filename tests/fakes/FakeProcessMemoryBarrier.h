#pragma once

#include "Platform/ZProcessMemoryBarrier.h"

#include <atomic>

// A process memory barrier a test can make unavailable; where available it
// runs the real one and counts the runs.
class FakeProcessMemoryBarrier : public IProcessMemoryBarrier
{
public:
    explicit FakeProcessMemoryBarrier(bool available) : m_available(available) {}

    bool IsAvailable() const override { return m_available; }
    void Run() override
    {
        ++runs;
        ZProcessMemoryBarrier::Instance().Run();
    }

    std::atomic<int> runs{0};

private:
    bool m_available;
};
