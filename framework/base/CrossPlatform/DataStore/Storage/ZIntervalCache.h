#pragma once

#include "DataStore/Storage/ZComputedStorageBase.h"
#include "DataStore/Values/ZDataValue.h"

class ZDataCache;

// Evenly spaced values computed as start + index × interval (time columns sampled
// at a fixed period); attribute bits live per index in an exception list.
class ZIntervalCache : public ZComputedStorageBase
{
public:
    // For loading: everything 0, an empty start and epsilon 0.
    ZIntervalCache() = default;
    explicit ZIntervalCache(double interval);

    void Save(QDomElement& element) override;
    // A saved period of 0 or not a finite number, or a start that is not a
    // finite number under saved values, is refused with a log line: the store
    // stays empty.
    void Load(const QDomElement& element) override;

    int GetStorageType() const override { return IntervalCache; }
    double GetSpacing() const override { return m_interval; }
    // Only a positive interval gives increasing values.
    bool IsStrictlyIncreasing() override;
    void AcceptProvisionalValues(uint32_t& first, uint32_t& last) override;
    void DiscardProvisionalValues(uint32_t& first, uint32_t& last) override;
    double GetEpsilon() const override { return m_epsilon; }
    void SetEpsilon(double epsilon) override { m_epsilon = epsilon; }
    IDataStorage* Clone() override;
    void Clear() override;
    void SetCount(uint32_t count) override { m_count = count; }
    uint32_t GetCount() const override { return m_count; }
    uint32_t GetAcceptedCount() override;

    // Without attribute marks every value is a plain real on the grid,
    // computed straight into the two arrays; with marks, the default's pieces.
    DataError ReadSplitInto(uint32_t first, uint32_t& count, double* values, uint32_t* flags,
                            bool& plain) override;
    uint32_t FindValue(const ZDataValue& key) override;
    uint32_t FindValueAnywhere(const ZDataValue& key) override;
    uint32_t FindIndex(const ZDataValue& key, bool roundUp, bool mustExist) override;
    uint32_t FindInsertIndex(const ZDataValue& key, bool& found) override;

    DataError AppendValue(const ZDataValue& value) override;
    DataError AppendValues(const QVector<ZDataValue>& values) override;
    DataError AppendDoubles(const double* first, const double* last, uint32_t count, int stride,
                            uint32_t attributes) override;
    DataError InsertValue(uint32_t index, const ZDataValue& value) override;
    DataError ExtendToValue(const ZDataValue& last, bool provisional) override;
    DataError SetValue(uint32_t index, const ZDataValue& value) override;
    DataError SetValues(uint32_t index, const QVector<ZDataValue>& values) override;
    void SetOffset(double offset) override;
    bool HasOffset() const override { return true; }
    double GetOffset() const override;
    DataError DeleteValue(uint32_t index) override;
    DataError DeleteRange(uint32_t first, uint32_t last) override;

    // Empties the store and takes a new interval (the data set's new sampling period).
    void ResetWithInterval(double interval);
    // A numeric store holding these values and their attribute bits; the caller owns it.
    ZDataCache* ToDataCache();

    // A period that places values apart: not 0 and a finite number.
    bool HasUsablePeriod() const;
    const ZDataValue& GetStartValue() const { return m_start; }
    int GetDecimalPlaces() const { return m_decimalPlaces; }
    const ZAttributeExceptionList& GetExceptions() const { return m_exceptions; }
    // The index whose grid value is v (nudged by epsilon), NoIndex when none can be.
    uint32_t IndexForValue(const ZDataValue& v) const;

protected:
    void ComputeValues(uint32_t first, uint32_t count, ZDataValue* out) const override;

private:
    double StartDouble() const;
    double GridValue(uint64_t index) const { return StartDouble() + double(index) * m_interval; }
    bool IsOnGrid(const ZDataValue& v) const;
    // A value other than the start can only be kept when it is the grid value of its index.
    bool FitsGrid(uint64_t index, const ZDataValue& v, double start) const;
    void TakeStart(const ZDataValue& value);

    ZDataValue m_start;
    double m_interval = 0.0;
    uint32_t m_count = 0;
    int32_t m_decimalPlaces = 0;
    double m_epsilon = 0.0;
};
