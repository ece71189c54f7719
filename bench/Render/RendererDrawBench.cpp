// The two-dimensional renderer drawing a noisy run of 10^6 points to
// completion, chunk by chunk through its off-screen image, beside QCustomPlot
// drawing the same points into an image of the same size; one paint of a
// live run of 10^5 points that adds one 50 ms poll's new points (50 at 1 kHz);
// a hover query beside QCustomPlot's selectTest; and the million points as
// round marks, as crosses and as the area under the curve, reduced to pixel
// columns and point by point. The million points are
// drawn once from a fake bundle holding them and once as the program reads
// them: the two-dimensional bundle over two data sets of the repository.
#include "Analysis/INearestPointSource.h"
#include "Analysis/ZFindNearestPointEventArgs.h"
#include "Analysis/ZNearestDataPoint.h"
#include "DataAdapters/ZDataAdapter.h"
#include "DataBundles/ZDataBundle2D.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Storage/ZDataCache.h"
#include "Plot/ZLinearAxis.h"
#include "Render/TwoDimension/ZRendererBundleAdapter.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "Shared/BenchSensorColumn.h"
#include "fakes/FakeNearestPointSource.h"
#include "fakes/FakeRendererDataBundle.h"
#include "fakes/ScopedStagingFolder.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <random>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 600;

// t = i / 1000 s, a sine with noise.
void NoisySignal(int count, QVector<double>& t, QVector<double>& v)
{
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 0.2);
    t.resize(count);
    v.resize(count);
    for (int i = 0; i < count; ++i) {
        t[i] = i / 1000.0;
        v[i] = 5.0 * std::sin(t[i] / 40.0) + noise(random);
    }
}

struct Drawing
{
    explicit Drawing(const QVector<double>& t, const QVector<double>& v, double seconds)
        : x(nullptr, nullptr, nullptr, true, false), y(nullptr, nullptr, nullptr, false, false)
    {
        x.resize(kWidth, 20);
        x.SetUnitRange(0, seconds);
        y.resize(20, kHeight);
        y.SetUnitRange(-7, 7);
        bundle.xs.reserve(t.size());
        bundle.ys.reserve(v.size());
        for (int i = 0; i < t.size(); ++i) {
            bundle.xs.append(ZDataValue(t[i]));
            bundle.ys.append(ZDataValue(v[i]));
        }
        renderer = std::make_unique<ZTwoDimensionDataRender>(nullptr, &bundle, nullptr, &x, &y, nullptr);
        renderer->resize(kWidth, kHeight);
        renderer->baseColor = QColor(Qt::red);
        renderer->showDataPoints = false;
    }
    ZLinearAxis x;
    ZLinearAxis y;
    FakeRendererDataBundle bundle;
    std::unique_ptr<ZTwoDimensionDataRender> renderer;
};

