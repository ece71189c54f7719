// Saving and opening a game of 10 and 100 runs of 2001 rows through the
// game's document manager (the program's own save and open: main.xml from
// every owner, the runs' sample files, the archive; the file checked,
// unpacked, the experiment emptied and read back), beside Info-ZIP's zip -r
// and unzip as processes on the same staging folder, in the same run.
#include "GameBenchOwners.h"

#include "Calculator/Scopes/CalcManagerAccess.h"
#include "Calculator/Scopes/ZCalcManager.h"
#include "DataSources/Bases/ZDataMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Storage/ZDataCache.h"
#include "Document/KNDocumentManager.h"
#include "Documents/IDocumentExperiment.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "Foundation/Process/DirectoryRemoval.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZResourceManager.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "Game/KNController.h"
#include "Game/KNDefaultDocument.h"
#include "Hardware/NorvaHardware.h"
#include "HardwareInterfaces/IHardwareSession.h"
#include "Startup/KinetraCreators.h"
#include "Startup/KinetraDocumentExperiment.h"
#include "Transports/UsbDriverMgrSet.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Times saving and opening a game document, and the zip and unzip programs on the same material.
// Every benchmark starts by building a Game, whose constructor fills the repository with runs and
// saves once; that save leaves the archive that the open and unzip benchmarks read and the staging
// files that the zip benchmark packs. Failure() must be checked before timing, as a failed
// constructor stops early. All files live under the one folder from BenchRoot().
const QString kDocument = QStringLiteral(KINETRA_DEFAULT_DOCUMENT_DIR "/Kinetra.ini");
constexpr int kRows = 2001;

