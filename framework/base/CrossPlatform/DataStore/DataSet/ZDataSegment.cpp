/*
 * Keeps a run of paired samples, a dependent and an independent value at each position, in two
 * stores, and maps absolute indexes to store positions by subtracting the base index. Changes go
 * to the dependent store first and then to the independent one; if the second refuses, the first
 * is taken back so that the counts keep in step. The dependent store's count is the count of the
 * segment. Exclusion marks live in the dependent store, while preview data are settled in both.
 * Reads and edits by index need a placed segment; appends also work before it has a base index.
 */
#include "DataStore/DataSet/ZDataSegment.h"

#include "DataStore/DataSet/ZSegmentKeptValues.h"
#include "DataStore/DataSet/ZSegmentStoreElements.h"
#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/Storage/ZDataStorageFactory.h"
#include "DataStore/Storage/ZIntervalCache.h"

#include <QDebug>
#include <QDomElement>
#include <typeinfo>

using ZData::DataError;

namespace {

constexpr uint64_t kIndexSpace = 0xFFFFFFFFull; // absolute indexes run below this

// Removes everything a store holds beyond its former count.
void CutBack(IDataStorage& storage, uint32_t formerCount)
{
    const uint32_t count = storage.GetCount();
    // Without this test an unchanged store would be given a range whose last position lies before
    // its first, and an empty one would wrap count - 1.
    if (count > formerCount)
        storage.DeleteRange(formerCount, count - 1);
}

// Fills the empty store copy with the values [first, first + count) of store
// (local indexes, already clipped to its end).
DataError CopyStoreRange(IDataStorage& store, uint32_t first, uint32_t count, IDataStorage& copy)
{
    // The kind of the copy decides what has to be carried over: real values, a start value with a
    // count, or a count alone.
    switch (copy.GetStorageType()) {
    case IDataStorage::DataCache:
    case IDataStorage::StringCache: {
        if (count == 0)
            return DataError::NoError;
        QVector<ZDataValue> values;
        // GetValues takes the count by reference and may change it, so it gets a variable of its
        // own.
        uint32_t n = count;
        const DataError error = store.GetValues(first, n, values);
        if (Failed(error))
            return error;
        return copy.AppendValues(values);
    }
    // An interval store computes its values, so the start value and the count describe the range.
    // With an interval of 0.5 in both stores, copying four values from 5.0 appends 5.0, and the
    // count of 4 then stands for 5.0, 5.5, 6.0 and 6.5.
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
    // No value is read here; the count alone is carried over.
    case IDataStorage::IndexCache:
        copy.SetCount(count);
        return DataError::NoError;
    default:
        return DataError::InvalidOperation;
    }
}

} // namespace

ZDataSegment::ZDataSegment() = default;

ZDataSegment::ZDataSegment(std::unique_ptr<IDataStorage> dependent, std::unique_ptr<IDataStorage> independent)
    : m_dependent(std::move(dependent)), m_independent(std::move(independent))
{
    NoteNumericStores();
}

ZDataSegment::~ZDataSegment() = default;

// Without a dependent store there is no count to derive an end from, so the result is NoIndex and
// callers such as CopyRange must test for it.
uint32_t ZDataSegment::GetEndIndex() const
{
    if (!m_dependent) {
        qDebug().noquote() << QStringLiteral("ZDataSegment::GetEndIndex: No Dependent Cache Found");
        return NoIndex;
    }
    return EndIndexFor(m_dependent->GetCount());
}

// The independent store is not consulted, which is why the changing methods must leave both stores
// with equal counts.
uint32_t ZDataSegment::GetCount() const
{
    return m_dependent ? m_dependent->GetCount() : 0;
}

// The sum is formed in 64 bits because base plus count can pass the 32-bit range. A segment that
// is not placed contains no index, and neither does one without a dependent store, since its count
// is 0.
bool ZDataSegment::Contains(uint32_t index) const
{
    return IsPlaced() && index >= m_baseIndex && uint64_t(index) < uint64_t(m_baseIndex) + GetCount();
}

// Tells whether the segment may hold count samples without its indexes leaving the index space.
// With base 0xFFFFFFF0 a count of 15 still fits, ending at index 0xFFFFFFFE, and 16 does not.
// Before placement there is no base to check against, so any count passes.
bool ZDataSegment::FitsCount(uint64_t count) const
{
    return !IsPlaced() || uint64_t(m_baseIndex) + count <= kIndexSpace;
}

void ZDataSegment::SetDependentStorage(std::unique_ptr<IDataStorage> storage)
{
    m_dependent = std::move(storage);
    NoteNumericStores();
}

void ZDataSegment::SetIndependentStorage(std::unique_ptr<IDataStorage> storage)
{
    m_independent = std::move(storage);
    NoteNumericStores();
}

