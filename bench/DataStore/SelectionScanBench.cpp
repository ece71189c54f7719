// The two-column selection scan over two data sets, read as every scan reads
// them (ZDataSetSelectionColumn), beside a plain loop over two vectors of
// doubles that finds the same runs; and the time from cancelling a running
// scan to the worker going idle.
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Selections/ZDataSetSelectionColumn.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionSet.h"
#include "DataStore/Selections/ZSelectionThread.h"
#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/Storage/ZIntervalCache.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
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

// A run of kCount samples: evenly spaced times and readings value(i) in a
// numeric store of the staging folder.
std::unique_ptr<ZDataSet> Run(double (*value)(uint32_t))
{
    auto times = std::make_unique<ZIntervalCache>(0.001);
    times->AppendValue(ZDataValue(0.0));
    times->SetCount(kCount);
    auto readings = std::make_unique<ZDataCache>();
    readings->Reserve(kCount);
    std::vector<double> block(100000);
    for (uint32_t first = 0; first < kCount; first += uint32_t(block.size())) {
        for (uint32_t i = 0; i < block.size(); ++i)
            block[i] = value(first + i);
        readings->AppendDoubles(block.data(), block.data() + block.size(), uint32_t(block.size()), 1, 0);
    }
    return std::make_unique<ZDataSet>(QUuid::createUuid(), 1, 1, false, ZDataSet::TimeVariable,
                                      std::move(times), std::move(readings), nullptr);
}

ZDataToken NewToken()
{
    return ZDataToken(QUuid::createUuid(), QUuid(), 0, -1);
}

// A manager with a rectangle selection over two runs, and a message queue on
// the calling thread for the scan results.
struct ScanSetup
{
    ScanSetup()
        : queue(_ThreadWithMessageQueueQT::Create()), staging(UseStaging()), xRun(Run(&FirstColumn)),
          yRun(Run(&SecondColumn)), scope(QUuid::createUuid())
    {
        queue->AttachToThread(QThread::currentThread());
        x = std::make_unique<ZDataSetSelectionColumn>(*xRun, NewToken(), 0, manager);
        y = std::make_unique<ZDataSetSelectionColumn>(*yRun, NewToken(), 0, manager);
        manager.AddScope(scope);
        first = manager.FindSelection(manager.CreateSelection(x->GetColumnToken(), scope));
        second = manager.FindSelection(manager.CreateSelection(y->GetColumnToken(), scope));
        first.SetValueRange(ZDataValue(kLow), ZDataValue(kHigh));
        second.SetValueRange(ZDataValue(kLow), ZDataValue(kHigh));
        manager.UpdateOrAddSelection(first, false, false, ZSelectionResult());
        manager.UpdateOrAddSelection(second, false, false, ZSelectionResult());
    }

    static std::unique_ptr<QTemporaryDir> UseStaging()
    {
        auto folder = std::make_unique<QTemporaryDir>();
        SetExperimentStagingPath(QDir(folder->path()));
        return folder;
    }

    ZSelectionThread& Thread() { return *manager.FindSetOfSelection(second.GetID())->GetThread(); }

    void WaitIdle()
    {
        while (!Thread().IsIdle())
            QThread::usleep(50);
    }

    std::unique_ptr<_ThreadWithMessageQueueQT> queue;
    std::unique_ptr<QTemporaryDir> staging;
    // The runs outlive the manager; the columns go first, each abandoning and
    // waiting for the scans that read it.
    std::unique_ptr<ZDataSet> xRun;
    std::unique_ptr<ZDataSet> yRun;
    ZSelectionManager manager;
    std::unique_ptr<ZDataSetSelectionColumn> x;
    std::unique_ptr<ZDataSetSelectionColumn> y;
    QUuid scope;
    ZSelection first;
    ZSelection second;
};

void BM_SelectionScan(benchmark::State& state)
{
    ScanSetup setup;
    size_t runs = 0;
    for (auto _ : state) {
        setup.manager.QueueSelectionUpdate(setup.first, setup.second, setup.x.get(), setup.y.get());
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
    const QUuid other = setup.manager.CreateSelection(setup.y->GetColumnToken(), setup.scope);
    for (auto _ : state) {
        setup.manager.QueueSelectionUpdate(setup.first, setup.second, setup.x.get(), setup.y.get());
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
