/*
 * Keeps a column of typed data sets and decides whether it holds numbers or text. The data sets
 * are made, deleted and restored here, either numbered by the column itself or tied to experiment
 * runs; in the second case callers may hold a key, which Resolve turns into the id of the data set
 * now standing for it. While the type is automatic, changes to watched data sets come to
 * OnDataSetDataChanged, which maintains the position of one known text entry, the last evaluated
 * type and the displayed decimals. Code that already has a real id calls the base class's lookups,
 * past that translation.
 */
#include "DataSources/UserColumns/ZUserEnteredDataMeasurement.h"

#include "DataSources/Access/ZDataSetAdapter.h"
#include "DataSources/UserColumns/ZUserColumnPersistence.h"
#include "DataSources/UserColumns/ZUserDataTextScan.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Repository/ZDataSourceKinds.h"
#include "DataStore/Repository/ZDataSourceTexts.h"
#include "DataStore/Repository/ZRepositorySourceList.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Storage/ZDataStorageFactory.h"
#include "Foundation/Process/ZExperimentUIDManager.h"

#include <QDebug>
#include <algorithm>

namespace {

constexpr int32_t kReplacementReasonUser = 1;
constexpr int32_t kReplacementReasonRun = 2;

int DataTypeForStorage(int storageType)
{
    if (storageType == ZUserEnteredDataMeasurement::NumberStorage)
        return ZData::IUserEnteredDataColumn::NumberData;
    if (storageType == ZUserEnteredDataMeasurement::TextStorage)
        return ZData::IUserEnteredDataColumn::TextData;
    return ZData::IUserEnteredDataColumn::AutomaticData;
}

bool RunBringsValues(ZData::DataChangeType kind)
{
    return kind == ZData::DataChangeType::Appended || kind == ZData::DataChangeType::Inserted ||
           kind == ZData::DataChangeType::Modified;
}

bool RunMayTakeText(ZData::DataChangeType kind)
{
    return kind == ZData::DataChangeType::Modified || kind == ZData::DataChangeType::Deleted;
}

} // namespace

bool ZUserEnteredDataMeasurement::IsDataType(int type)
{
    // Relies on the three types having consecutive values, with NumberData lowest and
    // AutomaticData highest.
    return type >= NumberData && type <= AutomaticData;
}

// ---- construction ----

ZUserEnteredDataMeasurement::ZUserEnteredDataMeasurement()
    : ZUserEnteredDataMeasurement(QUuid(), TextStorage, IndexValueType, 0)
{
}

// Starts with zero fixed decimals, which OnDataSetDataChanged raises when it meets a fraction.
// StoreNumberFormatter is used because this class's SetNumberFormatter would switch the detection
// of decimals off.
ZUserEnteredDataMeasurement::ZUserEnteredDataMeasurement(const QUuid& euid, int storageType, int valueType,
                                                         int dataType)
    : ZDataMeasurementWithInterface(euid), m_valueType(valueType), m_storageType(storageType),
      m_dataType(dataType)
{
    SetDataGroup(UserEnteredDataGroup);
    ZNumberFormatter format = GetNumberFormatter();
    format.SetOutputFormatMode(ZNumberFormatter::FixedDecimals);
    format.SetFixedDecimals(0);
    StoreNumberFormatter(format);
}

std::unique_ptr<ZUserEnteredDataMeasurement>
ZUserEnteredDataMeasurement::ForStorageType(const QUuid& euid, int storageType, int valueType,
                                            bool tracksRuns, bool persistent)
{
    std::unique_ptr<ZUserEnteredDataMeasurement> column(
        new ZUserEnteredDataMeasurement(euid, storageType, valueType, DataTypeForStorage(storageType)));
    column->SetPersistent(persistent);
    if (tracksRuns)
        column->SetDataSetsTrackRuns(true);
    return column;
}

// The storage is text whatever the data type, NumberData included, so CreateUserDataSet gives
// these columns string caches and numbers stay as they were typed. An unknown type becomes
// automatic.
std::unique_ptr<ZUserEnteredDataMeasurement>
ZUserEnteredDataMeasurement::ForDataType(const QUuid& euid, int dataType, int valueType, bool tracksRuns)
{
    if (!IsDataType(dataType))
        dataType = AutomaticData;
    std::unique_ptr<ZUserEnteredDataMeasurement> column(
        new ZUserEnteredDataMeasurement(euid, TextStorage, valueType, dataType));
    if (tracksRuns)
        column->SetDataSetsTrackRuns(true);
    return column;
}

// The flag goes up first: from then on change notices return at once and DeleteDataSet goes
// straight to the base class, so no replacement is made and no text entry searched for while the
// data sets go. The handlers come off before the destruction is announced.
ZUserEnteredDataMeasurement::~ZUserEnteredDataMeasurement()
{
    m_removingAll = true;
    if (m_dataType == AutomaticData)
        WatchAll(false);
    AnnounceDestruction();
}

