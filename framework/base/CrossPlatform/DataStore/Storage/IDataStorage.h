#pragma once

#include "DataStore/Storage/AttributeRangeChange.h"
#include "DataStore/Values/ZDataCodes.h"
#include "Foundation/Xml/ISavable.h"

#include <QList>
#include <QVector>
#include <cstdint>

class ZDataValue;
class ZStringValue;

// The sample store behind every column: reading, appending, inserting, editing,
// deleting, searching and marking of samples. Stores have no lock of their own;
// the owner's lock covers every call, on whatever thread the owner uses.
class IDataStorage : public ISavable
{
public:
    // Store kinds as GetStorageType answers them and owners save them.
    enum StorageType
    {
        DataCache = 0,
        IntervalCache = 1,
        ModelRangeCache = 2,
        IndexCache = 4,
        EvaluationCache = 5,
        ReferenceCache = 6,
        StringCache = 7,
    };
    // Index-returning searches answer this for "no index".
    static constexpr uint32_t NoIndex = 0xFFFFFFFFu;

    using DataError = ZData::DataError;

    ~IDataStorage() override = default;

    virtual int GetStorageType() const = 0;
    // The largest index a store holds (0xFFFFFFFF is no index).
    static constexpr uint32_t kLargestIndex = 0xFFFFFFFEu;
    // Whether the store is a plain numeric store.
    static bool IsNumeric(const IDataStorage* store) { return store && store->GetStorageType() == DataCache; }
    virtual bool IsCalculated() const = 0;
    virtual bool IsStringStorage() const = 0;
    virtual bool IsEvenlySpaced() const = 0;
    virtual double GetSpacing() const = 0;
    // Every value greater than the one before, beyond the store's epsilon.
    virtual bool IsStrictlyIncreasing() = 0;
    // Clears the provisional bit; first and last index that carried it, NoIndex when none.
    virtual void AcceptProvisionalValues(uint32_t& first, uint32_t& last) = 0;
    // Removes the first contiguous block of provisional values and reports it.
    virtual void DiscardProvisionalValues(uint32_t& first, uint32_t& last) = 0;
    virtual double GetEpsilon() const = 0;
    virtual void SetEpsilon(double epsilon) = 0;
    // A new store of the same kind with the same values, owned by the caller; null
    // for a kind that cannot be cloned.
    virtual IDataStorage* Clone() = 0;
    virtual void Clear() = 0;
    virtual void SetCount(uint32_t count) = 0;
    virtual uint32_t GetCount() const = 0;
    virtual uint32_t GetAcceptedCount() = 0;

    virtual DataError GetStringValue(uint32_t index, ZStringValue& value) = 0;
    virtual DataError GetValue(uint32_t index, ZDataValue& value) = 0;
    // count in: how many are wanted; out: how many were delivered.
    virtual DataError GetStringValues(uint32_t first, uint32_t& count, QVector<ZStringValue>& values) = 0;
    virtual DataError GetValues(uint32_t first, uint32_t& count, QVector<ZDataValue>& values) = 0;
    // GetValues into caller memory: destination has room for count values; count
    // out is how many were written. This default reads through GetValues; stores
    // that can write straight into the destination override it.
    virtual DataError ReadValuesInto(uint32_t first, uint32_t& count, ZDataValue* destination);
    // ReadValuesInto split into the values and their flags words, for a
    // reader that computes with plain doubles: the same values and count.
    // plain true when every flags word read is exactly ZDataValue::Real;
    // every flags word read is written either way, so that a reader may
    // take the two arrays as the values they were split from. This default
    // reads through ReadValuesInto in small pieces.
    virtual DataError ReadSplitInto(uint32_t first, uint32_t& count, double* values, uint32_t* flags,
                                    bool& plain);

