// Deleting every data set of a measurement while its data-set events are
// deferred: each deletion is queued after a check that no record announcing
// the same is queued. Beside it, the same bookkeeping by hand: the data sets
// taken out of an ordered map and queued behind a QSet look-up. The queue's
// duplicate check must stay a look-up, not a walk of the queue.
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Storage/ZDataStorageFactory.h"
#include "framework/base/CrossPlatform/DataSources/TestKinds.h"

#include <benchmark/benchmark.h>

#include <QSet>
#include <list>
#include <map>
#include <memory>

namespace {

// Data sets on computed stores: no sample files, so the figures are the
// bookkeeping's.
std::unique_ptr<ZDataSet> MakeDataSet(int run, IDataSetContainer* owner)
{
    return std::make_unique<ZDataSet>(QUuid::createUuid(), uint32_t(run), 1, false, ZDataSet::TimeVariable,
                                      ZDataStorageFactory::CreateIntervalCache(0.1),
                                      ZDataStorageFactory::CreateIntervalCache(0.1), owner);
}

void BM_DeleteAllDataSetsWhileDeferring(benchmark::State& state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto measurement = std::make_unique<TestMeasurementKind>();
        for (int run = 0; run < count; ++run)
            measurement->AddDataSet(MakeDataSet(run, measurement.get()));
        measurement->DeferDataSetEvents();
        state.ResumeTiming();

        measurement->DeleteAllDataSets();

        state.PauseTiming();
        if (measurement->GetQueuedEventCount() != count)
            state.SkipWithError("not every deletion was queued");
        measurement->FlushDataSetEvents();
        measurement.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// The reference: what the queue must do per data set, with the containers
// chosen for it and nothing else.
void BM_SameBookkeepingWithAQSet(benchmark::State& state)
{
    const int count = int(state.range(0));
    struct Record
    {
        QUuid id;
        std::unique_ptr<ZDataSet> dataSet;
    };
    for (auto _ : state) {
        state.PauseTiming();
        std::map<QUuid, std::unique_ptr<ZDataSet>> owned;
        for (int run = 0; run < count; ++run) {
            auto dataSet = MakeDataSet(run, nullptr);
            const QUuid id = dataSet->GetDataSetID();
            owned.emplace(id, std::move(dataSet));
        }
        std::list<Record> queue;
        QSet<QUuid> queued;
        state.ResumeTiming();

        std::vector<QUuid> ids;
        ids.reserve(owned.size());
        for (const auto& entry : owned)
            ids.push_back(entry.first);
        for (const QUuid& id : ids) {
            auto it = owned.find(id);
            std::unique_ptr<ZDataSet> dataSet = std::move(it->second);
            owned.erase(it);
            if (queued.contains(id))
                continue;
            queued.insert(id);
            queue.push_back({id, std::move(dataSet)});
        }
        benchmark::DoNotOptimize(queue.size());

        state.PauseTiming();
        queue.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

BENCHMARK(BM_DeleteAllDataSetsWhileDeferring)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SameBookkeepingWithAQSet)->Arg(5000)->Unit(benchmark::kMicrosecond);
