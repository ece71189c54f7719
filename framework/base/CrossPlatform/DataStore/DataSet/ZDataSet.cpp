#include "DataStore/DataSet/ZDataSet.h"

#include "DataStore/Contracts/IDataReplayControl.h"
#include "DataStore/DataSet/IDataSetContainer.h"
#include "DataStore/Storage/IDataStorage.h"
#include "Hardware/Zuzer/IDataStreamProvider.h"
#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZDataParameterValueChangedEventArgs.h"
#include "DataStore/DataSet/ZDataSegment.h"
#include "DataStore/DataSet/ZDataStats.h"
#include "DataStore/Storage/ZDataStorageFactory.h"
#include "DataStore/Values/ZDataToken.h"
#include "DataStore/Storage/ZIntervalCache.h"
#include "DataStore/RunParameters/ZParameterGroup.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "DataStore/Storage/ZStringCache.h"
#include "Foundation/Base64.h"
#include "Foundation/NumericUtilities.h"
#include "Foundation/ZByteCursor.h"
#include "Foundation/ZDataSymbol.h"
#include "Foundation/ZExperimentUIDManager.h"
#include "Foundation/ZNumberFormatter.h"
#include "Foundation/ZXmlHelpers.h"

#include <QDebug>
#include <QDomElement>
#include <QDomNode>
#include <QMutex>
#include <QMutexLocker>

#include <QReadLocker>
#include <QReadWriteLock>
#include <QWriteLocker>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using ZData::DataError;

namespace {

constexpr int32_t kRunGroup = 1;
constexpr int32_t kNoGroup = 0xFFF;
constexpr int32_t kCalibrationRunGroup = 0x600;

bool Failed(DataError error)
{
    return error != DataError::NoError;
}

// The calibration-run name pattern, read from reader threads too.
QMutex g_calibrationRunNameMutex;
QString& CalibrationRunNameText()
{
    static QString text = QStringLiteral("!CalibrationRun!");
    return text;
}

} // namespace

ZDataSet::ZDataSet(const QUuid& dataSetId, uint32_t dataGroupNumber, int32_t dataGroup, bool readOnly,
                   int32_t independentVariableType, std::unique_ptr<IDataStorage> independent,
                   std::unique_ptr<IDataStorage> dependent, IDataSetContainer* owner)
    : m_dataSetId(dataSetId), m_dataGroupNumber(dataGroupNumber), m_dataGroup(dataGroup), m_owner(owner),
      m_independentVariableType(independentVariableType), m_readOnly(readOnly),
      m_lock(std::make_unique<QReadWriteLock>(QReadWriteLock::Recursive))
{
    auto first = std::make_unique<ZDataSegment>(std::move(dependent), std::move(independent));
    first->SetBaseIndex(0);
    m_segments.push_back(std::move(first));
    if (m_dataGroup != kNoGroup)
        SubscribeToRunParameters();
}

ZDataSet::ZDataSet(IDataSetContainer* owner)
    : m_owner(owner), m_lock(std::make_unique<QReadWriteLock>(QReadWriteLock::Recursive))
{
}

ZDataSet::~ZDataSet()
{
    DetachStream();
    // A replay still running ends without announcing the samples it hid.
    if (m_replayControl)
        m_replayControl->ReplayTimeUpdated.RemoveHandler(MakeDelegate(this, &ZDataSet::OnReplayTimeUpdated));
    m_replayControl = nullptr;
    m_replayActive = false;
    ZData::ZDataSetDeletedEventArgs args(m_dataSetId, this);
    Deleted.Raise(*this, args);
    UnsubscribeFromRunParameters();
    m_segments.clear();
    m_dataSetId = QUuid();
}

void ZDataSet::SubscribeToRunParameters()
{
    ZDataParameterManager* manager = ZDataParameterManager::Instance();
    if (!manager)
        return;
    manager->ParameterValueChanged.AddHandler(MakeDelegate(this, &ZDataSet::OnRunParameterChanged));
    m_subscribedToRunParameters = true;
}

void ZDataSet::UnsubscribeFromRunParameters()
{
    ZDataParameterManager* manager = ZDataParameterManager::Instance();
    if (!manager || !m_subscribedToRunParameters)
        return;
    manager->ParameterValueChanged.RemoveHandler(MakeDelegate(this, &ZDataSet::OnRunParameterChanged));
    m_subscribedToRunParameters = false;
}

void ZDataSet::OnRunParameterChanged(ZData::IDataParameterControl&,
                                     ZData::ZDataParameterValueChangedEventArgs& args)
{
    if (args.GetGroupId() != m_dataGroup || args.GetSetId() != m_dataSetId ||
        args.GetParameterId() != ZData::RunParameterIds::RunName)
        return;
    ZData::ZDataSetNameChangedEventArgs nameArgs(args.GetNewValue().toString());
    NameChanged.Raise(*this, nameArgs);
}

// ---- description -------------------------------------------------------

QString ZDataSet::GetName() const
{
    if (m_dataGroup == kRunGroup) {
        ZDataParameterManager* manager = ZDataParameterManager::Instance();
        QVariant name;
        if (manager && manager->GetRunParameterValue(name, m_dataGroupNumber,
                                                     ZData::RunParameterIds::RunName) == ZData::ParameterDone)
            return name.toString();
        return QString();
    }
    if (m_dataGroup == kCalibrationRunGroup) {
        // Only the first "%1" stands for the group number; QString::arg would
        // also take other placeholders and any '%' in a translated text.
        QString name = GetCalibrationRunName();
        const int at = name.indexOf(QLatin1String("%1"));
        if (at >= 0)
            name.replace(at, 2, QString::number(m_dataGroupNumber));
        return name;
    }
    return m_name;
}

void ZDataSet::SetCalibrationRunName(const QString& text)
{
    QMutexLocker locker(&g_calibrationRunNameMutex);
    CalibrationRunNameText() = text;
}

QString ZDataSet::GetCalibrationRunName()
{
    QMutexLocker locker(&g_calibrationRunNameMutex);
    return CalibrationRunNameText();
}

void ZDataSet::SetName(const QString& name)
{
    if (m_dataGroup == kRunGroup) {
        ZDataParameterManager* manager = ZDataParameterManager::Instance();
        if (manager && manager->RunNumberExists(m_dataGroupNumber)) {
            manager->SetRunParameterValue(m_dataGroupNumber, ZData::RunParameterIds::RunName, name);
            return;
        }
    }
    if (name == m_name)
        return;
    m_name = name;
    ZData::ZDataSetNameChangedEventArgs args(name);
    NameChanged.Raise(*this, args);
}

namespace {

QDateTime RunTime(uint32_t runNumber, const QUuid& parameter)
{
    ZDataParameterManager* manager = ZDataParameterManager::Instance();
    QVariant time;
    if (manager && manager->GetRunParameterValue(time, runNumber, parameter) == ZData::ParameterDone)
        return time.toDateTime();
    return QDateTime();
}

} // namespace

QDateTime ZDataSet::GetStartTime() const
{
    if (m_startTime.isValid())
        return m_startTime;
    if (m_dataGroup == kRunGroup)
        return RunTime(m_dataGroupNumber, ZData::RunParameterIds::RunStartTime);
    return QDateTime();
}

QDateTime ZDataSet::GetStopTime() const
{
    if (m_dataGroup == kRunGroup)
        return RunTime(m_dataGroupNumber, ZData::RunParameterIds::RunStopTime);
    return QDateTime();
}

ZDataSymbol* ZDataSet::GetSymbol()
{
    if (!m_symbol) {
        // Shape and colour advance the process-wide default sequence separately.
        // The owner's preferred colour leaves the default colour sequence where it is.
        m_symbol = std::make_unique<ZDataSymbol>(NextDefaultDataShape());
        m_symbol->SetColor(m_owner && m_owner->HasPreferredColor() ? m_owner->GetPreferredColor()
                                                                   : NextDefaultDataColor());
    }
    return m_symbol.get();
}

quint32 ZDataSet::GetSymbolColor()
{
    return GetSymbol()->GetColor();
}

void ZDataSet::SetSymbol(const ZDataSymbol& symbol)
{
    if (m_symbol && *m_symbol == symbol)
        return;
    if (!m_symbol)
        m_symbol = std::make_unique<ZDataSymbol>(symbol);
    else
        *m_symbol = symbol;
    ZData::ZDataSymbolChangedEventArgs args(*m_symbol);
    SymbolChanged.Raise(*this, args);
}

bool ZDataSet::IsRunDataSet() const
{
    return m_dataGroup == kRunGroup;
}

// ---- what the owner answers ----------------------------------------------

ZData::IDataMeasurement* ZDataSet::GetMeasurement() const
{
    return m_owner ? m_owner->GetPublicMeasurement() : nullptr;
}

ZDataToken& ZDataSet::GetDataToken(ZDataToken& token) const
{
    if (m_owner)
        m_owner->FillDataToken(token);
    else
        token = ZDataToken::DefaultToken();
    token.SetDataSetID(m_dataSetId);
    return token;
}

bool ZDataSet::MatchesToken(const ZDataToken& token) const
{
    return m_owner && token.GetEUID() == m_owner->GetSourceEUID() && token.GetDataSetID() == m_dataSetId;
}

bool ZDataSet::GetOwnerOption() const
{
    return m_owner && m_owner->GetOptionFlag();
}

double ZDataSet::GetOwnerValue() const
{
    return m_owner ? m_owner->GetValueForDataSet(m_dataSetId) : 0.0;
}

bool ZDataSet::OwnerAcceptsUniformSpacing() const
{
    return m_owner && HasUniformIndependentSpacing() && m_owner->AcceptsUniformSpacing(m_dataSetId);
}

bool ZDataSet::IsLiveAndOwnerStreaming() const
{
    return m_owner && m_owner->IsStreaming() && m_live;
}

DataError ZDataSet::GetStatistics(ZDataStats&, uint32_t) const
{
    return DataError::InvalidOperation;
}

int32_t ZDataSet::GetSamplingMode() const
{
    if (m_dataGroup != kRunGroup)
        return 0;
    ZDataParameterManager* manager = ZDataParameterManager::Instance();
    QVariant mode;
    if (manager && manager->GetParameterValue(mode, m_dataSetId, ZData::RunParameterIds::SamplingMode) ==
                       ZData::ParameterDone)
        return mode.toInt();
    return 0;
}

bool ZDataSet::IsEditable() const
{
    return (m_independentVariableType == 1 || m_independentVariableType == 2) && GetSamplingMode() != 2;
}

bool ZDataSet::IsReplayActive() const
{
    QReadLocker locker(m_lock.get());
    return m_replayActive;
}

ZDataSegment* ZDataSet::FirstSegment() const
{
    return m_segments.empty() ? nullptr : m_segments.front().get();
}

bool ZDataSet::HasUniformSpacing(bool independent) const
{
    QReadLocker locker(m_lock.get());
    const ZDataSegment* first = FirstSegment();
    IDataStorage* firstStore =
        first ? (independent ? first->GetIndependentStorage() : first->GetDependentStorage()) : nullptr;
    if (!firstStore || !firstStore->IsEvenlySpaced())
        return false;
    const double spacing = firstStore->GetSpacing();
    for (size_t i = 1; i < m_segments.size(); ++i) {
        IDataStorage* store =
            independent ? m_segments[i]->GetIndependentStorage() : m_segments[i]->GetDependentStorage();
        // Exact comparison on purpose: only identical spacings make one grid.
        if (!store || store->GetSpacing() != spacing)
            return false;
    }
    return true;
}

double ZDataSet::GetSpacing(bool independent) const
{
    QReadLocker locker(m_lock.get());
    if (!HasUniformSpacing(independent))
        return 0.0;
    const ZDataSegment* first = FirstSegment();
    return independent ? first->GetIndependentStorage()->GetSpacing()
                       : first->GetDependentStorage()->GetSpacing();
}

bool ZDataSet::HasUniformIndependentSpacing() const
{
    return HasUniformSpacing(true);
}

double ZDataSet::GetIndependentSpacing() const
{
    return GetSpacing(true);
}

bool ZDataSet::HasUniformDependentSpacing() const
{
    return HasUniformSpacing(false);
}

double ZDataSet::GetDependentSpacing() const
{
    return GetSpacing(false);
}

bool ZDataSet::IsDependentStrictlyIncreasing() const
{
    QReadLocker locker(m_lock.get());
    ZDataValue previousLast;
    for (size_t i = 0; i < m_segments.size(); ++i) {
        const ZDataSegment& segment = *m_segments[i];
        IDataStorage* store = segment.GetDependentStorage();
        const bool last = i + 1 == m_segments.size();
        if (i > 0 && last && store && store->GetCount() == 0)
            return true;
        if (!store || !store->IsStrictlyIncreasing())
            return false;
        if (store->GetCount() == 0)
            continue;
        if (i > 0) {
            ZDataValue first;
            if (Failed(segment.GetDependentValue(segment.GetBaseIndex(), first)) || !(first > previousLast))
                return false;
        }
        if (Failed(segment.GetDependentValue(segment.GetEndIndex(), previousLast)))
            return false;
    }
    return true;
}

bool ZDataSet::HasExcludedData() const
{
    QReadLocker locker(m_lock.get());
    for (const auto& segment : m_segments)
        if (segment->HasExcluded())
            return true;
    return false;
}

bool ZDataSet::HasMarkedDataIn(uint32_t first, uint32_t last, bool excluded) const
{
    QReadLocker locker(m_lock.get());
    for (ZDataSegment* segment : SegmentsInRange(first, last))
        if (excluded ? segment->HasExcludedInRange(first, last) : segment->HasIncludedInRange(first, last))
            return true;
    return false;
}

bool ZDataSet::HasExcludedDataIn(uint32_t first, uint32_t last) const
{
    return HasMarkedDataIn(first, last, true);
}

bool ZDataSet::HasIncludedDataIn(uint32_t first, uint32_t last) const
{
    return HasMarkedDataIn(first, last, false);
}

bool ZDataSet::IndependentHasOffset() const
{
    QReadLocker locker(m_lock.get());
    const ZDataSegment* first = FirstSegment();
    return first && first->GetIndependentStorage() && first->GetIndependentStorage()->HasOffset();
}

bool ZDataSet::DependentHasOffset() const
{
    QReadLocker locker(m_lock.get());
    const ZDataSegment* first = FirstSegment();
    return first && first->GetDependentStorage() && first->GetDependentStorage()->HasOffset();
}

double ZDataSet::GetIndependentOffset() const
{
    QReadLocker locker(m_lock.get());
    const ZDataSegment* first = FirstSegment();
    return first && first->GetIndependentStorage() ? first->GetIndependentStorage()->GetOffset() : 0.0;
}

double ZDataSet::GetDependentOffset() const
{
    QReadLocker locker(m_lock.get());
    const ZDataSegment* first = FirstSegment();
    return first && first->GetDependentStorage() ? first->GetDependentStorage()->GetOffset() : 0.0;
}

// ---- segments ----------------------------------------------------------

// The caller holds the lock.
uint32_t ZDataSet::CountSamples(bool full) const
{
    if (m_segments.empty())
        return 0;
    if (m_replayActive && !full)
        return m_visibleCount;
    uint64_t count = 0;
    for (const auto& segment : m_segments)
        count += segment->GetCount();
    return count > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(count);
}

ZDataSegment* ZDataSet::FindSegment(uint32_t index) const
{
    if (index == NoIndex)
        return nullptr;
    for (const auto& segment : m_segments)
        if (segment->Contains(index))
            return segment.get();
    return nullptr;
}

const ZDataSegment* ZDataSet::FindCountedSegment(uint32_t index, bool full) const
{
    return index < CountSamples(full) ? FindSegment(index) : nullptr;
}

QList<ZDataSegment*> ZDataSet::SegmentsInRange(uint32_t first, uint32_t last) const
{
    QReadLocker locker(m_lock.get());
    return SegmentsInRangeLocked(first, last);
}

// The caller holds the lock. A read lock must not be taken under the write
// lock: the lock does not let a writer take it for reading.
QList<ZDataSegment*> ZDataSet::SegmentsInRangeLocked(uint32_t first, uint32_t last) const
{
    QList<ZDataSegment*> found;
    if (last < first || last == NoIndex)
        return found;
    auto it = m_segments.cbegin();
    while (it != m_segments.cend() && !(*it)->Contains(first))
        ++it;
    for (; it != m_segments.cend(); ++it) {
        found.append(it->get());
        if ((*it)->Contains(last))
            break;
    }
    return found;
}

int ZDataSet::GetSegmentCount() const
{
    QReadLocker locker(m_lock.get());
    return int(m_segments.size());
}

void ZDataSet::RenumberSegments()
{
    // Each segment starts where the samples of the ones before it end, so an
    // empty segment takes no index and never overlaps its neighbours.
    uint64_t start = 0;
    for (const auto& segment : m_segments) {
        segment->SetBaseIndex(start >= NoIndex ? NoIndex : uint32_t(start));
        start += segment->GetCount();
    }
}

void ZDataSet::StartNewSegment(std::unique_ptr<IDataStorage> dependent,
                               std::unique_ptr<IDataStorage> independent)
{
    QWriteLocker locker(m_lock.get());
    m_segments.push_back(std::make_unique<ZDataSegment>(std::move(dependent), std::move(independent)));
    m_segments.back()->SetCollectionCounter(m_collectionCounter);
    RenumberSegments();
}

