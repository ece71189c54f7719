/*
 * Keeps a measurement's data sets, owned in m_dataSets while live and in m_deletedDataSets while a
 * deletion can still be undone. Creation, deletion and undeletion first change these containers
 * and then announce the change, either at once or, while m_deferEvents is set, through a queue
 * that FlushDataSetEvents drains in order. Listings and counts share one selection rule, and
 * look-ups by run walk the live data sets. Recording and preview share m_recordingDataSet, a
 * pointer that owns nothing and must be cleared when its data set leaves the live ones.
 */
#include "DataSources/Bases/ZDataMeasurement.h"

#include "DataSources/Access/ZDataSetAdapter.h"
#include "DataSources/Bases/ZMeasurementPersistence.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/Storage/ZDataStorageFactory.h"
#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Process/ZDataSymbol.h"
#include "Foundation/Process/ZExperimentUIDManager.h"
#include "HardwareInterfaces/IFrameMode.h"
#include "HardwareInterfaces/IZuzer.h"

#include <QDebug>
#include <algorithm>
#include <cfloat>
#include <tuple>

using ZData::DataError;

namespace {

// The data sets in the order they are listed and saved: data group, run
// number, then id.
bool ListedBefore(const ZDataSet* a, const ZDataSet* b)
{
    // The run number compares as a signed value, so one stored from -1 sorts before run 1 instead
    // of after every other run. The id settles ties, which gives two data sets of the same run a
    // fixed order.
    return std::make_tuple(a->GetDataGroup(), int32_t(a->GetDataGroupNumber()), a->GetDataSetID()) <
           std::make_tuple(b->GetDataGroup(), int32_t(b->GetDataGroupNumber()), b->GetDataSetID());
}

} // namespace

// Reduces a kind to one of the two that can be stored: StringKind stays, and whatever else comes
// in becomes NumericKind, unknown values included.
int32_t ZDataMeasurement::StorableKind(qint32 kind)
{
    return kind == ZDataStorageFactory::StringKind ? kind : ZDataStorageFactory::NumericKind;
}

ZDataMeasurement::ZDataMeasurement(const QUuid& euid)
{
    SetEUID(euid);
    // Values show two fixed decimals until another formatter is stored.
    ZNumberFormatter formatter;
    formatter.SetFixedDecimals(2);
    StoreNumberFormatter(formatter);
}

// The kinds delete and announce their data sets before this runs; what is
// left (a kind that did not) goes without events, and so does every record
// still queued, its data set included.
ZDataMeasurement::~ZDataMeasurement()
{
    // The pointer into m_dataSets goes first, and the keys go before the queue because their
    // values are positions in it. The data sets were made with this object as their container, so
    // they are destroyed here, while its members still exist.
    m_recordingDataSet = nullptr;
    m_queuedByKey.clear();
    m_queuedEvents.clear();
    m_dataSets.clear();
    m_deletedDataSets.clear();
}

// ---- overrides of the source base ---------------------------------------------------

void ZDataMeasurement::SetNumberFormatter(const ZNumberFormatter& formatter)
{
    StoreNumberFormatter(formatter);
}

void ZDataMeasurement::SetUsePreferredColor(bool use)
{
    // Setting the same value again must not touch the data sets: a repeated false would otherwise
    // wipe the colours they were given since.
    if (use == GetUsePreferredColor())
        return;
    ZDataSource::SetUsePreferredColor(use);
    // Switching off does not bring back earlier colours; every data set gets NoColor.
    // RestoreDataSetSymbols is the way back to individual symbols.
    RecolourDataSets(use ? GetPreferredColor() : NoColor, false);
}

void ZDataMeasurement::SetPreferredColor(quint32 color)
{
    // The colour is stored even while it is not in use, so a later SetUsePreferredColor(true)
    // applies it.
    ZDataSource::SetPreferredColor(color);
    if (GetUsePreferredColor())
        RecolourDataSets(color, true);
}

void ZDataMeasurement::RecolourDataSets(quint32 color, bool onlyDiffering)
{
    for (auto& entry : m_dataSets) {
        // Works on a copy of the symbol and sets it back whole, so that only the colour changes.
        // With onlyDiffering, data sets that already have the colour get no SetSymbol call.
        ZDataSymbol symbol = *entry.second->GetSymbol();
        if (onlyDiffering && symbol.GetColor() == color)
            continue;
        symbol.SetColor(color);
        entry.second->SetSymbol(symbol);
    }
}

void ZDataMeasurement::ApplyPreferredColor(quint32 color)
{
    // Calls the base setter, not the override of this class, which would first paint every data
    // set in the old preferred colour. With the flag already on, SetPreferredColor then recolours
    // those that differ.
    ZDataSource::SetUsePreferredColor(true);
    SetPreferredColor(color);
}

