// A 10 s run at 1 kHz on four sensor columns, end to end through run
// control: begin, 200 polls of 50 ms (50 records per column per poll, each
// raised by the column's hardware stream into a real data set), end and
// delete. Reported per poll, beside a plain loop copying the same records.
#include "../../tests/fakes/FakeDataSource.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/Storage/ZDataCache.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "HardwareInterfaces/IDataStreamProvider.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cfloat>
#include <vector>

namespace {

// One run gives each column 200 x 50 = 10,000 records, which is exactly what BeginRecording
// reserves per store. An iteration therefore moves 40,000 records over the four columns.
// BM_RunPlainCopy uses the same constants, so changing one keeps both benchmarks comparable.
constexpr int kColumns = 4;
constexpr int kPolls = 200;
constexpr int kPerPoll = 50;

class Stream : public Zuzer::IDataStreamProvider
{
public:
    // The count is in records, not doubles: each record is a time followed by a value, so a count
    // of 50 needs a buffer of 100 doubles.
    void Send(const double* records, int32_t count)
    {
        Zuzer::ZNewDataEventArgs args(records, count);
        NewData.Raise(*this, args);
    }
};

// A sensor column opening a data set per run, fed by its stream.
class StreamingColumn : public FakeDataSource
{
public:
    explicit StreamingColumn(const ZDataSourceFactory::Args& args) : FakeDataSource(1000, args, nullptr) {}

    int32_t BeginRecording(const QUuid& runId, int32_t group, int32_t number, int32_t mode, double, bool,
                           double, bool) override
    {
        auto times = std::make_unique<ZDataCache>();
        auto values = std::make_unique<ZDataCache>();
        // Both stores get room for the whole run up front, so the run's 10,000 records fit in what
        // was reserved before the first poll.
        times->Reserve(kPolls * kPerPoll);
        values->Reserve(kPolls * kPerPoll);
        m_dataSets.push_back(std::make_unique<ZDataSet>(runId, uint32_t(number), group, false,
                                                        ZDataSet::TimeVariable, std::move(times),
                                                        std::move(values), nullptr));
        // The data set is owned by m_dataSets; m_current only borrows it until
        // ClearRecordingState.
        m_current = m_dataSets.back().get();
        // Must be paired with the detach in ClearRecordingState. The stream belongs to the column
        // and is reused by each run, so a set left attached would still be listening when the next
        // run sends.
        m_current->AttachStream(&stream);
        return mode;
    }
    void ClearRecordingState(double) override
    {
        // Null before the first run and after an earlier clear, so a repeated call does nothing.
        if (m_current)
            m_current->DetachStream();
        m_current = nullptr;
    }

    Stream stream;

private:
    ZDataSet* m_current = nullptr;
};

std::vector<double> PollRecords(int poll)
{
    std::vector<double> records;
    for (int i = 0; i < kPerPoll; ++i) {
        // The record number runs on across polls, so times keep rising through the run. Poll 3
        // with i = 2 gives n = 152, stored as time 0.152 and value 76.0; the last record is n =
        // 9999 at 9.999 s.
        const int n = poll * kPerPoll + i;
        records.push_back(n / 1000.0);
        records.push_back(0.5 * n);
    }
    return records;
}

void BM_RunThroughRunControl(benchmark::State& state)
{
    QTemporaryDir staging;
    // Set before any store is created. The folder is declared outside the inner block, so it is
    // removed only after the repository and its data sets are gone.
    SetExperimentStagingPath(QDir(staging.path()));
    ZDataParameterManager::CreateInstance();
    ScopedFakeSourceKinds kinds;
    {
        // The inner block ends the repository's life before DestroyInstance runs, so the parameter
        // manager exists for as long as the repository does.
        ZDataRepository repository;
        repository.Start();
        dynamic_cast<FakeDataSource*>(repository.GetDataTimerSource())->m_tracksRuns = false;
        std::vector<StreamingColumn*> columns;
        for (int c = 0; c < kColumns; ++c) {
            ZDataSourceFactory::Args args;
            args.euid = QUuid::createUuid();
            auto column = std::make_unique<StreamingColumn>(args);
            column->m_name = QStringLiteral("Sensor %1").arg(c);
            // The raw pointer is taken before the move hands the column to the repository; it
            // stays valid because the repository outlives this vector.
            columns.push_back(column.get());
            repository.AddDataSource(std::move(column));
        }
        // Records are generated before the timed loop, so only their delivery is measured, and the
        // four columns receive the same buffers.
        std::vector<std::vector<double>> polls;
        for (int p = 0; p < kPolls; ++p)
            polls.push_back(PollRecords(p));
        int run = 1;
        for (auto _ : state) {
            repository.BeginDataCollection(1, run, QStringLiteral("Run"), 1, 0.0, false, DBL_MAX);
            // The id is read while the run is being collected, because the deletion below needs it
            // after the run has ended.
            const QUuid runId = repository.GetCollectionState().runId;
            for (const std::vector<double>& records : polls) {
                for (StreamingColumn* column : columns)
                    column->stream.Send(records.data(), kPerPoll);
            }
            repository.EndDataCollection();
            // Deleting is kept out of the measured time. It stops finished runs from piling up
            // across iterations, and each new run gets the next number.
            state.PauseTiming();
            repository.DeleteRunById(runId, 0);
            ++run;
            state.ResumeTiming();
        }
        // The rate flag multiplies 200 by the iterations and divides by the elapsed time; the
        // invert flag turns that into seconds per poll. An iteration of 40 ms reports 0.2 ms,
        // covering all four columns.
        state.counters["per_poll"] = benchmark::Counter(
            double(kPolls), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
    ZDataParameterManager::DestroyInstance();
}
BENCHMARK(BM_RunThroughRunControl)->Unit(benchmark::kMillisecond);

// Reference: the same records copied into plain vectors, one per column.
void BM_RunPlainCopy(benchmark::State& state)
{
    std::vector<std::vector<double>> polls;
    for (int p = 0; p < kPolls; ++p)
        polls.push_back(PollRecords(p));
    for (auto _ : state) {
        // The vectors are created anew in each iteration, so their allocation is timed, much as a
        // run opens new stores.
        std::vector<std::vector<double>> columns(kColumns);
        // Twice the record count, as a record is two doubles: 20,000 per column, so no insert has
        // to reallocate.
        for (auto& column : columns)
            column.reserve(kPolls * kPerPoll * 2);
        for (const std::vector<double>& records : polls) {
            for (auto& column : columns)
                column.insert(column.end(), records.begin(), records.end());
        }
        benchmark::DoNotOptimize(columns.data());
    }
    state.counters["per_poll"] = benchmark::Counter(
        double(kPolls), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RunPlainCopy)->Unit(benchmark::kMillisecond);

} // namespace
