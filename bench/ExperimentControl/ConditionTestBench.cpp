// A start or stop condition testing blocks of 10^4 new samples. The test
// itself (the sample filter for flags, NaN, empty and imaginary values, and
// the rising-edge comparison within DBL_EPSILON) runs over a block of the
// column's values beside a plain loop over the same values that only looks
// for the first crossing; the condition must stay within three times it.
// The whole way of a block (the column's change down the chain, the one
// range read into the adapter's buffer, the test) is measured too. No block
// crosses the threshold, so every sample is looked at (the worst case); all
// of it must stay far below the hardware manager's 50 ms poll.
#include "ExperimentControl/ConditionTesterAdapter.h"
#include "ExperimentControl/ExperimentControlCodes.h"
#include "ExperimentControl/ZStartStopCondition.h"
#include "fakes/FakeDataBundle.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int BlockSize = 10000;
constexpr double Threshold = 1.0e6;

// Real values rising to just below the threshold, never reaching it.
std::vector<ZDataValue> Block()
{
    std::vector<ZDataValue> values;
    for (int i = 0; i < BlockSize; ++i)
        values.emplace_back(Threshold * i / (BlockSize + 1.0));
    return values;
}

// A rising-edge condition at the threshold, armed (without a repository it
// builds its tester but no bundle).
std::unique_ptr<ZStartStopCondition> ArmedCondition()
{
    auto condition = std::make_unique<ZStartStopCondition>();
    condition->SetBehavior(Conditions::ConditionBehavior::PositiveEdge);
    condition->SetThreshold(ZPhysicalQuantity(Threshold, 256));
    condition->SetActive(true);
    condition->Arm();
    return condition;
}

void ConditionTestsABlock(benchmark::State& state)
{
    const std::vector<ZDataValue> values = Block();
    std::unique_ptr<ZStartStopCondition> condition = ArmedCondition();
    for (auto _ : state) {
        const int passing = condition->FindFirstPassing(values.data(), BlockSize);
        benchmark::DoNotOptimize(passing);
    }
    if (condition->FindFirstPassing(values.data(), BlockSize) != -1)
        state.SkipWithError("the block crossed the threshold");
    state.SetItemsProcessed(state.iterations() * BlockSize);
}
BENCHMARK(ConditionTestsABlock);

void PlainFirstCrossingLoop(benchmark::State& state)
{
    const std::vector<ZDataValue> values = Block();
    double previous = 0.0;
    bool primed = false;
    for (auto _ : state) {
        int crossing = -1;
        for (int i = 0; i < BlockSize; ++i) {
            const double value = values[i].GetRawValue();
            if (primed && previous <= Threshold && Threshold <= value) {
                crossing = i;
                break;
            }
            previous = value;
            primed = true;
        }
        benchmark::DoNotOptimize(crossing);
    }
    state.SetItemsProcessed(state.iterations() * BlockSize);
}
BENCHMARK(PlainFirstCrossingLoop);

void BlockThroughTheWatchChain(benchmark::State& state)
{
    const std::vector<ZDataValue> values = Block();
    auto column = std::make_shared<FakeSampleColumn>();
    for (int i = 0; i < BlockSize; ++i)
        column->samples.push_back({i * 0.001, values[i]});
    FakeColumnAdapter source;
    source.Bind(column);
    std::unique_ptr<ZStartStopCondition> condition = ArmedCondition();
    ConditionTesterAdapter adapter(*condition);
    adapter.SetUpstreamAdapter(&source);
    for (auto _ : state) {
        column->RaiseChange(0, BlockSize - 1, ZData::DataChangeType::Appended);
        benchmark::DoNotOptimize(condition->IsActive());
    }
    if (!condition->IsActive())
        state.SkipWithError("the block crossed the threshold");
    adapter.RemoveFromChain();
    state.SetItemsProcessed(state.iterations() * BlockSize);
}
BENCHMARK(BlockThroughTheWatchChain);

} // namespace
