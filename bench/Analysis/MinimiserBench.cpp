// Curve fits through the fit arithmetic (lmmin) beside cminpack's lmdif and
// GSL's trust-region Levenberg-Marquardt (gsl_multifit_nlinear, forward-
// difference Jacobian) on the same seeded noisy problems and the same
// residual function, for 10^3 to 10^5 points and 3 to 7 parameters. The fit
// also reports the largest relative difference of its parameters from
// lmdif's (maxRelDiff) and from GSL's (maxRelDiffGsl), and the residual
// evaluations of the fit (nfev) and of lmdif (nfevLmdif). The references'
// residual function loops over the points as the fit's own does (point
// arrays and model held in locals across the model's calls), so that the
// times compare the minimisers, not two residual loops; the fit's loop
// also tests its stop flag after every point, which the references skip.
#include "Analysis/CreateCurveFitFunction.h"
#include "Analysis/ZCurveFitPoints.h"
#include "Analysis/ZCurveFitSolver.h"
#include "Analysis/lmmin.h"

#include <benchmark/benchmark.h>
#include <cminpack-1/cminpack.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_vector.h>

#include <cfloat>
#include <cmath>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

namespace {

// Fits four noisy model problems with lmmin, cminpack and GSL and compares their times and
// results. Make turns a problem number and a point count into a Setup, and each Run function fits
// its own copy of the starting values and returns the fitted parameters. The benchmarks time the
// Run calls; the two that time lmmin alone fit once more after the loop to fill their counters.
// Setup owns the model and the points while Reference merely points at them, so a Setup must
// outlive every run on it.
struct Problem
{
    int type;
    int terms;
    std::vector<double> truth;
    std::vector<double> start;
    double low, high;
};

// The position in this list is the problem number that Sizes hands out, so a change in the number
// of entries must be matched by the loop bound there.
const std::vector<Problem>& Problems()
{
    static const std::vector<Problem> problems = {
        {ZData::EXPONENTIAL_NATURAL, 0, {0.5, 3.0, 1.7}, {0.3, 2.0, 1.2}, 0.0, 5.0},
        {ZData::GAUSSIAN, 0, {2.0, 0.7, 1.3, 0.5}, {1.5, 0.5, 1.0, 0.3}, -5.0, 5.0},
        {ZData::SINE_DAMPED, 0, {2.0, 0.3, 4.0, 0.8, 0.5}, {1.8, 0.25, 3.95, 0.7, 0.4}, 0.0, 10.0},
        {ZData::SINE,
         2,
         {0.5, 1.5, 2.0, 0.3, 0.7, 5.0, 1.0},
         {0.4, 1.4, 1.98, 0.35, 0.6, 4.98, 0.9},
         0.0,
         10.0},
    };
    return problems;
}

struct Setup
{
    std::unique_ptr<ZData::IDataCurveFitFunction> model;
    ZCurveFitPoints points;
    QVector<ZData::CurveFit::Params> start;
};

Setup Make(int problemIndex, int m)
{
    const Problem& p = Problems()[size_t(problemIndex)];
    Setup s;
    s.model.reset(CreateCurveFitFunction(p.type));
    s.model->SetTermCount(p.terms);
    QVector<ZData::CurveFit::Params> truth;
    for (double v : p.truth) {
        ZData::CurveFit::Params q;
        q.value = v;
        truth.append(q);
    }
    // The seed depends only on the point count and the problem, so every benchmark with the same
    // arguments fits exactly the same noisy points.
    std::mt19937_64 random(57u + unsigned(m) + unsigned(problemIndex));
    std::normal_distribution<double> noise(0.0, 0.02);
    for (int i = 0; i < m; ++i) {
        // Spaces x evenly with both ends included: for low 0, high 5 and m = 16 the step is 1/3,
        // so i = 3 gives x = 1. Dividing by m - 1 needs at least two points.
        const double x = p.low + (p.high - p.low) * i / (m - 1);
        s.points.Add(x, s.model->Evaluate(x, truth) + noise(random));
    }
    s.points.Finish(false);
    for (double v : p.start) {
        ZData::CurveFit::Params q;
        q.value = v;
        s.start.append(q);
    }
    return s;
}

// The context handed through the minimisers' void pointer. The params are a copy of the starting
// values that the callbacks overwrite on each call, which leaves the Setup unchanged for the next
// iteration.
struct Reference
{
    const ZData::IDataCurveFitFunction* model;
    const ZCurveFitPoints* points;
    QVector<ZData::CurveFit::Params> params;
};

// Copies the trial parameters into the model's own parameter type, then stores observed minus
// modelled y for each point. The return value 0 tells lmdif to go on; a negative one would end the
// fit.
int Residuals(void* data, int m, int n, const double* x, double* fvec, int)
{
    Reference& r = *static_cast<Reference*>(data);
    for (int j = 0; j < n; ++j)
        r.params[j].value = x[j];
    const double* xs = r.points->x.data();
    const double* ys = r.points->y.data();
    const ZData::IDataCurveFitFunction& model = *r.model;
    for (int i = 0; i < m; ++i)
        fvec[i] = ys[i] - model.Evaluate(xs[i], r.params);
    return 0;
}

std::vector<double> RunLmdif(const Setup& s, int* evaluations = nullptr)
{
    const int n = s.start.size();
    const int m = s.points.Count();
    Reference reference{s.model.get(), &s.points, s.start};
    const size_t nn = size_t(n);
    const size_t mm = size_t(m);
    std::vector<double> x(nn), fvec(mm), diag(nn), fjac(mm * nn), qtf(nn), wa1(nn), wa2(nn), wa3(nn), wa4(mm);
    std::vector<int> ipvt(nn);
    for (int j = 0; j < n; ++j)
        x[size_t(j)] = s.start[j].value;
    int nfev = 0;
    // About 6.7e-15. It also serves as lmdif's epsfcn, whose square root, about 8e-8, sets the
    // relative step of the forward differences.
    const double tol = 30 * DBL_EPSILON;
    // The evaluation limit grows with n because each forward-difference Jacobian costs n
    // evaluations; three parameters allow 40,000. Mode 1 lets lmdif scale the variables itself, so
    // diag needs no values beforehand. The Jacobian is stored by columns, hence the leading
    // dimension m.
    lmdif(Residuals, &reference, m, n, x.data(), fvec.data(), tol, tol, tol, 10000 * (n + 1), tol,
          diag.data(), 1, 100.0, 0, &nfev, fjac.data(), m, ipvt.data(), qtf.data(), wa1.data(), wa2.data(),
          wa3.data(), wa4.data());
    if (evaluations)
        *evaluations = nfev;
    return x;
}

// The same residuals as in Residuals, with the same sign, written through GSL's vectors; the point
// count comes from the size of f.
int GslResiduals(const gsl_vector* x, void* data, gsl_vector* f)
{
    Reference& r = *static_cast<Reference*>(data);
    for (int j = 0; j < r.params.size(); ++j)
        r.params[j].value = gsl_vector_get(x, size_t(j));
    const double* xs = r.points->x.data();
    const double* ys = r.points->y.data();
    const ZData::IDataCurveFitFunction& model = *r.model;
    for (size_t i = 0; i < f->size; ++i)
        gsl_vector_set(f, i, ys[i] - model.Evaluate(xs[i], r.params));
    return GSL_SUCCESS;
}

std::vector<double> RunGsl(const Setup& s)
{
    const size_t n = size_t(s.start.size());
    const size_t m = size_t(s.points.Count());
    Reference reference{s.model.get(), &s.points, s.start};
    gsl_multifit_nlinear_fdf fdf;
    fdf.f = GslResiduals;
    fdf.df = nullptr; // forward differences, as lmdif and lmmin
    fdf.fvv = nullptr;
    fdf.n = m;
    fdf.p = n;
    fdf.params = &reference;
    gsl_multifit_nlinear_parameters parameters = gsl_multifit_nlinear_default_parameters();
    parameters.trs = gsl_multifit_nlinear_trs_lm;
    gsl_multifit_nlinear_workspace* work =
        gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &parameters, m, n);
    std::vector<double> x(n);
    for (size_t j = 0; j < n; ++j)
        x[j] = s.start[int(j)].value;
    gsl_vector_view start = gsl_vector_view_array(x.data(), n);
    // The workspace copies the starting vector but keeps the pointer to fdf, so fdf and the
    // Reference behind it must stay alive until the driver has returned.
    gsl_multifit_nlinear_init(&start.vector, &fdf, work);
    int info = 0;
    const double tol = 1e-12;
    gsl_multifit_nlinear_driver(1000, tol, tol, tol, nullptr, nullptr, &info, work);
    // The position vector belongs to the workspace, so its values are copied out before the
    // workspace is freed.
    const gsl_vector* result = gsl_multifit_nlinear_position(work);
    for (size_t j = 0; j < n; ++j)
        x[j] = gsl_vector_get(result, j);
    gsl_multifit_nlinear_free(work);
    return x;
}

