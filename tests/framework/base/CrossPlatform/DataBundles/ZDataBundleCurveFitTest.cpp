/*
 * Exercises the bundle that fits a model's parameters to the points of a source bundle and answers
 * y values from the resulting curve. A test hands over a source, a model and start parameters,
 * then starts the fit or raises a source event. The fit runs in the background, so results are
 * awaited through a listener whose counters grow with the notices, and the absence of a fit is
 * checked after spinning the event loop for a short time. Source and model stay owned by the test,
 * and the bundle is given plain pointers to them.
 */
#include "DataBundles/ZDataBundleCurveFit.h"
#include "Analysis/CreateCurveFitFunction.h"
#include "Analysis/IDataCurveFitFunction.h"
#include "Analysis/ZCurveFit.h"
#include "BundleFixture.h"
#include "DataBundles/ZCurveFitBundleProgressEventArgs.h"
#include "DataBundles/ZCurveFitBundleSource.h"
#include "DataBundles/ZDataBundle2D.h"
#include "DataBundles/ZErrorOptionsChangedEventArgs.h"
#include "DataStore/Repository/ZDataBundleFactory.h"
#include "DataStore/Selections/ZSelection.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionUpdatedEventArgs.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "support/WaitUntil.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using ZData::DataError;
using Params = QVector<ZData::CurveFit::Params>;

// Position in the list is the parameter index, so Values({0, 1, 1}) gives p[0] = 0, p[1] = 1 and
// p[2] = 1. Just the value member is filled in; whatever else a parameter holds keeps its default.
Params Values(std::vector<double> values)
{
    Params params;
    for (double v : values) {
        ZData::CurveFit::Params p;
        p.value = v;
        params.append(p);
    }
    return params;
}

// What the curve-fit display hears of its bundle.
class FitListener : public ZEventHandlerHost
{
public:
    // Both handlers point at this object, so it has to exist for as long as notices may arrive.
    // The release test relies on that: it destroys the bundle first and reads the counters
    // afterwards.
    explicit FitListener(ZData::IDataBundleCurveFit& bundle)
    {
        bundle.BundleDataChanged.AddHandler(MakeDelegate(this, &FitListener::OnFinished));
        bundle.FitProgress.AddHandler(MakeDelegate(this, &FitListener::OnProgress));
    }
    void OnFinished(ZData::IDataBundle&, ZData::ZBundleDataChangedEventArgs& args)
    {
        ++finished;
        lastKind = args.GetChangeKind();
    }
    // Both vectors grow together, so the same index in statuses and evaluations belongs to the
    // same notice.
    void OnProgress(ZData::IDataBundleCurveFit&, ZData::ZCurveFitBundleProgressEventArgs& args)
    {
        statuses.push_back(args.GetStatus());
        evaluations.push_back(args.GetEvaluationCount());
    }
    // Counts up over the whole test and is not reset between fits, so a second fit is awaited as
    // finished == 2.
    int finished = 0;
    int lastKind = 0;
    std::vector<int> statuses;
    std::vector<int> evaluations;
};

// A slow model, so that a fit is still running when the test acts.
class SlowDecay : public ZData::IDataCurveFitFunction
{
public:
    int GetType() const override { return ZData::EXPONENTIAL_NATURAL; }
    // Computes p[1] * exp(-p[2] * x) + p[0], so p[0] is the level reached at large x. The sleep is
    // at least 50 microseconds for one point; 20000 points therefore need a second or more. The
    // vector must hold three parameters, as GetParameterCount says.
    double Evaluate(double x, const Params& p) const override
    {
        QThread::usleep(50);
        return p[1].value * std::exp(-p[2].value * x) + p[0].value;
    }
    int GetParameterCount() const override { return 3; }
};

// A bundle that a test can put in its loading state.
class LoadingCurveFitBundle : public ZDataBundleCurveFit
{
public:
    LoadingCurveFitBundle() : ZDataBundleCurveFit(nullptr) {}
    using ZDataBundle::SetLoading;
};