// Remembers which stores are plain numeric ones, so that AppendOneValuePair can test two pointers
// instead of checking types for each sample. The pointers own nothing and must be renewed when a
// store is replaced, or they would describe the former one.
void ZDataSegment::NoteNumericStores()
{
    // Exactly the numeric store: a kind derived from it may read differently.
    auto numeric = [](const IDataStorage* store) -> const ZDataCache* {
        return store && typeid(*store) == typeid(ZDataCache) ? static_cast<const ZDataCache*>(store)
                                                             : nullptr;
    };
    m_numericDependent = numeric(m_dependent.get());
    m_numericIndependent = numeric(m_independent.get());
}

bool ZDataSegment::IsStringSegment() const
{
    return m_dependent && m_dependent->IsStringStorage();
}

// Common gate of the reads by index; after it passes, index - m_baseIndex cannot wrap. The range
// is tested first, so a missing dependent store shows up as InvalidIndex, because the count is
// then 0, while a missing independent store gives UnitializedStorage.
DataError ZDataSegment::CheckRead(uint32_t index, const IDataStorage* storage) const
{
    if (!Contains(index))
        return DataError::InvalidIndex;
    if (!storage)
        return DataError::UnitializedStorage;
    return DataError::NoError;
}

DataError ZDataSegment::GetDependentValue(uint32_t index, ZDataValue& value) const
{
    const DataError check = CheckRead(index, m_dependent.get());
    return Failed(check) ? check : m_dependent->GetValue(index - m_baseIndex, value);
}

DataError ZDataSegment::GetDependentStringValue(uint32_t index, ZStringValue& value) const
{
    const DataError check = CheckRead(index, m_dependent.get());
    return Failed(check) ? check : m_dependent->GetStringValue(index - m_baseIndex, value);
}

// The range check covers the first index only. The count goes on to the store by reference, so a
// caller should use the count it gets back rather than the one it asked for.
DataError ZDataSegment::GetDependentValues(uint32_t index, uint32_t& count, QVector<ZDataValue>& values) const
{
    const DataError check = CheckRead(index, m_dependent.get());
    return Failed(check) ? check : m_dependent->GetValues(index - m_baseIndex, count, values);
}

DataError ZDataSegment::GetDependentStringValues(uint32_t index, uint32_t& count,
                                                 QVector<ZStringValue>& values) const
{
    const DataError check = CheckRead(index, m_dependent.get());
    return Failed(check) ? check : m_dependent->GetStringValues(index - m_baseIndex, count, values);
}

DataError ZDataSegment::GetIndependentValue(uint32_t index, ZDataValue& value) const
{
    const DataError check = CheckRead(index, m_independent.get());
    return Failed(check) ? check : m_independent->GetValue(index - m_baseIndex, value);
}

DataError ZDataSegment::GetIndependentValues(uint32_t index, uint32_t& count,
                                             QVector<ZDataValue>& values) const
{
    const DataError check = CheckRead(index, m_independent.get());
    return Failed(check) ? check : m_independent->GetValues(index - m_baseIndex, count, values);
}

DataError ZDataSegment::ReadDependentValuesInto(uint32_t index, uint32_t& count,
                                                ZDataValue* destination) const
{
    const DataError check = CheckRead(index, m_dependent.get());
    return Failed(check) ? check : m_dependent->ReadValuesInto(index - m_baseIndex, count, destination);
}

DataError ZDataSegment::ReadDependentSplitInto(uint32_t index, uint32_t& count, double* values,
                                               uint32_t* flags, bool& plain) const
{
    // Set before the check so that the caller finds a defined value even when the read is refused
    // and the store is never asked.
    plain = false;
    const DataError check = CheckRead(index, m_dependent.get());
    return Failed(check) ? check
                         : m_dependent->ReadSplitInto(index - m_baseIndex, count, values, flags, plain);
}

DataError ZDataSegment::ReadIndependentValuesInto(uint32_t index, uint32_t& count,
                                                  ZDataValue* destination) const
{
    const DataError check = CheckRead(index, m_independent.get());
    return Failed(check) ? check : m_independent->ReadValuesInto(index - m_baseIndex, count, destination);
}

// After the dependent store took a change: when the independent store refused
// its part, the dependent store goes back to its former count.
DataError ZDataSegment::FinishPair(DataError independentResult, uint32_t formerCount)
{
    if (Failed(independentResult))
        CutBack(*m_dependent, formerCount);
    return independentResult;
}

