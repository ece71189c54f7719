#pragma once

#include "DataBundles/IDataBundle2D.h"
#include "DataStore/Contracts/CurveFitParams.h"
#include "Foundation/Events/ZEvent.h"

#include <QString>
#include <QVector>

namespace ZData {

class IDataCurveFitFunction;
class IDataInfo;
class ZCurveFitBundleProgressEventArgs;

// The bundle behind a fitted curve, as the curve-fit display uses it: it
// fits a model to the points of another two-input bundle (the source) and
// offers the fitted model as y(x) through GetYValueAt. It has no inputs and
// cannot be read point by point. Each finished fit raises BundleDataChanged
// (and, when the fit ran, FitProgress first). The repository creates it
// (IRepository::CreateDataBundleCurveFit). GUI thread.
class IDataBundleCurveFit : public IDataBundle2D
{
public:
    ~IDataBundleCurveFit() override = default;

    ZEvent<IDataBundleCurveFit&, ZCurveFitBundleProgressEventArgs&> FitProgress;

    // The bundle whose points are fitted (may be null); it is followed: new
    // data, selection changes and, for a weighted line, new error options fit
    // again. Setting it starts no fit.
    virtual void SetSourceBundle(IDataBundle2D* source) = 0;
    virtual IDataBundle2D* GetSourceBundle() const = 0;
    // The long name of the source bound to the source bundle's X input; empty
    // when there is none.
    virtual QString GetSourceName() const = 0;
    // The model stays the caller's; it must outlive its use here.
    virtual void SetFunction(IDataCurveFitFunction* model) = 0;
    virtual IDataCurveFitFunction* GetFunction() const = 0;
    // Start values and flags; a running fit is stopped first.
    virtual void SetParameters(const QVector<CurveFit::Params>& params) = 0;
    // A stored result, restored without fitting.
    virtual void SetFitResult(const QVector<CurveFit::Params>& params, int status) = 0;
    // A copy of the fitted (or last given) parameters; never waits for a fit.
    virtual QVector<CurveFit::Params> GetParameters() const = 0;
    virtual bool GetSkipFlaggedPoints() const = 0;
    virtual void SetSkipFlaggedPoints(bool skip) = 0;
    virtual void SetPatience(int patience) = 0;
    virtual int GetPatience() const = 0;
    // 12 while a fit runs, then the fit's outcome (see the fit engine); -1
    // when the bundle has no engine.
    virtual int GetStatus() const = 0;
    virtual double GetMeanSquaredResidual() const = 0;
    virtual double GetCorrelation() const = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
    virtual void Start() = 0;
    // The data set of the source bundle's X input; null when none.
    virtual IDataInfo* GetSourceDataSet() const = 0;
    // The fitted model at x: UndefinedResult without a model; a value that is
    // not finite comes back empty.
    virtual DataError GetYValueAt(const ZDataValue& x, ZDataValue& y) const = 0;
    // Called by the engine on the GUI thread when a fit has ended / has run.
    virtual void NotifyFitFinished() = 0;
    virtual void NotifyFitProgress(int evaluations) = 0;
};

} // namespace ZData
