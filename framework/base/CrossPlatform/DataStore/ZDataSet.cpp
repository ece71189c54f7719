/*
 * Presents a list of stored segments as one run of samples with global indices, each sample
 * pairing an independent with a dependent value. Reads take the lock, limit the index to the
 * visible or full count, find the segment and pass the global index on to it. During replay the
 * normal reads see just the first m_visibleCount samples, while the full variants ignore that
 * limit. Changes to the segment list take the write lock and must leave the base indices
 * contiguous. Names, times and sampling modes of run data come from the parameter manager instead.
 */
#include "DataStore/ZDataSet.h"

#include "DataStore/IDataStorage.h"
#include "DataStore/ZDataParameterManager.h"
#include "DataStore/ZDataParameterValueChangedEventArgs.h"
#include "DataStore/ZDataSegment.h"
#include "DataStore/ZDataStats.h"
#include "DataStore/ZParameterGroup.h"
#include "DataStore/ZRunParameterIds.h"

#include <QReadLocker>
#include <QReadWriteLock>
#include <QWriteLocker>
#include <cmath>

using ZData::DataError;

namespace {

constexpr int32_t kRunGroup = 1;
// A data set built with this group does not listen for run parameter changes.
constexpr int32_t kNoGroup = 0xFFF;
// The scratch block of block reads is kept between reads up to this many values.
constexpr int kLargestKeptBlock = 4 * 1024 * 1024;

bool Failed(DataError error)
{
    return error != DataError::NoError;
}

} // namespace

// Takes ownership of both stores. The lock is recursive because locked readers call each other, as
// GetDataCounts does with GetDataCount. Qt does not let a thread change the lock type while
// nesting, so code under the write lock must use helpers that take no lock, such as CountSamples
// and RenumberSegments.
ZDataSet::ZDataSet(const QUuid& dataSetId, uint32_t dataGroupNumber, int32_t dataGroup, bool readOnly,
                   int32_t independentVariableType, std::unique_ptr<IDataStorage> independent,
                   std::unique_ptr<IDataStorage> dependent, IDataSetContainer* owner)
    : m_dataSetId(dataSetId), m_dataGroupNumber(dataGroupNumber), m_dataGroup(dataGroup), m_owner(owner),
      m_independentVariableType(independentVariableType), m_readOnly(readOnly),
      m_lock(std::make_unique<QReadWriteLock>(QReadWriteLock::Recursive))
{
    // The segment expects the dependent store first, the reverse of this constructor's own order.
    auto first = std::make_unique<ZDataSegment>(std::move(dependent), std::move(independent));
    first->SetBaseIndex(0);
    m_segments.push_back(std::move(first));
    if (m_dataGroup != kNoGroup)
        SubscribeToRunParameters();
}

// Starts without segments and without a subscription, so counts are 0 and reads by index answer
// InvalidIndex until StartNewSegment adds storage.
ZDataSet::ZDataSet(IDataSetContainer* owner)
    : m_owner(owner), m_lock(std::make_unique<QReadWriteLock>(QReadWriteLock::Recursive))
{
}

ZDataSet::~ZDataSet()
{
    ZData::ZDataSetDeletedEventArgs args(m_dataSetId, this);
    // Raised before anything is torn down, so handlers can still read the samples and the id. They
    // must drop their pointer, since the object is gone once the destructor ends.
    Deleted.Raise(*this, args);
    // Without this the manager would keep a delegate to a destroyed object.
    UnsubscribeFromRunParameters();
    m_segments.clear();
    m_dataSetId = QUuid();
}

void ZDataSet::SubscribeToRunParameters()
{
    // With no manager the flag stays false, and this data set gets no rename events from run
    // parameters.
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
    // The delegate must be built from the same object and method as in SubscribeToRunParameters to
    // match the one added there.
    manager->ParameterValueChanged.RemoveHandler(MakeDelegate(this, &ZDataSet::OnRunParameterChanged));
    m_subscribedToRunParameters = false;
}