void ZDataSet::AppendSegment(std::unique_ptr<IDataStorage> dependent,
                             std::unique_ptr<IDataStorage> independent)
{
    m_segments.push_back(std::make_unique<ZDataSegment>(std::move(dependent), std::move(independent)));
    m_segments.back()->SetCollectionCounter(m_collectionCounter);
    // The new receiving segment is the completed buffer as well.
    m_detachedBuffer.reset();
    RenumberSegments();
}

namespace {

// Replaces an interval store of the segment by the same values held in a
// stored-value cache; keeps the interval store when the copy cannot be made.
void ConvertIntervalStore(ZDataSegment& segment, bool independent)
{
    IDataStorage* store = independent ? segment.GetIndependentStorage() : segment.GetDependentStorage();
    if (!store || store->GetStorageType() != IDataStorage::IntervalCache)
        return;
    std::unique_ptr<IDataStorage> converted(static_cast<ZIntervalCache*>(store)->ToDataCache());
    if (!converted)
        return;
    if (independent)
        segment.SetIndependentStorage(std::move(converted));
    else
        segment.SetDependentStorage(std::move(converted));
}

} // namespace

void ZDataSet::ConvertCalculatedStores()
{
    for (const auto& segment : m_segments) {
        ConvertIntervalStore(*segment, true);
        ConvertIntervalStore(*segment, false);
    }
    if (m_detachedBuffer) {
        ConvertIntervalStore(*m_detachedBuffer, true);
        ConvertIntervalStore(*m_detachedBuffer, false);
    }
}

void ZDataSet::ReplaceReceivingStores(std::unique_ptr<IDataStorage> dependent,
                                      std::unique_ptr<IDataStorage> independent)
{
    if (!dependent || !independent)
        return;
    uint32_t oldCount = 0;
    uint32_t oldStart = NoIndex;
    uint32_t oldLast = NoIndex;
    uint32_t newStart = NoIndex;
    uint32_t newLast = NoIndex;
    {
        QWriteLocker locker(m_lock.get());
        if (!m_segments.empty()) {
            const ZDataSegment& old = *m_segments.back();
            const IDataStorage* oldDependent = old.GetDependentStorage();
            oldCount = oldDependent ? oldDependent->GetCount() : 0;
            oldStart = old.GetBaseIndex();
            oldLast = old.GetEndIndex();
            m_segments.pop_back();
        }
        // Without a detached buffer the receiving segment is the completed
        // buffer, so the new one takes that role too.
        m_segments.push_back(std::make_unique<ZDataSegment>(std::move(dependent), std::move(independent)));
        m_segments.back()->SetCollectionCounter(m_collectionCounter);
        RenumberSegments();
        newStart = m_segments.back()->GetBaseIndex();
        newLast = m_segments.back()->GetEndIndex();
        UpdateVisibleCountLocked();
    }
    const uint32_t first = oldStart == NoIndex   ? newStart
                           : newStart == NoIndex ? oldStart
                                                 : std::min(oldStart, newStart);
    const uint32_t last = oldLast == NoIndex   ? newLast
                          : newLast == NoIndex ? oldLast
                                               : std::max(oldLast, newLast);
    if (first == NoIndex || last == NoIndex)
        return;
    const bool newHasValues = newLast != NoIndex;
    ZData::DataChangeType kind;
    if (newHasValues && oldCount > 0)
        kind = ZData::DataChangeType::Modified;
    else if (newHasValues)
        kind = ZData::DataChangeType::Appended;
    else if (oldCount > 0)
        kind = ZData::DataChangeType::Deleted;
    else
        return;
    Announce(first, last, kind, GetSamplingMode() != 0, false, false, OwnerState());
}

void ZDataSet::CopyFrom(ZDataSet& source, const QUuid& id, bool copySymbol, bool copyGroupNumber,
                        bool copyName)
{
    m_dataSetId = id;
    if (&source == this)
        return; // A data set is already a copy of itself; only the id changes.
    m_dataGroup = source.m_dataGroup;
    m_independentVariableType = source.m_independentVariableType;
    m_readOnly = source.m_readOnly;
    if (copyGroupNumber)
        m_dataGroupNumber = source.m_dataGroupNumber;
    if (copyName)
        m_name = source.GetName();
    m_live = false;
    m_growing = false;
    DetachStream();
    m_statistics.reset();
    if (copySymbol && source.m_symbol) {
        if (!m_symbol)
            m_symbol = std::make_unique<ZDataSymbol>(*source.m_symbol);
        else
            *m_symbol = *source.m_symbol;
    }

    // The clones are made under the source's lock only, so two data sets
    // never wait for each other's locks.
    std::vector<std::unique_ptr<ZDataSegment>> copies;
    {
        QReadLocker locker(source.m_lock.get());
        for (const auto& segment : source.m_segments) {
            IDataStorage* dependent = segment->GetDependentStorage();
            IDataStorage* independent = segment->GetIndependentStorage();
            std::unique_ptr<IDataStorage> dependentCopy(dependent ? dependent->Clone() : nullptr);
            std::unique_ptr<IDataStorage> independentCopy(independent ? independent->Clone() : nullptr);
            if (!dependentCopy || !independentCopy)
                continue;
            copies.push_back(
                std::make_unique<ZDataSegment>(std::move(dependentCopy), std::move(independentCopy)));
        }
    }
    if (copies.empty())
        return;
    const int32_t samplingMode = source.GetSamplingMode();
    std::unique_ptr<ZDataSegment> spare;
    if (!m_segments.empty()) {
        ClearAllData(true);
        QWriteLocker locker(m_lock.get());
        spare = std::move(m_segments.back());
        m_segments.clear();
    }
    uint32_t count = 0;
    {
        QWriteLocker locker(m_lock.get());
        for (auto& copy : copies) {
            copy->SetCollectionCounter(m_collectionCounter);
            m_segments.push_back(std::move(copy));
        }
        if (m_segments.empty() && spare)
            m_segments.push_back(std::move(spare));
        m_detachedBuffer.reset();
        RenumberSegments();
        count = CountSamples(true);
        UpdateVisibleCountLocked();
    }
    if (count > 0 && DataSetChanged.GetHandlerCount() > 0) {
        ZData::ZDataChangedEventArgs args(0, count - 1, ZData::DataChangeType::Appended, samplingMode != 0);
        DataSetChanged.Raise(*this, args);
    }
}

namespace {

// Fills the empty store copy with the values [first, first + count) of store
// (local indexes, already clipped to its end).
DataError CopyStoreRange(IDataStorage& store, uint32_t first, uint32_t count, IDataStorage& copy)
{
    switch (copy.GetStorageType()) {
    case IDataStorage::DataCache:
    case IDataStorage::StringCache: {
        if (count == 0)
            return DataError::NoError;
        QVector<ZDataValue> values;
        uint32_t n = count;
        const DataError error = store.GetValues(first, n, values);
        if (Failed(error))
            return error;
        return copy.AppendValues(values);
    }
    case IDataStorage::IntervalCache: {
        ZDataValue start;
        const DataError error = store.GetValue(first, start);
        if (Failed(error))
            return error;
        const DataError appended = copy.AppendValue(start);
        if (Failed(appended))
            return appended;
        copy.SetCount(count);
        return DataError::NoError;
    }
    case IDataStorage::IndexCache:
        copy.SetCount(count);
        return DataError::NoError;
    default:
        return DataError::InvalidOperation;
    }
}

} // namespace

DataError ZDataSet::CopyReceivingRange(uint32_t first, uint32_t count,
                                       std::unique_ptr<IDataStorage>& independent,
                                       std::unique_ptr<IDataStorage>& dependent, bool completedBuffer) const
{
    independent.reset();
    dependent.reset();
    QReadLocker locker(m_lock.get());
    const ZDataSegment* segment =
        completedBuffer ? CompletedBuffer() : (m_segments.empty() ? nullptr : m_segments.back().get());
    if (!segment || !segment->GetIndependentStorage() || !segment->GetDependentStorage())
        return DataError::StorageBufferError;
    const uint32_t last = segment->GetEndIndex();
    if (last == NoIndex || last < first || first < segment->GetBaseIndex())
        return DataError::InvalidIndex;
    const uint32_t local = first - segment->GetBaseIndex();
    const uint32_t n = uint32_t(std::min<uint64_t>(count, uint64_t(last) - first + 1));
    std::unique_ptr<IDataStorage> newIndependent =
        ZDataStorageFactory::CreateStorageLike(*segment->GetIndependentStorage());
    std::unique_ptr<IDataStorage> newDependent =
        ZDataStorageFactory::CreateStorageLike(*segment->GetDependentStorage());
    if (!newIndependent || !newDependent)
        return DataError::InvalidOperation;
    DataError error = CopyStoreRange(*segment->GetIndependentStorage(), local, n, *newIndependent);
    if (!Failed(error))
        error = CopyStoreRange(*segment->GetDependentStorage(), local, n, *newDependent);
    if (Failed(error))
        return error;
    independent = std::move(newIndependent);
    dependent = std::move(newDependent);
    return DataError::NoError;
}

void ZDataSet::DropTrailingEmptySegmentsLocked()
{
    while (m_segments.size() > 1 && m_segments.back()->GetCount() == 0)
        m_segments.pop_back();
}

void ZDataSet::DropTrailingEmptySegments()
{
    QWriteLocker locker(m_lock.get());
    DropTrailingEmptySegmentsLocked();
}

void ZDataSet::RemoveSegment(ZDataSegment* segment)
{
    QWriteLocker locker(m_lock.get());
    for (auto it = m_segments.begin(); it != m_segments.end(); ++it) {
        if (it->get() == segment) {
            m_segments.erase(it);
            RenumberSegments();
            return;
        }
    }
}

// ---- reads -------------------------------------------------------------

uint32_t ZDataSet::GetDataCount() const
{
    QReadLocker locker(m_lock.get());
    return CountSamples(false);
}

uint32_t ZDataSet::GetFullDataCount() const
{
    QReadLocker locker(m_lock.get());
    return CountSamples(true);
}

uint32_t ZDataSet::GetAcceptedDataCount() const
{
    QReadLocker locker(m_lock.get());
    if (m_replayActive)
        return m_visibleCount;
    uint64_t accepted = 0;
    for (const auto& segment : m_segments) {
        IDataStorage* store = segment->GetDependentStorage();
        const uint32_t count = store ? store->GetAcceptedCount() : 0;
        accepted += count;
        if (count == 0)
            break;
    }
    return uint32_t(std::min<uint64_t>(accepted, NoIndex));
}

void ZDataSet::GetDataCounts(uint32_t& count, uint32_t& accepted) const
{
    QReadLocker locker(m_lock.get());
    count = GetDataCount();
    accepted = GetAcceptedDataCount();
}

DataError ZDataSet::ReadValue(uint32_t index, ZDataValue& value, bool full, bool independent) const
{
    value.Clear();
    QReadLocker locker(m_lock.get());
    const ZDataSegment* segment = FindCountedSegment(index, full);
    if (!segment)
        return DataError::InvalidIndex;
    return independent ? segment->GetIndependentValue(index, value)
                       : segment->GetDependentValue(index, value);
}

DataError ZDataSet::GetDataAtIndex(uint32_t index, ZDataValue& value) const
{
    return ReadValue(index, value, false, false);
}

DataError ZDataSet::GetFullDataAtIndex(uint32_t index, ZDataValue& value) const
{
    return ReadValue(index, value, true, false);
}

DataError ZDataSet::GetIndependentAtIndex(uint32_t index, ZDataValue& value) const
{
    return ReadValue(index, value, false, true);
}

DataError ZDataSet::GetFullIndependentAtIndex(uint32_t index, ZDataValue& value) const
{
    return ReadValue(index, value, true, true);
}

DataError ZDataSet::ReadBlock(uint32_t first, uint32_t& count, QVector<ZDataValue>& values, bool full,
                              bool independent) const
{
    if (count == 0) {
        values.clear();
        return DataError::NoError;
    }
    QReadLocker locker(m_lock.get());
    const uint32_t limit = CountSamples(full);
    if (first >= limit) {
        values.clear();
        return DataError::InvalidIndex;
    }
    const uint32_t last = uint32_t(std::min<uint64_t>(uint64_t(first) + count - 1, limit - 1));
    const QList<ZDataSegment*> segments = SegmentsInRange(first, last);
    if (segments.isEmpty()) {
        values.clear();
        return DataError::InvalidIndex;
    }
    // Never deliver beyond the visible samples, even when one segment holds more.
    // Every segment reads straight into the caller's vector, whose room is
    // reused from call to call.
    uint32_t remaining = last - first + 1;
    values.resize(int(remaining));
    ZDataValue* out = values.data();
    count = 0;
    uint32_t index = first;
    for (ZDataSegment* segment : segments) {
        if (remaining == 0)
            break;
        uint32_t wanted = remaining;
        const DataError error = independent ? segment->ReadIndependentValuesInto(index, wanted, out + count)
                                            : segment->ReadDependentValuesInto(index, wanted, out + count);
        if (Failed(error)) {
            values.clear();
            count = 0;
            return error;
        }
        count += wanted;
        remaining -= wanted;
        index += wanted;
    }
    values.resize(int(count));
    return DataError::NoError;
}

DataError ZDataSet::GetDataAtIndices(uint32_t first, uint32_t& count, QVector<ZDataValue>& values) const
{
    return ReadBlock(first, count, values, false, false);
}

DataError ZDataSet::GetFullDataAtIndices(uint32_t first, uint32_t& count, QVector<ZDataValue>& values) const
{
    return ReadBlock(first, count, values, true, false);
}

DataError ZDataSet::GetIndependentAtIndices(uint32_t first, uint32_t& count,
                                            QVector<ZDataValue>& values) const
{
    return ReadBlock(first, count, values, false, true);
}

DataError ZDataSet::GetFullIndependentAtIndices(uint32_t first, uint32_t& count,
                                                QVector<ZDataValue>& values) const
{
    return ReadBlock(first, count, values, true, true);
}

DataError ZDataSet::ReadStringBlock(uint32_t first, uint32_t& count, QVector<ZStringValue>& values) const
{
    if (count == 0) {
        values.clear();
        return DataError::NoError;
    }
    QReadLocker locker(m_lock.get());
    const uint32_t limit = CountSamples(false);
    values.clear();
    if (first >= limit)
        return DataError::InvalidIndex;
    const uint32_t last = uint32_t(std::min<uint64_t>(uint64_t(first) + count - 1, limit - 1));
    const QList<ZDataSegment*> segments = SegmentsInRange(first, last);
    if (segments.isEmpty())
        return DataError::InvalidIndex;
    uint32_t remaining = last - first + 1;
    count = 0;
    uint32_t index = first;
    QVector<ZStringValue> block;
    for (ZDataSegment* segment : segments) {
        if (remaining == 0)
            break;
        uint32_t wanted = remaining;
        const DataError error = segment->GetDependentStringValues(index, wanted, block);
        if (Failed(error))
            return error;
        values += block;
        count += wanted;
        remaining -= wanted;
        index += wanted;
    }
    return DataError::NoError;
}

DataError ZDataSet::GetStringsAtIndex(uint32_t first, uint32_t& count, QVector<ZStringValue>& values) const
{
    return ReadStringBlock(first, count, values);
}

DataError ZDataSet::ValueAsString(uint32_t index, ZStringValue& value) const
{
    value.Clear();
    QReadLocker locker(m_lock.get());
    const ZDataSegment* segment = FindCountedSegment(index, false);
    if (!segment)
        return DataError::InvalidIndex;
    if (segment->IsStringSegment())
        return segment->GetDependentStringValue(index, value);
    // A numeric value becomes text through the owner's number format; a data
    // set without owner has no format and leaves the text empty, and so does
    // an empty sample (a cleared value is not a zero).
    ZDataValue number;
    const DataError error = segment->GetDependentValue(index, number);
    if (Failed(error) || !m_owner || number.IsEmpty())
        return error;
    value = ZStringValue::FromValue(number, m_owner->GetNumberFormatter());
    return DataError::NoError;
}

DataError ZDataSet::GetStringAtIndex(uint32_t index, ZStringValue& value) const
{
    return ValueAsString(index, value);
}

namespace {

// The first segment, in list order, whose independent store holds x at an
// absolute index below limit, and that index; null when there is none.
const ZDataSegment* FindStoredIndependent(const std::vector<std::unique_ptr<ZDataSegment>>& segments,
                                          const ZDataValue& x, uint32_t limit, uint32_t& index)
{
    for (const auto& segment : segments) {
        IDataStorage* store = segment->GetIndependentStorage();
        if (!store || segment->GetBaseIndex() == ZDataSet::NoIndex)
            continue;
        const uint32_t local = store->FindValue(x);
        if (local == ZDataSet::NoIndex)
            continue;
        const uint64_t global = uint64_t(segment->GetBaseIndex()) + local;
        if (global < limit) {
            index = uint32_t(global);
            return segment.get();
        }
    }
    return nullptr;
}

} // namespace

DataError ZDataSet::ReadAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value, bool full) const
{
    index = NoIndex;
    value.Clear();
    QReadLocker locker(m_lock.get());
    const uint32_t limit = CountSamples(full);
    const ZDataSegment* first = FirstSegment();
    if (!first)
        return DataError::ValueNotFound;
    IDataStorage* firstStore = first->GetIndependentStorage();
    if (firstStore && firstStore->IsEvenlySpaced()) {
        const uint32_t found = firstStore->FindValueAnywhere(x);
        if (found == NoIndex || found >= limit)
            return DataError::ValueNotFound;
        const ZDataSegment* holder = FindSegment(found);
        if (!holder)
            return DataError::ValueNotFound;
        index = found;
        return holder->GetDependentValue(found, value);
    }
    const ZDataSegment* holder = FindStoredIndependent(m_segments, x, limit, index);
    return holder ? holder->GetDependentValue(index, value) : DataError::ValueNotFound;
}