// Three shapes of arguments are told apart. Loading takes a bare column that Load fills; four or
// more settings are read as storage type, value type, tracking of runs and persistence; fewer as
// data type, value type and tracking. An empty list thus gives an automatic column with index
// values that does not track runs.
void ZUserEnteredDataMeasurement::Register()
{
    ZDataSourceFactory::Register(SourceType, [](const ZDataSourceFactory::Args& args) {
        std::unique_ptr<ZUserEnteredDataMeasurement> column;
        const QVariantList& settings = args.settings;
        if (args.forLoading)
            column.reset(new ZUserEnteredDataMeasurement());
        else if (settings.size() >= 4)
            column = ForStorageType(args.euid, settings.value(0).toInt(), settings.value(1).toInt(),
                                    settings.value(2).toBool(), settings.value(3).toBool());
        else
            column = ForDataType(args.euid, settings.value(0, AutomaticData).toInt(),
                                 settings.value(1, IndexValueType).toInt(), settings.value(2).toBool());
        return std::unique_ptr<ZData::IDataSource>(std::move(column));
    });
}

// ---- the source ----

int32_t ZUserEnteredDataMeasurement::GetSourceState() const
{
    return EvaluateSourceState(false);
}

// A fixed type answers for itself. An automatic column is text as long as a text entry is known,
// numbers once it holds data, and otherwise keeps the type last evaluated. Passing true for
// knownToHoldData skips HasAnyData, so it must rest on data seen just now.
int32_t ZUserEnteredDataMeasurement::EvaluateSourceState(bool knownToHoldData) const
{
    if (m_dataType == NumberData || m_dataType == TextData)
        return m_dataType;
    if (m_dataType != AutomaticData)
        return m_lastEvaluatedType;
    if (!m_textEntryDataSet.isNull())
        return TextData;
    return knownToHoldData || HasAnyData() ? NumberData : m_lastEvaluatedType;
}

int32_t ZUserEnteredDataMeasurement::GetDataGroup() const
{
    return m_creationFollowsRuns ? RunGroup : UserEnteredDataGroup;
}

// A format set from outside ends the detection: from then on OnDataSetDataChanged leaves the
// decimals alone. Internal updates therefore go through StoreNumberFormatter.
void ZUserEnteredDataMeasurement::SetNumberFormatter(const ZNumberFormatter& formatter)
{
    m_autoDetectNumberFormat = false;
    ZDataSource::SetNumberFormatter(formatter);
}

// ---- id resolution ----

QUuid ZUserEnteredDataMeasurement::Resolve(const QUuid& id) const
{
    // Deleted records are passed over because a key can occur twice, once for the removed data set
    // and once for the copy that replaced it, and the copy must be found. An id that is no live
    // key comes back unchanged, so the getters below take real data set ids as well.
    for (const AddedDataSetRecord& record : m_addedDataSets) {
        if (!record.deleted && record.key == id)
            return record.dataSetId;
    }
    return id;
}

ZUserEnteredDataMeasurement::AddedDataSetRecord*
ZUserEnteredDataMeasurement::FindRecordByDataSet(const QUuid& dataSetId)
{
    for (AddedDataSetRecord& record : m_addedDataSets) {
        if (record.dataSetId == dataSetId)
            return &record;
    }
    return nullptr;
}

ZData::IDataEdit* ZUserEnteredDataMeasurement::GetDataEdit(const QUuid& id)
{
    return GetDataSet(id);
}

ZData::IDataRead* ZUserEnteredDataMeasurement::GetDataRead(const QUuid& id)
{
    return ZDataMeasurement::GetDataRead(Resolve(id));
}

ZData::IDataInfo* ZUserEnteredDataMeasurement::GetDataSetInfo(const QUuid& id)
{
    return ZDataMeasurement::GetDataSetInfo(Resolve(id));
}

ZDataAdapter* ZUserEnteredDataMeasurement::CreateDataSetAdapter(const QUuid& id)
{
    return ZDataMeasurement::CreateDataSetAdapter(Resolve(id));
}

ZDataSet* ZUserEnteredDataMeasurement::GetDeletedDataSet(const QUuid& id) const
{
    return ZDataMeasurement::GetDeletedDataSet(Resolve(id));
}

ZDataSet* ZUserEnteredDataMeasurement::GetDataSet(const QUuid& id) const
{
    return ZDataMeasurement::GetDataSet(Resolve(id));
}

// ---- making data sets ----

void ZUserEnteredDataMeasurement::RegisterRunFor(const ZDataSet& dataSet) const
{
    ZDataParameterManager* parameters = ZDataParameterManager::Instance();
    ZDataRepository* repository = ZDataRepository::Instance();
    if (!parameters || !repository)
        return;
    const QUuid id = dataSet.GetDataSetID();
    const uint32_t number = dataSet.GetDataGroupNumber();
    // The data set's id serves as the run's id. A known id or a number already taken leaves the
    // runs untouched.
    if (parameters->HasParameterSet(id) || parameters->RunNumberExists(number))
        return;
    QString name = ZDataSourceTexts::GetText(ZDataSourceTexts::UserEnteredRunName);
    name.replace(QStringLiteral("%1"), QString::number(number));
    repository->NextRunName(id, int(number), name);
}