void ZDataMeasurement::RestoreDataSetSymbols(const QMap<QUuid, ZDataSymbol>& symbols)
{
    // The base setter is used here because the override would set NoColor on every data set, also
    // on those the map does not name. These keep their present symbol, and ids without a live data
    // set are skipped.
    ZDataSource::SetUsePreferredColor(false);
    for (auto it = symbols.cbegin(); it != symbols.cend(); ++it) {
        if (ZDataSet* dataSet = GetDataSet(it.key()))
            dataSet->SetSymbol(it.value());
    }
}

// ---- look-ups -------------------------------------------------------------------------

ZDataSet* ZDataMeasurement::GetDataSet(const QUuid& dataSetId) const
{
    // AddDataSet refuses null ids, so a null id can have no match. Data sets parked for undo are
    // not found here either; GetDeletedDataSet looks those up.
    if (dataSetId.isNull())
        return nullptr;
    auto it = m_dataSets.find(dataSetId);
    return it == m_dataSets.end() ? nullptr : it->second.get();
}

// Gives no edit access: the result is null even for the id of a live data set, so callers must
// check it.
ZData::IDataEdit* ZDataMeasurement::GetDataEdit(const QUuid&)
{
    return nullptr;
}

ZData::IDataRead* ZDataMeasurement::GetDataRead(const QUuid& dataSetId)
{
    return GetDataSet(dataSetId);
}

ZData::IDataRead* ZDataMeasurement::GetLatestDataRead(int32_t dataGroup)
{
    return GetDataSet(GetLatestDataSetID(dataGroup));
}

QUuid ZDataMeasurement::GetLatestDataSetID(int32_t dataGroup) const
{
    // Latest means the highest run number, not the last one added: the map is sorted by run, so
    // with runs 1, 5 and 2 the id of run 5 is returned. Only OrdinaryDataSets is passed, which
    // leaves out the reserved data set but not a pending run. A group without data sets gives the
    // null id.
    QMap<int32_t, QUuid> map;
    GetDataSetIDMap(map, dataGroup, ZData::IDataMeasurement::OrdinaryDataSets);
    return map.isEmpty() ? QUuid() : map.last();
}

QUuid ZDataMeasurement::GetCurrentDataSetID() const
{
    return GetLatestDataSetID(GetDataGroup());
}

ZData::IDataInfo* ZDataMeasurement::GetDataSetInfo(const QUuid& dataSetId)
{
    return GetDataSet(dataSetId);
}

ZDataSet* ZDataMeasurement::FindDataSet(int32_t dataGroup, int32_t dataGroupNumber) const
{
    // Run numbers are not unique within a group. When two data sets share one, the first in the
    // order of m_dataSets is returned, which need not be the one added first.
    for (const auto& entry : m_dataSets) {
        if (entry.second->GetDataGroup() == dataGroup &&
            int32_t(entry.second->GetDataGroupNumber()) == dataGroupNumber)
            return entry.second.get();
    }
    return nullptr;
}

ZData::IDataInfo* ZDataMeasurement::FindDataSetInfo(int32_t dataGroup, int32_t dataGroupNumber)
{
    return FindDataSet(dataGroup, dataGroupNumber);
}

ZDataSet* ZDataMeasurement::FindDataSetByName(const QString& name) const
{
    for (const auto& entry : m_dataSets) {
        if (entry.second->GetName() == name)
            return entry.second.get();
    }
    return nullptr;
}

ZData::IDataInfo* ZDataMeasurement::GetDeletedDataSetInfo(int32_t dataGroup, int32_t dataGroupNumber)
{
    // Walks from the back, where DeleteDataSet parks, so of several deleted data sets with the
    // same run the most recently deleted one is found.
    for (auto it = m_deletedDataSets.rbegin(); it != m_deletedDataSets.rend(); ++it) {
        if ((*it)->GetDataGroup() == dataGroup && int32_t((*it)->GetDataGroupNumber()) == dataGroupNumber)
            return it->get();
    }
    return nullptr;
}

ZDataSet* ZDataMeasurement::GetDeletedDataSet(const QUuid& dataSetId) const
{
    // The same id can be parked more than once, when a new data set took it after a deletion and
    // was deleted too. The newest is returned, the same one that UndeleteDataSet would bring back.
    for (auto it = m_deletedDataSets.rbegin(); it != m_deletedDataSets.rend(); ++it) {
        if ((*it)->GetDataSetID() == dataSetId)
            return it->get();
    }
    return nullptr;
}

QList<QUuid> ZDataMeasurement::GetDeletedDataSetIDs() const
{
    QList<QUuid> ids;
    for (const auto& dataSet : m_deletedDataSets)
        ids.append(dataSet->GetDataSetID());
    return ids;
}

