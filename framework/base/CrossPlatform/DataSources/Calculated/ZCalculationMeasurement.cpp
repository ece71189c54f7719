#include "DataSources/Calculated/ZCalculationMeasurement.h"
#include "DataSources/Calculated/ZCalculationMeasurement_p.h"

#include "DataSources/Bases/ZDataAssociation.h"
#include "DataSources/Calculated/ZCalcInputAnalysis.h"
#include "DataSources/Calculated/ZCalcInputReactions.h"
#include "DataSources/Calculated/ZCalcKeptDataSets.h"
#include "DataSources/Calculated/ZCalcLatestInputMapping.h"
#include "DataSources/Calculated/ZCalcModelForms.h"
#include "DataSources/Calculated/ZCalcOutputRuns.h"
#include "DataSources/Calculated/ZCalculationThread.h"
#include "DataSources/Calculated/ZPendingCreateAndComputeDataSetAction.h"
#include "DataStore/Contracts/ICalculationExpression.h"
#include "DataStore/Contracts/ICalculationServices.h"
#include "DataStore/Contracts/IDataBundlenD.h"
#include "DataStore/Contracts/ZDataSourceTypeChangingArgs.h"
#include "DataStore/DataSet/ZDataChangedEventArgs.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceDeletedEventArgs.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Storage/IDataStorage.h"
#include "Foundation/Numbers/ZNumberFormatter.h"

#include <QDebug>
#include <QDomElement>

#include <algorithm>

using namespace ZCalcMeasurementDetail;

namespace {

QString g_defaultModelName = QStringLiteral("!Model!");
QString g_defaultSetName = QStringLiteral("!Set!");


} // namespace

// ---- construction ------------------------------------------------------------

ZCalculationMeasurement::ZCalculationMeasurement(const QUuid& euid) : ZDataMeasurementWithInterface(euid)
{
    ZNumberFormatter format;
    format.SetFixedDecimals(2);
    SetNumberFormatter(format);
}

ZCalculationMeasurement::~ZCalculationMeasurement()
{
    FlushDataSetEvents();
    ResetCalculation(true, false);
    if (m_expression) {
        m_expression->ExpressionChanged.RemoveHandler(
            MakeDelegate(this, &ZCalculationMeasurement::OnExpressionChanged));
        m_expression->RemoveEvaluationJobs(this);
        m_expression = nullptr;
    }
    AnnounceDestruction();
}

void ZCalculationMeasurement::Register()
{
    ZDataSourceFactory::Register(Type, [](const ZDataSourceFactory::Args& args) {
        return std::unique_ptr<ZData::IDataSource>(std::make_unique<ZCalculationMeasurement>(args.euid));
    });
}

void ZCalculationMeasurement::SetDefaultModelName(const QString& name)
{
    g_defaultModelName = name;
}

QString ZCalculationMeasurement::GetDefaultModelName()
{
    return g_defaultModelName;
}

void ZCalculationMeasurement::SetDefaultSetName(const QString& name)
{
    g_defaultSetName = name;
}

QString ZCalculationMeasurement::GetDefaultSetName()
{
    return g_defaultSetName;
}

void ZCalculationMeasurement::BeginTeardown()
{
    ZDataMeasurementWithInterface::BeginTeardown();
    m_tearingDown = true;
    DeleteAssociations();
}

// ---- queries -----------------------------------------------------------------

ZData::IDataMeasurement* ZCalculationMeasurement::InputMeasurement(int32_t index) const
{
    if (index < 0 || index >= m_inputSymbols.size() || !Repository())
        return nullptr;
    return MeasurementOf(Repository()->FindMeasurement(m_inputSymbols[index].source));
}

bool ZCalculationMeasurement::SetHidden(bool hidden)
{
    SetPersistent(!hidden);
    return ZDataMeasurementWithInterface<ZData::ICalculationMeasurement>::SetHidden(hidden);
}

bool ZCalculationMeasurement::IsHardwareReady() const
{
    bool f4000 = false, f2000 = false;
    if (!m_expression || m_expression->GetIndexFlags(f4000, f2000))
        return false;
    for (int32_t i = 0; i < m_inputSymbols.size(); ++i) {
        ZData::IDataMeasurement* input = InputMeasurement(i);
        if (!input)
            return false;
        if (!m_inputSymbols[i].dataSet.isNull()) {
            ZData::IDataInfo* dataSet = input->GetDataSetInfo(m_inputSymbols[i].dataSet);
            if (!dataSet || !dataSet->HasUniformIndependentSpacing())
                return false;
        }
        if (!input->IsHardwareReady())
            return false;
    }
    return true;
}

double ZCalculationMeasurement::GetHardwareRate() const
{
    double rate = 0.0;
    for (int32_t i = 0; i < m_inputSymbols.size(); ++i) {
        ZData::IDataMeasurement* input = InputMeasurement(i);
        if (!input)
            return 0.0;
        double value = 0.0;
        if (!m_inputSymbols[i].dataSet.isNull()) {
            ZData::IDataInfo* dataSet = input->GetDataSetInfo(m_inputSymbols[i].dataSet);
            if (!dataSet)
                return 0.0;
            value = dataSet->HasUniformIndependentSpacing() ? dataSet->GetIndependentSpacing() : 0.0;
        } else {
            value = input->GetHardwareRate();
        }
        rate = std::max(rate, value);
    }
    return rate;
}

int32_t ZCalculationMeasurement::GetDataSetValueType(const QUuid& dataSetId) const
{
    if (m_usesTM)
        return 2;
    auto it = m_runEntries.constFind(dataSetId);
    return it == m_runEntries.constEnd() ? 0 : it->state;
}

int32_t ZCalculationMeasurement::GetGroupValueType(int32_t) const
{
    return m_usesTM ? 2 : m_expressionIndVarType;
}

