#include "DataStore/DataSet/ZDataSetLock.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

// Waking. A sleeper counts itself in m_waiting before it tries the lock once
// more under the mutex; an unlocker changes the state before it reads
// m_waiting and wakes under the mutex. With full fences on both sides either
// the unlocker sees the sleeper or the sleeper's last try sees the lock free.
// A write unlock that is a plain store gets the same from the sleeper's
// process-wide barrier, issued between its count and its last try: the
// unlocking thread's store either precedes the barrier (the try sees it) or
// its read of m_waiting follows it (and sees the count). So no wake-up is lost.
//
// Bias. A slot reader stores its slot, then reads the bias; a writer clears
// the bias, issues the barrier, then reads every slot. Either the reader's
// store precedes the barrier (the writer sees the slot and waits for it) or
// its read of the bias follows it (and sees it cleared: the reader counts
// itself instead). The bias is set again only by a counted reader, which
// holds the lock against writers while it sets it, after it acquired the
// state that the last writer released: a slot reader that sees the bias set
// sees every write made before.

std::atomic<bool> ZDataSetLock::s_barrierReady{false};

namespace {

// A lock stays without bias for this many times what taking it back cost.
constexpr int64_t kBiasPause = 9;
// Counted reads between two writes before the bias is worth having, and
// after them a counting reader looks at the clock on one read of this many.
constexpr uint32_t kReadsBeforeBias = 256;
constexpr uint32_t kClockEvery = 16;

int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Whether this process can issue a process-wide memory barrier; registers for
// it on the first call.
bool BarrierAvailable()
{
    static const bool available = [] {
#if defined(__linux__) && defined(SYS_membarrier)
        const long commands = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
        return commands > 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0 &&
               syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
#else
        return false;
#endif
    }();
    return available;
}

// Every thread of the process that runs passes a full memory barrier before
// this returns. Only called once BarrierAvailable answered true.
void ProcessWideBarrier()
{
#if defined(__linux__) && defined(SYS_membarrier)
    syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
#endif
}

// The reader slots of every thread that has one. Never destroyed: threads
// may end after the process's static objects are gone.
class ReaderSlots
{
public:
    static ReaderSlots& Instance()
    {
        static ReaderSlots* instance = new ReaderSlots;
        return *instance;
    }
    void Add(ZDataSetLock::ReaderSlot* slot)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_slots.push_back(slot);
    }
    void Remove(ZDataSetLock::ReaderSlot* slot)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_slots.erase(std::remove(m_slots.begin(), m_slots.end(), slot), m_slots.end());
    }
    // Whether some thread's slot names the lock.
    bool Names(const ZDataSetLock* lock)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        for (const ZDataSetLock::ReaderSlot* slot : m_slots)
            if (slot->lock.load(std::memory_order_acquire) == lock)
                return true;
        return false;
    }

private:
    std::mutex m_mutex;
    std::vector<ZDataSetLock::ReaderSlot*> m_slots;
};

// Owns the calling thread's slot and gives it up when the thread ends.
struct SlotKeeper
{
    ZDataSetLock::ReaderSlot* slot = nullptr;
    ZDataSetLock::ReaderSlot** published = nullptr;
    bool retired = false;
    ~SlotKeeper()
    {
        retired = true;
        if (!slot)
            return;
        *published = nullptr;
        ReaderSlots::Instance().Remove(slot);
        delete slot;
    }
};

thread_local SlotKeeper t_keeper;

} // namespace

ZDataSetLock::ZDataSetLock()
{
    if (BarrierAvailable())
        s_barrierReady.store(true, std::memory_order_relaxed);
}

bool ZDataSetLock::CanBiasReads()
{
    return BarrierAvailable();
}

ZDataSetLock::ReadKind ZDataSetLock::LockForReadCounted()
{
    int32_t state = m_state.load(std::memory_order_relaxed);
    if (state >= 0 && (HoldsAnyRead() || m_writersWaiting.load(std::memory_order_relaxed) == 0) &&
        m_state.compare_exchange_strong(state, state + 1, std::memory_order_acquire)) {
        // Counted at once.
    } else if (state == Written && m_writer.load(std::memory_order_relaxed) == Self()) {
        return ReadKind::InsideWrite;
    } else {
        WaitForRead();
    }
    ++t_readsHeld;
    if (!m_readBias.load(std::memory_order_relaxed))
        RestoreReadBias();
    return ReadKind::Counted;
}

void ZDataSetLock::RestoreReadBias()
{
    const uint32_t reads = m_countedReads.load(std::memory_order_relaxed) + 1;
    m_countedReads.store(reads, std::memory_order_relaxed);
    if (reads < kReadsBeforeBias || reads % kClockEvery != 0 ||
        !s_barrierReady.load(std::memory_order_relaxed))
        return;
    if (!t_slot) {
        SlotKeeper& keeper = t_keeper;
        // A thread that is ending keeps counting its reads.
        if (keeper.retired)
            return;
        keeper.slot = new ReaderSlot;
        keeper.published = &t_slot;
        ReaderSlots::Instance().Add(keeper.slot);
        t_slot = keeper.slot;
    }
    if (SteadyNanoseconds() >= m_biasBlockedUntil.load(std::memory_order_relaxed))
        m_readBias.store(true, std::memory_order_release);
}

void ZDataSetLock::RevokeReadBias()
{
    const int64_t start = SteadyNanoseconds();
    m_readBias.store(false, std::memory_order_relaxed);
    ProcessWideBarrier();
    // Slot readers hold the lock briefly as a rule; a long one (a view over
    // a whole column) is polled less and less often.
    std::chrono::microseconds pause(1);
    for (int round = 0; ReaderSlots::Instance().Names(this); ++round) {
        if (round < 64) {
            std::this_thread::yield();
            continue;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(200));
    }
    const int64_t end = SteadyNanoseconds();
    m_biasBlockedUntil.store(end + kBiasPause * (end - start), std::memory_order_relaxed);
}

void ZDataSetLock::WaitForRead()
{
    std::unique_lock<std::mutex> guard(m_mutex);
    m_waiting.fetch_add(1);
    if (BarrierAvailable())
        ProcessWideBarrier();
    // A thread that holds no read lock lets a waiting writer go first.
    const bool yields = !HoldsAnyRead();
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
    if (BarrierAvailable())
        ProcessWideBarrier();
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
