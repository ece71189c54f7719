#pragma once

// Data-source kinds of every type the calculator binds its symbols to, on the
// real source and measurement bases: columns (1000-1012), experimental
// constants (100) and the calculated kinds (101 immediate calculation, 1005
// model range, 1007 calculated column), whose expression side records what
// the calculator asks of it. ScopedFakeCalcSourceKinds registers them with the
// repository's source factory while it lives.
//
// A calculated kind shows its expression as a calculated column does: it
// registers itself for the expression's evaluation jobs while it holds the
// expression, stops them when it lets the expression go, and (for a calculated
// column given a worker) runs them on a thread of its own.

#include "DataSources/Bases/ZDataMeasurementWithInterface.h"
#include "DataSources/Bases/ZDataSourceWithInterface.h"
#include "DataStore/Contracts/ICalcEvaluationJobs.h"
#include "DataStore/Contracts/ICalculationExpression.h"
#include "DataStore/Contracts/ICalculationMeasurement.h"
#include "DataStore/Contracts/ICommonCalculationSource.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/ISingleValueDataSource.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Values/ZDataValue.h"
#include "fakes/FakeCalcWorker.h"

#include <QList>
#include <functional>
#include <memory>

// The expression a calculated source shows, and the jobs it runs over it.
class FakeCalcExpressionSlot : public ICalcEvaluationJobs
{
public:
    ~FakeCalcExpressionSlot() override
    {
        // The calculator lets its sources go before their expressions; a
        // worker must not outlive the slot either way.
        if (worker)
            worker->Stop();
    }

    // Registration and unregistration both happen here, so passing null is how a source lets its
    // expression go cleanly.
    void Set(ZCalculationSupport::ICalculationExpression* next)
    {
        // Counts calls, not changes: setting the same expression twice gives 2.
        ++sets;
        // Setting the same expression again must not register the slot a second time or interrupt
        // its jobs.
        if (next == expression)
            return;
        if (expression) {
            // The jobs end before the slot unregisters and before the pointer changes, so no row
            // is still being evaluated on the old expression afterwards. This stop also shows in
            // the stop count and calls onStop.
            StopEvaluationJobs();
            expression->RemoveEvaluationJobs(this);
        }
        expression = next;
        // Done while the worker is stopped. Null is passed on too and keeps the worker asleep
        // until another expression comes.
        if (worker)
            worker->SetExpression(next);
        if (next) {
            // Registered before the worker resumes, so the expression can already stop the jobs
            // when the first row is evaluated.
            next->AddEvaluationJobs(this);
            // The running wish survives an exchange: a slot that was started goes on with the new
            // expression without another Run.
            if (worker && running)
                worker->Resume();
        }
    }

    void StopEvaluationJobs() override
    {
        ++stops;
        // The hook is called before the worker is stopped, so a job may still be running while it
        // executes.
        if (onStop)
            onStop();
        // Blocks until the job in progress has ended, so it must not be called from the worker's
        // own thread, which would wait for itself. The running flag stays set, which lets a later
        // resume start the jobs again.
        if (worker)
            worker->Stop();
    }
    void ResumeEvaluationJobs() override
    {
        ++resumes;
        if (onResume)
            onResume();
        // Stops are not counted against resumes: after two stops a single resume starts the
        // worker. A slot that was never started, or has no expression, stays idle.
        if (worker && running && expression)
            worker->Resume();
    }

    // Starts the jobs (with a worker).
    void Run()
    {
        // Remembered even without a worker or an expression; Set resumes the jobs once an
        // expression arrives.
        running = true;
        if (worker && expression)
            worker->Resume();
    }
    // Gives the slot a worker over the rows for the run, and starts it.
    void StartWorker(const ICalcRowSource& rows, const QUuid& run)
    {
        // The worker keeps a reference to the rows, so they must outlive it. Replacing an earlier
        // worker ends that one's thread through its destructor.
        worker = std::make_unique<FakeCalcWorker>(rows, run);
        // Given before Run so that the worker finds its expression when it wakes; with none shown
        // yet, it waits for Set.
        worker->SetExpression(expression);
        Run();
    }

