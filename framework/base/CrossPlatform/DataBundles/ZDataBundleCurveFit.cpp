/*
 * Keeps a curve fitted to the points of another bundle. SetSourceBundle wraps that bundle in an
 * adapter, gives the adapter to the engine and subscribes to the bundle's notices, whose handlers
 * lead to Start. The engine reports back through the owner interface, and the two Notify methods
 * turn its reports into bundle events. The engine and the subscriptions depend on raw pointers to
 * the adapter and the source, so each path that lets go of the source clears the engine's pointer,
 * or destroys the engine, before the adapter is freed.
 */
#include "DataBundles/ZDataBundleCurveFit.h"

#include "Analysis/IDataCurveFitFunction.h"
#include "Analysis/ZCurveFit.h"
#include "DataBundles/ZCurveFitBundleProgressEventArgs.h"
#include "DataBundles/ZCurveFitBundleSource.h"
#include "DataBundles/ZDataBundleDeletedEventArgs.h"
#include "DataBundles/ZDataInput.h"
#include "DataBundles/ZErrorOptionsChangedEventArgs.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "DataStore/Repository/ZDataBundleFactory.h"
#include "DataStore/Selections/ZSelectionEventArgs.h"
#include "DataStore/Selections/ZSelectionUpdatedEventArgs.h"

#include <cmath>

using ZData::DataError;

namespace {

// The notice of a finished fit: the whole curve may have changed.
constexpr int32_t kFitFinishedReason = 10;

} // namespace

// The engine gets this bundle as its owner, so its notices arrive in OnFitProgress and
// OnFitFinished. It lives until the destructor resets it, which is the case the null tests on
// m_engine cover.
ZDataBundleCurveFit::ZDataBundleCurveFit(ZData::IDataBundleOwner* owner)
    : ZDataBundle(owner), m_engine(std::make_unique<ZCurveFit>(this))
{
}

ZDataBundleCurveFit::~ZDataBundleCurveFit()
{
    AnnounceDeletion();
    ClearInputs();
    // Needs m_sourceBundle still set, since Follow finds the bundle to unsubscribe from there.
    Follow(false);
    // Joins a running fit; its pending notices die with it.
    m_engine.reset();
    // Freed only after the engine, which holds a raw pointer to this adapter and may be reading
    // points through it until its fit is joined.
    m_source.reset();
    m_sourceBundle = nullptr;
}

void ZDataBundleCurveFit::Register()
{
    // Each call of the creator makes a new bundle for the given owner and hands its ownership to
    // the caller.
    ZDataBundleFactory::Register(ZDataBundleFactory::BundleCurveFit, [](ZData::IDataBundleOwner* owner) {
        return std::unique_ptr<ZData::IDataBundle>(std::make_unique<ZDataBundleCurveFit>(owner));
    });
}

// Lets go of the source but, unlike the destructor, keeps the engine, so the model, parameters and
// status can still be asked for afterwards.
void ZDataBundleCurveFit::Retire()
{
    Teardown();
    Follow(false);
    if (m_engine)
        m_engine->SetSource(nullptr);
    m_source.reset();
    m_sourceBundle = nullptr;
}

// ---- no points ---------------------------------------------------------------------------------

DataError ZDataBundleCurveFit::ReadPoint(uint32_t, ZStringValue&, ZStringValue&) const
{
    return DataError::InvalidOperation;
}

DataError ZDataBundleCurveFit::ReadPointAt(uint32_t, ZDataValue&, ZDataValue&) const
{
    return DataError::InvalidOperation;
}

// The count and both vectors stay as the caller passed them, so the returned code must be tested
// before they are used.
DataError ZDataBundleCurveFit::ReadPointRange(uint32_t, uint32_t&, QVector<ZDataValue>&,
                                              QVector<ZDataValue>&) const
{
    return DataError::InvalidOperation;
}

DataError ZDataBundleCurveFit::ReadLastPoint(ZDataValue&, ZDataValue&) const
{
    return DataError::InvalidOperation;
}

DataError ZDataBundleCurveFit::GetLatestPoint(ZDataValue&, ZDataValue&) const
{
    return DataError::InvalidOperation;
}

DataError ZDataBundleCurveFit::AppendPoint(const ZDataValue&, const ZDataValue&)
{
    return DataError::InvalidOperation;
}

DataError ZDataBundleCurveFit::AppendPoints(const QVector<ZDataValue>&, const QVector<ZDataValue>&)
{
    return DataError::InvalidOperation;
}

DataError ZDataBundleCurveFit::UndoLastAppend()
{
    return DataError::InvalidOperation;
}

// ---- the source bundle -------------------------------------------------------------------------

