#pragma once

#include "DataStore/Contracts/IMultiMeasurementDataTransport.h"
#include "DataStore/Repository/IRepository.h"
#include "DataStore/Repository/IRepositoryRunControl.h"
#include "DataStore/Repository/ZDataBundleFactory.h"
#include "DataStore/Repository/ZDataCollectionState.h"
#include "DataStore/Repository/ZDataSourceTexts.h"
#include "DataStore/Repository/ZDataSummaryBuilder.h"
#include "DataStore/Repository/ZPredefinedConstants.h"
#include "DataStore/Repository/ZRepositoryBundles.h"
#include "DataStore/Repository/ZRepositoryHardwareFollower.h"
#include "DataStore/Repository/ZRepositoryNames.h"
#include "DataStore/Repository/ZRepositoryPersistence.h"
#include "DataStore/Repository/ZRepositoryRunControl.h"
#include "DataStore/Repository/ZRepositorySourceList.h"
#include "DataStore/Repository/ZRepositorySourceMaker.h"
#include "DataStore/Repository/ZRepositoryTokens.h"
#include "DataStore/Repository/ZRunTransportMaker.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "Foundation/Timers/ZTimer.h"

#include <QDomElement>
#include <map>
#include <memory>
#include <vector>

class IDataStorage;
class QObject;
class ZDataSet;
class ZRepositoryTokenServices;

namespace Zuzer {
class ISensor;
class IZuzer;
} // namespace Zuzer

namespace ZData {
class IDataMeasurement;
class IDataTimer;
class IIndependentMeasurement;
class ISingleValueDataSource;
} // namespace ZData

