#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class IProcessMemoryBarrier;

// The read-write lock of one data set's samples, recursive as the data set
// needs it: a thread may take the read lock again while it holds it, take the
// read lock while it holds the write lock, and take the write lock again while
// it holds it. (Taking the write lock while holding only the read lock
// deadlocks, as with any read-write lock.) A waiting writer holds back new
// readers, so a stream of reads cannot starve it, but never a thread that
// already holds a data set's read lock: a nested read never waits on a writer
// that waits on it. The uncontended paths are one atomic operation each way
// with no system call; waiting threads sleep on a condition variable.
//
// The lock is biased to its owner, the thread that made it: a data set is
// written on the thread that made it and read there most, while other
// threads only read it. A read on the owner takes no atomic operation at all:
// it raises the owner's read depth, then checks that the bias still holds.
// Writes, the owner's included, and reads on other threads take the lock as
// above. The first write from another thread revokes the bias for good: it
// marks the lock revoked, makes every thread of the process pass a memory
// barrier (so the owner either sees the mark at its next check or shows its
// read in the depth), waits for the owner's reads in progress to end and then
// takes the write lock; from then on the owner reads through the lock as well.
// Where the system has no such barrier the lock is never biased.
//   - While it waits, the revoking writer counts as a waiting writer: new
//     readers on other threads wait behind it, and new reads of the owner
//     take the lock, which the revoker does not hold yet, so the owner's
//     nested reads go through and its outer read can end.
//   - The owner may take the write lock while it holds a biased read (other
//     threads' reads are what the write lock waits for). Do not rely on it:
//     once the bias is gone that deadlocks as above.
//   - A thread is known by the address of a thread-local object, which only a
//     thread that is alive can hold: a thread made after the owner ended may
//     inherit the bias, with no read of the old owner left in progress.
//   - A data set made on a worker thread is biased to that thread; the other
//     threads' reads lock, as they always did.
// Each guard is released on the thread that took it. Thread-safe.
class ZDataSetLock
{
public:
    // Biased to the calling thread where the process memory barrier is available.
    ZDataSetLock();
    // With the barrier to revoke the bias with; it must outlive the lock.
    explicit ZDataSetLock(IProcessMemoryBarrier& barrier);
    ZDataSetLock(const ZDataSetLock&) = delete;
    ZDataSetLock& operator=(const ZDataSetLock&) = delete;

    // How a read was taken, so that its unlock gives back the same.
    enum class ReadHold : uint8_t
    {
        // Inside the thread's own write lock: nothing to give back.
        InsideWrite,
        // One of the readers counted in the lock's state.
        Counted,
        // An owner's read under the bias.
        Biased,
        // An owner's leaf read under the bias, not counted among the
        // thread's reads held.
        BiasedLeaf,
    };

