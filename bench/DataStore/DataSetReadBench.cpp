// Block reads of a data set across segments beside a plain copy of the same
// number of sample values.
#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "Foundation/Settings/ZApplicationPaths.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVector>
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kSegmentSize = 1000000;
constexpr int kSegments = 3;

std::unique_ptr<ZDataCache> FilledStore(double start)
{
    auto store = std::make_unique<ZDataCache>();
    store->Reserve(kSegmentSize);
    std::vector<double> values(kSegmentSize);
    for (uint32_t i = 0; i < kSegmentSize; ++i)
        values[i] = start + i;
    store->AppendDoubles(values.data(), values.data() + values.size(), kSegmentSize, 1, 0);
    return store;
}

struct ThreeSegmentDataSet
{
    ThreeSegmentDataSet()
    {
        SetExperimentStagingPath(QDir(staging.path()));
        dataSet = std::make_unique<ZDataSet>(QUuid::createUuid(), 0, 0xFFF, false, 0, FilledStore(0.0),
                                             FilledStore(0.0), nullptr);
        for (int s = 1; s < kSegments; ++s)
            dataSet->StartNewSegment(FilledStore(double(s) * kSegmentSize),
                                     FilledStore(double(s) * kSegmentSize));
    }
    QTemporaryDir staging;
    std::unique_ptr<ZDataSet> dataSet;
};

void BM_DataSetBlockReadAcrossSegments(benchmark::State& state)
{
    ThreeSegmentDataSet fixture;
    QVector<ZDataValue> values;
    // One untimed read first: both benchmarks measure reads into memory that
    // is already mapped, not the first touch of fresh pages.
    uint32_t warmUp = kSegments * kSegmentSize;
    fixture.dataSet->GetDataAtIndices(0, warmUp, values);
    for (auto _ : state) {
        uint32_t count = kSegments * kSegmentSize;
        fixture.dataSet->GetDataAtIndices(0, count, values);
        benchmark::DoNotOptimize(values.data());
        if (count != kSegments * kSegmentSize)
            state.SkipWithError("short read");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSegments * kSegmentSize);
}
BENCHMARK(BM_DataSetBlockReadAcrossSegments)->Unit(benchmark::kMillisecond);

// The store's own block read of the same number of values from one store: the
// floor under any data-set read.
void BM_SingleStoreBlockRead(benchmark::State& state)
{
    QTemporaryDir staging;
    SetExperimentStagingPath(QDir(staging.path()));
    auto store = std::make_unique<ZDataCache>();
    store->Reserve(kSegments * kSegmentSize);
    std::vector<double> source(kSegments * kSegmentSize, 1.0);
    store->AppendDoubles(source.data(), source.data() + source.size(), uint32_t(source.size()), 1, 0);
    QVector<ZDataValue> values;
    uint32_t warmUp = kSegments * kSegmentSize;
    store->GetValues(0, warmUp, values);
    for (auto _ : state) {
        uint32_t count = kSegments * kSegmentSize;
        store->GetValues(0, count, values);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSegments * kSegmentSize);
}
BENCHMARK(BM_SingleStoreBlockRead)->Unit(benchmark::kMillisecond);

// Reference: one plain copy of the same number of values into a fresh vector.
void BM_PlainArrayCopy(benchmark::State& state)
{
    std::vector<ZDataValue> source(kSegments * kSegmentSize, ZDataValue(1.0));
    QVector<ZDataValue> values(int(source.size()));
    std::memcpy(static_cast<void*>(values.data()), source.data(), source.size() * sizeof(ZDataValue));
    for (auto _ : state) {
        values.resize(int(source.size()));
        std::memcpy(static_cast<void*>(values.data()), source.data(), source.size() * sizeof(ZDataValue));
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSegments * kSegmentSize);
}
BENCHMARK(BM_PlainArrayCopy)->Unit(benchmark::kMillisecond);

} // namespace
