// One sample at a time through a data set, beside the plainest work that does
// the same: appending one sample (beside appending its two values to the two
// stores), reading one value at a random index of three segments (beside the
// same index into one array) and finding the index of a time in a time column
// of three segments (beside std::lower_bound over the same times).
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/DataSet/ZDataSetReadView.h"
#include "DataStore/Storage/ZDataCache.h"
#include "Foundation/Settings/ZApplicationPaths.h"

#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kAppendCapacity = 1000000;
constexpr uint32_t kSegmentSize = 1000000;
constexpr int kSegments = 3;
constexpr uint32_t kSamples = kSegmentSize * kSegments;
// Times rise by uneven steps, so a search cannot compute the index.
constexpr double kTimeStep = 0.001;

void UseTemporaryStaging()
{
    static QTemporaryDir staging;
    SetExperimentStagingPath(QDir(staging.path()));
}

double TimeAt(uint32_t i)
{
    return i * kTimeStep + (i % 7) * 1e-5;
}

// A store of count values from value(first) on, every page of its file written.
template <class Value> std::unique_ptr<ZDataCache> Filled(uint32_t first, uint32_t count, Value value)
{
    auto store = std::make_unique<ZDataCache>();
    store->SetEpsilon(1e-9);
    store->Reserve(count);
    std::vector<double> values(count);
    for (uint32_t i = 0; i < count; ++i)
        values[i] = value(first + i);
    store->AppendDoubles(values.data(), values.data() + count, count, 1, 0);
    return store;
}

// A time column of three segments of a million samples each.
std::unique_ptr<ZDataSet> ThreeSegments()
{
    UseTemporaryStaging();
    auto time = [](uint32_t i) { return TimeAt(i); };
    auto reading = [](uint32_t i) { return double(i % 1000); };
    auto dataSet =
        std::make_unique<ZDataSet>(QUuid::createUuid(), 1, 1, false, ZDataSet::TimeVariable,
                                   Filled(0, kSegmentSize, time), Filled(0, kSegmentSize, reading), nullptr);
    for (int s = 1; s < kSegments; ++s)
        dataSet->StartNewSegment(Filled(s * kSegmentSize, kSegmentSize, reading),
                                 Filled(s * kSegmentSize, kSegmentSize, time));
    return dataSet;
}

std::vector<uint32_t> RandomIndexes()
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<uint32_t> index(0, kSamples - 1);
    std::vector<uint32_t> indexes(4096);
    for (uint32_t& i : indexes)
        i = index(rng);
    return indexes;
}

// An empty store whose file already has room for kAppendCapacity values.
std::unique_ptr<ZDataCache> WarmEmptyStore()
{
    UseTemporaryStaging();
    std::unique_ptr<ZDataCache> store = Filled(0, kAppendCapacity, [](uint32_t) { return 1.0; });
    store->Clear();
    return store;
}

void BM_DataSetAppendSample(benchmark::State& state)
{
    auto make = [] {
        return std::make_unique<ZDataSet>(QUuid::createUuid(), 1, 1, false, ZDataSet::TimeVariable,
                                          WarmEmptyStore(), WarmEmptyStore(), nullptr);
    };
    std::unique_ptr<ZDataSet> dataSet = make();
    uint32_t i = 0;
    for (auto _ : state) {
        if (i == kAppendCapacity) {
            state.PauseTiming();
            dataSet = make();
            i = 0;
            state.ResumeTiming();
        }
        if (dataSet->AppendData(ZDataValue(i * kTimeStep), ZDataValue(1.0)) != ZData::DataError::NoError)
            state.SkipWithError("append failed");
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DataSetAppendSample);

// Reference: the same two values appended to the two stores.
void BM_StorePairAppendSample(benchmark::State& state)
{
    std::unique_ptr<ZDataCache> times = WarmEmptyStore();
    std::unique_ptr<ZDataCache> values = WarmEmptyStore();
    uint32_t i = 0;
    for (auto _ : state) {
        if (i == kAppendCapacity) {
            times->Clear();
            values->Clear();
            i = 0;
        }
        values->AppendValue(ZDataValue(1.0));
        times->AppendValue(ZDataValue(i * kTimeStep));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StorePairAppendSample);

void BM_DataSetRandomIndexRead(benchmark::State& state)
{
    std::unique_ptr<ZDataSet> dataSet = ThreeSegments();
    const std::vector<uint32_t> indexes = RandomIndexes();
    size_t k = 0;
    ZDataValue value;
    for (auto _ : state) {
        dataSet->GetDataAtIndex(indexes[k++ & 4095], value);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DataSetRandomIndexRead);

// The same reads through a read view, as a reader of many single samples
// makes them: one view (one lock) for each pass over the 4096 indexes.
void BM_DataSetViewRandomIndexRead(benchmark::State& state)
{
    std::unique_ptr<ZDataSet> dataSet = ThreeSegments();
    const std::vector<uint32_t> indexes = RandomIndexes();
    ZDataValue value;
    while (state.KeepRunningBatch(4096)) {
        ZDataSetReadView view(*dataSet);
        for (uint32_t index : indexes) {
            view.GetValue(index, value);
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DataSetViewRandomIndexRead);

// Reference: the same indexes into one array of as many values.
void BM_ArrayRandomIndexRead(benchmark::State& state)
{
    std::vector<ZDataValue> values(kSamples);
    for (uint32_t i = 0; i < kSamples; ++i)
        values[i] = ZDataValue(double(i % 1000));
    const std::vector<uint32_t> indexes = RandomIndexes();
    size_t k = 0;
    for (auto _ : state) {
        ZDataValue value = values[indexes[k++ & 4095]];
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ArrayRandomIndexRead);

std::vector<double> RandomTimes()
{
    std::mt19937 rng(13);
    std::uniform_real_distribution<double> time(0.0, TimeAt(kSamples - 1));
    std::vector<double> times(4096);
    for (double& t : times)
        t = time(rng);
    return times;
}

void BM_DataSetFindIndexOfValue(benchmark::State& state)
{
    std::unique_ptr<ZDataSet> dataSet = ThreeSegments();
    const std::vector<double> times = RandomTimes();
    size_t k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(dataSet->FindIndexOfValue(ZDataValue(times[k++ & 4095])));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DataSetFindIndexOfValue);

// Reference: the last time at or before each of the same times, by
// std::lower_bound over one array of the same times.
void BM_LowerBoundOfTime(benchmark::State& state)
{
    std::vector<double> column(kSamples);
    for (uint32_t i = 0; i < kSamples; ++i)
        column[i] = TimeAt(i);
    const std::vector<double> times = RandomTimes();
    size_t k = 0;
    for (auto _ : state) {
        const double t = times[k++ & 4095];
        auto it = std::upper_bound(column.begin(), column.end(), t);
        benchmark::DoNotOptimize(it);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LowerBoundOfTime);

} // namespace