    ReadHold LockForRead() { return TakeRead(true); }
    // LockForRead for a leaf read: one that takes no other lock while it
    // holds this one (a read of the samples' own memory). The owner's biased
    // read then leaves the thread's count of reads held alone: only the
    // thread's own later reads look at the count, and a leaf read makes
    // none. Every read is a few stores less that way, and a read that waits
    // for memory holds its stores until it ends. Given back with UnlockRead.
    ReadHold LockForLeafRead() { return TakeRead(false); }
    void UnlockRead(ReadHold hold)
    {
        if (hold == ReadHold::Biased || hold == ReadHold::BiasedLeaf) {
            if (hold == ReadHold::Biased)
                --t_readsHeld;
            // Orders the read before the revoker's look at the depth.
            m_ownerReads.store(m_ownerReads.load(std::memory_order_relaxed) - 1, std::memory_order_release);
        } else if (hold == ReadHold::Counted) {
            --t_readsHeld;
            if (m_state.fetch_sub(1) == 1 && m_waiting.load() > 0)
                WakeWaiters();
        }
    }
    void LockForWrite()
    {
        const void* self = Self();
        if (m_writer.load(std::memory_order_relaxed) == self) {
            ++m_writeDepth;
            return;
        }
        if (self != m_owner && m_bias.load(std::memory_order_acquire) != Revoked) {
            RevokeBiasAndLockForWrite();
        } else {
            int32_t free = 0;
            if (!m_state.compare_exchange_strong(free, Written, std::memory_order_acquire))
                WaitForWrite();
        }
        m_writer.store(self, std::memory_order_relaxed);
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

    // Whether a writer waits for the lock or for the owner's biased reads
    // (for tests and diagnostics).
    bool HasWaitingWriter() const { return m_writersWaiting.load() > 0; }
    // Whether the owner's reads still go without the lock (for tests and diagnostics).
    bool IsBiased() const { return m_bias.load() == Biased; }

    // Holds the read lock for its lifetime.
    class ReadGuard
    {
    public:
        explicit ReadGuard(ZDataSetLock& lock) : ReadGuard(lock, lock.LockForRead()) {}
        ~ReadGuard() { m_lock.UnlockRead(m_hold); }
        ReadGuard(const ReadGuard&) = delete;
        ReadGuard& operator=(const ReadGuard&) = delete;

    protected:
        ReadGuard(ZDataSetLock& lock, ReadHold hold) : m_lock(lock), m_hold(hold) {}

    private:
        ZDataSetLock& m_lock;
        ReadHold m_hold;
    };

    // Holds the read lock for a leaf read (LockForLeafRead) for its lifetime.
    class LeafReadGuard : public ReadGuard
    {
    public:
        explicit LeafReadGuard(ZDataSetLock& lock) : ReadGuard(lock, lock.LockForLeafRead()) {}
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
    // The bias: held; being revoked (the owner's reads take the lock, a
    // revoker waits for those in progress); gone for good.
    static constexpr uint8_t Biased = 0;
    static constexpr uint8_t Revoking = 1;
    static constexpr uint8_t Revoked = 2;

    // LockForRead, counting an owner's biased read among the thread's reads
    // held or not.
    ReadHold TakeRead(bool countBiased)
    {
        const void* self = Self();
        if (self == m_owner && m_bias.load(std::memory_order_relaxed) == Biased) {
            const int32_t depth = m_ownerReads.load(std::memory_order_relaxed);
            m_ownerReads.store(depth + 1, std::memory_order_relaxed);
            // Keeps the compiler from asking before the depth is stored; the
            // revoker's barrier does the same for the processor.
            std::atomic_signal_fence(std::memory_order_seq_cst);
            if (m_bias.load(std::memory_order_relaxed) == Biased) {
                if (!countBiased)
                    return ReadHold::BiasedLeaf;
                ++t_readsHeld;
                return ReadHold::Biased;
            }
            // Revoked meanwhile: the revoker waits for this depth to fall.
            m_ownerReads.store(depth, std::memory_order_release);
        }
        int32_t state = m_state.load(std::memory_order_relaxed);
        if (state >= 0 && (t_readsHeld > 0 || m_writersWaiting.load(std::memory_order_relaxed) == 0) &&
            m_state.compare_exchange_strong(state, state + 1, std::memory_order_acquire)) {
            ++t_readsHeld;
            return ReadHold::Counted;
        }
        if (state == Written && m_writer.load(std::memory_order_relaxed) == self)
            return ReadHold::InsideWrite;
        WaitForRead();
        ++t_readsHeld;
        return ReadHold::Counted;
    }
    // An address unique to the calling thread among the live threads.
    static const void* Self() { return &t_selfMarker; }
    void WaitForRead();
    void WaitForWrite();
    void WakeWaiters();
    // The first write from a thread other than the owner: ends the bias,
    // waits for the owner's biased reads to end and takes the write lock.
    void RevokeBiasAndLockForWrite();

    // What the owner's biased reads touch, together.
    const void* const m_owner;
    // The owner's biased reads in progress: loaded and stored by the owner
    // only, read by a revoker.
    std::atomic<int32_t> m_ownerReads{0};
    std::atomic<uint8_t> m_bias;

    IProcessMemoryBarrier* const m_barrier;
    std::atomic<int32_t> m_state{0};
    std::atomic<const void*> m_writer{nullptr};
    // Touched only by the thread that holds the write lock.
    int32_t m_writeDepth = 0;
    std::atomic<int32_t> m_waiting{0};
    // Writers asleep until the lock is free, and a revoker waiting for the
    // owner's biased reads.
    std::atomic<int32_t> m_writersWaiting{0};
    // The data-set read locks the calling thread holds, of any data set.
    // Defined in the library, not inline: a thread-local variable copied into
    // every program that includes this header gave the linker a thread-local
    // segment it laid outside the program's mapped pages.
    static thread_local int32_t t_readsHeld;
    static thread_local char t_selfMarker;
    std::mutex m_mutex;
    std::condition_variable m_wake;
};
