#include "DataStore/DataSet/ZDataSetLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(DataSetLockTest, AThreadTakesItsOwnLockAgainInEveryWayTheDataSetNeeds)
{
    ZDataSetLock lock;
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
    ASSERT_EQ(writer.wait_for(5s), std::future_status::ready);
    ASSERT_EQ(late.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(written.load());
    EXPECT_TRUE(lateReadSawTheWrite.load());

    std::promise<void> release;
    std::promise<void> holding;
    auto holder = std::async(std::launch::async, [&] {
        ZDataSetLock::WriteGuard guard(lock);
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
    int64_t shared[2] = {0, 0}; // always equal outside the write lock
    std::atomic<int> torn{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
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

} // namespace
