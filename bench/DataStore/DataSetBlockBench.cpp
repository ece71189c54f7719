// Packing a data set's samples into a transport block and writing a block
// back, beside the plain reference: reading the same values into vectors and
// copying them into one byte array, and appending the vectors.
#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "Foundation/Settings/ZApplicationPaths.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <QVector>
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Samples in the run; blocks of the default transport size and of the whole run.
constexpr uint32_t kSamples = 100000;

// Value i is scale * i, so a scale of 0.001 gives 0, 0.001, 0.002 and so on up to 99.999 for a
// full run. A count of 0 gives a store without values.
std::unique_ptr<ZDataCache> Store(double scale, uint32_t count)
{
    auto store = std::make_unique<ZDataCache>();
    // An empty store still reserves a whole run, so the room for the later block write is asked
    // for while the clock is stopped.
    store->Reserve(count == 0 ? kSamples : count);
    std::vector<double> values(count);
    for (uint32_t i = 0; i < count; ++i)
        values[i] = scale * i;
    if (count != 0)
        store->AppendDoubles(values.data(), values.data() + values.size(), count, 1, 0);
    return store;
}

// Sample i pairs 0.001 * i with 2.5 * i: sample 1000 holds 1.0 and 2500. A Staging must already
// exist, because the stores are created here.
std::unique_ptr<ZDataSet> Run(uint32_t count)
{
    return std::make_unique<ZDataSet>(QUuid::createUuid(), 1, 1, false, ZDataSet::TimeVariable,
                                      Store(0.001, count), Store(2.5, count), nullptr);
}

// Declared first in each benchmark, so it is destroyed last: locals go in reverse order, and the
// folder outlives the data sets made after it.
struct Staging
{
    // The folder member is constructed before this body runs, so its path is ready.
    Staging() { SetExperimentStagingPath(QDir(folder.path())); }
    QTemporaryDir folder;
};

void BM_DataSetSerializeBlock(benchmark::State& state)
{
    Staging staging;
    std::unique_ptr<ZDataSet> run = Run(kSamples);
    const uint32_t samples = uint32_t(state.range(0));
    QByteArray block;
    for (auto _ : state) {
        if (run->SerializeBlock(0, samples, true, block) != ZData::DataError::NoError)
            state.SkipWithError("packing failed");
        benchmark::DoNotOptimize(block.data());
    }
    // One item is a sample, meaning a time and its value together: 10 iterations of 512 samples
    // count as 5120 items.
    state.SetItemsProcessed(int64_t(state.iterations()) * samples);
}
BENCHMARK(BM_DataSetSerializeBlock)->Arg(512)->Arg(kSamples)->Unit(benchmark::kMicrosecond);

void BM_ReadValuesAndCopyIntoBytes(benchmark::State& state)
{
    Staging staging;
    std::unique_ptr<ZDataSet> run = Run(kSamples);
    const uint32_t samples = uint32_t(state.range(0));
    QVector<ZDataValue> times, values;
    QByteArray bytes;
    for (auto _ : state) {
        // The reads take count by reference and may change it, so it is set again before each one.
        uint32_t count = samples;
        run->GetIndependentAtIndices(0, count, times);
        count = samples;
        run->GetDataAtIndices(0, count, values);
        // Room for both columns: 512 samples make 1024 values.
        bytes.resize(int(sizeof(ZDataValue)) * (times.size() + values.size()));
        std::memcpy(bytes.data(), times.constData(), sizeof(ZDataValue) * size_t(times.size()));
        // The values start right behind the last time, so the array holds two whole columns, not
        // interleaved pairs.
        std::memcpy(bytes.data() + sizeof(ZDataValue) * size_t(times.size()), values.constData(),
                    sizeof(ZDataValue) * size_t(values.size()));
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * samples);
}
BENCHMARK(BM_ReadValuesAndCopyIntoBytes)->Arg(512)->Arg(kSamples)->Unit(benchmark::kMicrosecond);

void BM_DataSetReadSerializedBlock(benchmark::State& state)
{
    Staging staging;
    QByteArray block;
    // Packed once, outside the loop. The source run is a temporary that is gone after this
    // statement; only its bytes remain.
    Run(kSamples)->SerializeBlock(0, kSamples, true, block);
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass needs a new empty target, since the previous one already holds the block.
        std::unique_ptr<ZDataSet> target = Run(0);
        state.ResumeTiming();
        if (target->ReadSerializedBlock(block.constData(), block.size(), true, 0) !=
            ZData::DataError::NoError)
            state.SkipWithError("writing failed");
        state.PauseTiming();
        // Without this reset the target would be destroyed at the end of the loop body with the
        // clock running.
        target.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSamples);
}
BENCHMARK(BM_DataSetReadSerializedBlock)->Unit(benchmark::kMicrosecond);

void BM_AppendValueVectors(benchmark::State& state)
{
    Staging staging;
    std::unique_ptr<ZDataSet> source = Run(kSamples);
    QVector<ZDataValue> times, values;
    uint32_t count = kSamples;
    source->GetIndependentAtIndices(0, count, times);
    count = kSamples;
    // Both vectors are filled before the loop, so reading them is not part of the measured append.
    source->GetDataAtIndices(0, count, values);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ZDataSet> target = Run(0);
        state.ResumeTiming();
        if (target->AppendBlock(times, values, false) != ZData::DataError::NoError)
            state.SkipWithError("append failed");
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSamples);
}
BENCHMARK(BM_AppendValueVectors)->Unit(benchmark::kMicrosecond);

} // namespace
