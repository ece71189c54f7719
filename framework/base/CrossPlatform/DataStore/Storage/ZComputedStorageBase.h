#pragma once

#include "DataStore/Storage/ZAttributeExceptionList.h"
#include "DataStore/Storage/ZExclusionStorageBase.h"

// Base of the sample stores whose values follow from a few parameters (interval,
// model range, index): one block computation serves every read, text reads are
// the numbers as text, text edits are refused, and the attribute bits of each
// index live in an exception list (a store that keeps none refuses exclusion).
// Unless a store says otherwise it has no provisional values, no offset and no
// place to insert a value by its size. No lock of its own: the owner's lock
// covers every call.
class ZComputedStorageBase : public ZExclusionStorageBase
{
public:
    // The saved element\'s attribute of the number of values.
    static QString CountAttributeName() { return QStringLiteral("CacheDataCount"); }
    bool IsCalculated() const override { return true; }
    bool IsStringStorage() const override { return false; }
    bool IsEvenlySpaced() const override { return true; }
    void AcceptProvisionalValues(uint32_t&, uint32_t&) override {}
    void DiscardProvisionalValues(uint32_t&, uint32_t&) override {}
    void SetOffset(double) override {}
    bool HasOffset() const override { return false; }
    double GetOffset() const override { return 0.0; }

    DataError GetStringValue(uint32_t index, ZStringValue& value) override;
    DataError GetValue(uint32_t index, ZDataValue& value) override;
    DataError GetStringValues(uint32_t first, uint32_t& count, QVector<ZStringValue>& values) override;
    DataError GetValues(uint32_t first, uint32_t& count, QVector<ZDataValue>& values) override;
    DataError ReadValuesInto(uint32_t first, uint32_t& count, ZDataValue* destination) override;

    uint32_t FindString(const ZStringValue&) override { return NoIndex; }
    uint32_t FindStringAnywhere(const ZStringValue&) override { return NoIndex; }
    uint32_t FindInsertIndex(const ZDataValue&, bool& found) override
    {
        found = false;
        return NoIndex;
    }

    DataError AppendStringValue(const ZStringValue&) override { return DataError::InvalidOperation; }
    DataError AppendStringValues(const QVector<ZStringValue>&) override
    {
        return DataError::InvalidOperation;
    }
    DataError InsertStringValue(uint32_t, const ZStringValue&) override
    {
        return DataError::InvalidOperation;
    }
    DataError InsertStringValues(uint32_t, const QVector<ZStringValue>&) override
    {
        return DataError::InvalidOperation;
    }
    // Computed values cannot make room in the middle of the run.
    DataError InsertValues(uint32_t, const QVector<ZDataValue>&) override
    {
        return DataError::InvalidOperation;
    }
    DataError SetStringValue(uint32_t, const ZStringValue&) override { return DataError::InvalidOperation; }

protected:
    enum class AttributeBits
    {
        Kept,
        // No attribute bits, so nothing can be excluded.
        None
    };
    explicit ZComputedStorageBase(AttributeBits bits = AttributeBits::Kept)
        : m_keepsAttributeBits(bits == AttributeBits::Kept)
    {
    }

    // Exclusion marks the indices in the exception list; count 0 or a first index
    // past the end is refused with InvalidIndex.
    DataError ChangeExclusion(uint32_t first, uint32_t count, bool exclude,
                              QVector<AttributeRangeChange>& changes) override;
    bool HasExclusionMark(uint32_t first, uint32_t last, bool excluded) const override;

    // Writes the values of [first, first + count) with their attribute bits to out;
    // the range lies inside the store.
    virtual void ComputeValues(uint32_t first, uint32_t count, ZDataValue* out) const = 0;
    // Adds the recorded attribute bits of [first, first + count) to out.
    void AddExceptionBits(uint32_t first, uint32_t count, ZDataValue* out) const;
    // The "AttributeExceptionList" child element, written only when the list holds records.
    void SaveExceptions(QDomElement& element);
    void LoadExceptions(const QDomElement& element);

    ZAttributeExceptionList m_exceptions;

private:
    // The part of a block read the store delivers: InvalidIndex past its end,
    // StorageBufferOverflow (count 0) for a block larger than one read may be.
    static DataError ClipBlockRead(uint32_t first, uint32_t& count, uint32_t available);
    bool m_keepsAttributeBits;
};