// Shared path of the appends: checks stores and room, appends to the dependent store, then to the
// independent one. The caller supplies the two append steps and the number of samples, which must
// match what those steps really add, because the room check relies on it.
template <class AppendDependent, class AppendIndependent>
DataError ZDataSegment::AppendPairs(uint64_t added, AppendDependent appendDependent,
                                    AppendIndependent appendIndependent)
{
    if (!m_dependent || !m_independent)
        return DataError::UnitializedStorage;
    // The former count is taken before either store changes, since it is the mark to which a
    // failed append is cut back.
    const uint32_t former = m_dependent->GetCount();
    if (!FitsCount(uint64_t(former) + added))
        return DataError::StorageBufferOverflow;
    const DataError result = appendDependent(*m_dependent);
    // A block append can fail after part of it was stored, so the surplus is cut off here before
    // the independent store has been touched.
    if (Failed(result)) {
        CutBack(*m_dependent, former);
        return result;
    }
    return FinishPair(appendIndependent(*m_independent), former);
}

DataError ZDataSegment::AppendValuePair(const ZDataValue& independent, const ZDataValue& dependent)
{
    return AppendPairs(
        1, [&](IDataStorage& store) { return store.AppendValue(dependent); },
        [&](IDataStorage& store) { return store.AppendValue(independent); });
}

// Appends one sample and reports the count before it, which is also the position of the new sample
// when the append succeeds. Segments with any store that is not plainly numeric take the general
// path.
DataError ZDataSegment::AppendOneValuePair(const ZDataValue& independent, const ZDataValue& dependent,
                                           uint32_t& formerCount)
{
    if (!m_numericDependent || !m_numericIndependent) {
        formerCount = GetCount();
        return AppendValuePair(independent, dependent);
    }
    // Both stores are exactly ZDataCache (NoteNumericStores): the steps of
    // AppendPairs with direct calls.
    auto* dependentStore = static_cast<ZDataCache*>(m_dependent.get());
    auto* independentStore = static_cast<ZDataCache*>(m_independent.get());
    const uint32_t former = dependentStore->GetRecordCount();
    formerCount = former;
    // Same limit as FitsCount with one more sample. The 64-bit sum keeps a base near the top of
    // the index space from wrapping round and passing the test.
    if (IsPlaced() && uint64_t(m_baseIndex) + former + 1 > kIndexSpace)
        return DataError::StorageBufferOverflow;
    // Naming the class in the call bypasses virtual dispatch, which is correct only while the
    // store is exactly a ZDataCache.
    DataError result = dependentStore->ZDataCache::AppendValue(dependent);
    if (result == DataError::NoError)
        result = independentStore->ZDataCache::AppendValue(independent);
    if (result != DataError::NoError)
        CutBack(*m_dependent, former);
    return result;
}

DataError ZDataSegment::AppendStringValuePair(const ZDataValue& independent, const ZStringValue& dependent)
{
    return AppendPairs(
        1, [&](IDataStorage& store) { return store.AppendStringValue(dependent); },
        [&](IDataStorage& store) { return store.AppendValue(independent); });
}

// Both blocks must have the same length: the room check uses the dependent size, and the
// independent size is not compared with it here.
DataError ZDataSegment::AppendValueBlock(const QVector<ZDataValue>& independent,
                                         const QVector<ZDataValue>& dependent)
{
    return AppendPairs(
        uint64_t(dependent.size()), [&](IDataStorage& store) { return store.AppendValues(dependent); },
        [&](IDataStorage& store) { return store.AppendValues(independent); });
}

// Both arrays must hold count values. With provisional counts given, each store receives its own
// number, since the two stores may differ in how many of the values are provisional.
DataError ZDataSegment::AppendValueArrays(const ZDataValue* independent, const ZDataValue* dependent,
                                          uint32_t count, const ZProvisionalCounts* provisional)
{
    if (provisional)
        return AppendPairs(
            count,
            [&](IDataStorage& store) {
                return store.AppendCountedValueArray(dependent, count, provisional->dependent);
            },
            [&](IDataStorage& store) {
                return store.AppendCountedValueArray(independent, count, provisional->independent);
            });
    return AppendPairs(
        count, [&](IDataStorage& store) { return store.AppendValueArray(dependent, count); },
        [&](IDataStorage& store) { return store.AppendValueArray(independent, count); });
}

// Makes room in both stores ahead of appends. It does not check the index space; the append itself
// still does that.
DataError ZDataSegment::ReserveRoomFor(uint32_t more)
{
    if (!m_dependent || !m_independent)
        return DataError::UnitializedStorage;
    const DataError result = m_dependent->ReserveRoomFor(more);
    return Failed(result) ? result : m_independent->ReserveRoomFor(more);
}

DataError ZDataSegment::AppendStringValueBlock(const QVector<ZDataValue>& independent,
                                               const QVector<ZStringValue>& dependent)
{
    return AppendPairs(
        uint64_t(dependent.size()), [&](IDataStorage& store) { return store.AppendStringValues(dependent); },
        [&](IDataStorage& store) { return store.AppendValues(independent); });
}

