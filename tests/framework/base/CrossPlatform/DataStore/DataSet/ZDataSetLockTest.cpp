/*
 * Drives a read/write lock from several threads and checks who gets in and who has to wait. The
 * tests hold one side of the lock, start the other side with std::async, and read a wait that
 * times out as "blocked" and one that ends within five seconds as "let in". Where a timeout must
 * mean blocked and not merely late to start, a test first polls until a writer is queued or waits
 * on a promise set under the lock. Futures are declared outside the scope of the guard that blocks
 * them, because the future of std::async waits for its task when destroyed.
 */
#include "DataStore/DataSet/ZDataSetLock.h"
#include "fakes/FakeProcessMemoryBarrier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Polls until a writer is queued on the lock, for at most five seconds, so a writer that never
// arrives gives a failed test instead of an endless loop. The last line asks again, so a writer
// that comes just as the time runs out still counts.
bool WaitForWaitingWriter(const ZDataSetLock& lock)
{
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!lock.HasWaitingWriter() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    return lock.HasWaitingWriter();
}

TEST(DataSetLockTest, AThreadTakesItsOwnLockAgainInEveryWayTheDataSetNeeds)
{
    ZDataSetLock lock;
    // The nesting runs on a second thread so that a lock waiting on itself shows as a timed-out
    // wait with a message. That thread is also not the one that made the lock.
    auto nested = std::async(std::launch::async, [&] {
        {
            ZDataSetLock::ReadGuard outer(lock);
            ZDataSetLock::ReadGuard inner(lock);
        }
        {
            ZDataSetLock::WriteGuard outer(lock);
            ZDataSetLock::WriteGuard inner(lock);
            ZDataSetLock::ReadGuard readInsideWrite(lock);
        }
        return true;
    });
    ASSERT_EQ(nested.wait_for(5s), std::future_status::ready) << "a nested lock waited on itself";
    // Everything was given back: another thread can write.
    auto writer = std::async(std::launch::async, [&] { ZDataSetLock::WriteGuard guard(lock); });
    EXPECT_EQ(writer.wait_for(5s), std::future_status::ready);
}

