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
// that waits on it. The uncontended paths are one atomic operation each way
// with no system call; waiting threads sleep on a condition variable.
// Thread-safe.
class ZDataSetLock
{
public:
    ZDataSetLock() = default;
    ZDataSetLock(const ZDataSetLock&) = delete;
    ZDataSetLock& operator=(const ZDataSetLock&) = delete;

    // Each answers whether the matching unlock must release a count (false
    // for a read taken inside the thread's own write lock).
    bool LockForRead()
    {
        int32_t state = m_state.load(std::memory_order_relaxed);
        if (state >= 0 && (t_readsHeld > 0 || m_writersWaiting.load(std::memory_order_relaxed) == 0) &&
            m_state.compare_exchange_strong(state, state + 1, std::memory_order_acquire)) {
            ++t_readsHeld;
            return true;
        }
        if (state == Written && m_writer.load(std::memory_order_relaxed) == Self())
            return false;
        WaitForRead();
        ++t_readsHeld;
        return true;
    }
    void UnlockRead()
    {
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
        m_writer.store(Self(), std::memory_order_relaxed);
        m_writeDepth = 1;
    }
    void UnlockWrite()
    {
        if (--m_writeDepth > 0)
            return;
        m_writer.store(nullptr, std::memory_order_relaxed);
        m_state.store(0);
        if (m_waiting.load() > 0)
            WakeWaiters();
    }

    // Whether a writer is asleep waiting for the lock (for tests and diagnostics).
    bool HasWaitingWriter() const { return m_writersWaiting.load() > 0; }

    // Holds the read lock for its lifetime.
    class ReadGuard
    {
    public:
        explicit ReadGuard(ZDataSetLock& lock) : m_lock(lock), m_counted(lock.LockForRead()) {}
        ~ReadGuard()
        {
            if (m_counted)
                m_lock.UnlockRead();
        }
        ReadGuard(const ReadGuard&) = delete;
        ReadGuard& operator=(const ReadGuard&) = delete;

    private:
        ZDataSetLock& m_lock;
        bool m_counted;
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

private:
    // The state while a writer holds the lock; otherwise the number of reads held.
    static constexpr int32_t Written = -1;

    // An address unique to the calling thread.
    static const void* Self()
    {
        static thread_local char marker;
        return &marker;
    }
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
    // The data-set read locks the calling thread holds, of any data set.
    static thread_local int32_t t_readsHeld;
    std::mutex m_mutex;
    std::condition_variable m_wake;
};
