// The digits meter's refresh (UpdateDisplay: read, colour, fit and, when the
// value outgrows its box, balance the value and unit widths) beside setting
// the same texts on a QGraphicsSimpleTextItem; and a save-sized progress run
// of 100 units with the controller's per-unit pause beside the same run
// without it (the difference is the wall time every document save pays on
// the GUI thread).
#include "DataStore/Repository/ZDataRepository.h"
#include "Foundation/Process/ProgressCounter.h"
#include "Plot/ZDataDigitsDisplay.h"
#include "Plot/ZProgressDialogController.h"
#include "fakes/FakeMeterBundle.h"

#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <benchmark/benchmark.h>

namespace {

// Values of changing width, as a live run shows them.
const QString kValues[] = {QStringLiteral("0.00"),    QStringLiteral("12.47"), QStringLiteral("-3.91"),
                           QStringLiteral("1024.50"), QStringLiteral("7.05"),  QStringLiteral("-118.20")};

void BM_Kinetra_DigitsMeterUpdateDisplay(benchmark::State& state)
{
    ZDataRepository::CreateInstance();
    {
        ScopedFakeMeterBundles bundles;
        QGraphicsScene scene;
        auto* meter = new ZDataDigitsDisplay;
        scene.addItem(meter);
        meter->BuildLayout();
        meter->resize(300, 120);
        meter->SetUnitText(QStringLiteral("m/s"));
        FakeMeterBundle* bundle = bundles.last;
        size_t i = 0;
        for (auto _ : state) {
            bundle->SetLatest(kValues[i++ % 6]);
            meter->UpdateDisplay();
        }
        delete meter;
    }
    ZDataRepository::DestroyInstance();
}
BENCHMARK(BM_Kinetra_DigitsMeterUpdateDisplay)->Unit(benchmark::kMicrosecond);

void BM_Reference_SimpleTextItemSetText(benchmark::State& state)
{
    QGraphicsScene scene;
    auto* item = scene.addSimpleText(QString());
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(60);
    item->setFont(font);
    size_t i = 0;
    for (auto _ : state) {
        item->setText(kValues[i++ % 6]);
        benchmark::DoNotOptimize(item->boundingRect());
    }
}
BENCHMARK(BM_Reference_SimpleTextItemSetText)->Unit(benchmark::kMicrosecond);

void RunProgress(benchmark::State& state, int pauseMs)
{
    for (auto _ : state) {
        ZProgressDialogController controller;
        controller.SetUnitPause(pauseMs);
        controller.ShowProgressDialog(true, QStringLiteral("Kinetra"), QStringLiteral("Saving"),
                                      QStringLiteral("Cancel"), nullptr);
        ProgressCounter counter{100, 0};
        controller.BeginStepRange(&counter);
        for (int i = 0; i < 100; ++i)
            controller.Step(&counter);
        controller.EndStepRange(true);
    }
}

void BM_Kinetra_ProgressRun100Units_WithPause(benchmark::State& state)
{
    RunProgress(state, 5);
}
BENCHMARK(BM_Kinetra_ProgressRun100Units_WithPause)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Reference_ProgressRun100Units_NoPause(benchmark::State& state)
{
    RunProgress(state, 0);
}
BENCHMARK(BM_Reference_ProgressRun100Units_NoPause)->Unit(benchmark::kMillisecond);

} // namespace
