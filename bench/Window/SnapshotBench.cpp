// A journal snapshot as the snapshot button takes it: the game view laid out
// and rendered at 1024 x 768 in printer-friendly colours, the player's name
// written on it, the PNG written into the staging "images" folder. Beside it
// the least any snapshot costs: filling a QImage of the same size and saving
// it as PNG into the same folder.
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Snapshots/ZSnapshotManager.h"
#include "Window/KinetraView.h"
#include "Window/MainWindow.h"
#include "app/Window/FakeWindowGame.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_Kinetra_TakeSnapShot(benchmark::State& state)
{
    QTemporaryDir staging;
    SetExperimentStagingPath(QDir(staging.path()));
    QDir(staging.path()).mkpath(QStringLiteral("images"));
    LoadEnglishTexts();
    FakeWindowWorld world;
    ZSnapshotManager& journal = ZSnapshotManager::Instance();
    journal.Clear();
    {
        MainWindow window(QString(), world.Seams());
        window.GetView()->BuildScene();
        world.game->userName = QStringLiteral("Ann");
        for (auto _ : state) {
            window.TakeSnapShot();
            state.PauseTiming();
            journal.RemoveSnapshot(0); // deletes the file as well
            state.ResumeTiming();
        }
    }
    journal.Clear();
}
BENCHMARK(BM_Kinetra_TakeSnapShot)->Unit(benchmark::kMillisecond);

void BM_Reference_QImageFillAndSavePng(benchmark::State& state)
{
    QTemporaryDir staging;
    const QString path = staging.path() + QStringLiteral("/images/JournalSnapshot0.png");
    QDir(staging.path()).mkpath(QStringLiteral("images"));
    QImage image(MainWindow::kSnapshotWidth, MainWindow::kSnapshotHeight,
                 QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        benchmark::DoNotOptimize(image.save(path, "PNG"));
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Reference_QImageFillAndSavePng)->Unit(benchmark::kMillisecond);

} // namespace
