#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// The read-write lock of one data set's samples, recursive as the data set
// needs it: a thread may take the read lock again while it holds it, take the
// read lock while it holds the write lock, and take the write lock again while
// it holds it. (Taking the write lock while holding only the read lock
// deadlocks, as with any read-write lock.) A waiting writer holds back new
// readers, so a stream of reads cannot starve it, but never a thread that
// already holds a data set's read lock: a nested read never waits on a writer
// that waits on it. Waiting threads sleep on a condition variable.
//
// Reads are made for the common case of a lock that is read far more often
// than written, from several threads: while no writer comes, a read costs no
// atomic read-modify-write. The lock is then "read-biased": a reader names
// the lock in its own thread's reader slot and checks that the bias still
// holds. A writer first takes the lock from the other writers and the
// counting readers, then takes the bias back: it clears it, makes every
// thread's slot visible with a process-wide memory barrier and waits until no
// slot names the lock. That costs microseconds, so a lock whose bias was
// taken back stays unbiased (its reads count themselves, one atomic each way)
// for nine times as long as taking it back cost: frequent writes never pay it
// often, and a lock read only a few times between writes (by the writing
// thread itself, as a rule) never gets the bias. A write lock is released
// with a plain store; a thread about to sleep
// issues the same barrier first, so either it sees the release or the
// releaser sees it waiting. Where the system has no such barrier, every read
// counts itself and releases are full fences.
//
// A thread's slot holds one lock at a time (with its nesting depth); reads of
// a second data set inside the first count themselves. Thread-safe.
class ZDataSetLock
{
public:
    ZDataSetLock();
    ZDataSetLock(const ZDataSetLock&) = delete;
    ZDataSetLock& operator=(const ZDataSetLock&) = delete;

    // How a read lock was taken; its unlock gives it back the same way.
    enum class ReadKind : uint8_t {
        // Taken inside the thread's own write lock: nothing to give back.
        InsideWrite,
        // Counted in the lock's state.
        Counted,
        // Named in the thread's reader slot.
        Slot,
    };

    ReadKind LockForRead()
    {
        ReaderSlot* slot = t_slot;
        if (slot) {
            if (slot->lock.load(std::memory_order_relaxed) == this) {
                ++slot->depth;
                return ReadKind::Slot;
            }
            if (slot->depth == 0 && m_readBias.load(std::memory_order_relaxed)) {
                slot->lock.store(this, std::memory_order_relaxed);
                // Only the compiler is held back here: a writer's barrier
                // orders the slot's store before this load on the processor.
                std::atomic_signal_fence(std::memory_order_seq_cst);
                if (m_readBias.load(std::memory_order_acquire)) {
                    slot->depth = 1;
                    return ReadKind::Slot;
                }
                slot->lock.store(nullptr, std::memory_order_release);
            }
        }
        return LockForReadCounted();
    }
    void UnlockRead(ReadKind kind)
    {
        if (kind == ReadKind::InsideWrite)
            return;
        if (kind == ReadKind::Slot) {
            ReaderSlot* slot = t_slot;
            if (--slot->depth == 0)
                slot->lock.store(nullptr, std::memory_order_release);
            return;
        }
        --t_readsHeld;
        if (m_state.fetch_sub(1) == 1 && m_waiting.load() > 0)
            WakeWaiters();
    }
    void LockForWrite()
    {
        if (m_writer.load(std::memory_order_relaxed) == Self()) {
            ++m_writeDepth;
            return;
        }
        int32_t free = 0;
        if (!m_state.compare_exchange_strong(free, Written, std::memory_order_acquire))
            WaitForWrite();
        if (m_readBias.load(std::memory_order_relaxed))
            RevokeReadBias();
        m_countedReads.store(0, std::memory_order_relaxed);
        m_writer.store(Self(), std::memory_order_relaxed);
        m_writeDepth = 1;
    }
    void UnlockWrite()
    {
        if (--m_writeDepth > 0)
            return;
        m_writer.store(nullptr, std::memory_order_relaxed);
        if (s_barrierReady.load(std::memory_order_relaxed)) {
            // A sleeper's barrier pairs with this store (see WaitForRead).
            m_state.store(0, std::memory_order_release);
            std::atomic_signal_fence(std::memory_order_seq_cst);
            if (m_waiting.load(std::memory_order_relaxed) > 0)
                WakeWaiters();
            return;
        }
        m_state.store(0);
        if (m_waiting.load() > 0)
            WakeWaiters();
    }

