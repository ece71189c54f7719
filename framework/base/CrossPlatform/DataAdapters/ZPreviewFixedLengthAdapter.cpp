/*
 * Shows the first m_length values of the upstream column, with m_offset added to the real ones on
 * the way out. Each read checks the cut, lets the base class fetch upstream and then shifts what
 * came back, or hands a block to ReadBlockThroughChain, with LimitBlock and the Transform methods
 * holding the cut and shift for it. Text is made from the shifted number, and independent values
 * are cut but not shifted. Change notices from upstream are cut to the same range before they are
 * relayed.
 */
#include "DataAdapters/ZPreviewFixedLengthAdapter.h"

#include "DataAdapters/ZValueLanes.h"

#include <algorithm>

using ZData::DataError;

ZPreviewFixedLengthAdapter::ZPreviewFixedLengthAdapter() : ZPreviewFixedLengthAdapter(0, 0.0) {}

ZPreviewFixedLengthAdapter::ZPreviewFixedLengthAdapter(uint32_t length, double offset)
    : ZDataAdapter(PreviewRank), m_length(length), m_offset(offset)
{
}

QString ZPreviewFixedLengthAdapter::GetDebugText() const
{
    return QStringLiteral("PreviewFixedLength\nOffset=%1,size=%2").arg(m_offset).arg(m_length);
}

ZDataAdapter* ZPreviewFixedLengthAdapter::Clone() const
{
    auto* copy = new ZPreviewFixedLengthAdapter(m_length, m_offset);
    // The constructor sets PreviewRank, so a rank changed since then has to be copied separately.
    // Nothing here links the copy to an upstream.
    copy->SetRank(GetRank());
    return copy;
}

void ZPreviewFixedLengthAdapter::GetDescriptor(ZDataAdapterDescriptor& descriptor) const
{
    descriptor = ZDataAdapterDescriptor();
    descriptor.type = AdapterType;
    descriptor.rank = int(GetRank());
    descriptor.parameter1 = m_length;
    descriptor.parameter2 = m_offset;
    descriptor.parameter3 = QVariant();
}

void ZPreviewFixedLengthAdapter::Shift(ZDataValue& value) const
{
    // No offset leaves the value as it is (a negative zero stays one), as
    // block reads leave it.
    if (value.GetState() == ZDataValue::Real && m_offset != 0.0)
        value.SetReal(value.GetRawValue() + m_offset);
}

void ZPreviewFixedLengthAdapter::RaiseDataChanged(ZData::IDataRead&, ZData::ZDataChangedEventArgs& args)
{
    if (DataChanged.GetHandlerCount() == 0)
        return;
    // A reset reaches the input whatever it covers: the input's owner drops
    // this preview then.
    if (args.HasResetMark()) {
        DataChanged.Raise(*this, args);
        return;
    }
    // A change that starts past the cut is not visible here. This test also drops every change
    // when m_length is 0, so m_length - 1 below cannot wrap around.
    if (args.GetFirstIndex() >= m_length)
        return;
    // With a length of 100, a change of 90 to 120 is relayed as 90 to 99.
    ZData::ZDataChangedEventArgs relayed =
        args.Relayed(args.GetFirstIndex(), std::min(args.GetLastIndex(), m_length - 1), args.GetChangeType());
    DataChanged.Raise(*this, relayed);
}

uint32_t ZPreviewFixedLengthAdapter::GetDataCount() const
{
    return std::min(ZDataAdapter::GetDataCount(), m_length);
}

DataError ZPreviewFixedLengthAdapter::GetDataAtIndex(uint32_t index, ZDataValue& value) const
{
    // Only the cut is tested here; an index below it but past the upstream's own count is left to
    // the base class to answer.
    if (index >= m_length)
        return DataError::InvalidIndex;
    const DataError error = ZDataAdapter::GetDataAtIndex(index, value);
    if (error == DataError::NoError)
        Shift(value);
    return error;
}

DataError ZPreviewFixedLengthAdapter::GetStringAtIndex(uint32_t index, ZStringValue& value) const
{
    ZDataValue number;
    // Goes through this class's numeric read so that the text carries the cut and the shift. On an
    // error value is left untouched.
    const DataError error = GetDataAtIndex(index, number);
    if (error == DataError::NoError)
        value = ZStringValue::FromValue(number);
    return error;
}

DataError ZPreviewFixedLengthAdapter::GetDataAtIndices(uint32_t first, uint32_t& count,
                                                       QVector<ZDataValue>& values) const
{
    return ReadBlockThroughChain(this, first, count, values);
}