void ZDataBundleCurveFit::Follow(bool follow)
{
    // The events belong to the IDataBundle base. The subscriptions go to whatever m_sourceBundle
    // holds now, so call this with false before that pointer changes and with true after;
    // otherwise the old source keeps delegates to this object.
    auto* source = static_cast<ZData::IDataBundle*>(m_sourceBundle);
    if (!source)
        return;
    SetSubscribed(source->BundleDataChanged, MakeDelegate(this, &ZDataBundleCurveFit::OnSourceDataChanged),
                  follow);
    SetSubscribed(source->BundleDeleted, MakeDelegate(this, &ZDataBundleCurveFit::OnSourceDeleted), follow);
    SetSubscribed(source->SelectionUpdated,
                  MakeDelegate(this, &ZDataBundleCurveFit::OnSourceSelectionUpdated), follow);
    SetSubscribed(source->SelectionChanged,
                  MakeDelegate(this, &ZDataBundleCurveFit::OnSourceSelectionChanged), follow);
    // Deactivation and removal share one handler, as both take a selection away from the fit.
    SetSubscribed(source->SelectionDeactivated,
                  MakeDelegate(this, &ZDataBundleCurveFit::OnSourceSelectionGone), follow);
    SetSubscribed(source->SelectionRemoved, MakeDelegate(this, &ZDataBundleCurveFit::OnSourceSelectionGone),
                  follow);
    SetSubscribed(source->ErrorOptionsChanged,
                  MakeDelegate(this, &ZDataBundleCurveFit::OnSourceErrorOptionsChanged), follow);
}

// Replaces the source, or just drops it for null. The bundle is not owned; its BundleDeleted
// notice is what clears the pointer. No Start is called here, so a first fit comes from the caller
// or from the source's next notice.
void ZDataBundleCurveFit::SetSourceBundle(ZData::IDataBundle2D* source)
{
    if (!m_engine)
        return;
    Follow(false);
    // The engine must release the old adapter before the next line destroys it.
    m_engine->SetSource(nullptr);
    m_source.reset();
    // After teardown any source counts as null, so a retired bundle cannot subscribe again.
    m_sourceBundle = IsTornDown() ? nullptr : source;
    if (!m_sourceBundle)
        return;
    m_source = std::make_unique<ZCurveFitBundleSource>(*m_sourceBundle);
    m_engine->SetSource(m_source.get());
    Follow(true);
}

QString ZDataBundleCurveFit::GetSourceName() const
{
    if (!m_engine || !m_sourceBundle)
        return QString();
    // Input 0 is the X column when the source is a ZDataBundle2D, so the name is that column's and
    // not the Y column's.
    const ZData::IDataSource* source = m_sourceBundle->GetInputDataSource(0);
    return source ? source->GetLongName() : QString();
}

ZData::IDataInfo* ZDataBundleCurveFit::GetSourceDataSet() const
{
    // A cast across to a sibling base: IDataBundle2D offers no access to inputs, so a source that
    // is not also a ZDataBundle, or a null one, gives null here and a null result.
    const auto* detail = dynamic_cast<const ZDataBundle*>(m_sourceBundle);
    ZDataInput* input = m_engine && detail ? detail->GetDataInput(0) : nullptr;
    return input ? input->GetDataSet() : nullptr;
}

// The kind and range of the change are not looked at; even one appended point asks for a new fit.
void ZDataBundleCurveFit::OnSourceDataChanged(ZData::IDataBundle&, ZData::ZBundleDataChangedEventArgs&)
{
    Start();
}

void ZDataBundleCurveFit::OnSourceDeleted(ZData::IDataBundle&, ZData::ZDataBundleDeletedEventArgs&)
{
    // The source is going away: no need to unsubscribe, only to forget it
    // once a running fit has ended.
    if (m_engine)
        m_engine->SetSource(nullptr);
    m_source.reset();
    m_sourceBundle = nullptr;
}

void ZDataBundleCurveFit::OnSourceSelectionUpdated(ZData::IDataBundle&, ZData::ZSelectionUpdatedEventArgs&)
{
    Start();
}

void ZDataBundleCurveFit::OnSourceSelectionChanged(ZData::IDataBundle& sender, ZData::ZSelectionEventArgs&)
{
    // A changed selection matters only while the adapter reports some, and only from the bundle
    // now followed.
    if (&sender == static_cast<ZData::IDataBundle*>(m_sourceBundle) && m_source && m_source->HasSelections())
        Start();
}

// Has no HasSelections test, unlike the handler above: when the last selection goes there may be
// none left, yet the fit must still run again on the new set of points.
void ZDataBundleCurveFit::OnSourceSelectionGone(ZData::IDataBundle& sender, ZData::ZSelectionEventArgs&)
{
    if (&sender == static_cast<ZData::IDataBundle*>(m_sourceBundle))
        Start();
}

void ZDataBundleCurveFit::OnSourceErrorOptionsChanged(ZData::IDataBundle&,
                                                      ZData::ZErrorOptionsChangedEventArgs&)
{
    // Both conditions are needed: an engine that is not linear ignores the change even if its
    // model is weighted.
    if (m_engine && m_engine->IsLinear()) {
        ZData::IDataCurveFitFunction* model = m_engine->GetFunction();
        if (model && model->IsWeighted())
            Start();
    }
}

