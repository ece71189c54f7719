#pragma once

#include <functional>
#include <memory>

// One wait for one asynchronous backend operation: the waker the completion
// calls, and a bounded wait for it. A completion that comes before the wait
// starts (the backend may complete at once, on the caller's thread) is not
// missed, and one that comes after a time-out touches only shared state.
class BleWait
{
public:
    BleWait();

    // Marks the operation done and wakes the waiter; safe from any thread,
    // also after the waiter gave up.
    std::function<void()> Waker() const;
    // True when woken within timeoutMs.
    bool Wait(int timeoutMs);

private:
    struct State;
    std::shared_ptr<State> m_state;
};
