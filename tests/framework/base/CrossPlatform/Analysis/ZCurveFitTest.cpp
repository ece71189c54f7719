/*
 * Runs fits in the background through ZCurveFit and checks what its owner and its readers see. The
 * fixture hands it an in-memory source and a recording owner; a test fills the source, sets the
 * function, then the parameters, and calls Start. Progress and the finish notice come back through
 * the message queue attached to the test's thread, so a test waits for the notice before it reads
 * final results. Fits that fail or are stopped still send it, and the status tells them apart.
 */
#include "Analysis/ZCurveFit.h"
#include "Analysis/CreateCurveFitFunction.h"
#include "Analysis/ICurveFitOwner.h"
#include "Analysis/ICurveFitSource.h"
#include "Analysis/lmmin.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <cmath>
#include <memory>

namespace {

class PointSource : public ICurveFitSource
{
public:
    void Add(ZDataValue x, ZDataValue y)
    {
        xs.append(x);
        ys.append(y);
    }
    void AddPlain(double x, double y) { Add(ZDataValue(x), ZDataValue(y)); }
    int GetAlignedCount() const override { return xs.size(); }
    // count goes in as the number of points wanted and comes back as the number delivered: asking
    // for 10 from index 1 of 3 points gives 2. A failed read returns before it touches count or
    // the vectors.
    ZData::DataError ReadPointRange(int start, int& count, QVector<ZDataValue>& x,
                                    QVector<ZDataValue>& y) const override
    {
        if (failReads)
            return ZData::DataError::StorageBufferError;
        count = std::min(count, xs.size() - start);
        x = xs.mid(start, count);
        y = ys.mid(start, count);
        return ZData::DataError::NoError;
    }
    double GetYErrorAt(int) const override { return 0.0; }
    bool IsInputTimeWithDate(int axis) const override { return axis == 0 && xDateOffset != 0.0; }
    double GetInputDateOffset(int axis) const override { return axis == 0 ? xDateOffset : 0.0; }
    bool SelectionRestrictsFit() const override { return restricted; }

    QVector<ZDataValue> xs, ys;
    bool failReads = false;
    bool restricted = false;
    // x counts date and time from this run start (0: no date).
    double xDateOffset = 0.0;
};

class Owner : public ICurveFitOwner
{
public:
    void OnFitProgress(int evaluations) override { progress.push_back(evaluations); }
    void OnFitFinished() override { ++finished; }
    std::vector<int> progress;
    int finished = 0;
};

// A slow model: each evaluation takes a little time, so a fit lasts.
class SlowLine : public ZData::IDataCurveFitFunction
{
public:
    int GetType() const override { return ZData::EXPONENTIAL_NATURAL; }
    // At 20 microseconds a call, one pass over 400 points takes at least 8 ms, which keeps a fit
    // running long enough to be read or stopped midway.
    double Evaluate(double x, const QVector<ZData::CurveFit::Params>& p) const override
    {
        QThread::usleep(20);
        return p[1].value * std::exp(-p[2].value * x) + p[0].value;
    }
    int GetParameterCount() const override { return 3; }
};

QVector<ZData::CurveFit::Params> StartGuesses(std::vector<double> values)
{
    QVector<ZData::CurveFit::Params> params;
    for (double v : values) {
        ZData::CurveFit::Params p;
        p.value = v;
        params.append(p);
    }
    return params;
}

class CurveFitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        queue.reset(_ThreadWithMessageQueueQT::Create());
        queue->AttachToThread(QThread::currentThread());
        fit = std::make_unique<ZCurveFit>(&owner);
        fit->SetSource(&source);
    }
    void TearDown() override
    {
        // The fit goes first: destroying it joins a running fit, which may still use the source,
        // the owner and the queue.
        fit.reset();
        queue.reset();
    }
    // A straight-line fit over the source's points, started.
    void StartLineFit()
    {
        // The term count is set before the function and its two parameters are handed over; a
        // count changed later no longer matches them and ends in status 10.
        line.reset(CreateCurveFitFunction(ZData::POLYNOMIAL));
        line->SetTermCount(2);
        fit->SetFunction(line.get());
        fit->SetParameters(StartGuesses({0, 0}));
        fit->Start();
    }
    // count is the number of finish notices since the fixture was set up, not since the last
    // Start, so a wait for a second fit needs 2.
    bool Finish(int count = 1)
    {
        return WaitUntil([&] { return owner.finished >= count; });
    }

    std::unique_ptr<_ThreadWithMessageQueueQT> queue;
    PointSource source;
    Owner owner;
    std::unique_ptr<ZCurveFit> fit;
    std::unique_ptr<ZData::IDataCurveFitFunction> line;
};

