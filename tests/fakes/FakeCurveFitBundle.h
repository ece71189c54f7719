#pragma once

#include "Analysis/IDataCurveFitFunction.h"
#include "DataBundles/IDataBundleCurveFit.h"
#include "DataBundles/ZCurveFitBundleProgressEventArgs.h"
#include "DataBundles/ZDataBundleDeletedEventArgs.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "DataStore/Repository/ZDataBundleFactory.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QUuid>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// A curve-fit bundle whose fit a test scripts. A fit "runs" on a thread of
// its own that, after a short wait, posts its progress and its end to the
// GUI thread's queue, as the real fit engine does; the posted calls die with
// the bundle. The fitted curve is the model with the current parameters, or
// the test's own function. Raises its deletion from the destructor.
class FakeCurveFitBundle : public ZData::IDataBundleCurveFit
{
public:
    FakeCurveFitBundle() = default;
    ~FakeCurveFitBundle() override
    {
        JoinFit();
        ZData::ZDataBundleDeletedEventArgs args(this);
        BundleDeleted.Raise(*this, args);
    }
    FakeCurveFitBundle(const FakeCurveFitBundle&) = delete;
    FakeCurveFitBundle& operator=(const FakeCurveFitBundle&) = delete;

    // ---- scripting the fit ----
    // Marks a fit running; after delayMs the fit thread posts a progress
    // report (status, evaluations) and the end with the fitted values.
    void RunFakeFit(int status, int evaluations, const QVector<ZData::CurveFit::Params>& fitted,
                    int delayMs = 5)
    {
        JoinFit();
        SetRunning(true);
        m_thread = std::thread([this, status, evaluations, fitted, delayMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            // The fitted values cross to the posted end under the fake's own
            // mutex, which the race checker sees (it does not see the event
            // queue's).
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_posted = fitted;
            }
            QMetaObject::invokeMethod(
                &m_context,
                [this, status, evaluations] {
                    QVector<ZData::CurveFit::Params> posted;
                    {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        posted = m_posted;
                    }
                    FinishFit(status, evaluations, posted);
                },
                Qt::QueuedConnection);
        });
    }
    // What the posted end does, for tests that need it at once.
    void FinishFit(int status, int evaluations, const QVector<ZData::CurveFit::Params>& fitted)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_running = false;
            m_status = status;
            m_params = fitted;
        }
        RaiseProgress(status, evaluations);
        ZData::ZBundleDataChangedEventArgs args(0, 0, -1, 3, 10, 3, false);
        BundleDataChanged.Raise(*this, args);
    }
    void RaiseProgress(int status, int evaluations)
    {
        ZData::ZCurveFitBundleProgressEventArgs args(status, evaluations);
        FitProgress.Raise(*this, args);
    }
    void SetRunning(bool running)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = running;
    }
    void JoinFit()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    // ---- ZData::IDataBundle ----
    QUuid GetEUID() const override { return m_euid; }
    void Retire() override { retired = true; }
    void ReplaceSource(const QUuid&, const QUuid&, bool) override {}
    void SetDetached(bool) override {}

    // ---- ZData::IDataBundle2D: no inputs, no points ----
    void SetInputToken(int, const ZDataToken&) override {}
    void AddInputAdapter(int, std::unique_ptr<ZDataAdapter>) override {}
    ZData::IDataSource* GetInputDataSource(int) const override { return nullptr; }
    int BindMissingInput() override { return -1; }
    int GetPointCount() const override { return 0; }
    uint32_t GetStoredPointCount() const override { return 0; }
    ZData::DataError ReadPoint(uint32_t, ZStringValue&, ZStringValue&) const override { return Refused(); }
    ZData::DataError ReadPointAt(uint32_t, ZDataValue&, ZDataValue&) const override { return Refused(); }
    ZData::DataError ReadPointRange(uint32_t, uint32_t&, QVector<ZDataValue>&,
                                    QVector<ZDataValue>&) const override
    {
        return Refused();
    }
    ZData::DataError ReadLastPoint(ZDataValue&, ZDataValue&) const override { return Refused(); }
    ZData::DataError GetLatestPoint(ZDataValue&, ZDataValue&) const override { return Refused(); }
    void RequestInterpolatedValues(uint32_t, const ZDataValue&, int) override {}
    void CancelInterpolatedValues() override {}
    void FindNearestPoint(double, double, double, double, bool) override {}
    void StopNearestPointSearch() override {}
    ZData::DataError AppendPoint(const ZDataValue&, const ZDataValue&) override { return Refused(); }
    ZData::DataError AppendPoints(const QVector<ZDataValue>&, const QVector<ZDataValue>&) override
    {
        return Refused();
    }
    ZData::DataError UndoLastAppend() override { return Refused(); }
    void CompletePendingData() override {}
    int GetLastAlignedRow() const override { return -1; }

    // ---- ZData::IDataBundleCurveFit ----
    void SetSourceBundle(ZData::IDataBundle2D* bundle) override { source = bundle; }
    ZData::IDataBundle2D* GetSourceBundle() const override { return source; }
    QString GetSourceName() const override { return QString(); }
    void SetFunction(ZData::IDataCurveFitFunction* function) override { model = function; }
    ZData::IDataCurveFitFunction* GetFunction() const override { return model; }
    void SetParameters(const QVector<ZData::CurveFit::Params>& params) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_params = params;
        ++parameterSets;
    }
    void SetFitResult(const QVector<ZData::CurveFit::Params>& params, int status) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_params = params;
        m_status = status;
        ++resultSets;
    }
    QVector<ZData::CurveFit::Params> GetParameters() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_params;
    }
    bool GetSkipFlaggedPoints() const override { return skipFlagged; }
    void SetSkipFlaggedPoints(bool skip) override { skipFlagged = skip; }
    void SetPatience(int) override {}
    int GetPatience() const override { return 0; }
    int GetStatus() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_status;
    }
    double GetMeanSquaredResidual() const override { return meanSquared; }
    double GetCorrelation() const override { return correlation; }
    void Stop() override { ++stops; }
    bool IsRunning() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_running;
    }
    void Start() override
    {
        ++starts;
        if (onStart)
            onStart(*this);
    }
    ZData::IDataInfo* GetSourceDataSet() const override { return nullptr; }
    ZData::DataError GetYValueAt(const ZDataValue& x, ZDataValue& y) const override
    {
        ++evaluations;
        if (curve) {
            y = curve(x.GetRawValue());
            return ZData::DataError::NoError;
        }
        const QVector<ZData::CurveFit::Params> params = GetParameters();
        if (!model)
            return ZData::DataError::UndefinedResult;
        if (params.size() < model->GetParameterCount()) {
            y = ZDataValue();
            return ZData::DataError::NoError;
        }
        const double value = model->Evaluate(x.GetRawValue(), params);
        y = std::isfinite(value) ? ZDataValue(value) : ZDataValue();
        return ZData::DataError::NoError;
    }
    void NotifyFitFinished() override {}
    void NotifyFitProgress(int) override {}

    // The test's own curve in place of the model (values as given, so a
    // test can hand out infinities, NaN and empty values).
    std::function<ZDataValue(double)> curve;
    // Called by Start (for instance to run a fake fit).
    std::function<void(FakeCurveFitBundle&)> onStart;
    ZData::IDataBundle2D* source = nullptr;
    ZData::IDataCurveFitFunction* model = nullptr;
    bool skipFlagged = false;
    bool retired = false;
    double meanSquared = 0.0;
    double correlation = 0.0;
    int starts = 0;
    int stops = 0;
    int parameterSets = 0;
    int resultSets = 0;
    mutable int evaluations = 0;

