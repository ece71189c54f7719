#pragma once

#include "DataStore/Repository/IRepository.h"
#include "DataStore/Repository/IRepositoryRunControl.h"
#include "DataStore/Values/ZConstantDefinition.h"
#include "DataStore/Repository/ZDataBundleFactory.h"
#include "DataStore/Repository/ZDataCollectionState.h"
#include "DataStore/Repository/ZDataSourceTexts.h"
#include "Foundation/ZEventHandlerHost.h"
#include "Foundation/ZTimer.h"

#include <QDomElement>
#include <QReadWriteLock>
#include <QVector>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class IDataStorage;
class QObject;
class SurrogateTimeSync;
class ZRepositoryTokenServices;
class ZDataSet;

namespace Zuzer {
class IMeasurement;
class ISensor;
class IVideoMeasurement;
class IZuzer;
class InterfaceSubtypeChangedEventArgs;
class MeasurementAddedEventArgs;
class MeasurementEventArgs;
class MeasurementQueryEventArgs;
class MeasurementRemovedEventArgs;
class SensorEventArgs;
class SensorQueryEventArgs;
class VideoMeasurementEventArgs;
class VideoMeasurementRemovedEventArgs;
class VideoSensorConnectionEventArgs;
class VideoSensorEventArgs;
class VideoSensorQueryEventArgs;
class VideoSensorRemovedEventArgs;
} // namespace Zuzer

namespace ZData {
class IDataMeasurement;
class IDataTimer;
class IVideoDataSource;
class ZDataReplayTimeUpdatedEventArgs;
class IIndependentMeasurement;
class ISingleValueDataSource;
} // namespace ZData