// Splits one array of alternating values over the two stores: the independent series starts at
// data and the dependent one a double later. For x0 y0 x1 y1 with step 2 the independent store
// starts at x0 and the dependent store at y0.
DataError ZDataSegment::AppendInterleavedPairs(const double* data, const double* end, uint32_t count,
                                               int step, uint32_t flags)
{
    if (!m_dependent || !m_independent)
        return DataError::UnitializedStorage;
    // No data is not an error; the stores stay as they are.
    if (count == 0 || !data || !end || end <= data)
        return DataError::NoError;
    // A step of 1 would make the two series overlap, as each sample takes two doubles.
    if (step < 2)
        return DataError::InvalidValue;
    return AppendPairs(
        count, [&](IDataStorage& store) { return store.AppendDoubles(data + 1, end, count, step, flags); },
        [&](IDataStorage& store) { return store.AppendDoubles(data, end, count, step, flags); });
}

// Extends both stores up to an independent value instead of by a number of samples. How many
// samples this adds is known only to the stores, so both former counts are noted first and
// restored with SetCount if the second store fails.
DataError ZDataSegment::ResizeToIndependentValue(const ZDataValue& value, bool provisional)
{
    if (!m_dependent || !m_independent)
        return DataError::UnitializedStorage;
    const uint32_t former = m_dependent->GetCount();
    const uint32_t formerIndependent = m_independent->GetCount();
    const DataError result = m_dependent->ExtendToValue(value, provisional);
    if (Failed(result)) {
        m_dependent->SetCount(former);
        return result;
    }
    const DataError independentResult = m_independent->ExtendToValue(value, provisional);
    if (Failed(independentResult)) {
        m_dependent->SetCount(former);
        m_independent->SetCount(formerIndependent);
    }
    return independentResult;
}

// Shared path of the single inserts. An index at or beyond the end is accepted as well, so this
// checks against the base index and not with Contains. The caller supplies the insert into the
// dependent store, as a number or as text.
template <class InsertDependent>
DataError ZDataSegment::InsertPair(uint32_t index, const ZDataValue& independent,
                                   InsertDependent insertDependent)
{
    if (!IsPlaced() || index < m_baseIndex)
        return DataError::InvalidIndex;
    if (!m_dependent || !m_independent)
        return DataError::UnitializedStorage;
    const uint32_t pos = index - m_baseIndex;
    const uint32_t former = m_dependent->GetCount();
    // An insert past the end makes the store reach up to the position. With 5 samples and position
    // 8 the room check is made for 9, with 10 samples and position 3 for 11.
    if (!FitsCount(uint64_t(std::max(former, pos)) + 1))
        return DataError::StorageBufferOverflow;
    const DataError result = insertDependent(*m_dependent, pos);
    if (Failed(result)) {
        // Cutting back fits only when the insert was at or past the end. Inside the store the tail
        // consists of older samples, which must not be dropped.
        if (pos >= former)
            CutBack(*m_dependent, former);
        return result;
    }
    const DataError independentResult = m_independent->InsertValue(pos, independent);
    // Taking the insert back depends on where it went: inside the former samples the one new value
    // is deleted, which moves the later ones back, while past the end the store is cut to its
    // former count, removing any filler as well.
    if (Failed(independentResult)) {
        if (pos < former)
            m_dependent->DeleteValue(pos);
        else
            CutBack(*m_dependent, former);
    }
    return independentResult;
}

DataError ZDataSegment::InsertValuePair(uint32_t index, const ZDataValue& independent,
                                        const ZDataValue& dependent)
{
    return InsertPair(index, independent,
                      [&](IDataStorage& store, uint32_t pos) { return store.InsertValue(pos, dependent); });
}

DataError ZDataSegment::InsertStringValuePair(uint32_t index, const ZDataValue& independent,
                                              const ZStringValue& dependent)
{
    return InsertPair(index, independent, [&](IDataStorage& store, uint32_t pos) {
        return store.InsertStringValue(pos, dependent);
    });
}

// Inserts a block of samples before index, or past the end. Both blocks must have the same length,
// since the room check and the undo use the dependent size.
DataError ZDataSegment::InsertValueBlock(uint32_t index, const QVector<ZDataValue>& independent,
                                         const QVector<ZDataValue>& dependent)
{
    if (!IsPlaced() || index < m_baseIndex)
        return DataError::InvalidIndex;
    if (dependent.isEmpty())
        return DataError::NoError;
    if (!m_dependent || !m_independent)
        return DataError::UnitializedStorage;
    const uint32_t pos = index - m_baseIndex;
    const uint32_t former = m_dependent->GetCount();
    const uint32_t size = uint32_t(dependent.size());
    if (!FitsCount(uint64_t(std::max(former, pos)) + size))
        return DataError::StorageBufferOverflow;
    const DataError result = m_dependent->InsertValues(pos, dependent);
    if (Failed(result)) {
        CutBack(*m_dependent, former);
        return result;
    }
    const DataError independentResult = m_independent->InsertValues(pos, independent);
    // With 10 former samples, a block of 4 inserted at position 3 occupies 3 to 6, so exactly that
    // range is deleted again. At or past the end a cut to the former count does it.
    if (Failed(independentResult)) {
        if (pos >= former)
            CutBack(*m_dependent, former);
        else
            m_dependent->DeleteRange(pos, pos + size - 1);
    }
    return independentResult;
}