ZDataAdapter* ZDataMeasurement::CreateDataSetAdapter(const QUuid& dataSetId)
{
    ZDataSet* dataSet = GetDataSet(dataSetId);
    // The adapter is a new object that is not kept here, and it refers to the live data set. An
    // unknown id gives null.
    return dataSet ? new ZDataSetAdapter(dataSet) : nullptr;
}

DataError ZDataMeasurement::GetValueRange(ZDataValue& minimum, ZDataValue& maximum) const
{
    // There is no range to report at this level. Both outputs are cleared so that a caller does
    // not go on with values from an earlier call.
    minimum.Clear();
    maximum.Clear();
    return DataError::UndefinedResult;
}

// ---- listing and counting -----------------------------------------------------------------

bool ZDataMeasurement::Selects(const QUuid& id, const ZDataSet& dataSet, int32_t flags, bool pendingRunRule)
{
    // The reserved data set depends on its own flag alone, whatever its group or run, so this test
    // must come before the one for ordinary data sets.
    if (id == ZData::ReservedDataSetID)
        return (flags & ZData::IDataMeasurement::ReservedDataSet) != 0;
    if (!(flags & ZData::IDataMeasurement::OrdinaryDataSets))
        return false;
    // A pending run is left out only if the caller applies the rule and the flag is set too. A
    // data set with PendingRunNumber in a group other than RunDataGroup stays selected.
    return !(pendingRunRule && (flags & ZData::IDataMeasurement::LeavesOutPendingRun) &&
             dataSet.GetDataGroup() == RunDataGroup &&
             int32_t(dataSet.GetDataGroupNumber()) == PendingRunNumber);
}

void ZDataMeasurement::GetDataSetIDMap(QMap<int32_t, QUuid>& map, int32_t dataGroup, int32_t flags) const
{
    // Starts from an empty map. The run number is the key, so of two data sets that share a run
    // only the one visited last remains; use ListDataSetIDs where each data set counts.
    map.clear();
    for (const auto& entry : m_dataSets) {
        if (entry.second->GetDataGroup() == dataGroup && Selects(entry.first, *entry.second, flags, true))
            map.insert(int32_t(entry.second->GetDataGroupNumber()), entry.first);
    }
}

void ZDataMeasurement::GetGroupedDataSetIDs(QMap<int32_t, QMap<int32_t, QUuid>>& map, int32_t flags) const
{
    map.clear();
    for (const auto& entry : m_dataSets) {
        // The pending-run rule is off here, so LeavesOutPendingRun has no effect on this listing,
        // unlike in GetDataSetIDMap. Data sets that share both group and run again leave one
        // entry.
        if (Selects(entry.first, *entry.second, flags, false))
            map[entry.second->GetDataGroup()].insert(int32_t(entry.second->GetDataGroupNumber()),
                                                     entry.first);
    }
}

QList<QUuid> ZDataMeasurement::ListDataSetIDs(int32_t flags) const
{
    // Spells AllDataSets out as the two flags that Selects tests, so that ordinary and reserved
    // data sets are both listed.
    if (flags == ZData::IDataMeasurement::AllDataSets)
        flags = ZData::IDataMeasurement::OrdinaryDataSets | ZData::IDataMeasurement::ReservedDataSet;
    std::vector<const ZDataSet*> selected;
    for (const auto& entry : m_dataSets) {
        if (Selects(entry.first, *entry.second, flags, false))
            selected.push_back(entry.second.get());
    }
    // Sorting makes the list independent of how m_dataSets is ordered, and since no run number
    // serves as a key, data sets that share a run are all listed.
    std::sort(selected.begin(), selected.end(), ListedBefore);
    QList<QUuid> ids;
    for (const ZDataSet* dataSet : selected)
        ids.append(dataSet->GetDataSetID());
    return ids;
}

int32_t ZDataMeasurement::CountDataSets(int32_t flags) const
{
    // Takes the size directly, which counts the reserved data set and any pending run as well.
    if (flags == ZData::IDataMeasurement::AllDataSets)
        return static_cast<int32_t>(m_dataSets.size());
    int32_t count = 0;
    for (const auto& entry : m_dataSets)
        count += Selects(entry.first, *entry.second, flags, false) ? 1 : 0;
    return count;
}

void ZDataMeasurement::GetRunNumbers(QList<int32_t>& numbers, int32_t flags) const
{
    // The list is not cleared: numbers already in it stay and are not repeated, so the runs of
    // several measurements can be gathered into one list. The numbers come in the order of
    // m_dataSets, not sorted.
    for (const auto& entry : m_dataSets) {
        if (entry.second->GetDataGroup() != RunDataGroup || !Selects(entry.first, *entry.second, flags, true))
            continue;
        const int32_t number = int32_t(entry.second->GetDataGroupNumber());
        if (!numbers.contains(number))
            numbers.append(number);
    }
}

