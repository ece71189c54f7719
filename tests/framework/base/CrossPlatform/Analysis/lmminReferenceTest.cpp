// Fits of seeded noisy data for every fixed model, through the fit
// arithmetic, beside cminpack's lmdif and covar on the same residuals: the
// parameters and their scaled errors agree to 1e-6 relative. Where GSL is
// installed, its trust-region Levenberg-Marquardt (forward differences)
// reaches the same parameters and errors too.
#include "Analysis/CreateCurveFitFunction.h"
#include "Analysis/ZCurveFitPoints.h"
#include "Analysis/ZCurveFitSolver.h"
#include "Analysis/lmmin.h"
#include "NistProblem.h"

#include <cminpack-1/cminpack.h>
#if KINETRA_REFERENCE_GSL
#include <gsl/gsl_blas.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_vector.h>
#endif
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

struct ModelProblem
{
    const char* name;
    int type;
    int terms;
    // Makes the data, and with a small shift also the start of the fit.
    std::vector<double> truth;
    // May be empty or shorter than truth: parameters beyond its end are free.
    std::vector<bool> locked; // redundant parameters of a model are held
    double low, high;
};

// Context of the residual callbacks. params holds the complete list, locked values included, and
// free maps the optimiser's j-th variable to its index in params. With parameter 1 of four locked,
// free is {0, 2, 3}, and variable 1 is parameter 2.
struct Reference
{
    const ZData::IDataCurveFitFunction* model;
    const ZCurveFitPoints* points;
    QVector<ZData::CurveFit::Params> params;
    std::vector<int> free;
};

// The callback for lmdif. It writes the trial values into the shared params before evaluating the
// model, so afterwards params holds the last trial point. Returning 0 lets lmdif go on; a negative
// value would stop it.
int Residuals(void* data, int m, int n, const double* x, double* fvec, int)
{
    Reference& r = *static_cast<Reference*>(data);
    for (int j = 0; j < n; ++j)
        r.params[r.free[size_t(j)]].value = x[j];
    for (int i = 0; i < m; ++i)
        fvec[i] = r.points->y[size_t(i)] - r.model->Evaluate(r.points->x[size_t(i)], r.params);
    return 0;
}

#if KINETRA_REFERENCE_GSL
// The same residuals in the form GSL expects, with the same sign and the same write into params.
int GslResiduals(const gsl_vector* x, void* data, gsl_vector* f)
{
    Reference& r = *static_cast<Reference*>(data);
    for (size_t j = 0; j < x->size; ++j)
        r.params[r.free[j]].value = gsl_vector_get(x, j);
    for (size_t i = 0; i < f->size; ++i)
        gsl_vector_set(f, i, r.points->y[i] - r.model->Evaluate(r.points->x[i], r.params));
    return GSL_SUCCESS;
}

// GSL's fit from the same start: the free parameters and the unscaled
// standard errors sqrt(diag((J^T J)^-1)) at its solution.
bool FitWithGsl(Reference reference, const std::vector<double>& start, std::vector<double>& values,
                std::vector<double>& errors)
{
    // reference was taken by value: GslResiduals changes this copy, and the caller's parameters
    // stay as they were.
    const size_t n = start.size();
    const size_t m = size_t(reference.points->Count());
    gsl_multifit_nlinear_fdf fdf;
    fdf.f = GslResiduals;
    // Without a derivative function GSL forms the Jacobian by finite differences, so it needs
    // nothing but the residuals, as lmdif does.
    fdf.df = nullptr;
    fdf.fvv = nullptr;
    fdf.n = m;
    fdf.p = n;
    fdf.params = &reference;
    gsl_multifit_nlinear_parameters parameters = gsl_multifit_nlinear_default_parameters();
    parameters.trs = gsl_multifit_nlinear_trs_lm;
    gsl_multifit_nlinear_workspace* work =
        gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &parameters, m, n);
    // values first holds the start, which the view below reads, and is overwritten with the
    // solution once the driver has ended.
    values = start;
    gsl_vector_view x0 = gsl_vector_view_array(values.data(), n);
    gsl_multifit_nlinear_init(&x0.vector, &fdf, work);
    int info = 0;
    const int status = gsl_multifit_nlinear_driver(2000, 1e-14, 1e-14, 1e-14, nullptr, nullptr, &info, work);
    const gsl_vector* solution = gsl_multifit_nlinear_position(work);
    gsl_matrix* covariance = gsl_matrix_alloc(n, n);
    // Gives (J^T J)^-1 without the residual variance; the caller multiplies the errors by its own
    // scale. The zero tolerance drops no column for being merely close to dependent.
    gsl_multifit_nlinear_covar(gsl_multifit_nlinear_jac(work), 0.0, covariance);
    errors.resize(n);
    for (size_t j = 0; j < n; ++j) {
        values[j] = gsl_vector_get(solution, j);
        errors[j] = std::sqrt(gsl_matrix_get(covariance, j, j));
    }
    // The solution and the Jacobian belong to the workspace, so it is freed after they have been
    // read.
    gsl_matrix_free(covariance);
    gsl_multifit_nlinear_free(work);
    // Running out of iterations is let through, since the tolerances of 1e-14 may be out of reach;
    // the caller's comparison then decides whether the point is good enough.
    return status == GSL_SUCCESS || status == GSL_EMAXITER;
}
#endif