DataError ZDataSet::GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const
{
    return ReadAtValue(x, index, value, false);
}

DataError ZDataSet::GetFullDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const
{
    return ReadAtValue(x, index, value, true);
}

DataError ZDataSet::GetStringAtValue(const ZDataValue& x, uint32_t&, ZStringValue& value) const
{
    QReadLocker locker(m_lock.get());
    uint32_t found = NoIndex;
    ZDataValue ignored;
    ReadAtValue(x, found, ignored, false);
    if (found == NoIndex || found >= CountSamples(false))
        return DataError::ValueNotFound;
    return ValueAsString(found, value);
}

// In an empty data set the last index is NoIndex, which the reads refuse with
// InvalidIndex and a cleared value.
DataError ZDataSet::GetLastData(ZDataValue& value) const
{
    QReadLocker locker(m_lock.get());
    return ReadValue(CountSamples(false) - 1, value, false, false);
}

DataError ZDataSet::GetLastString(ZStringValue& value) const
{
    QReadLocker locker(m_lock.get());
    return ValueAsString(CountSamples(false) - 1, value);
}

DataError ZDataSet::GetLastHeldData(ZDataValue& value) const
{
    QReadLocker locker(m_lock.get());
    for (auto it = m_segments.crbegin(); it != m_segments.crend(); ++it) {
        if ((*it)->GetCount() == 0)
            continue;
        const DataError error = (*it)->GetDependentValue((*it)->GetEndIndex(), value);
        if (Failed(error))
            return error;
        if (value.HasAttributes(ZDataValue::ProvisionalBit))
            return DataError::NoError;
        value = m_heldValue;
        return m_heldValue.IsEmpty() ? DataError::ValueNotFound : DataError::NoError;
    }
    return DataError::ValueNotFound;
}

DataError ZDataSet::GetLastHeldString(ZStringValue& value) const
{
    ZDataValue held;
    const DataError error = GetLastHeldData(held);
    value = Failed(error) ? ZStringValue() : ZStringValue::FromValue(held);
    return error;
}

uint32_t ZDataSet::FindIndependentIndex(const ZDataValue& x, bool roundUp, bool mustExist) const
{
    QReadLocker locker(m_lock.get());
    const ZDataSegment* first = FirstSegment();
    IDataStorage* store = first ? first->GetIndependentStorage() : nullptr;
    if (!store || !store->IsStrictlyIncreasing())
        return NoIndex;
    uint32_t index = store->FindIndex(x, roundUp, mustExist);
    if (m_replayActive && index != NoIndex && index >= m_visibleCount)
        index = roundUp ? NoIndex : (m_visibleCount == 0 ? NoIndex : m_visibleCount - 1);
    return index;
}

uint32_t ZDataSet::FindIndependentValue(const ZDataValue& x) const
{
    QReadLocker locker(m_lock.get());
    uint32_t index = NoIndex;
    FindStoredIndependent(m_segments, x, CountSamples(false), index);
    return index;
}

DataError ZDataSet::GetRawIndependentAtIndex(uint32_t index, ZDataValue& value) const
{
    if (m_independentVariableType != TimeVariable)
        return DataError::InvalidOperation;
    QReadLocker locker(m_lock.get());
    const DataError error = GetIndependentAtIndex(index, value);
    if (!Failed(error))
        value = value - m_streamOffset;
    return error;
}

uint32_t ZDataSet::FindIndexOfValue(const ZDataValue& x) const
{
    if (m_independentVariableType != TimeVariable)
        return NoIndex;
    // The read lock is held for the whole search, so no change can move the
    // samples between two probes.
    QReadLocker locker(m_lock.get());
    const ZDataSegment* first = FirstSegment();
    IDataStorage* store = first ? first->GetIndependentStorage() : nullptr;
    const double spacing = store ? store->GetSpacing() : 0.0;
    if (spacing != 0.0) {
        ZDataValue start;
        if (Failed(GetIndependentAtIndex(0, start)) || !(x >= start))
            return NoIndex;
        const double steps = std::round((x.ToDouble() - start.ToDouble()) / spacing);
        if (!(steps >= 0.0) || steps >= double(NoIndex))
            return NoIndex;
        return uint32_t(steps);
    }
    if (CountSamples(false) == 0)
        return NoIndex;
    const int64_t lastIndex = int64_t(CountSamples(true)) - 1;
    int64_t lo = 0;
    int64_t hi = lastIndex;
    int64_t mid = 0;
    ZDataValue probe;
    while (lo <= hi) {
        mid = lo + (hi - lo) / 2;
        if (Failed(ReadValue(uint32_t(mid), probe, true, true)))
            return NoIndex;
        if (probe == x)
            return uint32_t(mid);
        if (probe < x) {
            if (mid == lastIndex)
                return uint32_t(mid);
            lo = mid + 1;
        } else {
            if (mid == 0)
                return NoIndex;
            hi = mid - 1;
        }
    }
    if (Failed(ReadValue(uint32_t(mid), probe, true, true)))
        return NoIndex;
    return x < probe ? uint32_t(mid - 1) : uint32_t(mid);
}

// ---- replay view ---------------------------------------------------------

void ZDataSet::SetReplayWindow(bool active, uint32_t visibleCount)
{
    QWriteLocker locker(m_lock.get());
    m_replayActive = active;
    m_visibleCount = active ? std::min(visibleCount, CountSamples(true)) : 0;
}

void ZDataSet::SetHeldValue(const ZDataValue& value)
{
    QWriteLocker locker(m_lock.get());
    m_heldValue = value;
    if (!m_heldValue.IsEmpty())
        m_heldValue.AddAttributes(ZDataValue::ProvisionalBit);
}

// ---- change announcements -------------------------------------------------

namespace {

constexpr uint32_t kCopyChunk = 1000000;

// Copies count values of from, from index first on, kCopyChunk at a time: read
// as text when strings is set, then handed to write(offset, values, texts),
// which stores the chunk that starts offset values into the copy. done counts
// the values written so far, also when a chunk fails.
template <class Write>
DataError CopyInChunks(IDataStorage& from, uint32_t first, uint32_t count, bool strings, uint32_t& done,
                       Write write)
{
    QVector<ZDataValue> values;
    QVector<ZStringValue> texts;
    while (done < count) {
        uint32_t wanted = std::min(kCopyChunk, count - done);
        DataError error = strings ? from.GetStringValues(first + done, wanted, texts)
                                  : from.GetValues(first + done, wanted, values);
        if (!Failed(error) && wanted == 0)
            error = DataError::InvalidIndex;
        if (!Failed(error))
            error = write(done, values, texts);
        if (Failed(error))
            return error;
        done += wanted;
    }
    return DataError::NoError;
}
constexpr double kStopTolerance = 1e-9;

// CompareDoubles with the stream tolerance, inlined for the per-record scan
// of stream blocks.
inline int CompareStreamTimes(double a, double b)
{
    if (a == b || std::fabs(b - a) < kStopTolerance)
        return 0;
    return a < b ? -1 : 1;
}

bool IsInterval(const IDataStorage* store)
{
    return store && store->GetStorageType() == IDataStorage::IntervalCache;
}

// A computed evenly spaced store cannot lose a sample inside it: it becomes a
// stored copy of its values first.
void MakeStoredUnlessEdge(ZDataSegment& segment, bool independent, uint32_t firstLocal, uint32_t lastLocal)
{
    IDataStorage* store = independent ? segment.GetIndependentStorage() : segment.GetDependentStorage();
    if (!IsInterval(store) || firstLocal == 0 || store->GetCount() == lastLocal + 1)
        return;
    ConvertIntervalStore(segment, independent);
}

void LogDataError(const char* text, DataError error)
{
    qDebug().noquote() << QString::fromLatin1(text).arg(ZData::DataErrorToString(error)).arg(int(error));
}

} // namespace

DataError ZDataSet::ReadIndependentLocked(uint32_t index, ZDataValue& value) const
{
    value.Clear();
    const ZDataSegment* segment = FindSegment(index);
    return segment ? segment->GetIndependentValue(index, value) : DataError::InvalidIndex;
}

bool ZDataSet::OwnerState() const
{
    return m_owner && m_owner->GetOwnerState();
}

void ZDataSet::Announce(uint32_t first, uint32_t last, ZData::DataChangeType kind, bool sampled,
                        bool dependentOnly, bool replay, bool ownerFlag)
{
    if (DataSetChanged.GetHandlerCount() == 0 && DataChanged.GetHandlerCount() == 0)
        return;
    ZData::ZDataChangedEventArgs args(first, last, kind, sampled, ownerFlag, dependentOnly, replay);
    DataSetChanged.Raise(*this, args);
    DataChanged.Raise(static_cast<ZData::IDataRead&>(*this), args);
}

void ZDataSet::ReportStorageFailure(DataError error)
{
    if (m_owner && (error == DataError::FileSystemError || error == DataError::StorageBufferOverflow))
        m_owner->NotifyStorageFailure();
}

// The caller holds the write lock. The last segment always stays: it receives
// the next samples.
void ZDataSet::RemoveEmptySegments()
{
    for (size_t i = 0; i + 1 < m_segments.size();) {
        if (m_segments[i]->GetCount() == 0)
            m_segments.erase(m_segments.begin() + long(i));
        else
            ++i;
    }
    RenumberSegments();
}

// ---- appends ----------------------------------------------------------------

DataError ZDataSet::AppendData(const ZDataValue& independent, const ZDataValue& dependent)
{
    return AppendPair(independent, dependent, false);
}

DataError ZDataSet::AppendData(const ZDataValue& independent, const ZStringValue& dependent)
{
    return AppendPair(independent, dependent, false);
}

DataError ZDataSet::AppendDataBlock(const QVector<ZDataValue>& independent,
                                    const QVector<ZDataValue>& dependent)
{
    return AppendBlock(independent, dependent, false);
}

template <class Append> DataError ZDataSet::AppendToLastSegment(bool force, Append append)
{
    if (m_readOnly && !force)
        return DataError::DataIsReadOnly;
    uint32_t before = 0;
    uint32_t end = NoIndex;
    DataError error = DataError::UnitializedStorage;
    {
        QWriteLocker locker(m_lock.get());
        if (!m_segments.empty()) {
            before = CountSamples(true);
            ZDataSegment& segment = *m_segments.back();
            error = append(segment);
            end = segment.GetEndIndex();
        }
    }
    ReportStorageFailure(error);
    if (!Failed(error) && end != NoIndex && end >= before)
        Announce(before, end, ZData::DataChangeType::Appended, false, false, false, OwnerState());
    return error;
}

DataError ZDataSet::AppendPair(const ZDataValue& independent, const ZDataValue& dependent, bool force)
{
    return AppendToLastSegment(force, [&](ZDataSegment& segment) {
        return segment.AppendValuePair(independent + m_streamOffset, dependent);
    });
}

DataError ZDataSet::AppendPair(const ZDataValue& independent, const ZStringValue& dependent, bool force)
{
    return AppendToLastSegment(force, [&](ZDataSegment& segment) {
        return segment.AppendStringValuePair(independent + m_streamOffset, dependent);
    });
}

DataError ZDataSet::AppendBlock(const QVector<ZDataValue>& independent, const QVector<ZDataValue>& dependent,
                                bool force)
{
    if (m_readOnly && !force)
        return DataError::DataIsReadOnly;
    if (independent.size() != dependent.size())
        return DataError::InvalidValue;
    if (dependent.isEmpty())
        return DataError::NoError;
    QVector<ZDataValue> shifted;
    if (m_streamOffset != 0.0) {
        shifted = independent;
        for (ZDataValue& value : shifted)
            value += m_streamOffset;
    }
    return AppendToLastSegment(force, [&](ZDataSegment& segment) {
        return segment.AppendValueBlock(m_streamOffset != 0.0 ? shifted : independent, dependent);
    });
}

// ---- inserts and replacements ---------------------------------------------------

ZDataSegment* ZDataSet::SegmentForInsert(uint32_t index) const
{
    ZDataSegment* segment = FindSegment(index);
    if (!segment && !m_segments.empty())
        segment = m_segments.back().get();
    return segment;
}

DataError ZDataSet::InsertPair(uint32_t index, const ZDataValue& independent, const ZDataValue* dependent,
                               const ZStringValue* text, bool force)
{
    if (m_readOnly && !force)
        return DataError::DataIsReadOnly;
    if (index == NoIndex)
        return DataError::InvalidIndex;
    uint32_t before = 0;
    uint32_t after = 0;
    uint32_t segmentEnd = NoIndex;
    DataError error = DataError::UnitializedStorage;
    {
        QWriteLocker locker(m_lock.get());
        ZDataSegment* segment = SegmentForInsert(index);
        if (segment) {
            before = CountSamples(true);
            error = text ? segment->InsertStringValuePair(index, independent, *text)
                         : segment->InsertValuePair(index, independent, *dependent);
            RenumberSegments();
            after = CountSamples(true);
            segmentEnd = segment->GetEndIndex();
        }
        UpdateVisibleCountLocked();
    }
    ReportStorageFailure(error);
    if (Failed(error) || after <= before)
        return error;
    const bool appended = text ? segmentEnd == index : after == index + 1;
    Announce(index, index, appended ? ZData::DataChangeType::Appended : ZData::DataChangeType::Inserted,
             false, false, false, OwnerState());
    return error;
}

DataError ZDataSet::InsertDataAtIndex(uint32_t index, const ZDataValue& independent,
                                      const ZDataValue& dependent, bool force)
{
    return InsertPair(index, independent, &dependent, nullptr, force);
}

DataError ZDataSet::InsertStringAtIndex(uint32_t index, const ZDataValue& independent,
                                        const ZStringValue& dependent, bool force)
{
    return InsertPair(index, independent, nullptr, &dependent, force);
}

DataError ZDataSet::ReplacePair(uint32_t index, const ZDataValue& independent, const ZDataValue* dependent,
                                const ZStringValue* text, bool force)
{
    if (m_readOnly && !force)
        return DataError::DataIsReadOnly;
    bool changed = false;
    DataError error = DataError::InvalidIndex;
    {
        QWriteLocker locker(m_lock.get());
        ZDataSegment* segment = FindSegment(index);
        if (!segment)
            return DataError::InvalidIndex;
        ZDataValue oldIndependent;
        error = segment->GetIndependentValue(index, oldIndependent);
        if (Failed(error))
            return error;
        if (segment->IsStringSegment()) {
            ZStringValue oldText;
            error = segment->GetDependentStringValue(index, oldText);
            if (Failed(error))
                return error;
            const ZStringValue newText = text ? *text : ZStringValue::FromValue(*dependent);
            error = segment->SetStringValuePair(index, independent, newText);
            changed = oldText.Text() != newText.Text();
        } else {
            ZDataValue oldValue;
            error = segment->GetDependentValue(index, oldValue);
            if (Failed(error))
                return error;
            const ZDataValue newValue = dependent ? *dependent : ZDataValue(*text);
            error = segment->SetValuePair(index, independent, newValue);
            changed = oldValue != newValue;
        }
        changed = changed || oldIndependent != independent;
        RenumberSegments();
        UpdateVisibleCountLocked();
    }
    if (!Failed(error) && changed)
        Announce(index, index, ZData::DataChangeType::Modified, false, false, false, OwnerState());
    return error;
}

DataError ZDataSet::ReplaceDataAtIndex(uint32_t index, const ZDataValue& independent,
                                       const ZDataValue& dependent, bool force)
{
    return ReplacePair(index, independent, &dependent, nullptr, force);
}

DataError ZDataSet::ReplaceStringAtIndex(uint32_t index, const ZDataValue& independent,
                                         const ZStringValue& dependent, bool force)
{
    return ReplacePair(index, independent, nullptr, &dependent, force);
}

DataError ZDataSet::SetOrInsertDataAtIndex(uint32_t index, const ZDataValue& independent,
                                           const ZDataValue& dependent, bool force)
{
    bool inside = false;
    {
        QReadLocker locker(m_lock.get());
        inside = FindSegment(index) != nullptr;
    }
    return inside ? ReplaceDataAtIndex(index, independent, dependent, force)
                  : InsertDataAtIndex(index, independent, dependent, force);
}

DataError ZDataSet::SetDataAtIndex(uint32_t index, const ZDataValue& independent, const ZDataValue& dependent)
{
    return SetOrInsertDataAtIndex(index, independent, dependent, false);
}

DataError ZDataSet::SetDataAtIndex(uint32_t index, const ZDataValue& independent,
                                   const ZStringValue& dependent)
{
    bool inside = false;
    {
        QReadLocker locker(m_lock.get());
        inside = FindSegment(index) != nullptr;
    }
    return inside ? ReplaceStringAtIndex(index, independent, dependent)
                  : InsertStringAtIndex(index, independent, dependent);
}

// ---- clearing and deleting ---------------------------------------------------------

