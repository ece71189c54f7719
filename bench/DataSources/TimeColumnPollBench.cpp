// The GUI thread's work for one 50 ms hardware poll with four sensors at
// 10 kHz (blocks of 500 samples): each sensor's run data set appends its
// block and the run's time column follows. With one common hardware-timed
// period the time column keeps interval storage and only its range grows;
// with sensors on unsynchronised clocks (the same rate, stamps a quarter
// period apart) every stamp is merged into the column's stored values
// through its write-back window. Beside them, std::merge of the same four
// blocks of stamps, the floor of any merge.
#include "DataSources/ZSensorMeasurement.h"
#include "DataSources/ZTimeMeasurement.h"
#include "DataSources/ZWavelengthMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "Foundation/ZApplicationPaths.h"
#include "fakes/FakeStreamMeasurement.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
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
