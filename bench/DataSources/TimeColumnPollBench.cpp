// The GUI thread's work for one 50 ms hardware poll with four sensors at
// 10 kHz (blocks of 500 samples): each sensor's run data set appends its
// block and the run's time column follows. With one common hardware-timed
// period the time column keeps interval storage and only its range grows;
// with sensors on unsynchronised clocks (the same rate, stamps a quarter
// period apart) every stamp is merged into the column's stored values
// through its write-back window. Beside them, std::merge of the same four
// blocks of stamps, the floor of any merge, and the time column's merge of
// one poll on its own: what it does for the four blocks of stamps (read from
// each sensor's data set, merged in order with duplicates dropped and written
// back to its run's stores), and the in-memory merge pass of that alone.
#include "DataSources/Independent/DataSetCache.h"
#include "DataSources/Independent/ZTimeMeasurement.h"
#include "DataSources/Independent/ZWavelengthMeasurement.h"
#include "DataSources/Sensor/ZSensorMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Storage/ZDataStorageFactory.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "fakes/FakeStreamMeasurement.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <vector>

namespace {

constexpr int kSensors = 4;
constexpr int kBlock = 500;
constexpr double kPeriod = 1e-4;

// A repository with four sensor columns recording one run, and the run's
// time column.
class PollRig
{
public:
    explicit PollRig(bool sharedClock)
    {
        SetExperimentStagingPath(QDir(m_folder.path()));
        ZSensorMeasurement::Register();
        ZTimeMeasurement::Register();
        ZWavelengthMeasurement::Register();
        ZDataRepository::CreateInstance();
        ZDataRepository& repository = *ZDataRepository::Instance();
        // Shared clock: recorded on the period (interval storage); else
        // every stamp is stored as it comes.
        const int state = sharedClock ? 1 : 2;
        for (int i = 0; i < kSensors; ++i) {
            m_hardware.push_back(std::make_unique<FakeStreamMeasurement>(kPeriod));
            auto column = std::make_unique<ZSensorMeasurement>(m_hardware.back()->GetEUID());
            column->AttachHardwareMeasurement(m_hardware.back().get());
            column->SetDataMeasNeverPreviews(true);
            m_columns.push_back(column.get());
            repository.AddDataSource(std::move(column));
        }
        m_time = dynamic_cast<ZTimeMeasurement*>(repository.GetMasterTimeMeasurement());
        for (ZSensorMeasurement* column : m_columns)
            column->BeginRecording(m_runId, 1, 1, state, 0.0, false, 0.0, true);
        if (m_time)
            m_time->BeginRecording(m_runId, 1, 1, state, 0.0, false, 0.0, true);
        m_offsets.resize(kSensors, 0.0);
        if (!sharedClock)
            for (int i = 0; i < kSensors; ++i)
                m_offsets[size_t(i)] = i * kPeriod / kSensors;
    }
    ~PollRig()
    {
        for (ZSensorMeasurement* column : m_columns)
            column->EndRecording();
        if (m_time)
            m_time->EndRecording();
        for (ZSensorMeasurement* column : m_columns)
            column->DetachHardwareMeasurement();
        ZDataRepository::DestroyInstance();
        for (int32_t type : {1000, 1002, 1012})
            ZDataSourceFactory::Unregister(type);
    }

    // The stamps and values of the next poll of each sensor.
    void NextBlocks()
    {
        m_times.assign(kSensors, std::vector<double>(kBlock));
        m_values.assign(kSensors, std::vector<double>(kBlock, 1.5));
        for (int s = 0; s < kSensors; ++s)
            for (int i = 0; i < kBlock; ++i)
                m_times[size_t(s)][size_t(i)] = (m_sample + i) * kPeriod + m_offsets[size_t(s)];
        m_sample += kBlock;
    }
    void Poll()
    {
        for (int s = 0; s < kSensors; ++s)
            m_hardware[size_t(s)]->Send(m_times[size_t(s)], m_values[size_t(s)]);
    }
    uint32_t TimeCount() const
    {
        ZDataSet* run = m_time ? m_time->GetDataSet(m_runId) : nullptr;
        return run ? run->GetFullDataCount() : 0;
    }
    bool TimeIsInterval() const
    {
        ZDataSet* run = m_time ? m_time->GetDataSet(m_runId) : nullptr;
        return run && run->HasUniformIndependentSpacing();
    }
    const std::vector<std::vector<double>>& Times() const { return m_times; }
    ZTimeMeasurement* Time() const { return m_time; }
    ZDataSet* TimeRun() const { return m_time ? m_time->GetDataSet(m_runId) : nullptr; }

private:
    QTemporaryDir m_folder;
    QUuid m_runId = QUuid::createUuid();
    std::vector<std::unique_ptr<FakeStreamMeasurement>> m_hardware;
    std::vector<ZSensorMeasurement*> m_columns;
    ZTimeMeasurement* m_time = nullptr;
    std::vector<double> m_offsets;
    std::vector<std::vector<double>> m_times;
    std::vector<std::vector<double>> m_values;
    int m_sample = 0;
};

void RunPolls(benchmark::State& state, bool sharedClock)
{
    PollRig rig(sharedClock);
    int polls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rig.NextBlocks();
        state.ResumeTiming();
        rig.Poll();
        ++polls;
    }
    const uint32_t expected = sharedClock ? uint32_t(polls * kBlock) : uint32_t(polls * kBlock * kSensors);
    if (rig.TimeIsInterval() != sharedClock || rig.TimeCount() != expected)
        state.SkipWithError("the time column did not follow every stamp");
    state.SetItemsProcessed(int64_t(state.iterations()) * kSensors * kBlock);
    state.counters["time values"] = rig.TimeCount();
}

