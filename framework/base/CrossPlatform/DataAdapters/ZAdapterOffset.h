#pragma once

#include "DataAdapters/ZDataAdapter.h"

// Adds a constant offset to the values read and subtracts it from values
// searched for (rank 300). The type code is fixed at construction and kept
// through copies and descriptors: 1007 the offset asked for by an owner,
// 1012 the cancelled zero offset of a snapshot run, 1017 the start date-time
// of a date-time column. Only real values are shifted; empty and imaginary
// ones pass unchanged. No lock.
class ZAdapterOffset : public ZDataAdapter
{
public:
    static constexpr int OffsetType = 1007;
    static constexpr int SnapshotZeroOffsetType = 1012;
    static constexpr int DateOffsetType = 1017;
    static constexpr uint32_t DefaultRank = 300;

    ZAdapterOffset();
    ZAdapterOffset(int typeCode, double offset);

    double GetOffset() const { return m_offset; }
    void SetOffset(double offset) { m_offset = offset; }
    // The value shifted by the offset when it is real.
    void ApplyOffset(ZDataValue& value) const;

    // ZDataAdapter
    ZDataAdapter* Clone() const override;
    int GetAdapterType() const override { return m_typeCode; }
    void GetDescriptor(ZDataAdapterDescriptor& descriptor) const override;
    int GetParameterCount() const override { return 1; }
    // A parameter that is not a number is ignored.
    void SetParameter1(QVariant value) override;
    void TransformValue(ZDataValue& value) const override;
    bool TransformsBlockInPlace() const override { return true; }
    ZData::DataError TransformBlock(uint32_t first, ZDataValue* values, int count) const override;
    bool TransformsLanes() const override { return true; }
    ZData::DataError TransformLanes(uint32_t first, double* numbers, uint32_t* flags,
                                    int count) const override;
    // The shift made in the join's pass.
    ZData::DataError TransformLanesInto(uint32_t first, double* numbers, uint32_t* flags, int count,
                                        ZDataValue* values) const override;
    bool ShiftsRealLanes(double& offset) const override;
    // Writes the rank and "Offset".
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

    ZData::DataError GetDataAtIndex(uint32_t index, ZDataValue& value) const override;
    ZData::DataError GetDataAtIndices(uint32_t first, uint32_t& count,
                                      QVector<ZDataValue>& values) const override;
    ZData::DataError GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const override;
    ZData::DataError GetLastData(ZDataValue& value) const override;
    ZData::DataError GetLastHeldData(ZDataValue& value) const override;
    // The offset is taken off the value searched for.
    uint32_t FindIndependentIndex(const ZDataValue& x, bool roundUp, bool mustExist) const override;
    uint32_t FindIndependentValue(const ZDataValue& x) const override;

private:
    ZDataValue WithoutOffset(const ZDataValue& x) const;

    int m_typeCode;
    double m_offset;
};
