// A curve fit on the game's graph as the program shows it: asked for from the
// graph's menu (and taken back with undo), labelled with its equation in the
// program's own texts, following the run's look and the time column's
// symbol, and edited through its editor, which a double-click on the label
// opens.
#include "CurveFitWait.h"
#include "app/Game/GameFixture.h"

#include "DataSources/Bases/ZDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Values/ZDataValue.h"
#include "Dialogs/KNCurveFitEditor.h"
#include "Dialogs/KNCurveFitEditorData.h"
#include "Display/KNCurveFitDisplayItem.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "Foundation/Process/ZDataSymbol.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Game/KNController.h"
#include "Graph/KNLineGraph.h"
#include "Graph/KNLinearAxis.h"
#include "Graph/KNPlotArea.h"
#include "Graph/KNRenderSet.h"
#include "Plot/ZUndoStack.h"
#include "Program/KinetraLanguageSetup.h"
#include "Render/Contracts/IRendererDataBundle.h"
#include "Render/CurveFits/ZCurveFitRenderer.h"
#include "Render/CurveFits/ZCurveFitValueTexts.h"
#include "Render/PlotArea/ZDataArea.h"
#include "Render/RenderSets/ZRenderSetRoster.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "Window/KNGraphCurveFitMenu.h"
#include "Window/KinetraView.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QLocale>
#include <QMenu>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "support/TestTimeScale.h"
#include "support/WaitUntil.h"
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kFitViewWidth = 1024;
constexpr int kFitViewHeight = 768;
constexpr int kSamples = 61;

double FitSampleTime(int i)
{
    return 0.05 * i;
}

double FitSampleValue(int i)
{
    return 0.1 + 0.1 * std::sin(0.1 * i);
}

// The editor's QML item of that name, in the visual tree (where repeated
// delegates live).
QQuickItem* FindEditorItem(KNCurveFitEditor& editor, const QString& name)
{
    QList<QQuickItem*> pending;
    if (QQuickItem* root = editor.rootObject())
        pending << root;
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeFirst();
        if (item->objectName() == name)
            return item;
        pending << item->childItems();
    }
    return nullptr;
}

