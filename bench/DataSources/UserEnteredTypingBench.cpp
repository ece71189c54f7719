// Typing values one by one into a user-entered column: each value is an edit
// of the column's data set (its change recorded for undo and announced),
// read back by the column to tell numbers from text and to follow the
// decimals typed. Beside it, the same numbers appended to a numeric sample
// store directly, and the same texts to a text store: the column's own work
// must stay a small multiple of the store's.
#include "DataSources/UserColumns/ZUserEnteredDataMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/Storage/ZStringCache.h"
#include "Foundation/Settings/ZApplicationPaths.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

namespace {

constexpr int kValues = 10000;

// Staging folder for the sample files, and the typed texts.
struct TypingFixture
{
    TypingFixture()
    {
        SetExperimentStagingPath(QDir(staging.path()));
        for (int i = 0; i < kValues; ++i)
            texts << QString::number(i * 0.25, 'f', 2);
    }
    QTemporaryDir staging;
    QStringList texts;
};

TypingFixture& Fixture()
{
    static TypingFixture fixture;
    return fixture;
}

void BM_TypeIntoUserColumn(benchmark::State& state)
{
    const QStringList& texts = Fixture().texts;
    for (auto _ : state) {
        state.PauseTiming();
        auto column = ZUserEnteredDataMeasurement::ForStorageType(QUuid::createUuid(), 0, 2, false, true);
        QUuid id;
        column->AddDataSet(id, QString());
        ZData::IDataEdit* edit = column->GetDataEdit(id);
        state.ResumeTiming();
        for (const QString& text : texts)
            edit->AppendData(ZDataValue(0.0), ZStringValue(text));
        state.PauseTiming();
        if (column->GetSourceState() != 1 || column->GetNumberFormatter().GetFixedDecimals() != 2)
            state.SkipWithError("the column did not read the typed numbers");
        column.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

void BM_AppendToDataCache(benchmark::State& state)
{
    Fixture();
    for (auto _ : state) {
        ZDataCache cache;
        for (int i = 0; i < kValues; ++i)
            cache.AppendValue(ZDataValue(i * 0.25));
        benchmark::DoNotOptimize(cache.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

void BM_AppendToStringCache(benchmark::State& state)
{
    const QStringList& texts = Fixture().texts;
    for (auto _ : state) {
        ZStringCache cache;
        for (const QString& text : texts)
            cache.AppendStringValue(ZStringValue(text));
        benchmark::DoNotOptimize(cache.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

} // namespace

BENCHMARK(BM_TypeIntoUserColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendToDataCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendToStringCache)->Unit(benchmark::kMillisecond);