void ZDataSet::OnRunParameterChanged(ZData::IDataParameterControl&,
                                     ZData::ZDataParameterValueChangedEventArgs& args)
{
    // Lets through just the run name of this very data set. SetName raises nothing itself when it
    // writes to the manager, so for run data NameChanged comes from here.
    if (args.GetGroupId() != m_dataGroup || args.GetSetId() != m_dataSetId ||
        args.GetParameterId() != ZData::RunParameterIds::RunName)
        return;
    ZData::ZDataSetNameChangedEventArgs nameArgs(args.GetNewValue().toString());
    NameChanged.Raise(*this, nameArgs);
}

// ---- description -------------------------------------------------------

QString ZDataSet::GetName() const
{
    // A run's name is kept under its run number, so data sets with the same number share it. An
    // empty string means there is no manager or no stored name.
    if (m_dataGroup == kRunGroup) {
        ZDataParameterManager* manager = ZDataParameterManager::Instance();
        QVariant name;
        if (manager && manager->GetRunParameterValue(name, m_dataGroupNumber,
                                                     ZData::RunParameterIds::RunName) == ZData::ParameterDone)
            return name.toString();
        return QString();
    }
    return m_name;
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
    // Setting the same name again raises no event.
    if (name == m_name)
        return;
    m_name = name;
    ZData::ZDataSetNameChangedEventArgs args(name);
    NameChanged.Raise(*this, args);
}

namespace {

// An invalid QDateTime tells the caller that the manager is absent or has no such value for the
// run.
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
    // A start time held by the data set itself wins over the one recorded for the run.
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
    // Created on first request, so a data set whose symbol is never asked for uses up no default
    // shape or colour. The data set keeps ownership of the returned pointer.
    if (!m_symbol) {
        // Shape and colour advance the process-wide default sequence separately.
        m_symbol = std::make_unique<ZDataSymbol>(NextDefaultDataShape());
        m_symbol->SetColor(NextDefaultDataColor());
    }
    return m_symbol.get();
}

quint32 ZDataSet::GetSymbolColor()
{
    return GetSymbol()->GetColor();
}

void ZDataSet::SetSymbol(const ZDataSymbol& symbol)
{
    // An equal symbol raises no event, but the first symbol set does, even if it looks like a
    // default one.
    if (m_symbol && *m_symbol == symbol)
        return;
    // An existing symbol is overwritten in place, which keeps pointers handed out by GetSymbol
    // valid.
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

// Stored per data set id, not per run number. The answer 0 also covers data outside a run and a
// mode that was never stored.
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
    // Data outside a run reports sampling mode 0, so there the variable type alone decides.
    return (m_independentVariableType == 1 || m_independentVariableType == 2) && GetSamplingMode() != 2;
}

bool ZDataSet::IsReplayActive() const
{
    QReadLocker locker(m_lock.get());
    return m_replayActive;
}