TEST_F(CurveFitTest, LineThroughThreePointsIsSolvedInClosedForm)
{
    source.AddPlain(0, 1);
    source.AddPlain(1, 3);
    source.AddPlain(2, 5);
    StartLineFit();
    ASSERT_TRUE(Finish());
    EXPECT_EQ(fit->GetStatus(), 0);
    EXPECT_EQ(owner.progress, std::vector<int>({0}));
    const auto params = fit->GetParameters();
    EXPECT_DOUBLE_EQ(params[0].value, 1.0);
    EXPECT_DOUBLE_EQ(params[1].value, 2.0);
    EXPECT_EQ(fit->GetCorrelation(), 1.0);
    EXPECT_FALSE(fit->IsRunning());
}

// Date-and-time x values are fitted from their run's start: the line's
// intercept is at the start, not 54 years before it.
TEST_F(CurveFitTest, DateTimeXIsFittedFromItsRunStart)
{
    // Taken from the start, x is 0, 1, 2 and y is 1, 3, 5, so the intercept is 1. On the raw x it
    // would be 1 - 2 * 1.7e9, about -3.4e9.
    const double start = 1700000000.0;
    source.xDateOffset = start;
    for (int t = 0; t < 3; ++t)
        source.AddPlain(start + t, 2.0 * t + 1.0);
    StartLineFit();
    ASSERT_TRUE(Finish());
    EXPECT_EQ(fit->GetStatus(), 0);
    EXPECT_NEAR(fit->GetParameters()[0].value, 1.0, 1e-9);
    EXPECT_NEAR(fit->GetParameters()[1].value, 2.0, 1e-9);
}

TEST_F(CurveFitTest, UnusablePointsDoNotCount)
{
    source.AddPlain(0, 1);
    source.AddPlain(1, 3);
    // Four points to leave out, placed before the last good one so that the reader has to skip
    // them and go on. The three that remain lie on y = 2x + 1, with residual 0.
    source.Add(ZDataValue(0x20000u, 1.5), ZDataValue(100.0));
    source.Add(ZDataValue(), ZDataValue(7.0));
    source.AddPlain(std::nan(""), 9.0);
    source.AddPlain(3.0, INFINITY);
    source.AddPlain(2, 5);
    StartLineFit();
    ASSERT_TRUE(Finish());
    EXPECT_DOUBLE_EQ(fit->GetParameters()[1].value, 2.0);
    EXPECT_EQ(fit->GetMeanSquaredResidual(), 0.0);
}

// Start values outside the model's domain (a logarithm of negative
// numbers): the fit ends at once with its own status, not a user's stop,
// keeps the start values and still notifies.
TEST_F(CurveFitTest, StartOutsideTheModelsDomainHasItsOwnStatus)
{
    for (int i = 1; i <= 8; ++i)
        source.AddPlain(i, 2.0 * std::log(0.5 * i) + 1.0);
    std::unique_ptr<ZData::IDataCurveFitFunction> model(CreateCurveFitFunction(ZData::LOG_NATURAL));
    fit->SetFunction(model.get());
    fit->SetParameters(StartGuesses({1, -1, 0, 0}));
    fit->Start();
    ASSERT_TRUE(Finish());
    EXPECT_EQ(fit->GetStatus(), lmmin::NotFinite);
    EXPECT_NE(fit->GetStatus(), lmmin::Stopped);
    EXPECT_EQ(fit->GetParameters()[1].value, -1.0);
    EXPECT_TRUE(std::isnan(fit->GetMeanSquaredResidual()));
    // The fit gave up after its first evaluation instead of searching on from a value that is not
    // finite.
    EXPECT_EQ(owner.progress, std::vector<int>({1}));
}

