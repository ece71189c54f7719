#pragma once

#include "DataStore/Repository/DataCollectionEventArgs.h"
#include "DataStore/Repository/RepositoryErrorEventArgs.h"
#include "DataStore/Repository/ZDataSourceDeletedEventArgs.h"
#include "DataStore/Repository/ZDataSourceEventArgs.h"
#include "DataStore/Repository/ZDataSourceGenericTypeUnitChangedArgs.h"
#include "DataStore/Repository/ZDataSourceReplacedEventArgs.h"
#include "DataStore/Repository/ZDataSourceUndeletedEventArgs.h"
#include "DataStore/Values/ZDataToken.h"
#include "DataStore/Values/ZRunSelector.h"
#include "Foundation/Events/ZEvent.h"
#include "Foundation/Xml/ISavable.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <QVariantList>
#include <memory>

class ZDataSet;
class ZDataSummary;
class ZDataSummaryDefinition;
class ZDataValue;

namespace ZCalculationSupport {
class ICalculationServices;
}

namespace ZData {

class IDataBundle;
class IDataBundleOwner;
class IDataControl;
class IDataSource;
class IDataTimeSyncAndControl;
class IMultiMeasurementDataTransport;
class IRefreshItemList;
class ManualSamplingTargetsChangedEventArgs;

// The data repository as the rest of the system uses it: its sources, names,
// bundles and tokens, and the events it raises. Every operation runs on the
// GUI thread and every event is raised synchronously on it.
class IRepository : public ISavable
{
public:
    // Name kinds of the name look-ups.
    enum NameKind
    {
        DisplayName = 0,
        ShortName = 1,
        LongName = 2,
        SymbolName = 3,
    };

    // CompareTokens flags.
    enum CompareFlag
    {
        CompareGenericType = 0x01,
        CompareRunNumber = 0x02,
        CompareSource = 0x10,
        CompareDataSet = 0x20,
        CompareUnit = 0x40,
    };

    ~IRepository() override = default;

    // Summary filters: which sources a data summary admits.
    enum SummaryFilter
    {
        VisibleSources = 0,
        HiddenSources = 1,
        AllSources = 2,
        AllSourcesAndInternal = 3,
    };
    // Clears the summary and fills it in the definition's shape with the
    // current sensors, columns and data sets. genericType -1 admits every
    // source, unit -1 every unit of the type; dataSetFilter 1 lists only data
    // sets holding data; sources of an excluded generic type are left out.
    virtual void FillDataSummary(ZDataSummary& summary, const ZDataSummaryDefinition& definition, int filter,
                                 int dataSetFilter, int genericType, int unit,
                                 const QList<int>& excludedTypes) = 0;
    // Clears the definition and gives it the pickers' default shape.
    virtual void BuildDefaultSummaryDefinition(ZDataSummaryDefinition& definition) const = 0;

    // Run transports, owned by the caller; null when no transport kind is
    // registered. Each packs one block for every live sensor column that has
    // a data set of the run (data group 1, Run) with that run number, in list
    // order; unlimited lifts the block-size cap. The first packs from index 0
    // with at most extraLimit samples past the accepted ones (0: no such
    // block); the second only data sets holding samples, each from the index
    // the map gives for the column's EUID (0 when it has none).
    virtual std::unique_ptr<IMultiMeasurementDataTransport> CreateRunTransport(int runNumber, bool unlimited,
                                                                               uint32_t extraLimit) = 0;
    virtual std::unique_ptr<IMultiMeasurementDataTransport>
    CreateRunTransportWithData(int runNumber, bool unlimited, const QHash<QUuid, uint32_t>& startIndexes) = 0;
    // An empty transport for received blocks.
    virtual std::unique_ptr<IMultiMeasurementDataTransport> CreateEmptyTransport() = 0;
    // Refreshes every item of the list in index order; always false. The
    // first argument is not used.
    virtual bool RefreshItems(int unused, IRefreshItemList& items) = 0;

    ZEvent<IRepository&, ZDataSourceEventArgs&> DataSourceAdded;
    ZEvent<IRepository&, ZDataSourceDeletedEventArgs&> DataSourceDeleted;
    ZEvent<IRepository&, ZDataSourceUndeletedEventArgs&> DataSourceUndeleted;
    ZEvent<IRepository&, DataCollectionEventArgs&> DataCollectionStarted;
    ZEvent<IRepository&, DataCollectionEventArgs&> DataCollectionStopped;
    ZEvent<IRepository&, const ManualSamplingTargetsChangedEventArgs&> ManualSamplingTargetsChanged;
    ZEvent<IRepository&, RepositoryErrorEventArgs&> RepositoryError;
    ZEvent<IRepository&, ZDataSourceReplacedEventArgs&> DataSourceReplaced;
    ZEvent<IRepository&, ZDataSourceGenericTypeUnitChangedArgs&> DataSourceGenericTypeUnitChanged;