// Makes the data set under a real id, which comes back through id: the one passed in, else that of
// the run with this number, else a new one. A null return means that no data set was added, yet id
// may be filled, which is why CreateRunDataSet resets it.
ZDataSet* ZUserEnteredDataMeasurement::CreateUserDataSet(int32_t dataGroup, int32_t runNumber,
                                                         const QString& name, const QUuid& copyFrom,
                                                         QUuid& id)
{
    QString shownName = name;
    if (!shownName.isEmpty())
        shownName.replace(QStringLiteral("%1"), QString::number(runNumber));
    bool registerRun = false;
    // With runs 1 to 3 known, a request for number 2 takes the id of run 2, and a request for 4
    // gets a fresh id and registers the run below. If the caller passes an id, no run is
    // registered.
    if (m_creationFollowsRuns) {
        if (id.isNull()) {
            ZDataParameterManager* parameters = ZDataParameterManager::Instance();
            if (parameters && runNumber >= 0 && parameters->RunNumberExists(uint32_t(runNumber)))
                id = parameters->GetParameterSetId(uint32_t(runNumber));
            else
                registerRun = true;
        }
    }
    if (id.isNull())
        id = ZExperimentUIDManager::Instance().CreateUID();
    if (ZDataMeasurement::GetDataSet(id)) {
        qWarning() << "ZUserEnteredDataMeasurement: a data set" << id << "exists already in" << GetEUID();
        return nullptr;
    }

    ZDataRepository* repository = ZDataRepository::Instance();
    std::unique_ptr<IDataStorage> independent;
    if (m_valueType == IndexValueType)
        independent = repository ? repository->CreateIndexCache() : ZDataStorageFactory::CreateIndexCache();
    else
        independent = ZDataStorageFactory::CreateDataCache(
            ZDataStorageFactory::NumericKind, kCacheInitialCapacity, kCacheTolerance, false, false);
    const int kind =
        m_storageType == NumberStorage ? ZDataStorageFactory::NumericKind : ZDataStorageFactory::StringKind;
    std::unique_ptr<IDataStorage> dependent =
        ZDataStorageFactory::CreateDataCache(kind, kCacheInitialCapacity, kCacheTolerance, false, false);
    if (!independent || !dependent) {
        qWarning() << "ZUserEnteredDataMeasurement: no storage for a new data set of" << GetEUID();
        return nullptr;
    }
    auto created =
        std::make_unique<ZDataSet>(id, uint32_t(std::max(runNumber, 0)), dataGroup, false, m_valueType,
                                   std::move(independent), std::move(dependent), this);
    ZDataSet* dataSet = created.get();
    if (!m_creationFollowsRuns)
        dataSet->SetName(shownName);
    if (registerRun && repository)
        repository->NextRunName(id, runNumber, shownName);
    // Ownership moves to the base class here, and the raw pointer taken above is used further only
    // if the add succeeds. The watch is set before the copy, so changes announced while copying
    // are evaluated.
    if (!ZDataMeasurement::AddDataSet(std::move(created)))
        return nullptr;
    if (m_dataType == AutomaticData)
        Watch(*dataSet, true);
    if (!copyFrom.isNull()) {
        if (ZDataSet* source = ZDataMeasurement::GetDataSet(copyFrom))
            dataSet->CopyFrom(*source, id, false, false, false);
    }
    return dataSet;
}

// On return id holds a new key, not the id of the data set. The record ties the two together, so a
// later replacement can take over the key and callers keep using it. An id passed in is still used
// for the data set itself.
ZDataSet* ZUserEnteredDataMeasurement::CreateAddedDataSet(int32_t dataGroup, int32_t runNumber,
                                                          const QString& name, const QUuid& copyFrom,
                                                          QUuid& id)
{
    ZDataSet* dataSet = CreateUserDataSet(dataGroup, runNumber, name, copyFrom, id);
    if (!dataSet)
        return nullptr;
    AddedDataSetRecord record;
    record.key = ZExperimentUIDManager::Instance().CreateUID();
    record.dataSetId = dataSet->GetDataSetID();
    record.name = dataSet->GetName();
    m_addedDataSets.push_back(record);
    id = record.key;
    return dataSet;
}