bool ZCalculationMeasurement::GetHardwareFlag(const QUuid& dataSetId) const
{
    bool f4000 = false, f2000 = false;
    if (!m_expression || m_expression->GetIndexFlags(f4000, f2000))
        return false;
    if (GetDataSet(dataSetId))
        return ZDataMeasurementWithInterface::GetHardwareFlag(dataSetId) || IsHardwareReady();
    return IsHardwareReady();
}

double ZCalculationMeasurement::GetRunParameterValue(const QUuid& dataSetId) const
{
    auto it = m_runEntries.constFind(dataSetId);
    return it == m_runEntries.constEnd() ? 0.0 : it->parameterValue;
}

QUuid ZCalculationMeasurement::GetCurrentDataSetID() const
{
    if (!m_currentDataSetId.isNull() && GetDataSet(m_currentDataSetId))
        return m_currentDataSetId;
    return ZDataMeasurementWithInterface::GetCurrentDataSetID();
}

void ZCalculationMeasurement::SetCurrentDataSet(const QUuid& id)
{
    m_currentDataSetId = id;
}

bool ZCalculationMeasurement::GetContainerFlag() const
{
    auto it = m_runEntries.constFind(GetCurrentDataSetID());
    if (it == m_runEntries.constEnd() || !it->thread)
        return false;
    return it->thread->IsApplyingLiveData();
}

ZData::IDataBundlenD* ZCalculationMeasurement::GetRunBundle(const QUuid& id) const
{
    auto it = m_runEntries.constFind(id);
    return it == m_runEntries.constEnd() ? nullptr : it->bundle;
}

ZCalculationThread* ZCalculationMeasurement::GetRunThread(const QUuid& id) const
{
    auto it = m_runEntries.constFind(id);
    return it == m_runEntries.constEnd() ? nullptr : it->thread;
}

QUuid ZCalculationMeasurement::FindDataSetOfBundle(const ZData::IDataBundlenD& bundle) const
{
    for (auto it = m_runEntries.constBegin(); it != m_runEntries.constEnd(); ++it) {
        if (it->bundle == &bundle)
            return it.key();
    }
    return QUuid();
}

ZData::IDataBundlenD* ZCalculationMeasurement::GetFirstRunBundle() const
{
    for (const ZCalcRunEntry& entry : m_runEntries) {
        if (entry.bundle)
            return entry.bundle;
    }
    return nullptr;
}

bool ZCalculationMeasurement::IsCurrentRecordingDataSet(const QUuid& id) const
{
    ZDataSet* dataSet = GetDataSet(id);
    return dataSet && id == GetCurrentDataSetID() && dataSet->IsRecordingPending();
}

bool ZCalculationMeasurement::IsComputedDataSet(const QUuid& id, bool defaultValue) const
{
    auto it = m_calcDataTypes.constFind(id);
    return it == m_calcDataTypes.constEnd() ? defaultValue : *it == Computed;
}

// ---- data sets -----------------------------------------------------------------

void ZCalculationMeasurement::CreateDataSet(QUuid& dataSetId, const QString& name, int32_t dataGroupNumber,
                                            int32_t independentVariableType)
{
    ZDataMeasurementWithInterface::CreateDataSet(dataSetId, name, dataGroupNumber, independentVariableType);
    if (!dataSetId.isNull())
        m_calcDataTypes[dataSetId] = NeverSaved;
}

QUuid ZCalculationMeasurement::CreateDataSetWithStorage(int32_t dataGroup, int32_t dataGroupNumber,
                                                        const QUuid& dataSetId, const QString& name,
                                                        int32_t independentVariableType, bool readOnly,
                                                        std::unique_ptr<IDataStorage> independent,
                                                        std::unique_ptr<IDataStorage> dependent,
                                                        double zeroOffsetValue)
{
    const QUuid id = ZDataMeasurementWithInterface::CreateDataSetWithStorage(
        dataGroup, dataGroupNumber, dataSetId, name, independentVariableType, readOnly,
        std::move(independent), std::move(dependent), zeroOffsetValue);
    if (!id.isNull() && IsSnapshotGroup(dataGroup))
        m_calcDataTypes[id] = Stored;
    return id;
}

void ZCalculationMeasurement::SubscribeDataSet(ZDataSet* dataSet, bool subscribe)
{
    if (dataSet)
        SetSubscribed(dataSet->DataSetChanged,
                      MakeDelegate(this, &ZCalculationMeasurement::OnDataSetDataChanged), subscribe);
}

void ZCalculationMeasurement::UnsubscribeDataSets()
{
    for (const QUuid& id : ListDataSetIDs(ZData::IDataMeasurement::AllDataSets))
        SubscribeDataSet(GetDataSet(id), false);
}

void ZCalculationMeasurement::DeleteOwnDataSet(const QUuid& id, bool undoable)
{
    SubscribeDataSet(GetDataSet(id), false);
    ZDataMeasurementWithInterface::DeleteDataSet(id, undoable);
}

void ZCalculationMeasurement::UndeleteOwnDataSet(const QUuid& id)
{
    ZDataMeasurementWithInterface::UndeleteDataSet(id);
    SubscribeDataSet(GetDataSet(id), true);
}

void ZCalculationMeasurement::DeleteDataSet(const QUuid& dataSetId, bool canUndelete, int32_t reason)
{
    if (ZDataSet* dataSet = GetDataSet(dataSetId)) {
        // The worker writes into this data set: it goes first.
        DropRunContext(dataSetId);
        dataSet->ClearAllData(true);
        DeleteOwnDataSet(dataSetId, canUndelete);
        return;
    }
    ZDataMeasurementWithInterface::DeleteDataSet(dataSetId, canUndelete, reason);
}

void ZCalculationMeasurement::RaiseDataSetDeleted(ZData::ZDataSetDeletedEventArgs& args)
{
    DropRunContext(args.GetDataSetID());
    ZDataMeasurementWithInterface::RaiseDataSetDeleted(args);
}

void ZCalculationMeasurement::AddDataSet(const QUuid& id, int32_t runNumber, int32_t dataGroup,
                                         int32_t capacity, double, bool)
{
    CreateOutputDataSet(id, runNumber, dataGroup, uint32_t(std::max(capacity, 0)), false);
}

