#include "DataStore/DataSet/ZDataSetLock.h"

#include "Platform/ZProcessMemoryBarrier.h"

#include <chrono>
#include <thread>

thread_local int32_t ZDataSetLock::t_readsHeld = 0;
thread_local char ZDataSetLock::t_selfMarker = 0;

// A sleeper counts itself in m_waiting before it tries the lock once more
// under the mutex; an unlocker changes the state before it reads m_waiting
// (both sequentially consistent) and wakes under the mutex. So either the
// unlocker sees the sleeper, or the sleeper's last try sees the lock free:
// no wake-up is lost.
//
// The bias is the asymmetric form of Dekker's handshake. The owner stores its
// read depth, then loads the bias; the revoker stores the bias, then loads the
// depth. Each side needs a store-load fence between the two. The owner's is
// only a compiler fence: the revoker's process memory barrier runs a full
// fence on every processor running a thread of the process (and a thread
// switched out fences when it comes back). So either the owner's store comes
// before that fence and the revoker sees the depth, or the owner's load comes
// after it and sees the revocation. The owner stores the lowered depth with
// release and the revoker loads it with acquire, so the owner's reads come
// before everything the revoker then writes.

namespace {

// Waits for what another thread is doing for a short while: the owner's
// reads in progress. Yields first, then sleeps briefly.
template <class Done> void WaitUntil(Done done)
{
    constexpr int kYields = 64;
    for (int round = 0; !done(); ++round) {
        if (round < kYields)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

} // namespace

ZDataSetLock::ZDataSetLock() : ZDataSetLock(ZProcessMemoryBarrier::Instance()) {}

ZDataSetLock::ZDataSetLock(IProcessMemoryBarrier& barrier)
    : m_owner(Self()), m_bias(barrier.IsAvailable() ? Biased : Revoked), m_barrier(&barrier)
{
}

void ZDataSetLock::RevokeBiasAndLockForWrite()
{
    // A waiting writer from the start: new readers on other threads wait
    // behind the revocation as behind any writer.
    m_writersWaiting.fetch_add(1);
    uint8_t biased = Biased;
    if (m_bias.compare_exchange_strong(biased, Revoking)) {
        m_barrier->Run();
        WaitUntil([this] { return m_ownerReads.load(std::memory_order_acquire) == 0; });
        m_bias.store(Revoked, std::memory_order_release);
    } else {
        // Another writer is revoking: its wait is this one's too.
        WaitUntil([this] { return m_bias.load(std::memory_order_acquire) == Revoked; });
    }
    int32_t free = 0;
    if (!m_state.compare_exchange_strong(free, Written, std::memory_order_acquire))
        WaitForWrite();
    m_writersWaiting.fetch_sub(1);
}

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
