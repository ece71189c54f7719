// From the end of a run (the experiment control back to stopped) until the
// high score is in the settings file: the game controller names the run,
// polls for the score, checks that the run covered the target, writes the
// table and deletes the player's earlier attempt. Runs of 201 and 2001 rows
// with 1 and 50 runs in the experiment, beside the references: a plain mean
// |target - measured| loop over arrays of the same rows, and a raw QSettings
// write of a ten-entry table with sync.
#include "GameBenchOwners.h"

#include "Calculator/Scopes/CalcManagerAccess.h"
#include "Calculator/Scopes/ZCalcManager.h"
#include "DataSources/Bases/ZDataMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/Storage/ZDataCache.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZExperimentControlEventArgs.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZResourceManager.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "Game/KNController.h"
#include "Game/KNDefaultDocument.h"
#include "Hardware/NorvaHardware.h"
#include "HardwareInterfaces/SensorEventArgs.h"
#include "Startup/KinetraCreators.h"
#include "Transports/UsbDriverMgrSet.h"
#include "fakes/FakeNorvaInterface.h"
#include "fakes/ScopedStagingFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Times the controller from the stop event until it has finished polling for the score, with short
// and long runs and with few and many runs stored. Game loads the document, announces a fake
// sensor and adds a player; MakeRun then stores a finished run without timing it, and EndRun sends
// the stop event and pumps events until the polling ends. The two references time a bare loop over
// as many rows and a bare settings write.
const QString kDocument = QStringLiteral(KINETRA_DEFAULT_DOCUMENT_DIR "/Kinetra.ini");

// Copies the values, so MakeRun can change its vector and use it again for the second column.
std::unique_ptr<ZDataCache> Column(const std::vector<double>& values)
{
    auto store = std::make_unique<ZDataCache>(true);
    store->Reserve(uint32_t(values.size()));
    for (double value : values)
        store->AppendValue(ZDataValue(value));
    return store;
}

// The program's owners with the default document applied, a game with the
// first set's sensor plugged and a player, and the settings in a temporary
// folder.
class Game
{
public:
    // The order counts: the configuration gives the profile sets, the first set gives the sensor
    // its id, and the profile is read last, with sensor and player in place. Without a loaded
    // document or a profile set it returns early, and IsReady() is then false.
    Game()
    {
        m_ok = KNDefaultDocument::LoadDefaultDocumentSettings(kDocument);
        controller = std::make_unique<KNController>();
        m_ok = m_ok && controller->LoadGameConfigurationFrom(kDocument);
        controller->DefineRunParameters();
        if (!m_ok || controller->GetProfileSets().empty())
            return;
        const KNProfileSet& first = controller->GetProfileSets().front();
        m_sensor = std::make_unique<FakeNorvaSensor>(1130);
        QDomDocument document;
        QDomElement element = document.createElement(QStringLiteral("Sensor"));
        // The fake sensor gets its id by loading an element, so one is built here with the first
        // set's id as its EUID.
        element.setAttribute(QStringLiteral("EUID"), first.GetId().toString());
        m_sensor->Load(element);
        // Set before the event is raised, so that listeners receive a sensor that already has its
        // interface.
        m_sensor->hardwareInterface = &m_device;
        Zuzer::SensorEventArgs args(m_sensor.get());
        // Raised by hand, as no real device is there to be found. IsReady() later asks the
        // controller whether it has a motion sensor.
        NorvaHardware::Instance()->SensorAdded.Raise(*NorvaHardware::Instance(), args);
        controller->AddUser(QStringLiteral("Ann"));
        // A copy, which MakeRun uses for the column and the parameters of every run.
        profile = controller->GetCurrentSet().CurrentProfile();
    }
    ~Game()
    {
        // As the first member the controller would be destroyed last, after the owners and the
        // sensor; it is ended here while they still exist.
        controller.reset();
    }
    bool IsReady() const { return m_ok && controller->HasMotionSensor(); }

    // A finished run of the player as the recording and the calculator leave it.
    int MakeRun(int rows, const QString& player)
    {
        // The new run's number ties together its two data sets and its parameters.
        const int run = ZExperimentControl::Instance()->CreateRun();
        std::vector<double> times(static_cast<size_t>(rows));
        std::vector<double> values(static_cast<size_t>(rows), 0.5);
        // Rows are 0.05 s apart, so 201 rows last 10 s and 2001 rows 100 s.
        for (int i = 0; i < rows; ++i)
            times[size_t(i)] = 0.05 * i;
        Add(profile.DependentAxisId, run, times, values);
        // Changed only after the first column was copied: the measured column is 0.5 throughout,
        // while the score column is 0.5 up to its last row, which holds 87.5.
        values.back() = 87.5;
        Add(controller->GetPositionScoreId(), run, times, values);
        for (const auto& [id, value] :
             controller->BuildRunParameters(profile.DependentAxisId, profile.UedId, player))
            ZDataParameterManager::Instance()->SetRunParameterValue(uint32_t(run), id, value);
        return run;
    }
    // The end of the run as the controller hears it, until the table is written.
    void EndRun()
    {
        ZExperimentControl* control = ZExperimentControl::Instance();
        // Carries the experiment's current run id, so a run must have been made before EndRun is
        // called.
        ExperimentControls::ZExperimentControlEventArgs args(control->GetCurrentRunId(), 2, 0, 1, true);
        // Calls the handler directly, so the time starts with the controller's own work.
        controller->OnExperimentControlEvent(*control, args);
        // No event loop runs in a benchmark, so the thread's events are delivered here; the loop
        // ends only when the controller reports that it no longer polls.
        while (controller->IsPollingScore())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
    }