private:
    static ZData::DataError Refused() { return ZData::DataError::InvalidOperation; }

    QUuid m_euid = QUuid::createUuid();
    mutable std::mutex m_mutex;
    bool m_running = false;
    int m_status = -1;
    QVector<ZData::CurveFit::Params> m_params;
    // The values a scripted fit's thread hands to its posted end.
    QVector<ZData::CurveFit::Params> m_posted;
    std::thread m_thread;
    // The posted calls run in this object's thread and die with it.
    QObject m_context;
};

// Makes the repository's curve-fit bundles fakes while it lives; lists the
// bundles made (they belong to the repository, which deletes them later).
class ScopedFakeCurveFitBundles
{
public:
    ScopedFakeCurveFitBundles()
    {
        ZDataBundleFactory::Register(ZDataBundleFactory::BundleCurveFit, [this](ZData::IDataBundleOwner*) {
            auto bundle = std::make_unique<FakeCurveFitBundle>();
            if (onCreate)
                onCreate(*bundle);
            made.append(bundle.get());
            return std::unique_ptr<ZData::IDataBundle>(std::move(bundle));
        });
    }
    ~ScopedFakeCurveFitBundles() { ZDataBundleFactory::Unregister(ZDataBundleFactory::BundleCurveFit); }
    ScopedFakeCurveFitBundles(const ScopedFakeCurveFitBundles&) = delete;
    ScopedFakeCurveFitBundles& operator=(const ScopedFakeCurveFitBundles&) = delete;

    FakeCurveFitBundle* Last() const { return made.isEmpty() ? nullptr : made.last(); }

    QList<FakeCurveFitBundle*> made;
    std::function<void(FakeCurveFitBundle&)> onCreate;
};