bool ZDataMeasurement::HasAnyData() const
{
    return std::any_of(m_dataSets.begin(), m_dataSets.end(),
                       [](const auto& entry) { return entry.second->GetDataCount() > 0; });
}

int32_t ZDataMeasurement::NextSnapshotNumber(int32_t dataGroupCode, int32_t dataGroupNumber,
                                             int32_t snapshotKind)
{
    // Scope and FFT snapshots count separately. Any other kind gets 1 each time, and nothing is
    // remembered for it.
    SnapshotMap* map = snapshotKind == ScopeSnapshot ? &m_nextScopeSnapshotMap
                       : snapshotKind == FFTSnapshot ? &m_nextFFTSnapshotMap
                                                     : nullptr;
    if (!map)
        return 1;
    // The first request for a group and run stores 1 and returns it, the next ones return 2, 3 and
    // so on. Deleting a data set does not lower the counter.
    auto [it, inserted] = map->emplace(std::make_pair(dataGroupCode, dataGroupNumber), 1);
    if (!inserted)
        ++it->second;
    return it->second;
}

// ---- making data sets -----------------------------------------------------------------------

void ZDataMeasurement::CreateDataSetStorage(int32_t independentVariableType,
                                            std::unique_ptr<IDataStorage>& independent,
                                            std::unique_ptr<IDataStorage>& dependent, double samplePeriod,
                                            bool fixedPeriod)
{
    // Each link of this chain may be missing. Without a repository, hardware or trigger state the
    // capacity is computed as for unframed sampling.
    ZDataRepository* repository = ZDataRepository::Instance();
    Zuzer::IZuzer* hardware = repository ? repository->GetHardwareManager() : nullptr;
    Zuzer::IFrameMode* frameMode = hardware ? hardware->GetTriggerState() : nullptr;
    const bool framed = frameMode && frameMode->IsBurst();
    const uint32_t capacity = repository
                                  ? repository->InitialSampleCapacity(samplePeriod, framed)
                                  : ZDataStorageFactory::InitialSampleCapacity(samplePeriod, framed, 0);
    // Text columns store text; every other kind stores real values.
    const int kind = GetMeasurementDataType() == ZDataStorageFactory::StringKind
                         ? ZDataStorageFactory::StringKind
                         : ZDataStorageFactory::NumericKind;
    // Only the dependent column can hold text; the independent one is numeric or an interval
    // cache.
    dependent = ZDataStorageFactory::CreateDataCache(kind, capacity, kCacheTolerance, false, false);
    independent.reset();
    // Times at a fixed period need only the period. Every other independent variable, and a period
    // for which the factory returns no interval cache, falls through to a numeric cache. Either
    // column can still end up null, so callers check both.
    if (independentVariableType == ZDataSet::TimeVariable && fixedPeriod)
        independent = ZDataStorageFactory::CreateIntervalCache(samplePeriod);
    if (!independent)
        independent = ZDataStorageFactory::CreateDataCache(ZDataStorageFactory::NumericKind, capacity,
                                                           kCacheTolerance, false, false);
}

void ZDataMeasurement::CreateDataSet(QUuid& dataSetId, const QString& name, int32_t dataGroupNumber,
                                     int32_t independentVariableType)
{
    std::unique_ptr<IDataStorage> independent;
    std::unique_ptr<IDataStorage> dependent;
    // With no fixed period the independent column is an ordinary cache, so its values can be
    // spaced freely.
    CreateDataSetStorage(independentVariableType, independent, dependent, 0.0, false);
    if (!independent || !dependent) {
        qWarning() << "ZDataMeasurement::CreateDataSet: no storage for a new data set of" << GetEUID();
        return;
    }
    // The id works both ways: a caller that passes a null id gets the new one back, and a given id
    // is kept. If there is no storage, the method has already returned and the id is unchanged.
    if (dataSetId.isNull())
        dataSetId = ZExperimentUIDManager::Instance().CreateUID();
    auto dataSet = std::make_unique<ZDataSet>(dataSetId, uint32_t(dataGroupNumber), CreatedDataGroup, false,
                                              independentVariableType, std::move(independent),
                                              std::move(dependent), this);
    // Every %1 in the name becomes the run number, so "Run %1" with run 3 shows as "Run 3". The
    // name is set before the data set is added, so handlers of the added event already see it.
    QString shownName = name;
    shownName.replace(QStringLiteral("%1"), QString::number(dataGroupNumber));
    dataSet->SetName(shownName);
    AddDataSet(std::move(dataSet));
}