int32_t ZCalculationMeasurement::RemoveDataSet(const QUuid& id)
{
    if (GetDataSet(id)) {
        DropRunContext(id);
        SubscribeDataSet(GetDataSet(id), false);
    }
    ZDataMeasurementWithInterface::DeleteDataSet(id, false);
    return 0;
}

int32_t ZCalculationMeasurement::RemoveAllDataSets()
{
    for (const QUuid& id : ListDataSetIDs(ZData::IDataMeasurement::AllDataSets))
        RemoveDataSet(id);
    m_currentDataSetId = QUuid();
    return 0;
}

void ZCalculationMeasurement::OnDataSetDataChanged(ZDataSet& dataSet, ZData::ZDataChangedEventArgs&)
{
    if (dataSet.GetTransactionCount() == 0)
        return;
    const QUuid id = dataSet.GetDataSetID();
    const int32_t type = m_calcDataTypes.value(id, Computed);
    if (type == Stored || type == NeverSaved)
        return;
    const bool edited =
        dataSet.HasExcludedData() || dataSet.HasDataBeenDeleted() || dataSet.GetTopTransaction();
    m_calcDataTypes[id] = edited ? ComputedEdited : Computed;
}

bool ZCalculationMeasurement::IsUnsaved(const ZDataSet& dataSet) const
{
    return dataSet.GetDataGroup() == UnsavedDataGroup;
}

// ---- recording -------------------------------------------------------------------

int32_t ZCalculationMeasurement::BeginRecording(const QUuid& dataSetId, int32_t dataGroup,
                                                int32_t dataGroupNumber, int32_t recordingState,
                                                double startTime, bool startSet, double stopValue,
                                                bool collecting)
{
    if (!m_dataSetsTrackRuns)
        return 0;
    const int32_t result = ZDataMeasurementWithInterface::BeginRecording(
        dataSetId, dataGroup, dataGroupNumber, recordingState, startTime, startSet, stopValue, collecting);
    if (AreDataSetEventsDeferred())
        EnqueueDataSetEvent(NewRunRequest, std::make_unique<ZPendingCreateAndComputeDataSetAction>(
                                               dataSetId, dataGroup, dataGroupNumber, 0, false, collecting));
    else
        CreateAndComputeRunDataSet(dataSetId, dataGroup, dataGroupNumber, collecting);
    return result;
}

bool ZCalculationMeasurement::IsSameQueuedEvent(const QueuedEvent& a, const QueuedEvent& b) const
{
    if (a.kind != InputDataSetRequest && a.kind != NewRunRequest)
        return ZDataMeasurementWithInterface::IsSameQueuedEvent(a, b);
    const auto* first = dynamic_cast<const ZPendingCreateAndComputeDataSetAction*>(a.args.get());
    const auto* second = dynamic_cast<const ZPendingCreateAndComputeDataSetAction*>(b.args.get());
    return a.kind == b.kind && first && second && first->dataSetId == second->dataSetId &&
           first->mode == second->mode;
}

void ZCalculationMeasurement::RaiseQueuedEvent(QueuedEvent& record)
{
    const auto* request = dynamic_cast<const ZPendingCreateAndComputeDataSetAction*>(record.args.get());
    if ((record.kind != InputDataSetRequest && record.kind != NewRunRequest) || !request) {
        ZDataMeasurementWithInterface::RaiseQueuedEvent(record);
        return;
    }
    if (record.kind == NewRunRequest)
        CreateAndComputeRunDataSet(request->dataSetId, request->dataGroup, request->runNumber, request->flag);
    else if (request->rebuild)
        RebuildOutputs(false);
    else
        CreateAndComputeDataSetForInput(request->dataSetId, request->dataGroup, request->runNumber);
}

void ZCalculationMeasurement::SetRecordingState(double time, double value, int32_t recordingState,
                                                double stopValue)
{
    if (GetRecordingState() == 4)
        ZDataMeasurementWithInterface::SetRecordingState(time, value, recordingState, stopValue);
}

void ZCalculationMeasurement::ClearRecordingState(double stopValue)
{
    if (!m_dataSetsTrackRuns)
        return;
    if (ZDataSet* current = GetDataSet(GetCurrentDataSetID()))
        current->SetRecordingPending(false);
    ZDataMeasurementWithInterface::ClearRecordingState(stopValue);
}

void ZCalculationMeasurement::UpdateRecordingState(const QUuid& dataSetId, int32_t dataGroup,
                                                   int32_t dataGroupNumber, int32_t recordingState)
{
    BeginRecording(dataSetId, dataGroup, dataGroupNumber, recordingState, 0.0, false, 0.0, true);
}

void ZCalculationMeasurement::EndRecording()
{
    ClearRecordingState(std::numeric_limits<double>::max());
}

// ---- the calculated-column interface -----------------------------------------------

void ZCalculationMeasurement::GetInputMeasurementTokens(bool throughCalculations, bool sensorsOnly,
                                                        QList<ZDataToken>& tokens)
{
    for (int32_t i = 0; i < m_inputSymbols.size(); ++i) {
        ZData::IDataMeasurement* input = InputMeasurement(i);
        if (!input)
            continue;
        if (throughCalculations && input->GetDataSourceType() == Type) {
            if (auto* calculated = dynamic_cast<ZData::ICalculationMeasurement*>(input))
                calculated->GetInputMeasurementTokens(throughCalculations, sensorsOnly, tokens);
            continue;
        }
        if (sensorsOnly && input->GetDataSourceType() != 1000)
            continue;
        ZDataToken token = input->GetDataToken();
        if (!m_inputSymbols[i].dataSet.isNull()) {
            ZData::IDataInfo* dataSet = input->GetDataSetInfo(m_inputSymbols[i].dataSet);
            if (!dataSet)
                continue;
            token = Repository() ? Repository()->MakeToken(input->GetEUID(), dataSet->GetDataSetID()) : token;
        }
        if (token.GetEUID().isNull())
            continue;
        const bool known = std::any_of(tokens.begin(), tokens.end(), [&](const ZDataToken& other) {
            return other.GetEUID() == token.GetEUID() && other.GetDataSetID() == token.GetDataSetID() &&
                   other.GetUnitType() == token.GetUnitType();
        });
        if (!known)
            tokens.append(token);
    }
}