DataError ZDataSet::ClearDataAtIndex(uint32_t index, bool force)
{
    if (m_readOnly && !force)
        return DataError::DataIsReadOnly;
    bool wasEmpty = true;
    uint32_t oldCount = 0;
    uint32_t newCount = 0;
    DataError error = DataError::NoError;
    {
        QWriteLocker locker(m_lock.get());
        ZDataSegment* segment = FindSegment(index);
        if (!segment)
            return DataError::InvalidIndex;
        oldCount = segment->GetCount();
        if (segment->IsStringSegment()) {
            ZStringValue oldText;
            error = segment->GetDependentStringValue(index, oldText);
            if (Failed(error))
                return error;
            wasEmpty = oldText.Text().isEmpty();
            error = segment->SetStringValuePair(index, ZDataValue(), ZStringValue());
        } else {
            ZDataValue oldValue;
            error = segment->GetDependentValue(index, oldValue);
            if (Failed(error))
                return error;
            wasEmpty = oldValue.IsEmpty();
            error = segment->SetValuePair(index, ZDataValue(), ZDataValue());
        }
        newCount = segment->GetCount();
        const uint32_t base = segment->GetBaseIndex();
        RenumberSegments();
        UpdateVisibleCountLocked();
        oldCount += base;
        newCount += base;
    }
    if (Failed(error) || wasEmpty)
        return error;
    if (newCount < oldCount)
        Announce(newCount, oldCount - 1, ZData::DataChangeType::Deleted, false, false, false, OwnerState());
    else
        Announce(index, index, ZData::DataChangeType::Modified, false, false, false, OwnerState());
    return error;
}

DataError ZDataSet::ClearAllData(bool force)
{
    if (m_readOnly && !force)
        return DataError::DataIsReadOnly;
    uint32_t count = 0;
    {
        QWriteLocker locker(m_lock.get());
        count = CountSamples(true);
        if (m_segments.size() > 1)
            m_segments.erase(m_segments.begin(), m_segments.end() - 1);
        if (!m_segments.empty()) {
            m_segments.back()->ClearStorage();
            m_segments.back()->SetBaseIndex(0);
        }
        m_detachedBuffer.reset();
        m_dataHasBeenDeleted = false;
        m_lastStreamTime = std::numeric_limits<double>::quiet_NaN();
        UpdateVisibleCountLocked();
    }
    if (count > 0 && DataCleared.GetHandlerCount() > 0) {
        ZData::ZDataChangedEventArgs args(0, count - 1, ZData::DataChangeType::Deleted);
        DataCleared.Raise(*this, args);
    }
    return DataError::NoError;
}

DataError ZDataSet::DeleteDataAtIndex(uint32_t index, bool force)
{
    if (m_readOnly && !force)
        return DataError::DataIsReadOnly;
    DataError error = DataError::NoError;
    {
        QWriteLocker locker(m_lock.get());
        ZDataSegment* segment = FindSegment(index);
        if (!segment)
            return DataError::InvalidIndex;
        const uint32_t local = index - segment->GetBaseIndex();
        MakeStoredUnlessEdge(*segment, true, local, local);
        MakeStoredUnlessEdge(*segment, false, local, local);
        error = segment->RemoveValuePair(index);
        RenumberSegments();
        UpdateVisibleCountLocked();
    }
    if (!Failed(error))
        Announce(index, index, ZData::DataChangeType::Deleted, false, false, false, OwnerState());
    return error;
}

DataError ZDataSet::DeleteDataRangeAtIndex(QUuid& id, uint32_t first, uint32_t last, bool record)
{
    return _DeleteDataRange(id, first, last, record, false, false);
}

// The caller holds the write lock. Saves what [first, last] (absolute) of one
// store is about to lose, by the kind of store.
DataError ZDataSet::SaveDeletedColumn(ZDataSegment& segment, bool independent, uint32_t first, uint32_t last,
                                      bool keep, ZDataSetTransaction::SavedColumn& saved)
{
    IDataStorage* store = independent ? segment.GetIndependentStorage() : segment.GetDependentStorage();
    if (!store)
        return DataError::UnitializedStorage;
    const uint32_t firstLocal = first - segment.GetBaseIndex();
    const uint32_t lastLocal = last - segment.GetBaseIndex();
    const uint32_t count = lastLocal - firstLocal + 1;
    const int32_t kind = store->GetStorageType();
    switch (kind) {
    case IDataStorage::DataCache:
    case IDataStorage::StringCache: {
        if (!keep)
            return DataError::NoError;
        const bool strings = kind == IDataStorage::StringCache;
        std::unique_ptr<IDataStorage> copy;
        if (strings) {
            copy = std::make_unique<ZStringCache>(true);
        } else {
            auto values = std::make_unique<ZDataCache>(true);
            if (!values->Reserve(uint32_t(std::min<uint64_t>(uint64_t(count) + 10, 0xFFFFFFFFull))))
                return DataError::StorageBufferError;
            copy = std::move(values);
        }
        uint32_t done = 0;
        const DataError error = CopyInChunks(
            *store, firstLocal, count, strings, done,
            [&](uint32_t, const QVector<ZDataValue>& values, const QVector<ZStringValue>& texts) {
                return strings ? copy->AppendStringValues(texts) : copy->AppendValues(values);
            });
        if (Failed(error))
            return error;
        saved.kind = kind;
        saved.store = std::move(copy);
        return DataError::NoError;
    }
    case IDataStorage::IntervalCache:
        if (keep) {
            IDataStorage* clone = store->Clone();
            if (!clone)
                return DataError::StorageBufferError;
            saved.kind = IDataStorage::IntervalCache;
            saved.store.reset(clone);
        }
        MakeStoredUnlessEdge(segment, independent, firstLocal, lastLocal);
        return DataError::NoError;
    case IDataStorage::IndexCache:
        if (keep) {
            saved.kind = IDataStorage::IndexCache;
            saved.count = segment.GetCount();
        }
        return DataError::NoError;
    case IDataStorage::EvaluationCache:
    case IDataStorage::ReferenceCache:
        return DataError::InvalidOperation;
    default:
        return DataError::NoError;
    }
}

DataError ZDataSet::_DeleteDataRange(QUuid& id, uint32_t first, uint32_t last, bool record,
                                     bool suppressRecord, bool force)
{
    if (m_readOnly && !force)
        return DataError::DataIsReadOnly;
    if (first == NoIndex || last == NoIndex || last < first)
        return DataError::InvalidIndex;
    DataError error = DataError::NoError;
    uint32_t reached = last;
    bool deleted = true;
    {
        QWriteLocker locker(m_lock.get());
        const QList<ZDataSegment*> segments = SegmentsInRangeLocked(first, last);
        if (segments.isEmpty())
            return DataError::InvalidIndex;
        if (segments.size() == 1) {
            ZDataSegment& segment = *segments.front();
            const int dependentType =
                segment.GetDependentStorage() ? segment.GetDependentStorage()->GetStorageType() : -1;
            if (dependentType == IDataStorage::ModelRangeCache ||
                dependentType == IDataStorage::EvaluationCache)
                return DataError::NoError;
            reached = std::min(last, segment.GetEndIndex());
            const uint32_t firstLocal = first - segment.GetBaseIndex();
            const uint32_t lastLocal = reached - segment.GetBaseIndex();
            if (!record) {
                MakeStoredUnlessEdge(segment, true, firstLocal, lastLocal);
                MakeStoredUnlessEdge(segment, false, firstLocal, lastLocal);
            } else {
                const bool keep = !suppressRecord;
                auto transaction = std::make_unique<ZDataSetTransaction>();
                transaction->type = ZDataSetTransaction::Deletion;
                transaction->restoreIndex = first;
                transaction->restoreCount = reached - first + 1;
                transaction->segmentStart = segment.GetBaseIndex();
                error = SaveDeletedColumn(segment, true, first, reached, keep, transaction->independent);
                if (!Failed(error))
                    error = SaveDeletedColumn(segment, false, first, reached, keep, transaction->dependent);
                if (Failed(error)) {
                    LogDataError("ZDataSet: Error deleting data block, error = %1(%2).", error);
                    return error;
                }
                if (keep) {
                    transaction->id = ZExperimentUIDManager::Instance().CreateUID();
                    id = transaction->id;
                    PushTransaction(std::move(transaction));
                } else {
                    id = QUuid();
                }
            }
            error = segment.RemoveDataRange(first, reached);
        } else {
            uint32_t highest = first;
            for (ZDataSegment* segment : segments) {
                if (segment->GetCount() == 0)
                    continue;
                // Bases are renumbered only at the end, so absolute indexes stay valid here.
                const uint32_t from = std::max(first, segment->GetBaseIndex());
                const uint32_t to = std::min(last, segment->GetEndIndex());
                highest = std::max(highest, to);
                error = segment->RemoveDataRange(from, to);
                if (Failed(error))
                    break;
            }
            reached = highest;
            deleted = !Failed(error);
        }
        RemoveEmptySegments();
        UpdateVisibleCountLocked();
        if (!Failed(error) && deleted)
            m_dataHasBeenDeleted = true;
    }
    if (!Failed(error))
        Announce(first, reached, ZData::DataChangeType::Deleted, false, false, false, OwnerState());
    return error;
}

// ---- transactions ----------------------------------------------------------------

void ZDataSet::PushTransaction(std::unique_ptr<ZDataSetTransaction> record)
{
    m_transactions.push_back(std::move(record));
}

int ZDataSet::GetTransactionCount() const
{
    QReadLocker locker(m_lock.get());
    return int(m_transactions.size());
}

const ZDataSetTransaction* ZDataSet::GetTopTransaction() const
{
    QReadLocker locker(m_lock.get());
    return m_transactions.empty() ? nullptr : m_transactions.back().get();
}

// The caller holds the write lock. Gives one store back what the deletion
// saved; restored counts the samples put back into a stored column.
DataError ZDataSet::RestoreColumn(ZDataSegment& segment, bool independent, ZDataSetTransaction& record,
                                  uint32_t& restored)
{
    restored = 0;
    ZDataSetTransaction::SavedColumn& saved = independent ? record.independent : record.dependent;
    IDataStorage* store = independent ? segment.GetIndependentStorage() : segment.GetDependentStorage();
    if (!store)
        return DataError::UnitializedStorage;
    const uint32_t local = record.restoreIndex - segment.GetBaseIndex();
    switch (saved.kind) {
    case IDataStorage::DataCache:
    case IDataStorage::StringCache: {
        if (!saved.store)
            return DataError::UnitializedStorage;
        const bool strings = saved.kind == IDataStorage::StringCache;
        return CopyInChunks(
            *saved.store, 0, saved.store->GetCount(), strings, restored,
            [&](uint32_t offset, const QVector<ZDataValue>& values, const QVector<ZStringValue>& texts) {
                return strings ? store->InsertStringValues(local + offset, texts)
                               : store->InsertValues(local + offset, values);
            });
    }
    case IDataStorage::IntervalCache: {
        if (!saved.store)
            return DataError::UnitializedStorage;
        // The segment's present store goes into the record, so a failure of
        // the other column can swap it back.
        saved.store = segment.SwapStorage(independent, std::move(saved.store));
        saved.kind = -2;
        return DataError::NoError;
    }
    case IDataStorage::IndexCache:
        return store->ExtendToValue(ZDataValue(double(saved.count)), false);
    default:
        return DataError::NoError;
    }
}

DataError ZDataSet::RecoverDeletedDataBlock(const QUuid& id)
{
    if (m_readOnly)
        return DataError::DataIsReadOnly;
    uint32_t first = 0;
    uint32_t last = 0;
    DataError error = DataError::NoError;
    {
        QWriteLocker locker(m_lock.get());
        if (m_transactions.empty() || m_transactions.back()->id != id ||
            m_transactions.back()->type != ZDataSetTransaction::Deletion)
            return DataError::TransactionIDNotFound;
        ZDataSetTransaction& record = *m_transactions.back();
        // The samples go back into the segment they were taken from.
        ZDataSegment* segment = nullptr;
        for (const auto& candidate : m_segments)
            if (candidate->GetBaseIndex() == record.segmentStart) {
                segment = candidate.get();
                break;
            }
        if (!segment)
            segment = SegmentForInsert(record.restoreIndex);
        if (!segment || segment->GetBaseIndex() == NoIndex || record.restoreIndex < segment->GetBaseIndex() ||
            record.restoreIndex - segment->GetBaseIndex() > segment->GetCount())
            error = DataError::InvalidIndex;
        uint32_t restoredIndependent = 0;
        uint32_t restoredDependent = 0;
        if (!Failed(error))
            error = RestoreColumn(*segment, true, record, restoredIndependent);
        if (!Failed(error))
            error = RestoreColumn(*segment, false, record, restoredDependent);
        if (Failed(error)) {
            // Take back what one column got, so both keep the same count, and
            // keep the record for another try.
            if (segment && restoredIndependent > 0) {
                const uint32_t local = record.restoreIndex - segment->GetBaseIndex();
                segment->GetIndependentStorage()->DeleteRange(local, local + restoredIndependent - 1);
            }
            if (segment && restoredDependent > 0) {
                const uint32_t local = record.restoreIndex - segment->GetBaseIndex();
                segment->GetDependentStorage()->DeleteRange(local, local + restoredDependent - 1);
            }
            for (bool independent : {true, false}) {
                ZDataSetTransaction::SavedColumn& saved = independent ? record.independent : record.dependent;
                if (saved.kind != -2 || !segment)
                    continue;
                saved.store = segment->SwapStorage(independent, std::move(saved.store));
                saved.kind = IDataStorage::IntervalCache;
            }
            LogDataError("ZDataSet: Error recovering deleted data block, error = %1(%2)", error);
            return error;
        }
        first = record.restoreIndex;
        last = record.restoreIndex + record.restoreCount - 1;
        m_transactions.pop_back();
        RenumberSegments();
        UpdateVisibleCountLocked();
    }
    Announce(first, last, ZData::DataChangeType::Inserted, false, false, false, OwnerState());
    return DataError::NoError;
}

DataError ZDataSet::ExcludeDataRangeAtIndex(QUuid& id, uint32_t first, uint32_t last)
{
    return MarkRange(id, first, last, false, false, true);
}

DataError ZDataSet::IncludeDataRangeAtIndex(QUuid& id, uint32_t first, uint32_t last)
{
    return MarkRange(id, first, last, false, false, false);
}

DataError ZDataSet::ExcludeRange(QUuid& id, uint32_t first, uint32_t last, bool suppressRecord, bool force)
{
    return MarkRange(id, first, last, suppressRecord, force, true);
}

DataError ZDataSet::IncludeRange(QUuid& id, uint32_t first, uint32_t last, bool suppressRecord, bool force)
{
    return MarkRange(id, first, last, suppressRecord, force, false);
}

DataError ZDataSet::MarkRange(QUuid& id, uint32_t first, uint32_t last, bool suppressRecord, bool force,
                              bool exclude)
{
    id = QUuid();
    if (m_readOnly && !force)
        return DataError::DataIsReadOnly;
    if (first == NoIndex || last == NoIndex || last < first)
        return DataError::InvalidIndex;
    uint32_t reached = first;
    {
        QWriteLocker locker(m_lock.get());
        const QList<ZDataSegment*> segments = SegmentsInRangeLocked(first, last);
        if (segments.isEmpty())
            return DataError::InvalidIndex;
        QList<ZAttributeRun> runs;
        for (ZDataSegment* segment : segments) {
            if (segment->GetCount() == 0)
                continue;
            const uint32_t from = std::max(first, segment->GetBaseIndex());
            const uint32_t to = std::min(last, segment->GetEndIndex());
            const DataError error = exclude ? segment->SetExcluded(from, to - from + 1, runs)
                                            : segment->ClearExcluded(from, to - from + 1, runs);
            if (Failed(error))
                return error;
            reached = std::max(reached, to);
        }
        if (!suppressRecord) {
            auto record = std::make_unique<ZDataSetTransaction>();
            record->type = ZDataSetTransaction::Exclusion;
            record->id = ZExperimentUIDManager::Instance().CreateUID();
            record->runs = runs.toVector();
            id = record->id;
            PushTransaction(std::move(record));
        }
    }
    Announce(first, reached, ZData::DataChangeType::Attribute_Exclusion, false, false, false, OwnerState());
    return DataError::NoError;
}

DataError ZDataSet::RecoverExcludedDataBlock(const QUuid& id)
{
    if (m_readOnly)
        return DataError::DataIsReadOnly;
    std::unique_ptr<ZDataSetTransaction> record;
    {
        QWriteLocker locker(m_lock.get());
        if (m_transactions.empty() || m_transactions.back()->id != id ||
            m_transactions.back()->type != ZDataSetTransaction::Exclusion)
            return DataError::TransactionIDNotFound;
        record = std::move(m_transactions.back());
        m_transactions.pop_back();
    }
    DataError result = DataError::TransactionIDNotFound;
    QUuid ignored;
    for (const ZAttributeRun& run : record->runs) {
        const bool exclude = run.type == ZAttributeRun::BecameIncluded;
        result = MarkRange(ignored, run.first, run.last, true, false, exclude);
    }
    return result;
}

DataError ZDataSet::SetIndependentOffset(double offset, bool suppressRecord)
{
    return SetOffset(offset, suppressRecord, false);
}

DataError ZDataSet::SetDependentOffset(double offset, bool suppressRecord)
{
    return SetOffset(offset, suppressRecord, true);
}

DataError ZDataSet::SetOffset(double offset, bool suppressRecord, bool dependent)
{
    uint32_t count = 0;
    {
        QWriteLocker locker(m_lock.get());
        const ZDataSegment* first = FirstSegment();
        IDataStorage* firstStore =
            first ? (dependent ? first->GetDependentStorage() : first->GetIndependentStorage()) : nullptr;
        if (!firstStore || !firstStore->HasOffset())
            return DataError::InvalidOperation;
        if (firstStore->GetOffset() == offset)
            return DataError::NoError;
        for (const auto& segment : m_segments) {
            IDataStorage* store =
                dependent ? segment->GetDependentStorage() : segment->GetIndependentStorage();
            if (store)
                store->SetOffset(offset);
        }
        if (!suppressRecord) {
            auto record = std::make_unique<ZDataSetTransaction>();
            record->type = ZDataSetTransaction::Offset;
            record->id = ZExperimentUIDManager::Instance().CreateUID();
            record->dependentOffset = dependent;
            record->offset = offset;
            PushTransaction(std::move(record));
        }
        count = CountSamples(true);
    }
    if (count > 0)
        Announce(0, count - 1, ZData::DataChangeType::Modified, GetSamplingMode() != 0);
    return DataError::NoError;
}