// Adds a message queue on the test's own thread to the common bundle fixture. The queue is made
// after the base set-up and released before the base tear-down, the reverse order.
class CurveFitBundleTest : public BundleTest
{
protected:
    void SetUp() override
    {
        BundleTest::SetUp();
        queue.reset(_ThreadWithMessageQueueQT::Create());
        queue->AttachToThread(QThread::currentThread());
    }
    void TearDown() override
    {
        queue.reset();
        BundleTest::TearDown();
    }
    // A two-input source over x and y columns paired by index.
    std::unique_ptr<ZDataBundle2D> MakeSource(const std::vector<double>& xs, const std::vector<double>& ys)
    {
        // Both columns are stored against the row number as time: three points get the times 0, 1
        // and 2. The times are counted from xs, so ys has to have the same length.
        TestMeasurementKind* x = AddMeasurement();
        x->SetLongName(QStringLiteral("Distance"));
        TestMeasurementKind* y = AddMeasurement();
        std::vector<double> times;
        for (size_t i = 0; i < xs.size(); ++i)
            times.push_back(double(i));
        auto source = std::make_unique<ZDataBundle2D>(nullptr);
        source->SetAlignmentMode(1);
        source->SetInputSource(0, x, AddSeries(x, 1, times, xs), true, false, false, false);
        source->SetInputSource(1, y, AddSeries(y, 1, times, ys), true, false, false, false);
        // Completes the pairing before the source is handed out, so a caller can read the point
        // count at once, without waiting.
        source->FlushAlignment();
        return source;
    }

    std::unique_ptr<_ThreadWithMessageQueueQT> queue;
};

TEST_F(CurveFitBundleTest, IsKindFourWithoutInputsOrPoints)
{
    // The kind is registered just for this one creation and taken out again before the first
    // assertion that could leave the test early, so a failure does not leave the registration
    // behind.
    ZDataBundleCurveFit::Register();
    std::unique_ptr<ZData::IDataBundle> made =
        ZDataBundleFactory::Create(ZDataBundleFactory::BundleCurveFit, nullptr);
    ZDataBundleFactory::Unregister(ZDataBundleFactory::BundleCurveFit);
    auto* bundle = dynamic_cast<ZDataBundleCurveFit*>(made.get());
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(4, bundle->GetBundleKind());
    EXPECT_EQ(0, bundle->GetInputCount());
    EXPECT_TRUE(bundle->IsEmpty());
    EXPECT_EQ(0u, bundle->GetStoredPointCount());
    EXPECT_EQ(0, bundle->GetPointCount());

    ZDataValue x(1.0), y(2.0);
    ZStringValue sx, sy;
    uint32_t count = 5;
    QVector<ZDataValue> xs, ys;
    // The calls are made while the table is being initialised, in the order written. The loop
    // below merely compares the stored answers, which lets one failing read be named without
    // hiding the others.
    const struct
    {
        const char* name;
        DataError error;
    } reads[] = {
        {"ReadPointRange", bundle->ReadPointRange(0, count, xs, ys)},
        {"ReadPointAt", bundle->ReadPointAt(0, x, y)},
        {"ReadPoint", bundle->ReadPoint(0, sx, sy)},
        {"ReadLastPoint", bundle->ReadLastPoint(x, y)},
        {"GetLatestPoint", bundle->GetLatestPoint(x, y)},
        {"AppendPoint", bundle->AppendPoint(x, y)},
        {"AppendPoints", bundle->AppendPoints({x}, {y})},
        {"UndoLastAppend", bundle->UndoLastAppend()},
    };
    for (const auto& read : reads)
        EXPECT_EQ(DataError::InvalidOperation, read.error) << read.name;
    EXPECT_TRUE(xs.isEmpty());
    // Unlike the point operations, this is answered as a bad index: with an input count of 0, even
    // input 0 does not exist.
    EXPECT_EQ(DataError::InputIndexInvalid, bundle->SetInputValue(0, 0, 1.0));

    // A fresh bundle: nothing fitted, nothing running, no curve yet.
    EXPECT_TRUE(bundle->GetParameters().isEmpty());
    EXPECT_FALSE(bundle->IsRunning());
    EXPECT_EQ(10000, bundle->GetPatience());
    // Without a model the answer is an error. Once a model is set but has no parameters, the next
    // test expects NoError and an empty value instead.
    EXPECT_EQ(DataError::UndefinedResult, bundle->GetYValueAt(ZDataValue(1.0), y));
    EXPECT_EQ(nullptr, bundle->GetSourceBundle());
    EXPECT_TRUE(bundle->GetSourceName().isEmpty());
    EXPECT_EQ(nullptr, bundle->GetSourceDataSet());

    // Nothing of it is saved.
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Bundle"));
    bundle->Save(element);
    EXPECT_EQ(0, element.attributes().count());
    EXPECT_FALSE(element.hasChildNodes());
}