void ZCalculationMeasurement::Recalculate(bool keep)
{
    if (!m_expression)
        return;
    if (m_runEntries.isEmpty()) {
        RebuildCalculation(keep);
        return;
    }
    for (const QUuid& id : m_runEntries.keys())
        RecomputeRun(id, false);
}

void ZCalculationMeasurement::StopCalculation()
{
    for (const ZCalcRunEntry& entry : m_runEntries) {
        if (entry.bundle)
            entry.bundle->StopUpdates();
        if (entry.thread)
            entry.thread->Stop();
    }
    for (int32_t i = 0; i < m_inputSymbols.size(); ++i) {
        ZData::IDataMeasurement* input = InputMeasurement(i);
        auto* calculated = dynamic_cast<ZData::ICalculationMeasurement*>(input);
        if (calculated && input->GetDataSourceType() == Type && input->IsHidden())
            calculated->StopCalculation();
    }
}

void ZCalculationMeasurement::BeginInputUpdate()
{
    ++m_inputUpdateDepth;
    m_inInputUpdate = true;
}

void ZCalculationMeasurement::EndInputUpdate()
{
    if (--m_inputUpdateDepth < 1)
        m_inInputUpdate = false;
}

void ZCalculationMeasurement::DescribeFirstRunBundle(QString* text)
{
    if (ZData::IDataBundlenD* bundle = GetFirstRunBundle(); bundle && text)
        bundle->DescribeBundle(*text, -1);
}

void ZCalculationMeasurement::RaiseSourceTypeChanging(const QUuid& otherSourceId, int32_t newType)
{
    RaiseTypeChangingOf(otherSourceId, newType);
}

void ZCalculationMeasurement::TransferResult(const QUuid& newEuid, int32_t)
{
    ZData::IDataSource* target = Repository() ? Repository()->FindDataSource(newEuid) : nullptr;
    if (target && target != this)
        RaiseSourceTypeChanging(newEuid, target->GetDataSourceType());
}

void ZCalculationMeasurement::NotifyExpressionChanged(ZCalculationSupport::ICalculationExpression* expression)
{
    if (expression && expression != m_expression) {
        SetExpression(expression, true, true);
        return;
    }
    if (m_expression)
        RebuildCalculation(true);
}

void ZCalculationMeasurement::SetResultValid(bool valid)
{
    if (valid)
        return;
    ResetCalculation(true, false);
    RemoveAllDataSets();
}

void ZCalculationMeasurement::RaiseCalculationUpdated()
{
    if (CalculationUpdated.GetHandlerCount() > 0)
        CalculationUpdated.Raise(static_cast<ZData::ICommonCalculationSource&>(*this));
}

// ---- binding -------------------------------------------------------------------------

void ZCalculationMeasurement::SetExpression(ZCalculationSupport::ICalculationExpression* expression,
                                            bool rebuild, bool keep)
{
    const int32_t oldType = m_indVarType;
    ResetCalculation(true, keep);
    if (expression != m_expression) {
        if (m_expression) {
            m_expression->ExpressionChanged.RemoveHandler(
                MakeDelegate(this, &ZCalculationMeasurement::OnExpressionChanged));
            m_expression->RemoveEvaluationJobs(this);
        }
        m_expression = expression;
        if (m_expression) {
            m_expression->ExpressionChanged.AddHandler(
                MakeDelegate(this, &ZCalculationMeasurement::OnExpressionChanged));
            m_expression->AddEvaluationJobs(this);
        }
    }
    m_trackingInputCount = 0;
    if (m_expression) {
        bool f10 = false, f20 = false;
        const bool rangeForm = m_expression->GetCheckFlags(f10, f20);
        if (rangeForm && (f10 || f20)) {
            // A model range over one input: its own kind of column, built elsewhere.
            SetDataGroup(ModelGroup);
            if (m_dataSetsTrackRuns) {
                m_dataSetsTrackRuns = false;
                ZData::ZDataSetsTrackRunsChangedEventArgs args(false);
                RaiseDataSetsTrackRunsChanged(args);
            }
            m_expression->GetBindings(m_inputSymbols);
            if (m_inputSymbols.size() == 1) {
                if (!BindModelRangeInput(m_inputSymbols.first().source))
                    RemoveAllDataSets();
                m_expressionIndVarType = 4;
                m_independentSourceId = GetRootModelRangeId(m_inputSymbols.first().source);
            } else {
                RemoveAllDataSets();
            }
        } else if (m_expression->IsValid(true)) {
            SetDataGroup(m_expression->GetResultCategory());
            if (rangeForm) {
                SetDataGroup(ModelGroup);
                m_expressionIndVarType = 4;
            }
            if (rebuild) {
                RebuildCalculation(false);
                if (rangeForm && !m_inputSymbols.isEmpty())
                    m_independentSourceId = GetRootModelRangeId(m_inputSymbols.first().source);
            } else if (rangeForm) {
                ZCalculationSupport::CalcInputBindingList inputs;
                m_expression->GetBindings(inputs);
                if (!inputs.isEmpty())
                    m_independentSourceId = GetRootModelRangeId(inputs.first().source);
            }
        } else {
            RemoveAllDataSets();
        }
    }
    if (ExpressionAssigned.GetHandlerCount() > 0)
        ExpressionAssigned.Raise(static_cast<ZData::ICommonCalculationSource&>(*this));
    if (CalculationChanged.GetHandlerCount() > 0)
        CalculationChanged.Raise(static_cast<ZData::ICalculationMeasurement&>(*this));
    if (m_indVarType != oldType) {
        ZData::ZIndependentVariableTypeChangedEventArgs args(oldType, m_indVarType);
        Raise(IndependentVariableTypeChanged, args);
    }
}

