// Block reads of a sample store into caller memory beside a plain memcpy of the
// same bytes, and beside the vector-returning block read they replace.
#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Storage/ZIntervalCache.h"
#include "Foundation/Settings/ZApplicationPaths.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVector>
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The benchmarks here read this many records per iteration, so their item rates can be compared
// directly.
constexpr uint32_t kValues = 1000000;
constexpr size_t kBytes = size_t(kValues) * ZDataValue::RecordSize;

// A store of kValues real values; offset 0 unless given.
std::unique_ptr<ZDataCache> FilledStore(double offset)
{
    // Static, so the folder outlives the stores handed to callers; later calls reuse it.
    static QTemporaryDir staging;
    SetExperimentStagingPath(QDir(staging.path()));
    auto store = std::make_unique<ZDataCache>();
    store->Reserve(kValues);
    std::vector<double> values(kValues);
    for (uint32_t i = 0; i < kValues; ++i)
        values[i] = 0.001 * i;
    store->AppendDoubles(values.data(), values.data() + values.size(), kValues, 1, 0);
    store->SetOffset(offset);
    return store;
}

// The destination is written once before timing, like the store's mapping.
std::vector<ZDataValue> WarmDestination()
{
    // Filling the vector touches its pages, so the first timed read does not pay for page faults.
    return std::vector<ZDataValue>(kValues, ZDataValue(1.0));
}

void BM_MemcpyOfTheSameBytes(benchmark::State& state)
{
    // Encoded with WriteRecord from the same 0.001 steps as FilledStore, so the reference copies
    // the same samples.
    std::vector<uchar> source(kBytes);
    for (uint32_t i = 0; i < kValues; ++i)
        ZDataValue::WriteRecord(source.data() + size_t(i) * ZDataValue::RecordSize, 0.001 * i, 0);
    std::vector<ZDataValue> destination = WarmDestination();
    for (auto _ : state) {
        // The cast to void pointer tells the compiler that overwriting class objects bytewise is
        // intended. It relies on a ZDataValue taking at least RecordSize bytes, or kBytes would
        // overrun the destination.
        std::memcpy(static_cast<void*>(destination.data()), source.data(), kBytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
    state.SetBytesProcessed(state.iterations() * int64_t(kBytes));
}
BENCHMARK(BM_MemcpyOfTheSameBytes)->Unit(benchmark::kMicrosecond);

void BM_StoreReadValuesInto(benchmark::State& state)
{
    // The arguments 0 and 1 become offsets 0.0 and 1.0, so reads with and without an offset are
    // reported side by side.
    auto store = FilledStore(double(state.range(0)));
    std::vector<ZDataValue> destination = WarmDestination();
    for (auto _ : state) {
        // Set afresh in each iteration, so a call that changed it could not shorten the next read.
        uint32_t count = kValues;
        store->ReadValuesInto(0, count, destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
    state.SetBytesProcessed(state.iterations() * int64_t(kBytes));
}
BENCHMARK(BM_StoreReadValuesInto)->ArgName("offset")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_StoreGetValues(benchmark::State& state)
{
    auto store = FilledStore(0.0);
    for (auto _ : state) {
        uint32_t count = kValues;
        // Starts empty in each iteration, so the time includes allocating the result, which
        // ReadValuesInto avoids by filling memory the caller keeps.
        QVector<ZDataValue> values;
        store->GetValues(0, count, values);
        benchmark::DoNotOptimize(values.constData());
    }
    state.SetItemsProcessed(state.iterations() * kValues);
    state.SetBytesProcessed(state.iterations() * int64_t(kBytes));
}
BENCHMARK(BM_StoreGetValues)->Unit(benchmark::kMicrosecond);

void BM_IntervalReadValuesInto(benchmark::State& state)
{
    ZIntervalCache store(0.001);
    // Only the start time is appended; SetCount then extends the series to a million samples at
    // 0.001 spacing, without appending the rest one by one.
    store.AppendValue(ZDataValue(0.0));
    store.SetCount(kValues);
    std::vector<ZDataValue> destination = WarmDestination();
    for (auto _ : state) {
        uint32_t count = kValues;
        store.ReadValuesInto(0, count, destination.data());
        benchmark::ClobberMemory();
    }
    // Only an item rate is reported, to be set beside the item rates of the sample store reads.
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_IntervalReadValuesInto)->Unit(benchmark::kMicrosecond);

} // namespace