class GameGraphCurveFit : public GameTest
{
protected:
    static void SetUpTestSuite() { QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software); }

    void SetUp() override
    {
        GameTest::SetUp();
        // The plot's changes are recorded, so that one can be taken back.
        ZUndoStack::Initialize(true);
        ASSERT_TRUE(m_home.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_home.path());
        m_oldName = GetSettingsApplicationName();
        SetSettingsApplicationName(QStringLiteral("KinetraCurveFitTest"));
        // The texts the program loads at start: the time column's symbol
        // among them, which the fit's equation names.
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("KinetraCurveFitTest"));
        settings.setValue(QStringLiteral("Language"), QStringLiteral("enu"));
        QString language;
        KinetraLanguageSetup::Run(language, false, settings);
        m_window.setGeometry(40, 40, kFitViewWidth, kFitViewHeight);
        m_view = new KinetraView(&m_window);
        m_view->resize(kFitViewWidth, kFitViewHeight);
        m_view->BuildScene();
        m_controller = std::make_unique<KNController>(nullptr, m_view);
        ASSERT_TRUE(KNDefaultDocument::LoadDefaultDocumentSettings(FullDocumentPath()));
        ASSERT_TRUE(m_controller->LoadGameConfigurationFrom(FullDocumentPath()));
        m_controller->DefineRunParameters();
        m_controller->Refresh();
        m_profile = m_controller->GetCurrentSet().CurrentProfile();
        BuildDefaultDataColorPalette();
        AddFittedRun();
        m_live = FindLiveRun();
        ASSERT_NE(m_live, nullptr);
        ASSERT_TRUE(WaitUntil(
            [&] { return m_live->GetDataBundle() && m_live->GetDataBundle()->GetPointCount() >= kSamples; }));
    }
    void TearDown() override
    {
        KNCurveFitDisplayItem::SetEditorOpener({});
        ZUndoStack::DestroyInstance();
        m_controller.reset();
        delete m_view;
        SetSettingsApplicationName(m_oldName);
        GameTest::TearDown();
    }

    KNLineGraph* Graph() const { return m_view->GetLineGraph(); }

    // The run of the measured column (v = 0.1 + 0.1 sin(2 t), 61 samples).
    void AddFittedRun()
    {
        const int run = ZExperimentControl::Instance()->CreateRun();
        std::vector<double> times;
        std::vector<double> values;
        for (int i = 0; i < kSamples; ++i) {
            times.push_back(FitSampleTime(i));
            values.push_back(FitSampleValue(i));
        }
        const QUuid timeId = repository->GetMasterTimeToken().GetEUID();
        for (const auto& [id, column] :
             {std::pair{timeId, times}, std::pair{m_profile.DependentAxisId, values}}) {
            auto* measurement = dynamic_cast<ZDataMeasurement*>(repository->FindMeasurement(id));
            ASSERT_NE(measurement, nullptr);
            ASSERT_TRUE(measurement->AddDataSet(std::make_unique<ZDataSet>(
                QUuid::createUuid(), uint32_t(run), 1, false, ZDataSet::TimeVariable,
                datasettest::Numbers(times), datasettest::Numbers(column), measurement)));
        }
    }

    ZTwoDimensionDataRender* FindLiveRun() const
    {
        KNRenderSet* set = Graph()->GetGamePlotArea()->GetFirstRenderSet();
        const ZTwoDimensionDataRender* target = set->Roster().FindRendererForToken(Graph()->GetTargetToken());
        ZTwoDimensionDataRender* live = nullptr;
        for (ZTwoDimensionDataRender* curve : set->GetActiveRenderers())
            if (curve != target && curve->showRenderer)
                live = curve;
        return live;
    }

    // The program's display of the live run's linear fit, once fitted.
    KNCurveFitDisplayItem* LiveFit() const
    {
        for (ZCurveFitDisplayItem* item : m_live->GetCurveFitItems())
            if (auto* fit = dynamic_cast<KNCurveFitDisplayItem*>(item))
                return fit;
        return nullptr;
    }

    // Ticks or unticks the linear fit in the graph's menu, as the user does.
    void ToggleLinearFitFromTheMenu()
    {
        QMenu menu;
        KNGraphCurveFitMenu(*Graph()).Fill(menu);
        QAction* linear = menu.findChild<QAction*>(QStringLiteral("linearFitAction"));
        ASSERT_NE(linear, nullptr);
        linear->trigger();
    }

    static bool WaitForFit(KNCurveFitDisplayItem* fit)
    {
        return WaitForFitToEnd(*fit) && fit->IsFitSuccessful();
    }

    // The point of the view over the middle of the fit's label.
    QPoint LabelPointInView(const KNCurveFitDisplayItem* fit) const
    {
        return m_view->mapFromScene(fit->GetLabel()->sceneBoundingRect().center());
    }

    QTemporaryDir m_home;
    QString m_oldName;
    QWidget m_window;
    KinetraView* m_view = nullptr;
    std::unique_ptr<KNController> m_controller;
    KNProfile m_profile;
    ZTwoDimensionDataRender* m_live = nullptr;
};

