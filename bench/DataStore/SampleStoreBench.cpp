// Sample stores against their physical limits: appends beside push_back and a
// memcpy into a pre-faulted mapping, sorted search beside std::lower_bound, and
// string appends whose cost must grow linearly.
#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Storage/ZStringCache.h"
#include "DataStore/Values/ZStringValue.h"
#include "Foundation/Settings/ZApplicationPaths.h"

#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <sys/mman.h>
#include <vector>

namespace {

// A whole multiple of kBlock: 2,000 blocks of 1,000 records fill a store exactly, with no
// unwritten remainder at its end.
constexpr uint32_t kCapacity = 2000000;
// A 50 ms poll of a 20 kHz sensor.
constexpr int kBlock = 1000;

void UseTemporaryStaging()
{
    // Static, so the folder is created on the first call and lasts until the program exits,
    // outliving the stores of each benchmark here.
    static QTemporaryDir staging;
    SetExperimentStagingPath(QDir(staging.path()));
}

// A store with room for kCapacity records. Warm: every page of its mapping has been
// written once (the state of the memcpy reference); cold: a fresh file, so the
// appends also pay the kernel's first write to each page.
std::unique_ptr<ZDataCache> ReservedStore(bool warm)
{
    UseTemporaryStaging();
    auto store = std::make_unique<ZDataCache>();
    store->Reserve(kCapacity);
    if (warm) {
        std::vector<double> block(kBlock, 1.0);
        // Tests for room before appending: at 1,999,000 records one more block still fits, and at
        // 2,000,000 the loop stops.
        while (store->GetCount() + kBlock <= kCapacity)
            store->AppendDoubles(block.data(), block.data() + kBlock, kBlock, 1, 0);
        // Empties the store so that the timed appends start from record zero, over pages that have
        // already been written.
        store->Clear();
    }
    return store;
}

void BM_VectorPushBack(benchmark::State& state)
{
    // Warm like the store: every page written once.
    std::vector<ZDataValue> values(kCapacity);
    // Clearing a vector keeps its capacity, so push_back never reallocates and writes into memory
    // the constructor has already touched.
    values.clear();
    double x = 0;
    for (auto _ : state) {
        if (values.size() == kCapacity)
            values.clear();
        values.push_back(ZDataValue(x += 1.0));
    }
    benchmark::DoNotOptimize(values.data());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VectorPushBack);

void BM_StoreAppendValue(benchmark::State& state)
{
    // The benchmark argument selects the state: 1 is warm, 0 is cold.
    auto store = ReservedStore(state.range(0) != 0);
    double x = 0;
    for (auto _ : state) {
        // Starts over when full, so any number of iterations fits in the reserved room. Only the
        // first 2,000,000 appends of a cold store meet untouched pages; later ones reuse them.
        if (store->GetCount() == kCapacity)
            store->Clear();
        store->AppendValue(ZDataValue(x += 1.0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreAppendValue)->ArgName("warm")->Arg(1)->Arg(0);

void BM_MemcpyBlockIntoMapping(benchmark::State& state)
{
    const size_t bytes = size_t(kCapacity) * ZDataValue::RecordSize;
    // An anonymous private mapping has no file behind it, so the reference measures memory writes
    // alone.
    auto* mapping =
        static_cast<uchar*>(mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    std::memset(mapping, 0, bytes); // pre-fault every page
    std::vector<uchar> block(size_t(kBlock) * ZDataValue::RecordSize);
    // The block is encoded once, in the record layout of the stores, so the timed loop does
    // nothing but copy bytes.
    for (int i = 0; i < kBlock; ++i)
        ZDataValue::WriteRecord(block.data() + i * ZDataValue::RecordSize, i, 0);
    size_t at = 0;
    for (auto _ : state) {
        // The position advances by whole blocks and the block size divides the mapping, so the
        // copy wraps after exactly 2,000 iterations and never runs past the end.
        if (at + block.size() > bytes)
            at = 0;
        std::memcpy(mapping + at, block.data(), block.size());
        at += block.size();
        // Makes the compiler assume the written memory is read, so it cannot drop the copies as
        // dead stores.
        benchmark::ClobberMemory();
    }
    munmap(mapping, bytes);
    // One iteration handles a block, so it counts as 1,000 items; this makes the rate comparable
    // with the single-value benchmarks.
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.SetBytesProcessed(state.iterations() * int64_t(block.size()));
}
BENCHMARK(BM_MemcpyBlockIntoMapping);

void BM_StoreAppendDoublesBlock(benchmark::State& state)
{
    auto store = ReservedStore(state.range(0) != 0);
    std::vector<double> block(kBlock);
    for (int i = 0; i < kBlock; ++i)
        block[i] = i;
    for (auto _ : state) {
        // Checks for a whole block, not just for a full store, so an append never exceeds the
        // reserved room.
        if (store->GetCount() + kBlock > kCapacity)
            store->Clear();
        store->AppendDoubles(block.data(), block.data() + kBlock, kBlock, 1, 0);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.SetBytesProcessed(state.iterations() * int64_t(kBlock) * ZDataValue::RecordSize);
}
BENCHMARK(BM_StoreAppendDoublesBlock)->ArgName("warm")->Arg(1)->Arg(0);

void BM_StoreAppendValuesBlock(benchmark::State& state)
{
    // Warm only, to be compared with the warm variant of the AppendDoubles benchmark.
    auto store = ReservedStore(true);
    QVector<ZDataValue> block(kBlock);
    for (int i = 0; i < kBlock; ++i)
        block[i] = ZDataValue(double(i));
    for (auto _ : state) {
        if (store->GetCount() + kBlock > kCapacity)
            store->Clear();
        store->AppendValues(block);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.SetBytesProcessed(state.iterations() * int64_t(kBlock) * ZDataValue::RecordSize);
}
BENCHMARK(BM_StoreAppendValuesBlock);

constexpr int kSearchCount = 1000000;

std::vector<double> SearchKeys()
{
    // The fixed seed gives both search benchmarks the same key sequence. The keys span 0 to
    // 10,000, the range of the stored values, and mostly fall between two of them.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> key(0.0, kSearchCount * 0.01);
    // The size must stay a power of two, since the searches wrap their index with a mask of 4095:
    // k = 4096 reads key 0 again. Changing one means changing the other.
    std::vector<double> keys(4096);
    for (double& k : keys)
        k = key(rng);
    return keys;
}

void BM_LowerBound(benchmark::State& state)
{
    std::vector<double> values(kSearchCount);
    for (int i = 0; i < kSearchCount; ++i)
        values[i] = i * 0.01;
    const std::vector<double> keys = SearchKeys();
    size_t k = 0;
    for (auto _ : state) {
        auto it = std::lower_bound(values.begin(), values.end(), keys[k++ & 4095]);
        benchmark::DoNotOptimize(it);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LowerBound);

void BM_StoreFindIndex(benchmark::State& state)
{
    UseTemporaryStaging();
    ZDataCache store;
    // Far below the 0.01 step between neighbouring values.
    store.SetEpsilon(1e-9);
    store.Reserve(kSearchCount);
    // Appended in ascending order, with the same values that BM_LowerBound searches.
    for (int i = 0; i < kSearchCount; ++i)
        store.AppendValue(ZDataValue(i * 0.01));
    const std::vector<double> keys = SearchKeys();
    store.FindIndex(ZDataValue(0.0), false, false); // the sort order is computed once
    size_t k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.FindIndex(ZDataValue(keys[k++ & 4095]), false, false));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreFindIndex);

void BM_StringStoreAppends(benchmark::State& state)
{
    UseTemporaryStaging();
    const ZStringValue text(QStringLiteral("Trial 12"));
    for (auto _ : state) {
        // A new store per iteration, so each one grows from empty, and creating and destroying it
        // is part of the time.
        ZStringCache store;
        for (int64_t i = 0; i < state.range(0); ++i)
            store.AppendStringValue(text);
        benchmark::DoNotOptimize(store.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// The two sizes expose the growth: with linear cost the items per second stay about equal, while
// quadratic cost would make the larger size roughly ten times slower per item.
BENCHMARK(BM_StringStoreAppends)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