// A memory file system when there is one, so the figures are the code's and
// not the disk's.
QString BenchRoot()
{
    // Static, so every Game in the process shares one folder, and a later game's save goes to the
    // same "game.kn" as an earlier one's. The folder is removed with its contents when the process
    // exits.
    static QTemporaryDir folder(
        (QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
        QStringLiteral("/KinetraGameDocumentBench-XXXXXX"));
    return folder.path();
}

// Makes either column of a run. The time runs from 0 to 100 s in steps of 0.05; the values lie
// between 0.25 and 0.75, shifted by one radian from run to run so that the runs differ.
std::unique_ptr<ZDataCache> Column(int player, bool time)
{
    auto store = std::make_unique<ZDataCache>(true);
    store->Reserve(uint32_t(kRows));
    for (int i = 0; i < kRows; ++i)
        store->AppendValue(ZDataValue(time ? i / 20.0 : 0.5 + 0.25 * std::sin(0.003 * i + player)));
    return store;
}

// Adds up file lengths through all subfolders; a folder that does not exist gives 0.
qint64 FolderBytes(const QString& folder)
{
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return bytes;
}

// The program's owners as the start-up makes them, the document manager on
// a new game, and a game of `runs` recorded runs saved once to "game.kn".
class Game
{
public:
    // The owners and the experiment are members, so they are complete before this body starts. The
    // first step that fails records its reason and ends the set-up, so m_failure names the
    // earliest problem.
    explicit Game(int runs) : m_runs(runs)
    {
        // Registers a pointer to a member, which is why the destructor must take it back before
        // the members go.
        IDocumentExperiment::Install(&m_experiment);
        m_manager = std::make_unique<KNDocumentManager>(nullptr);
        m_manager->SetShowProgress(false);
        m_manager->OpenStartDocument();

        m_controller = std::make_unique<KNController>();
        // The game configuration is read only if the document loaded, as the second call is
        // skipped when the first fails.
        if (!KNDefaultDocument::LoadDefaultDocumentSettings(kDocument) ||
            !m_controller->LoadGameConfigurationFrom(kDocument)) {
            m_failure = "the default document did not load";
            return;
        }
        m_controller->DefineRunParameters();
        // All runs are added to this one measurement, the dependent axis of the current set's
        // first profile.
        const QUuid measurement = m_controller->GetCurrentSet().PositionProfileAt(0).DependentAxisId;
        auto* column =
            dynamic_cast<ZDataMeasurement*>(ZDataRepository::Instance()->FindMeasurement(measurement));
        if (!column) {
            m_failure = "the profile's measurement is missing";
            return;
        }
        for (int r = 0; r < runs; ++r) {
            const int run = ZExperimentControl::Instance()->CreateRun();
            if (!column->AddDataSet(std::make_unique<ZDataSet>(QUuid::createUuid(), uint32_t(run), 1, false,
                                                               ZDataSet::TimeVariable, Column(r, true),
                                                               Column(r, false), column))) {
                m_failure = "a run was not added";
                return;
            }
        }
        // The runs are counted before the first save, so a game lacking data is reported instead
        // of being saved and timed.
        if (!HoldsAllRuns())
            m_failure = "the runs are not in the repository";
        else if (!Save())
            m_failure = "the first save failed";
    }
    ~Game()
    {
        // Controller and manager are declared above the owners and the experiment, so by
        // themselves they would be destroyed after them. They are ended here first, and the
        // experiment is uninstalled once the manager is gone.
        m_controller.reset();
        m_manager.reset();
        IDocumentExperiment::Install(nullptr);
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Null when the game is ready, else what failed.
    const char* Failure() const { return m_failure; }
    QString Path(const QString& name) const { return BenchRoot() + QLatin1Char('/') + name; }
    QString Staging() const { return GetExperimentStagingPath(); }

    bool Save() { return m_manager->SaveDocument(Path(QStringLiteral("game.kn"))); }
    bool Open() { return m_manager->OpenDocument(Path(QStringLiteral("game.kn"))); }
    // Every recorded run is in the repository with its data.
    bool HoldsAllRuns() const
    {
        // Runs without data are not counted, and the count must match exactly: for a game of 10
        // runs, both 9 and 20 runs with data are failures.
        int withData = 0;
        for (int run : ZExperimentControl::Instance()->GetRunNumbers()) {
            if (ZDataRepository::Instance()->RunHasData(1, run))
                ++withData;
        }
        return withData == m_runs;
    }

private:
    int m_runs;
    std::unique_ptr<KNController> m_controller;
    std::unique_ptr<KNDocumentManager> m_manager;
    const char* m_failure = nullptr;
    // The documents root, and with it the staging folder, under the bench's folder.
    GameBenchOwners m_owners{BenchRoot() + QStringLiteral("/config"), QStringLiteral("KinetraDocumentBench"),
                             BenchRoot() + QStringLiteral("/data")};
    // Made after the owners: it is handed their hardware manager.
    KinetraDocumentExperiment m_experiment{Zuzer::GetZuzer(), Zuzer::GetHardwareSession()};
};

// Called after the timed loop, so walking the staging folder costs the figures nothing. A kB here
// is 1000 bytes.
void Counters(benchmark::State& state, Game& game)
{
    state.counters["runs"] = double(state.range(0));
    state.counters["staging_kB"] = double(FolderBytes(game.Staging())) / 1e3;
    state.counters["file_kB"] = double(QFileInfo(game.Path(QStringLiteral("game.kn"))).size()) / 1e3;
}

void BM_GameSave(benchmark::State& state)
{
    Game game(int(state.range(0)));
    if (game.Failure()) {
        state.SkipWithError(game.Failure());
        return;
    }
    // Every pass saves the unchanged game to the same path, so after the constructor's save each
    // one meets an existing file.
    for (auto _ : state) {
        if (!game.Save()) {
            state.SkipWithError("the save failed");
            return;
        }
    }
    Counters(state, game);
}
// Wall time is used throughout, because the zip and unzip references work in child processes,
// whose CPU time is not counted as this process's own.
BENCHMARK(BM_GameSave)->Arg(10)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_GameOpen(benchmark::State& state)
{
    Game game(int(state.range(0)));
    if (game.Failure()) {
        state.SkipWithError(game.Failure());
        return;
    }
    for (auto _ : state) {
        if (!game.Open()) {
            state.SkipWithError("the open failed");
            return;
        }
    }
    // Checked once, after the last pass. Passes that added runs to those already there, instead of
    // replacing them, would give too high a count and fail here.
    if (!game.HoldsAllRuns())
        state.SkipWithError("the opened game lacks runs");
    Counters(state, game);
}
BENCHMARK(BM_GameOpen)->Arg(10)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);

// True only when the program is found, starts, ends by itself within ten minutes and returns 0. A
// missing program, a crash and a non-zero exit code all give false, so the caller's message covers
// them together.
bool RunProcess(const QString& program, const QStringList& arguments, const QString& folder)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return false;
    QProcess process;
    process.setWorkingDirectory(folder);
    // Discards what the program prints, which would otherwise collect in the QProcess buffer.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(path, arguments);
    // The order matters: the exit status and code mean something only once the process has
    // finished. A process still running after the limit is killed by the QProcess destructor.
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

void BM_InfoZipZipReference(benchmark::State& state)
{
    Game game(int(state.range(0)));
    if (game.Failure()) {
        state.SkipWithError(game.Failure());
        return;
    }
    const QString target = game.Path(QStringLiteral("infozip.zip"));
    for (auto _ : state) {
        // zip updates an archive that already exists, so without the removal later passes would do
        // different work from the first.
        QFile::remove(target);
        // Packs "." with the staging folder as working directory, so the entry names are relative
        // to it. The options are quiet, compression level 6 and recursive.
        if (!RunProcess(QStringLiteral("zip"), {QStringLiteral("-q6r"), target, QStringLiteral(".")},
                        game.Staging())) {
            state.SkipWithError("zip failed or is not installed");
            return;
        }
    }
    state.counters["file_kB"] = double(QFileInfo(target).size()) / 1e3;
}
BENCHMARK(BM_InfoZipZipReference)->Arg(10)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_InfoZipUnzipReference(benchmark::State& state)
{
    Game game(int(state.range(0)));
    if (game.Failure()) {
        state.SkipWithError(game.Failure());
        return;
    }
    const QString out = game.Path(QStringLiteral("unzip-out"));
    for (auto _ : state) {
        // Every pass unpacks into an empty folder. Clearing and making it falls inside the timed
        // loop, so the figure includes both.
        RemoveDirectoryRecursively(out);
        QDir().mkpath(out);
        if (!RunProcess(
                QStringLiteral("unzip"),
                {QStringLiteral("-qo"), game.Path(QStringLiteral("game.kn")), QStringLiteral("-d"), out},
                BenchRoot())) {
            state.SkipWithError("unzip failed or is not installed");
            return;
        }
    }
}
BENCHMARK(BM_InfoZipUnzipReference)->Arg(10)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
