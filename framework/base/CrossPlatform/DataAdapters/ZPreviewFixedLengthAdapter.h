#pragma once

#include "DataAdapters/ZDataAdapter.h"

// The live preview of a column over a fixed window (type 1014, rank 2): the
// first P1 values, each shifted by the offset P2 (the planner gives minus the
// preview window, so that the window's values start at 0). Empty values stay
// empty. The parameters are fixed at construction: the planner replaces the
// adapter instead of changing it, and the parameter setters ignore their
// argument. GUI thread, like the chain.
class ZPreviewFixedLengthAdapter : public ZDataAdapter
{
public:
    static constexpr int AdapterType = 1014;
    static constexpr uint32_t PreviewRank = 2;

    ZPreviewFixedLengthAdapter();
    ZPreviewFixedLengthAdapter(uint32_t length, double offset);

    uint32_t GetLength() const { return m_length; }
    double GetOffset() const { return m_offset; }
    // "PreviewFixedLength\nOffset=<offset>,size=<length>".
    QString GetDebugText() const;

    // ZDataAdapter
    ZDataAdapter* Clone() const override;
    int GetAdapterType() const override { return AdapterType; }
    void GetDescriptor(ZDataAdapterDescriptor& descriptor) const override;
    int GetParameterCount() const override { return 2; }
    // Relays the changes that reach the first P1 values, cut to them.
    void RaiseDataChanged(ZData::IDataRead& sender, ZData::ZDataChangedEventArgs& args) override;

    uint32_t GetDataCount() const override;
    ZData::DataError GetDataAtIndex(uint32_t index, ZDataValue& value) const override;
    ZData::DataError GetStringAtIndex(uint32_t index, ZStringValue& value) const override;
    ZData::DataError GetDataAtIndices(uint32_t first, uint32_t& count,
                                      QVector<ZDataValue>& values) const override;
    // A block read shows the values below the length, shifted in place.
    bool TransformsBlockInPlace() const override { return true; }
    ZData::DataError LimitBlock(uint32_t first, uint32_t& count) const override;
    ZData::DataError TransformBlock(uint32_t first, ZDataValue* values, int count) const override;
    bool TransformsLanes() const override { return true; }
    ZData::DataError TransformLanes(uint32_t first, double* numbers, uint32_t* flags,
                                    int count) const override;
    // The shift made in the join's pass.
    ZData::DataError TransformLanesInto(uint32_t first, double* numbers, uint32_t* flags, int count,
                                        ZDataValue* values) const override;
    bool ShiftsRealLanes(double& offset) const override;
    // A value found past the length answers InvalidIndex.
    ZData::DataError GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const override;
    ZData::DataError GetLastData(ZDataValue& value) const override;
    ZData::DataError GetLastString(ZStringValue& value) const override;
    ZData::DataError GetLastHeldData(ZDataValue& value) const override;
    ZData::DataError GetLastHeldString(ZStringValue& value) const override;
    ZData::DataError GetIndependentAtIndex(uint32_t index, ZDataValue& value) const override;
    ZData::DataError GetIndependentAtIndices(uint32_t first, uint32_t& count,
                                             QVector<ZDataValue>& values) const override;

private:
    void Shift(ZDataValue& value) const;

    uint32_t m_length = 0;
    double m_offset = 0.0;
};