DataError ZPreviewFixedLengthAdapter::LimitBlock(uint32_t first, uint32_t& count) const
{
    if (first >= m_length)
        return DataError::InvalidIndex;
    // Since first is below m_length the subtraction cannot wrap. With a length of 100, first 90
    // and count 20, count becomes 10.
    count = std::min(count, m_length - first);
    return DataError::NoError;
}

DataError ZPreviewFixedLengthAdapter::TransformBlock(uint32_t, ZDataValue* values, int count) const
{
    // Adding zero would not be neutral: -0.0 + 0.0 gives +0.0.
    if (m_offset == 0.0)
        return DataError::NoError;
    // A select rather than a branch per value: the loop runs over every
    // value of a live graph's block reads.
    const double offset = m_offset;
    for (ZDataValue* end = values + count; values != end; ++values) {
        // The flags go back unchanged, and a value that is not real gets its own number x back,
        // not the sum.
        const uint32_t flags = values->GetFlags();
        const double x = values->GetRawValue();
        const double shifted = x + offset;
        *values =
            ZDataValue::FromRaw(flags, (flags & ZDataValue::StateMask) == ZDataValue::Real ? shifted : x);
    }
    return DataError::NoError;
}

DataError ZPreviewFixedLengthAdapter::TransformLanes(uint32_t, double* numbers, uint32_t* flags,
                                                     int count) const
{
    if (m_offset != 0.0)
        ZValueLanes::ShiftRealNumbers(numbers, flags, count, m_offset);
    return DataError::NoError;
}

DataError ZPreviewFixedLengthAdapter::GetDataAtValue(const ZDataValue& x, uint32_t& index,
                                                     ZDataValue& value) const
{
    // x is an independent value, so it is searched for unshifted; only the value found is shifted.
    const DataError error = ZDataAdapter::GetDataAtValue(x, index, value);
    if (error != DataError::NoError)
        return error;
    if (index >= m_length) {
        // The value found lies outside the preview and must not leak out, but index keeps the
        // position the search gave.
        value.Clear();
        return DataError::InvalidIndex;
    }
    Shift(value);
    return DataError::NoError;
}

DataError ZPreviewFixedLengthAdapter::GetLastData(ZDataValue& value) const
{
    const uint32_t count = ZDataAdapter::GetDataCount();
    // Without this test the subtraction below would wrap to 0xFFFFFFFF. Nothing to show counts as
    // an empty value, not as an error.
    if (count == 0 || m_length == 0) {
        value.Clear();
        return DataError::NoError;
    }
    // With 250 values upstream and a length of 100 this reads index 99; with 40 upstream it reads
    // index 39.
    return GetDataAtIndex(std::min(count, m_length) - 1, value);
}

DataError ZPreviewFixedLengthAdapter::GetLastString(ZStringValue& value) const
{
    ZDataValue number;
    const DataError error = GetLastData(number);
    if (error == DataError::NoError)
        value = ZStringValue::FromValue(number);
    return error;
}

DataError ZPreviewFixedLengthAdapter::GetLastHeldData(ZDataValue& value) const
{
    // Answers the last value inside the cut, so that a held read gets the same cut and shift.
    return GetLastData(value);
}

DataError ZPreviewFixedLengthAdapter::GetLastHeldString(ZStringValue& value) const
{
    return GetLastString(value);
}

DataError ZPreviewFixedLengthAdapter::GetIndependentAtIndex(uint32_t index, ZDataValue& value) const
{
    return index >= m_length ? DataError::InvalidIndex : ZDataAdapter::GetIndependentAtIndex(index, value);
}

DataError ZPreviewFixedLengthAdapter::GetIndependentAtIndices(uint32_t first, uint32_t& count,
                                                              QVector<ZDataValue>& values) const
{
    if (first >= m_length)
        return DataError::InvalidIndex;
    // The same cut as in LimitBlock, repeated because this read goes straight to the base class.
    count = std::min(count, m_length - first);
    return ZDataAdapter::GetIndependentAtIndices(first, count, values);
}

DataError ZPreviewFixedLengthAdapter::TransformLanesInto(uint32_t, double* numbers, uint32_t* flags,
                                                         int count, ZDataValue* values) const
{
    // The first index is not needed, as the shift is the same at every position.
    ZValueLanes::JoinShiftingReal(numbers, flags, values, count, m_offset);
    return DataError::NoError;
}

bool ZPreviewFixedLengthAdapter::ShiftsRealLanes(double& offset) const
{
    // Answers true for an offset of 0 as well, so a caller must accept a zero shift.
    offset = m_offset;
    return true;
}
