// One 50 ms poll of a game on the GUI thread, plot drawing included: the live
// curve takes one new point, its new-data notice runs, the event loop turns
// (the curves' 200 ms drawing timers fire when due) and the graph is
// rendered into a 1024 x 768 image as a screen update would. With 1, 10 and
// 50 stored runs of the profile (hidden curves, as the game keeps them)
// beside an empty poll (the event loop turning with nothing to do). Budget:
// 2 ms per poll. A second benchmark measures the latency from an emulated
// sample to its first red pixel; its floor is one 50 ms poll plus the 200 ms
// drawing timer.
#include "DataAdapters/ZDataAdapter.h"
#include "DataBundles/ZDataBundle2D.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Game/KNProfile.h"
#include "Graph/KNLineGraph.h"
#include "Graph/KNLinearAxis.h"
#include "Graph/KNPlotArea.h"
#include "Graph/KNTwoDimensionDataRender.h"
#include "fakes/FakeRendererDataBundle.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr double kPeriod = 0.05;
constexpr int kRunPoints = 201;

QVector<QPointF> Run(double phase, int count)
{
    QVector<QPointF> points;
    for (int i = 0; i < count; ++i)
        points.append(QPointF(i * kPeriod, 1.0 + 0.5 * std::sin(i * kPeriod + phase)));
    return points;
}

// The game's graph with its target, stored runs and one live run.
class Game
{
public:
    explicit Game(int storedRuns)
    {
        ZDataBundle2D::Register();
        ZDataRepository::CreateInstance();
        m_graph = new KNLineGraph;
        m_scene.addItem(m_graph);
        m_graph->setGeometry(0, 0, kWidth, kHeight);
        m_graph->ApplyProfileScales(KNProfile());
        Add(1001, Run(0.0, kRunPoints), true);
        for (int i = 0; i < storedRuns; ++i)
            Add(1000, Run(0.3 * i, kRunPoints), false);
        m_live = &Add(1000, {}, true);
        m_live->receiving = true;
        m_image = QImage(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    }
    ~Game()
    {
        m_scene.clear();
        m_bundles.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ZDataRepository::DestroyInstance();
    }

    // One poll: a new sample, its notice, the event loop, a screen update.
    void Poll()
    {
        const int n = int(m_live->GetPointCount());
        if (n >= kRunPoints) {
            m_live->SetSeries({});
            m_liveCurve->StartIncrementalDrawing();
        }
        const int index = int(m_live->GetPointCount());
        m_liveSeries = Run(1.0, index + 1);
        m_live->SetSeries(m_liveSeries);
        ZData::ZBundleDataChangedEventArgs appended(static_cast<uint32_t>(index),
                                                    static_cast<uint32_t>(index), index + 1, 1, 1, 1, false);
        m_live->BundleDataChanged.Raise(*m_live, appended);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        Render();
    }
    void Render()
    {
        m_image.fill(Qt::white);
        QPainter painter(&m_image);
        m_scene.render(&painter, QRectF(0, 0, kWidth, kHeight), QRectF(0, 0, kWidth, kHeight));
    }
    // Whether the newest live point shows red in the last rendered image.
    bool NewestPointShows() const
    {
        if (m_liveSeries.isEmpty())
            return false;
        const QPointF p = m_liveSeries.last();
        const ZLinearAxis* x = m_graph->GetIndependentAxis();
        const ZLinearAxis* y = m_graph->GetFirstDependentAxis();
        const int px = int(x->mapToScene(QPointF(x->ValueToPosition(p.x()), 0)).x());
        const int py = int(y->mapToScene(QPointF(0, y->ValueToPosition(p.y()))).y());
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -3; dy <= 3; ++dy) {
                const QRgb c =
                    m_image.pixel(std::clamp(px + dx, 0, kWidth - 1), std::clamp(py + dy, 0, kHeight - 1));
                if (qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60)
                    return true;
            }
        return false;
    }

private:
    FakeRendererDataBundle& Add(int sourceType, const QVector<QPointF>& points, bool shown)
    {
        m_bundles.push_back(std::make_unique<FakeRendererDataBundle>());
        FakeRendererDataBundle& bundle = *m_bundles.back();
        bundle.tokens[1] = ZDataToken(QUuid::createUuid(), QUuid::createUuid(), sourceType, 0);
        bundle.SetSeries(points);
        KNPlotArea* plot = m_graph->GetGamePlotArea();
        auto* curve =
            new KNTwoDimensionDataRender(plot->GetDataArea(), &bundle, nullptr, m_graph->GetIndependentAxis(),
                                         m_graph->GetFirstDependentAxis(), nullptr, nullptr, plot);
        curve->SetPlotArea(plot);
        curve->UpdateGeometryFromDataArea();
        curve->SetShowRenderer(shown);
        curve->StartIncrementalDrawing();
        m_liveCurve = curve;
        return bundle;
    }

    QGraphicsScene m_scene;
    KNLineGraph* m_graph = nullptr;
    std::vector<std::unique_ptr<FakeRendererDataBundle>> m_bundles;
    FakeRendererDataBundle* m_live = nullptr;
    KNTwoDimensionDataRender* m_liveCurve = nullptr;
    QVector<QPointF> m_liveSeries;
    QImage m_image;
};

void BM_Kinetra_EmptyPoll(benchmark::State& state)
{
    for (auto _ : state)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}
BENCHMARK(BM_Kinetra_EmptyPoll)->Unit(benchmark::kMicrosecond);

void BM_Kinetra_GamePoll(benchmark::State& state)
{
    Game game(int(state.range(0)));
    for (auto _ : state)
        game.Poll();
    state.counters["stored_runs"] = double(state.range(0));
}
BENCHMARK(BM_Kinetra_GamePoll)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

// From a sample's notice to the first screen update that shows it, polling
// every 50 ms as the hardware timer does.
void BM_Kinetra_SampleToPixelLatency(benchmark::State& state)
{
    Game game(1);
    for (int i = 0; i < 5; ++i)
        game.Poll();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        game.Poll();
        while (!game.NewestPointShows() && timer.elapsed() < 2000) {
            QEventLoop loop;
            QTimer::singleShot(50, &loop, &QEventLoop::quit);
            loop.exec();
            game.Render();
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_Kinetra_SampleToPixelLatency)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
