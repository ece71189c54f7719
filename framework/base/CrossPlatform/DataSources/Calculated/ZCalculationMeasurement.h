#pragma once

// A calculated column (type 1007): a measurement whose values its expression
// computes from other columns, one output data set per run. Each output data
// set has a run context: the bundle that lines the inputs of that run up and
// the worker (ZCalculationThread) that evaluates the expression over it and
// writes the rows back on the GUI thread. The column follows its inputs (new
// and deleted runs, deleted sources), its expression's changes and its run
// bundles' new rows, and keeps per output data set whether it is computed,
// edited or stored (CalcDataType), which decides how it is saved and whether
// a rebuild keeps it.
//
// GUI thread; the workers reach the column only through their hand-backs
// (OnCalculatedRowsApplied). A worker is stopped, and waited for, before its
// bundle is released or its data set removed.

#include "DataSources/Bases/ZDataAssociationContainer.h"
#include "DataSources/Bases/ZDataMeasurementWithInterface.h"
#include "DataSources/Calculated/ICalculationThreadOwner.h"
#include "DataSources/Calculated/ZCalcPendingEdits.h"
#include "DataStore/Contracts/ICalcEvaluationJobs.h"
#include "DataStore/Contracts/ICalculationExpression.h"
#include "DataStore/Contracts/ICalculationMeasurement.h"
#include "DataStore/Contracts/IDataBundleOwner.h"
#include "DataStore/Contracts/IDataControl.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "DataStore/Contracts/ZExpressionChangedEventArgs.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <vector>

class ZCalcKeptDataSets;
class ZCalcInputReactions;
class ZCalcLatestInputMapping;
class ZCalcModelForms;
class ZCalculationThread;
class ZDataAssociation;
struct ZCalcPendingEdits;

namespace ZData {
class IDataBundlenD;
class ZDataChangedEventArgs;
} // namespace ZData

// One output data set the column should have.
struct ZCalcWantedRun
{
    QUuid id;
    int32_t dataGroup = 0;
    int32_t runNumber = 0;
};

// The run context of one output data set.
struct ZCalcRunEntry
{
    ZData::IDataBundlenD* bundle = nullptr;
    ZCalculationThread* thread = nullptr;
    int32_t state = 0;
    double parameterValue = 0.0;
};