void ZCalculationMeasurement::OnExpressionChanged(ZCalculationSupport::ICalculationExpression&,
                                                  ZExpressionChangedEventArgs& args)
{
    switch (args.GetKind()) {
    case ZExpressionChangedEventArgs::SymbolMarked:
        // The expression lost a column it reads: its results go.
        ResetCalculation(true, false);
        RemoveAllDataSets();
        break;
    case ZExpressionChangedEventArgs::Replaced:
    case ZExpressionChangedEventArgs::ScopeNotice:
        // Stored outputs and the user's edits come through the change: the
        // stored ones are set aside, the edited ones are recomputed and
        // their edits replayed.
        if (m_expression) {
            SaveStoredDataSets(true);
            RebuildCalculation(false);
            RestoreStoredDataSets();
        }
        break;
    case ZExpressionChangedEventArgs::OptionsChanged: {
        const bool isTime = m_indVarType == 1;
        int32_t newMode = isTime ? 3 : 1;
        const ZData::IDataBundlenD* first = GetFirstRunBundle();
        const int32_t oldMode = first ? first->GetAlignmentMode() : m_alignmentMode;
        const int32_t oldType = GetValueType();
        const bool usesTM = m_expression && m_expression->UsesTM();
        if (usesTM != m_usesTM) {
            m_usesTM = usesTM;
            if (usesTM && isTime)
                newMode = 1;
        }
        if (newMode != oldMode) {
            // The rows come again in the new alignment, into stores that fit
            // the independent values the column now has.
            for (const QUuid& id : m_runEntries.keys()) {
                if (ZData::IDataBundlenD* bundle = m_runEntries.value(id).bundle)
                    bundle->SetAlignmentMode(newMode);
                RecomputeRun(id, true);
            }
            Recalculate(false);
        } else if (args.GetFlag()) {
            Recalculate(false);
        }
        if (GetValueType() != oldType) {
            ZData::ZIndependentVariableTypeChangedEventArgs typeArgs(oldType, GetValueType());
            Raise(IndependentVariableTypeChanged, typeArgs);
        }
        break;
    }
    default:
        break;
    }
}

void ZCalculationMeasurement::StopEvaluationJobs()
{
    m_jobsStopped = true;
    for (const ZCalcRunEntry& entry : m_runEntries) {
        if (entry.thread)
            entry.thread->Stop();
    }
}

void ZCalculationMeasurement::ResumeEvaluationJobs()
{
    if (!m_jobsStopped)
        return;
    m_jobsStopped = false;
    // What was stopped is computed again in full with the changed expression.
    for (const QUuid& id : m_runEntries.keys()) {
        const ZCalcRunEntry entry = m_runEntries.value(id);
        if (entry.bundle && IsComputedDataSet(id, true) && GetDataSet(id)) {
            GetDataSet(id)->ClearAllData(true);
            StartRunComputation(entry.bundle, id);
        }
    }
}

// ---- new rows ------------------------------------------------------------------------------

void ZCalculationMeasurement::OnBundleDataChanged(ZData::IDataBundlenD& bundle,
                                                  ZData::ZBundleDataChangedEventArgs& args)
{
    if (m_tearingDown || IsTearingDown() || args.GetIgnore() || !m_expression || m_jobsStopped)
        return;
    const QUuid id = FindDataSetOfBundle(bundle);
    ZDataSet* dataSet = GetDataSet(id);
    auto it = m_runEntries.constFind(id);
    if (!dataSet || it == m_runEntries.constEnd() || !it->bundle || !it->thread)
        return;
    ZCalculationThread& thread = *it->thread;
    const bool liveData = bundle.IsLive();
    int32_t kind = 0;
    switch (args.GetChangeClass()) {
    case ZData::ZBundleDataChangedEventArgs::RowsAppended:
        kind = AppendRows;
        break;
    case ZData::ZBundleDataChangedEventArgs::DataChange:
        kind = args.GetChangeKind();
        break;
    case ZData::ZBundleDataChangedEventArgs::ValuesReplaced:
        kind = RecomputeRows;
        break;
    default:
        return;
    }
    thread.Start(m_expression, &bundle, dataSet);
    if (m_manualTargetsChanged) {
        m_manualTargetsChanged = false;
        if (ZDataSet* current = GetDataSet(GetCurrentDataSetID()); current && !liveData)
            thread.AddJob(DeleteRows, current->GetDataCount(), current->GetDataCount(), false, m_usesTM);
    }
    uint32_t last = args.GetLastRow();
    const uint32_t first = GetEvaluationStart(*dataSet, args, last);
    const uint32_t count = dataSet->GetDataCount();
    uint32_t newFirst = first, newLast = last;
    switch (kind) {
    case AppendRows:
        if (WidenForLookBack(first, last, count, newFirst, newLast) && newFirst < first)
            QueueJobInChunks(thread, RecomputeRows, newFirst, first - 1, liveData);
        QueueJobInChunks(thread, AppendRows, first, last, liveData);
        break;
    case OverwriteRows: {
        bool recomputeAfter = false;
        if (WidenForLookBack(first, last, count, newFirst, newLast)) {
            if (newFirst < first)
                QueueJobInChunks(thread, RecomputeRows, newFirst, first - 1, liveData);
            recomputeAfter = last < newLast;
        }
        QueueJobInChunks(thread, OverwriteRows, first, last, liveData);
        if (recomputeAfter)
            QueueJobInChunks(thread, RecomputeRows, last, newLast, liveData);
        break;
    }
    case RecomputeRows:
        if (WidenForLookBack(first, last, count, newFirst, newLast))
            QueueJobInChunks(thread, RecomputeRows, newFirst, newLast, liveData);
        else
            QueueJobInChunks(thread, RecomputeRows, first, last, liveData);
        break;
    case DeleteRows:
    case NotifyNewData:
        thread.AddJob(kind, first, last, liveData, m_usesTM);
        break;
    default:
        break;
    }
}