bool ZDataSet::TakeTransactions(ZDataSetTransactionList& list)
{
    QWriteLocker locker(m_lock.get());
    list.TakeFrom(m_transactions);
    return true;
}

bool ZDataSet::ReplayTransactions(ZDataSetTransactionList& list)
{
    ZDataSetTransactionList::Records records;
    list.MoveInto(records);
    {
        QWriteLocker locker(m_lock.get());
        m_transactions = std::move(records);
    }
    // Applied again from a snapshot: the operations below record nothing.
    std::vector<ZDataSetTransaction*> replay;
    {
        QReadLocker locker(m_lock.get());
        for (const auto& record : m_transactions)
            replay.push_back(record.get());
    }
    QUuid ignored;
    for (ZDataSetTransaction* record : replay) {
        switch (record->type) {
        case ZDataSetTransaction::Deletion:
            if (record->restoreCount > 0)
                _DeleteDataRange(ignored, record->restoreIndex,
                                 record->restoreIndex + record->restoreCount - 1, true, true, true);
            break;
        case ZDataSetTransaction::Exclusion:
            for (const ZAttributeRun& run : record->runs)
                MarkRange(ignored, run.first, run.last, true, true,
                          run.type == ZAttributeRun::BecameExcluded);
            break;
        case ZDataSetTransaction::Offset:
            SetOffset(record->offset, true, record->dependentOffset);
            break;
        default:
            break;
        }
    }
    return true;
}

// ---- live collection -----------------------------------------------------------------

void ZDataSet::AttachStream(Zuzer::IDataStreamProvider* provider)
{
    if (!provider)
        return;
    DetachStream();
    m_streamProvider = provider;
    provider->NewData.AddHandler(MakeDelegate(this, &ZDataSet::OnNewData));
    provider->CollectionBegan.AddHandler(MakeDelegate(this, &ZDataSet::OnCollectionBegin));
    provider->CollectionEnded.AddHandler(MakeDelegate(this, &ZDataSet::OnCollectionEnd));
}

void ZDataSet::DetachStream()
{
    if (m_streamProvider) {
        m_streamProvider->NewData.RemoveHandler(MakeDelegate(this, &ZDataSet::OnNewData));
        m_streamProvider->CollectionBegan.RemoveHandler(MakeDelegate(this, &ZDataSet::OnCollectionBegin));
        m_streamProvider->CollectionEnded.RemoveHandler(MakeDelegate(this, &ZDataSet::OnCollectionEnd));
        m_streamProvider = nullptr;
    }
    QWriteLocker locker(m_lock.get());
    m_heldValue.Clear();
    m_lastStreamTime = std::numeric_limits<double>::quiet_NaN();
}

void ZDataSet::SetStreamOffset(double x)
{
    if (m_independentVariableType != TimeVariable)
        return;
    QWriteLocker locker(m_lock.get());
    if (!std::isnan(m_lastStreamTime))
        m_lastStreamTime += -x - m_streamOffset;
    m_streamOffset = -x;
}

namespace {

// The records of a stream block that are to be appended: counted records from
// begin on, the newest time among them, and whether the last one reached the
// stop value.
struct StreamRun
{
    int32_t begin = 0;
    uint32_t counted = 0;
    double newest = std::numeric_limits<double>::quiet_NaN();
    bool stopReached = false;
};

// True when the time of every record (moved by offset) lies at least the
// tolerance above the one before. Branch-free; with SSE2 two gaps a step.
bool RisesThroughout(const double* records, int32_t total, double offset)
{
    int rising = 1;
    int32_t i = 1;
#if defined(__SSE2__)
    if (total > 2) {
        const __m128d shift = _mm_set1_pd(offset);
        const __m128d tolerance = _mm_set1_pd(kStopTolerance);
        __m128d all = _mm_castsi128_pd(_mm_set1_epi32(-1));
        // The times i - 1 and i, moved.
        __m128d before = _mm_add_pd(_mm_loadh_pd(_mm_load_sd(records), records + 2), shift);
        for (; i + 2 < total; i += 2) {
            const __m128d next =
                _mm_add_pd(_mm_loadh_pd(_mm_load_sd(records + 2 * (i + 1)), records + 2 * (i + 2)), shift);
            const __m128d after = _mm_shuffle_pd(before, next, 1); // the times i and i + 1
            all = _mm_and_pd(all, _mm_cmpge_pd(_mm_sub_pd(after, before), tolerance));
            before = next;
        }
        rising = int(_mm_movemask_pd(all) == 3);
    }
#endif
    double previous = offset + records[2 * (i - 1)];
    for (; i < total; ++i) {
        const double time = offset + records[2 * i];
        rising &= int(time - previous >= kStopTolerance);
        previous = time;
    }
    return rising != 0;
}

// The usual block: its first record follows the newest time stored and its
// last one lies below the stop value.
bool FollowsAndEndsBeforeStop(const double* records, int32_t total, double offset, double newest, double stop)
{
    const double firstTime = offset + records[0];
    const double lastTime = offset + records[2 * (total - 1)];
    const bool follows = std::isnan(newest) ? !std::isnan(firstTime) : firstTime - newest >= kStopTolerance;
    return follows && stop - lastTime >= kStopTolerance;
}

bool IsNumericStore(const IDataStorage* store)
{
    return store && store->GetStorageType() == IDataStorage::DataCache;
}

// Appends count records from start to the segment, the times moved by delta
// (through the reused scratch buffer when delta is not 0).
DataError AppendRecords(ZDataSegment& segment, const double* start, uint32_t count, double delta,
                        uint32_t flags, std::vector<double>& scratch)
{
    if (delta == 0.0)
        return segment.AppendInterleavedPairs(start, start + 2 * size_t(count), count, 2, flags);
    scratch.assign(start, start + 2 * size_t(count));
    for (size_t i = 0; i < scratch.size(); i += 2)
        scratch[i] += delta;
    return segment.AppendInterleavedPairs(scratch.data(), scratch.data() + scratch.size(), count, 2, flags);
}

// Drops the samples of both stores from keep on.
DataError CutStoresBackTo(IDataStorage& dependent, IDataStorage& independent, uint32_t keep)
{
    for (IDataStorage* store : {&dependent, &independent}) {
        const uint32_t count = store->GetCount();
        if (count > keep) {
            const DataError error = store->DeleteRange(keep, count - 1);
            if (Failed(error))
                return error;
        }
    }
    return DataError::NoError;
}

// Leading records at or before the newest time already stored are repeats of
// an earlier block and are skipped. Once records are taken, the first one out
// of order (or past the stop value) ends the block, so the records taken are
// exactly the ones appended.
StreamRun ScanStreamBlock(const double* records, int32_t total, double offset, double newest, double stop)
{
    StreamRun run;
    run.newest = newest;
    if (total <= 0)
        return run;
    // The usual block follows the one before, rises throughout and stays
    // below the stop value: checked without branches per record.
    if (FollowsAndEndsBeforeStop(records, total, offset, newest, stop) &&
        RisesThroughout(records, total, offset)) {
        run.counted = uint32_t(total);
        run.newest = offset + records[2 * (total - 1)];
        return run;
    }
    for (int32_t i = 0; i < total; ++i) {
        const double v = offset + records[2 * i];
        const bool outOfOrder =
            std::isnan(v) || (!std::isnan(run.newest) && CompareStreamTimes(v, run.newest) <= 0);
        if (outOfOrder) {
            if (run.counted == 0) {
                run.begin = i + 1;
                continue;
            }
            break;
        }
        const int toStop = CompareStreamTimes(v, stop);
        if (toStop > 0)
            break;
        ++run.counted;
        run.newest = v;
        if (toStop == 0) {
            run.stopReached = true;
            break;
        }
    }
    return run;
}

} // namespace

void ZDataSet::OnNewData(Zuzer::IDataStreamProvider&, Zuzer::ZNewDataEventArgs& args)
{
    const double* records = args.GetRecords();
    const int32_t total = records ? args.GetRecordCount() : 0;
    StreamRun run;
    uint32_t firstNew = 0;
    uint32_t end = NoIndex;
    DataError error = DataError::NoError;
    if (total > 0) {
        // One write lock for the whole block: the scan reads the newest time,
        // the offset and the stop value that the append relies on.
        QWriteLocker locker(m_lock.get());
        const double offset = m_streamOffset;
        ZDataSegment* segment = m_segments.empty() ? nullptr : m_segments.back().get();
        IDataStorage* dependent = segment ? segment->GetDependentStorage() : nullptr;
        IDataStorage* independent = segment ? segment->GetIndependentStorage() : nullptr;
        // Stored times read back with the store's own offset; a stream offset
        // the store does not carry is added to the times stored.
        const double delta =
            independent && !IsInterval(independent) ? offset - independent->GetOffset() : 0.0;
        const uint32_t flags = m_provisionalStream ? ZDataValue::ProvisionalBit : 0;
        const uint32_t former = segment ? segment->GetCount() : 0;
        firstNew = segment ? segment->GetBaseIndex() + former : 0;
        bool done = false;
        // The usual block between two numeric stores is appended at once and
        // its order checked afterwards, while its records are still in the
        // cache (a pass before the append would be the one to fetch them from
        // memory). A block out of order inside is cut back to the records the
        // careful scan takes; one that could not be appended is scanned and
        // appended again the careful way.
        if (delta == 0.0 && IsNumericStore(dependent) && IsNumericStore(independent) &&
            FollowsAndEndsBeforeStop(records, total, offset, m_lastStreamTime, m_stopValue)) {
            error = segment->AppendInterleavedPairs(records, records + 2 * size_t(total), uint32_t(total), 2,
                                                    flags);
            if (RisesThroughout(records, total, offset)) {
                run.counted = uint32_t(total);
                run.newest = offset + records[2 * (total - 1)];
                done = true;
            } else if (!Failed(error)) {
                run = ScanStreamBlock(records, total, offset, m_lastStreamTime, m_stopValue);
                error = CutStoresBackTo(*dependent, *independent, former + run.counted);
                done = true;
            }
        }
        if (!done) {
            run = ScanStreamBlock(records, total, offset, m_lastStreamTime, m_stopValue);
            if (run.counted == 0)
                error = DataError::NoError;
            else if (!segment)
                error = DataError::UnitializedStorage;
            else
                error = AppendRecords(*segment, records + 2 * run.begin, run.counted, delta, flags,
                                      m_shiftedRecords);
        }
        if (segment) {
            if (!Failed(error))
                m_lastStreamTime = run.newest;
            end = segment->GetEndIndex();
        }
    }
    if (Failed(error))
        ReportStorageFailure(error);
    else if (end != NoIndex && firstNew <= end)
        Announce(firstNew, end, ZData::DataChangeType::Appended, true, false, false, OwnerState());
    if (run.stopReached && !Failed(error) && m_owner && !m_stopNotified) {
        m_stopNotified = true;
        m_owner->NotifyStopReached();
    }
    if (m_pendingStart)
        ProcessPendingStart();
}

void ZDataSet::OnCollectionBegin(Zuzer::IZuzer&, Zuzer::MeasurementEventArgs&)
{
    BeginDataCollection();
}

void ZDataSet::OnCollectionEnd(Zuzer::IZuzer&, Zuzer::MeasurementEventArgs&)
{
    EndDataCollection();
}

DataError ZDataSet::SetStopValue(double x)
{
    if (m_provisionalStream && m_pendingStart) {
        m_pendingStart->stop = x;
        return DataError::NoError;
    }
    m_stopValue = x;
    if (m_independentVariableType != TimeVariable)
        return DataError::NoError;
    uint32_t from = NoIndex;
    uint32_t count = 0;
    {
        QReadLocker locker(m_lock.get());
        const ZDataSegment* first = FirstSegment();
        IDataStorage* store = first ? first->GetIndependentStorage() : nullptr;
        if (!store || !store->IsStrictlyIncreasing())
            return DataError::NoError;
        const uint32_t found = store->FindIndex(ZDataValue(x), true, true);
        ZDataValue value;
        if (found == NoIndex || Failed(store->GetValue(found, value)))
            return DataError::NoError;
        from = CompareDoubles(value.ToDouble(), x, kStopTolerance) == 0 ? found + 1 : found;
        count = CountSamples(true);
    }
    if (count == 0 || from > count - 1)
        return DataError::NoError;
    QUuid ignored;
    return _DeleteDataRange(ignored, from, count - 1, false, false, true);
}

void ZDataSet::StartAtValue(double start, double preSpan)
{
    auto pending = std::make_unique<PendingStart>();
    pending->start = std::trunc(start / 1e-10) * 1e-10;
    pending->preSpan = preSpan;
    m_pendingStart = std::move(pending);
    ProcessPendingStart();
}

void ZDataSet::ProcessPendingStart()
{
    if (!m_pendingStart)
        return;
    uint32_t last = NoIndex;
    bool noRange = false;
    bool applyStop = false;
    double stop = 0.0;
    {
        QWriteLocker locker(m_lock.get());
        if (m_segments.empty())
            return;
        ZDataSegment& segment = *m_segments.back();
        IDataStorage* independent = segment.GetIndependentStorage();
        const uint32_t count = segment.GetCount();
        const double start = m_pendingStart->start;
        const double preSpan = m_pendingStart->preSpan;
        const double threshold = start > preSpan ? start - preSpan : 0.0;
        const uint32_t found =
            independent ? independent->FindIndex(ZDataValue(threshold), true, true) : NoIndex;
        if (found == NoIndex) {
            // Not in the data yet: looked at again when the next block arrives.
            noRange = count == 0;
        } else {
            const double formerOffset = m_streamOffset;
            m_streamOffset = std::fabs(start) > 1e-9 ? -start : 0.0;
            if (!std::isnan(m_lastStreamTime))
                m_lastStreamTime += m_streamOffset - formerOffset;
            m_provisionalStream = false;
            ZDataValue at;
            if (!Failed(independent->GetValue(found, at))) {
                independent->SetOffset(m_streamOffset);
                if (m_owner && m_owner->GetMeasurementType() == 1 && segment.GetDependentStorage())
                    segment.GetDependentStorage()->SetOffset(m_streamOffset);
            }
            DataError error = DataError::NoError;
            if (found > 0)
                error = segment.RemoveDataRange(segment.GetBaseIndex(), segment.GetBaseIndex() + found - 1);
            if (!Failed(error)) {
                uint32_t acceptedFirst = NoIndex;
                uint32_t acceptedLast = NoIndex;
                segment.AcceptPreviewData(acceptedFirst, acceptedLast);
                last = segment.GetEndIndex();
                if (acceptedLast != NoIndex && (last == NoIndex || acceptedLast > last))
                    last = acceptedLast;
            }
            RenumberSegments();
            UpdateVisibleCountLocked();
            stop = m_pendingStart->stop;
            applyStop = stop != 0.0;
            m_pendingStart.reset();
            noRange = last == NoIndex && count == 0;
            if (Failed(error))
                last = NoIndex;
        }
    }
    if (applyStop)
        SetStopValue(stop);
    if (last != NoIndex)
        Announce(0, last, ZData::DataChangeType::Modified, true, false, false, true);
    else if (noRange)
        Announce(NoIndex, NoIndex, ZData::DataChangeType::Attribute_Preview, true, false, false, true);
}

void ZDataSet::AcceptPreviewValues()
{
    uint32_t first = NoIndex;
    uint32_t last = NoIndex;
    {
        QWriteLocker locker(m_lock.get());
        if (!m_segments.empty())
            m_segments.back()->AcceptPreviewData(first, last);
    }
    if (first != NoIndex && last != NoIndex)
        Announce(first, last, ZData::DataChangeType::Attribute_Preview, true, false, false, OwnerState());
    else if (OwnerState())
        Announce(NoIndex, NoIndex, ZData::DataChangeType::Attribute_Preview, true, false, false, true);
}

void ZDataSet::DiscardPreviewValues()
{
    uint32_t first = NoIndex;
    uint32_t last = NoIndex;
    {
        QWriteLocker locker(m_lock.get());
        m_pendingStart.reset();
        m_lastStreamTime = std::numeric_limits<double>::quiet_NaN();
        if (!m_segments.empty()) {
            ZDataSegment& segment = *m_segments.back();
            segment.DiscardPreviewData(first, last);
            // Later blocks continue after the newest sample that stayed.
            ZDataValue newest;
            if (segment.GetCount() > 0 &&
                !Failed(segment.GetIndependentValue(segment.GetEndIndex(), newest)) && newest.IsRealNumber())
                m_lastStreamTime = newest.ToDouble();
        }
        RenumberSegments();
        UpdateVisibleCountLocked();
    }
    if (first != NoIndex && last != NoIndex)
        Announce(first, last, ZData::DataChangeType::Deleted, true, false, false, OwnerState());
}