    // Not owned. It changes through Set alone, as a direct assignment would skip the registration
    // and the worker.
    ZCalculationSupport::ICalculationExpression* expression = nullptr;
    std::unique_ptr<FakeCalcWorker> worker;
    // Says that jobs are wanted, not that one is in progress: it stays true while the worker is
    // stopped.
    bool running = false;
    int sets = 0;
    int stops = 0;
    int resumes = 0;
    std::function<void()> onStop;
    std::function<void()> onResume;
};

// What the calculated kinds share: the expression slot and the calls of the
// calculator's link functions.
class FakeCalcCommonSide : public ZData::ICommonCalculationSource
{
public:
    void SetExpression(ZCalculationSupport::ICalculationExpression* expression, bool rebuild,
                       bool keep) override
    {
        // The two flags are merely recorded, the last call winning; they do not affect how the
        // slot takes the expression.
        lastRebuild = rebuild;
        lastKeep = keep;
        slot.Set(expression);
    }
    ZCalculationSupport::ICalculationExpression* GetExpression() const override { return slot.expression; }
    void TransferResult(const QUuid& euid, int32_t option) override
    {
        // Records the request without moving any result. The option starts at -1 and the EUID as
        // null, so a test can tell that no transfer was asked for.
        transferredTo = euid;
        transferOption = option;
    }
    void NotifyExpressionChanged(ZCalculationSupport::ICalculationExpression*) override
    {
        ++expressionChanges;
    }
    void RequestRecalculation() override { ++commonRecalculations; }
    void SetResultValid(bool valid) override { resultValid = valid; }
    void RaiseSourceTypeChanging(const QUuid&, int32_t) override {}
    void RaiseCalculationUpdated() override {}
    void SetCalculationFlag(bool flag) override { calculationFlag = flag; }
    bool GetCalculationFlag() const override { return calculationFlag; }

    FakeCalcExpressionSlot slot;
    bool lastRebuild = false;
    bool lastKeep = false;
    QUuid transferredTo;
    int32_t transferOption = -1;
    int expressionChanges = 0;
    int commonRecalculations = 0;
    bool resultValid = true;
    bool calculationFlag = false;
};

// A column of any measurement type but the calculated ones.
class FakeCalcColumnKind : public ZDataMeasurementWithInterface<ZData::IDataMeasurement>
{
public:
    FakeCalcColumnKind(const QUuid& euid, int32_t type) : ZDataMeasurementWithInterface(euid), m_type(type) {}
    // Announced in the body of the most derived destructor, while the overrides still answer. Once
    // the base destructors run, virtual calls no longer reach this class.
    ~FakeCalcColumnKind() override { AnnounceDestruction(); }

    int32_t GetDataSourceType() const override { return m_type; }
    int32_t GetSourceClass() const override { return 1; }
    int32_t GetSourceState() const override { return 1; }
    bool CanSetCustomUnit() const override { return true; }
    bool CanSetGenericType() const override { return true; }
    bool CanSetUnit() const override { return true; }
    bool GetDataSetsTrackRuns() const override { return true; }
    bool IsCalculated() const override { return false; }
    int32_t GetMeasurementDataType() const override { return 1; }

private:
    int32_t m_type;
};

// A model range (1005).
class FakeCalcModelRangeKind : public ZDataMeasurementWithInterface<ZData::IDataMeasurement>,
                               public FakeCalcCommonSide
{
public:
    explicit FakeCalcModelRangeKind(const QUuid& euid) : ZDataMeasurementWithInterface(euid) {}
    // The slot is still alive at this point, so a listener that reacts by setting a null
    // expression reaches a working object.
    ~FakeCalcModelRangeKind() override { AnnounceDestruction(); }

    int32_t GetDataSourceType() const override { return 1005; }
    int32_t GetSourceClass() const override { return 1; }
    int32_t GetSourceState() const override { return 1; }
    bool CanSetCustomUnit() const override { return true; }
    bool CanSetGenericType() const override { return true; }
    bool CanSetUnit() const override { return true; }
    // A model range says no here, whereas the plain and the calculated columns say yes.
    bool GetDataSetsTrackRuns() const override { return false; }
    bool IsCalculated() const override { return true; }
    int32_t GetMeasurementDataType() const override { return 1; }
};