TEST_F(CurveFitBundleTest, GetYValueAtEvaluatesTheModelWithTheCurrentParameters)
{
    ZDataBundleCurveFit bundle(nullptr);
    std::unique_ptr<ZData::IDataCurveFitFunction> gaussian(CreateCurveFitFunction(ZData::GAUSSIAN));
    bundle.SetFunction(gaussian.get());

    // A model without parameters yet has no curve, and must not be read past
    // the end of an empty vector.
    ZDataValue y(7.0);
    EXPECT_EQ(DataError::NoError, bundle.GetYValueAt(ZDataValue(1.0), y));
    EXPECT_TRUE(y.IsEmpty());

    // At x = 1 the Gaussian is at its centre, giving 2 + 3 = 5. At x = 1.5 it is one width of 0.5
    // away, giving 2 * exp(-0.5) + 3, about 4.213.
    bundle.SetParameters(Values({2, 1, 0.5, 3}));
    ASSERT_EQ(DataError::NoError, bundle.GetYValueAt(ZDataValue(1.0), y));
    EXPECT_DOUBLE_EQ(5.0, y.ToDouble());
    ASSERT_EQ(DataError::NoError, bundle.GetYValueAt(ZDataValue(1.5), y));
    EXPECT_DOUBLE_EQ(2.0 * std::exp(-0.5) + 3.0, y.ToDouble());

    // Values off the curve's domain come back empty, not as an error.
    std::unique_ptr<ZData::IDataCurveFitFunction> log(CreateCurveFitFunction(ZData::LOG_NATURAL));
    bundle.SetFunction(log.get());
    bundle.SetParameters(Values({1, 1, 0, 0}));
    const struct
    {
        const char* name;
        ZDataValue x;
    } offDomain[] = {
        {"logarithm of a negative number", ZDataValue(-1.0)},
        {"logarithm of zero", ZDataValue(0.0)},
        {"an imaginary x", ZDataValue::MakeImaginary(2.0)},
        {"an empty x", ZDataValue()},
    };
    for (const auto& c : offDomain) {
        // Refilled for each case, because an empty value left by the case before would let a call
        // that writes nothing pass.
        y = ZDataValue(7.0);
        EXPECT_EQ(DataError::NoError, bundle.GetYValueAt(c.x, y)) << c.name;
        EXPECT_TRUE(y.IsEmpty()) << c.name;
    }

    // A stored result is shown as given, without a fit.
    Params stored = Values({2, 1, 0, 1});
    // The status is the caller's own number and is reported back unchanged. With these parameters
    // the curve at exp(2) is 2 * ln(exp(2)) + 1 = 5, which shows that they replaced the earlier
    // ones.
    bundle.SetFitResult(stored, 4);
    EXPECT_EQ(4, bundle.GetStatus());
    ASSERT_EQ(DataError::NoError, bundle.GetYValueAt(ZDataValue(std::exp(2.0)), y));
    EXPECT_DOUBLE_EQ(5.0, y.ToDouble());
}

TEST_F(CurveFitBundleTest, NoticesCarryTheStatusAndWaitForTheEndOfALoad)
{
    LoadingCurveFitBundle bundle;
    FitListener listener(bundle);
    // Status 5 is set here and nowhere passed to NotifyFitProgress, so finding it in the progress
    // notice shows that the bundle adds its current status by itself.
    bundle.SetFitResult(Values({1, 2}), 5);

    // Notices raised while loading are dropped, not kept for later. If they were replayed when
    // loading ends, the counts checked below would be 2 instead of 1.
    bundle.SetLoading(true);
    bundle.NotifyFitProgress(17);
    bundle.NotifyFitFinished();
    EXPECT_TRUE(listener.evaluations.empty());
    EXPECT_EQ(0, listener.finished);

    bundle.SetLoading(false);
    bundle.NotifyFitProgress(17);
    bundle.NotifyFitFinished();
    EXPECT_EQ(std::vector<int>({5}), listener.statuses);
    EXPECT_EQ(std::vector<int>({17}), listener.evaluations);
    EXPECT_EQ(1, listener.finished);
    EXPECT_EQ(3, listener.lastKind);
}