ZData::IDataInfo* ZUserEnteredDataMeasurement::AddDataSet(QUuid& id, const QString& name)
{
    id = QUuid();
    if (m_creationFollowsRuns) {
        const QUuid monitoring =
            ZDataRepository::Instance() ? ZDataRepository::Instance()->GetMonitoringRunId() : QUuid();
        // With run data sets 1, 2 and 4, the new one gets number 5 and, if copying is on, starts
        // as a copy of 4. With none, highest stays 0 and the number is 1. The monitoring run is
        // left out, so it neither raises the number nor serves as the source.
        int highest = 0;
        QUuid prior;
        for (const QUuid& dataSetId : ListDataSetIDs(ZData::IDataMeasurement::OrdinaryDataSets)) {
            ZDataSet* dataSet = ZDataMeasurement::GetDataSet(dataSetId);
            if (!dataSet || dataSet->GetDataGroup() != RunGroup || dataSetId == monitoring)
                continue;
            if (int(dataSet->GetDataGroupNumber()) >= highest) {
                highest = int(dataSet->GetDataGroupNumber());
                prior = dataSetId;
            }
        }
        return CreateAddedDataSet(GetDataGroup(), highest + 1, name, m_copiesPrior ? prior : QUuid(), id);
    }
    // The number is used up only on success, so a failed attempt leaves no gap.
    ZDataSet* dataSet = CreateUserDataSet(GetDataGroup(), m_nextDataSetNumber, name, QUuid(), id);
    if (dataSet)
        ++m_nextDataSetNumber;
    return dataSet;
}

// Leaves id null if nothing was made. Outside the run group the caller receives the data set's
// real id, in the run group a key from CreateAddedDataSet. A number that already has a data set in
// the group is skipped.
void ZUserEnteredDataMeasurement::CreateRunDataSet(QUuid& id, const QString& name, uint32_t runNumber)
{
    id = QUuid();
    const int32_t group = GetDataGroup();
    if (group != RunGroup) {
        if (GetDataSetsTrackRuns() || (CountDataSets(ZData::IDataMeasurement::AllDataSets) > 0 &&
                                       FindDataSet(group, int32_t(runNumber))))
            return;
        id = ZExperimentUIDManager::Instance().CreateUID();
        if (!CreateUserDataSet(group, int32_t(runNumber), name, QUuid(), id))
            id = QUuid();
        return;
    }
    if (!m_creationFollowsRuns || FindDataSet(RunGroup, int32_t(runNumber)))
        return;
    if (!CreateAddedDataSet(RunGroup, int32_t(runNumber), name, QUuid(), id))
        id = QUuid();
}

// ---- recording ----

int32_t ZUserEnteredDataMeasurement::BeginRecording(const QUuid& runId, int32_t dataGroup, int32_t runNumber,
                                                    int32_t recordingState, double startTime, bool startSet,
                                                    double stopValue, bool collecting)
{
    if (!m_creationFollowsRuns)
        return 0;
    const int32_t result = ZDataMeasurement::BeginRecording(runId, dataGroup, runNumber, recordingState,
                                                            startTime, startSet, stopValue, collecting);
    ZDataSet* recording = ZDataMeasurement::GetDataSet(runId);
    if (!recording) {
        // A data set the user filled under this run number keeps its values:
        // the run's data set starts as its copy and it is parked, not destroyed.
        ZDataSet* found = FindDataSet(dataGroup, runNumber);
        const QUuid foundId = found ? found->GetDataSetID() : QUuid();
        QUuid copyFrom = foundId;
        if (copyFrom.isNull() && m_copiesPrior) {
            if (auto* latest = dynamic_cast<ZDataSet*>(GetLatestDataRead(dataGroup)))
                copyFrom = latest->GetDataSetID();
        }
        QUuid id = runId;
        // The copy is made before the old data set is removed, because CreateUserDataSet looks its
        // source up among the live data sets. The user reason keeps RemoveUserDataSet from putting
        // a further copy in its place.
        recording = CreateUserDataSet(dataGroup, runNumber, QString(), copyFrom, id);
        if (recording && !foundId.isNull())
            RemoveUserDataSet(foundId, true, kReplacementReasonUser);
    }
    SetRecordingDataSetPointer(recording);
    return result;
}

void ZUserEnteredDataMeasurement::UpdateRecordingState(const QUuid& runId, int32_t dataGroup,
                                                       int32_t runNumber, int32_t recordingState)
{
    // Goes through BeginRecording so that a run whose data set is missing gets one here too; the
    // start is passed as not set.
    BeginRecording(runId, dataGroup, runNumber, recordingState, 0.0, false, 0.0, true);
}

void ZUserEnteredDataMeasurement::ClearRecordingState(double stopValue)
{
    ZDataMeasurement::ClearRecordingState(stopValue);
    SetRecordingDataSetPointer(nullptr);
}

// ---- deleting and undeleting ----

void ZUserEnteredDataMeasurement::DeleteDataSet(const QUuid& id, bool undoable, int32_t reason)
{
    if (m_removingAll) {
        ZDataMeasurement::DeleteDataSet(id, undoable, reason);
        return;
    }
    RemoveUserDataSet(id, undoable, reason);
}

