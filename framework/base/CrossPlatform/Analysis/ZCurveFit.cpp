/*
 * Runs a curve fit as one background job at a time. Start joins an earlier job, collects points
 * and initial guesses on the calling thread, then launches run, which minimises over a local
 * parameter copy and stores its results before it posts progress and completion. The points have
 * no mutex: Start fills them before the thread begins and run clears them, so code that touches
 * them must join first. Where the model and parameter mutexes are held together, the model's is
 * taken first.
 */
#include "Analysis/ZCurveFit.h"

#include "Analysis/ICurveFitOwner.h"
#include "Analysis/ICurveFitSource.h"
#include "Analysis/IDataCurveFitFunction.h"
#include "Analysis/PolynomialFunc.h"
#include "Analysis/ZCurveFitGuesses.h"
#include "Analysis/ZCurveFitSolver.h"

#include <QMutexLocker>

#include <cfloat>
#include <cmath>
#include <limits>

ZCurveFit::ZCurveFit(ICurveFitOwner* owner)
    : m_owner(owner), m_update(std::make_unique<ZThreadCompletionCallback<ZCurveFitUpdateCallbackArgs>>(
                          this, &ZCurveFit::OnFitUpdate)),
      m_completion(std::make_unique<ZThreadCompletionCallback<ZThreadCompletionArgs>>(
          this, &ZCurveFit::OnFitCompleted))
{
}

// The join comes first because run still uses the points, mutexes and callbacks. Each callback is
// then dropped under the mutex that guards its Invoke.
ZCurveFit::~ZCurveFit()
{
    StopAndJoin();
    {
        QMutexLocker lock(&m_updateMutex);
        m_update.reset();
    }
    QMutexLocker lock(&m_completionMutex);
    m_completion.reset();
}

// The solver watches m_running, so the flag must fall before the wait, or the wait would last for
// the whole fit. With no thread running, wait returns at once.
void ZCurveFit::StopAndJoin()
{
    m_running.store(false);
    wait();
}

void ZCurveFit::SetSource(ICurveFitSource* source)
{
    StopAndJoin();
    m_source = source;
}

void ZCurveFit::UpdateLinearFlags()
{
    // Under the model and parameter mutexes (callers hold them).
    m_linear = dynamic_cast<PolynomialFunc*>(m_model.load()) != nullptr && m_requested.size() == 2;
}

// Joining first means the model mutex is free here; otherwise the caller would block until the
// running fit ended.
void ZCurveFit::SetFunction(ZData::IDataCurveFitFunction* model)
{
    StopAndJoin();
    QMutexLocker modelLock(&m_modelMutex);
    QMutexLocker parameterLock(&m_parameterMutex);
    m_model = model;
    UpdateLinearFlags();
}

ZData::IDataCurveFitFunction* ZCurveFit::GetFunction() const
{
    // The worker holds the model mutex for a whole fit; the pointer is read
    // without it so that drawing the curve never waits for a fit.
    return m_model.load();
}

// Two copies are kept: m_working is overwritten by guesses and fit results, while m_requested
// preserves the given values for the next Start.
void ZCurveFit::SetParameters(const QVector<ZData::CurveFit::Params>& params)
{
    StopAndJoin();
    QMutexLocker modelLock(&m_modelMutex);
    QMutexLocker parameterLock(&m_parameterMutex);
    m_working = params;
    m_requested = params;
    UpdateLinearFlags();
}

// m_requested stays untouched, so a later Start still takes its flagged parameters from the last
// SetParameters call.
void ZCurveFit::SetFitResult(const QVector<ZData::CurveFit::Params>& params, int status)
{
    StopAndJoin();
    {
        QMutexLocker lock(&m_parameterMutex);
        m_working = params;
    }
    QMutexLocker lock(&m_stateMutex);
    m_status = status;
}

QVector<ZData::CurveFit::Params> ZCurveFit::GetParameters() const
{
    QMutexLocker lock(&m_parameterMutex);
    return m_working;
}

int ZCurveFit::GetStatus() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_status;
}

double ZCurveFit::GetMeanSquaredResidual() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_meanSquaredResidual;
}

double ZCurveFit::GetCorrelation() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_correlation;
}

// Does not wait: IsRunning turns false at once, while the thread may still be storing its result
// and posting its notices.
void ZCurveFit::Stop()
{
    m_running.store(false);
}