// The one process-wide store of every data source, run and bundle of an
// experiment: it owns them, raises the repository events, saves itself as the
// "DataRepository" element and builds the sample stores of data sets. Its
// collaborators, each over its source list, carry out the rest of its face:
// the run control, the hardware follower, the tokens, the names, the
// persistence, the predefined constants, the summary builder and the
// transport maker.
// Created, used and destroyed on the GUI thread. The source list's lock guards
// the list against the token look-ups of the selection thread: the GUI thread
// takes it only to change the list, never while raising events.
class ZDataRepository : public ZData::IRepository,
                        public ZData::IRepositoryRunControl,
                        public ZEventHandlerHost
{
public:
    // The placeholder EUID bundles use for their own attached source.
    static const QUuid PlaceholderEUID;
    static const QUuid IndexMeasurementEUID;
    static const QUuid WavelengthMeasurementEUID;

    // Builds and starts the singleton, with the unit registry, the run
    // parameters and the selection manager; nothing when it is started.
    static void CreateInstance();
    // Deletes the singleton, then the run-parameter manager.
    static void DestroyInstance();
    static ZDataRepository* Instance();
    static ZData::IRepositoryRunControl* RunControl();

    ZDataRepository();
    ZDataRepository(const ZDataRepository&) = delete;
    ZDataRepository& operator=(const ZDataRepository&) = delete;
    ~ZDataRepository() override;

    // Creates the built-in sources, arms the deletion timer and lends the
    // selections its token operations.
    void Start();
    // Ends a running collection, flushes the deferred deletions, removes every
    // source and deletes the selection manager.
    void Shutdown();
    bool IsStarted() const { return m_started; }
    bool IsStopping() const { return m_stopping; }

    // ISavable, carried out by the persistence.
    void Save(QDomElement& element) override { m_persistence->Save(element); }
    void Load(const QDomElement& element) override { m_persistence->Load(element); }

    // IRepository
    void SetIndexName(const QString& text) override { m_indexName = text; }
    void SetFrequencyName(const QString& text) override { m_frequencyName = text; }
    void SetClockName(const QString& text) override { m_clockName = text; }
    void SetUserEnteredDataName(const QString& text) override { m_userEnteredDataName = text; }
    void SetCalculationsName(const QString& text) override { m_calculationsName = text; }
    void SetExperimentConstantsName(const QString& text) override { m_experimentConstantsName = text; }
    void SetVideoName(const QString& text) override { m_videoName = text; }
    void SetSpareName(const QString& text) override { m_spareName = text; }
    void SetPreviewDataSetName(const QString& text) override { m_previewDataSetName = text; }
    // Also the name pattern every calibration-run data set reads.
    void SetCalibrationRunName(const QString& text) override;
    void SetVideoAnalysisName(const QString& text) override { m_videoAnalysisName = text; }
    void SetBinsNameFormat(const QString& text) override { m_binsNameFormat = text; }
    void SetCountsNameFormat(const QString& text) override { m_countsNameFormat = text; }
    void SetFftNameFormat(const QString& text) override { m_fftNameFormat = text; }
    void SetFrequencyNameFormat(const QString& text) override { m_frequencyNameFormat = text; }
    void SetUserClockTimeNameFormat(const QString& text) override { m_userClockTimeNameFormat = text; }
    void SetPredictionSetNameFormat(const QString& text) override { m_predictionSetNameFormat = text; }
    void SetTimeAutoText(const QString& text) override
    {
        ZDataSourceTexts::SetText(ZDataSourceTexts::TimeAuto, text);
    }
    void SetUserEnteredRunNameFormat(const QString& text) override
    {
        ZDataSourceTexts::SetText(ZDataSourceTexts::UserEnteredRunName, text);
    }
    void SetTimeText1(const QString& text) override
    {
        ZDataSourceTexts::SetText(ZDataSourceTexts::Time1, text);
    }
    void SetTimeText2(const QString& text) override
    {
        ZDataSourceTexts::SetText(ZDataSourceTexts::Time2, text);
    }
    void SetTimeText3(const QString& text) override
    {
        ZDataSourceTexts::SetText(ZDataSourceTexts::Time3, text);
    }
    void SetTimeText4(const QString& text) override
    {
        ZDataSourceTexts::SetText(ZDataSourceTexts::Time4, text);
    }
    void SetTimeSymbolText(const QString& text) override
    {
        ZDataSourceTexts::SetText(ZDataSourceTexts::TimeSymbol, text);
    }
    void SetFrequencyText(const QString& text) override
    {
        ZDataSourceTexts::SetText(ZDataSourceTexts::Frequency, text);
    }
    void SetModelText(const QString& text) override
    {
        ZDataSourceTexts::SetText(ZDataSourceTexts::Model, text);
    }
    void SetSetText(const QString& text) override { ZDataSourceTexts::SetText(ZDataSourceTexts::Set, text); }
    void SetRangeText(const QString& text) override
    {
        ZDataSourceTexts::SetText(ZDataSourceTexts::Range, text);
    }
    // The default-name texts the repository's columns and bundles are named from.
    QString GetIndexName() const { return m_indexName; }
    QString GetFrequencyName() const { return m_frequencyName; }
    QString GetClockName() const { return m_clockName; }
    QString GetUserEnteredDataName() const { return m_userEnteredDataName; }
    QString GetCalculationsName() const { return m_calculationsName; }
    QString GetExperimentConstantsName() const { return m_experimentConstantsName; }
    QString GetVideoName() const { return m_videoName; }
    QString GetSpareName() const { return m_spareName; }
    QString GetPreviewDataSetName() const { return m_previewDataSetName; }
    QString GetCalibrationRunName() const { return m_calibrationRunName; }
    QString GetVideoAnalysisName() const { return m_videoAnalysisName; }
    QString GetHistogramName() const { return m_histogramName; }
    QString GetBinsNameFormat() const { return m_binsNameFormat; }
    QString GetCountsNameFormat() const { return m_countsNameFormat; }
    QString GetFftNameFormat() const { return m_fftNameFormat; }
    QString GetFrequencyNameFormat() const { return m_frequencyNameFormat; }
    QString GetUserClockTimeNameFormat() const { return m_userClockTimeNameFormat; }
    QString GetPredictionSetNameFormat() const { return m_predictionSetNameFormat; }

    void SetRunNumber(int runNumber) override { m_runNumber = runNumber; }
    int GetRunNumber() const override { return m_runNumber; }
    void ResetForNewExperiment() override;
    int CountDataSources(int type) const override;
    QString GetNameByConvention(const ZData::IDataSource& source) const override
    {
        return ZRepositoryNames::GetNameByConvention(source);
    }

    ZData::IDataSource* FindDataSource(const QUuid& euid) const override { return m_sources.FindLive(euid); }
    ZData::IDataSource* FindDeletedDataSource(const QUuid& euid) const override
    {
        return m_sources.FindDeleted(euid);
    }
    ZData::IDataSource* FindVideoSource(const QUuid& euid) const override;
    ZData::IDataSource* FindMeasurement(const QUuid& euid) const override;
    ZData::IDataSource* FindSensorMeasurement(const QUuid& euid) const override;
    ZData::IDataSource* FindSingleValueSource(const QUuid& euid) const override;
    ZData::IDataControl* FindDataControl(const QUuid& euid) const override;

    void AddConstantDefinitionByUnitName(int id, const QString& name, const QString& symbol,
                                         const ZDataValue& value, const QString& unitName) override
    {
        m_constants->AddDefinition(
            {id, name, symbol, value, ZData::ZConstantDefinition::UnitByName, 1000, unitName});
    }
    void AddConstantDefinition(int id, const QString& name, const QString& symbol, const ZDataValue& value,
                               int unitCode, int genericType) override
    {
        m_constants->AddDefinition({id, name, symbol, value, unitCode, genericType, QString()});
    }

    // New sources of each kind (ZRepositorySourceMaker).
    ZDataToken CreateExperimentalConstantWithUnit(const QString& name, const ZDataValue& value,
                                                  bool userDefined, const QString& unitName) override
    {
        return m_sourceMaker->CreateExperimentalConstantWithUnit(name, value, userDefined, unitName);
    }
    ZDataToken CreateExperimentalConstant(const QString& name, const ZDataValue& value,
                                          bool userDefined) override
    {
        return m_sourceMaker->CreateExperimentalConstant(name, value, userDefined);
    }
    ZDataToken CreateUserEnteredDataWithId(const QString& name, int dataType, bool flag,
                                           const QUuid& euid) override
    {
        return m_sourceMaker->CreateUserEnteredDataWithId(name, dataType, flag, euid);
    }
    ZDataToken CreateUserEnteredDataDefault(const QString& name, int dataType, bool flag) override
    {
        return m_sourceMaker->CreateUserEnteredDataWithId(name, dataType, flag, QUuid());
    }
    ZDataToken CreateUserEnteredData(const QString& name, int dataType, int storage, bool flag) override
    {
        return m_sourceMaker->CreateUserEnteredData(name, dataType, storage, flag);
    }
    ZDataToken CreateClockTimer(bool flag1, bool flag2) override
    {
        return m_sourceMaker->CreateClockTimer(flag1, flag2, m_userClockTimeNameFormat);
    }
    ZDataToken CreateConfigurableMeasurement(const QString& name, const QVariantList& tenSettings,
                                             bool flag) override
    {
        return m_sourceMaker->CreateConfigurableMeasurement(name, tenSettings, flag);
    }
    ZDataToken CreateVideoAnalysisMeasurement(int kind, const QString& name, const QVariant& setting,
                                              bool flag, const QVariant& setting1,
                                              const QVariant& setting2) override
    {
        return m_sourceMaker->CreateVideoAnalysisMeasurement(kind, name, setting, flag, setting1, setting2);
    }
    ZDataToken CreateVirtualSensorMeasurement(ZData::IDataSource* realMeasurement,
                                              const QString& name) override
    {
        return m_sourceMaker->CreateVirtualSensorMeasurement(realMeasurement, name);
    }
    ZDataToken CreateSnapshotMeasurement(int kind, const QString& name, const QVariantList& fiveSettings,
                                         bool flag)
    {
        return m_sourceMaker->CreateSnapshotMeasurement(kind, name, fiveSettings, flag);
    }

    std::unique_ptr<ZData::IDataSource> CreateCalculationWithId(const QString& name,
                                                                const QUuid& euid) override;
    // With a new experiment id.
    std::unique_ptr<ZData::IDataSource> CreateCalculation(const QString& name) override;
    std::unique_ptr<ZData::IDataSource> CreateImmediateCalculationWithId(const QString& name,
                                                                         const QUuid& euid) override;
    std::unique_ptr<ZData::IDataSource> CreateImmediateCalculation(const QString& name) override;
    std::unique_ptr<ZData::IDataSource> CreateModelRangeMeasurement(const QString& name, double begin,
                                                                    double end, int steps) override;
    std::unique_ptr<ZData::IDataSource> CreateVideoSource(const QString& name) override;
    void AddDataSource(std::unique_ptr<ZData::IDataSource> source) override;

    bool DeleteDataSource(const QUuid& euid, bool keep) override;
    bool UndeleteDataSource(const QUuid& euid) override;
    void ReplaceDataSource(const QUuid& oldEuid, const QUuid& newEuid, bool flag) override;

    bool IsCollecting() const override { return m_runControl->IsCollecting(); }
    int GetSamplingMode() const override { return m_runControl->GetSamplingMode(); }
    bool IsReplayChanging() const override { return m_runControl->IsReplayChanging(); }
    bool IsRunDataSet(const QUuid& dataSetId) const override;
    bool HasGroup24SensorData() const override;

    // The bundles (ZRepositoryBundles): a deleted one is deleted for good
    // by the deletion timer.
    ZData::IDataBundle* CreateDataBundle1D(ZData::IDataBundleOwner* owner) override
    {
        return m_bundles.Create(ZDataBundleFactory::Bundle1D, owner);
    }
    ZData::IDataBundle* CreateDataBundle2D(ZData::IDataBundleOwner* owner) override
    {
        return m_bundles.Create(ZDataBundleFactory::Bundle2D, owner);
    }
    ZData::IDataBundle* CreateDataBundlenD(ZData::IDataBundleOwner* owner) override
    {
        return m_bundles.Create(ZDataBundleFactory::BundlenD, owner);
    }
    ZData::IDataBundle* CreateDataBundleFFT(ZData::IDataBundleOwner* owner) override
    {
        return m_bundles.Create(ZDataBundleFactory::BundleFFT, owner);
    }
    ZData::IDataBundle* CreateDataBundleHistogram(ZData::IDataBundleOwner* owner) override
    {
        return m_bundles.Create(ZDataBundleFactory::BundleHistogram, owner);
    }
    ZData::IDataBundle* CreateDataBundleCurveFit(ZData::IDataBundleOwner* owner) override
    {
        return m_bundles.Create(ZDataBundleFactory::BundleCurveFit, owner);
    }
    void DeleteDataBundle(ZData::IDataBundle* bundle) override { m_bundles.Delete(bundle); }
    ZData::IDataBundle* FindDataBundle(const QUuid& euid) const { return m_bundles.Find(euid); }
    int GetBundleCount() const { return m_bundles.GetCount(); }
    int IncrementPredictionSetCounter() { return ++m_predictionSetCounter; }
    // The name of the runs a data table makes ("%1" stands for the run
    // number) and their counter, which the caller increments before use.
    QString GetDefaultDataSetName() const { return m_defaultDataSetName; }
    void SetDefaultDataSetName(const QString& text) { m_defaultDataSetName = text; }
    int IncrementDataSetCounter() { return ++m_dataSetCounter; }

    // Tokens, made and resolved by the repository's tokens.
    ZDataToken MakeRunToken(const QUuid& euid, const ZData::ZRunSelector& run, int unitType) const override
    {
        return m_tokens->MakeRunToken(euid, run, unitType);
    }
    ZDataToken MakeTokenWithUnit(const QUuid& euid, const QUuid& dataSetId, int unitType) const override
    {
        return m_tokens->MakeTokenWithUnit(euid, dataSetId, unitType);
    }
    ZDataToken MakeToken(const QUuid& euid, const QUuid& dataSetId) const override
    {
        return m_tokens->MakeToken(euid, dataSetId);
    }
    ZDataToken GetMasterTimeToken() const override { return m_tokens->MakeDataToken(1); }
    ZDataToken GetMasterDateTimeToken() const override { return m_tokens->MakeDataToken(2); }
    ZDataToken GetIndexToken() const override { return m_tokens->MakeDataToken(3); }
    ZDataToken GetWavelengthToken() const override { return m_tokens->MakeDataToken(4); }
    ZDataToken GetAnySourceToken() const override { return ZRepositoryTokens::GetAnySourceToken(); }
    bool CompareTokens(const ZDataToken& a, const ZDataToken& b, int flags) const override
    {
        return m_tokens->CompareTokens(a, b, flags);
    }
    QUuid GetDataSetIdOfRun(const QUuid& euid, int dataGroup, int groupNumber) const override
    {
        return m_tokens->GetDataSetIdOfRun(euid, dataGroup, groupNumber);
    }
    void GetRunOfToken(const ZDataToken& token, int& dataGroup, int& groupNumber) const override
    {
        m_tokens->GetRunOfToken(token, dataGroup, groupNumber);
    }
    ZDataSet* GetDataSetOfToken(const ZDataToken& token) const override
    {
        return m_tokens->GetDataSetOfToken(token);
    }
    QUuid GetMonitoringRunId() const override { return ZRepositoryTokens::GetMonitoringRunId(); }
    bool GetRunName(QString& name, const ZDataToken& token) const override
    {
        return m_tokens->GetRunName(name, token);
    }
    void DataGroupsOfSource(const QUuid& sourceId, QList<int>& groups) const override;
    void AddSourceUse(const ZDataToken& token) override;
    void ReleaseSourceUse(const ZDataToken& token) override;
    void SetKeepSensorMeasurementsInUse(bool keep) override
    {
        m_hardwareFollower->SetKeepSensorMeasurementsInUse(keep);
    }

    ZData::IDataSource* FindSourceByName(const QString& name, int nameKind) const override
    {
        return m_names->FindSourceByName(name, nameKind);
    }
    bool IsNameInUse(const QString& name, int nameKind) const override
    {
        return m_names->IsNameInUse(name, nameKind);
    }
    bool IsNameInUseByOthers(const QString& name, int nameKind, const QUuid& sourceId) const override
    {
        return m_names->IsNameInUseByOthers(name, nameKind, sourceId);
    }

    void AddTimeSync(ZData::IDataTimeSyncAndControl* timeSync) override;
    void RemoveTimeSync(ZData::IDataTimeSyncAndControl* timeSync) override;
    void UpdateManualSampleTime(const ZDataValue& time) override
    {
        m_runControl->UpdateManualSampleTime(time);
    }
    // Called by a column whose data set reached the stop time: once every
    // column taking part has, the data timer stops.
    void NotifyColumnReachedStop() { m_runControl->NotifyColumnReachedStop(); }

    void SetCalculationServices(ZCalculationSupport::ICalculationServices* services) override
    {
        m_calculationServices = services;
    }
    void ClearCalculationServices() override { m_calculationServices = nullptr; }
    ZCalculationSupport::ICalculationServices* GetCalculationServices() const
    {
        return m_calculationServices;
    }

    // A bundle's own independent column (1 time, 2 date and time, 3 index,
    // 4 wavelength), kept in the source list without an event until the
    // bundle returns it with RemoveDataSource; null for other kinds.
    ZData::IIndependentMeasurement* CreateIndependentMeasurement(int kind, ZData::IDataBundle* bundle)
    {
        return m_sourceMaker->CreateIndependentMeasurement(kind, bundle);
    }
    // The kind-specific sides of a source; null when the kind has none.
    static ZData::IDataMeasurement* MeasurementFromSource(ZData::IDataSource* source);
    static ZData::ISingleValueDataSource* SingleValueSourceFromSource(ZData::IDataSource* source);

    // Token of a built-in independent column: 1 time, 2 date and time, 3 index, 4 wavelength.
    ZDataToken MakeDataToken(int kind) const { return m_tokens->MakeDataToken(kind); }
    static ZDataToken SetTokenUnit(ZDataToken token, int unitType)
    {
        return ZRepositoryTokens::SetTokenUnit(token, unitType);
    }
    // Index of the value in a run-tracking column's data set, found at or
    // after it; -1 when the column, the data set or the value is not found.
    int IndexAtValueInDataSet(const QUuid& euid, const QUuid& dataSetId, double value) const
    {
        return m_tokens->IndexAtValueInDataSet(euid, dataSetId, value);
    }
    int IndexAfterValueInDataSet(const QUuid& euid, const QUuid& dataSetId, double value) const
    {
        return m_tokens->IndexAfterValueInDataSet(euid, dataSetId, value);
    }
    ZData::IDataSource* FindMeasurementById(const QUuid& euid) const;

    // The source list: live and soft-deleted sources, in order of addition.
    const ZRepositorySourceList& GetSources() const { return m_sources; }
    int GetSourceCount() const { return m_sources.GetCount(); }
    ZData::IDataSource* GetSourceAt(int index) const { return m_sources.GetAt(index); }
    // The first source with the EUID, when it is live (or soft-deleted).
    ZData::IDataSource* FindLiveSource(const QUuid& euid) const { return m_sources.FindLive(euid); }
    ZData::IDataSource* FindDeletedSource(const QUuid& euid) const { return m_sources.FindDeleted(euid); }
    // Soft-deletes the live source (keep) or purges it, with events.
    void DeleteSourceEntry(const QUuid& euid, bool keep);
    // Removes and deletes the soft-deleted source; false when there is none.
    bool PurgeDataSource(const QUuid& euid);
    // Takes a source out of the list now and deletes it from the deletion timer.
    void RemoveDataSource(ZData::IDataSource* source);
    void FlushPendingDeletions();
    int GetPendingDeletionCount() const;
    void NotifyIndependentMeasurements(const ZDataToken& token);

    ZData::IDataSource* GetMasterTimeMeasurement() const
    {
        return m_sources.GetBuiltIn(ZRepositorySourceList::MasterTime);
    }
    ZData::IDataSource* GetMasterDateTimeMeasurement() const
    {
        return m_sources.GetBuiltIn(ZRepositorySourceList::MasterDateTime);
    }
    ZData::IDataSource* GetIndexMeasurement() const
    {
        return m_sources.GetBuiltIn(ZRepositorySourceList::Index);
    }
    ZData::IDataSource* GetWavelengthMeasurement() const
    {
        return m_sources.GetBuiltIn(ZRepositorySourceList::Wavelength);
    }
    ZData::IDataSource* GetDataTimerSource() const
    {
        return m_sources.GetBuiltIn(ZRepositorySourceList::DataTimer);
    }

    // Summaries, built by the summary builder.
    void FillDataSummary(ZDataSummary& summary, const ZDataSummaryDefinition& definition, int filter,
                         int dataSetFilter, int genericType, int unit,
                         const QList<int>& excludedTypes) override
    {
        m_summaryBuilder->Fill(summary, definition,
                               {filter, dataSetFilter, genericType, unit, excludedTypes});
    }
    void BuildDefaultSummaryDefinition(ZDataSummaryDefinition& definition) const override
    {
        ZDataSummaryBuilder::BuildDefaultDefinition(definition);
    }

    // Transports, made by the transport maker.
    std::unique_ptr<ZData::IMultiMeasurementDataTransport> CreateRunTransport(int runNumber, bool unlimited,
                                                                              uint32_t extraLimit) override
    {
        return m_transportMaker->MakeRunTransport(runNumber, unlimited, extraLimit);
    }
    std::unique_ptr<ZData::IMultiMeasurementDataTransport>
    CreateRunTransportWithData(int runNumber, bool unlimited,
                               const QHash<QUuid, uint32_t>& startIndexes) override
    {
        return m_transportMaker->MakeRunTransportWithData(runNumber, unlimited, startIndexes);
    }
    std::unique_ptr<ZData::IMultiMeasurementDataTransport> CreateEmptyTransport() override
    {
        return m_transportMaker->MakeEmptyTransport();
    }
    bool RefreshItems(int unused, ZData::IRefreshItemList& items) override;

    // IRepositoryRunControl, carried out by the run control.
    void DeleteRun(int dataGroup, int runNumber, bool keepForUndo, int columnFlag) override
    {
        m_runControl->DeleteRun(dataGroup, runNumber, keepForUndo, columnFlag);
    }
    void UndeleteRun(const QUuid& runId) override { m_runControl->UndeleteRun(runId); }
    void DeleteRunById(const QUuid& runId, int columnFlag) override
    {
        m_runControl->DeleteRunById(runId, columnFlag);
    }
    bool RunExists(int dataGroup, int groupNumber) const override
    {
        return m_runControl->RunExists(dataGroup, groupNumber);
    }
    bool RunHasData(int dataGroup, int groupNumber) const override
    {
        return m_runControl->RunHasData(dataGroup, groupNumber);
    }
    void DeleteRunByIdKeep(const QUuid& runId, bool keepForUndo, int columnFlag) override
    {
        m_runControl->DeleteRunByIdKeep(runId, keepForUndo, columnFlag);
    }
    void RestoreRun(const QUuid& runId) override { m_runControl->RestoreRun(runId); }
    void DeleteSnapshot(int dataGroup, const QUuid& dataSetId, bool keepForUndo) override
    {
        m_runControl->DeleteSnapshot(dataGroup, dataSetId, keepForUndo);
    }
    void UndeleteSnapshot(int dataGroup, const QUuid& dataSetId) override
    {
        m_runControl->UndeleteSnapshot(dataGroup, dataSetId);
    }
    void DiscardSnapshot(int dataGroup, const QUuid& dataSetId) override
    {
        m_runControl->DiscardSnapshot(dataGroup, dataSetId);
    }
    void BeginDataCollection(int dataGroup, int runNumber, const QString& runName, int samplingMode,
                             double startTime, bool startSet, double stopTime) override
    {
        m_runControl->BeginDataCollection(dataGroup, runNumber, runName, samplingMode, startTime, startSet,
                                          stopTime);
    }
    void ResumeDataCollection(int runNumber) override { m_runControl->ResumeDataCollection(runNumber); }
    void StartTriggeredRun(double triggerTime, double preTriggerDuration) override
    {
        m_runControl->StartTriggeredRun(triggerTime, preTriggerDuration);
    }
    int SetManualSampleValue(const ZData::ZManualSamplingTarget& target, const ZDataValue& value) override
    {
        return m_runControl->SetManualSampleValue(target, value);
    }
    void EndDataCollection() override { m_runControl->EndDataCollection(); }
    void BeginLoggedDataCollection(const std::vector<Zuzer::ISensor*>& sensors, int runNumber,
                                   const QString& runName) override
    {
        m_runControl->BeginLoggedDataCollection(sensors, runNumber, runName);
    }
    void EndLoggedDataCollection() override { m_runControl->EndLoggedDataCollection(); }
    void BeginManualSampling(int dataGroup, int runNumber, const QString& runName, int samplingMode) override
    {
        m_runControl->BeginManualSampling(dataGroup, runNumber, runName, samplingMode);
    }
    void EndManualSampling() override { m_runControl->EndManualSampling(); }
    void BeginLoggedManualDataCollection(const std::vector<Zuzer::ISensor*>& sensors, int runNumber,
                                         const QString& runName) override
    {
        m_runControl->BeginLoggedManualDataCollection(sensors, runNumber, runName);
    }
    void EndLoggedManualDataCollection() override { m_runControl->EndLoggedManualDataCollection(); }
    void DefineRun(int dataGroup, int runNumber, const QString& runName) override
    {
        m_runControl->DefineRun(dataGroup, runNumber, runName);
    }
    void SetManualSamplingTarget(const ZData::ZManualSamplingTarget& target) override
    {
        m_runControl->SetManualSamplingTarget(target);
    }
    void SetManualSamplingTargets(const ZData::ZManualSamplingTargets& targets) override
    {
        m_runControl->SetManualSamplingTargets(targets);
    }
    ZData::ZManualSamplingTarget GetManualSamplingTarget() const override
    {
        return m_runControl->GetManualSamplingTarget();
    }
    ZData::ZManualSamplingTargets GetManualSamplingTargets() const override
    {
        return m_runControl->GetManualSamplingTargets();
    }
    void NotifySamplingRateChanged() override { m_runControl->NotifySamplingRateChanged(); }
    void SetStopTime(double stopTime) override { m_runControl->SetStopTime(stopTime); }
    ZData::IDataReplayControl* GetReplayControl() const override { return m_runControl->GetReplayControl(); }
    void BeginReplay(int dataGroup, int runNumber) override
    {
        m_runControl->BeginReplay(dataGroup, runNumber);
    }
    void EndReplay() override { m_runControl->EndReplay(); }
    ZData::IDataTimer* GetDataTimer() const override { return m_runControl->GetDataTimer(); }

    // The hardware manager whose events the repository follows and whose
    // connected sensors are written into new runs. Start follows the living
    // one; this replaces it (null: none), leaving the previous one's events.
    void SetHardwareManager(Zuzer::IZuzer* hardware) { m_hardwareFollower->SetHardwareManager(hardware); }
    Zuzer::IZuzer* GetHardwareManager() const { return m_hardwareFollower->GetHardwareManager(); }

    // Writes a new user run's parameters for the hardware's current sensors;
    // an empty name becomes "!Run <number>!".
    void NextRunName(const QUuid& runId, int runNumber, const QString& name)
    {
        m_runControl->NextRunName(runId, runNumber, name);
    }

    // A column's data set could not grow its storage: reported once per
    // collection as RepositoryError code 1, from the event loop 1 ms later.
    void ReportStorageFailure() { m_runControl->ReportStorageFailure(); }

    // The collection record; run control keeps it.
    const ZData::ZDataCollectionState& GetCollectionState() const
    {
        return m_runControl->GetCollectionState();
    }
    void SetCollectionState(const ZData::ZDataCollectionState& state)
    {
        m_runControl->SetCollectionState(state);
    }

    // Name bookkeeping of sensor columns, by the names.
    void UpdateSensorQualifiers() { m_names->UpdateSensorQualifiers(); }
    void UpdateSymbolQualifiers() { m_names->UpdateSymbolQualifiers(); }
    void OnSourceNameReleased(ZData::IDataSource& source) { m_names->OnSourceNameReleased(source); }
    void OnSourceNameClaimed(ZData::IDataSource& source) { m_names->OnSourceNameClaimed(source); }
    void OnSourceRenamed(ZData::IDataSource& source, const QString& oldName, const QString& newName)
    {
        m_names->OnSourceRenamed(source, oldName, newName);
    }
    // A sensor column's symbol name changed: the symbol qualifiers follow.
    void OnSymbolNameChanged(ZData::IDataSource& source);
    // Hands the object to every live sensor column (registered); nothing
    // while stopping or for a null object.
    void NotifySensorMeasurements(QObject* object);

    // The storage factory of data sets, through the repository. Kind -1 gives
    // a string store, 1 a numeric store; other kinds give none.
    std::unique_ptr<IDataStorage> CreateDataCache(int kind, uint32_t capacity, double epsilon,
                                                  bool keepTrailingEmpty, bool temporary) const;
    std::unique_ptr<IDataStorage> CreateIntervalCache(double interval) const;
    std::unique_ptr<IDataStorage> CreateModelRangeCacheBySteps(double begin, double end,
                                                               uint32_t steps) const;
    std::unique_ptr<IDataStorage> CreateModelRangeCacheByIncrement(double begin, double end,
                                                                   double increment) const;
    std::unique_ptr<IDataStorage> CreateIndexCache() const;
    // A new empty store of the same kind and settings; none for other kinds.
    std::unique_ptr<IDataStorage> CreateStorageLike(IDataStorage& existing) const;
    // Samples to reserve for a data set sampled every period seconds, by the
    // current sampling mode; 0 when the period is not a positive number.
    uint32_t InitialSampleCapacity(double period, bool burst) const;

private:
    // The predefined constants add theirs as single-value sources.
    friend class ZPredefinedConstants;

    void CreateBuiltInSources();
    void RemoveAllSources();
    // The first steps of a shutdown or reset: stopping, then the run
    // control's teardown.
    void BeginTeardown();
    void OnDeletionTimer(ZTimer& timer, ZTimerElapsedEventArgs& args);
    void AppendSource(std::unique_ptr<ZData::IDataSource> source, bool raiseAdded);
    ZData::IDataSource* AddBuiltIn(int32_t type, const QUuid& euid, const QVariantList& settings);
    // A predefined constant's source, named, valued and appended.
    ZDataToken AddSingleValueSource(std::unique_ptr<ZData::IDataSource> source, const QString& name,
                                    const ZDataValue& value);

    // Names, units and display settings of one source onto another, and the
    // successor and predecessor links between the two.
    static void CopySourceSettings(ZData::IDataSource& from, ZData::IDataSource& to);

    bool m_started = false;
    bool m_stopping = false;
    ZRepositorySourceList m_sources;

    QString m_indexName;
    QString m_frequencyName;
    QString m_clockName;
    QString m_userEnteredDataName;
    QString m_calculationsName;
    QString m_experimentConstantsName;
    QString m_videoName;
    QString m_spareName;
    QString m_previewDataSetName;
    QString m_calibrationRunName;
    QString m_videoAnalysisName;
    QString m_histogramName;
    QString m_binsNameFormat;
    QString m_countsNameFormat;
    QString m_fftNameFormat;
    QString m_frequencyNameFormat;
    QString m_userClockTimeNameFormat;
    QString m_predictionSetNameFormat;

    int m_runNumber = -1;
    ZRepositoryBundles m_bundles{[this] { m_deletionTimer.Start(); }};
    int m_predictionSetCounter = 0;
    QString m_defaultDataSetName = QStringLiteral("Data Set %1");
    int m_dataSetCounter = 0;
    ZTimer m_deletionTimer;
    std::vector<std::unique_ptr<ZData::IDataSource>> m_pendingSources;
    ZCalculationSupport::ICalculationServices* m_calculationServices = nullptr;

    // The collaborators, each over the source list.
    std::unique_ptr<ZRepositoryRunControl> m_runControl;
    std::unique_ptr<ZRepositoryHardwareFollower> m_hardwareFollower;
    std::unique_ptr<ZRepositoryTokens> m_tokens;
    std::unique_ptr<ZPredefinedConstants> m_constants;
    std::unique_ptr<ZRepositoryPersistence> m_persistence;
    std::unique_ptr<ZDataSummaryBuilder> m_summaryBuilder;
    std::unique_ptr<ZRunTransportMaker> m_transportMaker;
    std::unique_ptr<ZRepositoryNames> m_names;
    std::unique_ptr<ZRepositorySourceMaker> m_sourceMaker;
    std::unique_ptr<ZRepositoryTokenServices> m_tokenServices;
};