TEST_F(CurveFitTest, FailedReadIsStatusTenAndStillNotified)
{
    source.AddPlain(0, 1);
    source.failReads = true;
    std::unique_ptr<ZData::IDataCurveFitFunction> model(CreateCurveFitFunction(ZData::GAUSSIAN));
    fit->SetFunction(model.get());
    fit->SetParameters(StartGuesses({1, 0, 1, 0}));
    fit->Start();
    ASSERT_TRUE(Finish());
    EXPECT_EQ(fit->GetStatus(), 10);
    EXPECT_TRUE(owner.progress.empty());
}

TEST_F(CurveFitTest, TermCountChangedAfterTheParametersGivesNoFit)
{
    for (int i = 0; i < 5; ++i)
        source.AddPlain(i, i * i);
    std::unique_ptr<ZData::IDataCurveFitFunction> poly(CreateCurveFitFunction(ZData::POLYNOMIAL));
    poly->SetTermCount(3);
    fit->SetFunction(poly.get());
    fit->SetParameters(StartGuesses({7, 7, 7}));
    // Now the model has four coefficients and the list holds three. The counts have to be compared
    // before the model is evaluated, or it would index past the end of the list; the parameters
    // stay at 7.
    poly->SetTermCount(4);
    fit->Start();
    ASSERT_TRUE(Finish());
    EXPECT_EQ(fit->GetStatus(), 10);
    EXPECT_EQ(fit->GetParameters()[0].value, 7.0);
    EXPECT_TRUE(owner.progress.empty());
}

TEST_F(CurveFitTest, ReadersDoNotWaitForARunningFit)
{
    for (int i = 0; i < 400; ++i)
        source.AddPlain(i * 0.01, 3 * std::exp(-1.7 * i * 0.01) + 0.5);
    SlowLine model;
    fit->SetFunction(&model);
    fit->SetParameters(StartGuesses({0, 1, 0.2}));
    fit->Start();
    ASSERT_TRUE(fit->IsRunning());
    QElapsedTimer timer;
    timer.start();
    const auto params = fit->GetParameters();
    fit->GetStatus();
    // A reader that waited would wait for the whole fit, seconds long.
    EXPECT_LT(timer.elapsed(), ScaledMs(50));
    EXPECT_EQ(params.size(), 3);
    ASSERT_TRUE(WaitUntil([&] { return owner.finished >= 1; }, 60000));
    EXPECT_LE(fit->GetStatus(), 4);
    EXPECT_NEAR(fit->GetParameters()[2].value, 1.7, 1e-6);
}

TEST_F(CurveFitTest, AStopEndsTheFitWithStatusElevenAndReleaseJoins)
{
    for (int i = 0; i < 400; ++i)
        source.AddPlain(i * 0.01, 3 * std::exp(-1.7 * i * 0.01) + 0.5);
    SlowLine model;
    fit->SetFunction(&model);
    fit->SetParameters(StartGuesses({0, 1, 0.2}));
    fit->Start();
    // Gives the worker time to get into the fit, yet is far short of the fit's length, so that
    // Stop meets a running one.
    QThread::msleep(20);
    fit->Stop();
    ASSERT_TRUE(Finish());
    EXPECT_EQ(fit->GetStatus(), 11);
    EXPECT_TRUE(std::isnan(fit->GetMeanSquaredResidual()));

    // A stopped fit can be started again. The model is local to this test, so the fit has to be
    // joined before the test returns.
    fit->Start();
    QThread::msleep(10);
    fit.reset(); // joins the running fit; its notices are dropped
    const int seen = owner.finished;
    // Gives a notice still in the queue its chance to arrive; the owner's count must not move.
    SpinEventLoop(30);
    EXPECT_EQ(owner.finished, seen);
}

} // namespace
