#pragma once

#include "DataAdapters/ZDataAdapter.h"
#include "DataAdapters/ZQuickCalcProcessor.h"

#include <memory>

// Shows a simple function of each value of the column (type 1006, rank 75 by
// default): its square, cube, square root, inverse, inverse square, negative
// or natural logarithm, by kind (ZQuickCalcProcessor). Numeric values written
// through it go upstream through the inverse function, so that an edit of a
// shown square root stores the square. Without a valid kind single reads
// answer InvalidValue and every value passes unchanged. No lock: the
// processor changes only on the GUI thread and is immutable otherwise.
class ZQuickCalcAdapter : public ZDataAdapter
{
public:
    static constexpr int AdapterType = 1006;
    static constexpr uint32_t DefaultRank = 75;

    ZQuickCalcAdapter();
    ZQuickCalcAdapter(uint32_t rank, int kind);

    int GetKind() const { return m_kind; }
    const ZQuickCalcProcessor& GetProcessor() const { return *m_processor; }
    // Puts in the processor of the kind (the shared base for kinds outside 1-7).
    void SetKind(int kind);
    // The text a bundle shows for an input with a quick calculation of the
    // kind: a unit label of the logarithm (kind 7) has no unit; every other
    // text is returned as it is.
    static QString DecorateText(const QString& text, int kind, bool isUnitLabel);

    // ZDataAdapter
    ZDataAdapter* Clone() const override;
    int GetAdapterType() const override { return AdapterType; }
    void GetDescriptor(ZDataAdapterDescriptor& descriptor) const override;
    int GetParameterCount() const override { return 1; }
    bool PreservesSourceRange() const override { return false; }
    void SetParameter1(QVariant value) override;
    void TransformValue(ZDataValue& value) const override;
    bool TransformsBlockInPlace() const override { return true; }
    ZData::DataError TransformBlock(uint32_t first, ZDataValue* values, int count) const override;
    bool TransformsLanes() const override { return true; }
    ZData::DataError TransformLanes(uint32_t first, double* numbers, uint32_t* flags,
                                    int count) const override;
    ZData::DataError TransformLanesInto(uint32_t first, double* numbers, uint32_t* flags, int count,
                                        ZDataValue* values) const override;
    ZData::DataError TransformShiftedLanesInto(uint32_t first, double* numbers, uint32_t* flags, int count,
                                               double offset, ZDataValue* values) const override;
    // Writes the rank and "QuickCalcType".
    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

    ZData::DataError GetDataAtIndex(uint32_t index, ZDataValue& value) const override;
    ZData::DataError GetDataAtIndices(uint32_t first, uint32_t& count,
                                      QVector<ZDataValue>& values) const override;
    ZData::DataError GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const override;
    ZData::DataError GetLastData(ZDataValue& value) const override;
    ZData::DataError GetLastHeldData(ZDataValue& value) const override;

    // Numeric edits hand the inverse upstream. A value the inverse refuses
    // (InvalidValue) is not written, nor is any value of a refused block.
    ZData::DataError SetDataAtIndex(uint32_t index, const ZDataValue& independent,
                                    const ZDataValue& dependent) override;
    ZData::DataError SetDataAtValue(const ZDataValue& independent, const ZDataValue& dependent) override;
    ZData::DataError AppendData(const ZDataValue& independent, const ZDataValue& dependent) override;
    ZData::DataError AppendDataBlock(const QVector<ZDataValue>& independent,
                                     const QVector<ZDataValue>& dependent) override;
    ZData::DataError InsertDataAtIndex(uint32_t index, const ZDataValue& independent,
                                       const ZDataValue& dependent) override;
    ZData::DataError InsertDataBlockAtIndex(uint32_t index, const QVector<ZDataValue>& independent,
                                            const QVector<ZDataValue>& dependent) override;
    ZData::DataError ReplaceDataAtIndex(uint32_t index, const ZDataValue& independent,
                                        const ZDataValue& dependent) override;
    ZData::DataError SetDataBlockAtIndex(uint32_t index, const QVector<ZDataValue>& independent,
                                         const QVector<ZDataValue>& dependent) override;
    ZData::DataError SetDependentBlockAtIndex(uint32_t index, const QVector<ZDataValue>& dependent) override;

    using ZDataAdapter::AppendData;
    using ZDataAdapter::InsertDataAtIndex;
    using ZDataAdapter::SetDataAtIndex;

private:
    // The value to write: the inverse of the shown one; false when refused.
    bool ToStored(const ZDataValue& shown, ZDataValue& stored, ZData::DataError& error) const;
    bool ToStored(const QVector<ZDataValue>& shown, QVector<ZDataValue>& stored,
                  ZData::DataError& error) const;
    bool HasValidKind() const { return m_owned != nullptr; }

    std::unique_ptr<ZQuickCalcProcessor> m_owned;
    const ZQuickCalcProcessor* m_processor;
    int m_kind = -1;
};