void BM_PollFourSensorsSharedClock(benchmark::State& state)
{
    RunPolls(state, true);
}
BENCHMARK(BM_PollFourSensorsSharedClock)->Iterations(400)->Unit(benchmark::kMillisecond);

void BM_PollFourSensorsOwnClocks(benchmark::State& state)
{
    RunPolls(state, false);
}
BENCHMARK(BM_PollFourSensorsOwnClocks)->Iterations(400)->Unit(benchmark::kMillisecond);

// Data sets holding the stamps of the four sensors, as the sensors' own run
// data sets hold them, but followed by no column: filling them costs the
// time column nothing, so a benchmark can time its merge alone.
class StampSources
{
public:
    StampSources()
    {
        for (int s = 0; s < kSensors; ++s)
            m_sets.push_back(std::make_unique<ZDataSet>(
                QUuid::createUuid(), 1, 1, false, ZDataSet::TimeVariable,
                ZDataStorageFactory::CreateDataCache(ZDataStorageFactory::NumericKind, 100000, 1e-12, false,
                                                     false),
                ZDataStorageFactory::CreateDataCache(ZDataStorageFactory::NumericKind, 100000, 1e-12, false,
                                                     false),
                nullptr));
    }
    // Appends each sensor's block of the poll; answers false on a failure.
    bool Append(const std::vector<std::vector<double>>& times)
    {
        for (int s = 0; s < kSensors; ++s) {
            QVector<ZDataValue> stamps;
            stamps.reserve(kBlock);
            for (double t : times[size_t(s)])
                stamps.append(ZDataValue(t));
            if (m_sets[size_t(s)]->AppendBlock(stamps, stamps, true) != ZData::DataError::NoError)
                return false;
        }
        return true;
    }
    ZDataSet& At(int s) const { return *m_sets[size_t(s)]; }

private:
    std::vector<std::unique_ptr<ZDataSet>> m_sets;
};

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The wall time of each poll, for its median: on a busy machine a few polls
// are stretched by other processes and the mean the benchmark reports
// follows them, where the median poll mostly ran undisturbed, its wall time
// close to its CPU time (to set beside the floor's CPU time).
void SetMedianPoll(benchmark::State& state, std::vector<double>& seconds)
{
    if (seconds.empty())
        return;
    std::nth_element(seconds.begin(), seconds.begin() + seconds.size() / 2, seconds.end());
    state.counters["median poll us"] = seconds[seconds.size() / 2] * 1e6;
}