// Times drawing the renderer's whole run, paint after paint, into an
// image of the plot's size; counts the paints.
void DrawToCompletion(benchmark::State& state, ZTwoDimensionDataRender& renderer)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    int paints = 0;
    for (auto _ : state) {
        renderer.StartIncrementalDrawing();
        while (!renderer.drawingStopped) {
            image.fill(Qt::white);
            QPainter painter(&image);
            renderer.paint(&painter, nullptr, nullptr);
            ++paints;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["paints"] = benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
}

void BM_Kinetra_DrawMillionPointsToCompletion(benchmark::State& state)
{
    QVector<double> t;
    QVector<double> v;
    NoisySignal(1000000, t, v);
    Drawing drawing(t, v, 1000.0);
    DrawToCompletion(state, *drawing.renderer);
}
BENCHMARK(BM_Kinetra_DrawMillionPointsToCompletion)->Unit(benchmark::kMillisecond);

// The renderer over the two-dimensional bundle of two columns of one run,
// paired by index as a run's values pair with its time column. The
// repository goes after the bundle that reads its columns.
struct RepositoryDrawing
{
    RepositoryDrawing(const QVector<double>& t, const QVector<double>& v, double seconds)
        : x(nullptr, nullptr, nullptr, true, false), y(nullptr, nullptr, nullptr, false, false)
    {
        ZDataRepository::CreateInstance();
        const QUuid run = QUuid::createUuid();
        const ZDataToken times = AddRunColumn(run, t.constData(), std::size_t(t.size()), 1000.0);
        const ZDataToken values = AddRunColumn(run, v.constData(), std::size_t(v.size()), 1000.0);
        bundle = std::make_unique<ZDataBundle2D>(nullptr);
        bundle->SetAlignmentMode(1);
        bundle->SetInputToken(0, times);
        bundle->SetInputToken(1, values);
        bundle->FlushAlignment();
        adapter = std::make_unique<ZRendererBundleAdapter>(bundle.get());
        x.resize(kWidth, 20);
        x.SetUnitRange(0, seconds);
        y.resize(20, kHeight);
        y.SetUnitRange(-7, 7);
        renderer =
            std::make_unique<ZTwoDimensionDataRender>(nullptr, adapter.get(), nullptr, &x, &y, nullptr);
        renderer->resize(kWidth, kHeight);
        renderer->baseColor = QColor(Qt::red);
        renderer->showDataPoints = false;
    }
    ~RepositoryDrawing()
    {
        renderer.reset();
        adapter.reset();
        bundle.reset();
        ZDataRepository::DestroyInstance();
    }
    RepositoryDrawing(const RepositoryDrawing&) = delete;
    RepositoryDrawing& operator=(const RepositoryDrawing&) = delete;

    // The columns' stores map their files in the experiment's staging folder.
    ScopedStagingFolder staging;
    ZLinearAxis x;
    ZLinearAxis y;
    std::unique_ptr<ZDataBundle2D> bundle;
    std::unique_ptr<ZRendererBundleAdapter> adapter;
    std::unique_ptr<ZTwoDimensionDataRender> renderer;
};

// The same million points drawn as marks (round, or crosses for
// appearance 2) or as the area under the curve, reduced to pixel columns
// (argument 1) or point by point (0).
void DrawMillionFills(benchmark::State& state, bool marks, int appearance = 0)
{
    QVector<double> t;
    QVector<double> v;
    NoisySignal(1000000, t, v);
    Drawing drawing(t, v, 1000.0);
    drawing.renderer->reduceToPixelColumns = state.range(0) != 0;
    drawing.renderer->showConnectingLines = false;
    drawing.renderer->showDataPoints = marks;
    drawing.renderer->dataPointAppearance = appearance;
    drawing.renderer->dataPointSize = 4;
    drawing.renderer->showAreaUnderCurve = !marks;
    DrawToCompletion(state, *drawing.renderer);
}

void BM_Kinetra_DrawMillionMarks(benchmark::State& state)
{
    DrawMillionFills(state, true);
}
BENCHMARK(BM_Kinetra_DrawMillionMarks)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Kinetra_DrawMillionCrosses(benchmark::State& state)
{
    DrawMillionFills(state, true, 2);
}
BENCHMARK(BM_Kinetra_DrawMillionCrosses)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Kinetra_DrawMillionArea(benchmark::State& state)
{
    DrawMillionFills(state, false);
}
BENCHMARK(BM_Kinetra_DrawMillionArea)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// QCustomPlot's picture of the points, its axis rectangle filling the
// image and its axes hidden, so that its data pixels are the renderer's.
QImage QCustomPlotPicture(const QVector<double>& t, const QVector<double>& v, double seconds, QPointF& origin)
{
    QCustomPlot plot;
    plot.resize(kWidth, kHeight);
    plot.plotLayout()->setMargins(QMargins(0, 0, 0, 0));
    plot.axisRect()->setAutoMargins(QCP::msNone);
    plot.axisRect()->setMargins(QMargins(0, 0, 0, 0));
    plot.xAxis->setVisible(false);
    plot.yAxis->setVisible(false);
    QCPGraph* graph = plot.addGraph();
    graph->setData(t, v, true);
    graph->setPen(QPen(Qt::red));
    plot.xAxis->setRange(0, seconds);
    plot.yAxis->setRange(-7, 7);
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QCPPainter painter(&image);
    plot.toPainter(&painter, kWidth, kHeight);
    painter.end();
    // Where it put the data origin, in the layout of the drawing just made.
    origin = QPointF(plot.xAxis->coordToPixel(0.0), plot.yAxis->coordToPixel(0.0));
    return image;
}

// How far two pictures of a red curve on white agree: the pixels either
// draws (a pixel's coverage read from its green channel), those only one of
// them draws, and the mean difference of the coverage where either draws.
struct PictureMatch
{
    int drawn = 0;
    int onlyOne = 0;
    double meanCoverageDifference = 0.0;
    // Pixels one of them draws with no pixel of the other's at or beside
    // them (within one pixel).
    int unmatched = 0;
};

// The coverage of a red curve on white at (x, y), 0 outside the picture.
int Coverage(const QImage& image, int x, int y)
{
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() ? 255 - qGreen(image.pixel(x, y)) : 0;
}

bool DrawnNear(const QImage& image, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (Coverage(image, x + dx, y + dy) > 0)
                return true;
    return false;
}

PictureMatch ComparePictures(const QImage& a, const QImage& b, int dx, int dy)
{
    PictureMatch match;
    double difference = 0.0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const int bx = x + dx;
            const int by = y + dy;
            const int ca = Coverage(a, x, y);
            const int cb = Coverage(b, bx, by);
            if (ca == 0 && cb == 0)
                continue;
            ++match.drawn;
            if (ca == 0 || cb == 0)
                ++match.onlyOne;
            if ((ca > 0 && !DrawnNear(b, bx, by)) || (cb > 0 && !DrawnNear(a, x, y)))
                ++match.unmatched;
            difference += std::abs(ca - cb) / 255.0;
        }
    }
    match.meanCoverageDifference = match.drawn > 0 ? difference / match.drawn : 0.0;
    return match;
}

