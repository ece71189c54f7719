// Block reads of a column through the chain a graph reads it through
// (data-set adapter, unit converter, selection, offset, bundle input) beside
// the same block read straight from the data set.
#include "DataAdapters/ZAdapterOffset.h"
#include "DataAdapters/ZSelectionAdapter.h"
#include "DataAdapters/ZUnitConverterAdapter.h"
#include "DataBundles/ZDataInput.h"
#include "DataSources/Access/ZDataSetAdapter.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/Values/ZUnitRegistry.h"
#include "Foundation/Settings/ZApplicationPaths.h"

#include <QDir>
#include <QDomDocument>
#include <QTemporaryDir>
#include <QVector>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

// Both benchmarks ask for this many rows and compare it with the count they get back, so a short
// read is reported as an error instead of passing for a fast one.
constexpr uint32_t kCount = 100000;

// Row i of the store holds i * scale: Filled(0.001) runs from 0 to 99.999 and Filled(0.5) from 0
// to 49999.5.
std::unique_ptr<ZDataCache> Filled(double scale)
{
    auto store = std::make_unique<ZDataCache>();
    store->Reserve(kCount);
    std::vector<double> values(kCount);
    for (uint32_t i = 0; i < kCount; ++i)
        values[i] = i * scale;
    store->AppendDoubles(values.data(), values.data() + values.size(), kCount, 1, 0);
    return store;
}

// Metres and feet in the unit table, so that the converter really converts.
void LoadLengthUnits()
{
    QDomDocument document;
    document.setContent(QStringLiteral("<Index><Units><UnitGroup ID=\"5\" Tag=\"Length\">"
                                       "<Unit ID=\"0\" Tag=\"m\" Scale=\"1\"/>"
                                       "<Unit ID=\"4\" Tag=\"ft\" Scale=\"3.280839895013123\"/>"
                                       "</UnitGroup></Units></Index>"));
    // Load and Reset are static, so the units outlive this function. Resetting first keeps an
    // earlier table from mixing with this one.
    ZUnitRegistry::Reset();
    ZUnitRegistry::Load(document);
}

struct Column
{
    Column()
    {
        // The path is set before the stores and the data set are made, because data sets keep
        // their samples in files of the staging folder.
        SetExperimentStagingPath(QDir(staging.path()));
        dataSet = std::make_unique<ZDataSet>(QUuid::createUuid(), 1, 1, false, ZDataSet::TimeVariable,
                                             Filled(0.001), Filled(0.5), nullptr);
    }
    // Members are destroyed in reverse order, so the data set goes before the folder that its
    // files lie in is removed.
    QTemporaryDir staging;
    std::unique_ptr<ZDataSet> dataSet;
};

void BM_RawDataSetBlockRead(benchmark::State& state)
{
    Column column;
    QVector<ZDataValue> values;
    // One untimed read first, so that sizing the vector and other first-read work stay out of the
    // measurement.
    uint32_t warmUp = kCount;
    column.dataSet->GetDataAtIndices(0, warmUp, values);
    for (auto _ : state) {
        // The count goes in as the rows wanted and comes back as the rows read, so each pass has
        // to set it again.
        uint32_t count = kCount;
        column.dataSet->GetDataAtIndices(0, count, values);
        benchmark::DoNotOptimize(values.data());
        if (count != kCount)
            state.SkipWithError("short read");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_RawDataSetBlockRead)->Unit(benchmark::kMicrosecond);

void BM_ChainBlockRead(benchmark::State& state)
{
    LoadLengthUnits();
    // Declared before the input, so that the data set outlives the adapter that is given a plain
    // pointer to it.
    Column column;
    ZDataInput input(nullptr);
    input.SetUpstreamAdapter(new ZDataSetAdapter(column.dataSet.get()));
    auto* converter = new ZUnitConverterAdapter();
    // The numbers match the loaded table: 1280 is 5 * 256 + 0 and 1284 is 5 * 256 + 4, from group
    // ID 5 and unit IDs 0 and 4. Changing the IDs there means changing these too.
    converter->SetBaseUnit(1280);
    converter->SetConverterUnit(1284);
    input.AddUpstreamAdapter(converter);
    const ZDataToken token(QUuid::createUuid(), column.dataSet->GetDataSetID(), 1000, 1280);
    // The key is built from a fresh id and nothing here selects points under it, so this measures
    // the adapter's passage without a selection made by the benchmark.
    input.AddUpstreamAdapter(new ZSelectionAdapter(QUuid::createUuid(), ZSelectionSetKey(token)));
    input.AddUpstreamAdapter(new ZAdapterOffset(ZAdapterOffset::OffsetType, 1.0));
    // With an idle converter the chain would look cheaper than it is, so the run is marked as
    // failed.
    if (!converter->GetConversion().IsConverting())
        state.SkipWithError("the converter does not convert");
    QVector<ZDataValue> values;
    uint32_t warmUp = kCount;
    input.GetDataAtIndices(0, warmUp, values);
    for (auto _ : state) {
        uint32_t count = kCount;
        input.GetDataAtIndices(0, count, values);
        benchmark::DoNotOptimize(values.data());
        if (count != kCount)
            state.SkipWithError("short read");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
    ZUnitRegistry::Reset();
}
BENCHMARK(BM_ChainBlockRead)->Unit(benchmark::kMicrosecond);

} // namespace