// The time column's merge of one own-clock poll, through the entry the
// sensors' append notices take: four blocks of 500 stamps read, merged into
// the run's stored stamps and written back to its stores.
void BM_TimeColumnMergeOfOnePoll(benchmark::State& state)
{
    PollRig rig(false);
    // One real poll first: the run's time data set stores explicit stamps.
    rig.NextBlocks();
    rig.Poll();
    ZDataSet* run = rig.TimeRun();
    StampSources sources;
    if (!run || rig.TimeIsInterval()) {
        state.SkipWithError("the time column keeps no explicit stamps");
        return;
    }
    const uint32_t before = rig.TimeCount();
    std::vector<double> seconds;
    int polls = 0;
    for (auto _ : state) {
        rig.NextBlocks();
        if (!sources.Append(rig.Times())) {
            state.SkipWithError("the stamps could not be stored");
            return;
        }
        const uint32_t last = uint32_t((polls + 1) * kBlock - 1);
        const uint32_t first = last + 1 - kBlock;
        const auto start = std::chrono::steady_clock::now();
        for (int s = 0; s < kSensors; ++s)
            rig.Time()->MergeNewData(run, &sources.At(s), first, last);
        seconds.push_back(SecondsSince(start));
        state.SetIterationTime(seconds.back());
        ++polls;
    }
    SetMedianPoll(state, seconds);
    if (rig.TimeCount() != before + uint32_t(polls * kBlock * kSensors) || rig.TimeIsInterval())
        state.SkipWithError("the time column did not merge every stamp");
    state.SetItemsProcessed(int64_t(state.iterations()) * kSensors * kBlock);
}
BENCHMARK(BM_TimeColumnMergeOfOnePoll)->Iterations(400)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The in-memory pass of that merge alone: the four blocks merged into the
// column's write-back window, whose write-back to the stores is left out of
// the timing.
void BM_TimeColumnWindowMergeOfOnePoll(benchmark::State& state)
{
    QTemporaryDir staging;
    SetExperimentStagingPath(QDir(staging.path()));
    StampSources sources;
    ZDataSet own(
        QUuid::createUuid(), 1, 1, false, ZDataSet::TimeVariable,
        ZDataStorageFactory::CreateDataCache(ZDataStorageFactory::NumericKind, 100000, 1e-12, false, false),
        ZDataStorageFactory::CreateDataCache(ZDataStorageFactory::NumericKind, 100000, 1e-12, false, false),
        nullptr);
    DataSetCache window(own);
    std::vector<std::vector<double>> times(kSensors, std::vector<double>(kBlock));
    std::vector<QVector<ZDataValue>> blocks(kSensors);
    std::vector<double> seconds;
    int polls = 0;
    bool merged = true;
    for (auto _ : state) {
        for (int s = 0; s < kSensors; ++s)
            for (int i = 0; i < kBlock; ++i)
                times[size_t(s)][size_t(i)] = (polls * kBlock + i) * kPeriod + s * kPeriod / kSensors;
        if (!sources.Append(times)) {
            state.SkipWithError("the stamps could not be stored");
            return;
        }
        const uint32_t first = uint32_t(polls * kBlock);
        for (int s = 0; s < kSensors; ++s) {
            uint32_t count = kBlock;
            sources.At(s).GetFullIndependentAtIndices(first, count, blocks[size_t(s)]);
        }
        const auto start = std::chrono::steady_clock::now();
        for (const QVector<ZDataValue>& block : blocks) {
            ZData::DataError error = ZData::DataError::NoError;
            if (window.GetSampleCount() == 0)
                merged = window.AppendBlock(block, block) == ZData::DataError::NoError && merged;
            else
                merged = window.MergeTail(block, 1e-9, error) && error == ZData::DataError::NoError && merged;
        }
        seconds.push_back(SecondsSince(start));
        state.SetIterationTime(seconds.back());
        window.Flush();
        ++polls;
    }
    SetMedianPoll(state, seconds);
    if (!merged || own.GetFullDataCount() != uint32_t(polls * kBlock * kSensors))
        state.SkipWithError("the window did not merge every stamp");
    state.SetItemsProcessed(int64_t(state.iterations()) * kSensors * kBlock);
}
BENCHMARK(BM_TimeColumnWindowMergeOfOnePoll)->Iterations(400)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The floor: the four blocks of one poll merged in memory.
void BM_StdMergeOfOnePollsStamps(benchmark::State& state)
{
    std::vector<std::vector<double>> blocks(kSensors, std::vector<double>(kBlock));
    for (int s = 0; s < kSensors; ++s)
        for (int i = 0; i < kBlock; ++i)
            blocks[size_t(s)][size_t(i)] = i * kPeriod + s * kPeriod / kSensors;
    std::vector<double> merged;
    std::vector<double> next;
    merged.reserve(kSensors * kBlock);
    next.reserve(kSensors * kBlock);
    for (auto _ : state) {
        merged.assign(blocks[0].begin(), blocks[0].end());
        for (int s = 1; s < kSensors; ++s) {
            next.clear();
            std::merge(merged.begin(), merged.end(), blocks[size_t(s)].begin(), blocks[size_t(s)].end(),
                       std::back_inserter(next));
            merged.swap(next);
        }
        benchmark::DoNotOptimize(merged.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSensors * kBlock);
}
BENCHMARK(BM_StdMergeOfOnePollsStamps)->Unit(benchmark::kMicrosecond);

} // namespace