DataError ZDataSet::SetPreviewValue(uint32_t index, const ZDataValue& x)
{
    uint32_t first = NoIndex;
    uint32_t last = NoIndex;
    ZDataValue dependent;
    DataError error = DataError::NoError;
    {
        QWriteLocker locker(m_lock.get());
        const uint32_t full = CountSamples(true);
        if (full == 0 || m_segments.empty())
            return DataError::InvalidIndex;
        const ZDataSegment* newest = FindSegment(full - 1);
        error = newest ? newest->GetDependentValue(full - 1, dependent) : DataError::InvalidIndex;
        if (Failed(error))
            return error;
        // A stored reading stays the one held unless an earlier preview set one.
        if (!dependent.HasAttributes(ZDataValue::ProvisionalBit) && !m_heldValue.IsEmpty())
            dependent = m_heldValue;
        m_segments.back()->DiscardPreviewData(first, last);
        RenumberSegments();
        dependent.RemoveAttributes(ZDataValue::ProvisionalBit);
        ZDataValue independent = x;
        independent.RemoveAttributes(ZDataValue::ProvisionalBit);
        if (independent.IsRealNumber())
            m_lastStreamTime = independent.ToDouble();
        ZDataSegment* segment = FindSegment(index);
        error = segment ? segment->SetValuePair(index, independent, dependent)
                        : m_segments.back()->InsertValuePair(index, independent, dependent);
        RenumberSegments();
        UpdateVisibleCountLocked();
        if (!Failed(error)) {
            m_heldValue = dependent;
            if (!m_heldValue.IsEmpty())
                m_heldValue.AddAttributes(ZDataValue::ProvisionalBit);
        }
    }
    ReportStorageFailure(error);
    if (Failed(error))
        return error;
    first = first == NoIndex ? index : std::min(first, index);
    last = last == NoIndex ? index : std::max(last, index);
    Announce(first, last, ZData::DataChangeType::Modified, true, false, false, OwnerState());
    return DataError::NoError;
}

// ---- replay --------------------------------------------------------------------------

void ZDataSet::BeginReplay(ZData::IDataReplayControl* control)
{
    if (!control || m_independentVariableType != TimeVariable)
        return;
    {
        QWriteLocker locker(m_lock.get());
        if (m_replayActive)
            return;
        m_replayControl = control;
        m_replayActive = true;
        m_growing = true;
        m_visibleCount = CountSamples(true);
        m_replayTime.Clear();
        if (m_visibleCount != 0)
            ReadIndependentLocked(m_visibleCount - 1, m_replayTime);
    }
    control->ReplayTimeUpdated.AddHandler(MakeDelegate(this, &ZDataSet::OnReplayTimeUpdated));
}

void ZDataSet::EndReplay()
{
    ZData::IDataReplayControl* control = nullptr;
    uint32_t first = NoIndex;
    uint32_t last = NoIndex;
    {
        QWriteLocker locker(m_lock.get());
        if (!m_replayActive)
            return;
        control = m_replayControl;
        m_replayControl = nullptr;
        const uint32_t full = CountSamples(true);
        if (m_visibleCount < full) {
            first = m_visibleCount;
            last = full - 1;
        }
        m_replayActive = false;
        m_growing = false;
        m_replayTime.Clear();
        m_visibleCount = 0;
    }
    if (control)
        control->ReplayTimeUpdated.RemoveHandler(MakeDelegate(this, &ZDataSet::OnReplayTimeUpdated));
    if (first != NoIndex)
        Announce(first, last, ZData::DataChangeType::Appended, false, false, true);
}

void ZDataSet::OnReplayTimeUpdated(ZData::IDataReplayControl&, ZData::ZDataReplayTimeUpdatedEventArgs& args)
{
    uint32_t first = NoIndex;
    uint32_t last = NoIndex;
    ZData::DataChangeType kind = ZData::DataChangeType::Undefined;
    {
        QWriteLocker locker(m_lock.get());
        if (!m_replayActive)
            return;
        m_replayTime = args.GetTime();
        const uint32_t full = CountSamples(true);
        const uint32_t old = m_visibleCount;
        ZDataValue firstTime;
        ZDataValue lastTime;
        const bool haveFirst = full > 0 && !Failed(ReadIndependentLocked(0, firstTime));
        const bool haveLast = full > 0 && !Failed(ReadIndependentLocked(full - 1, lastTime));
        const double time = m_replayTime.ToDouble();
        if (haveFirst && firstTime.IsRealNumber() && old != 0 &&
            CompareDoubles(time, firstTime.ToDouble(), kStopTolerance) < 0) {
            m_visibleCount = 0;
            first = 0;
            last = old - 1;
            kind = ZData::DataChangeType::Deleted;
        } else if (old < full && haveLast && lastTime.IsRealNumber() &&
                   CompareDoubles(time, lastTime.ToDouble(), kStopTolerance) > 0) {
            m_visibleCount = full;
            first = old;
            last = full - 1;
            kind = ZData::DataChangeType::Appended;
        } else {
            const ZDataSegment* segment = FirstSegment();
            IDataStorage* store = segment ? segment->GetIndependentStorage() : nullptr;
            const uint32_t found = store && store->IsStrictlyIncreasing()
                                       ? store->FindIndex(m_replayTime, false, true)
                                       : NoIndex;
            if (found == NoIndex)
                return;
            const uint32_t now = std::min(found + 1, full);
            if (now < old) {
                first = now;
                last = old - 1;
                kind = ZData::DataChangeType::Deleted;
            } else if (now > old) {
                first = old;
                last = now - 1;
                kind = ZData::DataChangeType::Appended;
            }
            m_visibleCount = now;
        }
    }
    if (kind != ZData::DataChangeType::Undefined)
        Announce(first, last, kind, false, false, true);
}

// The caller holds the write lock.
void ZDataSet::UpdateVisibleCountLocked()
{
    if (!m_replayActive)
        return;
    if (m_replayTime.IsEmpty() && m_replayControl)
        m_replayTime = ZDataValue(m_replayControl->GetCurrentReplayTime());
    const uint32_t full = CountSamples(true);
    if (m_replayTime.IsEmpty()) {
        m_visibleCount = std::min(m_visibleCount, full);
        return;
    }
    const ZDataSegment* segment = FirstSegment();
    IDataStorage* store = segment ? segment->GetIndependentStorage() : nullptr;
    const uint32_t found = store ? store->FindIndex(m_replayTime, false, false) : NoIndex;
    m_visibleCount = found == NoIndex ? 0 : std::min(found + 1, full);
}

void ZDataSet::RefreshVisibleCount()
{
    QWriteLocker locker(m_lock.get());
    UpdateVisibleCountLocked();
}

void ZDataSet::ResetReplayTime()
{
    QWriteLocker locker(m_lock.get());
    if (!m_replayActive)
        return;
    m_replayTime.Clear();
    UpdateVisibleCountLocked();
}

// ---- persistence -------------------------------------------------------------------------

namespace {

const QString kSegmentElement = QStringLiteral("DataSegmentElement");
const QString kSymbolElement = QStringLiteral("DataSymbol");
const QString kRecordElement = QStringLiteral("TransactionRecord");
const QString kDeletionElement = QStringLiteral("DeletionTransaction");
const QString kExclusionElement = QStringLiteral("ExclusionTransaction");
const QString kOffsetElement = QStringLiteral("OffsetTransaction");
const QString kRunElement = QStringLiteral("ExclusionRecoveryRecord");
const QString kIndependentColumn = QStringLiteral("IndependentStorageElement");
const QString kDependentColumn = QStringLiteral("DependentStorageElement");
const QString kStorageType = QStringLiteral("StorageType");
const QString kDependentOffset = QStringLiteral("CurrentDependentDataOffset");
const QString kIndependentOffset = QStringLiteral("CurrentIndependentDataOffset");

QString BoolText(bool value)
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

bool TextIsTrue(const QString& text)
{
    return text == QLatin1String("TRUE") || text == QLatin1String("1");
}

// An unsigned 32-bit attribute; false when missing or not such a number.
bool ReadUnsigned(const QDomElement& element, const QString& name, const QString& fallback, uint32_t& value)
{
    bool ok = false;
    const qulonglong read = element.attribute(name, fallback).toULongLong(&ok, 10);
    if (!ok || read > 0xFFFFFFFFull)
        return false;
    value = uint32_t(read);
    return true;
}

void SaveColumn(QDomElement element, ZDataSetTransaction::SavedColumn& column)
{
    const int32_t kind = column.kind < -1 ? -1 : column.kind;
    element.setAttribute(kStorageType, QString::number(kind));
    if ((kind == IDataStorage::DataCache || kind == IDataStorage::IntervalCache ||
         kind == IDataStorage::StringCache) &&
        column.store)
        column.store->Save(element);
    else if (kind == IDataStorage::IndexCache)
        element.setAttribute(QStringLiteral("CacheDataCount"), QString::number(column.count));
}

void LoadColumn(const QDomElement& element, ZDataSetTransaction::SavedColumn& column)
{
    bool ok = false;
    const int kind = element.attribute(kStorageType, QStringLiteral("-1")).toInt(&ok, 10);
    column = ZDataSetTransaction::SavedColumn();
    if (!ok)
        return;
    switch (kind) {
    case IDataStorage::DataCache:
        column.store = std::make_unique<ZDataCache>(true);
        break;
    case IDataStorage::IntervalCache:
        column.store = std::make_unique<ZIntervalCache>();
        break;
    case IDataStorage::StringCache:
        column.store = std::make_unique<ZStringCache>(true);
        break;
    case IDataStorage::IndexCache:
        if (ReadUnsigned(element, QStringLiteral("CacheDataCount"), QStringLiteral("0"), column.count))
            column.kind = kind;
        return;
    default:
        return;
    }
    column.store->Load(element);
    column.kind = kind;
}

// A saved stored column must hold exactly the samples the deletion took.
bool ColumnFits(const ZDataSetTransaction::SavedColumn& column, uint32_t count)
{
    if (column.kind == IDataStorage::DataCache || column.kind == IDataStorage::StringCache)
        return column.store && column.store->GetCount() == count;
    return true;
}

std::unique_ptr<ZDataSetTransaction> LoadRecord(const QDomElement& element)
{
    bool ok = false;
    const int type = element.attribute(QStringLiteral("TransactionRecordType")).toInt(&ok, 10);
    if (!ok)
        return nullptr;
    auto record = std::make_unique<ZDataSetTransaction>();
    record->type = type;
    record->id = QUuid(element.attribute(QStringLiteral("TransactionRecordID")));
    switch (type) {
    case ZDataSetTransaction::Deletion: {
        const QDomElement deletion = element.firstChildElement(kDeletionElement);
        const QDomElement independent = deletion.firstChildElement(kIndependentColumn);
        const QDomElement dependent = deletion.firstChildElement(kDependentColumn);
        if (deletion.isNull() || independent.isNull() || dependent.isNull())
            return nullptr;
        if (!ReadUnsigned(deletion, QStringLiteral("RestoreIndex"), QStringLiteral("0"),
                          record->restoreIndex) ||
            !ReadUnsigned(deletion, QStringLiteral("RestoreCount"), QStringLiteral("1"),
                          record->restoreCount))
            return nullptr;
        // The restored range must be a non-empty range of valid indexes.
        if (record->restoreCount == 0 ||
            uint64_t(record->restoreIndex) + record->restoreCount > 0xFFFFFFFFull)
            return nullptr;
        record->segmentStart = 0;
        ReadUnsigned(deletion, QStringLiteral("SegmentStart"), QStringLiteral("0"), record->segmentStart);
        LoadColumn(independent, record->independent);
        LoadColumn(dependent, record->dependent);
        if (!ColumnFits(record->independent, record->restoreCount) ||
            !ColumnFits(record->dependent, record->restoreCount))
            return nullptr;
        return record;
    }
    case ZDataSetTransaction::Exclusion: {
        const QDomElement exclusion = element.firstChildElement(kExclusionElement);
        if (exclusion.isNull())
            return nullptr;
        for (QDomElement run = exclusion.firstChildElement(kRunElement); !run.isNull();
             run = run.nextSiblingElement(kRunElement)) {
            const int action = run.attribute(QStringLiteral("RecoveryAction"), QStringLiteral("0")).toInt();
            if (action != ZAttributeRun::BecameExcluded && action != ZAttributeRun::BecameIncluded)
                continue;
            ZAttributeRun read;
            read.type = action;
            if (!ReadUnsigned(run, QStringLiteral("RecoveryBeginIndex"), QStringLiteral("0"), read.first) ||
                !ReadUnsigned(run, QStringLiteral("RecoveryEndIndex"), QStringLiteral("0"), read.last) ||
                read.last < read.first)
                continue;
            record->runs.append(read);
        }
        return record;
    }
    case ZDataSetTransaction::Offset: {
        const QDomElement offset = element.firstChildElement(kOffsetElement);
        if (offset.isNull())
            return nullptr;
        double value = 0.0;
        if (offset.hasAttribute(kDependentOffset) && ReadDoubleAttribute(offset, kDependentOffset, value))
            record->dependentOffset = true;
        else if (offset.hasAttribute(kIndependentOffset) &&
                 ReadDoubleAttribute(offset, kIndependentOffset, value))
            record->dependentOffset = false;
        else
            return nullptr;
        record->offset = value;
        return record;
    }
    default:
        return nullptr;
    }
}

} // namespace

void ZDataSet::SaveAttributes(QDomElement& element)
{
    element.setAttribute(QStringLiteral("Name"), m_name);
    element.setAttribute(QStringLiteral("DataSetIndVarType"), QString::number(m_independentVariableType));
    element.setAttribute(QStringLiteral("DataSetID"), m_dataSetId.toString());
    element.setAttribute(QStringLiteral("DataGroupNumber"), QString::number(m_dataGroupNumber));
    element.setAttribute(QStringLiteral("DataGroup"), QString::number(m_dataGroup));
    element.setAttribute(QStringLiteral("DataSetReadOnly"), BoolText(m_readOnly));
    WriteDoubleAttribute(element, QStringLiteral("ZeroOffsetValue"), m_zeroOffsetValue);
    element.setAttribute(QStringLiteral("DataHasBeenDeleted"), BoolText(m_dataHasBeenDeleted));
    QDomElement symbol = CreateChildElement(element, kSymbolElement);
    if (m_symbol)
        m_symbol->Save(symbol);
}

void ZDataSet::LoadAttributes(const QDomElement& element)
{
    m_name = element.attribute(QStringLiteral("Name"));
    bool ok = false;
    m_independentVariableType = element.attribute(QStringLiteral("DataSetIndVarType")).toInt(&ok, 10);
    if (!ok)
        m_independentVariableType = 0;
    m_dataSetId = QUuid(element.attribute(QStringLiteral("DataSetID")));
    m_dataGroupNumber = element.attribute(QStringLiteral("DataGroupNumber")).toUInt(&ok, 10);
    if (!ok)
        m_dataGroupNumber = 0;
    m_dataGroup = element.attribute(QStringLiteral("DataGroup")).toInt(&ok, 10);
    if (!ok)
        m_dataGroup = 0;
    if (element.hasAttribute(QStringLiteral("DataSetReadOnly")))
        m_readOnly = TextIsTrue(element.attribute(QStringLiteral("DataSetReadOnly")));
    if (element.hasAttribute(QStringLiteral("ZeroOffsetValue")))
        ReadDoubleAttribute(element, QStringLiteral("ZeroOffsetValue"), m_zeroOffsetValue);
    if (element.hasAttribute(QStringLiteral("DataHasBeenDeleted")))
        m_dataHasBeenDeleted = TextIsTrue(element.attribute(QStringLiteral("DataHasBeenDeleted")));
    LoadSymbol(element);
    if (m_dataGroup != kNoGroup && !m_subscribedToRunParameters)
        SubscribeToRunParameters();
}

void ZDataSet::LoadSymbol(const QDomElement& element)
{
    const QDomElement symbol = element.firstChildElement(kSymbolElement);
    if (symbol.isNull())
        return;
    if (!m_symbol)
        m_symbol = std::make_unique<ZDataSymbol>();
    m_symbol->Load(symbol);
}

void ZDataSet::SaveShort(QDomElement& element)
{
    element.setAttribute(QStringLiteral("DataGroupNumber"), QString::number(m_dataGroupNumber));
    QDomElement symbol = CreateChildElement(element, kSymbolElement);
    if (m_symbol)
        m_symbol->Save(symbol);
}

void ZDataSet::LoadShort(const QDomElement& element)
{
    bool ok = false;
    m_dataGroupNumber = element.attribute(QStringLiteral("DataGroupNumber")).toUInt(&ok, 10);
    if (!ok)
        m_dataGroupNumber = 0;
    LoadSymbol(element);
}

void ZDataSet::Save(QDomElement& element)
{
    SaveAttributes(element);
    for (const auto& segment : m_segments) {
        QDomElement child = CreateChildElement(element, kSegmentElement);
        segment->Save(child);
    }
}

void ZDataSet::Load(const QDomElement& element)
{
    LoadAttributes(element);
    QWriteLocker locker(m_lock.get());
    std::unique_ptr<ZDataSegment> spare;
    if (!m_segments.empty()) {
        spare = std::move(m_segments.front());
        m_segments.clear();
    }
    for (QDomElement child = element.firstChildElement(kSegmentElement); !child.isNull();
         child = child.nextSiblingElement(kSegmentElement)) {
        auto segment = std::make_unique<ZDataSegment>();
        // A segment that does not come back whole would break the pairing of
        // the two columns; it is left out.
        if (!segment->LoadStores(child) || !segment->GetDependentStorage() ||
            !segment->GetIndependentStorage()) {
            qWarning().noquote() << QStringLiteral(
                "ZDataSet: a saved segment could not be loaded and is left out");
            continue;
        }
        m_segments.push_back(std::move(segment));
    }
    if (m_segments.empty()) {
        if (spare && spare->GetDependentStorage() && spare->GetIndependentStorage()) {
            spare->ClearStorage();
            m_segments.push_back(std::move(spare));
        } else {
            m_segments.push_back(std::make_unique<ZDataSegment>(
                ZDataStorageFactory::CreateDataCache(ZDataStorageFactory::StringKind, 10, 1e-9, false, false),
                ZDataStorageFactory::CreateDataCache(ZDataStorageFactory::StringKind, 10, 1e-9, false,
                                                     false)));
        }
    }
    m_detachedBuffer.reset();
    RenumberSegments();
    const QDomElement statistics = element.firstChildElement(QStringLiteral("Statistics"));
    if (!statistics.isNull()) {
        m_statistics = std::make_unique<ZDataStats>();
        m_statistics->Load(statistics);
    }
}