QUuid ZDataMeasurement::CreateDataSetWithStorage(int32_t dataGroup, int32_t dataGroupNumber,
                                                 const QUuid& dataSetId, const QString& name,
                                                 int32_t independentVariableType, bool readOnly,
                                                 std::unique_ptr<IDataStorage> independent,
                                                 std::unique_ptr<IDataStorage> dependent,
                                                 double zeroOffsetValue)
{
    // Takes ownership of both columns in any case: when one is missing, the other is destroyed on
    // return and the null id reports the failure.
    if (!independent || !dependent)
        return QUuid();
    const QUuid id = dataSetId.isNull() ? ZExperimentUIDManager::Instance().CreateUID() : dataSetId;
    auto dataSet = std::make_unique<ZDataSet>(id, uint32_t(dataGroupNumber), dataGroup, readOnly,
                                              independentVariableType, std::move(independent),
                                              std::move(dependent), this);
    dataSet->SetName(name);
    dataSet->SetZeroOffsetValue(zeroOffsetValue);
    // A refused data set, such as one whose id is already live, is destroyed together with its
    // columns, and the caller gets the null id.
    return AddDataSet(std::move(dataSet)) ? id : QUuid();
}

ZData::DataError ZDataMeasurement::CopyDataSetRange(const ZDataSet& source, uint32_t first, uint32_t count,
                                                    int32_t dataGroup, int32_t dataGroupNumber,
                                                    const QString& name, int32_t independentVariableType,
                                                    bool readOnly, double zeroOffsetValue, QUuid& id)
{
    // Cleared first, so that every early return leaves a null id.
    id = QUuid();
    QVector<ZDataValue> times;
    QVector<ZDataValue> values;
    // Each read gets its own count because the call may change it.
    uint32_t timeCount = count;
    uint32_t valueCount = count;
    ZData::DataError error = source.GetIndependentAtIndices(first, timeCount, times);
    if (error == ZData::DataError::NoError)
        error = source.GetDataAtIndices(first, valueCount, values);
    if (error != ZData::DataError::NoError)
        return error;
    // Keeps the columns equally long: if 10 times but only 9 values were read, 9 pairs are copied
    // and the last time is dropped.
    const int pairs = std::min(times.size(), values.size());
    times.resize(pairs);
    values.resize(pairs);
    // The copy gets caches of its own, so it shares no storage with the source and outlives its
    // deletion.
    auto independent = std::make_unique<ZDataCache>();
    auto dependent = std::make_unique<ZDataCache>();
    if (independent->AppendValues(times) != ZData::DataError::NoError ||
        dependent->AppendValues(values) != ZData::DataError::NoError)
        return ZData::DataError::StorageBufferError;
    id = CreateDataSetWithStorage(dataGroup, dataGroupNumber, QUuid(), name, independentVariableType,
                                  readOnly, std::move(independent), std::move(dependent), zeroOffsetValue);
    // The only sign that the data set could not be created or added is the null id, which is
    // turned into an error here.
    return id.isNull() ? ZData::DataError::StorageBufferError : ZData::DataError::NoError;
}

bool ZDataMeasurement::AddDataSet(std::unique_ptr<ZDataSet> dataSet)
{
    if (!dataSet)
        return false;
    const QUuid id = dataSet->GetDataSetID();
    if (id.isNull()) {
        qWarning() << "ZDataMeasurement: refusing a data set without an id in" << GetEUID();
        return false;
    }
    if (m_dataSets.count(id)) {
        qWarning() << "ZDataMeasurement: refusing a second data set with the id" << id << "in" << GetEUID();
        return false;
    }
    // The plain pointer is taken before ownership moves into the map, because the event arguments
    // need it afterwards.
    ZDataSet* added = dataSet.get();
    // The data set is live before its event goes out, so a handler can already find it by id.
    m_dataSets.emplace(id, std::move(dataSet));
    auto args = std::make_unique<ZData::ZDataSetAddedEventArgs>(id, added->GetDataGroup(),
                                                                int32_t(added->GetDataGroupNumber()), added);
    if (m_deferEvents)
        EnqueueDataSetEvent(AddedEvent, std::move(args));
    else
        RaiseDataSetAdded(*args);
    return true;
}

// ---- deleting and undeleting ----------------------------------------------------------------

void ZDataMeasurement::AnnounceDeletion(const QUuid& dataSetId, std::unique_ptr<ZDataSet> dataSet,
                                        bool canUndelete)
{
    // For a final deletion the data set is passed in. For an undoable one dataSet is null and the
    // object is found among the parked ones, so the caller must park it before calling.
    ZDataSet* announced = dataSet ? dataSet.get() : GetDeletedDataSet(dataSetId);
    auto args = std::make_unique<ZData::ZDataSetDeletedEventArgs>(dataSetId, announced, canUndelete);
    if (m_deferEvents) {
        // The queued record takes the data set along, which keeps the pointer in the arguments
        // valid until the flush has raised the event.
        EnqueueDataSetEvent(DeletedEvent, std::move(args), std::move(dataSet));
        return;
    }
    RaiseDataSetDeleted(*args);
    // A final deletion: dataSet goes here, after its event.
}