    // Whether a writer is asleep waiting for the lock (for tests and diagnostics).
    bool HasWaitingWriter() const { return m_writersWaiting.load() > 0; }
    // Whether reads currently take the slot path (for tests and diagnostics).
    bool IsReadBiased() const { return m_readBias.load(); }
    // Whether this process can bias a lock's reads at all.
    static bool CanBiasReads();

    // Holds the read lock for its lifetime.
    class ReadGuard
    {
    public:
        explicit ReadGuard(ZDataSetLock& lock) : m_lock(lock), m_kind(lock.LockForRead()) {}
        ~ReadGuard() { m_lock.UnlockRead(m_kind); }
        ReadGuard(const ReadGuard&) = delete;
        ReadGuard& operator=(const ReadGuard&) = delete;

    private:
        ZDataSetLock& m_lock;
        ReadKind m_kind;
    };

    // Holds the write lock for its lifetime.
    class WriteGuard
    {
    public:
        explicit WriteGuard(ZDataSetLock& lock) : m_lock(lock) { m_lock.LockForWrite(); }
        ~WriteGuard() { m_lock.UnlockWrite(); }
        WriteGuard(const WriteGuard&) = delete;
        WriteGuard& operator=(const WriteGuard&) = delete;

    private:
        ZDataSetLock& m_lock;
    };

    // One thread's reader slot: the lock it reads on the slot path (null when
    // none) and how deep. Only its thread writes it; writers read the lock.
    struct alignas(64) ReaderSlot
    {
        std::atomic<const ZDataSetLock*> lock{nullptr};
        int32_t depth = 0;
    };

private:
    // The state while a writer holds the lock; otherwise the number of counted reads.
    static constexpr int32_t Written = -1;

    // An address unique to the calling thread.
    static const void* Self()
    {
        static thread_local char marker;
        return &marker;
    }
    ReadKind LockForReadCounted();
    // Whether the calling thread holds a read lock of any data set.
    static bool HoldsAnyRead() { return t_readsHeld > 0 || (t_slot && t_slot->depth > 0); }
    // Called by a counting reader: gives the lock its bias back once it has
    // been without it long enough, and gives the thread a slot.
    void RestoreReadBias();
    // Called by the writer that holds the lock.
    void RevokeReadBias();
    void WaitForRead();
    void WaitForWrite();
    void WakeWaiters();

    std::atomic<int32_t> m_state{0};
    std::atomic<const void*> m_writer{nullptr};
    // Touched only by the thread that holds the write lock.
    int32_t m_writeDepth = 0;
    std::atomic<int32_t> m_waiting{0};
    // Writers asleep until the lock is free.
    std::atomic<int32_t> m_writersWaiting{0};
    std::atomic<bool> m_readBias{false};
    // Steady-clock nanoseconds before which the bias stays off.
    std::atomic<int64_t> m_biasBlockedUntil{0};
    // Counted reads since the last write; racing readers may lose a count,
    // which only delays the bias.
    std::atomic<uint32_t> m_countedReads{0};
    // The counted data-set read locks the calling thread holds, of any data
    // set (its slot tells the others).
    static inline thread_local int32_t t_readsHeld = 0;
    // The calling thread's slot; null until its first counted read.
    static inline thread_local ReaderSlot* t_slot = nullptr;
    // The process-wide barrier is registered and in use.
    static std::atomic<bool> s_barrierReady;
    std::mutex m_mutex;
    std::condition_variable m_wake;
};