// Takes no lock, so the caller must hold it for as long as it uses the pointer; RemoveSegment can
// destroy the segment otherwise.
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
    // Only the first store is asked whether it is evenly spaced; later ones are judged by having
    // the same spacing. Spacings of 0.01 and 0.02 therefore give false, and a single even segment
    // gives true.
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
    // Success here also proves that the first segment and its store exist, so they are used below
    // without a null test. The outer lock keeps the segment list unchanged between the check and
    // the read. The answer 0.0 means there is no common spacing.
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
    // Carries the last value of the latest non-empty segment across empty ones, so that the joins
    // between segments are checked too.
    ZDataValue previousLast;
    for (size_t i = 0; i < m_segments.size(); ++i) {
        const ZDataSegment& segment = *m_segments[i];
        IDataStorage* store = segment.GetDependentStorage();
        const bool last = i + 1 == m_segments.size();
        // An empty segment at the end, such as one just started, must not spoil the result; the
        // earlier segments have already passed by now.
        if (i > 0 && last && store && store->GetCount() == 0)
            return true;
        if (!store || !store->IsStrictlyIncreasing())
            return false;
        if (store->GetCount() == 0)
            continue;
        // Values 1, 2, 3 followed by 3, 4 fail here, because 3 is not greater than 3 although both
        // segments rise on their own.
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

// Both bounds are global indices and inclusive. A reversed range selects no segments and so
// answers false, here and in HasIncludedDataIn.
bool ZDataSet::HasExcludedDataIn(uint32_t first, uint32_t last) const
{
    QReadLocker locker(m_lock.get());
    for (ZDataSegment* segment : SegmentsInRange(first, last))
        if (segment->HasExcludedInRange(first, last))
            return true;
    return false;
}

bool ZDataSet::HasIncludedDataIn(uint32_t first, uint32_t last) const
{
    QReadLocker locker(m_lock.get());
    for (ZDataSegment* segment : SegmentsInRange(first, last))
        if (segment->HasIncludedInRange(first, last))
            return true;
    return false;
}

bool ZDataSet::IndependentHasOffset() const
{
    QReadLocker locker(m_lock.get());
    const ZDataSegment* first = FirstSegment();
    // The first segment speaks for the whole data set in this and the following offset queries.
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
    // A result of 0.0 can also mean that there is no store; IndependentHasOffset tells the cases
    // apart.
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
    // This is where the replay window takes effect: the reads compare their index with this
    // result, so passing full lifts the limit.
    if (m_replayActive && !full)
        return m_visibleCount;
    // Summed in 64 bits and then capped. Two segments of 3,000,000,000 samples would otherwise
    // wrap to 1,705,032,704.
    uint64_t count = 0;
    for (const auto& segment : m_segments)
        count += segment->GetCount();
    return count > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(count);
}

ZDataSegment* ZDataSet::FindSegment(uint32_t index) const
{
    // NoIndex also serves as the base of segments that lie past the index range, so it must never
    // be looked up as a sample. The caller holds the lock.
    if (index == NoIndex)
        return nullptr;
    for (const auto& segment : m_segments)
        if (segment->Contains(index))
            return segment.get();
    return nullptr;
}

// Returns neighbouring segments in storage order, which the block reads rely on to join their
// pieces. With 3 and 2 samples, the range 2 to 3 gives both segments. The pointers stay good only
// while the caller keeps its own lock, as this one ends on return.
QList<ZDataSegment*> ZDataSet::SegmentsInRange(uint32_t first, uint32_t last) const
{
    QReadLocker locker(m_lock.get());
    QList<ZDataSegment*> found;
    if (last < first || last == NoIndex)
        return found;
    auto it = m_segments.cbegin();
    while (it != m_segments.cend() && !(*it)->Contains(first))
        ++it;
    // Collects up to the segment holding last, including empty ones in between; if none holds it,
    // the rest of the list is returned.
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
        // Counts of 3, 0 and 2 give the bases 0, 3 and 3. A start beyond the index range is pinned
        // to NoIndex, and the value searches skip such segments.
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
    // Gives the new segment its base and recomputes the others from their present counts.
    RenumberSegments();
}

// The caller holds the write lock. At least one segment remains even if it is empty, and empty
// segments in the middle stay. No renumbering is needed, since the removed ones hold no samples
// and nothing follows them.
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
        // Compares addresses only, so a pointer that is not in the list changes nothing. A match
        // is destroyed, and the caller's pointer is then invalid.
        if (it->get() == segment) {
            m_segments.erase(it);
            // Later samples move down: with counts 3, 2 and 4, removing the second segment changes
            // the third one's base from 5 to 3. Global indices kept by callers may therefore point
            // at other samples.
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
    // During replay the visible samples all count as accepted.
    if (m_replayActive)
        return m_visibleCount;
    uint64_t accepted = 0;
    for (const auto& segment : m_segments) {
        IDataStorage* store = segment->GetDependentStorage();
        const uint32_t count = store ? store->GetAcceptedCount() : 0;
        accepted += count;
        // A segment with nothing accepted ends the sum, so accepted counts of 5, 0 and 4 give 5,
        // not 9.
        if (count == 0)
            break;
    }
    return uint32_t(std::min<uint64_t>(accepted, NoIndex));
}

void ZDataSet::GetDataCounts(uint32_t& count, uint32_t& accepted) const
{
    // One lock around both calls stops a change of segments or replay window from slipping in
    // between, so the two numbers belong together.
    QReadLocker locker(m_lock.get());
    count = GetDataCount();
    accepted = GetAcceptedDataCount();
}

DataError ZDataSet::ReadValue(uint32_t index, ZDataValue& value, bool full, bool independent) const
{
    // Cleared before the checks, so a failed read does not leave the caller's previous value
    // behind.
    value.Clear();
    QReadLocker locker(m_lock.get());
    // The limit depends on full: with 10 of 50 samples visible, index 20 is invalid for
    // GetDataAtIndex but allowed for GetFullDataAtIndex.
    if (index >= CountSamples(full))
        return DataError::InvalidIndex;
    const ZDataSegment* segment = FindSegment(index);
    if (!segment)
        return DataError::InvalidIndex;
    return independent ? segment->GetIndependentValue(index, value)
                       : segment->GetDependentValue(index, value);
}

DataError ZDataSet::GetDataAtIndex(uint32_t index, ZDataValue& value) const
{
    // The flags are full and then independent; the three wrappers below differ in nothing else.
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

// On entry count is the number of samples wanted, and on success it becomes the number delivered,
// which is smaller when the range runs past the end. Asking for 0 succeeds with an empty vector.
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
    // Added in 64 bits so that a huge count cannot wrap. With first 8, count 10 and limit 12, last
    // is min(17, 11) = 11 and 4 samples remain. The subtraction is sound because limit is above
    // first and so at least 1.
    const uint32_t last = uint32_t(std::min<uint64_t>(uint64_t(first) + count - 1, limit - 1));
    const QList<ZDataSegment*> segments = SegmentsInRange(first, last);
    values.clear();
    if (segments.isEmpty())
        return DataError::InvalidIndex;
    // Never deliver beyond the visible samples, even when one segment holds more.
    uint32_t remaining = last - first + 1;
    if (uint32_t(values.capacity()) < remaining)
        values.reserve(int(remaining));
    count = 0;
    uint32_t index = first;
    // One scratch block per reading thread, kept between calls so that large
    // reads do not fault in fresh memory every time.
    static thread_local QVector<ZDataValue> block;
    for (ZDataSegment* segment : segments) {
        if (remaining == 0)
            break;
        // Goes in as the number still needed and comes back as what this segment delivered.
        // Reading 2 samples from index 2 over segments of 3 and 2 takes one from each, and index
        // moves on to the next segment's base.
        uint32_t wanted = remaining;
        // The first segment reads straight into the caller's vector, so its
        // room is reused; later ones go through one temporary block each.
        QVector<ZDataValue>& target = count == 0 ? values : block;
        const DataError error = independent ? segment->GetIndependentValues(index, wanted, target)
                                            : segment->GetDependentValues(index, wanted, target);
        // A failure in a later segment discards what the earlier ones delivered, so callers never
        // get a partial block.
        if (Failed(error)) {
            values.clear();
            count = 0;
            return error;
        }
        // Data read straight into values is already in place; only the scratch block has to be
        // appended.
        if (&target == &block)
            values += block;
        count += wanted;
        remaining -= wanted;
        index += wanted;
    }
    // One very large read would otherwise tie up its memory for as long as the thread lives.
    if (block.capacity() > kLargestKeptBlock)
        block = QVector<ZDataValue>();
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

// Follows the same steps as ReadBlock, but for dependent strings and always within the visible
// samples.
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
        // Strings from earlier segments stay in values and count matches them, so the caller has
        // to test the error to recognise an incomplete block.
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
    if (index >= CountSamples(false))
        return DataError::InvalidIndex;
    const ZDataSegment* segment = FindSegment(index);
    if (!segment)
        return DataError::InvalidIndex;
    // Decided for the segment that holds the index, not for the whole data set.
    if (segment->IsStringSegment())
        return segment->GetDependentStringValue(index, value);
    // A numeric value becomes text through the owner's number format; a data
    // set without owner has no format and leaves the text empty.
    ZDataValue number;
    return segment->GetDependentValue(index, number);
}

DataError ZDataSet::GetStringAtIndex(uint32_t index, ZStringValue& value) const
{
    return ValueAsString(index, value);
}

// Finds the sample whose independent value is x and returns its global index with its dependent
// value. The index stays NoIndex if nothing is found below the limit.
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
        // For an evenly spaced first store the result is taken as a global index, which may belong
        // to a later segment; the holder is therefore looked up again.
        const uint32_t found = firstStore->FindValueAnywhere(x);
        if (found == NoIndex || found >= limit)
            return DataError::ValueNotFound;
        const ZDataSegment* holder = FindSegment(found);
        if (!holder)
            return DataError::ValueNotFound;
        index = found;
        return holder->GetDependentValue(found, value);
    }
    for (const auto& segment : m_segments) {
        IDataStorage* store = segment->GetIndependentStorage();
        // A base of NoIndex means the segment lies past the index range, so its samples have no
        // valid global index.
        if (!store || segment->GetBaseIndex() == NoIndex)
            continue;
        const uint32_t local = store->FindValue(x);
        if (local == NoIndex)
            continue;
        // The store answers relative to its own start: local 1 in a segment with base 3 is sample
        // 4. If x occurs in several segments, the first hit below the limit wins.
        const uint64_t global = uint64_t(segment->GetBaseIndex()) + local;
        if (global < limit) {
            index = uint32_t(global);
            return segment->GetDependentValue(index, value);
        }
    }
    return DataError::ValueNotFound;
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
    // Judged by the position alone, because the index is already set when the numeric read runs;
    // that read may fail without stopping the text from being fetched.
    if (found == NoIndex || found >= CountSamples(false))
        return DataError::ValueNotFound;
    return ValueAsString(found, value);
}

