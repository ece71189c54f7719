#pragma once

#include "Analysis/ZCurveFitPoints.h"
#include "Analysis/ZCurveFitUpdateCallbackArgs.h"
#include "DataStore/Contracts/CurveFitParams.h"
#include "Foundation/Threads/ZThreadCompletionCallback.h"

#include <QMutex>
#include <QThread>
#include <QVector>

#include <atomic>
#include <memory>

class ICurveFitOwner;
class ICurveFitSource;
namespace ZData {
class IDataCurveFitFunction;
}

// Fits a curve-fit model to the points of a two-dimensional bundle: collects
// the points and the initial guesses on the calling (GUI) thread, then
// minimises on its own thread over copies of the points and parameters and
// publishes the result under a short lock, so readers never wait for a fit.
// A straight line with both parameters free is solved in closed form. The
// owner hears of every fit's end. At most one fit runs: a new Start, new
// parameters, a stored result or destruction stop the running fit and join
// it first.
class ZCurveFit : public QThread
{
public:
    static constexpr int BlockSize = 10000;
    static constexpr uint32_t PreviewMark = 0x400;
    static constexpr uint32_t SelectedMark = 0x10000;
    static constexpr uint32_t ExcludedMark = 0x20000;

    // Made on the owner's thread; its notices are posted there.
    explicit ZCurveFit(ICurveFitOwner* owner);
    ~ZCurveFit() override;
    ZCurveFit(const ZCurveFit&) = delete;
    ZCurveFit& operator=(const ZCurveFit&) = delete;

    void SetSource(ICurveFitSource* source);
    ICurveFitSource* GetSource() const { return m_source; }
    // The model stays the caller's; it must outlive its use here.
    void SetFunction(ZData::IDataCurveFitFunction* model);
    ZData::IDataCurveFitFunction* GetFunction() const;
    void SetParameters(const QVector<ZData::CurveFit::Params>& params);
    // A stored result, restored without fitting.
    void SetFitResult(const QVector<ZData::CurveFit::Params>& params, int status);
    QVector<ZData::CurveFit::Params> GetParameters() const;

    // Collects, guesses and starts the worker; nothing without a source or
    // a model.
    void Start();
    // The running fit ends at its next residual.
    void Stop();

    bool IsRunning() const { return m_running.load(); }
    // The model is a polynomial and the parameters given are two: a line.
    bool IsLinear() const { return m_linear; }
    // 12 while a fit runs; then the minimiser's outcome (lmmin::Outcome):
    // 11 after a stop, 13 when the model gave no finite residuals at the
    // start values (or in the Jacobian).
    int GetStatus() const;
    double GetMeanSquaredResidual() const;
    double GetCorrelation() const;
    void SetPatience(int patience) { m_patience = patience; }
    int GetPatience() const { return m_patience; }
    void SetSkipFlaggedPoints(bool skip) { m_skipFlagged = skip; }
    bool GetSkipFlaggedPoints() const { return m_skipFlagged; }

protected:
    void run() override;

private:
    void StopAndJoin();
    void UpdateLinearFlags();
    bool Collect();
    void OnFitUpdate(ZCurveFitUpdateCallbackArgs args);
    void OnFitCompleted(ZThreadCompletionArgs args);

    ICurveFitOwner* m_owner;
    ICurveFitSource* m_source = nullptr;
    QMutex m_updateMutex;
    std::unique_ptr<ZThreadCompletionCallback<ZCurveFitUpdateCallbackArgs>> m_update;
    QMutex m_completionMutex;
    std::unique_ptr<ZThreadCompletionCallback<ZThreadCompletionArgs>> m_completion;

    // Held by the worker for a whole fit and by SetFunction; the pointer
    // itself is atomic, so GetFunction never waits.
    mutable QMutex m_modelMutex;
    std::atomic<ZData::IDataCurveFitFunction*> m_model{nullptr};
    mutable QMutex m_parameterMutex;
    QVector<ZData::CurveFit::Params> m_working;
    QVector<ZData::CurveFit::Params> m_requested;
    mutable QMutex m_stateMutex;
    int m_status = 0;
    double m_meanSquaredResidual = 0.0;
    double m_correlation = 0.0;
    std::atomic<bool> m_running{false};

    // Handed to the worker before it starts; the worker's alone until it ends.
    ZCurveFitPoints m_points;
    bool m_linear = false;
    bool m_weighted = false;
    int m_patience = 10000;
    bool m_skipFlagged = false;
};
