// Reads of a live column as a display reads it through a quick calculation
// (square root) under a fixed-length preview, and smoothed over 7 points,
// each beside its reference in the same run: the raw block read of the data
// set, and a hand-written 7-point convolution of the same values.
#include "DataAdapters/ZPreviewFixedLengthAdapter.h"
#include "DataAdapters/ZQuickCalcAdapter.h"
#include "DataAdapters/ZSmoothAdapter.h"
#include "DataBundles/ZDataInput.h"
#include "DataSources/Access/ZDataSetAdapter.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Storage/ZDataCache.h"
#include "Foundation/Numerics/ZSmoothingFilter.h"
#include "Foundation/Settings/ZApplicationPaths.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVector>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kCount = 100000;

// The values stay between 40 and 61.2: a sine of amplitude 10 around 50, plus a step of 0 to 1.2.
// Taking 10 off therefore leaves at least 30 under the square root. The product cannot wrap: 99999
// * 7919 is about 7.9e8, well inside 32 bits.
double Sample(uint32_t i)
{
    return 50.0 + 10.0 * std::sin(i * 0.01) + double((i * 7919u) % 13u) * 0.1;
}

// One builder serves both stores: true gives times 0.01 apart, ending at 999.99, and false gives
// the Sample values that the chain's check computes again.
std::unique_ptr<ZDataCache> Filled(bool times)
{
    auto store = std::make_unique<ZDataCache>();
    store->Reserve(kCount);
    std::vector<double> values(kCount);
    for (uint32_t i = 0; i < kCount; ++i)
        values[i] = times ? i * 0.01 : Sample(i);
    store->AppendDoubles(values.data(), values.data() + values.size(), kCount, 1, 0);
    return store;
}

struct Column
{
    Column()
    {
        // Must come before the Filled calls below, since the stores' files belong in this folder.
        SetExperimentStagingPath(QDir(staging.path()));
        dataSet = std::make_unique<ZDataSet>(QUuid::createUuid(), 1, 1, false, ZDataSet::TimeVariable,
                                             Filled(true), Filled(false), nullptr);
    }
    // Kept above dataSet, so that it is destroyed after it and the files' folder outlasts their
    // user.
    QTemporaryDir staging;
    std::unique_ptr<ZDataSet> dataSet;
};

// The data set's adapter without its tile reads into lanes: a block read
// through the chain reads the whole block first and changes it after, as
// chains over sources without such reads do.
class WholeBlockDataSetAdapter : public ZDataSetAdapter
{
public:
    using ZDataSetAdapter::ZDataSetAdapter;
    // Refuses without touching the count or the two arrays, which sends the read down the
    // whole-block way.
    bool ReadLanes(uint32_t, uint32_t&, double*, uint32_t*, ZData::DataError&) const override
    {
        return false;
    }
};