// A calculated column (1007).
class FakeCalcCalculationKind : public ZDataMeasurementWithInterface<ZData::ICalculationMeasurement>
{
public:
    explicit FakeCalcCalculationKind(const QUuid& euid) : ZDataMeasurementWithInterface(euid) {}
    ~FakeCalcCalculationKind() override { AnnounceDestruction(); }

    int32_t GetDataSourceType() const override { return 1007; }
    int32_t GetSourceClass() const override { return 1; }
    int32_t GetSourceState() const override { return 1; }
    bool CanSetCustomUnit() const override { return true; }
    bool CanSetGenericType() const override { return true; }
    bool CanSetUnit() const override { return true; }
    bool GetDataSetsTrackRuns() const override { return true; }
    bool IsCalculated() const override { return true; }
    int32_t GetMeasurementDataType() const override { return 1; }

    // ZData::ICommonCalculationSource
    void SetExpression(ZCalculationSupport::ICalculationExpression* expression, bool rebuild,
                       bool keep) override
    {
        // The calls are forwarded to a member instead of inherited, because
        // ICalculationMeasurement already declares these functions. A second base with the same
        // interface would leave them unimplemented on the first.
        common.SetExpression(expression, rebuild, keep);
    }
    ZCalculationSupport::ICalculationExpression* GetExpression() const override
    {
        return common.GetExpression();
    }
    void TransferResult(const QUuid& euid, int32_t option) override { common.TransferResult(euid, option); }
    void NotifyExpressionChanged(ZCalculationSupport::ICalculationExpression* expression) override
    {
        common.NotifyExpressionChanged(expression);
    }
    void RequestRecalculation() override { common.RequestRecalculation(); }
    void SetResultValid(bool valid) override { common.SetResultValid(valid); }
    void RaiseSourceTypeChanging(const QUuid& other, int32_t type) override
    {
        common.RaiseSourceTypeChanging(other, type);
    }
    void RaiseCalculationUpdated() override { common.RaiseCalculationUpdated(); }
    void SetCalculationFlag(bool flag) override { common.SetCalculationFlag(flag); }
    bool GetCalculationFlag() const override { return common.GetCalculationFlag(); }

    // ZData::ICalculationMeasurement
    void GetInputMeasurementTokens(bool, bool, QList<ZDataToken>& tokens) override { tokens = inputTokens; }
    // Appends the flag, so the list gives both the number of requests and their order.
    void Recalculate(bool keep) override { recalculations << keep; }
    // Takes the same path as a stop from the expression, so it raises the same counter and hook.
    // RestartCalculation does nothing, so the worker goes on only after a resume, a Run or a new
    // expression.
    void StopCalculation() override { common.slot.StopEvaluationJobs(); }
    void RestartCalculation() override {}
    void SetCalculationOption(int32_t option) override { calculationOption = option; }
    // Code 13 answers with the settable field, other codes with 0.
    int32_t QueryProperty(int32_t code) const override { return code == 13 ? property13 : 0; }
    void BeginInputUpdate() override {}
    void EndInputUpdate() override {}
    void DescribeFirstRunBundle(QString*) override {}

    FakeCalcCommonSide common;
    // What GetInputMeasurementTokens answers.
    QList<ZDataToken> inputTokens;
    QList<bool> recalculations;
    int32_t calculationOption = -1;
    int32_t property13 = 0;
};