// Returns false when a block cannot be read in full; a source without points counts as success
// with an empty set. m_points.withErrors must be set beforehand, since it decides whether y errors
// are fetched.
bool ZCurveFit::Collect()
{
    m_points.Clear();
    const int n = m_source->GetAlignedCount();
    if (n <= 0) {
        m_points.Finish(false);
        return true;
    }
    const bool restricted = m_source->SelectionRestrictsFit();
    const double xOffset = m_source->IsInputTimeWithDate(0) ? m_source->GetInputDateOffset(0) : 0.0;
    const double yOffset = m_source->IsInputTimeWithDate(1) ? m_source->GetInputDateOffset(1) : 0.0;
    m_points.x.reserve(size_t(n));
    m_points.y.reserve(size_t(n));
    QVector<ZDataValue> xs, ys;
    for (int start = 0; start < n;) {
        // Reads in blocks of at most BlockSize: 25000 points arrive as 10000, 10000 and 5000.
        const int asked = std::min(n - start, BlockSize);
        int count = asked;
        if (m_source->ReadPointRange(start, count, xs, ys) != ZData::DataError::NoError || count != asked ||
            xs.size() != asked || ys.size() != asked)
            return false;
        for (int i = 0; i < count; ++i) {
            const ZDataValue& xv = xs[i];
            const ZDataValue& yv = ys[i];
            if (m_skipFlagged && (xv.HasAttributes(PreviewMark) || yv.HasAttributes(PreviewMark)))
                continue;
            if (xv.IsEmpty() || yv.IsEmpty())
                continue;
            const double x = xv.ToDouble() - xOffset;
            const double y = yv.ToDouble() - yOffset;
            // Values of magnitude DBL_MAX are dropped along with infinities and NaN, although they
            // are finite.
            if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) == DBL_MAX || std::fabs(y) == DBL_MAX)
                continue;
            if (xv.HasAttributes(ExcludedMark) || yv.HasAttributes(ExcludedMark))
                continue;
            // Under a restricting selection, a mark on either the x or the y value is enough to
            // keep the point.
            if (restricted && !xv.HasAttributes(SelectedMark) && !yv.HasAttributes(SelectedMark))
                continue;
            // The error is looked up by the source index start + i, because skipped points make
            // the index within m_points smaller.
            m_points.Add(x, y, m_points.withErrors ? m_source->GetYErrorAt(start + i) : 0.0);
        }
        start += count;
    }
    return true;
}

void ZCurveFit::Start()
{
    StopAndJoin();
    ZData::IDataCurveFitFunction* model = GetFunction();
    if (!m_source || !model)
        return;
    m_running.store(true);
    {
        QMutexLocker lock(&m_stateMutex);
        m_status = 12;
        m_correlation = 0.0;
    }
    {
        // Parameters flagged for estimation go back to their given values, so a repeated fit does
        // not begin from the last result. The others keep their working values.
        QMutexLocker lock(&m_parameterMutex);
        for (int i = 0; i < m_working.size() && i < m_requested.size(); ++i)
            if (m_working[i].estimateInitialGuess)
                m_working[i] = m_requested[i];
    }
    // Weights apply to the straight line alone, and withErrors must be known before Collect runs.
    m_weighted = m_linear && model->IsWeighted();
    m_points.withErrors = m_weighted;
    if (!Collect()) {
        m_points.Clear();
        m_running.store(false);
        {
            QMutexLocker lock(&m_stateMutex);
            m_status = 10;
        }
        // The owner hears of every fit's end, also of one that could not
        // read its points.
        QMutexLocker lock(&m_completionMutex);
        if (m_completion)
            m_completion->Invoke(ZThreadCompletionArgs());
        return;
    }
    const int type = model->GetType();
    // Finish precedes the guesses, which read the summary values held in m_points.
    m_points.Finish(type == 13 || type == 14);
    {
        QMutexLocker lock(&m_parameterMutex);
        ZCurveFitGuesses::Apply(type, m_points, m_working);
    }
    // Points, flags and guesses must be complete here: the worker reads m_points without a lock.
    start(QThread::InheritPriority);
}

// Holds the model mutex while solving, but the parameter mutex just long enough to copy. If the
// parameter count does not match the model, the stored parameters and statistics stay and only the
// status changes.
void ZCurveFit::run()
{
    QMutexLocker modelLock(&m_modelMutex);
    ZData::IDataCurveFitFunction* model = m_model.load();
    QVector<ZData::CurveFit::Params> params;
    {
        QMutexLocker lock(&m_parameterMutex);
        params = m_working;
    }
    bool fitted = false;
    ZCurveFitOutcome outcome;
    if (model && params.size() == model->GetParameterCount()) {
        ZCurveFitSolver solver(*model, m_points, m_running);
        outcome = solver.Run(params, m_linear, m_weighted, m_patience);
        fitted = true;
    } else {
        // A term count changed after the parameters were set: no fit.
        outcome.status = 10;
        outcome.meanSquaredResidual = std::numeric_limits<double>::quiet_NaN();
    }
    modelLock.unlock();
    m_points.Clear();

    if (fitted) {
        QMutexLocker lock(&m_parameterMutex);
        m_working = params;
    }
    {
        QMutexLocker lock(&m_stateMutex);
        m_status = outcome.status;
        if (fitted) {
            m_meanSquaredResidual = outcome.meanSquaredResidual;
            m_correlation = outcome.correlation;
        }
    }
    // Cleared after the results are stored and before the notices go out, so an owner reacting to
    // them finds the fit ended and its values ready.
    m_running.store(false);
    if (fitted) {
        QMutexLocker lock(&m_updateMutex);
        if (m_update)
            m_update->Invoke(ZCurveFitUpdateCallbackArgs(outcome.evaluations));
    }
    // The completion notice is sent for mismatched parameters as well, but the progress notice
    // above needs a finished solver run.
    QMutexLocker lock(&m_completionMutex);
    if (m_completion)
        m_completion->Invoke(ZThreadCompletionArgs());
}

void ZCurveFit::OnFitUpdate(ZCurveFitUpdateCallbackArgs args)
{
    if (m_owner)
        m_owner->OnFitProgress(args.evaluations);
}

void ZCurveFit::OnFitCompleted(ZThreadCompletionArgs)
{
    if (m_owner)
        m_owner->OnFitFinished();
}
