// One 50 ms poll of four sensors at 10 kHz (500 samples each) appended to
// their runs and aligned by a bundle of four inputs, by index and by time
// with interpolation (the sensors sample a quarter period apart, so three of
// them are interpolated at every row). Only the alignment is timed. Beside
// it, a hand-written two-pointer merge of the same arrays into rows.
#include "DataBundles/ZDataBundle.h"
#include "DataBundles/ZDataInput.h"
#include "DataSources/Bases/ZDataMeasurementWithInterface.h"
#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Storage/ZDataCache.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Shared/BenchSensorColumn.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVector>
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kSensors = 4;
constexpr int kBlock = 500;
constexpr double kPeriod = 0.0001;
constexpr int kPolls = 2000;

// The thread's own CPU time in seconds: a machine shared with other work
// would otherwise count the time this thread waited for a core.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

using Sensor = BenchSensorColumn;

// A bundle of four inputs; its alignment is the base's.
class FourInputs : public ZDataBundle, public ZData::IDataBundle
{
public:
    FourInputs() : ZDataBundle(nullptr)
    {
        for (int i = 0; i < kSensors; ++i)
            CreateInput();
    }
    ~FourInputs() override
    {
        Teardown();
        ClearInputs();
    }
    int GetBundleKind() const override { return 2; }
    ZData::IDataBundle& GetPublicInterface() override { return *this; }
    QUuid GetEUID() const override { return GetBundleId(); }
    void Retire() override { Teardown(); }
    void ReplaceSource(const QUuid&, const QUuid&, bool) override {}
    void SetDetached(bool) override {}
    using ZDataBundle::FlushPendingChanges;
};

// The four sensors' poll: sensor k samples at (i + k / 4) periods.
struct Poll
{
    explicit Poll(int poll)
    {
        for (int k = 0; k < kSensors; ++k) {
            for (int i = 0; i < kBlock; ++i) {
                const int n = poll * kBlock + i;
                times[k].append(ZDataValue((n + k / 4.0) * kPeriod));
                values[k].append(ZDataValue(0.001 * n + k));
            }
        }
    }
    QVector<ZDataValue> times[kSensors];
    QVector<ZDataValue> values[kSensors];
};

// The data sets keep their samples in files of the staging folder.
struct Staging
{
    Staging() { SetExperimentStagingPath(QDir(folder.path())); }
    QTemporaryDir folder;
};

void AlignPolls(benchmark::State& state, uint32_t mode)
{
    Staging staging;
    Sensor sensors[kSensors];
    FourInputs bundle;
    bundle.SetAlignmentMode(mode);
    ZDataSet* runs[kSensors];
    for (int k = 0; k < kSensors; ++k) {
        const QUuid id = QUuid::createUuid();
        runs[k] = sensors[k].AddRun(id);
        bundle.SetInputSource(k, &sensors[k], id, true, false, false, false);
    }
    int poll = 0;
    for (auto _ : state) {
        const Poll data(poll++);
        for (int k = 0; k < kSensors; ++k)
            runs[k]->AppendDataBlock(data.times[k], data.values[k]);
        const double start = ThreadSeconds();
        bundle.FlushPendingChanges();
        const double end = ThreadSeconds();
        state.SetIterationTime(end - start);
    }
    if (bundle.GetAlignedCount() < (poll - 1) * kBlock)
        state.SkipWithError("rows were not aligned");
    state.counters["rows"] = bundle.GetAlignedCount();
}

void BM_AlignPollByIndex(benchmark::State& state)
{
    AlignPolls(state, 1);
}
BENCHMARK(BM_AlignPollByIndex)->UseManualTime()->Iterations(kPolls)->Unit(benchmark::kMicrosecond);

void BM_AlignPollByTimeInterpolated(benchmark::State& state)
{
    AlignPolls(state, 3);
}
BENCHMARK(BM_AlignPollByTimeInterpolated)->UseManualTime()->Iterations(kPolls)->Unit(benchmark::kMicrosecond);

// The reference: the same poll's arrays merged into rows on sensor 0's
// times, each other sensor interpolated between its two neighbours, which
// two pointers walk forward.
void BM_ReferenceTwoPointerMerge(benchmark::State& state)
{
    std::vector<double> t[kSensors];
    std::vector<double> v[kSensors];
    for (int k = 0; k < kSensors; ++k) {
        t[k].reserve(size_t(kPolls + 1) * kBlock);
        v[k].reserve(size_t(kPolls + 1) * kBlock);
    }
    size_t cursor[kSensors] = {};
    // The rows go to memory made and touched beforehand, as a merge into a
    // preallocated table would.
    std::vector<double> rows(size_t(kPolls + 1) * kBlock * kSensors, 0.0);
    size_t written = 0;
    int poll = 0;
    for (auto _ : state) {
        const Poll data(poll++);
        for (int k = 0; k < kSensors; ++k) {
            for (int i = 0; i < kBlock; ++i) {
                t[k].push_back(data.times[k][i].ToDouble());
                v[k].push_back(data.values[k][i].ToDouble());
            }
        }
        const double start = ThreadSeconds();
        const size_t first = size_t(poll - 1) * kBlock;
        for (size_t row = first; row < t[0].size(); ++row) {
            const double time = t[0][row];
            rows[written++] = v[0][row];
            for (int k = 1; k < kSensors; ++k) {
                size_t& j = cursor[k];
                while (j + 1 < t[k].size() && t[k][j + 1] <= time)
                    ++j;
                if (j + 1 < t[k].size() && t[k][j] <= time) {
                    const double f = (time - t[k][j]) / (t[k][j + 1] - t[k][j]);
                    rows[written++] = v[k][j] + f * (v[k][j + 1] - v[k][j]);
                } else {
                    rows[written++] = v[k][j];
                }
            }
        }
        benchmark::DoNotOptimize(rows.data());
        benchmark::ClobberMemory();
        const double end = ThreadSeconds();
        state.SetIterationTime(end - start);
    }
}
BENCHMARK(BM_ReferenceTwoPointerMerge)->UseManualTime()->Iterations(kPolls)->Unit(benchmark::kMicrosecond);

} // namespace