void ZDataSet::SaveTransactions(QDomNode& node)
{
    QDomDocument document = node.ownerDocument();
    for (const auto& record : m_transactions) {
        QDomElement element = document.createElement(kRecordElement);
        node.appendChild(element);
        element.setAttribute(QStringLiteral("TransactionRecordType"), QString::number(record->type));
        element.setAttribute(QStringLiteral("TransactionRecordID"), record->id.toString());
        switch (record->type) {
        case ZDataSetTransaction::Deletion: {
            QDomElement deletion = CreateChildElement(element, kDeletionElement);
            deletion.setAttribute(QStringLiteral("RestoreIndex"), QString::number(record->restoreIndex));
            deletion.setAttribute(QStringLiteral("RestoreCount"), QString::number(record->restoreCount));
            deletion.setAttribute(QStringLiteral("SegmentStart"), QString::number(record->segmentStart));
            SaveColumn(CreateChildElement(deletion, kIndependentColumn), record->independent);
            SaveColumn(CreateChildElement(deletion, kDependentColumn), record->dependent);
            break;
        }
        case ZDataSetTransaction::Exclusion: {
            QDomElement exclusion = CreateChildElement(element, kExclusionElement);
            for (const ZAttributeRun& run : record->runs) {
                QDomElement child = CreateChildElement(exclusion, kRunElement);
                child.setAttribute(QStringLiteral("RecoveryAction"), QString::number(run.type));
                child.setAttribute(QStringLiteral("RecoveryBeginIndex"), QString::number(run.first));
                child.setAttribute(QStringLiteral("RecoveryEndIndex"), QString::number(run.last));
            }
            break;
        }
        case ZDataSetTransaction::Offset: {
            QDomElement offset = CreateChildElement(element, kOffsetElement);
            WriteDoubleAttribute(offset, record->dependentOffset ? kDependentOffset : kIndependentOffset,
                                 record->offset);
            break;
        }
        default:
            break;
        }
    }
}

void ZDataSet::LoadTransactions(const QDomNode& node)
{
    QWriteLocker locker(m_lock.get());
    for (QDomElement element = node.firstChildElement(kRecordElement); !element.isNull();
         element = element.nextSiblingElement(kRecordElement)) {
        std::unique_ptr<ZDataSetTransaction> record = LoadRecord(element);
        if (record)
            PushTransaction(std::move(record));
    }
}

// ---- raw sample transport ---------------------------------------------------------------

namespace {

// Raw records of count values from a numeric store, without the store's offset.
DataError ReadRecords(IDataStorage& store, uint32_t first, uint32_t count, QByteArray& records)
{
    QVector<ZDataValue> values;
    uint32_t wanted = count;
    const DataError error = store.GetValues(first, wanted, values);
    if (Failed(error))
        return error;
    if (wanted != count)
        return DataError::InvalidIndex;
    const double offset = store.GetOffset();
    records.resize(int(count) * ZDataValue::RecordSize);
    char* out = records.data();
    for (const ZDataValue& value : values) {
        const double raw =
            offset != 0.0 && value.IsRealNumber() ? value.GetRawValue() - offset : value.GetRawValue();
        out += ZDataValue::WriteRecord(out, raw, value.GetFlags());
    }
    return DataError::NoError;
}

// Reads count raw records; false for bytes that are not exactly that many
// records or hold a record of no known state.
bool ParseRecords(const char* bytes, qint64 length, uint32_t count, QVector<ZDataValue>& values)
{
    if (length != qint64(count) * ZDataValue::RecordSize)
        return false;
    values.resize(int(count));
    for (uint32_t i = 0; i < count; ++i) {
        values[int(i)] = ZDataValue::ReadRecord(bytes + qint64(i) * ZDataValue::RecordSize);
        if ((values[int(i)].GetFlags() & ZDataValue::StateMask) > 3)
            return false;
    }
    return true;
}

// Decodes one Base64 part of count records, checked as ParseRecords does.
bool DecodeRecords(const char* text, qint64 length, uint32_t count, QVector<ZDataValue>& values)
{
    QByteArray bytes;
    return Base64Decode(text, length, bytes) && ParseRecords(bytes.constData(), bytes.size(), count, values);
}

// The samples at the end of the list that are not accepted yet: the
// provisional samples of the last segments, counted back to the first segment
// that holds an accepted one.
uint32_t ProvisionalTail(const std::vector<std::unique_ptr<ZDataSegment>>& segments)
{
    uint64_t tail = 0;
    for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
        IDataStorage* store = (*it)->GetDependentStorage();
        const uint32_t count = (*it)->GetCount();
        const uint32_t accepted = store ? std::min(store->GetAcceptedCount(), count) : count;
        tail += count - accepted;
        if (accepted > 0)
            break;
    }
    return uint32_t(std::min<uint64_t>(tail, 0xFFFFFFFFu));
}

} // namespace

DataError ZDataSet::ReadRawRecords(uint32_t first, uint32_t count, uint32_t provisional, bool withIndependent,
                                   QByteArray& independentRecords, QByteArray& dependentRecords) const
{
    independentRecords.clear();
    dependentRecords.clear();
    if (count == 0)
        return DataError::NoError;
    QReadLocker locker(m_lock.get());
    const uint32_t full = CountSamples(true);
    if (first >= full)
        return DataError::InvalidIndex;
    // The accepted samples of the range always travel; of the provisional
    // samples at the end, only as many as the caller asked for.
    const uint32_t tail = std::min(ProvisionalTail(m_segments), full);
    const uint32_t travelling = full - tail + std::min(provisional, tail);
    if (first >= travelling)
        return DataError::InvalidIndex;
    const uint32_t last = uint32_t(std::min<uint64_t>(uint64_t(first) + count - 1, travelling - 1));
    const QList<ZDataSegment*> segments = SegmentsInRangeLocked(first, last);
    if (segments.isEmpty())
        return DataError::InvalidIndex;
    if (segments.size() > 1)
        return DataError::InvalidOperation;
    const ZDataSegment& segment = *segments.front();
    IDataStorage* dependent = segment.GetDependentStorage();
    IDataStorage* independent = segment.GetIndependentStorage();
    if (!dependent || dependent->GetStorageType() != IDataStorage::DataCache)
        return DataError::InvalidIndex;
    if (withIndependent && (!independent || independent->GetStorageType() != IDataStorage::DataCache))
        return DataError::InvalidOperation;
    const uint32_t n = last - first + 1;
    const uint32_t local = first - segment.GetBaseIndex();
    DataError error =
        withIndependent ? ReadRecords(*independent, local, n, independentRecords) : DataError::NoError;
    if (!Failed(error))
        error = ReadRecords(*dependent, local, n, dependentRecords);
    if (Failed(error)) {
        independentRecords.clear();
        dependentRecords.clear();
    }
    return error;
}

DataError ZDataSet::GetRawDataText(uint32_t first, uint32_t count, uint32_t provisional, bool withIndependent,
                                   QByteArray& text) const
{
    text.clear();
    QByteArray independentRecords;
    QByteArray dependentRecords;
    const DataError error =
        ReadRawRecords(first, count, provisional, withIndependent, independentRecords, dependentRecords);
    if (Failed(error) || dependentRecords.isEmpty())
        return error;
    const qint64 partLength = Base64EncodedLength(dependentRecords.size());
    text.resize(int(partLength * (withIndependent ? 2 : 1)) + 1);
    char* out = text.data();
    if (withIndependent)
        out += Base64Encode(independentRecords.constData(), independentRecords.size(), out);
    out += Base64Encode(dependentRecords.constData(), dependentRecords.size(), out);
    text.resize(int(out - text.data()));
    return DataError::NoError;
}

DataError ZDataSet::CheckRawWrite(uint32_t first, uint32_t count, bool force) const
{
    if (m_readOnly && !force)
        return DataError::DataIsReadOnly;
    if (first == NoIndex || uint64_t(first) + count - 1 >= NoIndex ||
        uint64_t(count) * ZDataValue::RecordSize > uint64_t(std::numeric_limits<int>::max() / 2))
        return DataError::InvalidIndex;
    return DataError::NoError;
}

DataError ZDataSet::SetRawDataText(uint32_t first, uint32_t count, bool withIndependent,
                                   const QByteArray& text, bool force)
{
    if (count == 0)
        return DataError::NoError;
    const DataError check = CheckRawWrite(first, count, force);
    if (Failed(check))
        return check;
    const qint64 partLength = Base64EncodedLength(qint64(count) * ZDataValue::RecordSize);
    const qint64 length = qstrnlen(text.constData(), uint(text.size()));
    if (length != partLength * (withIndependent ? 2 : 1))
        return DataError::InvalidValue;
    QVector<ZDataValue> independentValues;
    QVector<ZDataValue> dependentValues;
    const char* part = text.constData();
    if (withIndependent) {
        if (!DecodeRecords(part, partLength, count, independentValues))
            return DataError::InvalidValue;
        part += partLength;
    }
    if (!DecodeRecords(part, partLength, count, dependentValues))
        return DataError::InvalidValue;
    return WriteRawValues(first, withIndependent, independentValues, dependentValues);
}

DataError ZDataSet::WriteRawValues(uint32_t first, bool withIndependent,
                                   const QVector<ZDataValue>& independentValues,
                                   const QVector<ZDataValue>& dependentValues)
{
    const uint32_t count = uint32_t(dependentValues.size());
    const uint32_t last = first + count - 1;
    bool overlapped = false;
    DataError error = DataError::NoError;
    {
        QWriteLocker locker(m_lock.get());
        if (m_segments.empty())
            return DataError::StorageBufferError;
        const uint32_t full = CountSamples(true);
        if (first > full)
            return DataError::InvalidIndex;
        overlapped = first < full;
        ZDataSegment* segment = nullptr;
        if (overlapped) {
            const QList<ZDataSegment*> segments = SegmentsInRangeLocked(first, std::min(last, full - 1));
            if (segments.isEmpty())
                return DataError::InvalidIndex;
            if (segments.size() > 1 || (last >= full && segments.front() != m_segments.back().get()))
                return DataError::InvalidOperation;
            segment = segments.front();
        } else {
            segment = m_segments.back().get();
        }
        IDataStorage* dependent = segment->GetDependentStorage();
        IDataStorage* independent = segment->GetIndependentStorage();
        if (!dependent || !independent || dependent->GetStorageType() != IDataStorage::DataCache ||
            (withIndependent && independent->GetStorageType() != IDataStorage::DataCache))
            return DataError::StorageBufferError;
        if (withIndependent) {
            error = segment->ReplaceValueBlock(first, independentValues, dependentValues);
        } else if (IsInterval(independent) || last < full) {
            // Without times, only an evenly spaced time column can follow new samples.
            error = segment->ReplaceDependentValues(first, dependentValues);
        } else {
            error = DataError::InvalidOperation;
        }
        RenumberSegments();
        UpdateVisibleCountLocked();
    }
    ReportStorageFailure(error);
    if (!Failed(error))
        Announce(first, last, overlapped ? ZData::DataChangeType::Modified : ZData::DataChangeType::Appended,
                 true);
    return error;
}

// ---- sample blocks ------------------------------------------------------------------------

namespace {

constexpr int kBlockVersion = 1;
constexpr int kBlockWithIndependent = 0x1;
// Version byte, flag byte and piece count.
constexpr qint64 kBlockHeaderSize = 1 + 1 + 4;
// First index, count and byte length of a piece.
constexpr qint64 kPieceHeaderSize = 4 + 4 + 4;

// A piece's bytes are its raw records: the independent ones first when the
// block carries them, then the dependent ones.
struct BlockPiece
{
    uint32_t first = 0;
    uint32_t count = 0;
    QByteArray bytes;
};

} // namespace

DataError ZDataSet::SerializeBlock(uint32_t first, uint32_t count, bool withIndependent, QByteArray& block,
                                   uint32_t extraFirst, uint32_t extraCount) const
{
    block.clear();
    std::vector<BlockPiece> pieces;
    {
        // Recursive: the raw-data reads below take the lock again.
        QReadLocker locker(m_lock.get());
        const uint32_t full = CountSamples(true);
        auto addRange = [&](uint32_t from, uint32_t n) {
            if (n == 0)
                return DataError::NoError;
            if (from >= full || uint64_t(from) + n > full)
                return DataError::InvalidIndex;
            const uint32_t last = from + n - 1;
            for (ZDataSegment* segment : SegmentsInRangeLocked(from, last)) {
                if (segment->GetCount() == 0)
                    continue;
                BlockPiece piece;
                piece.first = std::max(from, segment->GetBaseIndex());
                piece.count = std::min(last, segment->GetEndIndex()) - piece.first + 1;
                // The caller chose the range, provisional samples included: all
                // of them travel.
                constexpr uint32_t everyProvisional = std::numeric_limits<uint32_t>::max();
                QByteArray dependentRecords;
                const DataError error = ReadRawRecords(piece.first, piece.count, everyProvisional,
                                                       withIndependent, piece.bytes, dependentRecords);
                if (Failed(error))
                    return error;
                piece.bytes += dependentRecords;
                pieces.push_back(std::move(piece));
            }
            return DataError::NoError;
        };
        DataError error = addRange(first, count);
        if (!Failed(error) && extraCount != 0)
            error = addRange(extraFirst, extraCount);
        if (Failed(error))
            return error;
    }
    qint64 size = kBlockHeaderSize;
    for (const BlockPiece& piece : pieces)
        size += kPieceHeaderSize + piece.bytes.size();
    if (size > std::numeric_limits<int>::max() / 2)
        return DataError::StorageBufferOverflow;
    block.resize(int(size));
    ZByteCursor cursor(block.data(), size);
    cursor.WriteInt8(kBlockVersion);
    cursor.WriteInt8(withIndependent ? kBlockWithIndependent : 0);
    cursor.WriteInt32(qint32(pieces.size()));
    for (const BlockPiece& piece : pieces) {
        cursor.WriteInt32(qint32(piece.first));
        cursor.WriteInt32(qint32(piece.count));
        cursor.WriteInt32(qint32(piece.bytes.size()));
        cursor.WriteBytes(piece.bytes.constData(), piece.bytes.size());
    }
    if (cursor.IsOverflow() || cursor.GetRemaining() != 0) {
        block.clear();
        return DataError::StorageBufferError;
    }
    return DataError::NoError;
}

DataError ZDataSet::ReadSerializedBlock(const char* bytes, qint64 length, bool withIndependent, int32_t flags)
{
    // One zero byte is the empty block a transport sends when it had nothing.
    if (bytes && length == 1 && bytes[0] == 0)
        return DataError::NoError;
    if (!bytes || length < kBlockHeaderSize)
        return DataError::InvalidValue;
    // The cursor only reads here.
    ZByteCursor cursor(const_cast<char*>(bytes), length);
    const int version = cursor.ReadInt8();
    const int blockFlags = cursor.ReadInt8();
    const qint32 pieceCount = cursor.ReadInt32();
    if (version != kBlockVersion || ((blockFlags & kBlockWithIndependent) != 0) != withIndependent ||
        pieceCount < 0 || pieceCount > cursor.GetRemaining() / kPieceHeaderSize)
        return DataError::InvalidValue;
    std::vector<BlockPiece> pieces(static_cast<size_t>(pieceCount));
    for (BlockPiece& piece : pieces) {
        piece.first = uint32_t(cursor.ReadInt32());
        piece.count = uint32_t(cursor.ReadInt32());
        const qint32 byteLength = cursor.ReadInt32();
        if (cursor.IsOverflow() || byteLength < 0 || byteLength > cursor.GetRemaining())
            return DataError::InvalidValue;
        piece.bytes.resize(byteLength);
        cursor.ReadBytes(piece.bytes.data(), byteLength);
    }
    if (cursor.IsOverflow() || cursor.GetRemaining() != 0)
        return DataError::InvalidValue;
    QVector<ZDataValue> independentValues;
    QVector<ZDataValue> dependentValues;
    for (const BlockPiece& piece : pieces) {
        if (piece.count == 0)
            continue;
        const DataError check = CheckRawWrite(piece.first, piece.count, (flags & BlockForce) != 0);
        if (Failed(check))
            return check;
        const qint64 partLength = qint64(piece.count) * ZDataValue::RecordSize;
        const char* part = piece.bytes.constData();
        if (piece.bytes.size() != partLength * (withIndependent ? 2 : 1))
            return DataError::InvalidValue;
        if (withIndependent) {
            if (!ParseRecords(part, partLength, piece.count, independentValues))
                return DataError::InvalidValue;
            part += partLength;
        }
        if (!ParseRecords(part, partLength, piece.count, dependentValues))
            return DataError::InvalidValue;
        const DataError error =
            WriteRawValues(piece.first, withIndependent, independentValues, dependentValues);
        if (Failed(error))
            return error;
    }
    return DataError::NoError;
}

// ---- range clearing and computed columns --------------------------------------------------