// Runs a change on both stores and undoes the dependent part if the independent store refuses.
// Both stores must exist, and the caller must have read whatever undo needs beforehand, because
// the old values are gone once the first change has run.
template <class ChangeDependent, class ChangeIndependent, class Undo>
DataError ZDataSegment::ChangeBoth(ChangeDependent changeDependent, ChangeIndependent changeIndependent,
                                   Undo undo)
{
    DataError result = changeDependent(*m_dependent);
    if (!Failed(result)) {
        result = changeIndependent(*m_independent);
        if (Failed(result))
            undo(*m_dependent);
    }
    // Runs after success and failure alike, since a store may have changed its count even when the
    // change or its undo did not fully go through.
    MatchCounts();
    return result;
}

// Shared path for changing or removing the sample at one index. It reads the old dependent value
// first, then lets ChangeBoth apply the change; undo names the ZSegmentKeptValues method that puts
// the old value back, overwriting for a set and inserting for a removal.
template <class ChangeDependent, class ChangeIndependent, class Undo>
DataError ZDataSegment::EditPairAt(uint32_t index, bool keepText, ChangeDependent changeDependent,
                                   ChangeIndependent changeIndependent, Undo undo)
{
    const DataError check = CheckRead(index, m_dependent.get());
    if (Failed(check))
        return check;
    // CheckRead looked at the dependent store only, so the independent one needs its own test.
    if (!m_independent)
        return DataError::UnitializedStorage;
    const uint32_t pos = index - m_baseIndex;
    // The old value is kept as text when the store holds strings or the caller writes a string; a
    // number could not bring a text back.
    ZSegmentKeptValues kept(keepText || m_dependent->IsStringStorage());
    const DataError read = kept.ReadOne(*m_dependent, pos);
    if (Failed(read))
        return read;
    return ChangeBoth([&](IDataStorage& store) { return changeDependent(store, pos); },
                      [&](IDataStorage& store) { return changeIndependent(store, pos); },
                      [&](IDataStorage& store) { (kept.*undo)(store, pos); });
}

DataError ZDataSegment::SetValuePair(uint32_t index, const ZDataValue& independent,
                                     const ZDataValue& dependent)
{
    return EditPairAt(
        index, false, [&](IDataStorage& store, uint32_t pos) { return store.SetValue(pos, dependent); },
        [&](IDataStorage& store, uint32_t pos) { return store.SetValue(pos, independent); },
        &ZSegmentKeptValues::WriteBackOne);
}

DataError ZDataSegment::SetStringValuePair(uint32_t index, const ZDataValue& independent,
                                           const ZStringValue& dependent)
{
    return EditPairAt(
        index, true, [&](IDataStorage& store, uint32_t pos) { return store.SetStringValue(pos, dependent); },
        [&](IDataStorage& store, uint32_t pos) { return store.SetValue(pos, independent); },
        &ZSegmentKeptValues::WriteBackOne);
}

// Shared path for overwriting dependent values from an index on, which may also run past the end
// and lengthen the store. whenEmpty decides the result for an empty block; follow receives the
// result of the write and brings the independent store into line.
template <class WhenEmpty, class Follow>
DataError ZDataSegment::OverwriteFrom(uint32_t index, const QVector<ZDataValue>& dependent,
                                      WhenEmpty whenEmpty, Follow follow)
{
    if (!IsPlaced() || index < m_baseIndex)
        return DataError::InvalidIndex;
    if (!m_dependent || !m_independent)
        return DataError::UnitializedStorage;
    const uint32_t pos = index - m_baseIndex;
    if (dependent.isEmpty())
        return whenEmpty();
    const uint32_t former = m_dependent->GetCount();
    // Overwriting grows the store only by the part past its end. With 10 samples, 5 values at
    // position 8 need room for 13, while at position 2 the count stays 10.
    if (!FitsCount(std::max(uint64_t(former), uint64_t(pos) + uint64_t(dependent.size()))))
        return DataError::StorageBufferOverflow;
    QVector<ZDataValue> saved;
    // The values about to be overwritten are saved before the write; past the end there is nothing
    // to save.
    if (pos < former) {
        uint32_t wanted = uint32_t(dependent.size());
        const DataError read = m_dependent->GetValues(pos, wanted, saved);
        if (Failed(read))
            return read;
    }
    // follow is called even when the write failed, so it must pass a failure on and leave the
    // independent store alone.
    const DataError result = follow(m_dependent->SetValues(pos, dependent), pos);
    if (Failed(result)) {
        // The cut comes first and removes what was added past the end; the saved values then go
        // back over the positions that existed before.
        CutBack(*m_dependent, former);
        if (!saved.isEmpty())
            m_dependent->SetValues(pos, saved);
    }
    MatchCounts();
    return result;
}

