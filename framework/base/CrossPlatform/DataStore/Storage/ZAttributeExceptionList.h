#pragma once

#include "DataStore/Storage/AttributeRangeChange.h"
#include "Foundation/Xml/ISavable.h"

#include <QList>
#include <QVector>
#include <cstdint>
#include <vector>

class ZDataValue;

// The attribute bits of a calculated sample store: a sparse list of {index, bits}
// records, sorted by index, one per index that carries any attribute bit.
class ZAttributeExceptionList : public ISavable
{
public:
    struct Record
    {
        uint32_t index = 0;
        uint32_t bits = 0;
        bool operator==(const Record& other) const { return index == other.index && bits == other.bits; }
    };

    static constexpr uint32_t NoIndex = 0xFFFFFFFFu;
    static constexpr uint32_t ExcludedBit = 0x20000u;
    static constexpr uint32_t PreviewBit = 0x400u;

    ZAttributeExceptionList() = default;
    ~ZAttributeExceptionList() override = default;

    void Clear();
    bool IsEmpty() const { return m_records.empty(); }
    uint32_t GetFirstIndex() const { return m_first; }
    uint32_t GetLastIndex() const { return m_last; }
    uint32_t GetPreviewCount() const { return m_previewCount; }
    const std::vector<Record>& GetRecords() const { return m_records; }

    // The attribute bits recorded for one index (0 when it has no record).
    uint32_t GetBitsAtIndex(uint32_t index) const;
    void GetAttributesAtIndex(uint32_t index, ZDataValue& value) const;
    void GetAttributesForValues(uint32_t first, QVector<ZDataValue>& values) const;

    // Records the attribute bits (the flags word without its state byte) of one index;
    // no bits removes the index's record.
    void SetBitsAtIndex(uint32_t index, uint32_t flags);
    void SetAttributesAtIndex(uint32_t index, const ZDataValue& value);
    // Records flags[k] for index start + k.
    void UpdateFromFlags(uint32_t start, const uint32_t* flags, uint32_t count);
    void UpdateFromValues(uint32_t start, const QVector<ZDataValue>& values);
    void SetAttributesInRange(uint32_t first, uint32_t last, uint32_t flags);

    // Room for inserted values: every record at or after index moves up by count.
    // Records pushed past the largest index are dropped.
    void ShiftIndexes(uint32_t index, uint32_t count);
    // Removes the records of [first, last] and moves the later ones down.
    void DeleteRange(uint32_t first, uint32_t last);

    void SetExclusion(uint32_t first, uint32_t last, QVector<AttributeRangeChange>& changes);
    void ClearExclusion(uint32_t first, uint32_t last, QVector<AttributeRangeChange>& changes);
    bool HasAttributeInRange(uint32_t first, uint32_t last) const;
    bool HasNonExcludedInRange(uint32_t first, uint32_t last) const;

    // Clears the preview bit on the first run of consecutive indices that carry it.
    void ClearPreviewRun(uint32_t& first, uint32_t& last);
    void RemoveEmptyRecords();

    // Writes one "AttributeExceptionRecord" child per record into the element.
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

private:
    using Iterator = std::vector<Record>::iterator;
    using ConstIterator = std::vector<Record>::const_iterator;

    ConstIterator LowerBound(uint64_t index) const;
    Iterator LowerBound(uint64_t index);
    bool MissesRecordedRange(uint32_t first, uint32_t last) const;
    void ReplaceSpan(Iterator from, Iterator to, const std::vector<Record>& replacement);
    void RenewBounds();
    void RecountPreview();

    std::vector<Record> m_records;
    uint32_t m_first = NoIndex;
    uint32_t m_last = NoIndex;
    uint32_t m_previewCount = 0;
};