    virtual uint32_t FindString(const ZStringValue& key) = 0;
    virtual uint32_t FindValue(const ZDataValue& key) = 0;
    virtual uint32_t FindStringAnywhere(const ZStringValue& key) = 0;
    virtual uint32_t FindValueAnywhere(const ZDataValue& key) = 0;
    // In an ascending store: the index of a value equal to the key, else of the
    // nearest value below (or above with roundUp); mustExist turns an index past
    // the end into NoIndex.
    virtual uint32_t FindIndex(const ZDataValue& key, bool roundUp, bool mustExist) = 0;
    virtual uint32_t FindInsertIndex(const ZDataValue& key, bool& found) = 0;
    // For a caller that knows the store ascends (a time column): the index of
    // a value equal to the key (found set), else the index the key would be
    // inserted at. Unlike FindInsertIndex it never checks the order first, so
    // it costs one binary search also right after an append. This default
    // searches through GetValue; stores with their records at hand override it.
    virtual uint32_t FindAscendingPosition(const ZDataValue& key, bool& found);

    virtual DataError AppendStringValue(const ZStringValue& value) = 0;
    virtual DataError AppendValue(const ZDataValue& value) = 0;
    virtual DataError AppendStringValues(const QVector<ZStringValue>& values) = 0;
    virtual DataError AppendValues(const QVector<ZDataValue>& values) = 0;
    // AppendValues from plain memory: count values from values on. The base
    // goes through AppendValues; a store of records copies them in one write.
    virtual DataError AppendValueArray(const ZDataValue* values, uint32_t count);
    // AppendValueArray of values whose provisional ones the caller has counted
    // (provisional of the count carry ZDataValue::ProvisionalBit). The base
    // goes through AppendValueArray; a store that keeps an accepted count
    // takes it from provisional instead of counting again.
    virtual DataError AppendCountedValueArray(const ZDataValue* values, uint32_t count, uint32_t provisional);
    // Room for more values after the last, made at once for a writer that
    // appends them in several blocks; nothing is written. The base makes none.
    virtual DataError ReserveRoomFor(uint32_t /*more*/) { return DataError::NoError; }
    // Appends first[0], first[stride], ... below last as real values carrying the
    // attribute bits; count is the number of values, for reserving room.
    virtual DataError AppendDoubles(const double* first, const double* last, uint32_t count, int stride,
                                    uint32_t attributes) = 0;
    virtual DataError InsertStringValue(uint32_t index, const ZStringValue& value) = 0;
    virtual DataError InsertValue(uint32_t index, const ZDataValue& value) = 0;
    virtual DataError InsertStringValues(uint32_t index, const QVector<ZStringValue>& values) = 0;
    virtual DataError InsertValues(uint32_t index, const QVector<ZDataValue>& values) = 0;
    virtual DataError ExtendToValue(const ZDataValue& last, bool provisional) = 0;
    virtual DataError SetStringValue(uint32_t index, const ZStringValue& value) = 0;
    virtual DataError SetValue(uint32_t index, const ZDataValue& value) = 0;
    virtual DataError SetValues(uint32_t index, const QVector<ZDataValue>& values) = 0;
    virtual void SetOffset(double offset) = 0;
    virtual bool HasOffset() const = 0;
    virtual double GetOffset() const = 0;
    virtual DataError DeleteValue(uint32_t index) = 0;
    virtual DataError DeleteRange(uint32_t first, uint32_t last) = 0;
    // The value a store that models a function gives at the input. Stores of
    // samples model none and refuse with InvalidOperation, as this default does.
    virtual DataError EvaluateAt(const ZDataValue& input, ZDataValue& output);
    virtual DataError ExcludeRange(uint32_t first, uint32_t count,
                                   QVector<AttributeRangeChange>& changes) = 0;
    virtual DataError IncludeRange(uint32_t first, uint32_t count,
                                   QVector<AttributeRangeChange>& changes) = 0;
    virtual bool HasExcludedValues() = 0;
    virtual bool HasExcludedValuesIn(uint32_t first, uint32_t last) = 0;
    virtual bool HasIncludedValuesIn(uint32_t first, uint32_t last) = 0;

protected:
    // The bounds rule of every block read: false (count 0) when first is not below
    // size, else count cut to the values from first to the end.
    static bool ClipReadRange(uint32_t first, uint32_t& count, uint32_t size);
    // Text reads of a numeric store: its numbers as GetValue/GetValues give them,
    // converted to text.
    DataError GetValueAsString(uint32_t index, ZStringValue& value);
    DataError GetValuesAsStrings(uint32_t first, uint32_t& count, QVector<ZStringValue>& values);
};
