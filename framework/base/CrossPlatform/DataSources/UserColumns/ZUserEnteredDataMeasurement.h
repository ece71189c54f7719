#pragma once

#include "DataSources/Bases/ZDataMeasurementWithInterface.h"
#include "DataSources/UserColumns/IUserEnteredDataColumn.h"

#include <QUuid>
#include <vector>

namespace ZData {
class ZDataChangedEventArgs;
}

// The column whose values the user types in (data-source type 1001). Its
// data sets are made by the user or, while the column follows runs, one per
// run. Values are stored as numbers or as text (the storage type); in the
// automatic data type every edit is watched to tell whether the column holds
// numbers or text (the evaluated type, raised as UserDataTypeChanged), and
// the display format follows the decimals typed. Numbers saved in a language
// with another decimal separator are rewritten when the document says so.
// While data sets follow runs, the data sets the user adds are handed out
// under keys (added-data-set records), so that a data set replaced on
// deletion keeps the key the user holds. GUI thread; no lock of its own (the
// data-change handler runs inside the data set's event, with no lock held).
class ZUserEnteredDataMeasurement : public ZDataMeasurementWithInterface<ZData::IUserEnteredDataColumn>
{
public:
    static constexpr int32_t SourceType = 1001;
    static constexpr int32_t RunGroup = 1;
    static constexpr int32_t UserEnteredDataGroup = 2;
    static constexpr int TextStorage = -1;
    static constexpr int NumberStorage = 1;
    // A value type whose data sets number their rows with an index.
    static constexpr int IndexValueType = 2;

    // One data set the user added while data sets follow runs.
    struct AddedDataSetRecord
    {
        QUuid key;
        QUuid dataSetId;
        QString name;
        bool deleted = false;
    };

    // A column for loading: Load completes it.
    ZUserEnteredDataMeasurement();
    // A column storing text (-1) or numbers (1); any other storage type is
    // stored as text with the data type found out from the values.
    static std::unique_ptr<ZUserEnteredDataMeasurement>
    ForStorageType(const QUuid& euid, int storageType, int valueType, bool tracksRuns, bool persistent);
    // A column of the data type, storing text.
    static std::unique_ptr<ZUserEnteredDataMeasurement> ForDataType(const QUuid& euid, int dataType,
                                                                    int valueType, bool tracksRuns);
    ~ZUserEnteredDataMeasurement() override;

    // Registers the creator of this kind with the data-source factory:
    // settings {storage type, value type, flag, save flag} or {data type,
    // value type, flag}.
    static void Register();

    // ZDataSource and ZDataMeasurement
    int32_t GetDataSourceType() const override { return SourceType; }
    int32_t GetSourceClass() const override { return 1; }
    int32_t GetSourceState() const override;
    bool IsEditable() const override { return true; }
    int32_t GetDataGroup() const override;
    void ResetDisplayDefaults() override {}
    void SetNumberFormatter(const ZNumberFormatter& formatter) override;
    bool GetDataSetsTrackRuns() const override { return m_creationFollowsRuns; }
    bool GetDataSetCreationFollowsRuns() const override { return m_creationFollowsRuns; }
    bool GetDataSetDeletionFollowsRuns() const override { return m_deletionFollowsRuns; }
    bool GetNewDataSetCopiesPriorDataSet() const override { return m_copiesPrior; }
    bool CanSetCustomUnit() const override { return true; }
    bool CanSetGenericType() const override { return true; }
    bool CanSetUnit() const override { return true; }
    bool IsCalculated() const override { return false; }
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;
    ZData::IDataEdit* GetDataEdit(const QUuid& id) override;
    ZData::IDataRead* GetDataRead(const QUuid& id) override;
    ZData::IDataInfo* GetDataSetInfo(const QUuid& id) override;
    ZDataAdapter* CreateDataSetAdapter(const QUuid& id) override;
    ZDataSet* GetDeletedDataSet(const QUuid& id) const override;
    ZDataSet* GetDataSet(const QUuid& id) const override;
    int32_t GetMeasurementDataType() const override { return m_storageType; }
    int32_t GetValueType() const override { return m_valueType; }
    int32_t GetDataSetValueType(const QUuid&) const override { return 2; }
    int32_t GetGroupValueType(int32_t) const override { return 2; }
    int32_t BeginRecording(const QUuid& runId, int32_t dataGroup, int32_t runNumber, int32_t recordingState,
                           double startTime, bool startSet, double stopValue, bool collecting) override;
    void UpdateRecordingState(const QUuid& runId, int32_t dataGroup, int32_t runNumber,
                              int32_t recordingState) override;
    void ClearRecordingState(double stopValue) override;
    void DeleteDataSet(const QUuid& id, bool undoable, int32_t reason = 0) override;
    void UndeleteDataSet(const QUuid& id) override;
    void BeginPreview(const QUuid&, ZData::IDataReplayControl*) override {}
    void EndPreview() override {}