class lmminAgainstLmdif : public ::testing::TestWithParam<ModelProblem>
{
};

TEST_P(lmminAgainstLmdif, GiveTheSameParametersAndErrors)
{
    const ModelProblem& p = GetParam();
    std::unique_ptr<ZData::IDataCurveFitFunction> model(CreateCurveFitFunction(p.type));
    // Set before the parameter count is asked for, because the count can depend on the number of
    // terms.
    model->SetTermCount(p.terms);
    ASSERT_EQ(model->GetParameterCount(), int(p.truth.size()));

    QVector<ZData::CurveFit::Params> truth, start;
    for (size_t j = 0; j < p.truth.size(); ++j) {
        ZData::CurveFit::Params t;
        t.value = p.truth[j];
        truth.append(t);
        ZData::CurveFit::Params s = t;
        // The length test comes first, so an empty list leaves each parameter free.
        s.locked = j < p.locked.size() && p.locked[j];
        // The added 0.02 moves parameters whose truth is zero as well: 2 starts at 2.12, 0 at
        // 0.02. Locked ones keep the true value, so the model that made the data stays reachable.
        if (!s.locked)
            s.value = p.truth[j] * 1.05 + 0.02;
        start.append(s);
    }
    ZCurveFitPoints points;
    // The seed depends on the model type alone, so each model gets its own data and the same data
    // in every run.
    std::mt19937_64 random(20261213u + unsigned(p.type));
    std::normal_distribution<double> noise(0.0, 1e-3);
    const int m = 200;
    for (int i = 0; i < m; ++i) {
        // Dividing by m - 1 puts the first point on low and the last one on high.
        const double x = p.low + (p.high - p.low) * i / (m - 1);
        points.Add(x, model->Evaluate(x, truth) + noise(random));
    }
    // Called after the last Add and before the solver reads the points.
    points.Finish(false);

    // Passed to the solver and left true for the whole run.
    std::atomic<bool> running{true};
    ZCurveFitSolver solver(*model, points, running);
    // Run takes the start from this list and leaves values and errors in it; start itself stays
    // unchanged for the reference fits.
    QVector<ZData::CurveFit::Params> fitted = start;
    const ZCurveFitOutcome outcome = solver.Run(fitted, false, false, 10000);
    ASSERT_LE(outcome.status, 4) << p.name;

    // The reference begins at the same start and on the same points, with locked parameters fixed
    // at the same values.
    Reference reference{model.get(), &points, start, {}};
    for (int j = 0; j < start.size(); ++j)
        if (!start[j].locked)
            reference.free.push_back(j);
    const int n = int(reference.free.size());
    const size_t nn = size_t(n), mm = size_t(m);
    // Work arrays in the sizes lmdif asks for; fjac is column-major with m rows per column.
    std::vector<double> x(nn), fvec(mm), diag(nn), fjac(mm * nn), qtf(nn), wa1(nn), wa2(nn), wa3(nn), wa4(mm);
    std::vector<int> ipvt(nn);
    for (int j = 0; j < n; ++j)
        x[size_t(j)] = start[reference.free[size_t(j)]].value;
    int nfev = 0;
    const double tol = 30 * DBL_EPSILON;
    // The limit counts function evaluations, and a forward-difference Jacobian costs n of them,
    // hence the factor n + 1: three free parameters allow 40000. In mode 1 lmdif chooses the
    // scaling itself and fills diag.
    const int info = lmdif(Residuals, &reference, m, n, x.data(), fvec.data(), tol, tol, tol, 10000 * (n + 1),
                           tol, diag.data(), 1, 100.0, 0, &nfev, fjac.data(), m, ipvt.data(), qtf.data(),
                           wa1.data(), wa2.data(), wa3.data(), wa4.data());
    // lmdif returns 0 for improper input, 1 to 4 for convergence, and more when it hits a limit or
    // cannot improve further.
    ASSERT_GE(info, 1);
    ASSERT_LE(info, 4);
    // Turns the R factor that lmdif left in fjac into the unscaled covariance, in place and in the
    // original parameter order. This must come after the fit and before the diagonal is read.
    covar(n, fjac.data(), m, ipvt.data(), 1e-14, wa1.data());
    double ssr = 0.0;
    // The last callback may have been a rejected step or a difference step, so the solution is
    // written back before the sum of squares is formed.
    for (int j = 0; j < n; ++j)
        reference.params[reference.free[size_t(j)]].value = x[size_t(j)];
    for (int i = 0; i < m; ++i)
        ssr += std::pow(points.y[size_t(i)] - model->Evaluate(points.x[size_t(i)], reference.params), 2);
    // The residual standard deviation with m - n degrees of freedom; locked parameters do not
    // count, so 200 points with 3 free parameters divide by 197.
    const double scale = std::sqrt(ssr / (m - n));

    for (int j = 0; j < n; ++j) {
        const int index = reference.free[size_t(j)];
        const double expectedValue = x[size_t(j)];
        // Standard error of parameter j: the square root of its diagonal entry times the residual
        // deviation.
        const double expectedError = std::sqrt(fjac[size_t(j) * mm + size_t(j)]) * scale;
        // The floor of 1e-3 keeps the tolerance at 1e-9 or more, so a parameter close to zero is
        // not held to an impossibly small difference.
        EXPECT_NEAR(fitted[index].value, expectedValue, 1e-6 * std::max(1e-3, std::fabs(expectedValue)))
            << p.name << " p" << index;
        EXPECT_NEAR(fitted[index].error, expectedError, 1e-6 * expectedError) << p.name << " p" << index;
    }
#if KINETRA_REFERENCE_GSL
    // Uses the same start as the other two fits, reduced to the free parameters.
    std::vector<double> gslStart, gslValues, gslErrors;
    for (int index : reference.free)
        gslStart.push_back(start[index].value);
    ASSERT_TRUE(FitWithGsl(reference, gslStart, gslValues, gslErrors)) << p.name;
    for (int j = 0; j < n; ++j) {
        const int index = reference.free[size_t(j)];
        EXPECT_NEAR(fitted[index].value, gslValues[size_t(j)],
                    1e-6 * std::max(1e-3, std::fabs(gslValues[size_t(j)])))
            << p.name << " p" << index << " (GSL)";
        // GSL's errors come back unscaled, so they take the same residual deviation as lmdif's.
        const double gslError = gslErrors[size_t(j)] * scale;
        EXPECT_NEAR(fitted[index].error, gslError, 1e-6 * gslError) << p.name << " p" << index << " (GSL)";
    }
#endif
    for (int j = 0; j < start.size(); ++j) {
        if (start[j].locked) {
            // Exact equality: a locked parameter must come back untouched, not merely close.
            EXPECT_EQ(fitted[j].value, start[j].value);
        }
    }
}

