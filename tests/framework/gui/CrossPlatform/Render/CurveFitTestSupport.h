/*
 * Support for tests of curve-fit drawing and of curve-fit display items. CurveRig sets up a bare
 * renderer over two axes and a fake bundle and paints it into an image. CurveFitItemFixture builds
 * the larger surroundings of a display item: repository, calculator, plot, data renderer and
 * recording owner. Its Make method creates items, BundleOf reaches the fake bundle behind one, and
 * WaitFor turns the event loop until a fake fit has reported. The items hold raw pointers to the
 * other members, so they must be destroyed first.
 */
#pragma once

#include "Plot/ZLinearAxis.h"
#include "Render/CurveFits/ZCurveFitRenderer.h"
#include "Render/CurveFits/ZLinearCurveFitRenderer.h"
#include "fakes/FakeCurveFitBundle.h"
#include "support/TestTimeScale.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <memory>

// A free-standing axis that tells its customers of changes; one without
// extent maps every pixel length to 0 units.
class CurveAxis : public ZLinearAxis
{
public:
    explicit CurveAxis(bool horizontal) : ZLinearAxis(nullptr, nullptr, nullptr, horizontal, false)
    {
        InitializeDataSelector();
    }
    double PixelsToUnits(int pixels) const override
    {
        return withoutExtent ? 0.0 : ZLinearAxis::PixelsToUnits(pixels);
    }
    bool withoutExtent = false;
};

// A curve-fit renderer over two free-standing axes and a fake curve-fit
// bundle: x from xMinimum to xMaximum over width pixels, y likewise over
// height pixels; the renderer is as large as the axes.
struct CurveRig
{
    struct Range
    {
        double minimum;
        double maximum;
        int pixels;
    };

    CurveRig(Range xRange, Range yRange, int displayType, bool linear = false) : x(true), y(false)
    {
        // Only the x axis can be made to have no extent; a y range of 0 pixels just gives an axis
        // of height 0.
        x.withoutExtent = xRange.pixels == 0;
        x.resize(xRange.pixels, 20);
        x.SetUnitRange(xRange.minimum, xRange.maximum);
        y.resize(20, yRange.pixels);
        y.SetUnitRange(yRange.minimum, yRange.maximum);
        // The caller chooses the renderer class apart from the display type, so the two must be
        // chosen to suit each other.
        if (linear)
            renderer = std::make_unique<ZLinearCurveFitRenderer>(nullptr, nullptr, &bundle, 1, nullptr, &y);
        else
            renderer = std::make_unique<ZCurveFitRenderer>(nullptr, nullptr, &bundle, 1, nullptr, &y);
        renderer->SetIndependentAxis(&x);
        renderer->resize(xRange.pixels, yRange.pixels);
        renderer->SetFitDisplayType(displayType);
        renderer->baseColor = QColor(200, 0, 0);
        // Without antialiasing a painted pixel is not blended at the edges of the line, so a test
        // can compare colours exactly.
        renderer->antialiasedDrawing = false;
        // Comes last, so that sampling begins with the final axes, size and display type.
        renderer->RestartSampling();
    }

    QImage Paint()
    {
        QImage image(int(renderer->size().width()), int(renderer->size().height()), QImage::Format_ARGB32);
        // A new QImage has undefined contents; cleared to transparent, any pixel with colour was
        // painted by the renderer.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer->paint(&painter, nullptr, nullptr);
        return image;
    }
    // Paints until the curve is complete (at most the given number of paints).
    QImage PaintAll(int paints = 50)
    {
        QImage image = Paint();
        // A running timer means that more of the curve is to come. The first paint above counts
        // towards the limit, so 50 allows 49 more here, and a limit below 1 still paints once.
        for (int i = 1; i < paints && renderer->IsTimerRunning(); ++i)
            image = Paint();
        return image;
    }

    // The bundle and the axes are declared before the renderer that points to them, so they are
    // destroyed after it.
    FakeCurveFitBundle bundle;
    CurveAxis x;
    CurveAxis y;
    std::unique_ptr<ZCurveFitRenderer> renderer;
};

// ---- display items ----------------------------------------------------------------------------

#include "Calculator/Scopes/CalcManagerAccess.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Render/Contracts/ICurveFitControlsObserver.h"
#include "Render/Contracts/ICurveFitDisplayItemOwner.h"
#include "Render/CurveFits/ZCurveFitDisplayItem.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "RenderTestSupport.h"
#include "fakes/FakeRendererDataBundle.h"
#include "fakes/ScopedStagingFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

#include <functional>

// A display item as a concrete display would be: it presents the fit by a
// label whose state it only keeps. Its default symbols are the test's.
class TestCurveFitItem : public ZCurveFitDisplayItem
{
public:
    using ZCurveFitDisplayItem::ZCurveFitDisplayItem;

    QString GetLabelText() const override { return GetCurveFitName() + QStringLiteral(": ") + GetEquation(); }
    bool IsLabelShown() const override { return labelShown; }
    void SetLabelShown(bool shown) override { labelShown = shown; }
    QPointF GetLabelOffset() const override { return labelOffset; }
    void SetLabelOffset(const QPointF& offset) override { labelOffset = offset; }
    void ShowEditor() override { ++editorsShown; }
    QString GetDefaultEquationSymbol() const override { return symbol; }
    QString GetDefaultVariableSymbol() const override { return symbol; }
    // While the base constructor runs, virtual calls do not reach this class, so the list holds
    // only what is reported after construction.
    void OnFitStatusChanged(int status) override { statuses.append(status); }

    bool labelShown = false;
    QPointF labelOffset;
    int editorsShown = 0;
    QString symbol = QStringLiteral("x");
    QList<int> statuses;
};