// Takes whatever offers GetDataAtIndices, here the data set itself or a bundle input, so the raw
// read and the chains are timed by the same loop.
template <class Reader> void ReadAll(benchmark::State& state, const Reader& reader)
{
    QVector<ZDataValue> values;
    // Untimed, so that the vector already has its size when the timed passes start.
    uint32_t warmUp = kCount;
    reader.GetDataAtIndices(0, warmUp, values);
    for (auto _ : state) {
        // Set anew in each pass, because the read writes the number of rows it delivered back into
        // it.
        uint32_t count = kCount;
        reader.GetDataAtIndices(0, count, values);
        benchmark::DoNotOptimize(values.data());
        if (count != kCount)
            state.SkipWithError("short read");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void BM_QuickCalcReference_RawDataSetRead(benchmark::State& state)
{
    Column column;
    ReadAll(state, *column.dataSet);
}
BENCHMARK(BM_QuickCalcReference_RawDataSetRead)->Unit(benchmark::kMicrosecond);

// The floor of every chain read: the bundle input over the data-set adapter.
void BM_QuickCalcReference_InputOverDataSetRead(benchmark::State& state)
{
    Column column;
    ZDataInput input(nullptr);
    input.SetUpstreamAdapter(new ZDataSetAdapter(column.dataSet.get()));
    ReadAll(state, input);
}
BENCHMARK(BM_QuickCalcReference_InputOverDataSetRead)->Unit(benchmark::kMicrosecond);

// Source is the only thing that varies between the two benchmarks built on this, so their
// difference in time comes from how the block is read and not from the arithmetic.
template <class Source> void QuickCalcSqrtUnderFixedLengthPreview(benchmark::State& state)
{
    Column column;
    ZDataInput input(nullptr);
    input.SetUpstreamAdapter(new Source(column.dataSet.get()));
    input.AddUpstreamAdapter(new ZQuickCalcAdapter(ZQuickCalcAdapter::DefaultRank, 3));
    // The -10 takes effect before the root, although this adapter is added after the quick
    // calculation. Sample(5) is about 51.4998, so the check expects sqrt(41.4998), about 6.442.
    input.AddUpstreamAdapter(new ZPreviewFixedLengthAdapter(0xFFFFFFFFu, -10.0));
    ZDataValue check;
    // Checks one row before the timing, so that a chain computing something else, or nothing, is
    // not reported as a valid result.
    if (input.GetDataAtIndex(5, check) != ZData::DataError::NoError ||
        std::fabs(check.GetRawValue() - std::sqrt(Sample(5) - 10.0)) > 1e-12)
        state.SkipWithError("the chain does not compute the root of the shifted value");
    ReadAll(state, input);
}

void BM_QuickCalcSqrtUnderFixedLengthPreview(benchmark::State& state)
{
    QuickCalcSqrtUnderFixedLengthPreview<ZDataSetAdapter>(state);
}
BENCHMARK(BM_QuickCalcSqrtUnderFixedLengthPreview)->Unit(benchmark::kMicrosecond);

// Set beside the benchmark above, this shows what reading in tiles through lanes is worth for the
// same chain.
void BM_QuickCalcSqrtUnderFixedLengthPreview_WholeBlockFirst(benchmark::State& state)
{
    QuickCalcSqrtUnderFixedLengthPreview<WholeBlockDataSetAdapter>(state);
}
BENCHMARK(BM_QuickCalcSqrtUnderFixedLengthPreview_WholeBlockFirst)->Unit(benchmark::kMicrosecond);

void BM_SmoothReference_HandConvolution7(benchmark::State& state)
{
    Column column;
    QVector<ZDataValue> read;
    uint32_t count = kCount;
    // The samples come from the data set and are unpacked into plain doubles before the timing, so
    // the loop below measures arithmetic alone.
    column.dataSet->GetDataAtIndices(0, count, read);
    std::vector<double> samples(kCount);
    for (uint32_t i = 0; i < kCount; ++i)
        samples[i] = read[int(i)].GetRawValue();
    ZSmoothingFilter filter;
    filter.SetLengthAndMode(7, 1);
    const double* weights = filter.GetCoefficients(3, 3);
    // Local copies let the compiler keep the weights in registers. Read through the pointer, they
    // might have to be loaded again after each write to out.
    const double w0 = weights[0], w1 = weights[1], w2 = weights[2], w3 = weights[3], w4 = weights[4],
                 w5 = weights[5], w6 = weights[6];
    std::vector<double> out(kCount);
    for (auto _ : state) {
        const double* x = samples.data();
        // The window spans i - 3 to i + 3, so i runs from 3 to 99996 and the last window ends at
        // row 99999. The three rows at each end have no full window and stay 0 in out.
        for (uint32_t i = 3; i + 3 < kCount; ++i) {
            const double* p = x + i - 3;
            out[i] = w0 * p[0] + w1 * p[1] + w2 * p[2] + w3 * p[3] + w4 * p[4] + w5 * p[5] + w6 * p[6];
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_SmoothReference_HandConvolution7)->Unit(benchmark::kMicrosecond);

template <class Source> void SmoothedRead7(benchmark::State& state)
{
    Column column;
    ZDataInput input(nullptr);
    input.SetUpstreamAdapter(new Source(column.dataSet.get()));
    // The 7 matches the length given to the filter in the hand convolution, so change both
    // together. Unlike that loop, this read must deliver the end rows too, or ReadAll reports it
    // as short.
    input.AddUpstreamAdapter(new ZSmoothAdapter(49, 7));
    ReadAll(state, input);
}

void BM_SmoothedRead7(benchmark::State& state)
{
    SmoothedRead7<ZDataSetAdapter>(state);
}
BENCHMARK(BM_SmoothedRead7)->Unit(benchmark::kMicrosecond);

// The same smoothing with the lane reads refused, so the whole block is read first and smoothed
// afterwards.
void BM_SmoothedRead7_WholeBlockFirst(benchmark::State& state)
{
    SmoothedRead7<WholeBlockDataSetAdapter>(state);
}
BENCHMARK(BM_SmoothedRead7_WholeBlockFirst)->Unit(benchmark::kMicrosecond);

} // namespace