// Brings both stores to the same count. The independent store is first asked to take the dependent
// count; if a difference remains, the shorter store is filled with default values. A refused
// append ends the method, as the loop would otherwise never finish.
void ZDataSegment::MatchCounts()
{
    m_independent->SetCount(m_dependent->GetCount());
    while (m_independent->GetCount() < m_dependent->GetCount())
        if (Failed(m_independent->AppendValue(ZDataValue())))
            return;
    while (m_dependent->GetCount() < m_independent->GetCount()) {
        const DataError added = m_dependent->IsStringStorage()
                                    ? m_dependent->AppendStringValue(ZStringValue())
                                    : m_dependent->AppendValue(ZDataValue());
        if (Failed(added))
            return;
    }
}

// Overwrites both values of each sample in the block. The two blocks must be equally long, as the
// room check uses the dependent one.
DataError ZDataSegment::ReplaceValueBlock(uint32_t index, const QVector<ZDataValue>& independent,
                                          const QVector<ZDataValue>& dependent)
{
    return OverwriteFrom(
        index, dependent,
        [this] {
            m_independent->SetCount(m_dependent->GetCount());
            return DataError::NoError;
        },
        [&](DataError result, uint32_t pos) {
            return Failed(result) ? result : m_independent->SetValues(pos, independent);
        });
}

// Overwrites dependent values and leaves the independent store to follow by count. With 10 samples
// and 5 values written at position 8 the dependent store grows to 13. If the independent store
// stays at 10, the result is InvalidOperation, and OverwriteFrom cuts back to 10 and restores
// positions 8 and 9.
DataError ZDataSegment::ReplaceDependentValues(uint32_t index, const QVector<ZDataValue>& dependent)
{
    return OverwriteFrom(
        index, dependent,
        [this] {
            return m_dependent->GetCount() == m_independent->GetCount() ? DataError::NoError
                                                                        : DataError::InvalidOperation;
        },
        [this](DataError result, uint32_t) {
            // A computed independent store follows the new count; one that keeps
            // values cannot, and the write is then taken back.
            if (Failed(result))
                return result;
            m_independent->SetCount(m_dependent->GetCount());
            return m_dependent->GetCount() == m_independent->GetCount() ? DataError::NoError
                                                                        : DataError::InvalidOperation;
        });
}

DataError ZDataSegment::RemoveValuePair(uint32_t index)
{
    return EditPairAt(
        index, false, [](IDataStorage& store, uint32_t pos) { return store.DeleteValue(pos); },
        [](IDataStorage& store, uint32_t pos) { return store.DeleteValue(pos); },
        &ZSegmentKeptValues::InsertBackOne);
}

// Removes the samples first to last, both included. Both ends must lie inside the segment; the
// range is not clipped.
DataError ZDataSegment::RemoveDataRange(uint32_t first, uint32_t last)
{
    if (!IsPlaced() || last < first || first < m_baseIndex || !Contains(first) || !Contains(last))
        return DataError::InvalidIndex;
    if (!m_dependent || !m_independent)
        return DataError::UnitializedStorage;
    const uint32_t firstPos = first - m_baseIndex;
    const uint32_t lastPos = last - m_baseIndex;
    ZSegmentKeptValues kept(m_dependent->IsStringStorage());
    // The whole range is read before deleting so that it can be inserted again if the independent
    // store refuses.
    const DataError read = kept.ReadRange(*m_dependent, firstPos, lastPos - firstPos + 1);
    if (Failed(read))
        return read;
    return ChangeBoth([&](IDataStorage& store) { return store.DeleteRange(firstPos, lastPos); },
                      [&](IDataStorage& store) { return store.DeleteRange(firstPos, lastPos); },
                      [&](IDataStorage& store) { kept.InsertBackRange(store, firstPos); });
}

void ZDataSegment::ClearStorage()
{
    if (m_dependent)
        m_dependent->Clear();
    if (m_independent)
        m_independent->Clear();
}

// Replaces a store that computes its values by one that holds them, so that single values can then
// differ from the regular sequence. Other kinds stay as they are, and so does the interval store
// when the conversion yields nothing.
void ZDataSegment::StoreComputedValues(bool independent)
{
    IDataStorage* store = independent ? m_independent.get() : m_dependent.get();
    if (!store || store->GetStorageType() != IDataStorage::IntervalCache)
        return;
    std::unique_ptr<IDataStorage> converted(static_cast<ZIntervalCache*>(store)->ToDataCache());
    if (converted)
        (independent ? m_independent : m_dependent) = std::move(converted);
}