uint32_t ZCalculationMeasurement::GetEvaluationStart(ZDataSet& dataSet,
                                                     const ZData::ZBundleDataChangedEventArgs& args,
                                                     uint32_t& last) const
{
    const uint32_t first = args.GetFirstRow();
    last = args.GetLastRow();
    if (!m_expression)
        return first;
    bool single = false;
    int lookBack = 0, lookAhead = 0;
    if (m_expression->GetIndexRange(single, lookBack, lookAhead))
        return 0;
    int restartRow = 0;
    if (m_expression->QueryTransform(dataSet.GetDataSetID(), int(std::min<uint32_t>(first, INT32_MAX)),
                                     restartRow)) {
        const uint32_t count = dataSet.GetDataCount();
        if (uint64_t(last) + 1 < count)
            last = count - 1;
        return 0;
    }
    return first;
}

bool ZCalculationMeasurement::WidenForLookBack(uint32_t first, uint32_t last, uint32_t rowCount,
                                               uint32_t& newFirst, uint32_t& newLast) const
{
    int window = 0;
    if (!m_expression || !m_expression->GetCheckValue(window) || window <= 0)
        return false;
    const uint32_t w = uint32_t(window);
    const uint32_t highest = rowCount > 1 ? rowCount - 1 : 0;
    newFirst = first > w ? first - w : 0;
    newLast = (uint64_t(last) + w <= highest) ? last + w : last;
    return newFirst != first || newLast != last;
}

void ZCalculationMeasurement::QueueJobInChunks(ZCalculationThread& thread, int32_t kind, uint32_t first,
                                               uint32_t last, bool liveData)
{
    thread.QueueJobInChunks(kind, first, last, liveData, m_usesTM);
}

// ---- pending edits --------------------------------------------------------------------------

bool ZCalculationMeasurement::OnCalculatedRowsApplied(ZDataSet* dataSet, uint32_t, uint32_t)
{
    if (!dataSet)
        return false;
    if (!m_pendingEdits || m_pendingEdits->transactions.empty())
        return true;
    auto it = m_pendingEdits->transactions.find(dataSet->GetDataSetID());
    if (it == m_pendingEdits->transactions.end() || !it->second)
        return false;
    if (dataSet->GetDataCount() < it->second->RequiredCount())
        return false;
    dataSet->ReplayTransactions(*it->second);
    m_pendingEdits->transactions.erase(it);
    if (!m_pendingEdits->transactions.empty())
        return false;
    m_pendingEdits.reset();
    return true;
}

// ---- saving and loading ---------------------------------------------------------------------

void ZCalculationMeasurement::Save(QDomElement& element)
{
    ZDataSource::Save(element);
    element.setAttribute(QStringLiteral("DataGroup"), QString::number(GetDataGroup()));
    element.setAttribute(QStringLiteral("MeasurementIndVarType"), QString::number(m_indVarType));
    QDomDocument document = element.ownerDocument();
    for (const QUuid& id : ListDataSetIDs(ZData::IDataMeasurement::AllDataSets)) {
        ZDataSet* dataSet = GetDataSet(id);
        if (!dataSet || IsUnsaved(*dataSet))
            continue;
        const int32_t type = m_calcDataTypes.value(id, Computed);
        if (type == Stored) {
            QDomElement child = document.createElement(QStringLiteral("DataSet"));
            element.appendChild(child);
            dataSet->Save(child);
            child.setAttribute(QStringLiteral("CalcDataType"), QStringLiteral("2"));
        } else if (type == Computed || type == ComputedEdited) {
            QDomElement child = document.createElement(QStringLiteral("DataSetAttributes"));
            element.appendChild(child);
            dataSet->SaveAttributes(child);
            if (type == ComputedEdited) {
                QDomElement transactions = document.createElement(QStringLiteral("DataSetTransactions"));
                child.appendChild(transactions);
                dataSet->SaveTransactions(transactions);
            }
        }
    }
}

void ZCalculationMeasurement::Load(const QDomElement& element)
{
    ZDataSource::Load(element);
    bool ok = false;
    const int group = element.attribute(QStringLiteral("DataGroup")).toInt(&ok);
    SetDataGroup(ok ? group : 0);
    const int indVarType = element.attribute(QStringLiteral("MeasurementIndVarType")).toInt(&ok);
    m_indVarType = ok ? indVarType : 0;
    DeleteAllDataSets();
    m_calcDataTypes.clear();

    // A computed data set's record needs the repository's caches to hold its
    // values; without a repository (a column read outside a running program)
    // only the data sets saved whole are read.
    ZDataRepository* repository = Repository();
    if (!repository && !element.firstChildElement(QStringLiteral("DataSetAttributes")).isNull())
        qWarning() << "ZCalculationMeasurement::Load: no data repository, computed data sets left out";
    for (QDomElement child = element.firstChildElement(QStringLiteral("DataSetAttributes"));
         repository && !child.isNull(); child = child.nextSiblingElement(QStringLiteral("DataSetAttributes"))) {
        auto dataSet = std::make_unique<ZDataSet>(
            QUuid(), 0, GetDataGroup(), true, m_indVarType,
            repository->CreateDataCache(1, 0, StorageTolerance, true, true),
            repository->CreateDataCache(1, 0, StorageTolerance, true, true), this);
        dataSet->LoadAttributes(child);
        const QDomElement transactions = child.firstChildElement(QStringLiteral("DataSetTransactions"));
        if (!transactions.isNull())
            dataSet->LoadTransactions(transactions);
        auto list = std::make_unique<ZDataSetTransactionList>();
        const bool hasEdits =
            !transactions.isNull() && dataSet->TakeTransactions(*list) && list->GetCount() > 0;
        ZDataSet* added = dataSet.get();
        const QUuid id = added->GetDataSetID();
        if (!ZDataMeasurement::AddDataSet(std::move(dataSet)))
            continue;
        SubscribeDataSet(added, true);
        m_calcDataTypes[id] = hasEdits ? ComputedEdited : Computed;
        if (hasEdits) {
            if (!m_pendingEdits)
                m_pendingEdits = std::make_unique<PendingEdits>();
            m_pendingEdits->transactions[id] = std::move(list);
        }
    }
    for (QDomElement child = element.firstChildElement(QStringLiteral("DataSet")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("DataSet"))) {
        auto dataSet = std::make_unique<ZDataSet>(this);
        dataSet->Load(child);
        // A data set saved whole holds values of its own: without the
        // attribute it is still stored, or the next save would drop them.
        const int type = child.attribute(QStringLiteral("CalcDataType"), QStringLiteral("2")).toInt(&ok);
        ZDataSet* added = dataSet.get();
        const QUuid id = added->GetDataSetID();
        if (!ZDataMeasurement::AddDataSet(std::move(dataSet)))
            continue;
        SubscribeDataSet(added, true);
        m_calcDataTypes[id] = ok ? type : int32_t(Stored);
    }
}

