#include "DataStore/DataSet/ZDataSetLock.h"

// A sleeper counts itself in m_waiting before it tries the lock once more
// under the mutex; an unlocker changes the state before it reads m_waiting
// (both sequentially consistent) and wakes under the mutex. So either the
// unlocker sees the sleeper, or the sleeper's last try sees the lock free:
// no wake-up is lost.

thread_local int32_t ZDataSetLock::t_readsHeld = 0;

void ZDataSetLock::WaitForRead()
{
    std::unique_lock<std::mutex> guard(m_mutex);
    m_waiting.fetch_add(1);
    // A thread that holds no read lock lets a waiting writer go first.
    const bool yields = t_readsHeld == 0;
    for (;;) {
        int32_t state = m_state.load();
        if (yields && m_writersWaiting.load() > 0)
            state = Written;
        while (state >= 0) {
            if (m_state.compare_exchange_weak(state, state + 1))
                break;
        }
        if (state >= 0)
            break;
        m_wake.wait(guard);
    }
    m_waiting.fetch_sub(1);
}

void ZDataSetLock::WaitForWrite()
{
    std::unique_lock<std::mutex> guard(m_mutex);
    m_waiting.fetch_add(1);
    m_writersWaiting.fetch_add(1);
    for (;;) {
        int32_t free = 0;
        if (m_state.compare_exchange_strong(free, Written))
            break;
        m_wake.wait(guard);
    }
    m_writersWaiting.fetch_sub(1);
    m_waiting.fetch_sub(1);
}

void ZDataSetLock::WakeWaiters()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_wake.notify_all();
}