// The one process-wide store of every data source, run and bundle of an
// experiment: it owns them, raises the repository events, saves itself as the
// "DataRepository" element and builds the sample stores of data sets.
// Created, used and destroyed on the GUI thread. The one lock guards the
// source list against the token look-ups of the selection thread: the GUI
// thread takes it only to change the list, never while raising events.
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

    // ISavable
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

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
    QString GetNameByConvention(const ZData::IDataSource& source) const override;

    ZData::IDataSource* FindDataSource(const QUuid& euid) const override { return FindLiveSource(euid); }
    ZData::IDataSource* FindDeletedDataSource(const QUuid& euid) const override
    {
        return FindDeletedSource(euid);
    }
    ZData::IDataSource* FindVideoSource(const QUuid& euid) const override;
    ZData::IDataSource* FindMeasurement(const QUuid& euid) const override;
    ZData::IDataSource* FindSensorMeasurement(const QUuid& euid) const override;
    ZData::IDataSource* FindSingleValueSource(const QUuid& euid) const override;
    ZData::IDataControl* FindDataControl(const QUuid& euid) const override;

    void AddConstantDefinitionByUnitName(int id, const QString& name, const QString& symbol,
                                         const ZDataValue& value, const QString& unitName) override;
    void AddConstantDefinition(int id, const QString& name, const QString& symbol, const ZDataValue& value,
                               int unitCode, int genericType) override;

    ZDataToken CreateExperimentalConstantWithUnit(const QString& name, const ZDataValue& value,
                                                  bool userDefined, const QString& unitName) override;
    ZDataToken CreateExperimentalConstant(const QString& name, const ZDataValue& value,
                                          bool userDefined) override;
    ZDataToken CreateUserEnteredDataWithId(const QString& name, int dataType, bool flag,
                                           const QUuid& euid) override;
    ZDataToken CreateUserEnteredDataDefault(const QString& name, int dataType, bool flag) override;
    ZDataToken CreateUserEnteredData(const QString& name, int dataType, int storage, bool flag) override;
    ZDataToken CreateClockTimer(bool flag1, bool flag2) override;
    ZDataToken CreateConfigurableMeasurement(const QString& name, const QVariantList& tenSettings,
                                             bool flag) override;
    ZDataToken CreateVideoAnalysisMeasurement(int kind, const QString& name, const QVariant& setting,
                                              bool flag, const QVariant& setting1,
                                              const QVariant& setting2) override;
    ZDataToken CreateVirtualSensorMeasurement(ZData::IDataSource* realMeasurement,
                                              const QString& name) override;
    ZDataToken CreateSnapshotMeasurement(int kind, const QString& name, const QVariantList& fiveSettings,
                                         bool flag);

    std::unique_ptr<ZData::IDataSource> CreateCalculationWithId(const QString& name,
                                                                const QUuid& euid) override;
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

    bool IsCollecting() const override { return m_collection.samplingMode != 0; }
    int GetSamplingMode() const override { return m_collection.samplingMode; }
    bool IsReplayChanging() const override { return m_replayChanging; }
    bool IsRunDataSet(const QUuid& dataSetId) const override;
    bool HasGroup24SensorData() const override;

    ZData::IDataBundle* CreateDataBundle1D(ZData::IDataBundleOwner* owner) override;
    ZData::IDataBundle* CreateDataBundle2D(ZData::IDataBundleOwner* owner) override;
    ZData::IDataBundle* CreateDataBundlenD(ZData::IDataBundleOwner* owner) override;
    ZData::IDataBundle* CreateDataBundleFFT(ZData::IDataBundleOwner* owner) override;
    ZData::IDataBundle* CreateDataBundleHistogram(ZData::IDataBundleOwner* owner) override;
    ZData::IDataBundle* CreateDataBundleCurveFit(ZData::IDataBundleOwner* owner) override;
    void DeleteDataBundle(ZData::IDataBundle* bundle) override;
    ZData::IDataBundle* FindDataBundle(const QUuid& euid) const;
    int GetBundleCount() const { return static_cast<int>(m_bundles.size()); }
    int IncrementPredictionSetCounter() { return ++m_predictionSetCounter; }

    ZDataToken MakeRunToken(const QUuid& euid, const ZData::ZRunSelector& run, int unitType) const override;
    ZDataToken MakeTokenWithUnit(const QUuid& euid, const QUuid& dataSetId, int unitType) const override;
    ZDataToken MakeToken(const QUuid& euid, const QUuid& dataSetId) const override;
    ZDataToken GetMasterTimeToken() const override;
    ZDataToken GetMasterDateTimeToken() const override;
    ZDataToken GetIndexToken() const override;
    ZDataToken GetWavelengthToken() const override;
    ZDataToken GetAnySourceToken() const override;
    bool CompareTokens(const ZDataToken& a, const ZDataToken& b, int flags) const override;
    QUuid GetDataSetIdOfRun(const QUuid& euid, int dataGroup, int groupNumber) const override;
    void GetRunOfToken(const ZDataToken& token, int& dataGroup, int& groupNumber) const override;
    void DataGroupsOfSource(const QUuid& sourceId, QList<int>& groups) const override;
    ZDataSet* GetDataSetOfToken(const ZDataToken& token) const override;
    QUuid GetMonitoringRunId() const override;
    bool GetRunName(QString& name, const ZDataToken& token) const override;
    void AddSourceUse(const ZDataToken& token) override;
    void ReleaseSourceUse(const ZDataToken& token) override;
    void SetKeepSensorMeasurementsInUse(bool keep) override;

    ZData::IDataSource* FindSourceByName(const QString& name, int nameKind) const override;
    bool IsNameInUse(const QString& name, int nameKind) const override;
    bool IsNameInUseByOthers(const QString& name, int nameKind, const QUuid& sourceId) const override;

    void AddTimeSync(ZData::IDataTimeSyncAndControl* timeSync) override;
    void RemoveTimeSync(ZData::IDataTimeSyncAndControl* timeSync) override;
    void UpdateManualSampleTime(const ZDataValue& time) override;
    // Called by a column whose data set reached the stop time: once every
    // column taking part has, the data timer stops.
    void NotifyColumnReachedStop();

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
    ZData::IIndependentMeasurement* CreateIndependentMeasurement(int kind, ZData::IDataBundle* bundle);
    // The kind-specific sides of a source; null when the kind has none.
    static ZData::IDataMeasurement* MeasurementFromSource(ZData::IDataSource* source);
    static ZData::ISingleValueDataSource* SingleValueSourceFromSource(ZData::IDataSource* source);

    // Token of a built-in independent column: 1 time, 2 date and time, 3 index, 4 wavelength.
    ZDataToken MakeDataToken(int kind) const;
    static ZDataToken SetTokenUnit(ZDataToken token, int unitType);
    // Index of the value in a run-tracking column's data set, found at or
    // after it; -1 when the column, the data set or the value is not found.
    int IndexAtValueInDataSet(const QUuid& euid, const QUuid& dataSetId, double value) const;
    int IndexAfterValueInDataSet(const QUuid& euid, const QUuid& dataSetId, double value) const;
    ZData::IDataSource* FindMeasurementById(const QUuid& euid) const;

    // The source list: live and soft-deleted sources, in order of addition.
    int GetSourceCount() const { return static_cast<int>(m_sources.size()); }
    ZData::IDataSource* GetSourceAt(int index) const;
    // The first source with the EUID, when it is live (or soft-deleted).
    ZData::IDataSource* FindLiveSource(const QUuid& euid) const;
    ZData::IDataSource* FindDeletedSource(const QUuid& euid) const;
    // Soft-deletes the live source (keep) or purges it, with events.
    void DeleteSourceEntry(const QUuid& euid, bool keep);
    // Removes and deletes the soft-deleted source; false when there is none.
    bool PurgeDataSource(const QUuid& euid);
    // Takes a source out of the list now and deletes it from the deletion timer.
    void RemoveDataSource(ZData::IDataSource* source);
    void FlushPendingDeletions();
    int GetPendingDeletionCount() const;
    void NotifyIndependentMeasurements(const ZDataToken& token);

    ZData::IDataSource* GetMasterTimeMeasurement() const { return m_masterTimeMeasurement; }
    ZData::IDataSource* GetMasterDateTimeMeasurement() const { return m_masterDateTimeMeasurement; }
    ZData::IDataSource* GetIndexMeasurement() const { return m_indexMeasurement; }
    ZData::IDataSource* GetWavelengthMeasurement() const { return m_wavelengthMeasurement; }
    ZData::IDataSource* GetDataTimerSource() const { return m_dataTimer; }

    void FillDataSummary(ZDataSummary& summary, const ZDataSummaryDefinition& definition, int filter,
                         int dataSetFilter, int genericType, int unit,
                         const QList<int>& excludedTypes) override;
    void BuildDefaultSummaryDefinition(ZDataSummaryDefinition& definition) const override;

    std::unique_ptr<ZData::IMultiMeasurementDataTransport> CreateRunTransport(int runNumber, bool unlimited,
                                                                              uint32_t extraLimit) override;
    std::unique_ptr<ZData::IMultiMeasurementDataTransport>
    CreateRunTransportWithData(int runNumber, bool unlimited,
                               const QHash<QUuid, uint32_t>& startIndexes) override;
    std::unique_ptr<ZData::IMultiMeasurementDataTransport> CreateEmptyTransport() override;
    bool RefreshItems(int unused, ZData::IRefreshItemList& items) override;

    // IRepositoryRunControl
    void DeleteRun(int dataGroup, int runNumber, bool keepForUndo, int columnFlag) override;
    void UndeleteRun(const QUuid& runId) override;
    void DeleteRunById(const QUuid& runId, int columnFlag) override;
    bool RunExists(int dataGroup, int groupNumber) const override;
    bool RunHasData(int dataGroup, int groupNumber) const override;
    void DeleteRunByIdKeep(const QUuid& runId, bool keepForUndo, int columnFlag) override;
    void RestoreRun(const QUuid& runId) override { UndeleteRun(runId); }
    void DeleteSnapshot(int dataGroup, const QUuid& dataSetId, bool keepForUndo) override;
    void UndeleteSnapshot(int dataGroup, const QUuid& dataSetId) override;
    void DiscardSnapshot(int dataGroup, const QUuid& dataSetId) override
    {
        DeleteSnapshot(dataGroup, dataSetId, false);
    }
    void BeginDataCollection(int dataGroup, int runNumber, const QString& runName, int samplingMode,
                             double startTime, bool startSet, double stopTime) override;
    void ResumeDataCollection(int runNumber) override;
    void StartTriggeredRun(double triggerTime, double preTriggerDuration) override;
    int SetManualSampleValue(const ZData::ZManualSamplingTarget& target, const ZDataValue& value) override;
    void EndDataCollection() override;
    void BeginLoggedDataCollection(const std::vector<Zuzer::ISensor*>& sensors, int runNumber,
                                   const QString& runName) override;
    void EndLoggedDataCollection() override { EndDataCollection(); }
    void BeginManualSampling(int dataGroup, int runNumber, const QString& runName, int samplingMode) override;
    void EndManualSampling() override;
    void BeginLoggedManualDataCollection(const std::vector<Zuzer::ISensor*>& sensors, int runNumber,
                                         const QString& runName) override;
    void EndLoggedManualDataCollection() override { EndDataCollection(); }
    void DefineRun(int dataGroup, int runNumber, const QString& runName) override;
    void SetManualSamplingTarget(const ZData::ZManualSamplingTarget& target) override;
    void SetManualSamplingTargets(const ZData::ZManualSamplingTargets& targets) override;
    ZData::ZManualSamplingTarget GetManualSamplingTarget() const override;
    ZData::ZManualSamplingTargets GetManualSamplingTargets() const override
    {
        return m_collection.manualTargets;
    }
    void NotifySamplingRateChanged() override;
    void SetStopTime(double stopTime) override { m_collection.stopTime = stopTime; }
    ZData::IDataReplayControl* GetReplayControl() const override;
    void BeginReplay(int dataGroup, int runNumber) override;
    void EndReplay() override;
    ZData::IDataTimer* GetDataTimer() const override;

    // The hardware manager whose events the repository follows and whose
    // connected sensors are written into new runs. Start follows the living
    // one; this replaces it (null: none), leaving the previous one's events.
    void SetHardwareManager(Zuzer::IZuzer* hardware);
    Zuzer::IZuzer* GetHardwareManager() const;

    // Writes a new user run's parameters for the hardware's current sensors;
    // an empty name becomes "!Run <number>!".
    void NextRunName(const QUuid& runId, int runNumber, const QString& name);

    // A column's data set could not grow its storage: reported once per
    // collection as RepositoryError code 1, from the event loop 1 ms later.
    void ReportStorageFailure();

    // The collection record; run control keeps it.
    const ZData::ZDataCollectionState& GetCollectionState() const { return m_collection; }
    void SetCollectionState(const ZData::ZDataCollectionState& state) { m_collection = state; }

    // Name bookkeeping of sensor columns.
    void UpdateSensorQualifiers();
    void UpdateSymbolQualifiers();
    void OnSourceNameReleased(ZData::IDataSource& source);
    void OnSourceNameClaimed(ZData::IDataSource& source);
    void OnSourceRenamed(ZData::IDataSource& source, const QString& oldName, const QString& newName);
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
    friend class ZRepositoryTokenServices;

    void ClearSourceList();
    void SaveDataSources(QDomElement& element);
    void OpenDataSources(const QDomElement& element);
    void CreateBuiltInSources();
    void RemoveAllSources();
    void EndCollectionInProgress();
    // The first steps of a shutdown or reset: stopping, a pending
    // storage-failure report cancelled, the collection in progress ended.
    void BeginTeardown();
    // Run control helpers.
    std::vector<ZData::IDataMeasurement*> RunTrackingColumns(bool includeSoftDeleted) const;
    std::vector<ZData::IVideoDataSource*> VideoSources() const;
    ZData::IDataMeasurement* MasterColumn(ZData::IDataSource* source) const;
    void Hold(ZData::IDataMeasurement* column);
    void ReleaseHeldEvents();
    // Opens a collection on its columns, each held: the master time and
    // date-time columns through openMaster, then every other live run-tracking
    // column that takes part through openColumn. The data timer's own column
    // is left to the caller, which opens it last; answers it (null if none).
    ZData::IDataMeasurement*
    OpenCollectionColumns(const std::function<void(ZData::IDataMeasurement&)>& openMaster,
                          const std::function<void(ZData::IDataMeasurement&)>& openColumn);
    // The shared opening of a live or manual collection: run id, run
    // parameters and the collection record; answers the run id.
    QUuid OpenCollection(int dataGroup, int runNumber, const QString& runName, int samplingMode,
                         double startTime, bool startSet, double stopTime, int collectionKind);
    void WriteRunParameters(const std::vector<Zuzer::ISensor*>& sensors, const QUuid& runId, int runNumber,
                            const QString& runName, int samplingMode);
    void WriteRunTime(const QUuid& parameterId, const QDateTime& time);
    QUuid RunIdFor(int runNumber) const;
    void BeginLoggedCollection(const std::vector<Zuzer::ISensor*>& sensors, int runNumber,
                               const QString& runName, bool manual);
    // Closes the collection in progress, if any: its record goes idle, the
    // stand-in time source goes, endColumns ends the columns' runs (their
    // events held until it returns) and the stop event is raised. The run's
    // stop time is written and the run forgotten either way.
    void CloseCollection(const std::function<void()>& endColumns);
    // Whether a live sensor or video-analysis column holds a data set of the
    // run (one holding samples, with withData), or a video holds the run.
    bool HoldsRun(int dataGroup, int groupNumber, bool withData) const;
    void DeleteRunWithId(const QUuid& runId, bool keepForUndo, int columnFlag);
    void RaiseCollectionEvent(bool started, bool resumed);
    // A run transport of the live sensor columns' data sets of the run: from
    // the map's index and only data sets holding samples when startIndexes is
    // given, else from 0 with the extra limit.
    std::unique_ptr<ZData::IMultiMeasurementDataTransport>
    BuildRunTransport(int runNumber, bool unlimited, uint32_t extraLimit,
                      const QHash<QUuid, uint32_t>* startIndexes);
    struct SummaryFilters;
    void ConstructDataSummaryGroup(ZDataSummary& summary, const ZDataSummaryDefinition& definition,
                                   const SummaryFilters& filters);
    void AddSummaryColumns(ZDataSummary& summary, const ZDataSummaryDefinition& definition,
                           const SummaryFilters& filters);
    // The video groups of the video-analysis heading: one per video of its listed columns.
    void AddVideoGroups(ZDataSummary& heading, const ZDataSummaryDefinition& definition,
                        const SummaryFilters& filters);
    void SubscribeHardware(Zuzer::IZuzer& hardware);
    void UnsubscribeHardware(Zuzer::IZuzer& hardware);
    // Adds (subscribe) or removes the handler of every hardware event.
    void BindHardware(Zuzer::IZuzer& hardware, bool subscribe);
    void OnErrorTimer(ZTimer& timer, ZTimerElapsedEventArgs& args);
    void OnMeasurementAdded(Zuzer::IZuzer& sender, Zuzer::MeasurementAddedEventArgs& args);
    void OnMeasurementRemoved(Zuzer::IZuzer& sender, Zuzer::MeasurementRemovedEventArgs& args);
    void OnMeasurementRestored(Zuzer::IZuzer& sender, Zuzer::MeasurementEventArgs& args);
    void OnMeasurementRemovalQuery(Zuzer::IZuzer& sender, Zuzer::MeasurementQueryEventArgs& args);
    void OnMeasurementChanged(Zuzer::IZuzer& sender, Zuzer::MeasurementEventArgs& args);
    void OnMeasurementStateChanged(Zuzer::IZuzer& sender, Zuzer::MeasurementEventArgs& args);
    void OnSensorBatchBegin(Zuzer::IZuzer& sender, Zuzer::SensorEventArgs& args);
    void OnSensorBatchEnd(Zuzer::IZuzer& sender, Zuzer::SensorEventArgs& args);
    void OnSensorBatchBegin2(Zuzer::IZuzer& sender, Zuzer::SensorEventArgs& args);
    void OnSensorBatchEnd2(Zuzer::IZuzer& sender, Zuzer::SensorEventArgs& args);
    void OnSensorAdded(Zuzer::IZuzer& sender, Zuzer::SensorEventArgs& args);
    void OnSensorDeletionQuery(Zuzer::IZuzer& sender, Zuzer::SensorQueryEventArgs& args);
    void OnSensorDescriptionChanged(Zuzer::IZuzer& sender, Zuzer::SensorEventArgs& args);
    void OnVideoSensorAdded(Zuzer::IZuzer& sender, Zuzer::VideoSensorEventArgs& args);
    void OnVideoSensorLost(Zuzer::IZuzer& sender, Zuzer::VideoSensorRemovedEventArgs& args);
    void OnVideoSensorChanged(Zuzer::IZuzer& sender, Zuzer::VideoSensorEventArgs& args);
    void OnVideoSensorConnected(Zuzer::IZuzer& sender, Zuzer::VideoSensorConnectionEventArgs& args);
    void OnVideoSensorDisconnected(Zuzer::IZuzer& sender, Zuzer::VideoSensorConnectionEventArgs& args);
    void OnVideoMeasurementAdded(Zuzer::IZuzer& sender, Zuzer::VideoMeasurementEventArgs& args);
    void OnVideoMeasurementRemoved(Zuzer::IZuzer& sender, Zuzer::VideoMeasurementRemovedEventArgs& args);
    void OnVideoMeasurementRestored(Zuzer::IZuzer& sender, Zuzer::VideoMeasurementEventArgs& args);
    void OnVideoSensorDeletionQuery(Zuzer::IZuzer& sender, Zuzer::VideoSensorQueryEventArgs& args);
    void OnSensorChanged(Zuzer::IZuzer& sender, Zuzer::SensorEventArgs& args);
    void OnInterfaceSubtypeChanged(Zuzer::IZuzer& sender, Zuzer::InterfaceSubtypeChangedEventArgs& args);
    void RestoreMeasurement(Zuzer::IMeasurement* measurement);
    void DeferMasterAssociations(bool defer);
    // Whether the live source with that EUID may not be taken from the
    // hardware; adds its use count to the sum.
    bool IsSourceHeld(const QUuid& euid, int& useCount) const;
    // Whether a sensor with these measurements may go: none of its columns
    // holds runs and none is in use.
    template <class Measurement> bool MayTakeFromHardware(const std::vector<Measurement*>& measurements) const
    {
        int useCount = 0;
        for (const Measurement* measurement : measurements) {
            if (measurement && IsSourceHeld(measurement->GetEUID(), useCount))
                return false;
        }
        return useCount == 0;
    }
    void OnReplayTimeUpdated(ZData::IDataReplayControl& sender, ZData::ZDataReplayTimeUpdatedEventArgs& args);
    void StopSourceCollecting(ZData::IDataSource& source);
    void OnDeletionTimer(ZTimer& timer, ZTimerElapsedEventArgs& args);
    std::unique_ptr<ZData::IDataSource> TakeSource(ZData::IDataSource* source);
    void AppendSource(std::unique_ptr<ZData::IDataSource> source, bool raiseAdded);
    ZData::IDataSource* AddBuiltIn(int32_t type, const QUuid& euid, const QVariantList& settings);
    void ReleaseNameOf(ZData::IDataSource& source);
    void ClaimNameOf(ZData::IDataSource& source);

    ZDataToken FinishNewSource(std::unique_ptr<ZData::IDataSource> source, const QString& name);
    ZDataToken AddSingleValueSource(std::unique_ptr<ZData::IDataSource> source, const QString& name,
                                    const ZDataValue& value);
    std::unique_ptr<ZData::IDataSource> NewSource(int32_t type, const QUuid& euid,
                                                  const QVariantList& settings = {},
                                                  bool forLoading = false) const;
    // A new source, not yet added, with the name set; null when none is built.
    std::unique_ptr<ZData::IDataSource> NewNamedSource(int32_t type, const QString& name, const QUuid& euid,
                                                       const QVariantList& settings = {}) const;
    ZData::IDataBundle* CreateBundle(ZDataBundleFactory::Kind kind, ZData::IDataBundleOwner* owner);
    void CreateConstantFromDefinition(const ZData::ZConstantDefinition& definition);
    void CreateMissingConstants();
    void PurgePredefinedConstants();
    void RestoreConstantNames(ZData::IDataSource& constant);
    void SetSensorQualifierWhereUsed(const QString& name, bool forceTrue);
    ZDataSet* RunDataSetOf(const QUuid& euid, const QUuid& dataSetId) const;

    bool m_started = false;
    bool m_stopping = false;
    std::vector<std::unique_ptr<ZData::IDataSource>> m_sources;
    mutable QReadWriteLock m_sourcesLock;
    ZData::ZDataCollectionState m_collection;
    QVector<ZData::ZConstantDefinition> m_constantDefinitions;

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
    std::map<QUuid, std::unique_ptr<ZData::IDataBundle>> m_bundles;
    ZData::IDataSource* m_wavelengthMeasurement = nullptr;
    ZData::IDataSource* m_indexMeasurement = nullptr;
    ZData::IDataSource* m_masterTimeMeasurement = nullptr;
    ZData::IDataSource* m_masterDateTimeMeasurement = nullptr;
    ZData::IDataSource* m_dataTimer = nullptr;
    int m_predictionSetCounter = 0;
    bool m_replayChanging = false;
    ZTimer m_deletionTimer;
    std::vector<std::unique_ptr<ZData::IDataBundle>> m_pendingBundles;
    std::vector<std::unique_ptr<ZData::IDataSource>> m_pendingSources;
    ZCalculationSupport::ICalculationServices* m_calculationServices = nullptr;
    bool m_keepSensorMeasurementsInUse = false;
    bool m_errorReported = false;
    Zuzer::IZuzer* m_hardware = nullptr;
    ZTimer m_errorTimer;
    std::vector<ZData::IDataMeasurement*> m_heldColumns;
    ZData::IDataReplayControl* m_replaySubscription = nullptr;
    std::unique_ptr<ZRepositoryTokenServices> m_tokenServices;
    // The stand-in time source of the manual sampling in progress; null otherwise.
    std::unique_ptr<SurrogateTimeSync> m_timeSync;
};
