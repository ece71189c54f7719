// The high-score dialog from construction to its first frame on screen: on
// a new QML engine each time (the first opening of a session) and again on
// one shared engine (every later opening, as the program keeps its engine).
// Beside it the least any QML window costs: a bare QQuickView loading an
// empty item, shown, to its first frame. All on the software scene graph.
#include "Dialogs/KNHighScores.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZResourceManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMultiMap>
#include <QQmlEngine>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

QMultiMap<double, QString> TenScores()
{
    QMultiMap<double, QString> scores;
    for (int i = 0; i < 10; ++i)
        scores.insert(50.0 + 4.5 * i, QStringLiteral("Player %1").arg(i + 1));
    return scores;
}

// The scene graph backend can be chosen once, before the first window.
void UseSoftwareSceneGraph()
{
    static const bool chosen = [] {
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        return true;
    }();
    (void)chosen;
}

struct DialogWorld
{
    DialogWorld()
    {
        UseSoftwareSceneGraph();
        SetResourcePath(QDir(QStringLiteral(":/Resources")));
        SetSettingsApplicationName(QStringLiteral("Kinetra"));
        if (!ZResourceManager::GetInstance().LoadStrings(QStringLiteral("Kinetra"), QStringLiteral("enu")))
            qFatal("the program's English texts did not load");
        owner.setGeometry(40, 40, 1024, 768);
        owner.show();
    }
    QWidget owner;
};

// Seconds from construction to the first frame the dialog's window shows;
// the dialog is then answered and destroyed outside the clock.
double OpenHighScores(QQmlEngine* engine, QWidget* owner, const QMultiMap<double, QString>& scores)
{
    QElapsedTimer clock;
    clock.start();
    double seconds = -1;
    KNHighScores dialog(scores, engine, owner);
    QObject::connect(&dialog, &QQuickWindow::frameSwapped, &dialog, [&] {
        if (seconds < 0) {
            seconds = clock.nsecsElapsed() * 1e-9;
            dialog.done(1);
        }
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &dialog, [&dialog] { dialog.done(-99); });
    watchdog.start(10000);
    if (dialog.exec() == -99)
        qFatal("the high-score dialog never showed a frame");
    return seconds;
}

void BM_Kinetra_HighScoresOpen_NewEngine(benchmark::State& state)
{
    DialogWorld world;
    const QMultiMap<double, QString> scores = TenScores();
    for (auto _ : state) {
        QQmlEngine engine;
        state.SetIterationTime(OpenHighScores(&engine, &world.owner, scores));
    }
}
BENCHMARK(BM_Kinetra_HighScoresOpen_NewEngine)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Kinetra_HighScoresOpen_SharedEngine(benchmark::State& state)
{
    DialogWorld world;
    const QMultiMap<double, QString> scores = TenScores();
    QQmlEngine engine;
    OpenHighScores(&engine, &world.owner, scores); // the session's first opening
    for (auto _ : state)
        state.SetIterationTime(OpenHighScores(&engine, &world.owner, scores));
}
BENCHMARK(BM_Kinetra_HighScoresOpen_SharedEngine)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Reference_BareQuickViewEmptyItem(benchmark::State& state)
{
    UseSoftwareSceneGraph();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Empty.qml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("import QtQuick 2.4\nItem { width: 640; height: 448 }\n") < 0)
        qFatal("the empty item could not be written");
    file.close();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QQuickView view;
        view.setSource(QUrl::fromLocalFile(path));
        QEventLoop loop;
        double seconds = -1;
        QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, [&] {
            if (seconds < 0) {
                seconds = clock.nsecsElapsed() * 1e-9;
                loop.quit();
            }
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        view.show();
        loop.exec();
        if (seconds < 0)
            qFatal("the bare view never showed a frame");
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_Reference_BareQuickViewEmptyItem)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