// An experimental constant (100) or an immediate calculation (101): one value.
class FakeCalcSingleValueKind : public ZDataSourceWithInterface<ZData::IDataSource>,
                                public ZData::ISingleValueDataSource,
                                public FakeCalcCommonSide
{
public:
    // The base takes no EUID in its constructor, so it is set in the body.
    FakeCalcSingleValueKind(const QUuid& euid, int32_t type) : m_type(type) { SetEUID(euid); }
    ~FakeCalcSingleValueKind() override { AnnounceDestruction(); }

    int32_t GetDataSourceType() const override { return m_type; }
    int32_t GetSourceClass() const override { return 0; }
    int32_t GetSourceState() const override { return 1; }
    bool CanSetCustomUnit() const override { return true; }
    bool CanSetGenericType() const override { return true; }
    bool CanSetUnit() const override { return true; }
    bool GetDataSetsTrackRuns() const override { return false; }
    // The one class serves both types, and this is where they differ: 101 counts as calculated,
    // 100 does not.
    bool IsCalculated() const override { return m_type == 101; }

    void SetValue(const ZDataValue& value) override
    {
        // An unchanged value raises no event. Both parts must match: the same number with another
        // state still counts as a change.
        if (value.GetRawValue() == m_value.GetRawValue() && value.GetState() == m_value.GetState())
            return;
        // Built before the assignment, as the old value would be lost after it. The event is
        // raised after the assignment, so a handler that calls GetValue reads the new value.
        ZData::ZSingleValueChangedEventArgs args(m_value, value);
        m_value = value;
        if (SingleValueChanged.GetHandlerCount() > 0)
            SingleValueChanged.Raise(static_cast<ZData::IDataSource&>(*this), args);
    }
    int32_t GetValue(ZDataValue& value) const override
    {
        value = m_value;
        return 0;
    }
    bool IsUserDefined() const override { return true; }
    int GetDefinitionId() const override { return 0; }
    void SetDefinitionId(int) override {}

private:
    int32_t m_type;
    ZDataValue m_value = ZDataValue(0.0);
};

// Registers the kinds for 100, 101 and 1000-1012 while it lives; every source
// built is listed in `created` (the repository owns them).
class ScopedFakeCalcSourceKinds
{
public:
    ScopedFakeCalcSourceKinds()
    {
        // The factory functions capture this object, so it must stay in place while registered,
        // and the destructor has to take them out again.
        for (int32_t type : Types()) {
            ZDataSourceFactory::Register(type, [this, type](const ZDataSourceFactory::Args& args) {
                std::unique_ptr<ZData::IDataSource> source = Make(type, args.euid);
                // The raw pointer is noted before ownership passes to the caller. Entries are not
                // removed when a source is destroyed, so the list must not be followed past a
                // source's life.
                created.append(source.get());
                return source;
            });
        }
    }
    ~ScopedFakeCalcSourceKinds()
    {
        for (int32_t type : Types())
            ZDataSourceFactory::Unregister(type);
    }
    // A copy would unregister the types in its own destructor while the original still counts on
    // them, and the registered functions would keep filling the original's list.
    ScopedFakeCalcSourceKinds(const ScopedFakeCalcSourceKinds&) = delete;
    ScopedFakeCalcSourceKinds& operator=(const ScopedFakeCalcSourceKinds&) = delete;

    static QList<int32_t> Types()
    {
        QList<int32_t> types{100, 101};
        // Both ends are included: 13 column types and the two single values make 15 registrations.
        for (int32_t type = 1000; type <= 1012; ++type)
            types << type;
        return types;
    }
    static std::unique_ptr<ZData::IDataSource> Make(int32_t type, const QUuid& euid)
    {
        if (type == 100 || type == 101)
            return std::make_unique<FakeCalcSingleValueKind>(euid, type);
        // 1005 and 1007 lie inside the column range, so they are picked out before the last
        // return, which makes a plain column of whatever type is left without checking the number.
        if (type == 1005)
            return std::make_unique<FakeCalcModelRangeKind>(euid);
        if (type == 1007)
            return std::make_unique<FakeCalcCalculationKind>(euid);
        return std::make_unique<FakeCalcColumnKind>(euid, type);
    }

    QList<ZData::IDataSource*> created;
};
