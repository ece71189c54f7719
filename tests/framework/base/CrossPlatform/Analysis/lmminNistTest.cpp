// NIST's nonlinear regression problems (Statistical Reference Datasets)
// from both certified start points, through the minimiser and through the
// fit engine at the engine's settings: the parameters reach the certified
// values to 1e-6 relative and the residual sum of squares to 1e-9. BoxBOD
// from its first start (1, 1) is left out: there the first steps drive b2
// far up, where every residual is flat in b2, and lmdif at the same settings
// stops there too (lmminReferenceTest compares the two on every problem).
#include "Analysis/ICurveFitOwner.h"
#include "Analysis/ICurveFitSource.h"
#include "Analysis/IDataCurveFitFunction.h"
#include "Analysis/ZCurveFit.h"
#include "Analysis/lmmin.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "NistProblem.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QThread>

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace lmminNist {

// The minimiser over a problem's residuals y - f(x; b).
class Residuals : public lmmin
{
public:
    // Holds a reference, so the problem must outlive this object; the same goes for Model and
    // Source below.
    explicit Residuals(const NistProblem& problem) : m_problem(problem) {}
    void Evaluate(const double* par, int m, double* fvec, int*, int) override
    {
        for (int i = 0; i < m; ++i)
            fvec[i] = m_problem.y[size_t(i)] - m_problem.Model(m_problem.x[size_t(i)], par);
    }

private:
    const NistProblem& m_problem;
};

// A problem's model as a fit model of the engine (no initial guesses).
class Model : public ZData::IDataCurveFitFunction
{
public:
    explicit Model(const NistProblem& problem) : m_problem(problem) {}
    int GetType() const override { return ZData::USER; }
    double Evaluate(double x, const QVector<ZData::CurveFit::Params>& params) const override
    {
        // The engine passes its parameters as structures, the problem wants a plain array, so the
        // values are copied on each call. ParameterCount() must not exceed 8.
        double b[8];
        for (int j = 0; j < m_problem.ParameterCount(); ++j)
            b[j] = params[j].value;
        return m_problem.Model(x, b);
    }
    int GetParameterCount() const override { return m_problem.ParameterCount(); }

private:
    const NistProblem& m_problem;
};

class Source : public ICurveFitSource
{
public:
    explicit Source(const NistProblem& problem) : m_problem(problem) {}
    int GetAlignedCount() const override { return m_problem.ObservationCount(); }
    ZData::DataError ReadPointRange(int start, int& count, QVector<ZDataValue>& x,
                                    QVector<ZDataValue>& y) const override
    {
        // count is both request and answer: it is cut to what is left from start on. With 10
        // observations, start 8 and count 5, it becomes 2.
        count = std::min(count, m_problem.ObservationCount() - start);
        x.clear();
        y.clear();
        for (int i = start; i < start + count; ++i) {
            x.append(ZDataValue(m_problem.x[size_t(i)]));
            y.append(ZDataValue(m_problem.y[size_t(i)]));
        }
        return ZData::DataError::NoError;
    }
    double GetYErrorAt(int) const override { return 0.0; }
    bool IsInputTimeWithDate(int) const override { return false; }
    double GetInputDateOffset(int) const override { return 0.0; }
    bool SelectionRestrictsFit() const override { return false; }

private:
    const NistProblem& m_problem;
};

// Counts finished fits, which gives the test a condition to wait for.
class Owner : public ICurveFitOwner
{
public:
    void OnFitProgress(int) override {}
    void OnFitFinished() override { ++finished; }
    int finished = 0;
};

struct Case
{
    const char* problem;
    // Counted from 1, while the problem's start array is indexed from 0; StartValues subtracts the
    // one.
    int start; // 1 or 2
};

// GoogleTest finds this by argument-dependent lookup and prints the case readably instead of as
// raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.problem << " from start " << c.start;
}

// The engine's settings.
lm_control_struct EngineControl()
{
    // About 6.7e-15, close to the limit of double precision, so that the fit goes on until
    // rounding stops it.
    const double tol = 30 * DBL_EPSILON;
    return lm_control_struct{tol, tol, tol, tol, 100.0, 10000, 1, 0};
}

void ExpectCertified(const NistProblem& problem, const double* b, const std::string& path)
{
    for (int j = 0; j < problem.ParameterCount(); ++j) {
        const double certified = problem.certified[size_t(j)];
        // The tolerance is relative to the certified value, so a certified zero would have to be
        // met exactly.
        EXPECT_NEAR(b[j], certified, 1e-6 * std::fabs(certified)) << path << " b" << j + 1;
    }
    // The sum can be held to a tighter bound than the parameters: it is flat at the minimum, so a
    // small parameter error changes it only to second order.
    EXPECT_NEAR(problem.ResidualSum(b), problem.certifiedResidualSum, 1e-9 * problem.certifiedResidualSum)
        << path;
}

