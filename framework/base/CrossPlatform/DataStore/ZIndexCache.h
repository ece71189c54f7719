/*
 * Represents a column whose value at every sample equals the sample's position, so the length is
 * the whole state and no array is kept. Spacing and ordering are therefore constants, and cloning,
 * clearing and resizing touch a single number. Appending real values uses how many there are and
 * not what they contain, while text, offsets and exclusion have nowhere to be stored and are
 * refused or ignored.
 */
#pragma once

#include "DataStore/IDataStorage.h"

// The sample index itself as the value (0, 1, 2, ...): a count and nothing else.
class ZIndexCache : public IDataStorage
{
public:
    ZIndexCache() = default;
    explicit ZIndexCache(uint32_t count) : m_count(count) {}

    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

    int GetStorageType() const override { return IndexCache; }
    bool IsCalculated() const override { return true; }
    bool IsStringStorage() const override { return false; }
    // Neighbouring samples differ by exactly 1, so this and the next two answers hold for any
    // count without looking at data.
    bool IsEvenlySpaced() const override { return true; }
    double GetSpacing() const override { return 1.0; }
    bool IsStrictlyIncreasing() override { return true; }
    // No sample is ever provisional: both arguments stay untouched, and GetAcceptedCount returns
    // the full count.
    void AcceptProvisionalValues(uint32_t&, uint32_t&) override {}
    void DiscardProvisionalValues(uint32_t&, uint32_t&) override {}
    double GetEpsilon() const override { return 1.0; }
    void SetEpsilon(double) override {}
    // The object comes from new and no pointer to it is kept here, so the receiver has to take
    // ownership.
    IDataStorage* Clone() override { return new ZIndexCache(m_count); }
    void Clear() override { m_count = 0; }
    // Samples appear or vanish through the count alone: going from 3 to 5 adds the values 3 and 4
    // without writing them.
    void SetCount(uint32_t count) override { m_count = count; }
    uint32_t GetCount() const override { return m_count; }
    uint32_t GetAcceptedCount() override { return m_count; }

    DataError GetStringValue(uint32_t index, ZStringValue& value) override;
    DataError GetValue(uint32_t index, ZDataValue& value) override;
    DataError GetStringValues(uint32_t first, uint32_t& count, QVector<ZStringValue>& values) override;
    DataError GetValues(uint32_t first, uint32_t& count, QVector<ZDataValue>& values) override;

    uint32_t FindString(const ZStringValue&) override { return NoIndex; }
    uint32_t FindValue(const ZDataValue& key) override;
    uint32_t FindStringAnywhere(const ZStringValue&) override { return NoIndex; }
    uint32_t FindValueAnywhere(const ZDataValue& key) override;
    uint32_t FindIndex(const ZDataValue& key, bool roundUp, bool mustExist) override;
    uint32_t FindInsertIndex(const ZDataValue&, bool& found) override
    {
        found = false;
        return NoIndex;
    }

    DataError AppendStringValue(const ZStringValue&) override { return DataError::InvalidOperation; }
    // The value passed in is ignored, because the position fixes it: after 5 samples the next one
    // reads as 5.
    DataError AppendValue(const ZDataValue&) override { return Grow(1); }
    DataError AppendStringValues(const QVector<ZStringValue>&) override
    {
        return DataError::InvalidOperation;
    }
    DataError AppendValues(const QVector<ZDataValue>& values) override
    {
        // The size travels as 64 bits although the count is 32 bits wide, so no length is cut off
        // on the way to Grow.
        return Grow(uint64_t(values.size()));
    }
    DataError AppendDoubles(const double* first, const double* last, uint32_t count, int stride,
                            uint32_t attributes) override;
    DataError InsertStringValue(uint32_t, const ZStringValue&) override
    {
        return DataError::InvalidOperation;
    }
    DataError InsertValue(uint32_t index, const ZDataValue& value) override;
    DataError InsertStringValues(uint32_t, const QVector<ZStringValue>&) override
    {
        return DataError::InvalidOperation;
    }
    DataError InsertValues(uint32_t, const QVector<ZDataValue>&) override
    {
        return DataError::InvalidOperation;
    }
    DataError ExtendToValue(const ZDataValue& last, bool provisional) override;
    DataError SetStringValue(uint32_t, const ZStringValue&) override { return DataError::InvalidOperation; }
    // Only the index itself can stand at an index.
    DataError SetValue(uint32_t index, const ZDataValue& value) override;
    DataError SetValues(uint32_t index, const QVector<ZDataValue>& values) override;
    void SetOffset(double) override {}
    bool HasOffset() const override { return false; }
    double GetOffset() const override { return 0.0; }
    DataError DeleteValue(uint32_t index) override;
    DataError DeleteRange(uint32_t first, uint32_t last) override;
    DataError EvaluateAt(const ZDataValue&, ZDataValue&) override { return DataError::InvalidOperation; }
    DataError ExcludeRange(uint32_t, uint32_t, QList<ZAttributeRun>&) override
    {
        return DataError::InvalidOperation;
    }
    DataError IncludeRange(uint32_t, uint32_t, QList<ZAttributeRun>&) override
    {
        return DataError::InvalidOperation;
    }
    // Excluding and including are both refused above, so there are no flags per sample and these
    // answers never depend on the range.
    bool HasExcludedValues() override { return false; }
    bool HasExcludedValuesIn(uint32_t, uint32_t) override { return false; }
    bool HasIncludedValuesIn(uint32_t, uint32_t) override { return false; }

private:
    DataError Grow(uint64_t n);

    // Zero means an empty column; otherwise the valid indices run from 0 to m_count - 1.
    uint32_t m_count = 0;
};