DataError ZDataSet::GetLastData(ZDataValue& value) const
{
    QReadLocker locker(m_lock.get());
    const uint32_t count = CountSamples(false);
    // Tested first because count - 1 would wrap around for an unsigned zero. The lock stays held,
    // so the last index still fits the segment list when it is read.
    if (count == 0) {
        value.Clear();
        return DataError::InvalidIndex;
    }
    return ReadValue(count - 1, value, false, false);
}

DataError ZDataSet::GetLastString(ZStringValue& value) const
{
    QReadLocker locker(m_lock.get());
    const uint32_t count = CountSamples(false);
    if (count == 0) {
        value.Clear();
        return DataError::InvalidIndex;
    }
    return ValueAsString(count - 1, value);
}

// Looks at the last stored sample regardless of the replay window. A sample marked provisional is
// returned itself; otherwise the value from SetHeldValue is, and ValueNotFound means that none is
// set.
DataError ZDataSet::GetLastHeldData(ZDataValue& value) const
{
    QReadLocker locker(m_lock.get());
    for (auto it = m_segments.crbegin(); it != m_segments.crend(); ++it) {
        // Skips empty segments at the end. The first one with samples decides the result, so
        // earlier segments are not consulted.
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
    // The search needs ascending values and covers the first segment alone, whose base is 0, so
    // the store's index is also the global one.
    if (!store || !store->IsStrictlyIncreasing())
        return NoIndex;
    uint32_t index = store->FindIndex(x, roundUp, mustExist);
    // Keeps the answer inside the replay window. With 10 visible samples and a hit at 25, rounding
    // up finds nothing, while rounding down gives 9.
    if (m_replayActive && index != NoIndex && index >= m_visibleCount)
        index = roundUp ? NoIndex : (m_visibleCount == 0 ? NoIndex : m_visibleCount - 1);
    return index;
}

// Searches the segments like the uneven branch of ReadAtValue, but returns just the position and
// always stays within the visible samples.
uint32_t ZDataSet::FindIndependentValue(const ZDataValue& x) const
{
    QReadLocker locker(m_lock.get());
    const uint32_t limit = CountSamples(false);
    for (const auto& segment : m_segments) {
        IDataStorage* store = segment->GetIndependentStorage();
        if (!store || segment->GetBaseIndex() == NoIndex)
            continue;
        const uint32_t local = store->FindValue(x);
        if (local == NoIndex)
            continue;
        const uint64_t global = uint64_t(segment->GetBaseIndex()) + local;
        if (global < limit)
            return uint32_t(global);
    }
    return NoIndex;
}

DataError ZDataSet::GetRawIndependentAtIndex(uint32_t index, ZDataValue& value) const
{
    if (m_independentVariableType != TimeVariable)
        return DataError::InvalidOperation;
    // Covers the sample and m_streamOffset together, so both belong to the same state. A stored
    // time of 10.0 with an offset of 2.5 gives 7.5.
    QReadLocker locker(m_lock.get());
    const DataError error = GetIndependentAtIndex(index, value);
    if (!Failed(error))
        value = value - m_streamOffset;
    return error;
}

// For time data this gives the sample belonging to a moment: by arithmetic when the first store
// has a spacing, otherwise by a binary search that needs times ascending over all segments and
// does not check this.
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
        // Rounds to the nearest step: start 0, spacing 0.5 and x 1.3 give 2.6 and so index 3. The
        // result is not compared with the sample count, so whoever reads with it depends on the
        // range check of the read.
        const double steps = std::round((x.ToDouble() - start.ToDouble()) / spacing);
        // Written as a negation so that NaN is refused too. The upper test must precede the cast,
        // because converting a double that does not fit the integer is undefined.
        if (!(steps >= 0.0) || steps >= double(NoIndex))
            return NoIndex;
        return uint32_t(steps);
    }
    if (CountSamples(false) == 0)
        return NoIndex;
    // Searches all samples, including those hidden by replay, which is why the probes below read
    // with full set. Signed 64-bit bounds leave room for the arithmetic on lo and hi.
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
            // A time after the last sample belongs to the last sample.
            if (mid == lastIndex)
                return uint32_t(mid);
            lo = mid + 1;
        } else {
            // A time before the first sample has no index.
            if (mid == 0)
                return NoIndex;
            hi = mid - 1;
        }
    }
    if (Failed(ReadValue(uint32_t(mid), probe, true, true)))
        return NoIndex;
    // No exact match, so the answer is the last sample before x. For times 0, 10, 20, 30 and x =
    // 15 the probes are 1 and 2; 15 is below 20, giving 1. Here mid cannot be 0 with x below the
    // probe, as the loop has returned by then.
    return x < probe ? uint32_t(mid - 1) : uint32_t(mid);
}

// ---- replay view ---------------------------------------------------------

void ZDataSet::SetReplayWindow(bool active, uint32_t visibleCount)
{
    QWriteLocker locker(m_lock.get());
    m_replayActive = active;
    // Must ask for the full count, since replay is already switched on and the plain count would
    // be the old window. A request for 500 with 200 samples stored gives 200.
    m_visibleCount = active ? std::min(visibleCount, CountSamples(true)) : 0;
}

void ZDataSet::SetHeldValue(const ZDataValue& value)
{
    QWriteLocker locker(m_lock.get());
    m_heldValue = value;
    // The mark shows readers of GetLastHeldData that the value is provisional. An empty value is
    // left as it is, so that it still means nothing is held.
    if (!m_heldValue.IsEmpty())
        m_heldValue.AddAttributes(ZDataValue::ProvisionalBit);
}

void ZDataSet::SetStreamOffset(double offset)
{
    QWriteLocker locker(m_lock.get());
    // Stored times do not change; GetRawIndependentAtIndex subtracts the offset at each read.
    m_streamOffset = offset;
}