    // Localisable default names.
    virtual void SetIndexName(const QString& text) = 0;
    virtual void SetFrequencyName(const QString& text) = 0;
    virtual void SetClockName(const QString& text) = 0;
    virtual void SetUserEnteredDataName(const QString& text) = 0;
    virtual void SetCalculationsName(const QString& text) = 0;
    virtual void SetExperimentConstantsName(const QString& text) = 0;
    virtual void SetVideoName(const QString& text) = 0;
    virtual void SetSpareName(const QString& text) = 0;
    virtual void SetPreviewDataSetName(const QString& text) = 0;
    virtual void SetCalibrationRunName(const QString& text) = 0;
    virtual void SetVideoAnalysisName(const QString& text) = 0;
    virtual void SetBinsNameFormat(const QString& text) = 0;
    virtual void SetCountsNameFormat(const QString& text) = 0;
    virtual void SetFftNameFormat(const QString& text) = 0;
    virtual void SetFrequencyNameFormat(const QString& text) = 0;
    virtual void SetUserClockTimeNameFormat(const QString& text) = 0;
    virtual void SetPredictionSetNameFormat(const QString& text) = 0;
    // Class-wide texts of the kinds of source.
    virtual void SetTimeAutoText(const QString& text) = 0;
    virtual void SetUserEnteredRunNameFormat(const QString& text) = 0;
    virtual void SetTimeText1(const QString& text) = 0;
    virtual void SetTimeText2(const QString& text) = 0;
    virtual void SetTimeText3(const QString& text) = 0;
    virtual void SetTimeText4(const QString& text) = 0;
    virtual void SetTimeSymbolText(const QString& text) = 0;
    virtual void SetFrequencyText(const QString& text) = 0;
    virtual void SetModelText(const QString& text) = 0;
    virtual void SetSetText(const QString& text) = 0;
    virtual void SetRangeText(const QString& text) = 0;

    virtual void SetRunNumber(int runNumber) = 0;
    virtual int GetRunNumber() const = 0;
    // Empties the repository for a new experiment.
    virtual void ResetForNewExperiment() = 0;
    // Live, visible sources of the type.
    virtual int CountDataSources(int type) const = 0;
    virtual QString GetNameByConvention(const IDataSource& source) const = 0;

    // Look-ups of live sources (soft-deleted ones only where named so).
    virtual IDataSource* FindDataSource(const QUuid& euid) const = 0;
    virtual IDataSource* FindDeletedDataSource(const QUuid& euid) const = 0;
    virtual IDataSource* FindVideoSource(const QUuid& euid) const = 0;
    virtual IDataSource* FindMeasurement(const QUuid& euid) const = 0;
    virtual IDataSource* FindSensorMeasurement(const QUuid& euid) const = 0;
    virtual IDataSource* FindSingleValueSource(const QUuid& euid) const = 0;
    virtual IDataControl* FindDataControl(const QUuid& euid) const = 0;

    // Predefined experimental constants.
    virtual void AddConstantDefinitionByUnitName(int id, const QString& name, const QString& symbol,
                                                 const ZDataValue& value, const QString& unitName) = 0;
    virtual void AddConstantDefinition(int id, const QString& name, const QString& symbol,
                                       const ZDataValue& value, int unitCode, int genericType) = 0;

    // Sources added at once; each answers the new source's token, or the
    // default token when none could be built.
    virtual ZDataToken CreateExperimentalConstantWithUnit(const QString& name, const ZDataValue& value,
                                                          bool userDefined, const QString& unitName) = 0;
    virtual ZDataToken CreateExperimentalConstant(const QString& name, const ZDataValue& value,
                                                  bool userDefined) = 0;
    virtual ZDataToken CreateUserEnteredDataWithId(const QString& name, int dataType, bool flag,
                                                   const QUuid& euid) = 0;
    virtual ZDataToken CreateUserEnteredDataDefault(const QString& name, int dataType, bool flag) = 0;
    virtual ZDataToken CreateUserEnteredData(const QString& name, int dataType, int storage, bool flag) = 0;
    virtual ZDataToken CreateClockTimer(bool flag1, bool flag2) = 0;
    virtual ZDataToken CreateConfigurableMeasurement(const QString& name, const QVariantList& tenSettings,
                                                     bool flag) = 0;
    virtual ZDataToken CreateVideoAnalysisMeasurement(int kind, const QString& name, const QVariant& setting,
                                                      bool flag, const QVariant& setting1,
                                                      const QVariant& setting2) = 0;
    virtual ZDataToken CreateVirtualSensorMeasurement(IDataSource* realMeasurement, const QString& name) = 0;