// The graph's menu asks the plot for a line through each curve: the run's
// fit is the program's display, labelled "Linear" over "mt + b" in the
// program's texts (the time column's symbol t), and listed in the menu for
// editing; the target gets none. Unticking the entry takes the fits away, as one plot change that
// undo takes back.
TEST_F(GameGraphCurveFit, TheGraphsMenuFitsALineToTheRunAndTakesItAway)
{
    KNGraphCurveFitMenu menu(*Graph());
    EXPECT_FALSE(menu.IsLinearFitShown());
    ToggleLinearFitFromTheMenu();
    EXPECT_TRUE(menu.IsLinearFitShown());
    KNCurveFitDisplayItem* fit = LiveFit();
    ASSERT_NE(fit, nullptr) << "the run has no fit";
    ASSERT_TRUE(WaitForFit(fit)) << fit->GetFitStatusText().toStdString();
    EXPECT_EQ(fit->GetEquation(), QStringLiteral("mt + b"));
    ASSERT_NE(fit->GetLabel(), nullptr);
    EXPECT_TRUE(fit->GetLabel()->isVisible());
    // The label names the fit and gives its values in the fit's formats:
    // each parameter with its uncertainty, then the regression and the
    // errors.
    const QStringList lines = fit->GetLabel()->text().split(QLatin1Char('\n'));
    const auto value = [&](int i) {
        return ZCurveFitValueTexts::FittedValue(*fit, i) + QStringLiteral(" \u00b1 ") +
               ZCurveFitValueTexts::Uncertainty(*fit, i);
    };
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("Linear: mt + b"), QStringLiteral("m = ") + value(0),
                           QStringLiteral("b = ") + value(1),
                           QStringLiteral("r = ") + ZCurveFitValueTexts::ResultValue(*fit, 0),
                           QStringLiteral("MSE = ") + ZCurveFitValueTexts::ResultValue(*fit, 1),
                           QStringLiteral("Root MSE = ") + ZCurveFitValueTexts::ResultValue(*fit, 2)}));
    // Three significant figures of the fitted slope.
    ASSERT_GE(lines.size(), 2);
    const double slope = fit->GetParameterFitValue(0);
    EXPECT_NEAR(QLocale().toDouble(lines[1].section(QLatin1Char(' '), 2, 2)), slope, std::abs(slope) * 5e-3);
    // The target is the profile's, not a measured run: it gets no fit.
    EXPECT_EQ(menu.GetFits(), QList<KNCurveFitDisplayItem*>{fit});

    QMenu shown;
    menu.Fill(shown);
    QAction* edit = nullptr;
    for (QAction* action : shown.actions())
        if (action->text() == QStringLiteral("Edit Linear: mt + b..."))
            edit = action;
    ASSERT_NE(edit, nullptr) << "the menu does not list the fit for editing";

    ToggleLinearFitFromTheMenu();
    EXPECT_FALSE(menu.IsLinearFitShown());
    EXPECT_EQ(LiveFit(), nullptr);
    EXPECT_TRUE(menu.GetFits().isEmpty());
    ZUndoStack::Instance()->Undo();
    EXPECT_TRUE(menu.IsLinearFitShown());
    EXPECT_NE(LiveFit(), nullptr);
}

// The fit follows what it fits: the run given a new symbol draws the fitted
// line and its label in the run's new colour; the time column given a new
// symbol name renames the equation's variable on the label; the run hidden
// hides its fit.
TEST_F(GameGraphCurveFit, TheFitFollowsTheRunsSymbolAndTheTimeColumnsSymbol)
{
    ToggleLinearFitFromTheMenu();
    KNCurveFitDisplayItem* fit = LiveFit();
    ASSERT_NE(fit, nullptr);
    ASSERT_TRUE(WaitForFit(fit));
    ASSERT_NE(fit->GetCurveRenderer(), nullptr);

    ZData::IDataInfo* run = m_live->GetDataBundle()->GetInputDataSet(1);
    ASSERT_NE(run, nullptr);
    ZDataSymbol look = *run->GetSymbol();
    look.SetShape((look.GetShape() + 1) % 9);
    look.SetColor(0xFF00A0F0u);
    run->SetSymbol(look);
    EXPECT_EQ(fit->GetCurveRenderer()->GetCurveDrawingColor(), QColor::fromRgba(0xFF00A0F0u));
    EXPECT_EQ(fit->GetCurveRenderer()->dataSymbol.GetSymbol().GetShape(), look.GetShape());
    EXPECT_EQ(fit->GetLabel()->brush().color(), QColor::fromRgba(0xFF00A0F0u));

    ZData::IDataSource* time = m_live->GetDataBundle()->GetInputDataSource(0);
    ASSERT_NE(time, nullptr);
    ASSERT_EQ(time->GetSymbolName(), QStringLiteral("t"));
    time->SetSymbolName(QStringLiteral("s"));
    EXPECT_EQ(fit->GetEquation(), QStringLiteral("ms + b"));
    EXPECT_TRUE(fit->GetLabel()->text().startsWith(QStringLiteral("Linear: ms + b\n")));
    time->SetSymbolName(QStringLiteral("t"));
    EXPECT_TRUE(fit->GetLabel()->text().startsWith(QStringLiteral("Linear: mt + b\n")));

    // A run hidden (another player's turn) hides its fit, curve and label.
    m_live->SetShowRenderer(false);
    EXPECT_FALSE(fit->IsVisible());
    EXPECT_FALSE(fit->GetLabel()->isVisible());
    m_live->SetShowRenderer(true);
    EXPECT_TRUE(fit->IsVisible());
    EXPECT_TRUE(fit->GetLabel()->isVisible());
}

