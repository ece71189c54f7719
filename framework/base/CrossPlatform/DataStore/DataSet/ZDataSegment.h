#pragma once

#include "DataStore/Storage/AttributeRangeChange.h"
#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZProvisionalCounts.h"
#include "DataStore/Values/ZStringValue.h"
#include "Foundation/Xml/ISavable.h"

#include <QList>
#include <QVector>
#include <cstdint>
#include <memory>

class IDataStorage;
class ZDataCache;

// One contiguous stretch of a data set's samples: the dependent values in one
// sample store and their independent values in a second, placed at an absolute
// index of the data set. Every operation takes absolute indexes, works on
// positions inside the stores and keeps the two stores in step: a change the
// independent store refuses is undone in the dependent store before the error
// is reported. No lock of its own: the owning data set serialises access.
class ZDataSegment : public ISavable
{
public:
    // The base index of a segment that is not placed yet, and the "no index" answer.
    static constexpr uint32_t NoIndex = 0xFFFFFFFFu;

    // An empty segment without stores, filled by Load.
    ZDataSegment();
    ZDataSegment(std::unique_ptr<IDataStorage> dependent, std::unique_ptr<IDataStorage> independent);
    ZDataSegment(const ZDataSegment&) = delete;
    ZDataSegment& operator=(const ZDataSegment&) = delete;
    ~ZDataSegment() override;

    uint32_t GetBaseIndex() const { return m_baseIndex; }
    void SetBaseIndex(uint32_t index) { m_baseIndex = index; }
    // Base index + count - 1; NoIndex when unplaced or empty.
    uint32_t GetEndIndex() const;
    // The number of samples: the dependent store's count (0 without one).
    uint32_t GetCount() const;
    // Whether the absolute index falls inside the segment.
    bool Contains(uint32_t index) const;

    IDataStorage* GetDependentStorage() const { return m_dependent.get(); }
    IDataStorage* GetIndependentStorage() const { return m_independent.get(); }
    // The store of one column: the independent one or the dependent one.
    IDataStorage* GetStorage(bool independent) const
    {
        return independent ? m_independent.get() : m_dependent.get();
    }
    // Replace a store; the one held so far is deleted.
    void SetDependentStorage(std::unique_ptr<IDataStorage> storage);
    void SetIndependentStorage(std::unique_ptr<IDataStorage> storage);
    // Put a store in place and hand back the one held so far.
    std::unique_ptr<IDataStorage> SwapStorage(bool independent, std::unique_ptr<IDataStorage> storage)
    {
        (independent ? m_independent : m_dependent).swap(storage);
        NoteNumericStores();
        return storage;
    }
    // The store of one column when it is a plain numeric store (exactly a
    // ZDataCache), for reads that skip the virtual calls; null otherwise.
    const ZDataCache* GetNumericStore(bool independent) const
    {
        return independent ? m_numericIndependent : m_numericDependent;
    }
    bool IsStringSegment() const;

    uint64_t GetCollectionCounter() const { return m_collectionCounter; }
    void SetCollectionCounter(uint64_t counter) { m_collectionCounter = counter; }

    // Reads by absolute index; InvalidIndex outside the segment. Block reads cut
    // count to the values available.
    ZData::DataError GetDependentValue(uint32_t index, ZDataValue& value) const;
    ZData::DataError GetDependentStringValue(uint32_t index, ZStringValue& value) const;
    ZData::DataError GetDependentValues(uint32_t index, uint32_t& count, QVector<ZDataValue>& values) const;
    ZData::DataError GetDependentStringValues(uint32_t index, uint32_t& count,
                                              QVector<ZStringValue>& values) const;
    ZData::DataError GetIndependentValue(uint32_t index, ZDataValue& value) const;
    ZData::DataError GetIndependentValues(uint32_t index, uint32_t& count, QVector<ZDataValue>& values) const;
    // As the two block reads above, straight into the caller's memory (room for count values).
    ZData::DataError ReadDependentValuesInto(uint32_t index, uint32_t& count, ZDataValue* destination) const;
    ZData::DataError ReadIndependentValuesInto(uint32_t index, uint32_t& count,
                                               ZDataValue* destination) const;
    // ReadDependentValuesInto split into values and flags words (the
    // store's ReadSplitInto: every flags word written, plain when all are
    // exactly Real).
    ZData::DataError ReadDependentSplitInto(uint32_t index, uint32_t& count, double* values, uint32_t* flags,
                                            bool& plain) const;

