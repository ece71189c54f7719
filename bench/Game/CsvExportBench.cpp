// The game's text export: nine players with one position run of 2001 rows
// each (10 columns with the time), collected from the data store, lined up
// on time and written as comma-separated text, beside the reference: a plain
// QTextStream write of the same numbers to a file.
#include "GameBenchOwners.h"

#include "Calculator/Scopes/CalcManagerAccess.h"
#include "Calculator/Scopes/ZCalcManager.h"
#include "DataSources/Bases/ZDataMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/Storage/ZDataCache.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZResourceManager.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "Game/KNController.h"
#include "Game/KNCsvExport.h"
#include "Game/KNDefaultDocument.h"
#include "Hardware/NorvaHardware.h"
#include "Startup/KinetraCreators.h"
#include "Transports/UsbDriverMgrSet.h"
#include "fakes/ScopedStagingFolder.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Times the export as a whole, then its collecting and encoding steps apart, against a plain
// stream writing equally many rows and columns. Each export benchmark first builds a Game, which
// loads the document and fills one measurement with a run per player, and checks IsReady before
// timing. Sample() supplies the values to both the game and the reference, so the two sides write
// the same numbers.
const QString kDocument = QStringLiteral(KINETRA_DEFAULT_DOCUMENT_DIR "/Kinetra.ini");
constexpr int kRows = 2001;
constexpr int kPlayers = 9;

// Copies the values into a new cache, so the caller may reuse its vector; the data set made from
// the cache takes over ownership.
std::unique_ptr<ZDataCache> Column(const std::vector<double>& values)
{
    auto store = std::make_unique<ZDataCache>(true);
    store->Reserve(uint32_t(values.size()));
    for (double value : values)
        store->AppendValue(ZDataValue(value));
    return store;
}

double Sample(int player, int row)
{
    return 0.5 + 0.25 * std::sin(0.003 * row + player);
}

// The program's owners with the default document applied and nine players
// with a run each.
class Game
{
public:
    // The member initialisers have already made the temporary folder, the staging folder and the
    // owners when this body runs, so the document can be loaded at once. A failed step leaves m_ok
    // false and the game without its full set of runs.
    Game()
    {
        m_ok = KNDefaultDocument::LoadDefaultDocumentSettings(kDocument);
        controller = std::make_unique<KNController>();
        m_ok = m_ok && controller->LoadGameConfigurationFrom(kDocument);
        controller->DefineRunParameters();
        if (!m_ok)
            return;
        // All nine runs go into this one measurement, the dependent axis of the current set's
        // first profile.
        const KNProfile profile = controller->GetCurrentSet().PositionProfileAt(0);
        auto* column = dynamic_cast<ZDataMeasurement*>(
            ZDataRepository::Instance()->FindMeasurement(profile.DependentAxisId));
        m_ok = column != nullptr;
        for (int p = 0; m_ok && p < kPlayers; ++p) {
            const QString player = QStringLiteral("Player %1").arg(p + 1);
            controller->AddUser(player);
            // The run number is the link between the data set and the run parameters set below.
            const int run = ZExperimentControl::Instance()->CreateRun();
            std::vector<double> times(kRows);
            std::vector<double> values(kRows);
            for (int i = 0; i < kRows; ++i) {
                // Twenty rows a second, so the last row, 2000, is at 100 s.
                times[size_t(i)] = i / 20.0;
                values[size_t(i)] = Sample(p, i);
            }
            column->AddDataSet(std::make_unique<ZDataSet>(QUuid::createUuid(), uint32_t(run), 1, false,
                                                          ZDataSet::TimeVariable, Column(times),
                                                          Column(values), column));
            // These parameters are built from the player's name, which the data set itself does
            // not carry.
            for (const auto& [id, value] :
                 controller->BuildRunParameters(profile.DependentAxisId, profile.UedId, player))
                ZDataParameterManager::Instance()->SetRunParameterValue(uint32_t(run), id, value);
        }
    }
    ~Game()
    {
        // The controller is the first member, so left to itself it would be destroyed last, after
        // the owners it works with. Resetting it here ends it while they still exist.
        controller.reset();
    }
    bool IsReady() const { return m_ok; }
    QString Path(const QString& name) const { return m_home.path() + QLatin1Char('/') + name; }

    std::unique_ptr<KNController> controller;

private:
    QTemporaryDir m_home;
    ScopedStagingFolder m_staging;
    bool m_ok = false;
    // Its initialiser reads m_home's path, so m_home must stay declared above it.
    GameBenchOwners m_owners{m_home.path(), QStringLiteral("KinetraCsvBench")};
};

void BM_CsvExportOfTenColumns(benchmark::State& state)
{
    Game game;
    if (!game.IsReady()) {
        state.SkipWithError("the game did not start");
        return;
    }
    const QString path = game.Path(QStringLiteral("game.csv"));
    for (auto _ : state) {
        if (!KNCsvExport::Export(*game.controller, path)) {
            state.SkipWithError("the export failed");
            return;
        }
    }
    // The label and title rows and one row per sample.
    QFile file(path);
    // That is 2003 line feeds, so the last row must end in one too. Since all passes write to one
    // path, a file that grew with each pass would also fail here.
    if (!file.open(QIODevice::ReadOnly) || file.readAll().count('\n') != kRows + 2)
        state.SkipWithError("the file does not hold every row");
    // An item is a row of ten columns, not a single number.
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CsvExportOfTenColumns)->Unit(benchmark::kMillisecond);

// The export's two halves: the runs read from the store and lined up, and
// the table turned into the file's bytes.
void BM_CsvCollect(benchmark::State& state)
{
    Game game;
    if (!game.IsReady()) {
        state.SkipWithError("the game did not start");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(KNCsvExport::Collect(*game.controller));
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CsvCollect)->Unit(benchmark::kMillisecond);

void BM_CsvEncode(benchmark::State& state)
{
    Game game;
    if (!game.IsReady()) {
        state.SkipWithError("the game did not start");
        return;
    }
    // Collected once before the loop, so the passes time the encoding alone, over the same table.
    const KNCsvExport::Table table = KNCsvExport::Collect(*game.controller);
    for (auto _ : state)
        benchmark::DoNotOptimize(KNCsvExport::Encode(table));
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CsvEncode)->Unit(benchmark::kMillisecond);

void BM_PlainTextStreamReference(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/plain.csv");
    // Column 0 holds the time and columns 1 to 9 the players, hence the p + 1 below.
    std::vector<std::vector<double>> columns(kPlayers + 1, std::vector<double>(kRows));
    for (int i = 0; i < kRows; ++i) {
        columns[0][size_t(i)] = i / 20.0;
        for (int p = 0; p < kPlayers; ++p)
            columns[size_t(p + 1)][size_t(i)] = Sample(p, i);
    }
    for (auto _ : state) {
        // Opened anew in each pass, so opening, truncating and closing the file are part of the
        // time.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            state.SkipWithError("cannot write");
            return;
        }
        QTextStream out(&file);
        for (int i = 0; i < kRows; ++i) {
            for (size_t c = 0; c < columns.size(); ++c) {
                if (c)
                    out << ',';
                // The stream's default is six significant digits: player 1's first sample,
                // 0.71036775, goes out as 0.710368.
                out << columns[c][size_t(i)];
            }
            out << '\n';
        }
        // Hands the buffered text to the file, which its destructor then closes at the end of the
        // pass.
        out.flush();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PlainTextStreamReference)->Unit(benchmark::kMillisecond);

} // namespace