// The label lies clear of what the graph draws: of the run's points, of the
// fitted line and of the target, in a window of the usual size and in a
// small one.
TEST_F(GameGraphCurveFit, TheLabelCoversNoneOfTheCurves)
{
    ToggleLinearFitFromTheMenu();
    KNCurveFitDisplayItem* fit = LiveFit();
    ASSERT_NE(fit, nullptr);
    ASSERT_TRUE(WaitForFit(fit));
    KNRenderSet* set = Graph()->GetGamePlotArea()->GetFirstRenderSet();
    const ZTwoDimensionDataRender* target = set->Roster().FindRendererForToken(Graph()->GetTargetToken());
    ASSERT_NE(target, nullptr);
    const double slope = fit->GetParameterFitValue(0);
    const double intercept = fit->GetParameterFitValue(1);
    for (const QSize size : {QSize(kFitViewWidth, kFitViewHeight), QSize(640, 480)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        m_view->LayoutScene(size);
        QCoreApplication::processEvents();
        const QRectF label = fit->GetLabel()->sceneBoundingRect();
        ASSERT_TRUE(fit->GetLabel()->isVisible());
        const KNLinearAxis* x = Graph()->GetIndependentAxis();
        const KNLinearAxis* y = Graph()->GetFirstDependentAxis();
        const auto scenePoint = [&](double t, double v) {
            return QPointF(x->mapToScene(QPointF(x->ValueToPosition(t), 0)).x(),
                           y->mapToScene(QPointF(0, y->ValueToPosition(v))).y());
        };
        const QRectF area = Graph()->GetGamePlotArea()->GetDataArea()->sceneBoundingRect();
        EXPECT_TRUE(area.contains(label)) << "the label leaves the data area";
        for (const ZTwoDimensionDataRender* curve :
             {static_cast<const ZTwoDimensionDataRender*>(m_live), target}) {
            const IRendererDataBundle* bundle = curve->GetDataBundle();
            ASSERT_NE(bundle, nullptr);
            int covered = 0;
            for (uint32_t i = 0; i < bundle->GetPointCount(); ++i) {
                ZDataValue t;
                ZDataValue v;
                if (bundle->ReadPoint(i, t, v))
                    covered += label.contains(scenePoint(t.ToDouble(), v.ToDouble())) ? 1 : 0;
            }
            EXPECT_EQ(covered, 0) << (curve == target ? "the target" : "the run") << " lies under the label";
        }
        int onLine = 0;
        for (double t = x->GetMinimum(); t <= x->GetMaximum(); t += 0.01)
            onLine += label.contains(scenePoint(t, slope * t + intercept)) ? 1 : 0;
        EXPECT_EQ(onLine, 0) << "the fitted line lies under the label";
    }
}

// The editor's data: a locked intercept typed in is kept by the next fit,
// which finds the slope of the best line through it; a text that is no
// number is refused; the results are listed; a fit that is deleted leaves
// the editor with nothing to change.
TEST_F(GameGraphCurveFit, TheEditorFitsAgainWithALockedInitialValue)
{
    ToggleLinearFitFromTheMenu();
    KNCurveFitDisplayItem* fit = LiveFit();
    ASSERT_NE(fit, nullptr);
    ASSERT_TRUE(WaitForFit(fit));

    KNCurveFitEditorData editor(fit, nullptr);
    ASSERT_EQ(editor.GetParameterCount(), 2);
    EXPECT_EQ(editor.GetEquation(), QStringLiteral("mt + b"));
    EXPECT_EQ(editor.GetAbbreviation(0), QStringLiteral("m"));
    EXPECT_EQ(editor.GetAbbreviation(1), QStringLiteral("b"));
    EXPECT_FALSE(editor.GetFittedValue(0).isEmpty());
    const QStringList results = editor.GetResults();
    ASSERT_EQ(results.size(), 3);
    EXPECT_TRUE(results[0].startsWith(QStringLiteral("Regression (r) = "))) << results[0].toStdString();

    EXPECT_FALSE(editor.SetInitialValue(1, QStringLiteral("half")));
    EXPECT_FALSE(editor.SetInitialValue(1, QStringLiteral("inf")));
    ASSERT_TRUE(editor.SetInitialValue(1, QStringLiteral("0.05")));
    EXPECT_EQ(editor.GetInitialValue(1), QStringLiteral("0.05"));
    editor.SetLocked(1, true);
    EXPECT_TRUE(editor.IsLocked(1));
    editor.Fit();
    ASSERT_TRUE(WaitForFit(fit)) << fit->GetFitStatusText().toStdString();
    double stv = 0;
    double stt = 0;
    for (int i = 0; i < kSamples; ++i) {
        stv += FitSampleTime(i) * (FitSampleValue(i) - 0.05);
        stt += FitSampleTime(i) * FitSampleTime(i);
    }
    EXPECT_DOUBLE_EQ(fit->GetParameterFitValue(1), 0.05);
    EXPECT_NEAR(fit->GetParameterFitValue(0), stv / stt, 1e-6);
    EXPECT_TRUE(editor.GetUncertainty(1).isEmpty()) << "a locked parameter has no uncertainty";

    editor.SetLabelShown(false);
    EXPECT_FALSE(fit->GetLabel()->isVisible());
    editor.SetLabelShown(true);

    m_live->RemoveCurveFit(KNGraphCurveFitMenu::LinearFitType);
    EXPECT_FALSE(editor.HasFit());
    EXPECT_EQ(editor.GetParameterCount(), 0);
    EXPECT_FALSE(editor.SetInitialValue(1, QStringLiteral("1")));
}

// A double-click on the label opens the fit's editor over the window; a
// click on a parameter's lock there locks it in the fit, and Close ends
// the editor.
TEST_F(GameGraphCurveFit, ADoubleClickOnTheLabelOpensTheEditor)
{
    ToggleLinearFitFromTheMenu();
    KNCurveFitDisplayItem* fit = LiveFit();
    ASSERT_NE(fit, nullptr);
    ASSERT_TRUE(WaitForFit(fit));
    ASSERT_TRUE(fit->GetLabel()->isVisible());

    QQmlEngine engine;
    m_window.show();
    int opened = 0;
    int result = 0;
    bool lockedInEditor = false;
    KNCurveFitDisplayItem::SetEditorOpener([&](KNCurveFitDisplayItem& shown) {
        ++opened;
        EXPECT_EQ(&shown, fit);
        KNCurveFitEditor editor(shown, &engine, &m_window);
        // Once the editor is laid out and drawn: click the intercept's lock,
        // then Close, each in the middle as a person would.
        auto* poll = new QTimer(&editor);
        int frames = 0;
        QObject::connect(&editor, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            QQuickItem* lock = FindEditorItem(editor, QStringLiteral("locked1"));
            QQuickItem* close = FindEditorItem(editor, QStringLiteral("closeEditorButton"));
            auto* box = qobject_cast<QQuickItem*>(editor.FindQmlDialog());
            const bool ready = lock && close && box && editor.isVisible() && lock->isVisible() &&
                               lock->width() > 1 && close->width() > 1 &&
                               box->width() >= box->property("desiredWidth").toReal() - 0.5 &&
                               box->height() >= box->property("desiredHeight").toReal() - 0.5;
            if (!ready) {
                frames = 0;
                return;
            }
            // Items in layouts take their places at the next frame.
            if (frames < 2) {
                editor.update();
                return;
            }
            const auto middle = [](QQuickItem* item) {
                return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
            };
            if (!lockedInEditor) {
                QTest::mouseClick(&editor, Qt::LeftButton, {}, middle(lock));
                lockedInEditor = fit->IsParameterLocked(1);
                return;
            }
            if (qEnvironmentVariableIsSet("KINETRA_KEEP_TEST_IMAGES"))
                editor.grabWindow().save(QDir::temp().filePath(QStringLiteral("curve-fit-editor.png")));
            poll->stop();
            QTest::mouseClick(&editor, Qt::LeftButton, {}, middle(close));
        });
        poll->start(50);
        // A safety net: an editor that never became ready ends the test.
        QTimer::singleShot(ScaledMs(60000), &editor, [&editor] { editor.done(-99); });
        result = editor.exec();
    });

    const QPoint onLabel = LabelPointInView(fit);
    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, onLabel);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(lockedInEditor) << "the click on the lock did not reach the fit";
    EXPECT_TRUE(fit->IsParameterLocked(1));
    EXPECT_EQ(result, 1);

    // Elsewhere on the graph a double-click opens nothing.
    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, QPoint(onLabel.x(), 5));
    EXPECT_EQ(opened, 1);
}

} // namespace