TEST_F(CurveFitBundleTest, FitsTheSourcesPointsAndTellsItsOwner)
{
    // Six points on y = 2x + 1, with x from 0 to 2.5 in steps of 0.5. The fit should return
    // exactly this intercept and slope.
    std::vector<double> xs, ys;
    for (int i = 0; i < 6; ++i) {
        xs.push_back(i * 0.5);
        ys.push_back(2.0 * i * 0.5 + 1.0);
    }
    std::unique_ptr<ZDataBundle2D> source = MakeSource(xs, ys);
    ASSERT_EQ(6, source->GetPointCount());
    ZDataBundleCurveFit bundle(nullptr);
    FitListener listener(bundle);
    bundle.SetSourceBundle(source.get());
    // The source is named after its x column, input 0, and the data set is that column's as well.
    EXPECT_EQ(QStringLiteral("Distance"), bundle.GetSourceName());
    EXPECT_EQ(source->GetDataInput(0)->GetDataSet(), bundle.GetSourceDataSet());

    std::unique_ptr<ZData::IDataCurveFitFunction> line(CreateCurveFitFunction(ZData::POLYNOMIAL));
    // Two terms make a line: parameter 0 is the constant and parameter 1 the slope, as the fitted
    // values 1 and 2 below confirm.
    line->SetTermCount(2);
    bundle.SetFunction(line.get());
    bundle.SetParameters(Values({0, 0}));
    EXPECT_EQ(0, listener.finished) << "setting the source, model and parameters starts no fit";
    bundle.Start();
    // Start returns before the result is there, so the test waits for the finish notice and reads
    // status and parameters afterwards.
    ASSERT_TRUE(WaitUntil([&] { return listener.finished == 1; }));
    EXPECT_FALSE(bundle.IsRunning());
    EXPECT_EQ(0, bundle.GetStatus());
    EXPECT_EQ(std::vector<int>({0}), listener.statuses);
    EXPECT_EQ(std::vector<int>({0}), listener.evaluations) << "a line is solved in closed form";
    EXPECT_EQ(3, listener.lastKind);
    const Params fitted = bundle.GetParameters();
    ASSERT_EQ(2, fitted.size());
    EXPECT_NEAR(1.0, fitted[0].value, 1e-12);
    EXPECT_NEAR(2.0, fitted[1].value, 1e-12);
    EXPECT_DOUBLE_EQ(1.0, bundle.GetCorrelation());
    ZDataValue y;
    // x = 10 lies far outside the fitted points, so this checks the curve itself: 2 * 10 + 1 = 21.
    ASSERT_EQ(DataError::NoError, bundle.GetYValueAt(ZDataValue(10.0), y));
    EXPECT_NEAR(21.0, y.ToDouble(), 1e-10);

    // A quadratic goes through the minimiser: evaluations are reported.
    std::unique_ptr<ZData::IDataCurveFitFunction> parabola(CreateCurveFitFunction(ZData::POLYNOMIAL));
    parabola->SetTermCount(3);
    bundle.SetFunction(parabola.get());
    bundle.SetParameters(Values({0.5, 0.5, 0.5}));
    bundle.Start();
    ASSERT_TRUE(WaitUntil([&] { return listener.finished == 2; }));
    // One progress notice for the line and one for the parabola. Index 1 is therefore the second
    // fit, and its count must be above the 0 of the closed form.
    ASSERT_EQ(2u, listener.evaluations.size());
    EXPECT_GT(listener.evaluations[1], 0);
    EXPECT_LE(bundle.GetStatus(), 4);
    const Params curve = bundle.GetParameters();
    EXPECT_NEAR(1.0, curve[0].value, 1e-8);
    EXPECT_NEAR(2.0, curve[1].value, 1e-8);
    EXPECT_NEAR(0.0, curve[2].value, 1e-8);
    // The line left a correlation of 1 behind. A parabola has none, so the value must go back to 0
    // and not be carried over.
    EXPECT_EQ(0.0, bundle.GetCorrelation());
}