// Measures each difference against b, the reference result: 1.01 beside 1.0 gives 0.01. The floor
// of 1e-300 avoids dividing by zero when a reference parameter is 0. b must have at least as many
// elements as a.
double WorstRelativeDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    double worst = 0.0;
    for (size_t j = 0; j < a.size(); ++j)
        worst = std::max(worst, std::fabs(a[j] - b[j]) / std::max(1e-300, std::fabs(b[j])));
    return worst;
}

// Goes through ZCurveFitSolver, as opposed to RunMinimize, which calls the minimiser directly. The
// solver works on a copy of the starting values, and the fitted ones are read back from that copy;
// the running flag stays true throughout.
std::vector<double> RunLmmin(const Setup& s, int* evaluations = nullptr)
{
    std::atomic<bool> running{true};
    ZCurveFitSolver solver(*s.model, s.points, running);
    QVector<ZData::CurveFit::Params> params = s.start;
    const ZCurveFitOutcome outcome = solver.Run(params, false, false, 10000);
    if (evaluations)
        *evaluations = outcome.evaluations;
    std::vector<double> x;
    for (const auto& p : params)
        x.push_back(p.value);
    return x;
}

// lmmin over the references' residual function.
class ReferenceResiduals : public lmmin
{
public:
    explicit ReferenceResiduals(Reference& reference) : m_reference(reference) {}
    void Evaluate(const double* par, int m, double* fvec, int*, int) override
    {
        // Evaluate receives no parameter count, so it is taken from the Reference, whose params
        // keep the size of the starting values.
        Residuals(&m_reference, m, m_reference.params.size(), par, fvec, 0);
    }
    void Printout(int, const double*, int, const double*, int, int, int, int) override {}

private:
    Reference& m_reference;
};