// ---- inputs ------------------------------------------------------------------------------------

// ---- wanted runs ----------------------------------------------------------------------------------

bool ZCalculationMeasurement::CanComputeRun(const QUuid& dataSetId, int32_t dataGroup, int32_t runNumber,
                                            int32_t& missing, QUuid& outputId)
{
    return ZCalcInputReactions(*this).CanComputeRun(dataSetId, dataGroup, runNumber, missing, outputId);
}

bool ZCalculationMeasurement::CreateAndComputeRunDataSet(const QUuid& id, int32_t dataGroup,
                                                         int32_t runNumber, bool recordingPending)
{
    return ZCalcInputReactions(*this).CreateAndComputeRunDataSet(id, dataGroup, runNumber, recordingPending);
}

bool ZCalculationMeasurement::ResolveOutputInputs(const QUuid& outputId, int32_t dataGroup, int32_t runNumber)
{
    return ZCalcLatestInputMapping(*this).ResolveOutputInputs(outputId, dataGroup, runNumber);
}

// ---- model forms, kept outputs and input reactions -------------------------------------------------

bool ZCalculationMeasurement::BuildSingleModelDataSet()
{
    return ZCalcModelForms(*this).BuildSingleModelDataSet();
}

bool ZCalculationMeasurement::BindModelRangeInput(const QUuid& sourceId)
{
    return ZCalcModelForms(*this).BindModelRangeInput(sourceId);
}

bool ZCalculationMeasurement::BuildModelRangeDataSet(double begin, double end)
{
    return ZCalcModelForms(*this).BuildModelRangeDataSet(begin, end);
}

QUuid ZCalculationMeasurement::GetRootModelRangeId(const QUuid& sourceId)
{
    return ZCalcModelForms::GetRootModelRangeId(sourceId);
}

bool ZCalculationMeasurement::SaveStoredDataSets(bool keep)
{
    return ZCalcKeptDataSets(*this).SaveStoredDataSets(keep);
}

bool ZCalculationMeasurement::RestoreStoredDataSets()
{
    return ZCalcKeptDataSets(*this).RestoreStoredDataSets();
}

bool ZCalculationMeasurement::AddRunForInputDataSet(int32_t input, const QUuid& dataSetId, int32_t dataGroup,
                                                    int32_t runNumber)
{
    return ZCalcInputReactions(*this).AddRunForInputDataSet(input, dataSetId, dataGroup, runNumber);
}

void ZCalculationMeasurement::CreateAndComputeDataSetForInput(const QUuid& id, int32_t dataGroup,
                                                              int32_t runNumber)
{
    ZCalcInputReactions(*this).CreateAndComputeDataSetForInput(id, dataGroup, runNumber);
}

bool ZCalculationMeasurement::RecomputeRun(const QUuid& outputId, bool refreshStorage)
{
    return ZCalcInputReactions(*this).RecomputeRun(outputId, refreshStorage);
}

void ZCalculationMeasurement::RebuildOutputs(bool flag)
{
    ZCalcInputReactions(*this).RebuildOutputs(flag);
}

void ZCalculationMeasurement::ReplaceRunInput(const QUuid& outputId, int32_t runNumber, int32_t input,
                                              const QUuid& newDataSetId)
{
    ZCalcInputReactions(*this).ReplaceRunInput(outputId, runNumber, input, newDataSetId);
}

void ZCalculationMeasurement::MapUserDataInputs()
{
    ZCalcLatestInputMapping(*this).MapUserDataInputs();
}

bool ZCalculationMeasurement::RemapRunsAfterInputChange(int32_t input, const QUuid& oldDataSetId,
                                                        const QUuid& newDataSetId)
{
    return ZCalcLatestInputMapping(*this).RemapRunsAfterInputChange(input, oldDataSetId, newDataSetId);
}

// ---- reconciliation --------------------------------------------------------------------------------

// ---- run contexts -------------------------------------------------------------------------------------

// ---- output data sets --------------------------------------------------------------------------------

// ---- the inputs' notifications --------------------------------------------------------------------------

void ZCalculationMeasurement::OnAssociatedDataSetAdded(ZDataAssociation& association,
                                                       ZData::IDataMeasurement& source,
                                                       ZData::ZDataSetAddedEventArgs& args)
{
    const int32_t index = IndexOfAssociation(association);
    if (index >= 0 && m_expression)
        ZCalcInputReactions(*this).OnInputDataSetAdded(index, source, args);
}

void ZCalculationMeasurement::OnAssociatedDataSetDeleted(ZDataAssociation& association,
                                                         ZData::IDataMeasurement& source,
                                                         ZData::ZDataSetDeletedEventArgs& args)
{
    const int32_t index = IndexOfAssociation(association);
    if (index >= 0 && index < m_associationCount)
        ZCalcInputReactions(*this).OnInputDataSetDeleted(index, association.GetDataSetId(), source, args);
}

void ZCalculationMeasurement::OnAssociatedDataSetUndeleted(ZDataAssociation& association,
                                                           ZData::IDataMeasurement& source,
                                                           ZData::ZDataSetUndeletedEventArgs& args)
{
    const int32_t index = IndexOfAssociation(association);
    if (index >= 0 && args.GetDataSet())
        ZCalcInputReactions(*this).OnInputDataSetUndeleted(index, source, *args.GetDataSet());
}

