// Live collection of a data set end to end (stream event, write lock, appends
// to both stores, change events) beside the two raw store appends it wraps;
// and a recorded deletion of a million samples with its recovery.
#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "fakes/FakeDataStreamProvider.h"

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

// Every block the stores can take, made once: times keep rising. Both
// benchmarks read their blocks from it, so both pay the same memory traffic.
const std::vector<double>& AllRecords()
{
    static std::vector<double> all;
    if (all.empty()) {
        all.resize(size_t(kCapacity) * 2);
        double next = 0.0;
        FillBlock(all, next);
    }
    return all;
}

// Reference: the dependent and then the independent store append of one block.
void BM_RawStorePairAppend(benchmark::State& state)
{
    const int records = int(state.range(0));
    auto dependent = WarmStore();
    auto independent = WarmStore();
    const std::vector<double>& all = AllRecords();
    size_t offset = 0;
    for (auto _ : state) {
        if (offset + size_t(records) * 2 > all.size()) {
            dependent->Clear();
            independent->Clear();
            offset = 0;
        }
        const double* begin = all.data() + offset;
        const double* end = begin + size_t(records) * 2;
        dependent->AppendDoubles(begin + 1, end, uint32_t(records), 2, 0);
        independent->AppendDoubles(begin, end, uint32_t(records), 2, 0);
        offset += size_t(records) * 2;
    }
    state.SetItemsProcessed(state.iterations() * records);
}

void BM_DataSetStreamBlock(benchmark::State& state)
{
    const int records = int(state.range(0));
    ZDataSet dataSet(QUuid::createUuid(), 0, 0xFFF, false, ZDataSet::TimeVariable, WarmStore(), WarmStore(),
                     nullptr);
    Listener listener;
    dataSet.DataSetChanged.AddHandler(MakeDelegate(&listener, &Listener::OnChanged));
    FakeDataStreamProvider stream;
    dataSet.AttachStream(&stream);
    const std::vector<double>& all = AllRecords();
    size_t offset = 0;
    for (auto _ : state) {
        if (offset + size_t(records) * 2 > all.size()) {
            state.PauseTiming();
            dataSet.ClearAllData();
            offset = 0;
            state.ResumeTiming();
        }
        stream.SendRecords(all.data() + offset, records);
        offset += size_t(records) * 2;
    }
    dataSet.DetachStream();
    if (dataSet.GetFullDataCount() != offset / 2)
        state.SkipWithError("blocks were not all appended");
    state.SetItemsProcessed(state.iterations() * records);
    benchmark::DoNotOptimize(listener.last);
}
// Each block size runs the reference and the data set one right after the
// other, so that both meet the same load of the machine.
BENCHMARK(BM_RawStorePairAppend)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DataSetStreamBlock)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawStorePairAppend)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DataSetStreamBlock)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawStorePairAppend)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DataSetStreamBlock)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_DataSetDeleteAndRecoverMillion(benchmark::State& state)
{
    constexpr uint32_t kCount = 1000000;
    ZDataSet dataSet(QUuid::createUuid(), 0, 0xFFF, false, ZDataSet::TimeVariable, WarmStore(), WarmStore(),
                     nullptr);
    std::vector<double> block(2 * 10000);
    double next = 0.0;
    FakeDataStreamProvider stream;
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
