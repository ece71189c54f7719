#pragma once

// A memory barrier that every thread of the process passes: when Run
// returns, each thread that was running has executed a full memory fence
// since Run began, and a thread that was not running will fence before it
// runs again. A lock uses it to move the cost of a store-load fence from
// its frequent side to its rare side. Behind an interface so tests can make
// it unavailable. Safe on any thread.
class IProcessMemoryBarrier
{
public:
    virtual ~IProcessMemoryBarrier() = default;
    // Whether Run works on this system; the answer never changes.
    virtual bool IsAvailable() const = 0;
    // Runs the barrier: takes microseconds, as it interrupts every processor
    // that runs a thread of the process. Only where IsAvailable.
    virtual void Run() = 0;
};
