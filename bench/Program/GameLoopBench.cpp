// The game played on the test program over the emulated motion sensor, on
// the X server named by DISPLAY (run it under tests/app/with_xvfb.sh or
// xvfb-run): the GUI thread's own processor time for each 50 ms poll while
// a run records, graph and meters drawn, as a share of the 50 ms budget;
// and the time from the run's stop to its score in the settings. The
// program is the Release build of the tests' emulated program.
#include "app/Acceptance/GameRoad.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace {

constexpr int kPollMs = 50;
constexpr int kRecordKey = 0;
constexpr int kNewUserKey = 4;

std::unique_ptr<GameRoad> StartedRoad(QTemporaryDir& shots)
{
    auto road = std::make_unique<GameRoad>(QStringLiteral(KINETRA_EMULATED_PATH),
                                           QStringLiteral(KINETRA_PRODUCT_RESOURCES_DIR), shots.path(),
                                           QStringLiteral("bench"));
    if (!road->Start() || !road->Command(QStringLiteral("plug")).value(QStringLiteral("ok")).toBool())
        return nullptr;
    const bool ready = road->WaitFor(
        [](const QJsonObject& s) {
            return s.value(QStringLiteral("record")).toObject().value(QStringLiteral("enabled")).toBool();
        },
        30000);
    return ready && road->WaitForNoDialog(10000) ? std::move(road) : nullptr;
}

bool Recording(GameRoad& road)
{
    return road.Command(QStringLiteral("press %1").arg(kRecordKey)).value(QStringLiteral("ok")).toBool() &&
           road.WaitFor([](const QJsonObject& s) { return s.value(QStringLiteral("experimentState")).toInt() == 2; },
                        20000);
}

bool Idle(const QJsonObject& s)
{
    return s.value(QStringLiteral("experimentState")).toInt() == 0 &&
           s.value(QStringLiteral("record")).toObject().value(QStringLiteral("enabled")).toBool();
}

// recording: a run records while the probe counts; otherwise the program
// waits with the sensor plugged (its timers, the emulated device's clock and
// the event loop's own wake-ups: the floor under the recording's figure).
void GuiThreadPerPoll(benchmark::State& state, bool recording)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no X server");
        return;
    }
    double busyMs = 0;
    double elapsedMs = 0;
    for (auto _ : state) {
        QTemporaryDir shots;
        std::unique_ptr<GameRoad> road = StartedRoad(shots);
        if (!road || (recording && !Recording(*road))) {
            state.SkipWithError("the program did not record");
            return;
        }
        // Five seconds of the run, with nothing asked of the program meanwhile.
        road->Command(QStringLiteral("probe start"));
        QThread::msleep(5000);
        const QJsonObject probe = road->Command(QStringLiteral("probe stop"));
        const double busy = probe.value(QStringLiteral("busyMs")).toDouble();
        const double elapsed = probe.value(QStringLiteral("elapsedMs")).toDouble();
        busyMs += busy;
        elapsedMs += elapsed;
        state.SetIterationTime(busy / (elapsed / kPollMs) / 1000.0);
        road->WaitFor(Idle, 20000);
        road->Quit();
    }
    state.counters["share_of_50ms"] = busyMs / elapsedMs;
}

void BM_Kinetra_GuiThreadPerPoll(benchmark::State& state)
{
    GuiThreadPerPoll(state, true);
}
BENCHMARK(BM_Kinetra_GuiThreadPerPoll)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_Reference_GuiThreadPerPollWhileWaiting(benchmark::State& state)
{
    GuiThreadPerPoll(state, false);
}
BENCHMARK(BM_Reference_GuiThreadPerPollWhileWaiting)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// A player is needed for a score: typed into the name dialog with X key events.
bool AddPlayer(GameRoad& road)
{
    if (!road.Command(QStringLiteral("press %1").arg(kNewUserKey)).value(QStringLiteral("ok")).toBool() ||
        !road.WaitForDialog(QStringLiteral("KNNameInput"), 20000))
        return false;
    QThread::msleep(300);
    return road.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("Ann")}) &&
           road.XDo({QStringLiteral("key"), QStringLiteral("Return")}) && road.WaitForNoDialog(10000);
}

int ScoreCount(const GameRoad& road, const QJsonObject& profile)
{
    QSettings ini(road.GetIniPath(), QSettings::IniFormat);
    ini.beginGroup(profile.value(QStringLiteral("measurement")).toString());
    return ini.value(profile.value(QStringLiteral("target")).toString() + QStringLiteral("/Scores/size")).toInt();
}

void BM_Kinetra_StopToScoreInSettings(benchmark::State& state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no X server");
        return;
    }
    QTemporaryDir shots;
    std::unique_ptr<GameRoad> road = StartedRoad(shots);
    if (!road || !AddPlayer(*road)) {
        state.SkipWithError("the program did not take a player");
        return;
    }
    const QJsonObject profile = road->State().value(QStringLiteral("profile")).toObject();
    int scores = ScoreCount(*road, profile);
    for (auto _ : state) {
        if (!Recording(*road)) {
            state.SkipWithError("the program did not record");
            return;
        }
        // The stop as the player sees it (Record released), then the score.
        while (road->State().value(QStringLiteral("experimentState")).toInt() != 0)
            QThread::msleep(1);
        QElapsedTimer clock;
        clock.start();
        while (ScoreCount(*road, profile) == scores && clock.elapsed() < 30000)
            QThread::msleep(1);
        state.SetIterationTime(clock.nsecsElapsed() * 1e-9);
        scores = ScoreCount(*road, profile);
        road->WaitFor(Idle, 20000);
    }
    road->Quit();
}
BENCHMARK(BM_Kinetra_StopToScoreInSettings)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