void ZCalculationMeasurement::OnSourceDataSetsTrackRunsChanged(ZDataAssociation& association,
                                                               ZData::IDataMeasurement&,
                                                               ZData::ZDataSetsTrackRunsChangedEventArgs&)
{
    if (IndexOfAssociation(association) >= 0)
        RebuildCalculation(false);
}

void ZCalculationMeasurement::OnSourceDeleted(ZDataAssociation& association, ZData::IDataSource& source,
                                              ZData::ZDataSourceDeletedEventArgs& args)
{
    const int32_t index = IndexOfAssociation(association);
    if (index < 0)
        return;
    if (index < m_associationCount) {
        StopAllRunContexts();
        if (source.GetDataSourceType() == Type && source.IsHidden())
            ClearComputedDataSets(true);
        else
            RemoveAllDataSets();
        if (ZDataSet* current = GetDataSet(GetCurrentDataSetID()))
            current->SetCalculationPending(false);
    }
    if (!args.GetCanUndelete()) {
        std::unique_ptr<ZDataAssociation> taken = std::move(m_associations[std::size_t(index)]);
        m_associations.erase(m_associations.begin() + index);
        taken->DetachFromSource();
        if (index < m_associationCount)
            --m_associationCount;
    }
}

void ZCalculationMeasurement::OnSourceUndeleted(ZDataAssociation& association, ZData::IDataSource&,
                                                ZData::ZDataSourceUndeletedEventArgs&)
{
    if (IndexOfAssociation(association) < 0 || !Repository())
        return;
    for (const InputSymbol& symbol : m_inputSymbols) {
        if (!Repository()->FindMeasurement(symbol.source))
            return;
    }
    RebuildCalculation(false);
}

void ZCalculationMeasurement::OnAssociatedCollectionStarted(ZDataAssociation&, ZDataSet& dataSet)
{
    if (ZDataSet* own = GetDataSet(dataSet.GetDataSetID()))
        own->BeginDataCollection();
}

void ZCalculationMeasurement::OnAssociatedCollectionEnded(ZDataAssociation&, ZDataSet& dataSet)
{
    for (const auto& association : m_associations) {
        ZDataSet* input = association->GetDataSetById(dataSet.GetDataSetID());
        if (input && input->IsGrowing())
            return;
    }
    if (ZDataSet* own = GetDataSet(dataSet.GetDataSetID()))
        own->EndDataCollection();
}

// ---- work done by the input analysis and the output runs ----

void ZCalculationMeasurement::ResetCalculation(bool dropAssociations, bool keep)
{
    ZCalcInputAnalysis(*this).ResetCalculation(dropAssociations, keep);
}

bool ZCalculationMeasurement::RebuildCalculation(bool keep)
{
    return ZCalcInputAnalysis(*this).RebuildCalculation(keep);
}

void ZCalculationMeasurement::AddAssociation(const QUuid& sourceId, const QUuid& dataSetId)
{
    ZCalcInputAnalysis(*this).AddAssociation(sourceId, dataSetId);
}

void ZCalculationMeasurement::DeleteAssociations()
{
    ZCalcInputAnalysis(*this).DeleteAssociations();
}

int32_t ZCalculationMeasurement::IndexOfAssociation(const ZDataAssociation& association) const
{
    return ZCalcInputAnalysis(const_cast<ZCalculationMeasurement&>(*this)).IndexOfAssociation(association);
}

int32_t ZCalculationMeasurement::CommonRuns(int32_t input, QList<QUuid>& ids) const
{
    return ZCalcInputAnalysis(const_cast<ZCalculationMeasurement&>(*this)).CommonRuns(input, ids);
}

QUuid ZCalculationMeasurement::ResolveRunInputs(int32_t dataGroup, int32_t runNumber)
{
    return ZCalcInputAnalysis(*this).ResolveRunInputs(dataGroup, runNumber);
}

void ZCalculationMeasurement::ReconcileOutputDataSets(bool deleteUndoable, bool keep)
{
    ZCalcOutputRuns(*this).ReconcileOutputDataSets(deleteUndoable, keep);
}

bool ZCalculationMeasurement::EnsureOutputDataSet(const ZCalcWantedRun& wanted, bool& found)
{
    return ZCalcOutputRuns(*this).EnsureOutputDataSet(wanted, found);
}

bool ZCalculationMeasurement::CreateRunContext(const QUuid& outputId, int32_t runNumber, bool startNow,
                                               bool synchronous)
{
    return ZCalcOutputRuns(*this).CreateRunContext(outputId, runNumber, startNow, synchronous);
}

bool ZCalculationMeasurement::StartRunComputation(ZData::IDataBundlenD* bundle, const QUuid& outputId)
{
    return ZCalcOutputRuns(*this).StartRunComputation(bundle, outputId);
}

void ZCalculationMeasurement::DropRunContext(const QUuid& id)
{
    ZCalcOutputRuns(*this).DropRunContext(id);
}

void ZCalculationMeasurement::StopAllRunContexts()
{
    ZCalcOutputRuns(*this).StopAllRunContexts();
}

void ZCalculationMeasurement::ClearComputedDataSets(bool stopWorkers)
{
    ZCalcOutputRuns(*this).ClearComputedDataSets(stopWorkers);
}

void ZCalculationMeasurement::CreateOutputDataSet(const QUuid& id, int32_t runNumber, int32_t dataGroup,
                                                  uint32_t capacity, bool copyName)
{
    ZCalcOutputRuns(*this).CreateOutputDataSet(id, runNumber, dataGroup, capacity, copyName);
}

QUuid ZCalculationMeasurement::FindOutputForInputDataSet(int32_t input, const QUuid& inputDataSetId) const
{
    return ZCalcOutputRuns(const_cast<ZCalculationMeasurement&>(*this))
        .FindOutputForInputDataSet(input, inputDataSetId);
}
