// A model column's values read through its evaluation store (one evaluation
// of a one-node expression per read) beside the same values precomputed in
// a numeric store and read by index.
#include "DataSources/Calculated/ZEvaluationCache.h"
#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/Values/ZDataValue.h"
#include "fakes/ScopedStagingFolder.h"
#include "fakes/ScriptedCalculationExpression.h"

#include <benchmark/benchmark.h>

#include <QVector>

namespace {

constexpr int kReads = 100000;

// One node: the value times a constant.
class ScaleExpression : public ScriptedCalculationExpression
{
public:
    int EvaluateValue(const ZDataValue& value, ZDataValue& result) override
    {
        result = ZDataValue(3.0 * value.ToDouble());
        return 0;
    }
};

void BM_ReadsThroughTheEvaluationStore(benchmark::State& state)
{
    ScaleExpression expression;
    ZEvaluationCache cache(&expression);
    double sum = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < kReads; ++i) {
            ZDataValue y;
            cache.EvaluateAt(ZDataValue(double(i) * 0.001), y);
            sum += y.GetRawValue();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(BM_ReadsThroughTheEvaluationStore)->Unit(benchmark::kMicrosecond);

// The reference: the same values computed beforehand and read back by index.
void BM_ReadsOfPrecomputedValues(benchmark::State& state)
{
    ScopedStagingFolder staging;
    ZDataCache cache(true);
    QVector<ZDataValue> values;
    for (int i = 0; i < kReads; ++i)
        values.append(ZDataValue(3.0 * double(i) * 0.001));
    if (cache.AppendValues(values) != ZData::DataError::NoError || cache.GetCount() != uint32_t(kReads)) {
        state.SkipWithError("store not filled");
        return;
    }
    double sum = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < kReads; ++i) {
            ZDataValue y;
            cache.GetValue(uint32_t(i), y);
            sum += y.GetRawValue();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(BM_ReadsOfPrecomputedValues)->Unit(benchmark::kMicrosecond);

} // namespace