void ZDataMeasurement::DeleteDataSet(const QUuid& dataSetId, bool canUndelete, int32_t)
{
    auto it = dataSetId.isNull() ? m_dataSets.end() : m_dataSets.find(dataSetId);
    if (it != m_dataSets.end()) {
        std::unique_ptr<ZDataSet> dataSet = std::move(it->second);
        // The entry is erased before the deletion is announced, so handlers no longer find the
        // data set by id, though the event still gives them the object.
        m_dataSets.erase(it);
        // m_recordingDataSet owns nothing and would dangle after a final deletion. This also
        // covers a running preview, since EndPreview checks the pointer before it ends the replay.
        if (m_recordingDataSet == dataSet.get())
            m_recordingDataSet = nullptr;
        if (canUndelete) {
            m_deletedDataSets.push_back(std::move(dataSet));
            AnnounceDeletion(dataSetId, nullptr, true);
        } else {
            AnnounceDeletion(dataSetId, std::move(dataSet), false);
        }
        return;
    }
    // An undoable deletion of an id that is not live changes nothing and raises no event.
    if (canUndelete)
        return;
    // The final deletion of a data set parked for undo.
    for (auto parked = m_deletedDataSets.end(); parked != m_deletedDataSets.begin();) {
        // Walks backwards from the end, so the iterator steps down before it is used, and the data
        // set parked last is deleted first. Only one is deleted per call.
        --parked;
        if ((*parked)->GetDataSetID() != dataSetId)
            continue;
        std::unique_ptr<ZDataSet> dataSet = std::move(*parked);
        m_deletedDataSets.erase(parked);
        AnnounceDeletion(dataSetId, std::move(dataSet), false);
        return;
    }
}

void ZDataMeasurement::UndeleteDataSet(const QUuid& dataSetId)
{
    // An undoable deletion still in the queue is cancelled instead of being followed by a second
    // event: deleting and undeleting within one deferral leaves neither event. A final deletion in
    // the queue is not cancelled, and neither is one whose id has gone to another live data set.
    auto queued = m_queuedByKey.find(QueueKey(DeletedEvent, dataSetId));
    if (queued != m_queuedByKey.end()) {
        auto* args = static_cast<ZData::ZDataSetDeletedEventArgs*>(queued.value()->args.get());
        if (args->GetCanUndelete() && !m_dataSets.count(dataSetId)) {
            // The deletion was never announced: the data set simply returns.
            m_queuedEvents.erase(queued.value());
            // The key goes after the record, because its value is the position by which the record
            // is erased. A key left behind would point to a record that no longer exists.
            m_queuedByKey.erase(queued);
            for (auto parked = m_deletedDataSets.end(); parked != m_deletedDataSets.begin();) {
                --parked;
                if ((*parked)->GetDataSetID() != dataSetId)
                    continue;
                m_dataSets.emplace(dataSetId, std::move(*parked));
                m_deletedDataSets.erase(parked);
                break;
            }
            return;
        }
    }
    for (auto parked = m_deletedDataSets.end(); parked != m_deletedDataSets.begin();) {
        --parked;
        if ((*parked)->GetDataSetID() != dataSetId)
            continue;
        // Checked before the move: emplace does not replace an existing entry, so the parked data
        // set could be lost.
        if (m_dataSets.count(dataSetId)) {
            // Another data set took the id meanwhile: this one stays parked.
            qWarning() << "ZDataMeasurement: cannot undelete" << dataSetId << "of" << GetEUID()
                       << ": a data set with that id is live";
            return;
        }
        ZDataSet* dataSet = parked->get();
        m_dataSets.emplace(dataSetId, std::move(*parked));
        m_deletedDataSets.erase(parked);
        auto args = std::make_unique<ZData::ZDataSetUndeletedEventArgs>(dataSetId, dataSet);
        if (m_deferEvents)
            EnqueueDataSetEvent(UndeletedEvent, std::move(args));
        else
            RaiseDataSetUndeleted(*args);
        return;
    }
}

