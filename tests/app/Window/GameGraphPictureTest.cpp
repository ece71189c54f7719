// The game's graph as the program builds it: the start-up's creators, the
// built-in default document applied for a new game and the controller showing
// its first profile on the real view. The view's scene
// is rendered offscreen and the target's curve is looked for in black where
// its data lie.
#include "CurveFitWait.h"
#include "app/Game/GameFixture.h"

#include "DataSources/Bases/ZDataMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/Values/ZDataValue.h"
#include "Display/KNCurveFitDisplayItem.h"
#include "Display/KNDataDigits.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "Foundation/Process/ZDataSymbol.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZSettings.h"
#include "Game/KNController.h"
#include "Graph/KNLineGraph.h"
#include "Graph/KNLinearAxis.h"
#include "Graph/KNPlotArea.h"
#include "Graph/KNRenderSet.h"
#include "Plot/ZDataSelectorGraphicsItem.h"
#include "Plot/ZTextElement.h"
#include "Program/KinetraLanguageSetup.h"
#include "Render/Contracts/IRendererDataBundle.h"
#include "Render/CurveFits/ZCurveFitDisplayItemFactory.h"
#include "Render/CurveFits/ZCurveFitRenderer.h"
#include "Render/PlotArea/ZDataArea.h"
#include "Render/RenderSets/ZRenderSetAggregator.h"
#include "Render/RenderSets/ZRenderSetRoster.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "Render/TwoDimension/ZTwoDimensionDataRenderAggregator.h"
#include "Window/KNGameActions.h"
#include "Window/KNGraphCurveFitMenu.h"
#include "Window/KinetraView.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include "support/WaitUntil.h"
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
// How far from the expected pixel a curve's pixel may lie: the pens are
// 3 and 4 pixels wide and the polyline joins neighbouring samples.
constexpr int kTolerance = 4;

bool IsBlack(QRgb pixel)
{
    return qRed(pixel) < 40 && qGreen(pixel) < 40 && qBlue(pixel) < 40;
}

bool IsRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

struct Coverage
{
    int columns = 0; // pixel columns the curve's data cross
    int found = 0;   // of them, those with the colour near the data
};