// Must run before the removal, while the positions and the count still describe the old state.
// Removing from the start or up to the end leaves an unbroken sequence that can still be computed.
// With 10 values, removing 3 to 5 leaves a gap and needs stored values; removing 0 to 4 or 6 to 9
// does not.
void ZDataSegment::StoreComputedValuesForRemoval(bool independent, uint32_t firstLocal, uint32_t lastLocal)
{
    const IDataStorage* store = independent ? m_independent.get() : m_dependent.get();
    if (!store || store->GetStorageType() != IDataStorage::IntervalCache || firstLocal == 0 ||
        store->GetCount() == lastLocal + 1)
        return;
    StoreComputedValues(independent);
}

// Copies both stores or gives null; a segment lacking either store cannot be cloned. The base
// index is not handed to the copy, so the caller has to place it.
std::unique_ptr<ZDataSegment> ZDataSegment::Clone() const
{
    std::unique_ptr<IDataStorage> dependent(m_dependent ? m_dependent->Clone() : nullptr);
    std::unique_ptr<IDataStorage> independent(m_independent ? m_independent->Clone() : nullptr);
    if (!dependent || !independent)
        return nullptr;
    return std::make_unique<ZDataSegment>(std::move(dependent), std::move(independent));
}

// Copies a range into two new stores of the same kinds. The range must start inside the segment,
// but may ask for more than is there. The output pointers are assigned only after both copies
// succeeded, so on an error the caller keeps what it had.
DataError ZDataSegment::CopyRange(uint32_t first, uint32_t count, std::unique_ptr<IDataStorage>& independent,
                                  std::unique_ptr<IDataStorage>& dependent) const
{
    if (!m_independent || !m_dependent)
        return DataError::StorageBufferError;
    const uint32_t last = GetEndIndex();
    if (last == NoIndex || last < first || first < m_baseIndex)
        return DataError::InvalidIndex;
    const uint32_t local = first - m_baseIndex;
    // Clips the count to the end. With base 100, last index 149 and first 140, a count of 20
    // becomes 10.
    const uint32_t n = uint32_t(std::min<uint64_t>(count, uint64_t(last) - first + 1));
    std::unique_ptr<IDataStorage> newIndependent = ZDataStorageFactory::CreateStorageLike(*m_independent);
    std::unique_ptr<IDataStorage> newDependent = ZDataStorageFactory::CreateStorageLike(*m_dependent);
    if (!newIndependent || !newDependent)
        return DataError::InvalidOperation;
    DataError error = CopyStoreRange(*m_independent, local, n, *newIndependent);
    if (!Failed(error))
        error = CopyStoreRange(*m_dependent, local, n, *newDependent);
    if (Failed(error))
        return error;
    independent = std::move(newIndependent);
    dependent = std::move(newDependent);
    return DataError::NoError;
}

namespace {

// Clips the absolute range [first, first + count) to the segment and turns it
// into store positions; false when nothing of it lies inside.
bool ClipToSegment(uint32_t base, uint32_t segmentCount, uint32_t first, uint32_t count, uint32_t& pos,
                   uint32_t& clipped)
{
    // Sums in 64 bits, so first + count cannot wrap. With base 100 and 50 samples, the range of 20
    // from 90 runs from 100 to 110, giving position 0 and 10 samples.
    const uint64_t begin = std::max<uint64_t>(first, base);
    const uint64_t end = std::min<uint64_t>(uint64_t(first) + count, uint64_t(base) + segmentCount);
    if (begin >= end)
        return false;
    pos = uint32_t(begin - base);
    clipped = uint32_t(end - begin);
    return true;
}

// Turns the runs from entry from on into absolute indexes. Earlier entries are skipped because
// they were there before the call and would otherwise be shifted by a base that is not theirs.
void ShiftRuns(QVector<AttributeRangeChange>& changes, int from, uint32_t base)
{
    for (int i = from; i < changes.size(); ++i) {
        changes[i].first += base;
        changes[i].last += base;
    }
}

} // namespace

// Sets or clears the exclusion mark on the part of the range inside this segment and adds the
// changed runs to changes. A range wholly outside gives InvalidIndex, so a caller going over
// several segments must expect that result.
DataError ZDataSegment::ChangeExclusion(uint32_t first, uint32_t count, bool exclude,
                                        QVector<AttributeRangeChange>& changes)
{
    if (!m_dependent)
        return DataError::UnitializedStorage;
    uint32_t pos = 0;
    uint32_t clipped = 0;
    if (!IsPlaced() || !ClipToSegment(m_baseIndex, GetCount(), first, count, pos, clipped))
        return DataError::InvalidIndex;
    const int before = changes.size();
    const DataError result = exclude ? m_dependent->ExcludeRange(pos, clipped, changes)
                                     : m_dependent->IncludeRange(pos, clipped, changes);
    // Done whatever the result, so that runs the store reported before failing are absolute too.
    ShiftRuns(changes, before, m_baseIndex);
    return result;
}