class NistFit : public ::testing::TestWithParam<Case>
{
protected:
    // A fatal failure in SetUp keeps GoogleTest from running the test body on a problem that did
    // not load.
    void SetUp() override { ASSERT_TRUE(problem.Load(GetParam().problem)) << GetParam().problem; }
    const std::vector<double>& StartValues() const { return problem.start[GetParam().start - 1]; }
    NistProblem problem;
};

TEST_P(NistFit, TheMinimiserReachesTheCertifiedValues)
{
    // A copy, as Minimize works on the parameters in place: they go in as the start and come out
    // as the solution.
    std::vector<double> b = StartValues();
    Residuals residuals(problem);
    const lm_control_struct control = EngineControl();
    lm_status_struct status{};
    residuals.Minimize(problem.ParameterCount(), b.data(), problem.ObservationCount(), nullptr, &control,
                       &status);
    // Outcomes up to Orthogonal are accepted; any higher one fails the test even if the values
    // happen to be right.
    EXPECT_LE(status.outcome, lmmin::Orthogonal);
    ExpectCertified(problem, b.data(), "lmmin");
}

TEST_P(NistFit, TheFitEngineReachesTheCertifiedValues)
{
    // The queue is attached to this thread before the fit is created, and is destroyed after it.
    std::unique_ptr<_ThreadWithMessageQueueQT> queue(_ThreadWithMessageQueueQT::Create());
    queue->AttachToThread(QThread::currentThread());
    Owner owner;
    Source source(problem);
    Model model(problem);
    {
        // The fit is given pointers to owner, source and model. They are declared outside its
        // block, so they outlive it even when an assertion below returns early.
        ZCurveFit fit(&owner);
        fit.SetSource(&source);
        fit.SetFunction(&model);
        QVector<ZData::CurveFit::Params> params;
        for (double v : StartValues()) {
            ZData::CurveFit::Params p;
            p.value = v;
            // The engine must begin from the given start values, not from a guess of its own.
            p.estimateInitialGuess = false;
            params.append(p);
        }
        fit.SetParameters(params);
        fit.Start();
        // Start is followed by a wait until the owner has been told of the end; the results are
        // read after that. A fit that does not end fails here, not in a hang.
        ASSERT_TRUE(WaitUntil([&] { return owner.finished >= 1; }, 60000));
        EXPECT_LE(fit.GetStatus(), lmmin::Orthogonal);
        std::vector<double> b;
        for (const ZData::CurveFit::Params& p : fit.GetParameters())
            b.push_back(p.value);
        // ExpectCertified indexes b by the problem's parameter count, so the size has to be right
        // first.
        ASSERT_EQ(int(b.size()), problem.ParameterCount());
        ExpectCertified(problem, b.data(), "engine");
        // The engine reports a mean over all observations, not over the degrees of freedom; times
        // their count it is the residual sum.
        EXPECT_NEAR(fit.GetMeanSquaredResidual() * problem.ObservationCount(), problem.certifiedResidualSum,
                    1e-9 * problem.certifiedResidualSum);
    }
}

INSTANTIATE_TEST_SUITE_P(StatisticalReferenceDatasets, NistFit,
                         ::testing::Values(Case{"Misra1a", 1}, Case{"Misra1a", 2}, Case{"Misra1b", 1},
                                           Case{"Misra1b", 2}, Case{"Misra1c", 1}, Case{"Misra1c", 2},
                                           Case{"Misra1d", 1}, Case{"Misra1d", 2}, Case{"DanWood", 1},
                                           Case{"DanWood", 2}, Case{"BoxBOD", 2}, Case{"Rat42", 1},
                                           Case{"Rat42", 2}, Case{"Rat43", 1}, Case{"Rat43", 2},
                                           Case{"MGH09", 1}, Case{"MGH09", 2}, Case{"MGH10", 1},
                                           Case{"MGH10", 2}, Case{"MGH17", 1}, Case{"MGH17", 2}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // Gives names such as Misra1a_Start1. GoogleTest needs unique names
                             // of letters, digits and underscores, and the suffix keeps the two
                             // starts of a problem apart.
                             return std::string(info.param.problem) + "_Start" +
                                    std::to_string(info.param.start);
                         });

} // namespace lmminNist
