#pragma once

#include "DataSources/Bases/ZDataSource.h"
#include "DataStore/Contracts/IRepositoryMeasurement.h"
#include "DataStore/Contracts/ZDataSetAddedEventArgs.h"
#include "DataStore/Contracts/ZDataSetUndeletedEventArgs.h"
#include "DataStore/Contracts/ZDataSetsTrackRunsChangedEventArgs.h"
#include "DataStore/DataSet/IDataSetContainer.h"
#include "DataStore/DataSet/IDataSetRecordingOwner.h"
#include "DataStore/DataSet/ZDataSetDeletedEventArgs.h"
#include "DataStore/Values/ZDataCodes.h"
#include "Foundation/Events/ZEventArgs.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QUuid>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class IDataStorage;
class ZDataSet;
class ZDataAdapter;
class ZDataSymbol;
class ZDataValue;

namespace ZData {
class IDataEdit;
class IDataInfo;
class IDataMeasurement;
class IDataRead;
} // namespace ZData

// The implementation base of every measurement: a data source whose values
// are stored, one data set per data group and run number. It owns its data
// sets (the live ones and those deleted with undo possible), creates them
// with their storage, announces every addition, deletion and undeletion
// (queued while its events are deferred and raised in order on the flush),
// lists and finds them, keeps the recording data set and state the kinds
// drive, previews, pushes its preferred colour into its data sets, numbers
// snapshots and saves its data sets inside its element. It is also the
// container each of its data sets asks for identity, format, colour and
// recording state. GUI thread; no lock of its own (each data set locks its
// samples).
class ZDataMeasurement : public ZDataSource,
                         public IDataSetContainer,
                         public IDataSetRecordingOwner,
                         public ZData::IRepositoryMeasurement
{
public:
    // The data group of data sets made by CreateDataSet, and the one never saved.
    static constexpr int32_t CreatedDataGroup = 12;
    static constexpr int32_t UnsavedDataGroup = 0x600;
    // The data group of the runs.
    static constexpr int32_t RunDataGroup = 1;
    // Snapshot kinds of NextSnapshotNumber.
    static constexpr int32_t FFTSnapshot = 8;
    static constexpr int32_t ScopeSnapshot = 9;

    // Kinds of queued data-set events; kinds from FirstKindEvent on belong to
    // the measurement kinds.
    enum QueuedEventKind : int32_t
    {
        AddedEvent = 0,
        DeletedEvent = 1,
        UndeletedEvent = 2,
        FirstKindEvent = 3
    };
    // One data-set event waiting for the flush. A queued final deletion owns
    // the data set it announces, which goes with the record.
    struct QueuedEvent
    {
        int32_t kind = AddedEvent;
        std::unique_ptr<ZEventArgs> args;
        std::unique_ptr<ZDataSet> dataSet;
    };

    explicit ZDataMeasurement(const QUuid& euid);
    ~ZDataMeasurement() override;

    // ZDataSource
    int32_t GetDataGroup() const override { return m_dataGroup; }
    // Copies the format in without comparing and without an event.
    void SetNumberFormatter(const ZNumberFormatter& formatter) override;
    // Both also recolour the data sets' symbols.
    void SetUsePreferredColor(bool use) override;
    void SetPreferredColor(quint32 color) override;
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

    virtual ZData::IDataEdit* GetDataEdit(const QUuid& dataSetId);
    virtual ZData::IDataRead* GetDataRead(const QUuid& dataSetId);
    virtual ZData::IDataRead* GetLatestDataRead(int32_t dataGroup);
    virtual QUuid GetLatestDataSetID(int32_t dataGroup) const;
    virtual QUuid GetCurrentDataSetID() const;
    virtual ZData::IDataInfo* GetDataSetInfo(const QUuid& dataSetId);
    virtual ZData::IDataInfo* FindDataSetInfo(int32_t dataGroup, int32_t dataGroupNumber);
    virtual int32_t CountDataSets(int32_t flags) const;
    virtual ZDataAdapter* CreateDataSetAdapter(const QUuid& dataSetId);
    virtual int32_t GetMeasurementDataType() const { return 0; }
    virtual ZData::DataError GetValueRange(ZDataValue& minimum, ZDataValue& maximum) const;
    virtual int32_t GetValueType() const { return 0; }
    virtual bool IsHardwareReady() const { return false; }
    virtual double GetHardwareRate() const { return 0.0; }
    virtual int32_t GetDataSetValueType(const QUuid&) const { return 0; }
    virtual int32_t GetGroupValueType(int32_t) const { return 0; }
    virtual double GetResolution() const { return 0.0; }
    virtual bool GetHardwareFlag(const QUuid&) const { return false; }
    virtual bool IsSensorless() const { return false; }
    virtual double GetRunParameterValue(const QUuid&) const { return 0.0; }
    virtual void SetDataMeasNeverPreviews(bool never) { m_neverPreviews = never; }
    virtual void SetDataMeasExpectsFramedData(bool expects) { m_expectsFramedData = expects; }
    virtual void CreateDataSet(QUuid& dataSetId, const QString& name, int32_t dataGroupNumber,
                               int32_t independentVariableType);
    virtual bool GetPendingFlag() const { return m_pendingFlag; }
    virtual ZData::IDataMeasurement* GetIDataMeasurement() = 0;
    ZData::IDataControl* GetDataControl() override { return nullptr; }

    // Recording: the base keeps the recording state; the kinds make and feed
    // the data sets.
    int32_t BeginRecording(const QUuid& dataSetId, int32_t dataGroup, int32_t dataGroupNumber,
                           int32_t recordingState, double startTime, bool startSet, double stopValue,
                           bool collecting) override;
    void SetRecordingDataSet(const QUuid& dataSetId, int32_t recordingState) override;
    void SetRecordingState(double time, double value, int32_t recordingState, double stopValue) override;
    int32_t SetRecordingValue(int32_t index, const ZDataValue& value) override;
    void ClearRecordingState(double stopValue) override;
    void UpdateRecordingState(const QUuid& dataSetId, int32_t dataGroup, int32_t dataGroupNumber,
                              int32_t recordingState) override;
    void EndRecording() override;

    virtual ZData::IDataInfo* GetDeletedDataSetInfo(int32_t dataGroup, int32_t dataGroupNumber);
    ZDataSet* GetDeletedDataSet(const QUuid& dataSetId) const override;
    void DeleteDataSet(const QUuid& dataSetId, bool canUndelete, int32_t reason = 0) override;
    void UndeleteDataSet(const QUuid& dataSetId) override;
    ZDataSet* FindDataSet(int32_t dataGroup, int32_t dataGroupNumber) const override;
    ZDataSet* GetDataSet(const QUuid& dataSetId) const override;
    virtual ZDataSet* FindDataSetByName(const QString& name) const;
    void BeginPreview(const QUuid& dataSetId, ZData::IDataReplayControl* source) override;
    void EndPreview() override;
    virtual bool GetPreviewFlag() const { return false; }
    virtual void SetPreviewFlag(bool) {}
    virtual void RestoreDataSetSymbols(const QMap<QUuid, ZDataSymbol>& symbols);
    virtual void ApplyPreferredColor(quint32 color);
    // A data set made of the caller's two storages and added; its id (a new
    // one for a null id), or a null id when it could not be added.
    virtual QUuid CreateDataSetWithStorage(int32_t dataGroup, int32_t dataGroupNumber, const QUuid& dataSetId,
                                           const QString& name, int32_t independentVariableType,
                                           bool readOnly, std::unique_ptr<IDataStorage> independent,
                                           std::unique_ptr<IDataStorage> dependent, double zeroOffsetValue);
    // A snapshot: a new data set of the group and number holding a copy of
    // the samples first..first + count - 1 of the given data set (pairs only:
    // a column shorter than its times keeps what both hold); its id into id,
    // null on failure. The source's read error, or StorageBufferError when
    // the copy could not be stored.
    ZData::DataError CopyDataSetRange(const ZDataSet& source, uint32_t first, uint32_t count,
                                      int32_t dataGroup, int32_t dataGroupNumber, const QString& name,
                                      int32_t independentVariableType, bool readOnly, double zeroOffsetValue,
                                      QUuid& id);
    void DeferDataSetEvents() override { m_deferEvents = true; }
    void FlushDataSetEvents() override;
    // The two storages of a new data set: an interval storage for a time
    // column of fixed period, stored values otherwise. Either output may stay
    // empty when no storage can be made.
    virtual void CreateDataSetStorage(int32_t independentVariableType,
                                      std::unique_ptr<IDataStorage>& independent,
                                      std::unique_ptr<IDataStorage>& dependent, double samplePeriod,
                                      bool fixedPeriod);
    virtual void RaiseDataSetAdded(ZData::ZDataSetAddedEventArgs& args) = 0;
    virtual void RaiseDataSetDeleted(ZData::ZDataSetDeletedEventArgs& args) = 0;
    virtual void RaiseDataSetUndeleted(ZData::ZDataSetUndeletedEventArgs& args) = 0;
    virtual void RaiseDataSetsTrackRunsChanged(ZData::ZDataSetsTrackRunsChangedEventArgs& args) = 0;
    // Whether two queued records announce the same thing: kinds 0 to 2 of
    // one data-set id. Queued records of kinds 0 to 2 are compared by their
    // kind and id directly, so an override decides for the kinds' own only.
    virtual bool IsSameQueuedEvent(const QueuedEvent& a, const QueuedEvent& b) const;
    virtual void RaiseQueuedEvent(QueuedEvent& record);

    // Takes the data set in under its id and announces (or queues) it. A
    // null data set, one with a null id and one whose id is taken are
    // refused with a log line (false; the refused data set is destroyed).
    bool AddDataSet(std::unique_ptr<ZDataSet> dataSet);
    // Deletes for good every parked and every live data set, each announced
    // (or queued).
    void DeleteAllDataSets();
    // Run number -> id of the data sets of one group that the flags select;
    // later entries with the same number replace earlier ones.
    void GetDataSetIDMap(QMap<int32_t, QUuid>& map, int32_t dataGroup, int32_t flags) const;
    void GetGroupedDataSetIDs(QMap<int32_t, QMap<int32_t, QUuid>>& map, int32_t flags) const;
    // The ids the flags select, by data group and run number; data sets that
    // share a data group and run number are all listed.
    QList<QUuid> ListDataSetIDs(int32_t flags) const;
    void GetRunNumbers(QList<int32_t>& numbers, int32_t flags) const;
    bool HasAnyData() const;
    // 1, 2, 3 ... per data group and number for the scope (9) and FFT (8)
    // snapshots; 1 for any other kind, stored nowhere.
    int32_t NextSnapshotNumber(int32_t dataGroupCode, int32_t dataGroupNumber, int32_t snapshotKind);
    // Queues the record unless one that announces the same is queued. A final
    // deletion queued after an undoable one of the same data set makes that
    // record final and takes the data set along.
    void EnqueueDataSetEvent(int32_t kind, std::unique_ptr<ZEventArgs> args,
                             std::unique_ptr<ZDataSet> dataSet = nullptr);

    // IDataSetContainer
    ZDataToken GetContainerToken() const override { return GetDataToken(); }
    QUuid GetContainerEUID() const override { return GetEUID(); }
    double GetContainerRate() const override { return GetHardwareRate(); }
    bool GetContainerHardwareFlag(const QUuid& dataSetId) const override
    {
        return GetHardwareFlag(dataSetId);
    }
    bool GetContainerSensorless() const override { return IsSensorless(); }
    double GetContainerRunParameter(const QUuid& dataSetId) const override
    {
        return GetRunParameterValue(dataSetId);
    }
    ZNumberFormatter GetContainerNumberFormatter() const override { return GetNumberFormatter(); }
    int32_t GetContainerDataGroup() const override { return GetDataGroup(); }
    ZData::IDataMeasurement* GetContainerMeasurement() const override;
    void NotifyContainerDataChanged() override { SetDataChangedFlag(true); }
    bool IsContainerRecording() const override;
    bool GetContainerFlag() const override { return m_recordingFlag; }
    void NotifyContainerDataSetChanged() override { SetDataSetChangedFlag(true); }
    bool GetContainerUsePreferredColor() const override { return GetUsePreferredColor(); }
    quint32 GetContainerColor() const override
    {
        return GetUsePreferredColor() ? GetPreferredColor() : NoColor;
    }

    // IDataSetRecordingOwner
    void NotifyStorageFailure() override;
    void NotifyStopReached() override;
    bool IsStreaming() const override { return false; }

    // IRepositoryMeasurement: what the measurement base has no operation for.
    QList<QUuid> GetDeletedDataSetIDs() const override;
    bool IsTakingPart() const override { return m_recordingDataSet != nullptr; }
    bool HasReachedStop() const override { return m_reachedStop; }
    void ReplayTimeUpdated(ZData::ZDataReplayTimeUpdatedEventArgs&) override {}
    void NotifySamplingRateChanged(bool) override {}

    int32_t GetRecordingState() const { return m_recordingState; }
    ZDataSet* GetRecordingDataSet() const { return m_recordingDataSet; }
    bool IsPreviewActive() const { return m_previewActive; }
    QUuid GetPreviewDataSetID() const { return m_previewDataSetId; }
    bool AreDataSetEventsDeferred() const { return m_deferEvents; }
    int GetQueuedEventCount() const { return static_cast<int>(m_queuedEvents.size()); }
    bool GetDataMeasNeverPreviews() const { return m_neverPreviews; }
    bool GetDataMeasExpectsFramedData() const { return m_expectsFramedData; }

protected:
    // What the measurement kinds ask of the caches they make: the first
    // capacity and the tolerance of stored values.
    static constexpr uint32_t kCacheInitialCapacity = 100;
    static constexpr double kCacheTolerance = 1e-9;
    // The storage kind of a saved setting: only the two kinds the stores
    // know; anything else stores numbers.
    static int32_t StorableKind(qint32 kind);
    // The run number of a data set whose run is not numbered yet.
    static constexpr int32_t PendingRunNumber = -4;
    // A collection in which new samples flow into the recording data set.
    static bool SamplesFlow(int32_t state) { return state == 2 || state == 4; }

    void SetDataGroup(int32_t dataGroup) { m_dataGroup = dataGroup; }
    void SetRecordingFlag(bool flag) { m_recordingFlag = flag; }
    void SetRecordingDataSetPointer(ZDataSet* dataSet) { m_recordingDataSet = dataSet; }
    void SetRecordingStateValue(int32_t state) { m_recordingState = state; }
    void SetPendingFlag(bool flag) { m_pendingFlag = flag; }

private:
    using QueueKey = QPair<int32_t, QUuid>;
    using SnapshotMap = std::map<std::pair<int32_t, int32_t>, int32_t>;

    // Whether the flags select the data set (0x01 ordinary, 0x08 reserved,
    // 0x1000 leaving out the pending run).
    static bool Selects(const QUuid& id, const ZDataSet& dataSet, int32_t flags, bool pendingRunRule);
    // The data set's id as its queued records name it.
    static QUuid QueuedDataSetId(const QueuedEvent& record);
    // Announces the deletion now, or queues it; a final deletion destroys
    // the data set after its event.
    void AnnounceDeletion(const QUuid& dataSetId, std::unique_ptr<ZDataSet> dataSet, bool canUndelete);
    void RecolourDataSets(quint32 color, bool onlyDiffering);
    // Documents are written and read by ZMeasurementPersistence.
    friend class ZMeasurementPersistence;

    int32_t m_dataGroup = 0xFFF;
    std::map<QUuid, std::unique_ptr<ZDataSet>> m_dataSets;
    std::vector<std::unique_ptr<ZDataSet>> m_deletedDataSets;
    ZDataSet* m_recordingDataSet = nullptr;
    int32_t m_recordingState = 0;
    bool m_recordingFlag = false;
    bool m_neverPreviews = false;
    bool m_expectsFramedData = false;
    bool m_previewActive = false;
    QUuid m_previewDataSetId;
    ZData::IDataReplayControl* m_previewSource = nullptr;
    bool m_deferEvents = false;
    // The queue in order; the records of kinds 0 to 2 are also found by
    // kind and data-set id, so that every duplicate check is a look-up.
    std::list<QueuedEvent> m_queuedEvents;
    QHash<QueueKey, std::list<QueuedEvent>::iterator> m_queuedByKey;
    int m_queuedKindEvents = 0;
    bool m_pendingFlag = false;
    bool m_reachedStop = false;
    SnapshotMap m_nextScopeSnapshotMap;
    SnapshotMap m_nextFFTSnapshotMap;
};
