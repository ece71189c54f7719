#pragma once

#include "DataSources/Bases/ZDataAssociationContainer.h"
#include "DataSources/Bases/ZDataMeasurement.h"
#include "DataStore/Contracts/IIndependentMeasurement.h"
#include "DataStore/Values/ZDataValue.h"

#include <QMap>
#include <QUuid>
#include <QVector>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

class DataSetCache;
class ZDataAssociation;
class ZDataToken;

namespace ZData {
class IDataSource;
}

// The implementation base of the independent columns (time, date and time,
// wavelength): a measurement that samples nothing itself but follows the
// data sets of other measurements through its associations and keeps, per
// run they have, one data set holding the union of their independent values
// in ascending order (or, when every source is hardware-timed on one period,
// only the interval of that period). A child column mirrors the names,
// units, format and accuracy of its parent and forwards their setters to it.
// New samples are merged through a write-back window per data set
// (DataSetCache). GUI thread; no lock of its own.
class ZIndependentMeasurement : public ZDataMeasurement, public ZDataAssociationContainer
{
public:
    // How near two independent values are the same value, and the
    // collection mode in which the column replays its one source.
    static constexpr double IndependentTolerance = 1e-9;
    static constexpr int32_t ReplayMode = 2;
    static bool NearlyEqual(double a, double b, double tolerance) { return std::abs(a - b) < tolerance; }

    // Kinds of independent value.
    static constexpr int32_t TimeKind = ZData::IIndependentMeasurement::kTimeKind;
    static constexpr int32_t DateTimeKind = ZData::IIndependentMeasurement::kDateTimeKind;
    static constexpr int32_t WavelengthKind = 4;
    // Blocks read from a source data set and written into an own one.
    static constexpr uint32_t BlockSize = 100000;
    // Queued data-set requests (see RaiseQueuedEvent).
    static constexpr int32_t UndeleteRequest = 3;
    static constexpr int32_t NewRunRequest = 4;
    // The largest capacity reserved for a new explicit data set.
    static constexpr uint32_t MaximumInitialCapacity = 1000000;

    ZIndependentMeasurement(const QUuid& euid, int32_t independentKind, bool forwardEveryChange,
                            ZIndependentMeasurement* parent, void* bundle);
    ~ZIndependentMeasurement() override;

    virtual int32_t GetIndependentKind() const { return m_independentKind; }
    virtual void AddAssociation(const ZDataToken& token);
    virtual void RemoveAssociationAt(int index, bool silent);
    virtual void RemoveAssociation(const ZDataToken& token);
    virtual void SetAssociationDataSet(const ZDataToken& token, const QUuid& newId);
    virtual void BeginAssociationUpdate() { m_associationUpdateHeld = true; }
    virtual void EndAssociationUpdate();
    virtual void SetInactive(bool inactive);
    virtual bool IsInactive() const { return m_inactive; }
    virtual bool IsPrimary() const { return m_parent == nullptr; }
    virtual double GetPrecisionValue() const { return GetFinestSamplePeriod(); }
    virtual void AssociationAdding(ZDataAssociation*) {}
    virtual void AssociationRemoved(ZDataAssociation*, bool) {}
    virtual void DataSetCreated(ZDataSet*, int32_t) {}
    virtual void SynchronizeDataSets();
    virtual void CreateOrUpdateDataSet(const QUuid& id, int32_t dataGroup, int32_t runNumber,
                                       const QString& name, bool restart);
    virtual void RefillDataSet(const QUuid& id);
    virtual void UpdateDataSet(ZDataSet* dataSet, const ZDataValue& from);
    static bool IsWholeMultiple(double a, double b);
    virtual void MergeNewData(ZDataSet* own, ZDataSet* source, uint32_t first, uint32_t last);
    virtual uint32_t FindIndependentIndex(DataSetCache& buffer, ZDataValue& v, uint32_t hint, bool& found,
                                          bool& pastEnd);
    virtual double GetFinestSamplePeriod() const;
    virtual void RecomputeDefaultAccuracy();
    virtual void SetDerivedDefaultAccuracy(double accuracy);
    virtual bool AreAssociationsIdle() const;
    virtual void DropAllWorkBuffers();
    virtual void DropWorkBuffer(const QUuid& id);
    virtual bool FollowsDataSet(const QUuid& id) const;

    int GetAssociationCount() const { return int(m_associations.size()); }
    ZDataAssociation* GetAssociationAt(int index) const;
    ZIndependentMeasurement* GetParent() const { return m_parent; }
    void* GetOwnerBundle() const { return m_bundle; }
    QUuid GetStandingDataSetID() const { return m_standingDataSetId; }
    int32_t GetStandingRunNumber() const { return m_standingRunNumber; }
    double GetValueTolerance() const { return m_valueTolerance; }
    bool IsUsingGlobalDefaultAccuracy() const { return m_usingGlobalDefaultAccuracy; }
    // The work buffer of an own data set; made on first use.
    DataSetCache* GetWorkBuffer(ZDataSet& dataSet);
    // Stops following the parent: keeps the last names, units and format.
    virtual void DetachFromParent();