void BM_Kinetra_DrawMillionPointsFromTheRepository(benchmark::State& state)
{
    QVector<double> t;
    QVector<double> v;
    NoisySignal(1000000, t, v);
    RepositoryDrawing drawing(t, v, 1000.0);
    if (drawing.adapter->GetPointCount() != uint32_t(t.size())) {
        state.SkipWithError("the bundle does not pair the run's points");
        return;
    }
    DrawToCompletion(state, *drawing.renderer);

    // The renderer's picture beside QCustomPlot's of the same points: the
    // same pixels drawn, placed by where each puts the data origin.
    QImage ours(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    ours.fill(Qt::white);
    {
        drawing.renderer->StartIncrementalDrawing();
        QPainter painter(&ours);
        while (!drawing.renderer->drawingStopped)
            drawing.renderer->paint(&painter, nullptr, nullptr);
    }
    QPointF reference;
    const QImage theirs = QCustomPlotPicture(t, v, 1000.0, reference);
    QPointF origin;
    drawing.renderer->MapDataPointToPixels(ZDataValue(0.0), ZDataValue(0.0), origin);
    const int dx = int(std::lround(reference.x() - origin.x()));
    const int dy = int(std::lround(reference.y() - origin.y()));
    const PictureMatch match = ComparePictures(ours, theirs, dx, dy);
    if (qEnvironmentVariableIsSet("KINETRA_KEEP_BENCH_IMAGES")) {
        ours.save(QStringLiteral("million-kinetra.png"));
        theirs.save(QStringLiteral("million-qcustomplot.png"));
    }
    state.counters["drawnPixels"] = match.drawn;
    state.counters["pixelsOnlyOneDraws"] = match.onlyOne;
    state.counters["meanCoverageDifference"] = match.meanCoverageDifference;
    state.counters["pixelsUnmatched"] = match.unmatched;
    // Every pixel either draws lies at or beside a pixel the other draws.
    // Seen from outside, QCustomPlot covers in each pixel column the range
    // of the points of that column and of the column before it, the
    // renderer the range of the column's own points (and its joins): the
    // pixels only one draws (about 8 %) lie at the ends of the columns'
    // ranges, where the two pictures reach a row or a few further or less
    // far. The spacing rule changes none of it (drawn without spacing, the
    // same pixels differ).
    if (match.drawn == 0 || match.unmatched > 0 || match.onlyOne > match.drawn / 10)
        state.SkipWithError("the renderer's picture does not cover QCustomPlot's pixels");
}
BENCHMARK(BM_Kinetra_DrawMillionPointsFromTheRepository)->Unit(benchmark::kMillisecond);

void BM_Reference_QCustomPlotDrawMillionPoints(benchmark::State& state)
{
    QVector<double> t;
    QVector<double> v;
    NoisySignal(1000000, t, v);
    QCustomPlot plot;
    plot.resize(kWidth, kHeight);
    QCPGraph* graph = plot.addGraph();
    graph->setData(t, v, true);
    graph->setPen(QPen(Qt::red));
    plot.xAxis->setRange(0, 1000.0);
    plot.yAxis->setRange(-7, 7);
    plot.replot();
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QCPPainter painter(&image);
        plot.toPainter(&painter, kWidth, kHeight);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_Reference_QCustomPlotDrawMillionPoints)->Unit(benchmark::kMillisecond);

void BM_Kinetra_PaintOnePollOnALiveRun(benchmark::State& state)
{
    QVector<double> t;
    QVector<double> v;
    NoisySignal(100000 + 50 * 4000, t, v);
    Drawing drawing(t.mid(0, 100000), v.mid(0, 100000), 400.0);
    drawing.bundle.receiving = true;
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    drawing.renderer->StartIncrementalDrawing();
    for (int i = 0; i < 200 && drawing.renderer->nextIndexToDraw < 100000; ++i) {
        QPainter painter(&image);
        drawing.renderer->paint(&painter, nullptr, nullptr);
    }
    int next = 100000;
    for (auto _ : state) {
        state.PauseTiming();
        if (next + 50 > t.size())
            next = 100000;
        for (int i = next; i < next + 50; ++i) {
            drawing.bundle.xs.append(ZDataValue(t[i]));
            drawing.bundle.ys.append(ZDataValue(v[i]));
        }
        next += 50;
        state.ResumeTiming();
        drawing.renderer->OnDataAppended(uint32_t(drawing.bundle.xs.size() - 1));
        QPainter painter(&image);
        drawing.renderer->paint(&painter, nullptr, nullptr);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_Kinetra_PaintOnePollOnALiveRun)->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace

namespace {

// Receives the bundle search's answer.
class HoverAnswer : public ZEventHandlerHost
{
public:
    void OnFound(INearestPointSource&, ZData::ZFindNearestPointEventArgs& args)
    {
        index.store(args.PointIndex);
        done.store(true);
    }
    std::atomic<bool> done{false};
    std::atomic<int> index{-1};
};

// A hover over a run of 10^6 points, the same work on both sides: the
// nearest-point search over all the points (the bundle's search, as the
// program runs it: the worker's scan in blocks, its answer handed back to
// this thread) and then the renderer's two searches at the index it names,
// beside QCustomPlot's selectTest on the same points, which searches the
// visible data itself. Wall time on both sides: the scan runs on the
// search's worker thread.
void BM_Kinetra_HoverQuery(benchmark::State& state)
{
    QVector<double> t;
    QVector<double> v;
    NoisySignal(1000000, t, v);
    Drawing drawing(t, v, 1000.0);
    FakeNearestPointSource source;
    {
        std::vector<std::pair<double, double>> points;
        points.reserve(size_t(t.size()));
        for (int i = 0; i < t.size(); ++i)
            points.emplace_back(t[i], v[i]);
        source.SetPlainPoints(points);
    }
    HoverAnswer answer;
    ZNearestDataPoint search;
    search.SetPauseFunction([](int) {});
    search.SetSource(&source);
    search.NearestPointFound.AddHandler(MakeDelegate(&answer, &HoverAnswer::OnFound));
    // The pointer 1.5 pixels right of and 2 pixels above point 500000; the
    // search weighs both axes in pixels, as the renderer asks it to.
    const int target = 500000;
    const double pixelsPerSecond = kWidth / 1000.0;
    const double pixelsPerUnit = kHeight / 14.0;
    const double mouseT = t[target] + 1.5 / pixelsPerSecond;
    const double mouseV = v[target] + 2.0 / pixelsPerUnit;
    QPointF dataPoint;
    ZDataValue x;
    ZDataValue y;
    drawing.bundle.ReadPoint(target, x, y);
    drawing.renderer->MapDataPointToPixels(x, y, dataPoint);
    const QPointF mouse = dataPoint + QPointF(1.5, -2.0);
    int found = -1;
    for (auto _ : state) {
        answer.done.store(false);
        search.FindNearestPoint(mouseT, mouseV, pixelsPerSecond, pixelsPerUnit, false);
        while (!answer.done.load())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        found = answer.index.load();
        QPointF point;
        int kind = drawing.renderer->FindNearestDataPoint(found, mouse, 100.0, point);
        kind += drawing.renderer->FindNearestPointOnCurve(found, mouse, 50000.0, point);
        benchmark::DoNotOptimize(kind);
        benchmark::DoNotOptimize(point);
    }
    state.counters["foundIndex"] = found;
}
BENCHMARK(BM_Kinetra_HoverQuery)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_Reference_QCustomPlotSelectTest(benchmark::State& state)
{
    QVector<double> t;
    QVector<double> v;
    NoisySignal(1000000, t, v);
    QCustomPlot plot;
    plot.resize(kWidth, kHeight);
    QCPGraph* graph = plot.addGraph();
    graph->setData(t, v, true);
    plot.xAxis->setRange(0, 1000.0);
    plot.yAxis->setRange(-7, 7);
    plot.replot();
    const QPointF mouse(plot.xAxis->coordToPixel(t[500000]) + 1.5, plot.yAxis->coordToPixel(v[500000]) - 2.0);
    for (auto _ : state) {
        QVariant details;
        benchmark::DoNotOptimize(graph->selectTest(mouse, false, &details));
    }
}
BENCHMARK(BM_Reference_QCustomPlotSelectTest)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