TEST_F(CurveFitBundleTest, FollowsTheSourceUntilItIsGone)
{
    std::unique_ptr<ZDataBundle2D> source = MakeSource({0, 1, 2, 3}, {1, 3, 5, 7});
    ZDataBundleCurveFit bundle(nullptr);
    FitListener listener(bundle);
    std::unique_ptr<ZData::IDataCurveFitFunction> line(CreateCurveFitFunction(ZData::POLYNOMIAL));
    line->SetTermCount(2);
    bundle.SetFunction(line.get());
    bundle.SetParameters(Values({0, 0}));
    bundle.SetSourceBundle(source.get());

    // New data in the source fits again.
    ZData::ZBundleDataChangedEventArgs changed(0, 3, 4, 1, 1, 1, false);
    // The event is raised by hand and the points stay as they are, so a finished fit here is due
    // to the notice alone; Start is not called.
    static_cast<ZData::IDataBundle&>(*source).BundleDataChanged.Raise(*source, changed);
    ASSERT_TRUE(WaitUntil([&] { return listener.finished == 1; }));
    EXPECT_EQ(0, bundle.GetStatus());

    // Another source is no longer followed.
    std::unique_ptr<ZDataBundle2D> other = MakeSource({0, 1}, {0, 1});
    bundle.SetSourceBundle(other.get());
    static_cast<ZData::IDataBundle&>(*source).BundleDataChanged.Raise(*source, changed);
    // A fit that should not happen cannot be waited for. Spinning the event loop gives a wrongly
    // started one time to report before the count is compared.
    SpinEventLoop(50);
    EXPECT_EQ(1, listener.finished);

    // The source's deletion leaves the bundle without a source; a later
    // start does nothing.
    other.reset();
    EXPECT_EQ(nullptr, bundle.GetSourceBundle());
    bundle.Start();
    SpinEventLoop(50);
    EXPECT_EQ(1, listener.finished);
    EXPECT_FALSE(bundle.IsRunning());
}

TEST_F(CurveFitBundleTest, FitsAgainOnTheSourceEventsThatChangeItsPoints)
{
    std::unique_ptr<ZDataBundle2D> source = MakeSource({0, 1, 2, 3}, {1, 3, 5, 7});
    ZData::IDataBundle& events = *source;
    ZDataBundleCurveFit bundle(nullptr);
    FitListener listener(bundle);
    std::unique_ptr<ZData::IDataCurveFitFunction> line(CreateCurveFitFunction(ZData::POLYNOMIAL));
    line->SetTermCount(2);
    bundle.SetFunction(line.get());
    bundle.SetParameters(Values({0, 0}));
    bundle.SetSourceBundle(source.get());

    const ZSelection none;
    ZData::ZSelectionEventArgs selection(none, none);
    ZData::ZSelectionUpdatedEventArgs updated(none, none, ZSelectionResult());
    ZData::ZErrorOptionsChangedEventArgs errors(1, true, true, 0, 0.5, 0);
    // Each row holds a lambda, not a result, so its event is raised inside the loop after the
    // weighting has been set. The lambdas refer to the argument objects above, which must stay in
    // scope until the loop ends.
    const struct
    {
        const char* name;
        bool weighted;
        std::function<void()> raise;
        bool fits;
    } cases[] = {
        {"a selection updated", false, [&] { events.SelectionUpdated.Raise(events, updated); }, true},
        {"a selection removed", false, [&] { events.SelectionRemoved.Raise(events, selection); }, true},
        {"a selection deactivated", false, [&] { events.SelectionDeactivated.Raise(events, selection); },
         true},
        {"a selection added", false, [&] { events.SelectionAdded.Raise(events, selection); }, false},
        {"a selection changed while the source has none", false,
         [&] { events.SelectionChanged.Raise(events, selection); }, false},
        {"error options of a plain line", false, [&] { events.ErrorOptionsChanged.Raise(events, errors); },
         false},
        {"error options of a weighted line", true, [&] { events.ErrorOptionsChanged.Raise(events, errors); },
         true},
    };
    for (const auto& c : cases) {
        // The bundle was given a pointer to this same model, so the new weighting counts without
        // calling SetFunction again. Error options matter to the fit just when the line is
        // weighted.
        line->SetWeighted(c.weighted);
        // The listener's count carries over from case to case, so success is measured as a
        // difference from the count before the event.
        const int before = listener.finished;
        c.raise();
        if (c.fits)
            EXPECT_TRUE(WaitUntil([&] { return listener.finished == before + 1; })) << c.name;
        else
            SpinEventLoop(30);
        EXPECT_EQ(before + (c.fits ? 1 : 0), listener.finished) << c.name;
    }
}