// A residual function shared by lmmin and lmdif: a polynomial in x plus,
// for parameters beyond the polynomial's, a ramp that is zero left of x = 0,
// each residual multiplied by a scale that moves the Jacobian's entries into
// the ranges where the Euclidean norm must scale its sums.
struct ScaledProblem
{
    const char* name;
    int n;         // parameters
    int m;         // points
    double scale;  // of every residual
    int rampFirst; // parameters from this index on multiply ramps
};

struct ScaledResiduals
{
    const ScaledProblem* problem;
    // One entry per point; both must hold at least problem->m values before Evaluate is called.
    std::vector<double> x, y;

    void Evaluate(const double* p, double* f) const
    {
        const ScaledProblem& q = *problem;
        for (int i = 0; i < q.m; ++i) {
            const double xi = x[size_t(i)];
            double model = 0.0, power = 1.0;
            for (int j = 0; j < q.n; ++j) {
                // power grows in the polynomial branch alone, so parameter j multiplies x^j there.
                // Each later parameter multiplies a ramp, the first starting at x = 0 and the next
                // at 0.25.
                if (j < q.rampFirst) {
                    model += p[j] * power;
                    power *= xi;
                } else {
                    // Left of its start a ramp contributes exactly zero, which leaves exact zeros
                    // in that parameter's Jacobian column.
                    model += p[j] * std::max(0.0, xi - 0.25 * (j - q.rampFirst));
                }
            }
            // The model enters through an exponential, which makes the problem nonlinear. The
            // scale multiplies the whole residual, so it changes the size of the Jacobian but not
            // the position of the minimum.
            f[i] = q.scale * (y[size_t(i)] - std::exp(model));
        }
    }
};