    // ZData::IDataSource
    bool IsSelectable() const override { return true; }
    double GetPrecision() const override { return m_dataType == NumberData ? 1e-8 : 0.0; }

    // ZData::IUserEnteredDataColumn
    void CreateRunDataSet(QUuid& id, const QString& name, uint32_t runNumber) override;
    ZData::IDataInfo* AddDataSet(QUuid& id, const QString& name) override;
    void DeleteUserDataSet(const QUuid& id, bool undoable) override;
    void UndeleteUserDataSet(const QUuid& id) override;
    void SetUserDataType(int dataType) override;
    int GetUserDataType() const override { return m_dataType; }
    void SetDataSetsTrackRuns(bool on) override;
    void SetDataSetCreationFollowsRuns(bool on) override { m_creationFollowsRuns = on; }
    void SetDataSetDeletionFollowsRuns(bool on) override { m_deletionFollowsRuns = on; }
    void SetNewDataSetCopiesPriorDataSet(bool on) override { m_copiesPrior = on; }

    // ZData::IUserEnteredDataMeasurement: the repository's steps after a
    // document's sources are loaded.
    void FinishLoading() override;
    void CreateRunsFor(const QList<QUuid>& sensorRunIds) override;

    bool GetAutoDetectNumberFormat() const { return m_autoDetectNumberFormat; }
    int GetNextDataSetNumber() const { return m_nextDataSetNumber; }
    const std::vector<AddedDataSetRecord>& GetAddedDataSets() const { return m_addedDataSets; }
    // The known text entry: its data set (null for none) and index.
    QUuid GetTextEntryDataSet() const { return m_textEntryDataSet; }
    int GetTextEntryIndex() const { return m_textEntryIndex; }

private:
    static constexpr int NumberData = ZData::IUserEnteredDataColumn::NumberData;
    static constexpr int TextData = ZData::IUserEnteredDataColumn::TextData;
    static constexpr int AutomaticData = ZData::IUserEnteredDataColumn::AutomaticData;

    ZUserEnteredDataMeasurement(const QUuid& euid, int storageType, int valueType, int dataType);

    // The id behind a key the column handed out; the id itself otherwise.
    QUuid Resolve(const QUuid& id) const;
    AddedDataSetRecord* FindRecordByDataSet(const QUuid& dataSetId);
    ZDataSet* CreateUserDataSet(int32_t dataGroup, int32_t runNumber, const QString& name,
                                const QUuid& copyFrom, QUuid& id);
    ZDataSet* CreateAddedDataSet(int32_t dataGroup, int32_t runNumber, const QString& name,
                                 const QUuid& copyFrom, QUuid& id);
    void RemoveUserDataSet(const QUuid& id, bool undoable, int32_t reason);
    // Registers a run for the data set unless the run-parameter store knows
    // its id or its number already.
    void RegisterRunFor(const ZDataSet& dataSet) const;
    static QList<int32_t> SensorRunNumbers();

    void Watch(ZDataSet& dataSet, bool on);
    void WatchAll(bool on);
    void OnDataSetDataChanged(ZDataSet& dataSet, ZData::ZDataChangedEventArgs& args);
    // Looks for a text entry in every data set with values but one, in id
    // order; true when found (and then known).
    bool FindTextEntryInDataSets(const QUuid& except, bool& readValues);
    // The text entry's data set went away: looks for another and tells the
    // change of the evaluated type.
    void ForgetTextEntryIn(const QUuid& dataSetId);
    // Answers whether the change was told to anyone.
    bool RaiseTypeChanged(int oldType, int newType);
    // GetSourceState; knownToHoldData spares asking every data set for values.
    int32_t EvaluateSourceState(bool knownToHoldData) const;
    // The fixed decimals of the display format become decimals, with the
    // format event when asked.
    void SetFormatDecimals(int decimals, bool raise);
    int CountDecimalsOfAll(bool& holdsText) const;
    // Whether the value is one of the three data types.
    static bool IsDataType(int type);

    // Saving and loading are done by ZUserColumnPersistence.
    friend class ZUserColumnPersistence;

    int m_nextDataSetNumber = 1;
    int m_valueType = IndexValueType;
    int m_storageType = TextStorage;
    int m_dataType = 0;
    QUuid m_textEntryDataSet;
    int m_textEntryIndex = -1;
    bool m_autoDetectNumberFormat = true;
    int m_lastEvaluatedType = 0;
    bool m_creationFollowsRuns = false;
    bool m_deletionFollowsRuns = false;
    bool m_copiesPrior = false;
    std::vector<AddedDataSetRecord> m_addedDataSets;
    // Set while every data set goes at once (load, destruction): no
    // replacements, no re-evaluation.
    bool m_removingAll = false;
};
