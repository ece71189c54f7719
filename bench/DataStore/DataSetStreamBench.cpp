// Live collection of a data set end to end (stream event, write lock, appends
// to both stores, change events) beside the two raw store appends it wraps;
// and a recorded deletion of a million samples with its recovery.
#include "DataStore/IDataStreamProvider.h"
#include "DataStore/ZDataCache.h"
#include "DataStore/ZDataSet.h"
#include "DataStore/ZDataValue.h"
#include "Foundation/ZApplicationPaths.h"
#include "Foundation/ZEventHandlerHost.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr uint32_t kCapacity = 2000000;

void UseTemporaryStaging()
{
    static QTemporaryDir staging;
    SetExperimentStagingPath(QDir(staging.path()));
}

// A store with every page of its mapping written once.
std::unique_ptr<ZDataCache> WarmStore()
{
    UseTemporaryStaging();
    auto store = std::make_unique<ZDataCache>();
    store->Reserve(kCapacity);
    std::vector<double> block(1000, 1.0);
    while (store->GetCount() + 1000 <= kCapacity)
        store->AppendDoubles(block.data(), block.data() + 1000, 1000, 1, 0);
    store->Clear();
    return store;
}

class Stream : public Zuzer::IDataStreamProvider
{
public:
    void Send(const std::vector<double>& records)
    {
        Zuzer::ZNewDataEventArgs args(records.data(), int32_t(records.size() / 2));
        NewData.Raise(*this, args);
    }
};

class Listener : public ZEventHandlerHost
{
public:
    void OnChanged(ZDataSet&, ZData::ZDataChangedEventArgs& args) { last = args.GetLastIndex(); }
    uint32_t last = 0;
};

// Records (time, value) of one block, times continuing from `next`.
void FillBlock(std::vector<double>& records, double& next)
{
    for (size_t i = 0; i < records.size(); i += 2) {
        records[i] = next;
        records[i + 1] = 1.0;
        next += 0.001;
    }
}

// Reference: the dependent and then the independent store append of one block.
void BM_RawStorePairAppend(benchmark::State& state)
{
    const int records = int(state.range(0));
    auto dependent = WarmStore();
    auto independent = WarmStore();
    std::vector<double> block(size_t(records) * 2);
    double next = 0.0;
    FillBlock(block, next);
    for (auto _ : state) {
        if (dependent->GetCount() + uint32_t(records) > kCapacity) {
            dependent->Clear();
            independent->Clear();
        }
        const double* end = block.data() + block.size();
        dependent->AppendDoubles(block.data() + 1, end, uint32_t(records), 2, 0);
        independent->AppendDoubles(block.data(), end, uint32_t(records), 2, 0);
    }
    state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_RawStorePairAppend)->Arg(20)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_DataSetStreamBlock(benchmark::State& state)
{
    const int records = int(state.range(0));
    ZDataSet dataSet(QUuid::createUuid(), 0, 0xFFF, false, ZDataSet::TimeVariable, WarmStore(), WarmStore(),
                     nullptr);
    Listener listener;
    dataSet.DataSetChanged.AddHandler(MakeDelegate(&listener, &Listener::OnChanged));
    Stream stream;
    dataSet.AttachStream(&stream);
    std::vector<double> block(size_t(records) * 2);
    double next = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        if (dataSet.GetFullDataCount() + uint32_t(records) > kCapacity)
            dataSet.ClearAllData();
        FillBlock(block, next);
        state.ResumeTiming();
        stream.Send(block);
    }
    dataSet.DetachStream();
    state.SetItemsProcessed(state.iterations() * records);
    benchmark::DoNotOptimize(listener.last);
}
BENCHMARK(BM_DataSetStreamBlock)->Arg(20)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_DataSetDeleteAndRecoverMillion(benchmark::State& state)
{
    constexpr uint32_t kCount = 1000000;
    ZDataSet dataSet(QUuid::createUuid(), 0, 0xFFF, false, ZDataSet::TimeVariable, WarmStore(), WarmStore(),
                     nullptr);
    std::vector<double> block(2 * 10000);
    double next = 0.0;
    Stream stream;
    dataSet.AttachStream(&stream);
    while (dataSet.GetFullDataCount() < kCount + 10) {
        FillBlock(block, next);
        stream.Send(block);
    }
    dataSet.DetachStream();
    for (auto _ : state) {
        QUuid id;
        dataSet.DeleteDataRangeAtIndex(id, 5, 5 + kCount - 1, true);
        if (dataSet.RecoverDeletedDataBlock(id) != ZData::DataError::NoError)
            state.SkipWithError("recovery failed");
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_DataSetDeleteAndRecoverMillion)->Unit(benchmark::kMillisecond);

} // namespace