// Records what the items tell their owner.
class RecordingCurveFitOwner : public ICurveFitDisplayItemOwner
{
public:
    void CurveFitItemActivated(ZCurveFitDisplayItem*, bool activated) override
    {
        // The flag is written as a number, so tests look for "activated 1" or "activated 0".
        log << QStringLiteral("activated %1").arg(activated);
    }
    void CurveFitItemCreated(ZCurveFitDisplayItem*, bool created) override
    {
        log << QStringLiteral("created %1").arg(created);
    }
    void CurveFitItemEnabledChanged(ZCurveFitDisplayItem*, bool enabled) override
    {
        log << QStringLiteral("enabled %1").arg(enabled);
    }
    void CurveFitItemDestroyed(ZCurveFitDisplayItem*) override { log << QStringLiteral("destroyed"); }
    QStringList log;
};

class CountingObserver : public ICurveFitControlsObserver
{
public:
    void OnCurveFitChanged() override { ++changes; }
    void OnCurveFitControlsDestroyed() override { ++destroyed; }
    void OnCurveFitSymbolsChanged() override { ++symbolChanges; }
    bool IsCurveFitQueryTrue(int query) override { return query == answersTrueTo; }
    int changes = 0;
    int destroyed = 0;
    int symbolChanges = 0;
    // With -1 the observer answers false to every query number from 0 up until a test sets
    // another.
    int answersTrueTo = -1;
};

// A repository whose curve-fit bundles are fakes, the calculator (for user
// expressions), a plot with a data renderer over a fake bundle, and items
// made over it. The item's curve renderer maps through the test's axes:
// x 0..10 over 200 px, y 0..10 over 100 px.
class CurveFitItemFixture : public ::testing::Test
{
protected:
    CurveFitItemFixture() : x(true), y(false)
    {
        // The repository and the calculator must exist before a test makes an item. The staging
        // folder and the fake bundle factory are members, so they are in place before this body
        // runs.
        ZDataRepository::CreateInstance();
        CreateCalcManager();
        x.resize(200, 20);
        x.SetUnitRange(0, 10);
        y.resize(20, 100);
        y.SetUnitRange(0, 10);
        plot = std::make_unique<TestPlotArea>(nullptr);
        dataRenderer = std::make_unique<ZTwoDimensionDataRender>(nullptr, &source, nullptr, &x, &y, nullptr);
    }
    ~CurveFitItemFixture() override
    {
        // Takes down in reverse order of dependence: items point to the data renderer and the
        // plot, and they give their bundles back to the repository, which therefore goes last.
        items.clear();
        dataRenderer.reset();
        plot.reset();
        DestroyCalcManager();
        ZDataRepository::DestroyInstance();
        // The template is static and outlives the test. Put back here, it makes the next test's
        // user fit start as D*x + K whatever expression was accepted before.
        ZCurveFitDisplayItem::SetLastUserExpressionTemplate(QStringLiteral("D*%1 + K"));
    }

    // The reference stays valid when further items are made, because the vector holds pointers. It
    // dangles once items is cleared.
    TestCurveFitItem& Make(int type, bool loading = false, int input = 1)
    {
        items.push_back(std::make_unique<TestCurveFitItem>(nullptr, &source, dataRenderer.get(), input,
                                                           &owner, plot.get(), &y, type, loading));
        TestCurveFitItem& item = *items.back();
        // An item made with input 0 has no curve renderer, and then there is nothing to connect to
        // the x axis.
        if (ZCurveFitRenderer* renderer = item.GetCurveRenderer()) {
            renderer->SetIndependentAxis(&x);
            renderer->resize(200, 100);
            renderer->RestartSampling();
        }
        return item;
    }
    FakeCurveFitBundle& BundleOf(const ZCurveFitDisplayItem& item)
    {
        // The cast is unchecked; it holds because the repository's curve-fit bundles are fakes
        // here. An item whose bundle is gone must not be passed, as the null pointer would be
        // dereferenced.
        return *static_cast<FakeCurveFitBundle*>(item.GetCurveFitBundle());
    }
    // Runs the event loop until the condition holds or the time is up.
    static bool WaitFor(const std::function<bool()>& condition, int milliseconds = 3000)
    {
        QElapsedTimer timer;
        timer.start();
        // The condition is tested before the time, so one that already holds returns true without
        // turning the loop.
        while (!condition()) {
            if (timer.elapsed() > ScaledMs(milliseconds))
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        return true;
    }
    static bool Same(const QVector<ZData::CurveFit::Params>& a, const QVector<ZData::CurveFit::Params>& b)
    {
        if (a.size() != b.size())
            return false;
        for (int k = 0; k < a.size(); ++k) {
            // Values are compared exactly, and errors are left out, so two sets that differ only
            // in their uncertainty count as the same.
            if (a[k].value != b[k].value || a[k].locked != b[k].locked ||
                a[k].estimateInitialGuess != b[k].estimateInitialGuess)
                return false;
        }
        return true;
    }
    static QVector<ZData::CurveFit::Params> Values(std::initializer_list<double> values)
    {
        QVector<ZData::CurveFit::Params> params;
        for (double value : values) {
            ZData::CurveFit::Params p;
            p.value = value;
            // Every parameter gets the same error, which is the 0.5 that tests expect back as the
            // uncertainty.
            p.error = 0.5;
            params.append(p);
        }
        return params;
    }

    ScopedStagingFolder staging;
    ScopedFakeCurveFitBundles fakes;
    CurveAxis x;
    CurveAxis y;
    FakeRendererDataBundle source;
    std::unique_ptr<TestPlotArea> plot;
    std::unique_ptr<ZTwoDimensionDataRender> dataRenderer;
    RecordingCurveFitOwner owner;
    std::vector<std::unique_ptr<TestCurveFitItem>> items;
};
