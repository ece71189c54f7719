// A condition's way through a one-input bundle: a 50 ms block of 500 samples
// is appended to a sensor's run, the bundle reports BundleDataChanged and the
// watcher reads the last value through the bundle. Beside it the same append
// with the last value read from the data set directly on its own change.
#include "DataBundles/ZDataBundle1D.h"
#include "DataBundles/ZDataInput.h"
#include "DataSources/Bases/ZDataMeasurementWithInterface.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Storage/ZDataCache.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Shared/BenchSensorColumn.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVector>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kBlock = 500;
constexpr double kPeriod = 0.0001;

using Sensor = BenchSensorColumn;

// The block the hardware hands over every 50 ms.
struct Block
{
    Block()
    {
        for (int i = 0; i < kBlock; ++i) {
            times.append(ZDataValue(i * kPeriod));
            values.append(ZDataValue(0.5 * i));
        }
    }
    void Advance()
    {
        for (ZDataValue& time : times)
            time.SetReal(time.GetRawValue() + kBlock * kPeriod);
    }
    QVector<ZDataValue> times;
    QVector<ZDataValue> values;
};

// Reads the last value whenever it is told of new data.
class Watcher : public ZEventHandlerHost
{
public:
    void OnBundleData(ZData::IDataBundle& bundle, ZData::ZBundleDataChangedEventArgs&)
    {
        static_cast<ZDataBundle1D&>(bundle).ReadLastValueAt(last);
        ++seen;
    }
    void OnDataSet(ZDataSet& dataSet, ZData::ZDataChangedEventArgs&)
    {
        dataSet.GetLastData(last);
        ++seen;
    }
    ZDataValue last;
    int64_t seen = 0;
};

struct Staging
{
    Staging() { SetExperimentStagingPath(QDir(folder.path())); }
    QTemporaryDir folder;
};

void BM_DataSetAppendAndLastValue(benchmark::State& state)
{
    Staging staging;
    Sensor sensor;
    ZDataSet* run = sensor.AddRun(QUuid::createUuid());
    Watcher watcher;
    run->DataSetChanged.AddHandler(MakeDelegate(&watcher, &Watcher::OnDataSet));
    Block block;
    for (auto _ : state) {
        run->AppendDataBlock(block.times, block.values);
        benchmark::DoNotOptimize(watcher.last);
        state.PauseTiming();
        block.Advance();
        state.ResumeTiming();
    }
    if (watcher.seen != int64_t(state.iterations()))
        state.SkipWithError("a block went unseen");
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlock);
}
BENCHMARK(BM_DataSetAppendAndLastValue)->Unit(benchmark::kMicrosecond);

void BM_BundleAppendAndLastValue(benchmark::State& state)
{
    Staging staging;
    Sensor sensor;
    const QUuid id = QUuid::createUuid();
    ZDataSet* run = sensor.AddRun(id);
    ZDataBundle1D bundle(nullptr);
    bundle.SetInputSource(0, &sensor, id, true, false, false, false);
    bundle.SetRecordingFlag(true);
    Watcher watcher;
    bundle.BundleDataChanged.AddHandler(MakeDelegate(&watcher, &Watcher::OnBundleData));
    Block block;
    for (auto _ : state) {
        run->AppendDataBlock(block.times, block.values);
        benchmark::DoNotOptimize(watcher.last);
        state.PauseTiming();
        block.Advance();
        state.ResumeTiming();
    }
    if (watcher.seen != int64_t(state.iterations()) || !watcher.last.IsRealNumber())
        state.SkipWithError("a block went unseen");
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlock);
}
BENCHMARK(BM_BundleAppendAndLastValue)->Unit(benchmark::kMicrosecond);

} // namespace