// ---- the engine's forwards ---------------------------------------------------------------------

void ZDataBundleCurveFit::SetFunction(ZData::IDataCurveFitFunction* model)
{
    if (m_engine)
        m_engine->SetFunction(model);
}

ZData::IDataCurveFitFunction* ZDataBundleCurveFit::GetFunction() const
{
    return m_engine ? m_engine->GetFunction() : nullptr;
}

void ZDataBundleCurveFit::SetParameters(const QVector<ZData::CurveFit::Params>& params)
{
    if (m_engine)
        m_engine->SetParameters(params);
}

void ZDataBundleCurveFit::SetFitResult(const QVector<ZData::CurveFit::Params>& params, int status)
{
    if (m_engine)
        m_engine->SetFitResult(params, status);
}

QVector<ZData::CurveFit::Params> ZDataBundleCurveFit::GetParameters() const
{
    return m_engine ? m_engine->GetParameters() : QVector<ZData::CurveFit::Params>();
}

bool ZDataBundleCurveFit::GetSkipFlaggedPoints() const
{
    return m_engine && m_engine->GetSkipFlaggedPoints();
}

void ZDataBundleCurveFit::SetSkipFlaggedPoints(bool skip)
{
    if (m_engine)
        m_engine->SetSkipFlaggedPoints(skip);
}

void ZDataBundleCurveFit::SetPatience(int patience)
{
    if (m_engine)
        m_engine->SetPatience(patience);
}

int ZDataBundleCurveFit::GetPatience() const
{
    return m_engine ? m_engine->GetPatience() : 0;
}

int ZDataBundleCurveFit::GetStatus() const
{
    // -1 is the answer without an engine; NotifyFitProgress passes this status on to its
    // listeners.
    return m_engine ? m_engine->GetStatus() : -1;
}

double ZDataBundleCurveFit::GetMeanSquaredResidual() const
{
    return m_engine ? m_engine->GetMeanSquaredResidual() : 0.0;
}

double ZDataBundleCurveFit::GetCorrelation() const
{
    return m_engine ? m_engine->GetCorrelation() : 0.0;
}

void ZDataBundleCurveFit::Stop()
{
    if (m_engine)
        m_engine->Stop();
}

bool ZDataBundleCurveFit::IsRunning() const
{
    return m_engine && m_engine->IsRunning();
}

void ZDataBundleCurveFit::Start()
{
    // The source handlers all come through this test, so a notice arriving after teardown starts
    // nothing.
    if (m_engine && !IsTornDown())
        m_engine->Start();
}

// Evaluates the model with the engine's current parameters. Only a missing model is an error; a
// point that cannot be computed gives NoError with a default ZDataValue, so callers must look at y
// as well as the code.
DataError ZDataBundleCurveFit::GetYValueAt(const ZDataValue& x, ZDataValue& y) const
{
    ZData::IDataCurveFitFunction* model = m_engine ? m_engine->GetFunction() : nullptr;
    if (!model)
        return DataError::UndefinedResult;
    const QVector<ZData::CurveFit::Params> params = m_engine->GetParameters();
    // A vector shorter than the model's (parameters not given yet, or a term
    // count changed since) cannot be evaluated.
    if (params.size() < model->GetParameterCount()) {
        // For example, a model of three parameters with two given ends here, before Evaluate could
        // read past the vector.
        y = ZDataValue();
        return DataError::NoError;
    }
    // An imaginary x goes in as NaN, which a model that uses x carries through to the result and
    // the finite test below then catches.
    const double at = x.IsImaginary() ? std::nan("") : x.ToDouble();
    const double value = model->Evaluate(at, params);
    // Infinity and NaN never reach the caller as numbers: a model 1/x at 0 gives infinity, so y
    // becomes a default value.
    y = std::isfinite(value) ? ZDataValue(value) : ZDataValue();
    return DataError::NoError;
}

// ---- notices -----------------------------------------------------------------------------------

void ZDataBundleCurveFit::NotifyFitFinished()
{
    // A finished fit is announced as an ordinary data change, so whoever listens to
    // BundleDataChanged redraws or rereads the curve without a separate event.
    ZData::ZBundleDataChangedEventArgs args(0, 0, -1, ZData::ToCode(ZData::DataChangeType::Modified), kFitFinishedReason, ZData::ToCode(ZData::DataChangeType::Modified), false);
    RaiseBundleDataChanged(args);
}

void ZDataBundleCurveFit::NotifyFitProgress(int evaluations)
{
    // Progress is dropped while loading, after teardown, or when nobody listens, which also saves
    // building the arguments.
    if (IsLoading() || IsTornDown() || FitProgress.GetHandlerCount() == 0)
        return;
    // The status is read at this moment, so it may be newer than the evaluation count it travels
    // with.
    ZData::ZCurveFitBundleProgressEventArgs args(GetStatus(), evaluations);
    FitProgress.Raise(*this, args);
}