class ZCalculationMeasurement : public ZDataMeasurementWithInterface<ZData::ICalculationMeasurement>,
                                public ZData::IDataControl,
                                public ZDataAssociationContainer,
                                public ZData::IDataBundleOwner,
                                public ICalculationThreadOwner,
                                public ICalcEvaluationJobs
{
public:
    // ZData::IDataBundleOwner: the column's own bundle stays on its inputs.
    QString GetOwnerDescription() const override { return QStringLiteral("Calculated column"); }
    bool UsesSnapshotZeroOffset() const override { return false; }
    bool AcceptsSourceReplacement() const override { return false; }

    static constexpr int32_t Type = 1007;
    // CalcDataType of an output data set.
    enum CalcDataType : int32_t
    {
        Computed = 0,
        ComputedEdited = 1,
        Stored = 2,
        NeverSaved = 3
    };

    explicit ZCalculationMeasurement(const QUuid& euid = QUuid::createUuid());
    ~ZCalculationMeasurement() override;

    // Registers the creator of this kind with the data-source factory.
    static void Register();

    // Names of single data sets and model outputs, set by the repository.
    static void SetDefaultModelName(const QString& name);
    static QString GetDefaultModelName();
    static void SetDefaultSetName(const QString& name);
    static QString GetDefaultSetName();

    // ZDataSource / ZDataMeasurement
    int32_t GetDataSourceType() const override { return Type; }
    int32_t GetSourceClass() const override { return 1; }
    int32_t GetSourceState() const override { return 1; }
    bool CanSetCustomUnit() const override { return true; }
    bool CanSetGenericType() const override { return true; }
    bool CanSetUnit() const override { return true; }
    bool IsCalculated() const override { return true; }
    bool GetDataSetsTrackRuns() const override { return m_dataSetsTrackRuns; }
    bool GetNameSource(bool& useStoredNames) const override
    {
        useStoredNames = false;
        return m_nameSource;
    }
    void BeginTeardown() override;
    int32_t GetMeasurementDataType() const override { return 1; }
    int32_t GetValueType() const override { return m_usesTM ? 2 : m_indVarType; }
    bool IsHardwareReady() const override;
    double GetHardwareRate() const override;
    int32_t GetDataSetValueType(const QUuid& dataSetId) const override;
    int32_t GetGroupValueType(int32_t) const override;
    QUuid GetIndependentSourceID(const QUuid&) const override
    {
        return m_usesTM ? QUuid() : m_independentSourceId;
    }
    bool GetHardwareFlag(const QUuid& dataSetId) const override;
    bool IsSensorless() const override { return m_sensorless; }
    double GetRunParameterValue(const QUuid& dataSetId) const override;
    QUuid GetCurrentDataSetID() const override;
    void CreateDataSet(QUuid& dataSetId, const QString& name, int32_t dataGroupNumber,
                       int32_t independentVariableType) override;
    QUuid CreateDataSetWithStorage(int32_t dataGroup, int32_t dataGroupNumber, const QUuid& dataSetId,
                                   const QString& name, int32_t independentVariableType, bool readOnly,
                                   std::unique_ptr<IDataStorage> independent,
                                   std::unique_ptr<IDataStorage> dependent, double zeroOffsetValue) override;
    int32_t BeginRecording(const QUuid& dataSetId, int32_t dataGroup, int32_t dataGroupNumber,
                           int32_t recordingState, double startTime, bool startSet, double stopValue,
                           bool collecting) override;
    void SetRecordingDataSet(const QUuid&, int32_t) override {}
    void SetRecordingState(double time, double value, int32_t recordingState, double stopValue) override;
    void ClearRecordingState(double stopValue) override;
    void UpdateRecordingState(const QUuid& dataSetId, int32_t dataGroup, int32_t dataGroupNumber,
                              int32_t recordingState) override;
    void EndRecording() override;
    void DeleteDataSet(const QUuid& dataSetId, bool canUndelete, int32_t reason = 0) override;
    // Outside callers cannot bring a computed data set back.
    void UndeleteDataSet(const QUuid&) override {}
    ZData::IDataControl* GetDataControl() override { return this; }
    void RaiseDataSetDeleted(ZData::ZDataSetDeletedEventArgs& args) override;
    // The deferred create-and-compute requests (kinds 3 and 4): the same
    // when kind, data-set id and mode agree; carried out when flushed.
    static constexpr int32_t InputDataSetRequest = 3;
    static constexpr int32_t NewRunRequest = 4;
    bool IsSameQueuedEvent(const QueuedEvent& a, const QueuedEvent& b) const override;
    void RaiseQueuedEvent(QueuedEvent& record) override;
    bool GetContainerFlag() const override;
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

    // ZData::ICalculationMeasurement
    void GetInputMeasurementTokens(bool throughCalculations, bool sensorsOnly,
                                   QList<ZDataToken>& tokens) override;
    void Recalculate(bool keep) override;
    // A hidden calculation is a part of a formula that the formula makes
    // anew (the column of one of its column functions): it is not written
    // into documents.
    bool SetHidden(bool hidden) override;
    void StopCalculation() override;
    void RestartCalculation() override { RebuildCalculation(false); }
    void BeginInputUpdate() override;
    void EndInputUpdate() override;
    void DescribeFirstRunBundle(QString* text) override;
    // The calculator's option for the column; kept until a later one.
    void SetCalculationOption(int32_t option) override { m_calculationOption = option; }
    int32_t GetCalculationOption() const { return m_calculationOption; }
    // The column keeps no coded properties: every code answers 0.
    int32_t QueryProperty(int32_t) const override { return 0; }

    // ZData::ICommonCalculationSource
    void SetExpression(ZCalculationSupport::ICalculationExpression* expression, bool rebuild,
                       bool keep) override;
    ZCalculationSupport::ICalculationExpression* GetExpression() const override { return m_expression; }
    // Dependents learn that the source of newEuid takes over the result.
    void TransferResult(const QUuid& newEuid, int32_t option) override;
    // A new expression is taken up; the held one (or null) is read again and
    // the column recomputed, keeping edited and stored results.
    void NotifyExpressionChanged(ZCalculationSupport::ICalculationExpression* expression) override;
    void RequestRecalculation() override { Recalculate(true); }
    // Without a valid result the column stops computing and shows no data sets.
    void SetResultValid(bool valid) override;
    void RaiseSourceTypeChanging(const QUuid& otherSourceId, int32_t newType) override;
    void RaiseCalculationUpdated() override;
    void SetCalculationFlag(bool flag) override { m_calculationFlag = flag; }
    bool GetCalculationFlag() const override { return m_calculationFlag; }
    // The column's reference flag: set, a bundle that aligns by time takes
    // its rows from this column's sample times. Not saved.
    void SetReferenceSource(bool reference) { m_referenceSource = reference ? 1 : 0; }
    bool IsReferenceSource(uint8_t& referenceFlag) const override
    {
        referenceFlag = m_referenceSource;
        return m_referenceSource != 0;
    }

    // ZData::IDataControl
    void AddDataSet(const QUuid& id, int32_t runNumber, int32_t dataGroup, int32_t capacity, double value,
                    bool flag) override;
    int32_t RemoveDataSet(const QUuid& id) override;
    int32_t RemoveAllDataSets() override;

    // ICalculationThreadOwner: replays pending edits once their data set is
    // long enough; true when nothing is left to replay.
    bool OnCalculatedRowsApplied(ZDataSet* dataSet, uint32_t first, uint32_t last) override;

    // ICalcEvaluationJobs: the expression is about to change what the
    // workers read / is done.
    void StopEvaluationJobs() override;
    void ResumeEvaluationJobs() override;

    // Run bookkeeping.
    void ResetCalculation(bool dropAssociations, bool keep);
    bool RebuildCalculation(bool keep);

    int32_t CommonRuns(int32_t input, QList<QUuid>& ids) const;
    QUuid ResolveRunInputs(int32_t dataGroup, int32_t runNumber);
    void ReconcileOutputDataSets(bool deleteUndoable, bool keep);
    bool CreateRunContext(const QUuid& outputId, int32_t runNumber, bool startNow, bool synchronous);
    bool StartRunComputation(ZData::IDataBundlenD* bundle, const QUuid& outputId);

    void StopAllRunContexts();
    void ClearComputedDataSets(bool stopWorkers);
    void CreateOutputDataSet(const QUuid& id, int32_t runNumber, int32_t dataGroup, uint32_t capacity,
                             bool copyName);
    bool IsComputedDataSet(const QUuid& id, bool defaultValue) const;
    bool CanComputeRun(const QUuid& dataSetId, int32_t dataGroup, int32_t runNumber, int32_t& missing,
                       QUuid& outputId);
    bool CreateAndComputeRunDataSet(const QUuid& id, int32_t dataGroup, int32_t runNumber,
                                    bool recordingPending);

    // Model forms: one output data set computed from a single model input
    // (see ZCalcModelForms).
    bool BuildSingleModelDataSet();
    bool BindModelRangeInput(const QUuid& sourceId);
    bool BuildModelRangeDataSet(double begin, double end);
    // The model range a chain of calculated columns stands on; the last id
    // reached when the chain ends elsewhere (or loops).
    static QUuid GetRootModelRangeId(const QUuid& sourceId);

    // Stored and edited outputs across an expression change (see
    // ZCalcKeptDataSets).
    bool SaveStoredDataSets(bool keep);
    bool RestoreStoredDataSets();
    int GetSavedEditsDepth() const { return int(m_savedEditsStack.size()); }

    // Reactions to the inputs' data sets (see ZCalcInputReactions).
    bool AddRunForInputDataSet(int32_t input, const QUuid& dataSetId, int32_t dataGroup, int32_t runNumber);
    void CreateAndComputeDataSetForInput(const QUuid& id, int32_t dataGroup, int32_t runNumber);
    bool RecomputeRun(const QUuid& outputId, bool refreshStorage);
    void RebuildOutputs(bool flag);
    void ReplaceRunInput(const QUuid& outputId, int32_t runNumber, int32_t input, const QUuid& newDataSetId);
    // The latest-data-set mapping (see ZCalcLatestInputMapping).
    void MapUserDataInputs();
    bool RemapRunsAfterInputChange(int32_t input, const QUuid& oldDataSetId, const QUuid& newDataSetId);
    bool ResolveOutputInputs(const QUuid& outputId, int32_t dataGroup, int32_t runNumber);

    // Rows of a job for one bundle change.
    uint32_t GetEvaluationStart(ZDataSet& dataSet, const ZData::ZBundleDataChangedEventArgs& args,
                                uint32_t& last) const;
    bool WidenForLookBack(uint32_t first, uint32_t last, uint32_t rowCount, uint32_t& newFirst,
                          uint32_t& newLast) const;

    // Queries of the state.
    int32_t GetCalcDataType(const QUuid& id) const { return m_calcDataTypes.value(id, Computed); }
    bool HasCalcDataType(const QUuid& id) const { return m_calcDataTypes.contains(id); }
    const QList<ZCalcWantedRun>& GetWantedRuns() const { return m_wantedRuns; }
    int GetRunEntryCount() const { return m_runEntries.size(); }
    ZData::IDataBundlenD* GetRunBundle(const QUuid& id) const;
    ZCalculationThread* GetRunThread(const QUuid& id) const;
    bool HasPendingEdits() const { return m_pendingEdits != nullptr; }
    bool UsesLatestInputMapping() const { return m_latestInputMapping; }
    bool UsesPerRunInputMapping() const { return m_perRunInputMapping; }
    QList<QUuid> GetRunInputDataSets(const QUuid& outputId) const
    {
        return m_runInputDataSets.value(outputId);
    }
    const ZCalcWantedRun& GetAwaitedRun() const { return m_awaitedRun; }
    int32_t GetAwaitedInputCount() const { return m_awaitedInputCount; }
    QUuid GetIndependentSourceId() const { return m_independentSourceId; }
    int32_t GetIndVarType() const { return m_indVarType; }
    int32_t GetRunGivingInput() const { return m_runGivingInput; }

protected:
    // ZDataAssociationContainer
    void OnAssociatedDataSetAdded(ZDataAssociation& association, ZData::IDataMeasurement& source,
                                  ZData::ZDataSetAddedEventArgs& args) override;
    void OnAssociatedDataSetDeleted(ZDataAssociation& association, ZData::IDataMeasurement& source,
                                    ZData::ZDataSetDeletedEventArgs& args) override;
    void OnAssociatedDataSetUndeleted(ZDataAssociation& association, ZData::IDataMeasurement& source,
                                      ZData::ZDataSetUndeletedEventArgs& args) override;
    void OnSourceDataSetsTrackRunsChanged(ZDataAssociation& association, ZData::IDataMeasurement& source,
                                          ZData::ZDataSetsTrackRunsChangedEventArgs& args) override;
    void OnSourceDeleted(ZDataAssociation& association, ZData::IDataSource& source,
                         ZData::ZDataSourceDeletedEventArgs& args) override;
    void OnSourceUndeleted(ZDataAssociation& association, ZData::IDataSource& source,
                           ZData::ZDataSourceUndeletedEventArgs& args) override;
    void OnAssociatedCollectionStarted(ZDataAssociation& association, ZDataSet& dataSet) override;
    void OnAssociatedCollectionEnded(ZDataAssociation& association, ZDataSet& dataSet) override;

private:
    friend class ZCalcExpressionBinding;
    friend class ZCalcKeptDataSets;
    friend class ZCalcInputAnalysis;
    friend class ZCalcInputReactions;
    friend class ZCalcInputSources;
    friend class ZCalcOutputRuns;
    friend class ZCalcLatestInputMapping;
    friend class ZCalcModelForms;
    friend class ZCalcSavedOutputs;
    using PendingEdits = ZCalcPendingEdits;
    // One input as the expression names it and the column classifies it.
    using InputSymbol = ZCalculationSupport::CalcInputBinding;

    void OnExpressionChanged(ZCalculationSupport::ICalculationExpression& expression,
                             ZExpressionChangedEventArgs& args);
    void OnBundleDataChanged(ZData::IDataBundlenD& bundle, ZData::ZBundleDataChangedEventArgs& args);
    void OnDataSetDataChanged(ZDataSet& dataSet, ZData::ZDataChangedEventArgs& args);
    void SubscribeDataSet(ZDataSet* dataSet, bool subscribe);
    void UnsubscribeDataSets();

    bool EnsureOutputDataSet(const ZCalcWantedRun& wanted, bool& found);
    void DeleteOwnDataSet(const QUuid& id, bool undoable);
    void UndeleteOwnDataSet(const QUuid& id);

    void AddAssociation(const QUuid& sourceId, const QUuid& dataSetId);
    void DeleteAssociations();
    int32_t IndexOfAssociation(const ZDataAssociation& association) const;
    QUuid FindDataSetOfBundle(const ZData::IDataBundlenD& bundle) const;
    ZData::IDataBundlenD* GetFirstRunBundle() const;
    bool IsCurrentRecordingDataSet(const QUuid& id) const;
    ZData::IDataMeasurement* InputMeasurement(int32_t index) const;
    QUuid FindOutputForInputDataSet(int32_t input, const QUuid& inputDataSetId) const;
    // Takes the run context of id out, stops its worker and releases its bundle.
    void DropRunContext(const QUuid& id);
    void SetCurrentDataSet(const QUuid& id);
    bool IsUnsaved(const ZDataSet& dataSet) const;

    int32_t m_indVarType = 2;
    int32_t m_expressionIndVarType = 2;
    ZCalculationSupport::ICalculationExpression* m_expression = nullptr;
    QMap<QUuid, ZCalcRunEntry> m_runEntries;
    QMap<QUuid, int32_t> m_calcDataTypes;
    QList<InputSymbol> m_inputSymbols;
    std::unique_ptr<PendingEdits> m_pendingEdits;
    QUuid m_independentSourceId;
    std::vector<std::unique_ptr<ZDataAssociation>> m_associations;
    int32_t m_inputUpdateDepth = 0;
    bool m_inInputUpdate = false;
    bool m_sensorless = false;
    bool m_nameSource = false;
    bool m_usesTM = false;
    bool m_calculationFlag = false;
    uint8_t m_referenceSource = 0;
    int32_t m_calculationOption = 0;
    bool m_dataSetsTrackRuns = true;
    bool m_manualTargetsChanged = false;
    bool m_tearingDown = false;
    bool m_jobsStopped = false;

    QList<QUuid> m_defaultInputDataSets;
    QList<ZCalcWantedRun> m_wantedRuns;
    QMap<QUuid, QList<QUuid>> m_runInputDataSets;
    // Inputs that do not follow runs: the data set later runs read.
    QMap<QUuid, QUuid> m_inputLatestDataSets;
    // Holders set aside while the expression changes, newest last.
    std::vector<std::unique_ptr<PendingEdits>> m_savedEditsStack;
    // A run whose output waits for data sets some inputs do not have yet.
    ZCalcWantedRun m_awaitedRun{QUuid(), 10, 0};
    int32_t m_awaitedInputCount = 0;
    bool m_latestInputMapping = false;
    int32_t m_runGivingInput = -1;
    int32_t m_independentBundleInput = -1;
    int32_t m_independentInput = -1;
    int32_t m_alignmentMode = 1;
    int32_t m_associationCount = 0;
    bool m_readsSensorInputs = false;
    bool m_followsUserData = false;
    bool m_perRunInputMapping = false;
    int32_t m_trackingInputCount = 0;
    QUuid m_currentDataSetId;
    // One job at a time evaluates the expression, whichever run it is for.
    QMutex m_evaluationLock;
};