    // Sources the caller adds later with AddDataSource; the caller owns them until then.
    virtual std::unique_ptr<IDataSource> CreateCalculationWithId(const QString& name, const QUuid& euid) = 0;
    virtual std::unique_ptr<IDataSource> CreateCalculation(const QString& name) = 0;
    virtual std::unique_ptr<IDataSource> CreateImmediateCalculationWithId(const QString& name,
                                                                          const QUuid& euid) = 0;
    virtual std::unique_ptr<IDataSource> CreateImmediateCalculation(const QString& name) = 0;
    virtual std::unique_ptr<IDataSource> CreateModelRangeMeasurement(const QString& name, double begin,
                                                                     double end, int steps) = 0;
    virtual std::unique_ptr<IDataSource> CreateVideoSource(const QString& name) = 0;
    // Takes the source over; ignored (and destroyed) when a live source has its EUID.
    virtual void AddDataSource(std::unique_ptr<IDataSource> source) = 0;

    // Soft deletion (keep) or purge of a source and its dependants.
    virtual bool DeleteDataSource(const QUuid& euid, bool keep) = 0;
    virtual bool UndeleteDataSource(const QUuid& euid) = 0;
    virtual void ReplaceDataSource(const QUuid& oldEuid, const QUuid& newEuid, bool flag) = 0;

    virtual bool IsCollecting() const = 0;
    virtual int GetSamplingMode() const = 0;
    virtual bool IsReplayChanging() const = 0;
    virtual bool IsRunDataSet(const QUuid& dataSetId) const = 0;
    // Whether a live sensor column of a sensor of datasheet sensor group 24
    // holds data; of consecutive columns of one sensor id only the first is asked.
    virtual bool HasGroup24SensorData() const = 0;

    // Bundles, owned by the repository; null when the kind is not available.
    virtual IDataBundle* CreateDataBundle1D(IDataBundleOwner* owner) = 0;
    virtual IDataBundle* CreateDataBundle2D(IDataBundleOwner* owner) = 0;
    virtual IDataBundle* CreateDataBundlenD(IDataBundleOwner* owner) = 0;
    virtual IDataBundle* CreateDataBundleFFT(IDataBundleOwner* owner) = 0;
    virtual IDataBundle* CreateDataBundleHistogram(IDataBundleOwner* owner) = 0;
    virtual IDataBundle* CreateDataBundleCurveFit(IDataBundleOwner* owner) = 0;
    virtual void DeleteDataBundle(IDataBundle* bundle) = 0;

    // Tokens.
    // The token of the column's data set of that run, with the unit type; the
    // default token when the EUID is the placeholder, names no run-tracking
    // column, or the column has no such data set.
    virtual ZDataToken MakeRunToken(const QUuid& euid, const ZRunSelector& run, int unitType) const = 0;
    virtual ZDataToken MakeTokenWithUnit(const QUuid& euid, const QUuid& dataSetId, int unitType) const = 0;
    virtual ZDataToken MakeToken(const QUuid& euid, const QUuid& dataSetId) const = 0;
    virtual ZDataToken GetMasterTimeToken() const = 0;
    virtual ZDataToken GetMasterDateTimeToken() const = 0;
    virtual ZDataToken GetIndexToken() const = 0;
    virtual ZDataToken GetWavelengthToken() const = 0;
    virtual ZDataToken GetAnySourceToken() const = 0;
    virtual bool CompareTokens(const ZDataToken& a, const ZDataToken& b, int flags) const = 0;
    virtual QUuid GetDataSetIdOfRun(const QUuid& euid, int dataGroup, int groupNumber) const = 0;
    virtual void GetRunOfToken(const ZDataToken& token, int& dataGroup, int& groupNumber) const = 0;
    virtual void DataGroupsOfSource(const QUuid& sourceId, QList<int>& groups) const = 0;
    virtual ZDataSet* GetDataSetOfToken(const ZDataToken& token) const = 0;
    virtual QUuid GetMonitoringRunId() const = 0;
    virtual bool GetRunName(QString& name, const ZDataToken& token) const = 0;
    virtual void AddSourceUse(const ZDataToken& token) = 0;
    virtual void ReleaseSourceUse(const ZDataToken& token) = 0;
    virtual void SetKeepSensorMeasurementsInUse(bool keep) = 0;

    // Names.
    virtual IDataSource* FindSourceByName(const QString& name, int nameKind) const = 0;
    virtual bool IsNameInUse(const QString& name, int nameKind) const = 0;
    virtual bool IsNameInUseByOthers(const QString& name, int nameKind, const QUuid& sourceId) const = 0;

    // Time syncs of the data timer; null is ignored.
    virtual void AddTimeSync(IDataTimeSyncAndControl* timeSync) = 0;
    virtual void RemoveTimeSync(IDataTimeSyncAndControl* timeSync) = 0;
    // While manual sampling runs, passes the time of a manually entered
    // sample to the data timer through the stand-in time sync; else nothing.
    virtual void UpdateManualSampleTime(const ZDataValue& time) = 0;

    // The calculator registers its services while it exists.
    virtual void SetCalculationServices(ZCalculationSupport::ICalculationServices* services) = 0;
    virtual void ClearCalculationServices() = 0;
};

} // namespace ZData