TEST(DataSetLockTest, AWriterWaitsForTheReadersAndReadersWaitForTheWriter)
{
    ZDataSetLock lock;
    std::atomic<bool> written{false};
    std::atomic<bool> lateReadSawTheWrite{false};
    // Both futures outlive the block below. Destroyed inside it, they would wait for tasks that
    // cannot go on until the outer read ends, also when an ASSERT returns early.
    std::future<void> writer;
    std::future<void> late;
    {
        ZDataSetLock::ReadGuard reading(lock);
        writer = std::async(std::launch::async, [&] {
            ZDataSetLock::WriteGuard guard(lock);
            written = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!lock.HasWaitingWriter() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(lock.HasWaitingWriter());
        EXPECT_EQ(writer.wait_for(20ms), std::future_status::timeout);
        // A waiting writer does not hold back a nested read of the reader,
        ZDataSetLock::ReadGuard again(lock);
        EXPECT_FALSE(written.load());
        // but a new reader waits behind it, so reads cannot starve it.
        late = std::async(std::launch::async, [&] {
            ZDataSetLock::ReadGuard guard(lock);
            lateReadSawTheWrite = written.load();
        });
        EXPECT_EQ(late.wait_for(50ms), std::future_status::timeout);
    }
    // The closing brace gave back both reads of this thread, so the queued writer goes first and
    // the late reader after it, which is why that reader must have seen the write.
    ASSERT_EQ(writer.wait_for(5s), std::future_status::ready);
    ASSERT_EQ(late.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(written.load());
    EXPECT_TRUE(lateReadSawTheWrite.load());

    std::promise<void> release;
    std::promise<void> holding;
    auto holder = std::async(std::launch::async, [&] {
        ZDataSetLock::WriteGuard guard(lock);
        // Set while the write lock is held, so the reader started after this signal is sure to
        // meet a writer inside, not one still on its way.
        holding.set_value();
        release.get_future().wait();
    });
    holding.get_future().wait();
    auto reader = std::async(std::launch::async, [&] { ZDataSetLock::ReadGuard guard(lock); });
    EXPECT_EQ(reader.wait_for(50ms), std::future_status::timeout);
    release.set_value();
    EXPECT_EQ(reader.wait_for(5s), std::future_status::ready);
    holder.get();
}

TEST(DataSetLockTest, WritersExcludeEachOtherAndReadersUnderLoad)
{
    ZDataSetLock lock;
    // Plain integers on purpose: with no atomics here, only the lock keeps the two increments
    // together and keeps updates from being lost.
    int64_t shared[2] = {0, 0}; // always equal outside the write lock
    std::atomic<int> torn{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                // Every fourth turn writes, shifted by the thread's number so that threads at the
                // same turn do not all write at once. Each thread writes 20000 / 4 = 5000 times,
                // and four threads give the 20000 expected below.
                if ((i + t) % 4 == 0) {
                    ZDataSetLock::WriteGuard guard(lock);
                    ++shared[0];
                    ++shared[1];
                } else {
                    ZDataSetLock::ReadGuard guard(lock);
                    if (shared[0] != shared[1])
                        ++torn;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(shared[0], 20000);
    EXPECT_EQ(shared[1], 20000);
}

// The lock is made on the test's thread, its owner: the owner's first read
// (a full read or a leaf read) goes without the lock, and the first write
// from another thread must wait for it to end.
class DataSetLockBiasedReadTest : public ::testing::TestWithParam<bool>
{
};

TEST_P(DataSetLockBiasedReadTest, AForeignWriterWaitsForTheOwnersBiasedReadThenEndsTheBiasOnce)
{
    const bool leaf = GetParam();
    if (!ZProcessMemoryBarrier::Instance().IsAvailable())
        GTEST_SKIP() << "no process memory barrier on this system";
    // Declared before the lock and so destroyed after it. It also counts its runs, which the last
    // check reads.
    FakeProcessMemoryBarrier barrier(true);
    ZDataSetLock lock(barrier);
    ASSERT_TRUE(lock.IsBiased());
    int64_t shared[2] = {1, 1}; // always equal outside the write lock
    std::vector<std::future<void>> writers;
    {
        // One of the two pointers is filled, depending on the parameter. The read lasts until the
        // block ends, before the futures in the outer scope are waited for.
        std::unique_ptr<ZDataSetLock::ReadGuard> full;
        std::unique_ptr<ZDataSetLock::LeafReadGuard> leafRead;
        if (leaf)
            leafRead = std::make_unique<ZDataSetLock::LeafReadGuard>(lock);
        else
            full = std::make_unique<ZDataSetLock::ReadGuard>(lock);
        for (int w = 0; w < 2; ++w) {
            writers.push_back(std::async(std::launch::async, [&] {
                ZDataSetLock::WriteGuard guard(lock);
                ++shared[0];
                // Widens the gap between the two increments, so two writers inside together would
                // be likelier to spoil the totals.
                std::this_thread::sleep_for(1ms);
                ++shared[1];
            }));
        }
        ASSERT_TRUE(WaitForWaitingWriter(lock));
        EXPECT_EQ(writers[0].wait_for(30ms), std::future_status::timeout);
        // No further waiting is needed: the second writer has had the same 30 ms as the first.
        EXPECT_EQ(writers[1].wait_for(0ms), std::future_status::timeout);
        EXPECT_EQ(shared[0], 1);
        EXPECT_EQ(shared[1], 1);
    }
    for (std::future<void>& writer : writers)
        ASSERT_EQ(writer.wait_for(5s), std::future_status::ready);
    // Both start at 1 and two writers add one each.
    EXPECT_EQ(shared[0], 3);
    EXPECT_EQ(shared[1], 3);
    EXPECT_FALSE(lock.IsBiased());
    EXPECT_EQ(barrier.runs.load(), 1) << "two writers came; the bias is revoked once";
}

INSTANTIATE_TEST_SUITE_P(Reads, DataSetLockBiasedReadTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "LeafRead" : "FullRead";
                         });

// Leaf reads leave the thread's count of reads held as it was: afterwards
// the thread, holding no read, lets a waiting writer of another lock go first.
TEST(DataSetLockTest, LeafReadsLeaveTheThreadsCountOfReadsHeldAsItWas)
{
    if (!ZProcessMemoryBarrier::Instance().IsAvailable())
        GTEST_SKIP() << "no process memory barrier on this system";
    FakeProcessMemoryBarrier barrier(true);
    ZDataSetLock owned(barrier);
    // Repeated so that a count left off by one on each leaf read would add up. A thread that seems
    // to hold a read is let past a waiting writer as if nested, and the read at the end would show
    // it.
    for (int i = 0; i < 3; ++i)
        ZDataSetLock::LeafReadGuard leafRead(owned);
    ASSERT_TRUE(owned.IsBiased());

    // Never biased, so that this thread's read of it is counted.
    FakeProcessMemoryBarrier noBarrier(false);
    ZDataSetLock other(noBarrier);
    std::atomic<bool> written{false};
    std::promise<void> holding;
    std::promise<void> release;
    auto reader = std::async(std::launch::async, [&] {
        ZDataSetLock::ReadGuard guard(other);
        holding.set_value();
        release.get_future().wait();
    });
    holding.get_future().wait();
    auto writer = std::async(std::launch::async, [&] {
        ZDataSetLock::WriteGuard guard(other);
        written = true;
    });
    ASSERT_TRUE(WaitForWaitingWriter(other));
    // Another thread has to end the first read, because this one is about to block behind the
    // waiting writer.
    auto releaser = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(50ms);
        release.set_value();
    });
    {
        // The scope ends this read before the writer is joined. Had the read gone ahead of the
        // writer, the writer would still be waiting for it.
        ZDataSetLock::ReadGuard mine(other);
        EXPECT_TRUE(written.load()) << "the read went ahead of the waiting writer: the count is off";
    }
    releaser.get();
    reader.get();
    writer.get();
}

} // namespace