// Takes a real data set id. The order matters: the handler comes off, the copy that may replace
// the data set is made while the original is still live, then the base class deletes the original,
// and the text entry is looked for again last, since that search leaves no data set out by id.
void ZUserEnteredDataMeasurement::RemoveUserDataSet(const QUuid& id, bool undoable, int32_t reason)
{
    ZDataSet* dataSet = ZDataMeasurement::GetDataSet(id);
    // Only the newest number is given back: with 4 next, deleting 3 makes 3 next again, while
    // deleting 2 leaves a gap.
    if (dataSet && int(dataSet->GetDataGroupNumber()) == m_nextDataSetNumber - 1)
        --m_nextDataSetNumber;
    ZDataSet* watched = nullptr;
    if (m_dataType == AutomaticData && dataSet) {
        Watch(*dataSet, false);
        watched = dataSet;
    }
    if (m_deletionFollowsRuns) {
        auto found = std::find_if(m_addedDataSets.begin(), m_addedDataSets.end(),
                                  [&id](const AddedDataSetRecord& record) { return record.dataSetId == id; });
        if (found != m_addedDataSets.end()) {
            found->deleted = true;
            // A copy of the record, since erasing it or adding the replacement's can move the
            // list's elements.
            const AddedDataSetRecord record = *found;
            if (!undoable)
                m_addedDataSets.erase(found);
            // watched is set for automatic columns alone, so only they get a replacement. It
            // starts as a copy, keeps the symbol, group and number, and takes over the old key, so
            // holders of that key now reach the copy.
            if (watched && reason != kReplacementReasonUser && reason != kReplacementReasonRun) {
                QUuid replacementId = ZExperimentUIDManager::Instance().CreateUID();
                ZDataSet* replacement =
                    CreateUserDataSet(watched->GetDataGroup(), int32_t(watched->GetDataGroupNumber()),
                                      record.name, id, replacementId);
                if (replacement) {
                    if (ZDataSymbol* symbol = watched->GetSymbol())
                        replacement->SetSymbol(*symbol);
                    m_addedDataSets.push_back({record.key, replacementId, replacement->GetName(), false});
                }
            }
        }
    }
    ZDataMeasurement::DeleteDataSet(id, undoable, reason);
    ForgetTextEntryIn(id);
}

void ZUserEnteredDataMeasurement::DeleteUserDataSet(const QUuid& id, bool undoable)
{
    QUuid target;
    // While deletion follows runs, id must be a key, and one without a fitting record does
    // nothing. Live records are tried first; a deleted one is accepted only when the removal is
    // final, which lets a parked data set be dropped for good.
    if (m_deletionFollowsRuns) {
        for (const AddedDataSetRecord& record : m_addedDataSets) {
            if (record.key == id && !record.deleted) {
                target = record.dataSetId;
                break;
            }
        }
        if (target.isNull() && !undoable) {
            for (const AddedDataSetRecord& record : m_addedDataSets) {
                if (record.key == id && record.deleted) {
                    target = record.dataSetId;
                    break;
                }
            }
        }
    } else {
        // A key handed out while creation followed runs still names its data set.
        target = Resolve(id);
    }
    if (!target.isNull())
        RemoveUserDataSet(target, undoable, kReplacementReasonUser);
}

void ZUserEnteredDataMeasurement::UndeleteUserDataSet(const QUuid& id)
{
    AddedDataSetRecord* record = nullptr;
    // Searched from the newest record back, so if a key has several deleted records the latest is
    // restored first. An id without a deleted record is taken as a data set id.
    for (auto it = m_addedDataSets.rbegin(); it != m_addedDataSets.rend(); ++it) {
        if (it->deleted && it->key == id) {
            record = &*it;
            break;
        }
    }
    const QUuid dataSetId = record ? record->dataSetId : id;
    ZDataSet* parked = ZDataMeasurement::GetDeletedDataSet(dataSetId);
    if (!parked)
        return;
    // Mirrors the step back in RemoveUserDataSet: with 3 next after deleting 3, restoring it makes
    // 4 next.
    if (int(parked->GetDataGroupNumber()) == m_nextDataSetNumber)
        ++m_nextDataSetNumber;
    ZDataMeasurement::UndeleteDataSet(dataSetId);
    if (record)
        record->deleted = false;
    ZDataSet* restored = ZDataMeasurement::GetDataSet(dataSetId);
    if (restored && m_dataType == AutomaticData) {
        Watch(*restored, true);
        const int old = m_lastEvaluatedType;
        // A text entry known elsewhere already makes the column text, so the restored data set is
        // scanned only without one.
        if (m_textEntryDataSet.isNull()) {
            ZUserDataTextScan scan(*restored);
            const int entry = scan.FindTextEntry();
            if (entry != ZUserDataTextScan::NoEntry) {
                m_textEntryDataSet = dataSetId;
                m_textEntryIndex = entry;
            }
        }
        m_lastEvaluatedType = GetSourceState();
        RaiseTypeChanged(old, m_lastEvaluatedType);
    }
}