TEST_F(CurveFitBundleTest, AnActiveSelectionOfTheSourcesYColumnRestrictsTheFit)
{
    const QUuid scope = QUuid::createUuid();
    ZSelectionManager& manager = ZSelectionManager::Instance();
    manager.AddScope(scope);
    std::unique_ptr<ZDataBundle2D> source = MakeSource({0, 1, 2, 3}, {1, 3, 5, 7});
    source->SetSelectionScope(scope);
    ZCurveFitBundleSource points(*source);
    EXPECT_FALSE(points.HasSelections());
    EXPECT_FALSE(points.SelectionRestrictsFit());

    // FindSelection's result is held in a local copy, so range and active flag take effect only
    // once UpdateOrAddSelection hands it back. Rows 1 to 2 of the four are covered.
    const auto select = [&](int input, bool active) {
        const QUuid id = manager.CreateSelection(source->ZDataBundle::GetInputToken(input), scope);
        ZSelection selection = manager.FindSelection(id);
        selection.SetIndexRange(1, 2);
        selection.SetActive(active);
        manager.UpdateOrAddSelection(selection, true, false, ZSelectionResult());
        return id;
    };
    // A selection of X alone: the Y side has no active selection.
    select(0, true);
    EXPECT_TRUE(points.HasSelections());
    EXPECT_FALSE(points.SelectionRestrictsFit());
    // An inactive selection of Y does not restrict either; an active one does.
    const QUuid inactive = select(1, false);
    EXPECT_FALSE(points.SelectionRestrictsFit());
    // Removed before the active selection is made, so the last check has a single selection on Y.
    // The one on X stays active throughout and must not influence the answers.
    manager.RemoveSelection(inactive);
    select(1, true);
    EXPECT_TRUE(points.SelectionRestrictsFit());
    source.reset();
    // The selection manager is a shared instance, so scopes left here would still exist for a
    // later test in the same process. The source that uses the scope is released first.
    manager.RemoveAllScopes();
}

TEST_F(CurveFitBundleTest, DrawingDuringAFitDoesNotWaitAndReleaseJoinsIt)
{
    // 20000 points of a slow model: one pass over the points takes a second
    // or more, the whole fit far longer.
    std::vector<double> xs, ys;
    for (int i = 0; i < 20000; ++i) {
        xs.push_back(i * 0.0002);
        ys.push_back(3.0 * std::exp(-1.5 * i * 0.0002) + 0.5 + ((i % 7) - 3) * 0.01);
    }
    std::unique_ptr<ZDataBundle2D> source = MakeSource(xs, ys);
    // Model and source are declared before the bundle and so outlive it, which matters because the
    // running fit reads both until the bundle is gone.
    SlowDecay model;
    auto bundle = std::make_unique<ZDataBundleCurveFit>(nullptr);
    FitListener listener(*bundle);
    bundle->SetSourceBundle(source.get());
    bundle->SetFunction(&model);
    bundle->SetParameters(Values({0, 1, 1}));
    bundle->Start();
    ASSERT_TRUE(bundle->IsRunning());
    // At 50 microseconds or more a point, 20 ms cover at most about 400 of the 20000 points, so
    // the first pass is still far from its end.
    QThread::msleep(20);

    // The curve is drawn from the parameters published so far, at once.
    QElapsedTimer clock;
    clock.start();
    ZDataValue y;
    for (double x : {0.0, 1.0, 2.0})
        ASSERT_EQ(DataError::NoError, bundle->GetYValueAt(ZDataValue(x), y));
    EXPECT_EQ(3, bundle->GetParameters().size());
    EXPECT_EQ(12, bundle->GetStatus());
    EXPECT_LT(clock.elapsed(), ScaledMs(300));
    EXPECT_TRUE(bundle->IsRunning()) << "the fit should still be running for this test to show anything";
    // y still holds the answer for the last x, 2.0. It equals exp(-2), about 0.135, the curve of
    // the start values 0, 1, 1, as no better parameters have been published yet.
    EXPECT_NEAR(1.0 * std::exp(-2.0) + 0.0, y.ToDouble(), 1e-12);

    // The fit stops at its next point, not at the end of its pass.
    clock.restart();
    // Destroying the bundle has to stop the fit and wait for it. Waiting for a whole pass would
    // take a second or more and break the limit.
    bundle.reset();
    EXPECT_LT(clock.elapsed(), ScaledMs(300));
    SpinEventLoop(50);
    EXPECT_EQ(0, listener.finished);
}

} // namespace