DataError ZDataSet::ClearDataRange(uint32_t first, uint32_t last, bool force)
{
    if (m_readOnly && !force)
        return DataError::DataIsReadOnly;
    if (last == NoIndex || last < first)
        return DataError::InvalidIndex;
    constexpr uint32_t kClearChunk = 100000;
    uint32_t before = 0;
    uint32_t after = 0;
    DataError error = DataError::NoError;
    {
        QWriteLocker locker(m_lock.get());
        before = CountSamples(true);
        if (before == 0 || first > before - 1)
            return DataError::InvalidIndex;
        last = std::min(last, before - 1);
        const QList<ZDataSegment*> segments = SegmentsInRangeLocked(first, last);
        for (ZDataSegment* segment : segments) {
            if (segment->GetCount() == 0)
                continue;
            // Bases move only when renumbered below, so absolute indexes hold.
            uint32_t from = std::max(first, segment->GetBaseIndex());
            const uint32_t to = std::min(last, segment->GetEndIndex());
            while (!Failed(error) && from <= to) {
                const uint32_t chunk = std::min(kClearChunk, to - from + 1);
                const QVector<ZDataValue> empty(static_cast<int>(chunk));
                error = segment->ReplaceValueBlock(from, empty, empty);
                from += chunk;
            }
            if (Failed(error))
                break;
        }
        RemoveEmptySegments();
        UpdateVisibleCountLocked();
        after = CountSamples(true);
    }
    if (!Failed(error))
        Announce(first, last,
                 after == before ? ZData::DataChangeType::Modified : ZData::DataChangeType::Deleted);
    return error;
}

void ZDataSet::TellStopReached(bool reached)
{
    if (reached && m_owner && !m_stopNotified) {
        m_stopNotified = true;
        m_owner->NotifyStopReached();
    }
}

namespace {

// The value, or the stop value when the value reaches it (reached tells which).
ZDataValue ClampToStop(const ZDataValue& value, double stop, bool& reached)
{
    reached = CompareStreamTimes(value.ToDouble(), stop) >= 0;
    return reached ? ZDataValue(stop) : value;
}

} // namespace

DataError ZDataSet::ExtendDataToValue(const ZDataValue& value, bool provisional, bool force)
{
    if (m_readOnly && !force)
        return DataError::DataIsReadOnly;
    bool reached = false;
    uint32_t first = NoIndex;
    uint32_t last = NoIndex;
    ZData::DataChangeType kind = ZData::DataChangeType::Undefined;
    DataError error = DataError::NoError;
    {
        QWriteLocker locker(m_lock.get());
        if (m_segments.empty())
            return DataError::UnitializedStorage;
        ZDataSegment& segment = *m_segments.back();
        const uint32_t oldEnd = segment.GetEndIndex();
        ZDataValue current;
        error = segment.GetIndependentValue(oldEnd, current);
        if (Failed(error))
            return error;
        const ZDataValue target = ClampToStop(value, m_stopValue, reached);
        const int direction = CompareStreamTimes(target.ToDouble(), current.ToDouble());
        if (direction != 0) {
            error = segment.ExtendToValue(target, provisional);
            const uint32_t newEnd = segment.GetEndIndex();
            if (!Failed(error) && direction < 0 && newEnd != oldEnd) {
                kind = ZData::DataChangeType::Deleted;
                first = newEnd == NoIndex ? segment.GetBaseIndex() : newEnd + 1;
                last = oldEnd;
            } else if (!Failed(error) && direction > 0 && newEnd != oldEnd) {
                kind = ZData::DataChangeType::Appended;
                first = oldEnd + 1;
                last = newEnd;
            }
        }
        RenumberSegments();
        UpdateVisibleCountLocked();
    }
    ReportStorageFailure(error);
    if (kind != ZData::DataChangeType::Undefined)
        Announce(first, last, kind, false, false, false, OwnerState());
    if (!Failed(error))
        TellStopReached(reached);
    return error;
}

DataError ZDataSet::ResetDataRange(const ZDataValue& start, const ZDataValue& end, bool provisional,
                                   bool force)
{
    if (m_readOnly && !force)
        return DataError::DataIsReadOnly;
    if (CompareStreamTimes(end.ToDouble(), start.ToDouble()) < 0)
        return DataError::InvalidOperation;
    bool reached = false;
    uint32_t last = NoIndex;
    ZData::DataChangeType kind = ZData::DataChangeType::Appended;
    DataError error = DataError::NoError;
    {
        QWriteLocker locker(m_lock.get());
        if (m_segments.empty())
            return DataError::UnitializedStorage;
        if (CountSamples(true) > 0)
            kind = ZData::DataChangeType::Modified;
        if (m_segments.size() > 1)
            m_segments.erase(m_segments.begin(), m_segments.end() - 1);
        ZDataSegment& segment = *m_segments.back();
        segment.ClearStorage();
        segment.SetBaseIndex(0);
        const ZDataValue target = ClampToStop(end, m_stopValue, reached);
        error = segment.AppendValuePair(start, start);
        if (!Failed(error))
            error = segment.ExtendToValue(target, provisional);
        last = segment.GetEndIndex();
        UpdateVisibleCountLocked();
    }
    ReportStorageFailure(error);
    if (!Failed(error) && last != NoIndex)
        Announce(0, last, kind, false, false, false, OwnerState());
    if (!Failed(error))
        TellStopReached(reached);
    return error;
}

// ---- block edits ----------------------------------------------------------------------------

DataError ZDataSet::SetDataAtValue(const ZDataValue& independent, const ZDataValue& dependent)
{
    if (m_readOnly)
        return DataError::DataIsReadOnly;
    uint32_t index = NoIndex;
    bool found = false;
    {
        QReadLocker locker(m_lock.get());
        const ZDataSegment* first = FirstSegment();
        IDataStorage* store = first ? first->GetIndependentStorage() : nullptr;
        if (store)
            index = store->FindInsertIndex(independent, found);
    }
    if (index == NoIndex)
        return DataError::StorageBufferError;
    return found ? ReplaceDataAtIndex(index, independent, dependent)
                 : InsertDataAtIndex(index, independent, dependent);
}

DataError ZDataSet::InsertDataBlockAtIndex(uint32_t index, const QVector<ZDataValue>& independent,
                                           const QVector<ZDataValue>& dependent, bool force)
{
    if (m_readOnly && !force)
        return DataError::DataIsReadOnly;
    if (dependent.isEmpty())
        return DataError::NoError;
    if (independent.size() != dependent.size())
        return DataError::InvalidValue;
    if (index == NoIndex || uint64_t(index) + uint64_t(dependent.size()) - 1 >= NoIndex)
        return DataError::InvalidIndex;
    const uint32_t last = index + uint32_t(dependent.size()) - 1;
    ZData::DataChangeType kind = ZData::DataChangeType::Appended;
    DataError error = DataError::NoError;
    {
        QWriteLocker locker(m_lock.get());
        if (m_segments.empty())
            return DataError::UnitializedStorage;
        ZDataSegment* segment = m_segments.back().get();
        if (index < CountSamples(true)) {
            kind = ZData::DataChangeType::Modified;
            for (auto it = m_segments.rbegin(); it != m_segments.rend(); ++it)
                if ((*it)->GetBaseIndex() != NoIndex && (*it)->GetBaseIndex() <= index) {
                    segment = it->get();
                    break;
                }
        }
        error = segment->InsertValueBlock(index, independent, dependent);
        RemoveEmptySegments();
        UpdateVisibleCountLocked();
    }
    ReportStorageFailure(error);
    if (!Failed(error))
        Announce(index, last, kind, false, false, false, OwnerState());
    return error;
}

DataError ZDataSet::WriteBlock(uint32_t index, const QVector<ZDataValue>& independent,
                               const QVector<ZDataValue>& dependent, bool truncate, bool force)
{
    if (m_readOnly && !force)
        return DataError::DataIsReadOnly;
    if (dependent.isEmpty())
        return DataError::NoError;
    if (independent.isEmpty() && truncate)
        return DataError::InvalidOperation;
    if (!independent.isEmpty() && independent.size() != dependent.size())
        return DataError::InvalidValue;
    if (index == NoIndex || uint64_t(index) + uint64_t(dependent.size()) - 1 >= NoIndex)
        return DataError::InvalidIndex;
    uint32_t last = index + uint32_t(dependent.size()) - 1;
    ZData::DataChangeType kind = ZData::DataChangeType::Undefined;
    DataError error = DataError::NoError;
    {
        QWriteLocker locker(m_lock.get());
        if (m_segments.empty())
            return DataError::UnitializedStorage;
        const uint32_t count = CountSamples(true);
        // A block that would leave a gap after the last sample is refused.
        if (index > count)
            return DataError::InvalidIndex;
        QList<ZDataSegment*> segments;
        if (index < count) {
            segments = SegmentsInRangeLocked(index, std::min(last, count - 1));
            if (last >= count && segments.last() != m_segments.back().get())
                segments.append(m_segments.back().get());
        } else {
            segments.append(m_segments.back().get());
            kind = ZData::DataChangeType::Appended;
        }
        if (kind == ZData::DataChangeType::Undefined)
            kind = ZData::DataChangeType::Modified;
        uint32_t current = index;
        int offset = 0;
        for (int i = 0; i < segments.size() && !Failed(error); ++i) {
            ZDataSegment* segment = segments[i];
            const bool lastSegment = i + 1 == segments.size();
            const int length = lastSegment
                                   ? dependent.size() - offset
                                   : int(std::min<uint64_t>(uint64_t(segment->GetEndIndex()) - current + 1,
                                                            uint64_t(dependent.size() - offset)));
            if (length <= 0)
                continue;
            const QVector<ZDataValue> dependentPart = dependent.mid(offset, length);
            error = independent.isEmpty()
                        ? segment->ReplaceDependentValues(current, dependentPart)
                        : segment->ReplaceValueBlock(current, independent.mid(offset, length), dependentPart);
            current += uint32_t(length);
            offset += length;
        }
        if (!Failed(error) && truncate && count > 0 && count - 1 > last) {
            const QList<ZDataSegment*> tail = SegmentsInRangeLocked(last + 1, count - 1);
            for (ZDataSegment* segment : tail) {
                if (segment->GetCount() == 0)
                    continue;
                error = segment->RemoveDataRange(std::max(last + 1, segment->GetBaseIndex()),
                                                 std::min(count - 1, segment->GetEndIndex()));
                if (Failed(error))
                    break;
            }
            last = count - 1;
        }
        RemoveEmptySegments();
        UpdateVisibleCountLocked();
    }
    ReportStorageFailure(error);
    if (!Failed(error))
        Announce(index, last, kind, false, independent.isEmpty(), false, OwnerState());
    return error;
}

// ---- buffered collection ------------------------------------------------------------------------

std::unique_ptr<ZDataSegment> ZDataSet::CreateSegmentLike(const ZDataSegment& model) const
{
    IDataStorage* dependent = model.GetDependentStorage();
    IDataStorage* independent = model.GetIndependentStorage();
    if (!dependent || !independent)
        return nullptr;
    const double period = m_owner ? m_owner->GetSamplingPeriod() : independent->GetSpacing();
    std::unique_ptr<IDataStorage> newIndependent =
        IsInterval(independent) && independent->GetSpacing() != period
            ? ZDataStorageFactory::CreateIntervalCache(period)
            : ZDataStorageFactory::CreateStorageLike(*independent);
    std::unique_ptr<IDataStorage> newDependent = ZDataStorageFactory::CreateStorageLike(*dependent);
    if (!newIndependent || !newDependent)
        return nullptr;
    return std::make_unique<ZDataSegment>(std::move(newDependent), std::move(newIndependent));
}

void ZDataSet::BeginDataCollection()
{
    m_collecting = true;
    {
        QWriteLocker locker(m_lock.get());
        if (!m_segments.empty()) {
            ZDataSegment& receiving = *m_segments.back();
            if (!m_detachedBuffer) {
                m_detachedBuffer = CreateSegmentLike(receiving);
                if (m_detachedBuffer)
                    m_detachedBuffer->SetBaseIndex(0);
            }
            IDataStorage* independent = receiving.GetIndependentStorage();
            if (m_owner && IsInterval(independent) &&
                independent->GetSpacing() != m_owner->GetSamplingPeriod())
                static_cast<ZIntervalCache*>(independent)->ResetWithInterval(m_owner->GetSamplingPeriod());
            receiving.ClearStorage();
            receiving.SetCollectionCounter(++m_collectionCounter);
            m_lastStreamTime = std::numeric_limits<double>::quiet_NaN();
            RenumberSegments();
            UpdateVisibleCountLocked();
        }
    }
    CollectionStarted.Raise(*this);
}

void ZDataSet::EndDataCollection()
{
    m_collecting = false;
    {
        QWriteLocker locker(m_lock.get());
        if (m_detachedBuffer && !m_segments.empty()) {
            // The frame just filled becomes the completed buffer; the other
            // segment takes its place in the list and receives the next frame.
            std::unique_ptr<ZDataSegment> filled = std::move(m_segments.back());
            m_segments.back() = std::move(m_detachedBuffer);
            m_detachedBuffer = std::move(filled);
            m_detachedBuffer->SetBaseIndex(0);
            RenumberSegments();
            UpdateVisibleCountLocked();
        }
    }
    CollectionEnded.Raise(*this);
}

void ZDataSet::CommitCompletedBuffer()
{
    QWriteLocker locker(m_lock.get());
    if (!m_detachedBuffer || m_segments.empty())
        return;
    m_segments.back() = std::move(m_detachedBuffer);
    RenumberSegments();
    UpdateVisibleCountLocked();
}

// The caller holds the lock.
const ZDataSegment* ZDataSet::CompletedBuffer() const
{
    if (m_detachedBuffer)
        return m_detachedBuffer.get();
    return m_segments.empty() ? nullptr : m_segments.back().get();
}

// The caller holds the lock. Reads of a buffer inside the list use its own
// base; the limit counts from that base.
uint32_t ZDataSet::CompletedLimit(const ZDataSegment* buffer) const
{
    if (!buffer)
        return 0;
    if (m_replayActive)
        return m_visibleCount;
    const uint32_t end = buffer->GetEndIndex();
    return end == NoIndex ? 0 : end + 1;
}

uint32_t ZDataSet::CompletedBufferCount() const
{
    QReadLocker locker(m_lock.get());
    return CompletedLimit(CompletedBuffer());
}

DataError ZDataSet::ReadCompleted(uint32_t index, ZDataValue& value, bool independent) const
{
    value.Clear();
    QReadLocker locker(m_lock.get());
    const ZDataSegment* buffer = CompletedBuffer();
    if (!buffer || index >= CompletedLimit(buffer))
        return DataError::InvalidIndex;
    return independent ? buffer->GetIndependentValue(index, value) : buffer->GetDependentValue(index, value);
}

DataError ZDataSet::ReadCompletedBlock(uint32_t first, uint32_t& count, QVector<ZDataValue>& values,
                                       bool independent) const
{
    if (count == 0) {
        values.clear();
        return DataError::NoError;
    }
    QReadLocker locker(m_lock.get());
    const ZDataSegment* buffer = CompletedBuffer();
    const uint32_t limit = CompletedLimit(buffer);
    if (!buffer || first >= limit) {
        values.clear();
        return DataError::InvalidIndex;
    }
    count = std::min(count, limit - first);
    return independent ? buffer->GetIndependentValues(first, count, values)
                       : buffer->GetDependentValues(first, count, values);
}

DataError ZDataSet::CompletedBufferValue(uint32_t index, ZDataValue& value) const
{
    return ReadCompleted(index, value, false);
}

DataError ZDataSet::CompletedBufferIndependentValue(uint32_t index, ZDataValue& value) const
{
    return ReadCompleted(index, value, true);
}

DataError ZDataSet::CompletedBufferValues(uint32_t first, uint32_t& count, QVector<ZDataValue>& values) const
{
    return ReadCompletedBlock(first, count, values, false);
}

DataError ZDataSet::CompletedBufferIndependentValues(uint32_t first, uint32_t& count,
                                                     QVector<ZDataValue>& values) const
{
    return ReadCompletedBlock(first, count, values, true);
}

DataError ZDataSet::CompletedBufferLastValue(ZDataValue& value) const
{
    value.Clear();
    QReadLocker locker(m_lock.get());
    const ZDataSegment* buffer = CompletedBuffer();
    if (!buffer)
        return DataError::UnitializedStorage;
    const uint32_t limit = CompletedLimit(buffer);
    if (limit == 0)
        return DataError::InvalidIndex;
    return buffer->GetDependentValue(limit - 1, value);
}

DataError ZDataSet::CompletedBufferValueAt(const ZDataValue& x, uint32_t& index, ZDataValue& value) const
{
    index = NoIndex;
    value.Clear();
    QReadLocker locker(m_lock.get());
    const ZDataSegment* buffer = CompletedBuffer();
    if (!buffer)
        return DataError::UnitializedStorage;
    IDataStorage* independent = buffer->GetIndependentStorage();
    const uint32_t local = independent ? independent->FindValueAnywhere(x) : NoIndex;
    // Completed-buffer indexes count from the buffer's own base.
    const uint64_t found = local == NoIndex ? uint64_t(NoIndex) : uint64_t(local) + buffer->GetBaseIndex();
    if (found < CompletedLimit(buffer)) {
        const DataError error = buffer->GetDependentValue(uint32_t(found), value);
        if (error != DataError::InvalidIndex) {
            index = uint32_t(found);
            return error;
        }
        value.Clear();
    }
    return DataError::ValueNotFound;
}