// Takes the data set's own id and finds the key from its record. Live replacements under that key
// are removed first, or the key would name two live data sets and Resolve would answer whichever
// comes first.
void ZUserEnteredDataMeasurement::UndeleteDataSet(const QUuid& id)
{
    AddedDataSetRecord* record = FindRecordByDataSet(id);
    if (!record) {
        UndeleteUserDataSet(id);
        return;
    }
    // Copied out, because erasing records below can make the record pointer unusable.
    const QUuid key = record->key;
    // Replacements made when the data set was deleted go for good.
    QList<QUuid> replacements;
    for (auto it = m_addedDataSets.begin(); it != m_addedDataSets.end();) {
        if (it->key == key && !it->deleted && it->dataSetId != id) {
            replacements.append(it->dataSetId);
            it = m_addedDataSets.erase(it);
        } else {
            ++it;
        }
    }
    for (const QUuid& replacement : replacements) {
        if (ZDataSet* dataSet = ZDataMeasurement::GetDataSet(replacement))
            Watch(*dataSet, false);
        ZDataMeasurement::DeleteDataSet(replacement, false);
        ForgetTextEntryIn(replacement);
    }
    UndeleteUserDataSet(key);
}

// ---- settings ----

void ZUserEnteredDataMeasurement::SetUserDataType(int dataType)
{
    // Handlers are needed only while the type is automatic, so leaving that type takes them off
    // and entering it puts them on. Zero and unknown types change nothing.
    if (dataType == 0 || dataType == m_dataType || !IsDataType(dataType))
        return;
    if (m_dataType == AutomaticData)
        WatchAll(false);
    else if (dataType == AutomaticData)
        WatchAll(true);
    m_dataType = dataType;
}

QList<int32_t> ZUserEnteredDataMeasurement::SensorRunNumbers()
{
    QList<int32_t> numbers;
    ZDataRepository* repository = ZDataRepository::Instance();
    if (!repository)
        return numbers;
    // A run counts if a sensor that is not deleted holds data in it, and its number is listed once
    // however many sensors recorded it.
    for (const auto& source : repository->GetSources()) {
        if (!source || !ZDataSourceKinds::IsSensor(*source) || ZDataSourceKinds::IsDeleted(*source))
            continue;
        for (ZDataSet* dataSet : ZDataSourceKinds::DataSetsOf(source.get())) {
            if (dataSet->GetDataGroup() == RunGroup && dataSet->HasData() &&
                !numbers.contains(int32_t(dataSet->GetDataGroupNumber())))
                numbers.append(int32_t(dataSet->GetDataGroupNumber()));
        }
    }
    return numbers;
}

void ZUserEnteredDataMeasurement::SetDataSetsTrackRuns(bool on)
{
    if (GetDataSetsTrackRuns() == on)
        return;
    // Set before data sets are made, because CreateUserDataSet reads the creation switch. Turning
    // tracking off leaves data sets and keys as they are.
    m_creationFollowsRuns = m_deletionFollowsRuns = m_copiesPrior = on;
    SetDataGroup(on ? RunGroup : UserEnteredDataGroup);
    if (on) {
        ZDataParameterManager* parameters = ZDataParameterManager::Instance();
        ZDataRepository* repository = ZDataRepository::Instance();
        const QUuid monitoring = repository ? repository->GetMonitoringRunId() : QUuid();
        const QList<int32_t> sensorRuns = SensorRunNumbers();
        const QList<QUuid> existing = ListDataSetIDs(ZData::IDataMeasurement::OrdinaryDataSets);
        QUuid copyFrom = existing.isEmpty() ? QUuid() : existing.first();
        const QVector<uint32_t> runs = parameters ? parameters->GetRunNumbers() : QVector<uint32_t>();
        // An empty column gets an empty data set per run, with a key where no sensor has data.
        // Otherwise missing runs copy the last run passed that had its own data set, or the first
        // existing data set until one is met: with runs 1, 2 and 3 in that order and a data set
        // for run 2 alone, runs 1 and 3 both copy it.
        for (uint32_t number : runs) {
            QUuid runId = parameters->GetParameterSetId(number);
            if (runId.isNull() || runId == monitoring)
                continue;
            if (existing.isEmpty()) {
                if (sensorRuns.contains(int32_t(number)))
                    CreateUserDataSet(RunGroup, int32_t(number), QString(), QUuid(), runId);
                else
                    CreateAddedDataSet(RunGroup, int32_t(number), QString(), QUuid(), runId);
            } else if (ZDataMeasurement::GetDataSet(runId)) {
                copyFrom = runId;
            } else {
                QVariant name;
                parameters->GetParameterValue(name, runId, ZData::RunParameterIds::RunName);
                CreateUserDataSet(RunGroup, int32_t(number), name.toString(), copyFrom, runId);
            }
        }
    }
    ZData::ZDataSetsTrackRunsChangedEventArgs args(on);
    RaiseDataSetsTrackRunsChanged(args);
}

// ---- watching the typed values ----

void ZUserEnteredDataMeasurement::Watch(ZDataSet& dataSet, bool on)
{
    // Removing first keeps the handler from being attached twice, whatever the state before.
    auto handler = MakeDelegate(this, &ZUserEnteredDataMeasurement::OnDataSetDataChanged);
    dataSet.DataSetChanged.RemoveHandler(handler);
    if (on)
        dataSet.DataSetChanged.AddHandler(handler);
}