// The owning lists are walked, not the listings by data group and run
// number: two data sets that share a run are both deleted.
void ZDataMeasurement::DeleteAllDataSets()
{
    // Parked data sets go first, newest first, each leaving the list before its event. They are
    // deleted for good, so undo is over for them as well.
    while (!m_deletedDataSets.empty()) {
        std::unique_ptr<ZDataSet> dataSet = std::move(m_deletedDataSets.back());
        m_deletedDataSets.pop_back();
        const QUuid id = dataSet->GetDataSetID();
        AnnounceDeletion(id, std::move(dataSet), false);
    }
    std::vector<const ZDataSet*> live;
    live.reserve(m_dataSets.size());
    for (const auto& entry : m_dataSets)
        live.push_back(entry.second.get());
    std::sort(live.begin(), live.end(), ListedBefore);
    // The ids are copied out because DeleteDataSet erases from m_dataSets and, unless events are
    // deferred, runs handlers that may change it too. Pointers to data sets further down the list
    // could then be stale, while an id is simply looked up again.
    std::vector<QUuid> ids;
    ids.reserve(live.size());
    for (const ZDataSet* dataSet : live)
        ids.push_back(dataSet->GetDataSetID());
    for (const QUuid& id : ids)
        DeleteDataSet(id, false);
}

// ---- deferred events ---------------------------------------------------------------------------

QUuid ZDataMeasurement::QueuedDataSetId(const QueuedEvent& record)
{
    // The casts are unchecked, so the kind of a record must match the type of its arguments. Kinds
    // without a data set of their own give the null id.
    switch (record.kind) {
    case AddedEvent:
        return static_cast<const ZData::ZDataSetAddedEventArgs*>(record.args.get())->GetDataSetID();
    case DeletedEvent:
        return static_cast<const ZData::ZDataSetDeletedEventArgs*>(record.args.get())->GetDataSetID();
    case UndeletedEvent:
        return static_cast<const ZData::ZDataSetUndeletedEventArgs*>(record.args.get())->GetDataSetID();
    default:
        return QUuid();
    }
}

bool ZDataMeasurement::IsSameQueuedEvent(const QueuedEvent& a, const QueuedEvent& b) const
{
    // Kinds from FirstKindEvent on are not compared here and count as different, so by this test
    // each such event stays in the queue.
    if (!a.args || !b.args || a.kind != b.kind || a.kind >= FirstKindEvent)
        return false;
    return QueuedDataSetId(a) == QueuedDataSetId(b);
}

void ZDataMeasurement::EnqueueDataSetEvent(int32_t kind, std::unique_ptr<ZEventArgs> args,
                                           std::unique_ptr<ZDataSet> dataSet)
{
    if (!args)
        return;
    QueuedEvent record;
    record.kind = kind;
    record.args = std::move(args);
    record.dataSet = std::move(dataSet);
    if (kind < FirstKindEvent) {
        // At most one record exists per kind and data set. A repeat is dropped and the first keeps
        // its place in the queue.
        const QueueKey key(kind, QueuedDataSetId(record));
        auto same = m_queuedByKey.find(key);
        if (same == m_queuedByKey.end()) {
            // The map stores the record's position, so the queue must be a container whose
            // positions stay valid while other records come and go, as in std::list.
            m_queuedByKey.insert(key, m_queuedEvents.insert(m_queuedEvents.end(), std::move(record)));
            return;
        }
        // A final deletion after an undoable one of the same data set: the
        // queued record becomes final and owns the data set, which the flush
        // then destroys after its event.
        if (kind == DeletedEvent && record.dataSet) {
            // Example: X is deleted with undo and then for good during one deferral. The second
            // call takes X out of the parked list and arrives here, and the flush raises a single
            // deletion event that no longer allows undo.
            QueuedEvent& queued = *same.value();
            queued.args = std::move(record.args);
            queued.dataSet = std::move(record.dataSet);
        }
        return;
    }
    for (const QueuedEvent& queued : m_queuedEvents) {
        if (queued.kind >= FirstKindEvent && IsSameQueuedEvent(queued, record))
            return;
    }
    m_queuedEvents.push_back(std::move(record));
    ++m_queuedKindEvents;
}

void ZDataMeasurement::FlushDataSetEvents()
{
    // Deferral ends before the first event, so changes made by a handler are announced at once,
    // ahead of records still waiting.
    m_deferEvents = false;
    while (!m_queuedEvents.empty()) {
        // The record and its key leave the queue before the event is raised. A handler may then
        // add, delete or undelete data sets, or flush again, without meeting the record being
        // handled; an undelete from within a deletion event thus raises its own event.
        QueuedEvent record = std::move(m_queuedEvents.front());
        m_queuedEvents.pop_front();
        if (record.kind < FirstKindEvent)
            m_queuedByKey.remove(QueueKey(record.kind, QueuedDataSetId(record)));
        else
            --m_queuedKindEvents;
        switch (record.kind) {
        case AddedEvent:
            RaiseDataSetAdded(*static_cast<ZData::ZDataSetAddedEventArgs*>(record.args.get()));
            break;
        case DeletedEvent:
            // A final deletion's data set goes with the record, after its event.
            RaiseDataSetDeleted(*static_cast<ZData::ZDataSetDeletedEventArgs*>(record.args.get()));
            break;
        case UndeletedEvent:
            RaiseDataSetUndeleted(*static_cast<ZData::ZDataSetUndeletedEventArgs*>(record.args.get()));
            break;
        default:
            RaiseQueuedEvent(record);
            break;
        }
    }
}

