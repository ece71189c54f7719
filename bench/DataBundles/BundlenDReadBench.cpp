// The calculation worker's block reads of a run: 10^5 rows of 3 inputs
// through the many-input bundle's row source (GetPlainValues, in the pieces
// the worker asks for), beside the same columns read straight from their
// data sets' block reads in the same run.
#include "DataBundles/ZDataBundlenD.h"
#include "DataSources/Bases/ZDataMeasurementWithInterface.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Storage/ZDataCache.h"
#include "Shared/BenchSensorColumn.h"
#include "fakes/ScopedStagingFolder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The reference benchmark reads the same number of columns, because it walks the data sets that
// Run collects.
constexpr int kInputs = 3;
// The worker's piece of rows.
constexpr int kPiece = 4096;

using Column = BenchSensorColumn;

// A repository with three columns of one run of n rows, and a bundle over them.
struct Run
{
    // Fills and registers the columns first, then builds the bundle from their tokens alone. The
    // row count can be read as soon as the constructor is done.
    explicit Run(int rows)
    {
        ZDataRepository::CreateInstance();
        // The data sets share this id, so their tokens name one run and differ only in the
        // column's own id.
        const QUuid run = QUuid::createUuid();
        for (int k = 0; k < kInputs; ++k) {
            auto column = std::make_unique<Column>();
            auto times = std::make_unique<ZDataCache>(true);
            auto values = std::make_unique<ZDataCache>(true);
            times->Reserve(uint32_t(rows));
            values->Reserve(uint32_t(rows));
            for (int i = 0; i < rows; ++i) {
                times->AppendValue(ZDataValue(i / 100.0));
                // Each column gets its own frequency: at row 1000, column 0 holds sin(1) and
                // column 2 holds sin(3).
                values->AppendValue(ZDataValue(std::sin(i * 0.001 * (k + 1))));
            }
            auto dataSet = std::make_unique<ZDataSet>(run, 1u, 1, false, ZDataSet::TimeVariable,
                                                      std::move(times), std::move(values), column.get());
            // The plain pointer is taken before ownership moves to the column and on to the
            // repository. It stays good only while the repository keeps the column.
            dataSets.push_back(dataSet.get());
            column->AddDataSet(std::move(dataSet));
            // Read before the move below, which leaves column empty.
            const QUuid euid = column->GetEUID();
            ZDataRepository::Instance()->AddDataSource(std::move(column));
            tokens.push_back(ZDataRepository::Instance()->MakeToken(euid, run));
        }
        bundle = std::make_unique<ZDataBundlenD>(nullptr);
        bundle->StopUpdates();
        for (const ZDataToken& token : tokens)
            bundle->AddInput(token);
        // Mode 1 is the number that the alignment benchmark uses for alignment by index. The flush
        // comes last, when the mode and the inputs are all set.
        bundle->SetAlignmentMode(1);
        bundle->EndInputs();
        bundle->FlushAlignment();
    }
    ~Run()
    {
        // The bundle reads columns that the repository owns, so it has to go first. Left to the
        // member's own destruction, it would go only after DestroyInstance.
        bundle.reset();
        ZDataRepository::DestroyInstance();
    }

    // Declared first, so the folder exists before any data set is made and is removed after the
    // other members are gone.
    ScopedStagingFolder staging;
    std::vector<ZDataSet*> dataSets;
    std::vector<ZDataToken> tokens;
    std::unique_ptr<ZDataBundlenD> bundle;
};

void BM_BundlenDPlainBlockReads(benchmark::State& state)
{
    const int rows = int(state.range(0));
    Run run(rows);
    const ICalcRowSource* source = run.bundle->GetRowSource();
    // A bundle with fewer rows would be timed on less work than the reference, so the run ends
    // here.
    if (source->GetRowCount() != rows) {
        state.SkipWithError("the bundle does not hold every row");
        return;
    }
    std::vector<double> values(kPiece);
    std::vector<uint32_t> flags(kPiece);
    for (auto _ : state) {
        double sum = 0.0;
        // 100000 rows make 24 full pieces and a last one of 1696 rows, so a pass makes 25 * 3 = 75
        // reads.
        for (int first = 0; first < rows; first += kPiece) {
            for (int k = 0; k < kInputs; ++k) {
                bool plain = false;
                const int read = source->GetPlainValues(k, first, std::min(kPiece, rows - first),
                                                        values.data(), flags.data(), plain);
                // Adding just the last value of each piece ties the sum to every read at almost no
                // cost.
                sum += values[size_t(read - 1)];
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    // A row counts once, however many inputs it has, so the rate is in rows of three values and
    // compares directly with the reference.
    state.counters["rows/s"] =
        benchmark::Counter(double(state.iterations()) * double(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BundlenDPlainBlockReads)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The reference: the data sets' own block reads of the same pieces.
void BM_DataSetBlockReads(benchmark::State& state)
{
    const int rows = int(state.range(0));
    Run run(rows);
    // These reads deliver ZDataValue objects, while GetPlainValues fills separate arrays of
    // doubles and flags. The comparison includes that difference.
    std::vector<ZDataValue> values(kPiece);
    for (auto _ : state) {
        double sum = 0.0;
        for (int first = 0; first < rows; first += kPiece) {
            for (ZDataSet* dataSet : run.dataSets) {
                uint32_t count = uint32_t(std::min(kPiece, rows - first));
                dataSet->ReadDataInto(uint32_t(first), count, values.data());
                sum += values[count - 1].GetRawValue();
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(state.iterations()) * double(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DataSetBlockReads)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