void ZUserEnteredDataMeasurement::WatchAll(bool on)
{
    for (const QUuid& id : ListDataSetIDs(ZData::IDataMeasurement::AllDataSets)) {
        if (ZDataSet* dataSet = ZDataMeasurement::GetDataSet(id))
            Watch(*dataSet, on);
    }
}

// True means that the event was raised to at least one handler. OnDataSetDataChanged relies on
// this: afterwards it no longer builds on what the notice showed, since a handler may have changed
// the column.
bool ZUserEnteredDataMeasurement::RaiseTypeChanged(int oldType, int newType)
{
    if (oldType == newType || UserDataTypeChanged.GetHandlerCount() == 0)
        return false;
    ZData::ZUserEnteredDataTypeChangedEventArgs args(oldType, newType);
    UserDataTypeChanged.Raise(*this, args);
    return true;
}

bool ZUserEnteredDataMeasurement::FindTextEntryInDataSets(const QUuid& except, bool& readValues)
{
    QList<QUuid> ids = ListDataSetIDs(ZData::IDataMeasurement::AllDataSets);
    // Sorted so that the data set chosen depends on the ids and not on the order of the list.
    // readValues only ever turns true here, so what the caller had found before is kept.
    std::sort(ids.begin(), ids.end());
    for (const QUuid& id : ids) {
        ZDataSet* dataSet = ZDataMeasurement::GetDataSet(id);
        if (id == except || !dataSet || !dataSet->HasData())
            continue;
        ZUserDataTextScan scan(*dataSet);
        const int entry = scan.FindTextEntry();
        readValues = readValues || scan.HasReadValues();
        if (entry != ZUserDataTextScan::NoEntry) {
            m_textEntryDataSet = id;
            m_textEntryIndex = entry;
            return true;
        }
    }
    return false;
}

void ZUserEnteredDataMeasurement::ForgetTextEntryIn(const QUuid& dataSetId)
{
    if (m_removingAll || m_dataType != AutomaticData || m_textEntryDataSet != dataSetId)
        return;
    const int old = m_lastEvaluatedType;
    // The old position is cleared before the search, otherwise a search without result would leave
    // the column text. GetSourceState then reads what the search left behind.
    m_textEntryDataSet = QUuid();
    m_textEntryIndex = -1;
    bool readValues = false;
    FindTextEntryInDataSets(QUuid(), readValues);
    m_lastEvaluatedType = GetSourceState();
    RaiseTypeChanged(old, m_lastEvaluatedType);
}

void ZUserEnteredDataMeasurement::SetFormatDecimals(int decimals, bool raise)
{
    const ZNumberFormatter old = GetNumberFormatter();
    ZNumberFormatter updated = old;
    updated.SetFixedDecimals(decimals);
    StoreNumberFormatter(updated);
    if (raise) {
        ZData::ZNumberFormatterChangedEventArgs args(old, updated);
        RaiseNumberFormatterChanged(args);
    }
}

int ZUserEnteredDataMeasurement::CountDecimalsOfAll(bool& holdsText) const
{
    int decimals = 0;
    holdsText = false;
    for (const QUuid& id : ListDataSetIDs(ZData::IDataMeasurement::AllDataSets)) {
        ZDataSet* dataSet = ZDataMeasurement::GetDataSet(id);
        if (!dataSet || !dataSet->HasData())
            continue;
        ZUserDataTextScan scan(*dataSet);
        if (scan.FindTextEntry() != ZUserDataTextScan::NoEntry) {
            // One text entry ends the count, and the 0 returned then says nothing about decimals;
            // the caller checks holdsText and keeps its format.
            holdsText = true;
            return 0;
        }
        decimals = std::max(decimals, scan.GetDecimalsSeen());
    }
    return decimals;
}