class ScaledFit : public lmmin
{
public:
    explicit ScaledFit(const ScaledResiduals& residuals) : m_residuals(residuals) {}
    // Ignores the count it is given and uses problem->m, so Minimize has to be called with that
    // same m.
    void Evaluate(const double* par, int, double* fvec, int*, int) override
    {
        m_residuals.Evaluate(par, fvec);
    }

private:
    const ScaledResiduals& m_residuals;
};

// Calls the same Evaluate as ScaledFit, so any difference between the two fits comes from the
// minimisers, not from the residuals.
int ScaledLmdifResiduals(void* data, int, int, const double* x, double* fvec, int)
{
    static_cast<const ScaledResiduals*>(data)->Evaluate(x, fvec);
    return 0;
}

class lmminStepByStep : public ::testing::TestWithParam<ScaledProblem>
{
};

// The minimiser takes lmdif's steps with lmdif's arithmetic: on these
// problems (which never shrink the step bound after a step that increased
// the sum of squares, where the two differ on purpose) it makes as many
// evaluations and lands on the same parameters, also where the norms must
// guard against underflow or overflow of the squares, where a Jacobian
// column holds exact zeros, and with more columns than are summed side by
// side at once.
TEST_P(lmminStepByStep, MatchesLmdifEvaluationForEvaluation)
{
    const ScaledProblem& p = GetParam();
    ScaledResiduals residuals{&p, {}, {}};
    // The seed is built from n and m, so Plain and Huge (both 3 and 500) get identical data and
    // differ in scale alone.
    std::mt19937_64 random(4242u + unsigned(p.n * 1000 + p.m));
    std::normal_distribution<double> noise(0.0, 0.01);
    for (int i = 0; i < p.m; ++i) {
        const double x = -1.0 + 2.0 * i / (p.m - 1);
        residuals.x.push_back(x);
        // The noise is a factor of about 1 percent, and the exponent has coefficients 0.3, -0.8
        // and 0.2, close to the start below. Further parameters have a true value of zero.
        residuals.y.push_back(std::exp(0.3 - 0.8 * x + 0.2 * x * x) * (1.0 + noise(random)));
    }
    const size_t nn = size_t(p.n), mm = size_t(p.m);
    // Near the solution, so that no step overshoots.
    std::vector<double> start(nn, 0.01);
    // Needs at least three parameters, which each instance has.
    start[0] = 0.28;
    start[1] = -0.75;
    start[2] = 0.21;

    std::vector<double> par = start, err(nn);
    // The two minimisers get the same tolerances, step factor of 100 and scaling mode; a
    // difference in any of these would change the path and the evaluation count.
    const double tol = 30 * DBL_EPSILON;
    const lm_control_struct control{tol, tol, tol, tol, 100.0, 10000, 1, 0};
    lm_status_struct status{};
    ScaledFit fit(residuals);
    fit.Minimize(p.n, par.data(), p.m, err.data(), &control, &status);

    std::vector<double> x = start, fvec(mm), diag(nn), fjac(mm * nn), qtf(nn), wa1(nn), wa2(nn), wa3(nn),
                        wa4(mm);
    std::vector<int> ipvt(nn);
    int nfev = 0;
    const int info = lmdif(ScaledLmdifResiduals, &residuals, p.m, p.n, x.data(), fvec.data(), tol, tol, tol,
                           10000 * (p.n + 1), tol, diag.data(), 1, 100.0, 0, &nfev, fjac.data(), p.m,
                           ipvt.data(), qtf.data(), wa1.data(), wa2.data(), wa3.data(), wa4.data());
    ASSERT_GE(info, 1) << p.name;
    ASSERT_LE(info, 4) << p.name;
    EXPECT_EQ(status.outcome, info == 4 ? 4 : info) << p.name;
    // Equal counts show that the same steps were tried and rejected, which equal end points alone
    // would not.
    EXPECT_EQ(status.nfev, nfev) << p.name;
    // EXPECT_DOUBLE_EQ allows four units in the last place, so this is close to bitwise but not
    // bitwise.
    for (size_t j = 0; j < nn; ++j)
        EXPECT_DOUBLE_EQ(par[j], x[j]) << p.name << " p" << j;
    // lmdif leaves the residuals at its solution in fvec, so their norm is the counterpart of
    // fnorm.
    EXPECT_DOUBLE_EQ(status.fnorm, enorm(p.m, fvec.data())) << p.name;
}