    // ZDataSource: the mirroring getters and forwarding setters of a child.
    QString GetDisplayName(int32_t convention, int32_t flags) const override;
    QString GetGenericTypeName() const override;
    QString GetMeasurementName() const override;
    QString GetLongName() const override;
    QString GetDisplayLongName() const override;
    QString GetShortName() const override;
    QString GetDisplayShortName() const override;
    QString GetSymbolName() const override;
    bool GetShowMeasurementSymbol() const override;
    QString GetUnitName() const override;
    ZData::UnitType GetBaseUnit() const override;
    ZData::UnitType GetDefaultUnit() const override;
    void GetAvailableUnits(ZData::IDataSource::UnitList& units) const override;
    ZNumberFormatter GetNumberFormatter() const override;
    double GetDefaultAccuracy() const override;
    void SetLongName(const QString& name) override;
    void SetShortName(const QString& name) override;
    void SetSymbolName(const QString& name) override;
    void SetShowMeasurementSymbol(bool show) override;
    void SetDefaultUnit(ZData::UnitType unit) override;
    void SetNumberFormatter(const ZNumberFormatter& formatter) override;
    void SetDefaultAccuracy(double accuracy) override;
    void ResetDisplayDefaults() override;
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

    // ZDataMeasurement
    bool IsHardwareReady() const override;
    double GetHardwareRate() const override { return m_samplePeriod; }
    bool GetPreviewFlag() const override { return m_previewFlag; }
    void SetPreviewFlag(bool flag) override { m_previewFlag = flag; }
    int32_t BeginRecording(const QUuid& dataSetId, int32_t dataGroup, int32_t dataGroupNumber,
                           int32_t recordingState, double startTime, bool startSet, double stopValue,
                           bool collecting) override;
    void SetRecordingDataSet(const QUuid& dataSetId, int32_t recordingState) override;
    // An independent column follows the columns it merges and meets no stop
    // of its own: a run's stop waits for those columns alone.
    bool IsTakingPart() const override { return false; }
    void ClearRecordingState(double stopValue) override;
    void BeginPreview(const QUuid& dataSetId, ZData::IDataReplayControl* source) override;
    void EndPreview() override;
    void UndeleteDataSet(const QUuid& dataSetId) override;
    bool IsSameQueuedEvent(const QueuedEvent& a, const QueuedEvent& b) const override;
    void RaiseQueuedEvent(QueuedEvent& record) override;

    // ZDataAssociationContainer
    void OnAssociatedDataSetAdded(ZDataAssociation& association, ZData::IDataMeasurement& source,
                                  ZData::ZDataSetAddedEventArgs& args) override;
    void OnAssociatedDataSetDeleted(ZDataAssociation& association, ZData::IDataMeasurement& source,
                                    ZData::ZDataSetDeletedEventArgs& args) override;
    void OnSourceDeleted(ZDataAssociation& association, ZData::IDataSource& source,
                         ZData::ZDataSourceDeletedEventArgs& args) override;
    void OnAssociatedDataChanged(ZDataAssociation& association, ZDataSet& dataSet,
                                 ZData::ZDataChangedEventArgs& args) override;
    void OnAssociatedDataSetRefreshed(ZDataAssociation& association, ZDataSet& dataSet,
                                      ZData::ZDataChangedEventArgs& args) override;
    void OnAssociatedCollectionStarted(ZDataAssociation& association, ZDataSet& dataSet) override;
    void OnAssociatedCollectionEnded(ZDataAssociation& association, ZDataSet& dataSet) override;

protected:
    // Run by each kind's destructor before the bases go.
    void Teardown();
    void SetStandingDataSet(const QUuid& id, int32_t runNumber)
    {
        m_standingDataSetId = id;
        m_standingRunNumber = runNumber;
    }
    void SetSamplePeriod(double period) { m_samplePeriod = period; }
    ZDataSet* GetStandingDataSet() const
    {
        return m_standingDataSetId.isNull() ? nullptr : GetDataSet(m_standingDataSetId);
    }
    // Follows the parent's deletion: a child never keeps a parent that is gone.
    void WatchParentDeletion();
    virtual void OnParentDeleted(ZData::IDataSource& sender, ZData::ZDataSourceDeletedEventArgs& args);
    // The source the token names, from the repository; null when none.
    virtual ZData::IDataSource* FindSource(const QUuid& euid) const;

private:
    // Fills the data sets from the followed ones with the fields below.
    friend class ZIndependentDataSetFiller;
    // Makes, drops and refills the data sets with the fields below.
    friend class ZIndependentDataSetSynchronizer;

    // The data sets an association stands for in the run of an own data set.
    QList<ZDataSet*> SourceDataSetsOf(const ZDataSet& own) const;
    QList<QUuid> CandidateIds(const ZDataAssociation& association, const QUuid& id) const;
    QList<ZDataSet*> TargetsOf(const ZDataAssociation& association, const ZDataSet& source) const;
    void SetRecordingFlags(ZDataSet* dataSet, bool collecting);
    int IndexOf(const ZDataAssociation* association) const;

    int32_t m_independentKind;
    bool m_forwardEveryChange;
    bool m_associationUpdateHeld = false;
    bool m_inactive = false;
    ZIndependentMeasurement* m_parent;
    void* m_bundle;
    QUuid m_standingDataSetId;
    int32_t m_standingRunNumber = 0;
    std::vector<std::unique_ptr<ZDataAssociation>> m_associations;
    double m_samplePeriod = 0.0;
    bool m_previewFlag = false;
    bool m_replaceFlag = false;
    double m_valueTolerance = 1e-9;
    bool m_usingGlobalDefaultAccuracy = false;
    std::map<QUuid, std::unique_ptr<DataSetCache>> m_workBuffers;
    // The stamps a merge reads from a source, kept for the next merge when
    // no larger than this.
    static constexpr uint32_t KeptReadCapacity = 16384;
    QVector<ZDataValue> m_mergeBlock;
};