// Runs lmmin on the very residual function that RunLmdif uses and with the same tolerance value,
// so that the difference in time lies in the minimisers.
std::vector<double> RunMinimize(const Setup& s, int* evaluations = nullptr)
{
    const int n = s.start.size();
    Reference reference{s.model.get(), &s.points, s.start};
    ReferenceResiduals residuals(reference);
    std::vector<double> x(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j)
        x[size_t(j)] = s.start[j].value;
    const double tol = 30 * DBL_EPSILON;
    const lm_control_struct control{tol, tol, tol, tol, 100.0, 10000, 1, 0};
    lm_status_struct status{};
    residuals.Minimize(n, x.data(), s.points.Count(), nullptr, &control, &status);
    if (evaluations)
        *evaluations = status.nfev;
    return x;
}

void BM_lmminMinimize(benchmark::State& state)
{
    const Setup s = Make(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(RunMinimize(s));
    int nfev = 0, nfevLmdif = 0;
    const std::vector<double> a = RunMinimize(s, &nfev);
    state.counters["n"] = double(a.size());
    state.counters["nfev"] = nfev;
    // This call also fills nfevLmdif, so it has to come before the counter that reports it.
    state.counters["maxRelDiff"] = WorstRelativeDifference(a, RunLmdif(s, &nfevLmdif));
    state.counters["nfevLmdif"] = nfevLmdif;
}

void BM_lmmin(benchmark::State& state)
{
    const Setup s = Make(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(RunLmmin(s));
    int nfev = 0, nfevLmdif = 0;
    const std::vector<double> a = RunLmmin(s, &nfev);
    state.counters["n"] = double(a.size());
    state.counters["nfev"] = nfev;
    state.counters["maxRelDiff"] = WorstRelativeDifference(a, RunLmdif(s, &nfevLmdif));
    state.counters["nfevLmdif"] = nfevLmdif;
    state.counters["maxRelDiffGsl"] = WorstRelativeDifference(a, RunGsl(s));
}

void BM_ReferenceLmdif(benchmark::State& state)
{
    const Setup s = Make(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(RunLmdif(s));
    state.counters["n"] = double(s.start.size());
}

void BM_ReferenceGslNlinear(benchmark::State& state)
{
    const Setup s = Make(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(RunGsl(s));
    state.counters["n"] = double(s.start.size());
}

// Processor time of the calling thread in seconds; 2 s and 500,000,000 ns give 2.5. Only
// differences between two readings are used, and time spent waiting while other threads run is not
// counted.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// lmmin::Minimize and lmdif alternately on the same problem, each timed on
// this thread's processor clock: on a busy machine the ratio of the two
// (ratio) holds better than figures of separate runs.
void BM_PairedMinimizeAndLmdif(benchmark::State& state)
{
    const Setup s = Make(int(state.range(0)), int(state.range(1)));
    double ours = 0.0, reference = 0.0;
    // Which of the two goes first changes every iteration: the one that
    // follows finds the other's point arrays and model warm in the cache.
    bool oursFirst = true;
    for (auto _ : state) {
        if (oursFirst) {
            const double t0 = ThreadSeconds();
            benchmark::DoNotOptimize(RunMinimize(s));
            const double t1 = ThreadSeconds();
            benchmark::DoNotOptimize(RunLmdif(s));
            const double t2 = ThreadSeconds();
            ours += t1 - t0;
            reference += t2 - t1;
        } else {
            const double t0 = ThreadSeconds();
            benchmark::DoNotOptimize(RunLmdif(s));
            const double t1 = ThreadSeconds();
            benchmark::DoNotOptimize(RunMinimize(s));
            const double t2 = ThreadSeconds();
            reference += t1 - t0;
            ours += t2 - t1;
        }
        oursFirst = !oursFirst;
    }
    // Mean time per fit in microseconds: 0.05 s summed over 100 iterations gives 500. A ratio
    // below 1 means that lmmin took less processor time than lmdif.
    state.counters["lmmin_us"] = 1e6 * ours / double(state.iterations());
    state.counters["lmdif_us"] = 1e6 * reference / double(state.iterations());
    state.counters["ratio"] = ours / reference;
}

// Gives each benchmark 20 runs, with the problem number as range(0) and the point count as
// range(1). The smallest count, 8, still exceeds the seven parameters of the largest problem;
// lmdif requires at least as many points as parameters.
void Sizes(benchmark::internal::Benchmark* b)
{
    for (int problem = 0; problem < 4; ++problem)
        for (int m : {8, 16, 1000, 10000, 100000})
            b->Args({problem, m});
}

BENCHMARK(BM_lmminMinimize)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairedMinimizeAndLmdif)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_lmmin)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceLmdif)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceGslNlinear)->Apply(Sizes)->Unit(benchmark::kMillisecond);

} // namespace