// Only one text entry is remembered, and while it stands, new values are not scanned for another.
// If values before it are deleted, its index moves too: with the entry at 7, deleting 2 to 4 takes
// off 3 and leaves 4. The evaluated type is stored at the very end, after the handlers have run.
void ZUserEnteredDataMeasurement::OnDataSetDataChanged(ZDataSet& dataSet, ZData::ZDataChangedEventArgs& args)
{
    if (m_dataType != AutomaticData || m_removingAll)
        return;
    const ZData::DataChangeType kind = args.GetChangeType();
    const uint32_t first = args.GetFirstIndex() == UINT32_MAX ? 0 : args.GetFirstIndex();
    const uint32_t last = args.GetLastIndex();
    const QUuid id = dataSet.GetDataSetID();
    const int old = m_lastEvaluatedType;
    int decimalsSeen = 0;
    bool skipFormat = false;
    // While no handler ran, what this notice showed stands: a data set seen
    // holding samples spares asking every data set of the column again.
    bool holdsData = false;
    bool raised = false;

    // 1. New values: a text entry among them makes the column text.
    if (RunBringsValues(kind) && m_textEntryDataSet.isNull()) {
        ZUserDataTextScan scan(dataSet);
        const int entry = scan.FindTextEntry(first, last);
        decimalsSeen = scan.GetDecimalsSeen();
        if (entry != ZUserDataTextScan::NoEntry) {
            // Set before the event, so a handler asking GetSourceState already gets TextData.
            m_textEntryDataSet = id;
            m_textEntryIndex = entry;
            raised = RaiseTypeChanged(old, TextData);
            skipFormat = true;
        } else if (scan.HasSeenSamples() || dataSet.HasData()) {
            holdsData = true;
            raised = RaiseTypeChanged(old, NumberData);
        }
    } else if (RunMayTakeText(kind) && m_textEntryDataSet == id && m_textEntryIndex >= 0 &&
               uint32_t(m_textEntryIndex) >= first && uint32_t(m_textEntryIndex) <= last) {
        // 2. The known text entry may be gone.
        bool found = false;
        bool readValues = false;
        ZUserDataTextScan scan(dataSet);
        // A modified range can still hold text, so it is searched first: if the entry was at 3,
        // values 3 to 5 were retyped and only 5 is text now, the entry moves to 5.
        if (kind == ZData::DataChangeType::Modified) {
            const int entry = scan.FindTextEntry(first, last);
            if (entry != ZUserDataTextScan::NoEntry) {
                m_textEntryIndex = entry;
                found = true;
            }
        }
        if (!found) {
            int entry = first > 0 ? scan.FindTextEntry(0, first - 1) : ZUserDataTextScan::NoEntry;
            if (entry == ZUserDataTextScan::NoEntry) {
                const uint32_t after = kind == ZData::DataChangeType::Deleted ? first : last + 1;
                if (after != 0)
                    entry = scan.FindTextEntry(after, UINT32_MAX);
            }
            if (entry != ZUserDataTextScan::NoEntry) {
                m_textEntryIndex = entry;
                found = true;
            }
        }
        readValues = scan.HasReadValues();
        if (!found && !FindTextEntryInDataSets(id, readValues)) {
            m_textEntryDataSet = QUuid();
            m_textEntryIndex = -1;
            // The change to numbers is announced only if these searches read a value; a column
            // left without values announces nothing.
            if (readValues)
                raised = RaiseTypeChanged(TextData, NumberData);
        }
    } else if (kind == ZData::DataChangeType::Deleted && m_textEntryDataSet == id && m_textEntryIndex >= 0 &&
               uint32_t(m_textEntryIndex) > last && last != UINT32_MAX) {
        // Values before the text entry went: it moved up.
        m_textEntryIndex -= int(last - first + 1);
    }

    // 3. The display format follows the decimals typed.
    int32_t state = EvaluateSourceState(holdsData && !raised);
    // With 2 decimals shown, typing 1.234 raises them to 3 at once. Appending 1.5 changes nothing,
    // as older values may still need 2. Replacing a value by 1.5 calls for a count over all data
    // sets, since the replaced value may have been the only one with 2.
    if (m_autoDetectNumberFormat && !skipFormat && state == NumberData) {
        const int current = GetNumberFormatter().GetFixedDecimals();
        int decimals = current;
        if (decimalsSeen > current) {
            decimals = decimalsSeen;
        } else if (decimalsSeen < current && kind != ZData::DataChangeType::Appended &&
                   kind != ZData::DataChangeType::Inserted) {
            // Values were replaced or removed: the most decimals may be fewer now.
            bool holdsText = false;
            const int all = CountDecimalsOfAll(holdsText);
            if (!holdsText)
                decimals = all;
        }
        if (decimals != current) {
            SetFormatDecimals(decimals, true);
            // Handlers of the format change may have altered the column, so the state is asked
            // afresh.
            state = GetSourceState();
        }
    }
    m_lastEvaluatedType = state;
}

// ---- persistence ----

void ZUserEnteredDataMeasurement::Save(QDomElement& element)
{
    ZUserColumnPersistence(*this).Save(element);
}

void ZUserEnteredDataMeasurement::Load(const QDomElement& element)
{
    ZUserColumnPersistence(*this).Load(element);
}

void ZUserEnteredDataMeasurement::FinishLoading()
{
    ZUserColumnPersistence(*this).FinishLoading();
}

// Gives a key to data sets that have none, as CreateAddedDataSet does for new ones. Data sets of
// the given sensor runs stay without a key, matching SetDataSetsTrackRuns, and those with a record
// are skipped, so a second call adds nothing.
void ZUserEnteredDataMeasurement::CreateRunsFor(const QList<QUuid>& sensorRunIds)
{
    if (!GetDataSetCreationFollowsRuns())
        return;
    for (const QUuid& id : ListDataSetIDs(ZData::IDataMeasurement::OrdinaryDataSets)) {
        ZDataSet* dataSet = ZDataMeasurement::GetDataSet(id);
        if (!dataSet || sensorRunIds.contains(id) || FindRecordByDataSet(id))
            continue;
        m_addedDataSets.push_back(
            {ZExperimentUIDManager::Instance().CreateUID(), id, dataSet->GetName(), false});
    }
}