// RampWithZeros has a fourth parameter whose column is zero for the points with x <= 0;
// SevenColumns is a pure polynomial of degree 6, as rampFirst equals n.
INSTANTIATE_TEST_SUITE_P(Scales, lmminStepByStep,
                         ::testing::Values(ScaledProblem{"Plain", 3, 500, 1.0, 3},
                                           ScaledProblem{"Huge", 3, 500, 1e17, 3},
                                           ScaledProblem{"RampWithZeros", 4, 500, 1.0, 3},
                                           ScaledProblem{"SevenColumns", 7, 3000, 1.0, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

// The fields are name, type, terms, truth, locked, low and high. Where a model has parameters that
// trade off against each other, the locked list holds some of them, as otherwise the Jacobian
// would lose rank and the errors would have no definite value.
INSTANTIATE_TEST_SUITE_P(
    Models, lmminAgainstLmdif,
    ::testing::Values(
        ModelProblem{"Polynomial", ZData::POLYNOMIAL, 3, {1, 2, 3}, {}, -2, 2},
        ModelProblem{"Power", ZData::POWER, 0, {1, 2, 0.5, 1.5}, {}, 1, 5},
        ModelProblem{"Inverse", ZData::INVERSE, 0, {1, 6, -1}, {}, 0, 5},
        ModelProblem{"InverseSquare", ZData::INVERSE_SQUARE, 0, {1, 6, -1}, {}, 0, 5},
        ModelProblem{"InverseNth", ZData::INVERSE_NTH, 0, {1, 6, -1, 1.5}, {}, 0, 5},
        ModelProblem{"Exponential",
                     ZData::EXPONENTIAL,
                     0,
                     {1, 2, -0.7, 0, M_E},
                     {false, false, false, true, true},
                     0,
                     4},
        ModelProblem{"ExponentialBase10", ZData::EXPONENTIAL_BASE_10, 0, {1, 2, -0.3}, {}, 0, 4},
        ModelProblem{"ExponentialNatural", ZData::EXPONENTIAL_NATURAL, 0, {0.5, 3, 1.7}, {}, 0, 5},
        ModelProblem{"InverseExponential",
                     ZData::INVERSE_EXPONENTIAL,
                     0,
                     {0.5, 3, 1.2, 0},
                     {false, false, false, true},
                     0,
                     5},
        ModelProblem{"Log", ZData::LOG, 0, {1, 2, 1, -1, M_E}, {false, false, true, false, true}, 0, 5},
        ModelProblem{"LogBase10", ZData::LOG_BASE_10, 0, {2, 1, -1, 0.5}, {false, true, false, false}, 0, 5},
        ModelProblem{"LogNatural", ZData::LOG_NATURAL, 0, {2, 1, -1, 0.5}, {false, true, false, false}, 0, 5},
        ModelProblem{"Sine", ZData::SINE, 1, {0.5, 1.5, 2, 0.3}, {}, 0, 10},
        ModelProblem{"Gaussian", ZData::GAUSSIAN, 0, {2, 0.7, 1.3, 0.5}, {}, -5, 5},
        ModelProblem{"GaussianNormalized", ZData::GAUSSIAN_NORMALIZED, 0, {0.3, 0.1, 0.8}, {}, -4, 4},
        ModelProblem{"SineDamped", ZData::SINE_DAMPED, 0, {2, 0.3, 4, 0.8, 0.5}, {}, 0, 10},
        ModelProblem{"CosineSquared", ZData::COSINE_SQUARED, 0, {0.5, 2, 1.3, 0.4}, {}, 0, 5}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace lmminNistReference {

// Has lmdif's callback signature and is called by NistMinimiser too, so both minimisers see the
// same residual arithmetic.
int NistResiduals(void* data, int m, int, const double* b, double* fvec, int)
{
    const NistProblem& problem = *static_cast<const NistProblem*>(data);
    for (int i = 0; i < m; ++i)
        fvec[i] = problem.y[size_t(i)] - problem.Model(problem.x[size_t(i)], b);
    return 0;
}

class NistMinimiser : public lmmin
{
public:
    explicit NistMinimiser(const NistProblem& problem) : m_problem(problem) {}
    void Evaluate(const double* par, int m, double* fvec, int*, int) override
    {
        // The cast only fits the void* parameter; NistResiduals turns it back into a const
        // reference and changes nothing.
        NistResiduals(const_cast<NistProblem*>(&m_problem), m, 0, par, fvec, 0);
    }

private:
    const NistProblem& m_problem;
};

// Written as not (difference <= bound), so that a NaN parameter counts as unsolved; a test for
// difference > bound would let it through.
bool Certified(const NistProblem& problem, const std::vector<double>& b)
{
    for (int j = 0; j < problem.ParameterCount(); ++j)
        if (!(std::fabs(b[size_t(j)] - problem.certified[size_t(j)]) <=
              1e-6 * std::fabs(problem.certified[size_t(j)])))
            return false;
    return true;
}

// Every NIST problem kept as a fixture, from both certified starts, through
// lmdif and lmmin at the fit engine's settings: lmmin reaches the certified
// values wherever lmdif does.
TEST(lmminAgainstLmdif, SolvesEveryNistProblemThatLmdifSolves)
{
    int solvedByLmdif = 0, solvedByLmmin = 0;
    for (const std::string& name : NistProblem::Names()) {
        NistProblem problem;
        ASSERT_TRUE(problem.Load(name)) << name;
        const int n = problem.ParameterCount();
        const int m = problem.ObservationCount();
        for (int start = 0; start < 2; ++start) {
            // A copy of the start, which lmdif overwrites with its result.
            std::vector<double> reference = problem.start[start];
            const size_t mm = static_cast<size_t>(m), nn = static_cast<size_t>(n);
            std::vector<double> fvec(mm), diag(nn), fjac(mm * nn), qtf(nn), wa1(nn), wa2(nn), wa3(nn),
                wa4(mm);
            std::vector<int> ipvt(nn);
            int nfev = 0;
            const double tol = 30 * DBL_EPSILON;
            // The return code is not looked at: whether lmdif solved the problem is judged by the
            // certified values alone.
            lmdif(NistResiduals, &problem, m, n, reference.data(), fvec.data(), tol, tol, tol,
                  10000 * (n + 1), tol, diag.data(), 1, 100.0, 0, &nfev, fjac.data(), m, ipvt.data(),
                  qtf.data(), wa1.data(), wa2.data(), wa3.data(), wa4.data());

            // Starts from the same point again, not from lmdif's result.
            std::vector<double> ours = problem.start[start];
            NistMinimiser minimiser(problem);
            const lm_control_struct control{tol, tol, tol, tol, 100.0, 10000, 1, 0};
            lm_status_struct status{};
            minimiser.Minimize(n, ours.data(), m, nullptr, &control, &status);

            const bool lmdifSolved = Certified(problem, reference);
            const bool lmminSolved = Certified(problem, ours);
            solvedByLmdif += lmdifSolved;
            solvedByLmmin += lmminSolved;
            // A start that defeats lmdif is no failure here; lmmin is held to the cases that lmdif
            // solves.
            if (lmdifSolved) {
                EXPECT_TRUE(lmminSolved) << name << " from start " << start + 1;
            }
        }
    }
    EXPECT_GE(solvedByLmmin, solvedByLmdif);
    // Written to the test report, so the two counts can be read there even when the test passes.
    RecordProperty("solvedByLmdif", solvedByLmdif);
    RecordProperty("solvedByLmmin", solvedByLmmin);
    std::printf("NIST problems solved: lmdif %d, lmmin %d of %d\n", solvedByLmdif, solvedByLmmin,
                int(2 * NistProblem::Names().size()));
}

} // namespace lmminNistReference