// Does nothing, so a record of a kind from FirstKindEvent on that reaches this body is dropped
// without an event.
void ZDataMeasurement::RaiseQueuedEvent(QueuedEvent&) {}

// ---- recording --------------------------------------------------------------------------------

int32_t ZDataMeasurement::BeginRecording(const QUuid&, int32_t, int32_t, int32_t recordingState, double, bool,
                                         double, bool)
{
    // Keeps only the state and returns it unchanged. Each recording starts with the stop mark
    // cleared, which NotifyStopReached sets again.
    m_recordingState = recordingState;
    m_reachedStop = false;
    return recordingState;
}

void ZDataMeasurement::SetRecordingDataSet(const QUuid& dataSetId, int32_t recordingState)
{
    // A null or unknown id leaves no recording data set, and IsContainerRecording is then false
    // whatever the state.
    m_recordingDataSet = GetDataSet(dataSetId);
    m_recordingState = recordingState;
}

void ZDataMeasurement::SetRecordingState(double, double, int32_t recordingState, double)
{
    m_recordingState = recordingState;
}

int32_t ZDataMeasurement::SetRecordingValue(int32_t, const ZDataValue&)
{
    return 0;
}

void ZDataMeasurement::ClearRecordingState(double)
{
    // Resets the state and both change flags, but leaves m_recordingDataSet as it is.
    m_recordingState = 0;
    SetDataChangedFlag(false);
    SetDataSetChangedFlag(false);
}

void ZDataMeasurement::UpdateRecordingState(const QUuid&, int32_t, int32_t, int32_t recordingState)
{
    m_recordingState = recordingState;
}

void ZDataMeasurement::EndRecording()
{
    ClearRecordingState(DBL_MAX);
}

bool ZDataMeasurement::IsContainerRecording() const
{
    // All three must hold: a data set is set, it is collecting, and the state is one in which
    // samples flow. A data set that is only being previewed is thus not enough by itself.
    return m_recordingDataSet && m_recordingDataSet->IsCollecting() && SamplesFlow(m_recordingState);
}

ZData::IDataMeasurement* ZDataMeasurement::GetContainerMeasurement() const
{
    // The cast lets a const caller get the interface; the pointer returned still allows changes to
    // this measurement.
    return const_cast<ZDataMeasurement*>(this)->GetIDataMeasurement();
}

void ZDataMeasurement::NotifyStorageFailure()
{
    // Without a repository there is nobody to tell, and the failure goes unreported here.
    if (ZDataRepository* repository = ZDataRepository::Instance())
        repository->ReportStorageFailure();
}

void ZDataMeasurement::NotifyStopReached()
{
    // The mark is set before the repository is told, so anything it asks during the call already
    // sees this column as stopped.
    m_reachedStop = true;
    if (ZDataRepository* repository = ZDataRepository::Instance())
        repository->NotifyColumnReachedStop();
}

// ---- preview ---------------------------------------------------------------------------------

void ZDataMeasurement::BeginPreview(const QUuid& dataSetId, ZData::IDataReplayControl* source)
{
    m_previewDataSetId = dataSetId;
    m_previewSource = source;
    // Only a live data set over time and outside CreatedDataGroup is replayed. For any other,
    // m_previewActive is not set here and no replay begins.
    ZDataSet* dataSet = GetDataSet(dataSetId);
    if (!dataSet || dataSet->GetIndependentVariableType() != ZDataSet::TimeVariable ||
        dataSet->GetDataGroup() == CreatedDataGroup)
        return;
    // From here on the preview uses the recording pointer, so a data set recorded into until now
    // is no longer reachable through it.
    m_recordingDataSet = dataSet;
    m_previewActive = true;
    dataSet->BeginReplay(source);
}

void ZDataMeasurement::EndPreview()
{
    // Makes a second call harmless, and keeps a call without a running preview from clearing the
    // data set of a real recording.
    if (!m_previewActive)
        return;
    m_previewSource = nullptr;
    m_previewActive = false;
    // The pointer is null if the data set was deleted during the preview; there is then no replay
    // left to end.
    if (m_recordingDataSet)
        m_recordingDataSet->EndReplay();
    m_recordingDataSet = nullptr;
    m_previewDataSetId = QUuid();
}

// ---- persistence ---------------------------------------------------------------------------------

void ZDataMeasurement::Save(QDomElement& element)
{
    // The helper exists for this one call and works on this measurement by reference, so nothing
    // of it remains between saving and loading.
    ZMeasurementPersistence(*this).Save(element);
}

void ZDataMeasurement::Load(const QDomElement& element)
{
    ZMeasurementPersistence(*this).Load(element);
}