DataError ZDataSegment::SetExcluded(uint32_t first, uint32_t count, QVector<AttributeRangeChange>& changes)
{
    return ChangeExclusion(first, count, true, changes);
}

DataError ZDataSegment::ClearExcluded(uint32_t first, uint32_t count, QVector<AttributeRangeChange>& changes)
{
    return ChangeExclusion(first, count, false, changes);
}

bool ZDataSegment::HasExcluded() const
{
    return m_dependent && m_dependent->HasExcludedValues();
}

// Tells whether the part of first to last inside the segment holds an excluded sample, or an
// included one when excluded is false. With nothing inside, both questions are answered with
// false, so a false for one does not imply a true for the other.
bool ZDataSegment::HasMarkInRange(uint32_t first, uint32_t last, bool excluded) const
{
    uint32_t pos = 0;
    uint32_t clipped = 0;
    if (!m_dependent || !IsPlaced() || last < first || last == NoIndex ||
        !ClipToSegment(m_baseIndex, GetCount(), first, last - first + 1, pos, clipped))
        return false;
    return excluded ? m_dependent->HasExcludedValuesIn(pos, pos + clipped - 1)
                    : m_dependent->HasIncludedValuesIn(pos, pos + clipped - 1);
}

bool ZDataSegment::HasExcludedInRange(uint32_t first, uint32_t last) const
{
    return HasMarkInRange(first, last, true);
}

bool ZDataSegment::HasIncludedInRange(uint32_t first, uint32_t last) const
{
    return HasMarkInRange(first, last, false);
}

namespace {

void ToAbsolute(uint32_t base, uint32_t& first, uint32_t& last)
{
    // NoIndex means that there is no range or no base; adding to it would wrap into an index that
    // looks real.
    if (first == ZDataSegment::NoIndex || base == ZDataSegment::NoIndex)
        return;
    first += base;
    last += base;
}

} // namespace

// Accepts or discards the provisional values of both stores, chosen through a member pointer so
// that the two cases share one path. first and last report the range the dependent store names, as
// absolute indexes, or NoIndex if there is none.
void ZDataSegment::SettlePreviewData(bool accept, uint32_t& first, uint32_t& last)
{
    first = last = NoIndex;
    if (!m_dependent || !m_independent)
        return;
    const auto settle =
        accept ? &IDataStorage::AcceptProvisionalValues : &IDataStorage::DiscardProvisionalValues;
    // The independent store reports a range as well, but callers get the dependent one, so this
    // goes into throwaway variables.
    uint32_t ignoredFirst = NoIndex;
    uint32_t ignoredLast = NoIndex;
    ((*m_independent).*settle)(ignoredFirst, ignoredLast);
    ((*m_dependent).*settle)(first, last);
    ToAbsolute(m_baseIndex, first, last);
}

void ZDataSegment::AcceptPreviewData(uint32_t& first, uint32_t& last)
{
    SettlePreviewData(true, first, last);
}

void ZDataSegment::DiscardPreviewData(uint32_t& first, uint32_t& last)
{
    SettlePreviewData(false, first, last);
}

void ZDataSegment::SetDependentDataOffset(double offset)
{
    if (m_dependent)
        m_dependent->SetOffset(offset);
}

void ZDataSegment::SetIndependentDataOffset(double offset)
{
    if (m_independent)
        m_independent->SetOffset(offset);
}

// The element names must stay the same as in LoadStores, or saved segments can no longer be read.
void ZDataSegment::Save(QDomElement& element)
{
    ZSegmentStoreElements::Save(element, QStringLiteral("DependentStorageElement"), m_dependent.get());
    ZSegmentStoreElements::Save(element, QStringLiteral("IndependentStorageElement"), m_independent.get());
}

void ZDataSegment::Load(const QDomElement& element)
{
    LoadStores(element);
}

// Reads both stores and tells whether they form a usable pair: false when either could not be
// loaded or when their counts differ. The stores are not put back on false, so the caller must
// decide what to do with the segment. Load drops this result.
bool ZDataSegment::LoadStores(const QDomElement& element)
{
    const bool dependentKnown =
        ZSegmentStoreElements::Load(element, QStringLiteral("DependentStorageElement"), m_dependent);
    const bool independentKnown =
        ZSegmentStoreElements::Load(element, QStringLiteral("IndependentStorageElement"), m_independent);
    // Comes before the early return because a store may have been replaced even if the other one
    // failed to load.
    NoteNumericStores();
    if (!dependentKnown || !independentKnown)
        return false;
    if (m_dependent && m_independent && m_dependent->GetCount() != m_independent->GetCount()) {
        qDebug().noquote() << QStringLiteral(
                                  "ZDataSegment::Load: dependent count %1 differs from independent count %2")
                                  .arg(m_dependent->GetCount())
                                  .arg(m_independent->GetCount());
        return false;
    }
    return true;
}