class GameGraphPicture : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(m_home.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_home.path());
        m_oldName = GetSettingsApplicationName();
        SetSettingsApplicationName(QStringLiteral("KinetraGraphPictureTest"));
        m_view = new KinetraView(&m_window);
        m_view->resize(kWidth, kHeight);
        m_view->BuildScene();
        m_controller = std::make_unique<KNController>(nullptr, m_view);
        m_actions = std::make_unique<KNGameActions>();
        m_actions->Attach(*m_controller);
        ASSERT_TRUE(KNDefaultDocument::LoadDefaultDocumentSettings(FullDocumentPath()));
        ASSERT_TRUE(m_controller->LoadGameConfigurationFrom(FullDocumentPath()));
        m_controller->DefineRunParameters();
        m_controller->Refresh();
        m_profile = m_controller->GetCurrentSet().CurrentProfile();
    }
    void TearDown() override
    {
        m_controller.reset();
        m_actions.reset();
        delete m_view;
        SetSettingsApplicationName(m_oldName);
        GameTest::TearDown();
    }

    KNLineGraph* Graph() const { return m_view->GetLineGraph(); }
    KNRenderSet* RenderSet() const { return Graph()->GetGamePlotArea()->GetFirstRenderSet(); }

    // The scene as the window shows it, after the curves' chunked drawing
    // has had its timer turns.
    QImage Render()
    {
        QImage image(kWidth, kHeight, QImage::Format_ARGB32);
        for (int pass = 0; pass < 6; ++pass) {
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < 60)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            image.fill(Qt::white);
            QPainter painter(&image);
            m_view->scene()->render(&painter, QRectF(0, 0, kWidth, kHeight), QRectF(0, 0, kWidth, kHeight));
        }
        if (qEnvironmentVariableIsSet("KINETRA_KEEP_TEST_IMAGES"))
            image.save(QDir::temp().filePath(QStringLiteral("game-graph.png")));
        return image;
    }

    QRectF DataAreaInScene() const
    {
        const ZDataArea* area = Graph()->GetGamePlotArea()->GetDataArea();
        return area->mapRectToScene(area->rect());
    }

    // For each pixel column the renderer's points cross inside the data
    // area, whether a pixel of the colour lies within the tolerance of the
    // data's own pixel there (interpolated between samples).
    Coverage Find(const QImage& image, const ZTwoDimensionDataRender* renderer, bool (*colour)(QRgb)) const
    {
        Coverage coverage;
        IRendererDataBundle* bundle = renderer ? renderer->GetDataBundle() : nullptr;
        if (!bundle)
            return coverage;
        const KNLinearAxis* xAxis = Graph()->GetIndependentAxis();
        const KNLinearAxis* yAxis = Graph()->GetFirstDependentAxis();
        const QRectF area = DataAreaInScene().adjusted(kTolerance, kTolerance, -kTolerance, -kTolerance);
        QPointF previous;
        bool havePrevious = false;
        for (uint32_t i = 0; i < bundle->GetPointCount(); ++i) {
            ZDataValue x;
            ZDataValue y;
            if (!bundle->ReadPoint(i, x, y) || !std::isfinite(x.ToDouble()) || !std::isfinite(y.ToDouble()))
                continue;
            const QPointF point(xAxis->mapToScene(QPointF(xAxis->ValueToPosition(x.ToDouble()), 0)).x(),
                                yAxis->mapToScene(QPointF(0, yAxis->ValueToPosition(y.ToDouble()))).y());
            if (havePrevious && point.x() > previous.x()) {
                for (int column = int(std::ceil(previous.x())); column < point.x(); ++column) {
                    const double f = (column - previous.x()) / (point.x() - previous.x());
                    const double row = previous.y() + f * (point.y() - previous.y());
                    if (!area.contains(QPointF(column, row)))
                        continue;
                    ++coverage.columns;
                    // A steep segment covers every row between its ends.
                    const int top = int(std::min(previous.y(), point.y())) - kTolerance;
                    const int bottom = int(std::ceil(std::max(previous.y(), point.y()))) + kTolerance;
                    bool hit = false;
                    for (int r = top; r <= bottom && !hit; ++r)
                        hit = image.valid(column, r) && colour(image.pixel(column, r));
                    coverage.found += hit ? 1 : 0;
                }
            }
            previous = point;
            havePrevious = true;
        }
        return coverage;
    }

    // How many pixels of the colour lie inside the data area.
    int CountInside(const QImage& image, bool (*colour)(QRgb)) const
    {
        const QRect area = DataAreaInScene().toAlignedRect().intersected(image.rect());
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += colour(image.pixel(x, y)) ? 1 : 0;
        return count;
    }

    // The player chosen from the players' menu, as a click on the name does.
    void PickPlayer(const QString& name)
    {
        m_controller->PopulateNameSelector();
        for (QAction* entry : m_actions->GetUserMenu()->actions()) {
            if (entry->data().toString() == name) {
                entry->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no entry for " << name.toStdString();
    }

    // How many pixel columns of the measured column's visible curve (a run
    // that records gets a curve of its own) lie in red near its data.
    Coverage LiveCoverage(const QImage& image) const
    {
        const ZTwoDimensionDataRender* shown = nullptr;
        for (const ZTwoDimensionDataRender* curve : RenderSet()->GetActiveRenderers())
            if (curve->GetToken().GetEUID() == m_profile.DependentAxisId && curve->isVisible())
                shown = curve;
        return Find(image, shown, IsRed);
    }

    // How many pixels of the colour lie in the graph outside the data area.
    int CountOutside(const QImage& image, bool (*colour)(QRgb)) const
    {
        const QRect area = DataAreaInScene().toAlignedRect().adjusted(-2, -2, 2, 2);
        const QRect graph = Graph()->sceneBoundingRect().toAlignedRect().intersected(image.rect());
        int count = 0;
        for (int y = graph.top(); y <= graph.bottom(); ++y)
            for (int x = graph.left(); x <= graph.right(); ++x)
                count += !area.contains(x, y) && colour(image.pixel(x, y)) ? 1 : 0;
        return count;
    }

    // The scene as it is painted now, before any timer turn.
    QImage Grab() const
    {
        QImage image(kWidth, kHeight, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        m_view->scene()->render(&painter, QRectF(0, 0, kWidth, kHeight), QRectF(0, 0, kWidth, kHeight));
        return image;
    }

    // A recorded run of the measured column against the repository's time,
    // tagged as the current player's attempt at the profile when tagged.
    int AddRun(const KNProfile& profile, bool tagged, double offset = 0.0)
    {
        const int run = ZExperimentControl::Instance()->CreateRun();
        const QUuid timeId = repository->GetMasterTimeToken().GetEUID();
        std::vector<double> times;
        std::vector<double> values;
        for (int i = 0; i <= 60; ++i) {
            times.push_back(0.05 * i);
            values.push_back(0.1 + offset + 0.1 * std::sin(0.1 * i));
        }
        for (const auto& [id, column] :
             {std::pair{timeId, times}, std::pair{profile.DependentAxisId, values}}) {
            auto* measurement = dynamic_cast<ZDataMeasurement*>(repository->FindMeasurement(id));
            EXPECT_NE(measurement, nullptr);
            if (!measurement)
                return run;
            EXPECT_TRUE(measurement->AddDataSet(std::make_unique<ZDataSet>(
                QUuid::createUuid(), uint32_t(run), 1, false, ZDataSet::TimeVariable,
                datasettest::Numbers(times), datasettest::Numbers(column), measurement)));
        }
        if (tagged) {
            for (const auto& [id, value] : m_controller->BuildRunParameters(
                     profile.DependentAxisId, profile.UedId, m_controller->CurrentUserName()))
                ZDataParameterManager::Instance()->SetRunParameterValue(uint32_t(run), id, value);
        }
        return run;
    }

    // The texts and the runs' colours, as the program sets them up at start:
    // a fit's label names the time column by its symbol in the program's
    // texts.
    void UseTheProgramsTextsAndColours()
    {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope,
                           QStringLiteral("KinetraGraphPictureTest"));
        settings.setValue(QStringLiteral("Language"), QStringLiteral("enu"));
        QString language;
        KinetraLanguageSetup::Run(language, false, settings);
        BuildDefaultDataColorPalette();
    }

    // What the meter shows once it has read its bundle again.
    static QString Shown(KNDataDigits* meter)
    {
        meter->UpdateDisplay();
        return meter->GetValueElement()->GetText();
    }

    // The share of the target's and of the live run's data columns that
    // their colours cover in the picture.
    void ExpectBothCurves(const QImage& image, const char* when) const
    {
        SCOPED_TRACE(when);
        const Coverage black =
            Find(image, RenderSet()->Roster().FindRendererForToken(Graph()->GetTargetToken()), IsBlack);
        ASSERT_GT(black.columns, 200);
        EXPECT_GE(black.found, black.columns * 9 / 10)
            << "target: " << black.found << " of " << black.columns;
        const Coverage red =
            Find(image, RenderSet()->Roster().FindRendererForToken(Graph()->GetLiveToken()), IsRed);
        ASSERT_GT(red.columns, 100);
        EXPECT_GE(red.found, red.columns * 9 / 10) << "run: " << red.found << " of " << red.columns;
    }

    QTemporaryDir m_home;
    QString m_oldName;
    QWidget m_window;
    KinetraView* m_view = nullptr;
    std::unique_ptr<KNController> m_controller;
    std::unique_ptr<KNGameActions> m_actions;
    KNProfile m_profile;
};

TEST_F(GameGraphPicture, TheTargetOfANewGameIsDrawnInBlackWhereItsDataLie)
{
    ASSERT_TRUE(Graph()->IsProfileShown());
    // The meter names the sensor that is not plugged yet without a raw
    // pattern place.
    auto* runLabel =
        qobject_cast<ZDataSelectorGraphicsItem*>(m_view->GetMeasurementDigits()->GetRunSelector());
    ASSERT_NE(runLabel, nullptr);
    EXPECT_FALSE(runLabel->GetLabelText().contains(QLatin1Char('%')))
        << runLabel->GetLabelText().toStdString();
    const ZTwoDimensionDataRender* target =
        RenderSet()->Roster().FindRendererForToken(Graph()->GetTargetToken());
    ASSERT_NE(target, nullptr) << "no curve for the profile's target";
    // The curve covers the data area it draws in.
    EXPECT_EQ(target->size(), Graph()->GetGamePlotArea()->GetDataArea()->size());

    const QImage image = Render();
    const Coverage black = Find(image, target, IsBlack);
    ASSERT_GT(black.columns, 200) << "the target's data cross too little of the data area";
    EXPECT_GE(black.found, black.columns * 9 / 10) << black.found << " of " << black.columns;
    EXPECT_EQ(CountOutside(image, IsRed), 0);
}

TEST_F(GameGraphPicture, CurvesFollowTheDataAreaWhenTheWindowIsResized)
{
    m_view->LayoutScene(QSizeF(800, 600));
    const QSizeF area = Graph()->GetGamePlotArea()->GetDataArea()->size();
    ASSERT_FALSE(RenderSet()->GetActiveRenderers().isEmpty());
    for (const ZTwoDimensionDataRender* curve : RenderSet()->GetActiveRenderers())
        EXPECT_EQ(curve->size(), area);
    const QImage image = Render();
    const Coverage black =
        Find(image, RenderSet()->Roster().FindRendererForToken(Graph()->GetTargetToken()), IsBlack);
    ASSERT_GT(black.columns, 150);
    EXPECT_GE(black.found, black.columns * 9 / 10) << black.found << " of " << black.columns;
}

// The live run's curve among the set's curves (the one that is not the
// target's); null when there is none.
const ZTwoDimensionDataRender* LiveCurve(KNRenderSet* set, const ZDataToken& target)
{
    const ZTwoDimensionDataRender* targetCurve = set->Roster().FindRendererForToken(target);
    const ZTwoDimensionDataRender* live = nullptr;
    for (const ZTwoDimensionDataRender* curve : set->GetActiveRenderers())
        if (curve != targetCurve && curve->showRenderer)
            live = curve;
    return live;
}

// The game keeps its axes still when a run arrives (it neither scales on
// new runs nor lets its axes move); its plot set to scale on new runs (as
// the plot element of a saved document may ask, with 3) with free axes
// widens its value axis to the run's data: the set's request for data
// ranges goes through the plot's own aggregator back to the set, which fits
// its axis.
TEST_F(GameGraphPicture, ANewRunWidensTheValueAxisOnlyWhenThePlotScalesOnNewRuns)
{
    KNPlotArea* plot = Graph()->GetGamePlotArea();
    ASSERT_NE(plot->GetRenderSetAggregator(), nullptr);
    ASSERT_NE(RenderSet()->GetRenderAggregator(), nullptr);
    EXPECT_EQ(RenderSet()->GetRenderAggregator()->GetOwner(), plot->GetRenderSetAggregator());
    EXPECT_EQ(plot->GetRenderSetAggregator()->GetManagedRenderSetCount(), 1);
    KNLinearAxis* axis = Graph()->GetFirstDependentAxis();
    ASSERT_NE(axis, nullptr);

    // The run's values lie between 0.0 and 0.2 m.
    axis->SetUnitRange(0.05, 0.06);
    AddRun(m_profile, false);
    SpinEventLoop(ScaledMs(200));
    EXPECT_DOUBLE_EQ(axis->GetMinimum(), 0.05);
    EXPECT_DOUBLE_EQ(axis->GetMaximum(), 0.06);

    // The game also locks its axes; a plot that scales on new runs leaves
    // them free.
    plot->SetAutoScalingBehaviorWhenNewDataSetAdded(3);
    plot->SetTranslationLocked(IPlotAreaBehaviorControl::BothAxes, false);
    plot->SetScalingLocked(IPlotAreaBehaviorControl::BothAxes, false);
    AddRun(m_profile, false);
    EXPECT_TRUE(WaitUntil([&] { return axis->GetMinimum() <= 0.0 && axis->GetMaximum() >= 0.2; }))
        << axis->GetMinimum() << " to " << axis->GetMaximum();
}

// Hovering the game's graph finds the run's point nearest the pointer (the
// bundles search on their worker threads) and rings it on the run's curve.
TEST_F(GameGraphPicture, HoveringTheGraphRingsTheRunsPointUnderThePointer)
{
    AddRun(m_profile, false);
    const ZTwoDimensionDataRender* live = LiveCurve(RenderSet(), Graph()->GetTargetToken());
    ASSERT_NE(live, nullptr);
    // The run's points are aligned on a later turn of the event loop.
    ASSERT_TRUE(
        WaitUntil([&] { return live->GetDataBundle() && live->GetDataBundle()->GetPointCount() > 20; }));
    KNPlotArea* plot = Graph()->GetGamePlotArea();
    const KNLinearAxis* xAxis = Graph()->GetIndependentAxis();
    const KNLinearAxis* yAxis = Graph()->GetFirstDependentAxis();
    // The pointer on point 20 of the run (t = 1.0 s).
    const double value = 0.1 + 0.1 * std::sin(2.0);
    const QPointF point(xAxis->mapToScene(QPointF(xAxis->ValueToPosition(1.0), 0)).x(),
                        yAxis->mapToScene(QPointF(0, yAxis->ValueToPosition(value))).y());
    ASSERT_TRUE(DataAreaInScene().contains(point));

    QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
    enter.setScenePos(point);
    m_view->scene()->sendEvent(plot, &enter);
    QGraphicsSceneHoverEvent move(QEvent::GraphicsSceneHoverMove);
    move.setScenePos(point);
    move.setPos(plot->mapFromScene(move.scenePos()));
    m_view->scene()->sendEvent(plot, &move);
    ASSERT_TRUE(WaitUntil([&] { return live->markerState == 1; }));
    EXPECT_EQ(plot->GetHoverMarker().GetHoveredRenderer(), live);
    const QPointF expected = live->mapFromScene(point);
    EXPECT_NEAR(live->markerDataPoint.x(), expected.x(), 1.5);
    EXPECT_NEAR(live->markerDataPoint.y(), expected.y(), 1.5);

    QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
    m_view->scene()->sendEvent(plot, &leave);
    EXPECT_EQ(live->markerState, 0);
}

// A curve fit asked of the run's curve is shown by the display the start-up
// registered: the fitted line is drawn in the run's data colour over the
// data area, with its label naming the fit.
TEST_F(GameGraphPicture, ALinearFitOfARunIsDrawnByTheRegisteredDisplay)
{
    ASSERT_TRUE(ZCurveFitDisplayItemFactory::IsRegistered());
    UseTheProgramsTextsAndColours();
    AddRun(m_profile, false);
    auto* live = const_cast<ZTwoDimensionDataRender*>(LiveCurve(RenderSet(), Graph()->GetTargetToken()));
    ASSERT_NE(live, nullptr);
    ASSERT_TRUE(
        WaitUntil([&] { return live->GetDataBundle() && live->GetDataBundle()->GetPointCount() > 60; }));

    constexpr int kLinearFit = 1;
    auto* fit = dynamic_cast<KNCurveFitDisplayItem*>(live->AddCurveFit(kLinearFit, true, false));
    ASSERT_NE(fit, nullptr) << "no display registered for curve fits";
    EXPECT_TRUE(live->GetCurveFitItems().contains(fit));
    ASSERT_TRUE(WaitForFitToEnd(*fit));
    ASSERT_TRUE(fit->IsFitSuccessful()) << fit->GetFitStatusText().toStdString();
    ASSERT_NE(fit->GetCurveRenderer(), nullptr);
    const double slope = fit->GetParameterFitValue(0);
    const double intercept = fit->GetParameterFitValue(1);
    // The least-squares line of the run's 61 samples (v = 0.1 + 0.1 sin(2 t)).
    double st = 0, sv = 0, stt = 0, stv = 0;
    for (int i = 0; i <= 60; ++i) {
        const double t = 0.05 * i;
        const double v = 0.1 + 0.1 * std::sin(0.1 * i);
        st += t;
        sv += v;
        stt += t * t;
        stv += t * v;
    }
    const double expectedSlope = (61 * stv - st * sv) / (61 * stt - st * st);
    EXPECT_NEAR(slope, expectedSlope, 1e-6);
    EXPECT_NEAR(intercept, (sv - expectedSlope * st) / 61, 1e-6);

    const QImage image = Render();
    if (qEnvironmentVariableIsSet("KINETRA_KEEP_TEST_IMAGES"))
        image.save(QDir::temp().filePath(QStringLiteral("game-curve-fit.png")));
    // The fit is drawn in the colour of the run's data symbol (the game
    // draws the run itself in red). Along the run's time span, where the
    // run's own curve lies more than 12 pixels from the line, a pixel of the
    // fit's colour lies on the line.
    const QColor fitColor = fit->GetCurveRenderer()->GetCurveDrawingColor();
    ASSERT_EQ(fitColor.alpha(), 255);
    // The one-pixel line is smoothed: a pixel of it is the fit's colour laid
    // over the white background with some coverage.
    const auto isFitColor = [&](QRgb pixel) {
        const double p[3] = {255.0 - qRed(pixel), 255.0 - qGreen(pixel), 255.0 - qBlue(pixel)};
        const double f[3] = {255.0 - fitColor.red(), 255.0 - fitColor.green(), 255.0 - fitColor.blue()};
        const double coverage =
            (p[0] * f[0] + p[1] * f[1] + p[2] * f[2]) / (f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
        if (coverage < 0.2)
            return false;
        for (int c = 0; c < 3; ++c)
            if (std::abs(p[c] - coverage * f[c]) > 40.0)
                return false;
        return true;
    };
    const KNLinearAxis* xAxis = Graph()->GetIndependentAxis();
    const KNLinearAxis* yAxis = Graph()->GetFirstDependentAxis();
    const auto scenePoint = [&](double t, double v) {
        return QPointF(xAxis->mapToScene(QPointF(xAxis->ValueToPosition(t), 0)).x(),
                       yAxis->mapToScene(QPointF(0, yAxis->ValueToPosition(v))).y());
    };
    const QRectF area = DataAreaInScene().adjusted(kTolerance, kTolerance, -kTolerance, -kTolerance);
    int columns = 0;
    int found = 0;
    for (int i = 1; i < 60; ++i) {
        const double t = 0.05 * i;
        const QPointF onLine = scenePoint(t, slope * t + intercept);
        const QPointF onData = scenePoint(t, 0.1 + 0.1 * std::sin(0.1 * i));
        if (!area.contains(onLine) || std::abs(onLine.y() - onData.y()) <= 12.0)
            continue;
        ++columns;
        bool hit = false;
        for (int dy = -2; dy <= 2 && !hit; ++dy)
            hit = isFitColor(image.pixel(int(std::lround(onLine.x())), int(std::lround(onLine.y())) + dy));
        found += hit ? 1 : 0;
    }
    ASSERT_GT(columns, 10);
    EXPECT_GE(found, columns * 9 / 10) << found << " of " << columns;
    // The label names the fit with its values.
    ASSERT_NE(fit->GetLabel(), nullptr);
    EXPECT_TRUE(fit->GetLabel()->isVisible());
    EXPECT_TRUE(fit->GetLabel()->text().startsWith(QStringLiteral("Linear: mt + b\nm = ")))
        << fit->GetLabel()->text().toStdString();
}

// A run recorded after the profile was shown: its data set appears in the
// measurement the graph shows beside the target: the curve and the position
// meter must follow it.
TEST_F(GameGraphPicture, ARunRecordedAfterTheProfileIsShownIsDrawnInRed)
{
    ASSERT_FALSE(Graph()->GetLiveToken().GetEUID().isNull());
    AddRun(m_profile, false);
    const ZTwoDimensionDataRender* live = nullptr;
    for (const ZTwoDimensionDataRender* curve : RenderSet()->GetActiveRenderers())
        if (curve != RenderSet()->Roster().FindRendererForToken(Graph()->GetTargetToken()))
            live = curve;
    const QImage image = Render();
    ASSERT_NE(live, nullptr) << "no curve for the run";
    const Coverage red = Find(image, live, IsRed);
    ASSERT_GT(red.columns, 100);
    EXPECT_GE(red.found, red.columns * 9 / 10) << red.found << " of " << red.columns;
    // The position meter reads the same run: its newest value.
    KNDataDigits* meter = m_view->GetMeasurementDigits();
    meter->UpdateDisplay();
    EXPECT_EQ(meter->GetValueElement()->GetText(), QStringLiteral("0.07"));
}

// When a run ends the game shows the profile again, now with the player's
// run: the picture keeps the target and the run from the first paint on and
// never shows an empty plot while new curves would draw themselves.
TEST_F(GameGraphPicture, ShowingTheProfileAgainAfterARunKeepsBothCurvesDrawn)
{
    const int run = AddRun(m_profile, true);
    ExpectBothCurves(Render(), "while recording");
    const ZDataToken before = Graph()->GetLiveToken();
    m_controller->Refresh();
    ASSERT_EQ(Graph()->GetLiveToken().GetDataSetID().isNull(), false) << "the run is not the player's";
    ASSERT_NE(Graph()->GetLiveToken().GetDataSetID(), before.GetDataSetID());
    ExpectBothCurves(Grab(), "at once after the run ended");
    ExpectBothCurves(Render(), "after the events");
    // Of the measurement only the run is drawn.
    int runCurves = 0;
    for (const ZTwoDimensionDataRender* curve : RenderSet()->GetActiveRenderers())
        runCurves += curve->GetToken().GetEUID() == m_profile.DependentAxisId ? 1 : 0;
    EXPECT_EQ(runCurves, 1);

    // Shown once more unchanged (a player picked again), nothing blinks either.
    m_controller->Refresh();
    ExpectBothCurves(Grab(), "at once after showing it again");
    EXPECT_GT(run, 0);
}

// A profile the player has no run of shows the column's newest data, which
// may be another profile's run: its name is not shown as this profile's.
TEST_F(GameGraphPicture, TheMetersNameOnlyTheProfilesOwnRun)
{
    auto* measurementRun =
        qobject_cast<ZDataSelectorGraphicsItem*>(m_view->GetMeasurementDigits()->GetRunSelector());
    auto* scoreRun = qobject_cast<ZDataSelectorGraphicsItem*>(m_view->GetScoreDigits()->GetRunSelector());
    ASSERT_NE(measurementRun, nullptr);
    ASSERT_NE(scoreRun, nullptr);
    AddRun(m_profile, true);
    m_controller->Refresh();
    EXPECT_TRUE(m_view->GetMeasurementDigits()->IsRunSelectorShown());
    EXPECT_TRUE(m_view->GetScoreDigits()->IsRunSelectorShown());

    m_controller->SlotPickMeasurement();
    ASSERT_NE(m_controller->GetCurrentSet().CurrentProfile().DependentAxisId, m_profile.DependentAxisId);
    EXPECT_FALSE(m_view->GetMeasurementDigits()->IsRunSelectorShown())
        << measurementRun->GetLabelText().toStdString();
    EXPECT_FALSE(m_view->GetScoreDigits()->IsRunSelectorShown()) << scoreRun->GetLabelText().toStdString();

    m_controller->SlotPickMeasurement();
    EXPECT_TRUE(m_view->GetMeasurementDigits()->IsRunSelectorShown());
    EXPECT_TRUE(m_view->GetScoreDigits()->IsRunSelectorShown());
}

// Two players: each sees only their own run of the chosen profile. A player
// without a run of it sees the target alone, in every profile, until a run
// of theirs records, which is drawn as it comes.
TEST_F(GameGraphPicture, EachPlayerSeesOnlyTheirOwnRunOfTheProfile)
{
    m_controller->AddUser(QStringLiteral("Anna"));
    AddRun(m_profile, true, 0.3);
    m_controller->Refresh();
    ExpectBothCurves(Render(), "Anna's run");

    m_controller->AddUser(QStringLiteral("Ben"));
    QImage image = Render();
    EXPECT_EQ(CountInside(image, IsRed), 0) << "Anna's run is drawn for Ben";
    EXPECT_GT(
        Find(image, RenderSet()->Roster().FindRendererForToken(Graph()->GetTargetToken()), IsBlack).found,
        200);
    const KNProfile second = m_controller->GetCurrentSet().PositionProfileAt(1);
    m_controller->SlotPickProfile(second.UedId.toString());
    EXPECT_EQ(CountInside(Render(), IsRed), 0) << "Anna's run is drawn over another target";
    m_controller->SlotPickProfile(m_profile.UedId.toString());
    EXPECT_EQ(CountInside(Render(), IsRed), 0);

    // Ben records: his run is drawn while it comes in, and stays his.
    const int benRun = AddRun(m_profile, false);
    image = Render();
    Coverage live = LiveCoverage(image);
    ASSERT_GT(live.columns, 100);
    EXPECT_GE(live.found, live.columns * 9 / 10) << "Ben's run is not drawn while it records";
    for (const auto& [id, value] :
         m_controller->BuildRunParameters(m_profile.DependentAxisId, m_profile.UedId, QStringLiteral("Ben")))
        ZDataParameterManager::Instance()->SetRunParameterValue(uint32_t(benRun), id, value);
    m_controller->Refresh();
    ExpectBothCurves(Render(), "Ben's run");

    // Back to Anna: her run, not Ben's newer one.
    PickPlayer(QStringLiteral("Anna"));
    image = Render();
    ASSERT_FALSE(Graph()->GetLiveToken().GetDataSetID().isNull());
    live = LiveCoverage(image);
    ASSERT_GT(live.columns, 100);
    EXPECT_GE(live.found, live.columns * 9 / 10) << "Anna's run is not drawn";
    int curves = 0;
    for (const ZTwoDimensionDataRender* curve : RenderSet()->GetActiveRenderers())
        curves += curve->GetToken().GetEUID() == m_profile.DependentAxisId && curve->isVisible() ? 1 : 0;
    EXPECT_EQ(curves, 1) << "another run of the measurement is drawn beside Anna's";
    // The second profile: neither has a run of it.
    m_controller->SlotPickProfile(second.UedId.toString());
    EXPECT_EQ(CountInside(Render(), IsRed), 0);
}

// The measurement meter follows the graph's rule: the chosen player's run of
// the chosen profile, or dashes (the score meter keeps the same rule, with
// scores the calculator computes in the program). A player without a run of the profile never sees
// another player's run or a run of another profile, whatever the column
// holds, until a run of theirs records, which shows as it comes.
TEST_F(GameGraphPicture, TheMeterShowsOnlyThePlayersOwnRunOfTheProfile)
{
    KNDataDigits* measurement = m_view->GetMeasurementDigits();
    const QString dashes = measurement->GetCurrentNoValueText();
    m_controller->AddUser(QStringLiteral("Anna"));
    AddRun(m_profile, true, 0.3);
    m_controller->Refresh();
    EXPECT_EQ(Shown(measurement), QStringLiteral("0.37"));

    m_controller->AddUser(QStringLiteral("Ben"));
    EXPECT_EQ(Shown(measurement), dashes) << "Anna's run is shown for Ben";
    const KNProfile second = m_controller->GetCurrentSet().PositionProfileAt(1);
    m_controller->SlotPickProfile(second.UedId.toString());
    EXPECT_EQ(Shown(measurement), dashes) << "Anna's run is shown for another profile";
    m_controller->SlotPickProfile(m_profile.UedId.toString());
    EXPECT_EQ(Shown(measurement), dashes);

    // Ben records: his run shows as it comes in, and stays his.
    const int benRun = AddRun(m_profile, false);
    EXPECT_EQ(Shown(measurement), QStringLiteral("0.07"));
    for (const auto& [id, value] :
         m_controller->BuildRunParameters(m_profile.DependentAxisId, m_profile.UedId, QStringLiteral("Ben")))
        ZDataParameterManager::Instance()->SetRunParameterValue(uint32_t(benRun), id, value);
    m_controller->Refresh();
    EXPECT_EQ(Shown(measurement), QStringLiteral("0.07"));

    // Back to Anna: her run, not Ben's newer one; of the second profile,
    // which neither played, nothing.
    PickPlayer(QStringLiteral("Anna"));
    EXPECT_EQ(Shown(measurement), QStringLiteral("0.37"));
    m_controller->SlotPickProfile(second.UedId.toString());
    EXPECT_EQ(Shown(measurement), dashes) << "Ben's run is shown for Anna";
}

// A fit belongs to its run: another player chosen, the run's curve goes and
// its fit with it; the player chosen again, the run comes back with its fit
// as it was. While the graph's menu fits lines, a run that becomes a
// player's shown run gets a line of its own; a curve withholding another
// player's run gets none.
TEST_F(GameGraphPicture, AFitGoesAndComesBackWithItsRun)
{
    UseTheProgramsTextsAndColours();
    m_controller->AddUser(QStringLiteral("Anna"));
    AddRun(m_profile, true, 0.3);
    m_controller->Refresh();
    const ZTwoDimensionDataRender* anna = RenderSet()->Roster().FindRendererForToken(Graph()->GetLiveToken());
    ASSERT_NE(anna, nullptr);
    ASSERT_TRUE(
        WaitUntil([&] { return anna->GetDataBundle() && anna->GetDataBundle()->GetPointCount() > 60; }));
    KNGraphCurveFitMenu menu(*Graph());
    menu.SetLinearFitShown(true);
    QList<KNCurveFitDisplayItem*> fits = menu.GetFits();
    ASSERT_EQ(fits.size(), 1);
    ASSERT_TRUE(WaitForFitToEnd(*fits[0]) && fits[0]->IsFitSuccessful());
    const double intercept = fits[0]->GetParameterFitValue(1);
    const QString label = fits[0]->GetLabel()->text();

    m_controller->AddUser(QStringLiteral("Ben"));
    EXPECT_TRUE(menu.GetFits().isEmpty()) << "Anna's fit is shown for Ben";
    EXPECT_TRUE(menu.IsLinearFitShown());
    PickPlayer(QStringLiteral("Anna"));
    fits = menu.GetFits();
    ASSERT_EQ(fits.size(), 1) << "Anna's run came back without its fit";
    EXPECT_DOUBLE_EQ(fits[0]->GetParameterFitValue(1), intercept);
    EXPECT_TRUE(fits[0]->GetLabel()->isVisible());
    EXPECT_EQ(fits[0]->GetLabel()->text(), label);

    // Ben's run, once it is his shown run, is fitted on its own.
    PickPlayer(QStringLiteral("Ben"));
    AddRun(m_profile, true);
    Render();
    m_controller->Refresh();
    fits = menu.GetFits();
    ASSERT_EQ(fits.size(), 1);
    ASSERT_TRUE(WaitForFitToEnd(*fits[0]) && fits[0]->IsFitSuccessful());
    EXPECT_NEAR(fits[0]->GetParameterFitValue(1), intercept - 0.3, 1e-6) << "Ben's run shows Anna's line";
}

// A curve of the run that shows nothing (hidden while its sensor was away) is
// not kept when the profile is shown again: the run is drawn anew.
TEST_F(GameGraphPicture, ARunCurveThatShowsNothingIsDrawnAnewWhenShownAgain)
{
    AddRun(m_profile, true);
    Render();
    ZTwoDimensionDataRender* hidden = RenderSet()->Roster().FindRendererForToken(Graph()->GetLiveToken());
    ASSERT_NE(hidden, nullptr);
    hidden->setVisible(false);
    m_controller->Refresh();
    ExpectBothCurves(Render(), "after the events");
}

} // namespace

namespace {

// A position run leaves the velocity column of its run empty (the game hides
// the measurement it does not play). Velocity chosen then has no run of the
// player to show and no sensor streaming: its meters show the no-value
// dashes, not a value of another run; a velocity run that records is shown
// at once.
TEST_F(GameGraphPicture, VelocityAfterAPositionRunShowsDashesUntilVelocityIsRecorded)
{
    const KNProfile velocity = m_controller->GetCurrentSet().VelocityProfileAt(0);
    auto* column = dynamic_cast<ZDataMeasurement*>(repository->FindMeasurement(velocity.DependentAxisId));
    ASSERT_NE(column, nullptr);
    const auto addVelocity = [&](int run, std::vector<double> values) {
        std::vector<double> times;
        for (size_t i = 0; i < values.size(); ++i)
            times.push_back(0.05 * double(i));
        EXPECT_TRUE(column->AddDataSet(
            std::make_unique<ZDataSet>(QUuid::createUuid(), uint32_t(run), 1, false, ZDataSet::TimeVariable,
                                       datasettest::Numbers(times), datasettest::Numbers(values), column)));
    };
    addVelocity(AddRun(m_profile, true), {});
    m_controller->Refresh();
    KNDataDigits* meter = m_view->GetMeasurementDigits();
    meter->UpdateDisplay();
    EXPECT_EQ(meter->GetValueElement()->GetText(), QStringLiteral("0.07"));

    m_controller->SlotPickMeasurement();
    meter->UpdateDisplay();
    EXPECT_EQ(meter->GetValueElement()->GetText(), QStringLiteral("-.--"));
    EXPECT_FALSE(meter->IsRunSelectorShown());

    // The next run records velocity: the meter follows it.
    addVelocity(ZExperimentControl::Instance()->CreateRun(), {0.0, 0.1, 0.15});
    meter->UpdateDisplay();
    EXPECT_EQ(meter->GetValueElement()->GetText(), QStringLiteral("0.15"));
}

} // namespace