    std::unique_ptr<KNController> controller;
    KNProfile profile;

private:
    void Add(const QUuid& columnId, int run, const std::vector<double>& times,
             const std::vector<double>& values)
    {
        auto* column =
            dynamic_cast<ZDataMeasurement*>(ZDataRepository::Instance()->FindMeasurement(columnId));
        // An id that is no measurement in the repository adds nothing.
        if (column)
            column->AddDataSet(std::make_unique<ZDataSet>(QUuid::createUuid(), uint32_t(run), 1, false,
                                                          ZDataSet::TimeVariable, Column(times),
                                                          Column(values), column));
    }

    QTemporaryDir m_home;
    ScopedStagingFolder m_staging;
    // Declared before the sensor, which keeps a pointer to it, and so destroyed after it.
    FakeNorvaInterface m_device{4, 1};
    std::unique_ptr<FakeNorvaSensor> m_sensor;
    bool m_ok = false;
    GameBenchOwners m_owners{m_home.path(), QStringLiteral("KinetraScoreBench")};
};

void BM_ScoreAvailableAfterStop(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const int storedRuns = int(state.range(1));
    Game game;
    if (!game.IsReady()) {
        state.SkipWithError("the game did not start");
        return;
    }
    // Starts at 1 because the timed run counts as one of the stored runs: 50 makes 49 runs here,
    // and 1 makes none. They belong to another player than the timed runs.
    for (int i = 1; i < storedRuns; ++i)
        game.MakeRun(rows, QStringLiteral("Bob"));
    for (auto _ : state) {
        // Building the run grows with the row count, so it is kept out of the time.
        state.PauseTiming();
        game.MakeRun(rows, QStringLiteral("Ann"));
        state.ResumeTiming();
        game.EndRun();
    }
    // Read back after the last pass to make sure that the timed path really led to a score; a
    // multimap keeps players with equal scores.
    std::multimap<double, QString> table;
    game.controller->ReadCurrentHighScores(table);
    if (table.empty())
        state.SkipWithError("no high score was written");
}
BENCHMARK(BM_ScoreAvailableAfterStop)
    ->Args({201, 1})
    ->Args({201, 50})
    ->Args({2001, 1})
    ->Args({2001, 50})
    ->Unit(benchmark::kMillisecond);

void BM_MeanDistanceLoopReference(benchmark::State& state)
{
    const size_t rows = size_t(state.range(0));
    std::vector<double> target(rows);
    std::vector<double> measured(rows);
    for (size_t i = 0; i < rows; ++i) {
        target[i] = std::sin(0.01 * double(i));
        // A constant distance, so the mean comes out at 0.125 for either row count.
        measured[i] = target[i] + 0.125;
    }
    for (auto _ : state) {
        double sum = 0.0;
        for (size_t i = 0; i < rows; ++i)
            sum += std::abs(target[i] - measured[i]);
        // Uses the result, without which the compiler could drop the whole loop.
        benchmark::DoNotOptimize(sum / double(rows));
    }
}
BENCHMARK(BM_MeanDistanceLoopReference)->Arg(201)->Arg(2001)->Unit(benchmark::kMicrosecond);

void BM_RawSettingsWriteReference(benchmark::State& state)
{
    QTemporaryDir home;
    // Process-wide, and effective only for QSettings objects made afterwards, so it comes before
    // the loop.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
    double score = 0.0;
    for (auto _ : state) {
        // A new object in each pass, so opening the settings is part of the time.
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Norva Vozadivovo"),
                           QStringLiteral("KinetraScoreReference"));
        settings.beginGroup(QStringLiteral("{6b1e7a00-0d0c-4000-8000-000000000008}"));
        settings.beginGroup(QStringLiteral("{6b1e7a00-0d0c-4000-8000-000000000025}"));
        settings.beginWriteArray(QStringLiteral("Scores"), 10);
        for (int i = 0; i < 10; ++i) {
            settings.setArrayIndex(i);
            settings.setValue(QStringLiteral("Name"), QStringLiteral("Ann"));
            settings.setValue(QStringLiteral("ID"), QStringLiteral("{aaaaaaaa-0000-4000-8000-000000000001}"));
            // The scores move up by one each pass, 0 to 9 and then 1 to 10, so there are changed
            // values to write every time.
            settings.setValue(QStringLiteral("Score"), score + i);
        }
        settings.endArray();
        settings.endGroup();
        settings.endGroup();
        // Writes the changes to the file at this point instead of leaving it to the destructor.
        settings.sync();
        score += 1.0;
    }
}
BENCHMARK(BM_RawSettingsWriteReference)->Unit(benchmark::kMicrosecond);

} // namespace
