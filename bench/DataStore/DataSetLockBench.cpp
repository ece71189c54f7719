// A data set's lock ends its owner's bias at the first write from another
// thread: a process memory barrier, a look at the owner's reads in progress
// (none here), then the write lock. Timed on the writing thread, each time on
// a fresh lock made by the benchmark's thread, beside the same write on a
// lock whose bias is already gone.
#include "DataStore/DataSet/ZDataSetLock.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Each write is a handover to another thread and back, which costs far more
// than the write: a fixed count keeps the run short.
constexpr int kWrites = 20000;

// A thread that takes and gives back the write lock of the lock it is
// handed, and answers how long that took.
class ForeignWriter
{
public:
    ForeignWriter() : m_thread([this] { Run(); }) {}
    ~ForeignWriter()
    {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    ForeignWriter(const ForeignWriter&) = delete;
    ForeignWriter& operator=(const ForeignWriter&) = delete;

    double Write(ZDataSetLock& lock)
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        m_pending = &lock;
        m_wake.notify_all();
        m_wake.wait(guard, [this] { return m_pending == nullptr; });
        return m_seconds;
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        for (;;) {
            m_wake.wait(guard, [this] { return m_pending != nullptr || m_quit; });
            if (m_quit)
                return;
            ZDataSetLock* lock = m_pending;
            guard.unlock();
            const auto start = std::chrono::steady_clock::now();
            {
                ZDataSetLock::WriteGuard write(*lock);
            }
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            guard.lock();
            m_seconds = elapsed.count();
            m_pending = nullptr;
            m_wake.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    ZDataSetLock* m_pending = nullptr;
    double m_seconds = 0.0;
    bool m_quit = false;
    std::thread m_thread;
};

void BM_DataSetLockRevocation(benchmark::State& state)
{
    ForeignWriter writer;
    for (auto _ : state) {
        auto lock = std::make_unique<ZDataSetLock>();
        {
            ZDataSetLock::ReadGuard read(*lock); // the owner reads under the bias first
        }
        if (!lock->IsBiased()) {
            state.SkipWithError("no process memory barrier: the lock is never biased");
            break;
        }
        state.SetIterationTime(writer.Write(*lock));
    }
}
BENCHMARK(BM_DataSetLockRevocation)->UseManualTime()->Iterations(kWrites)->Unit(benchmark::kMicrosecond);

// Reference: the same write from the same thread once the bias is gone.
void BM_DataSetLockForeignWrite(benchmark::State& state)
{
    ForeignWriter writer;
    ZDataSetLock lock;
    writer.Write(lock);
    for (auto _ : state)
        state.SetIterationTime(writer.Write(lock));
}
BENCHMARK(BM_DataSetLockForeignWrite)->UseManualTime()->Iterations(kWrites)->Unit(benchmark::kMicrosecond);

} // namespace
