#pragma once

#include "DataStore/Storage/ZStorageCacheBase.h"
#include "DataStore/Values/ZStringValue.h"

#include <QVector>
#include <vector>

// The text sample store: the strings live in memory and their records are
// mirrored into the mapped file after every change. Only the records from the
// first changed string on are written again, so appending n strings costs O(n).
class ZStringCache : public ZStorageCacheBase
{
public:
    ZStringCache();
    explicit ZStringCache(bool keepTrailingEmpty);

    void Load(const QDomElement& element) override;

    int GetStorageType() const override { return StringCache; }
    bool IsStringStorage() const override { return true; }
    bool HasFixedRecordSize() const override { return false; }
    void AcceptProvisionalValues(uint32_t&, uint32_t&) override {}
    void DiscardProvisionalValues(uint32_t&, uint32_t&) override {}
    IDataStorage* Clone() override;
    void Clear() override;

    DataError GetStringValue(uint32_t index, ZStringValue& value) override;
    DataError GetValue(uint32_t index, ZDataValue& value) override;
    DataError GetStringValues(uint32_t first, uint32_t& count, QVector<ZStringValue>& values) override;
    DataError GetValues(uint32_t first, uint32_t& count, QVector<ZDataValue>& values) override;

    uint32_t FindString(const ZStringValue& key) override;
    uint32_t FindValue(const ZDataValue&) override { return NoIndex; }
    uint32_t FindStringAnywhere(const ZStringValue& key) override { return FindString(key); }
    uint32_t FindValueAnywhere(const ZDataValue&) override { return NoIndex; }
    uint32_t FindIndex(const ZDataValue&, bool, bool) override { return NoIndex; }
    uint32_t FindInsertIndex(const ZDataValue&, bool& found) override
    {
        found = false;
        return NoIndex;
    }

    DataError AppendStringValue(const ZStringValue& value) override;
    DataError AppendValue(const ZDataValue& value) override;
    DataError AppendStringValues(const QVector<ZStringValue>& values) override;
    DataError AppendValues(const QVector<ZDataValue>& values) override;
    DataError AppendDoubles(const double* first, const double* last, uint32_t count, int stride,
                            uint32_t attributes) override;
    DataError InsertStringValue(uint32_t index, const ZStringValue& value) override;
    DataError InsertValue(uint32_t index, const ZDataValue& value) override;
    DataError InsertStringValues(uint32_t index, const QVector<ZStringValue>& values) override;
    DataError InsertValues(uint32_t index, const QVector<ZDataValue>& values) override;
    DataError ExtendToValue(const ZDataValue&, bool) override { return DataError::InvalidOperation; }
    DataError SetStringValue(uint32_t index, const ZStringValue& value) override;
    DataError SetValue(uint32_t index, const ZDataValue& value) override;
    DataError SetValues(uint32_t index, const QVector<ZDataValue>& values) override;
    void SetOffset(double) override {}
    bool HasOffset() const override { return false; }
    double GetOffset() const override { return 0.0; }
    DataError DeleteValue(uint32_t index) override;
    DataError DeleteRange(uint32_t first, uint32_t last) override;

    void ReleaseFile(bool deleteFile) override;
    ZStorageCacheBase* CreateEmpty() const override;
    void TrimTrailingEmpty() override;

    // Bytes of the file that hold current records.
    uint64_t GetWrittenBytes() const { return m_writtenBytes; }

protected:
    void LoadRecords() override;
    // Past the end, exclusion finds nothing to do and inclusion is refused with
    // InvalidIndex; the range is cut to the end.
    DataError ChangeExclusion(uint32_t first, uint32_t count, bool exclude,
                              QVector<AttributeRangeChange>& changes) override;
    bool HasExclusionMark(uint32_t first, uint32_t last, bool excluded) const override;

private:
    DataError InsertStrings(uint32_t index, const QVector<ZStringValue>& values);
    // Count follows the strings; the file is written again from the first changed string.
    void Changed(uint32_t firstChanged);
    void WriteStringsToFile(uint32_t firstChanged);

    QVector<ZStringValue> m_strings;
    bool m_trimGuard = false;
    // Start of each record in the file for the strings [0, m_offsets.size()) whose
    // records match the list; m_writtenBytes ends the last of them.
    std::vector<uint64_t> m_offsets;
    uint64_t m_writtenBytes = 0;
};
