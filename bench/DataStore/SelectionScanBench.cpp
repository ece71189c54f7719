// The two-column selection scan beside a plain loop over two vectors of
// doubles that finds the same runs, and the time from cancelling a running
// scan to the worker going idle.
#include "DataStore/Selections/ISelectionColumnReader.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionSet.h"
#include "DataStore/Selections/ZSelectionThread.h"
#include "Foundation/_ThreadWithMessageQueueQT.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kCount = 10'000'000;
constexpr double kLow = 0.25;
constexpr double kHigh = 0.75;

double FirstColumn(uint32_t i)
{
    return static_cast<double>(i % 100000) / 100000.0;
}

double SecondColumn(uint32_t i)
{
    return static_cast<double>((i / 3) % 100000) / 100000.0;
}

// A column held in memory, read in blocks as a data set is.
class MemoryColumn : public ZData::ISelectionColumnReader
{
public:
    MemoryColumn(const ZDataToken& token, double (*value)(uint32_t)) : m_token(token), m_values(kCount)
    {
        for (uint32_t i = 0; i < kCount; ++i)
            m_values[i] = ZDataValue(value(i));
    }
    uint32_t GetDataCount() const override { return static_cast<uint32_t>(m_values.size()); }
    int GetDataAtIndices(uint32_t first, uint32_t& count, QVector<ZDataValue>& values) const override
    {
        if (first >= m_values.size())
            return 2;
        count = std::min<uint32_t>(count, static_cast<uint32_t>(m_values.size()) - first);
        values.resize(static_cast<int>(count));
        std::copy(m_values.begin() + first, m_values.begin() + first + count, values.begin());
        return 0;
    }
    int ReadDataInto(uint32_t first, uint32_t& count, ZDataValue* destination) const override
    {
        if (first >= m_values.size())
            return 2;
        count = std::min<uint32_t>(count, static_cast<uint32_t>(m_values.size()) - first);
        std::copy_n(m_values.begin() + first, count, destination);
        return 0;
    }
    int GetDataAtIndex(uint32_t index, ZDataValue& value) const override
    {
        if (index >= m_values.size())
            return 2;
        value = m_values[index];
        return 0;
    }
    ZDataToken GetColumnToken() const override { return m_token; }
    int32_t GetSourceType() const override { return 0; }

private:
    ZDataToken m_token;
    std::vector<ZDataValue> m_values;
};

// A manager with a rectangle selection over two in-memory columns, and a
// message queue on the calling thread for the scan results.
struct ScanSetup
{
    ScanSetup()
        : queue(_ThreadWithMessageQueueQT::Create()),
          x(ZDataToken(QUuid::createUuid(), QUuid(), 0, -1), &FirstColumn),
          y(ZDataToken(QUuid::createUuid(), QUuid(), 0, -1), &SecondColumn), scope(QUuid::createUuid())
    {
        queue->AttachToThread(QThread::currentThread());
        manager.AddScope(scope);
        first = manager.FindSelection(manager.CreateSelection(x.GetColumnToken(), scope));
        second = manager.FindSelection(manager.CreateSelection(y.GetColumnToken(), scope));
        first.SetValueRange(ZDataValue(kLow), ZDataValue(kHigh));
        second.SetValueRange(ZDataValue(kLow), ZDataValue(kHigh));
        manager.UpdateOrAddSelection(first, false, false, ZSelectionResult());
        manager.UpdateOrAddSelection(second, false, false, ZSelectionResult());
    }

    ZSelectionThread& Thread() { return *manager.FindSetOfSelection(second.GetID())->GetThread(); }

    void WaitIdle()
    {
        while (!Thread().IsIdle())
            QThread::usleep(50);
    }

    std::unique_ptr<_ThreadWithMessageQueueQT> queue;
    // The columns outlive the manager, whose destruction waits for the scans.
    MemoryColumn x;
    MemoryColumn y;
    ZSelectionManager manager;
    QUuid scope;
    ZSelection first;
    ZSelection second;
};

void BM_SelectionScan(benchmark::State& state)
{
    ScanSetup setup;
    size_t runs = 0;
    for (auto _ : state) {
        setup.manager.QueueSelectionUpdate(setup.first, setup.second, &setup.x, &setup.y);
        setup.WaitIdle();
        runs = setup.Thread().GetRuns().size();
        QCoreApplication::processEvents();
    }
    state.counters["runs"] = static_cast<double>(runs);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCount * 2);
}
BENCHMARK(BM_SelectionScan)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the same runs (split at the same block boundaries) found by
// a plain loop over two vectors of doubles.
void BM_PlainRectangleLoop(benchmark::State& state)
{
    std::vector<double> a(kCount);
    std::vector<double> b(kCount);
    for (uint32_t i = 0; i < kCount; ++i) {
        a[i] = FirstColumn(i);
        b[i] = SecondColumn(i);
    }
    size_t runs = 0;
    for (auto _ : state) {
        std::vector<std::pair<uint32_t, uint32_t>> found;
        bool inRun = false;
        for (uint32_t i = 0; i < kCount; ++i) {
            const bool match = a[i] >= kLow && a[i] <= kHigh && b[i] >= kLow && b[i] <= kHigh;
            if (match && (!inRun || i % ZSelectionThread::BlockSize == 0))
                found.emplace_back(i, i);
            else if (match)
                found.back().second = i;
            inRun = match;
        }
        runs = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["runs"] = static_cast<double>(runs);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCount * 2);
}
BENCHMARK(BM_PlainRectangleLoop)->Unit(benchmark::kMillisecond);

// From a removal in the scanned set (which cancels the scan) to the worker
// waiting idle again.
void BM_SelectionCancelToIdle(benchmark::State& state)
{
    ScanSetup setup;
    const QUuid other = setup.manager.CreateSelection(setup.y.GetColumnToken(), setup.scope);
    for (auto _ : state) {
        setup.manager.QueueSelectionUpdate(setup.first, setup.second, &setup.x, &setup.y);
        QThread::msleep(2); // the scan is under way
        const auto start = std::chrono::steady_clock::now();
        setup.manager.RemoveRunSelections(other);
        setup.WaitIdle();
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
}
BENCHMARK(BM_SelectionCancelToIdle)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
