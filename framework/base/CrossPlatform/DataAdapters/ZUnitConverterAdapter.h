#pragma once

#include "DataAdapters/ZDataAdapter.h"
#include "DataStore/Values/ZUnitConversion.h"

// Shows the column in a unit of the owner's choice (type 1003, rank 50):
// values read through it are converted from the column's unit (the base
// unit) into the converter unit, values written through it are converted
// back. Units that are unset, equal or not convertible leave values as they
// are; empty and imaginary values are never scaled. No lock: it changes
// nothing while the chain is read.
class ZUnitConverterAdapter : public ZDataAdapter
{
public:
    static constexpr int AdapterType = 1003;
    static constexpr uint32_t DefaultRank = 50;

    ZUnitConverterAdapter();

    // The conversion's result code (ZUnitConversion::Result).
    int SetBaseUnit(ZData::UnitType unit);
    int SetConverterUnit(ZData::UnitType unit);
    ZData::UnitType GetBaseUnit() const { return m_conversion.GetSourceUnit(); }
    ZData::UnitType GetConverterUnit() const { return m_conversion.GetTargetUnit(); }
    const ZUnitConversion& GetConversion() const { return m_conversion; }
    // The user-entered value kind of the column: texts written through the
    // converter are converted only for kinds 0, 1 and 3.
    void SetTextKind(int kind) { m_textKind = kind; }
    int GetTextKind() const { return m_textKind; }

    // Converts one value forward (base to converter unit) or back.
    void ConvertForward(ZDataValue& value) const;
    void ConvertBack(ZDataValue& value) const;
    // A typed number converted back into the base unit, written with at least
    // as many decimals as were typed; other texts come back unchanged.
    ZStringValue ConvertTextBack(const ZStringValue& text) const;

    // ZDataAdapter
    ZDataAdapter* Clone() const override;
    int GetAdapterType() const override { return AdapterType; }
    void GetDescriptor(ZDataAdapterDescriptor& descriptor) const override;
    void TransformValue(ZDataValue& value) const override;
    bool TransformsBlockInPlace() const override { return true; }
    ZData::DataError TransformBlock(uint32_t first, ZDataValue* values, int count) const override;
    bool TransformsLanes() const override { return true; }
    ZData::DataError TransformLanes(uint32_t first, double* numbers, uint32_t* flags,
                                    int count) const override;
    // The conversion, the shift and the join in one pass.
    ZData::DataError TransformLanesThenShiftInto(uint32_t first, double* numbers, uint32_t* flags, int count,
                                                 double offset, ZDataValue* values) const override;
    // Writes the rank and "ConverterBaseUnit", "ConverterConverterUnit".
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

    // Reads, converted forward.
    ZData::DataError GetDataAtIndex(uint32_t index, ZDataValue& value) const override;
    ZData::DataError GetDataAtIndices(uint32_t first, uint32_t& count,
                                      QVector<ZDataValue>& values) const override;
    ZData::DataError GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const override;
    ZData::DataError GetLastData(ZDataValue& value) const override;
    ZData::DataError GetLastHeldData(ZDataValue& value) const override;
    // The value is converted back before the search.
    uint32_t FindIndependentIndex(const ZDataValue& x, bool roundUp, bool mustExist) const override;

    // Edits, the values converted back.
    ZData::DataError SetDataAtIndex(uint32_t index, const ZDataValue& independent,
                                    const ZStringValue& dependent) override;
    ZData::DataError SetDataAtIndex(uint32_t index, const ZDataValue& independent,
                                    const ZDataValue& dependent) override;
    ZData::DataError AppendData(const ZDataValue& independent, const ZStringValue& dependent) override;
    ZData::DataError AppendData(const ZDataValue& independent, const ZDataValue& dependent) override;
    ZData::DataError AppendDataBlock(const QVector<ZDataValue>& independent,
                                     const QVector<ZDataValue>& dependent) override;
    ZData::DataError InsertDataAtIndex(uint32_t index, const ZDataValue& independent,
                                       const ZStringValue& dependent) override;
    ZData::DataError InsertDataAtIndex(uint32_t index, const ZDataValue& independent,
                                       const ZDataValue& dependent) override;
    ZData::DataError ReplaceStringAtIndex(uint32_t index, const ZDataValue& independent,
                                          const ZStringValue& dependent) override;
    ZData::DataError ReplaceDataAtIndex(uint32_t index, const ZDataValue& independent,
                                        const ZDataValue& dependent) override;
    ZData::DataError SetDataBlockAtIndex(uint32_t index, const QVector<ZDataValue>& independent,
                                         const QVector<ZDataValue>& dependent) override;
    ZData::DataError SetDependentBlockAtIndex(uint32_t index, const QVector<ZDataValue>& dependent) override;

private:
    QVector<ZDataValue> ConvertedBack(const QVector<ZDataValue>& values) const;

    ZUnitConversion m_conversion;
    int m_textKind = 0;
};