    // Appends at the end; the dependent store changes first.
    ZData::DataError AppendValuePair(const ZDataValue& independent, const ZDataValue& dependent);
    // AppendValuePair for a writer of one sample at a time: formerCount
    // answers the count before the append. Plain numeric stores are written
    // without virtual calls.
    ZData::DataError AppendOneValuePair(const ZDataValue& independent, const ZDataValue& dependent,
                                        uint32_t& formerCount);
    // GetEndIndex of the segment were it to hold count samples.
    uint32_t EndIndexFor(uint32_t count) const
    {
        if (!IsPlaced() || count == 0)
            return NoIndex;
        const uint64_t end = uint64_t(m_baseIndex) + count - 1;
        return end >= NoIndex ? NoIndex : uint32_t(end);
    }
    ZData::DataError AppendStringValuePair(const ZDataValue& independent, const ZStringValue& dependent);
    ZData::DataError AppendValueBlock(const QVector<ZDataValue>& independent,
                                      const QVector<ZDataValue>& dependent);
    ZData::DataError AppendStringValueBlock(const QVector<ZDataValue>& independent,
                                            const QVector<ZStringValue>& dependent);
    // AppendValueBlock from plain memory, count pairs; with provisional, the
    // number of provisional values in each array as its writer counted them.
    ZData::DataError AppendValueArrays(const ZDataValue* independent, const ZDataValue* dependent,
                                       uint32_t count, const ZProvisionalCounts* provisional = nullptr);
    // Room in both stores for more pairs after the last (IDataStorage::ReserveRoomFor).
    ZData::DataError ReserveRoomFor(uint32_t more);
    // Appends `count` (independent, dependent) double pairs that start `step`
    // doubles apart at `data`; `end` is the first address past the last pair.
    ZData::DataError AppendInterleavedPairs(const double* data, const double* end, uint32_t count, int step,
                                            uint32_t flags);
    // Extends computed stores so that their last independent value is `value`.
    ZData::DataError ResizeToIndependentValue(const ZDataValue& value, bool provisional);

    // Inserts before an absolute index; an index past the end pads with empty values.
    ZData::DataError InsertValuePair(uint32_t index, const ZDataValue& independent,
                                     const ZDataValue& dependent);
    ZData::DataError InsertStringValuePair(uint32_t index, const ZDataValue& independent,
                                           const ZStringValue& dependent);
    ZData::DataError InsertValueBlock(uint32_t index, const QVector<ZDataValue>& independent,
                                      const QVector<ZDataValue>& dependent);

    ZData::DataError SetValuePair(uint32_t index, const ZDataValue& independent, const ZDataValue& dependent);
    ZData::DataError SetStringValuePair(uint32_t index, const ZDataValue& independent,
                                        const ZStringValue& dependent);
    // Overwrites from an absolute index on; values past the end are appended.
    ZData::DataError ReplaceValueBlock(uint32_t index, const QVector<ZDataValue>& independent,
                                       const QVector<ZDataValue>& dependent);
    // Overwrites dependent values only. InvalidOperation, with nothing changed,
    // when the write would leave the two stores with different counts.
    ZData::DataError ReplaceDependentValues(uint32_t index, const QVector<ZDataValue>& dependent);

    ZData::DataError RemoveValuePair(uint32_t index);
    // Removes the absolute range [first, last], which must lie inside the segment.
    ZData::DataError RemoveDataRange(uint32_t first, uint32_t last);
    void ClearStorage();

    // A computed evenly spaced column (an interval store) becomes a stored
    // copy of its values; it stays computed when the copy cannot be made.
    void StoreComputedValues(bool independent);
    // StoreComputedValues for a removal of the local range [firstLocal,
    // lastLocal] from the column: a computed column can only lose samples at
    // its first or its last one, so one losing a sample inside it is stored first.
    void StoreComputedValuesForRemoval(bool independent, uint32_t firstLocal, uint32_t lastLocal);
    // A segment of clones of both stores, not placed yet; null when a store is
    // missing or cannot be cloned.
    std::unique_ptr<ZDataSegment> Clone() const;
    // New stores of the same kinds holding the samples [first, first + count)
    // (absolute, clipped to the end); the caller owns them. StorageBufferError
    // without both stores, InvalidIndex for a first index outside the segment.
    // Both outputs are left as they are on an error.
    ZData::DataError CopyRange(uint32_t first, uint32_t count, std::unique_ptr<IDataStorage>& independent,
                               std::unique_ptr<IDataStorage>& dependent) const;

    // Exclusion marks on the dependent store. Ranges are absolute and clipped to
    // the segment; the reported runs carry absolute indexes.
    ZData::DataError SetExcluded(uint32_t first, uint32_t count, QVector<AttributeRangeChange>& changes);
    ZData::DataError ClearExcluded(uint32_t first, uint32_t count, QVector<AttributeRangeChange>& changes);
    bool HasExcluded() const;
    bool HasExcludedInRange(uint32_t first, uint32_t last) const;
    bool HasIncludedInRange(uint32_t first, uint32_t last) const;

    // Provisional values of both stores; first and last are the absolute range
    // the dependent store reported (NoIndex when none).
    void AcceptPreviewData(uint32_t& first, uint32_t& last);
    void DiscardPreviewData(uint32_t& first, uint32_t& last);

    void SetDependentDataOffset(double offset);
    void SetIndependentDataOffset(double offset);

    // Writes the two stores as "DependentStorageElement" and "IndependentStorageElement".
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;
    // Load that reports whether the segment came back whole: false when a store
    // element names an unknown kind or an interval store without a usable
    // period (the slot keeps its former store), or the loaded stores hold
    // different counts.
    bool LoadStores(const QDomElement& element);

private:
    bool IsPlaced() const { return m_baseIndex != NoIndex; }
    // Whether a segment of `count` samples still fits below the last index.
    bool FitsCount(uint64_t count) const;
    ZData::DataError CheckRead(uint32_t index, const IDataStorage* storage) const;
    ZData::DataError FinishPair(ZData::DataError independentResult, uint32_t formerCount);
    // Brings the two stores back to one count after an edit: a computed
    // independent store follows the dependent count; a store that drops its
    // trailing empty values gets back those of samples whose other side still
    // holds a value (the other store, which dropped its own, is the longer).
    void MatchCounts();
    // Appends to both stores: `added` values through the two callables, the
    // dependent half first; cuts the dependent store back when either refuses.
    template <class AppendDependent, class AppendIndependent>
    ZData::DataError AppendPairs(uint64_t added, AppendDependent appendDependent,
                                 AppendIndependent appendIndependent);
    // Inserts a pair at an absolute index; the dependent half goes in through
    // insertDependent(store, position). Undoes the dependent half when the
    // independent store refuses.
    template <class InsertDependent>
    ZData::DataError InsertPair(uint32_t index, const ZDataValue& independent,
                                InsertDependent insertDependent);
    // Changes the dependent store, then the independent one; when the latter
    // refuses, undo(dependent store) takes the first change back. Either way the
    // counts are then matched.
    template <class ChangeDependent, class ChangeIndependent, class Undo>
    ZData::DataError ChangeBoth(ChangeDependent changeDependent, ChangeIndependent changeIndependent,
                                Undo undo);
    // Changes the existing pair at an absolute index (InvalidIndex outside the
    // segment, UnitializedStorage without both stores) through
    // change(store, position), after keeping the dependent value there: as text
    // when keepText is set or the store holds text. undo is the kept values'
    // member that puts it back when the independent store refuses.
    template <class ChangeDependent, class ChangeIndependent, class Undo>
    ZData::DataError EditPairAt(uint32_t index, bool keepText, ChangeDependent changeDependent,
                                ChangeIndependent changeIndependent, Undo undo);
    // Overwrites dependent values from an absolute index on: InvalidIndex before
    // the segment, UnitializedStorage without both stores, whenEmpty() for an
    // empty block, StorageBufferOverflow past the last index. follow(result,
    // position) gets the dependent store's answer and brings the independent
    // store along; when it reports a failure the dependent store gets back what it
    // held. The counts are matched at the end.
    template <class WhenEmpty, class Follow>
    ZData::DataError OverwriteFrom(uint32_t index, const QVector<ZDataValue>& dependent, WhenEmpty whenEmpty,
                                   Follow follow);
    ZData::DataError ChangeExclusion(uint32_t first, uint32_t count, bool exclude,
                                     QVector<AttributeRangeChange>& changes);
    // Whether [first, last], clipped to the segment, holds a sample excluded (or included).
    bool HasMarkInRange(uint32_t first, uint32_t last, bool excluded) const;
    // Accepts or discards the provisional values of both stores.
    void SettlePreviewData(bool accept, uint32_t& first, uint32_t& last);

    // Sets the two numeric-store pointers after a store changed.
    void NoteNumericStores();

    std::unique_ptr<IDataStorage> m_dependent;
    std::unique_ptr<IDataStorage> m_independent;
    const ZDataCache* m_numericDependent = nullptr;
    const ZDataCache* m_numericIndependent = nullptr;
    uint32_t m_baseIndex = NoIndex;
    uint64_t m_collectionCounter = 0;
};
