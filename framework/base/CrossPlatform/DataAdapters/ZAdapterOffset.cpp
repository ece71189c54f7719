/*
 * Shifts real numbers by a constant on their way up an adapter chain. Single reads let the base
 * class fetch the value and then add the offset. Block and lane reads shift a whole run in place
 * or while joining lanes into values. The two independent searches go the other way and take the
 * offset off the key before the base class looks for it. Every path uses the one stored offset, so
 * shifting and unshifting must stay exact opposites.
 */
#include "DataAdapters/ZAdapterOffset.h"

#include "DataAdapters/ZValueLanes.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDomElement>

using ZData::DataError;

namespace {

const QString kOffsetAttribute = QStringLiteral("Offset");

} // namespace

// With offset 0.0 the adapter shifts nothing until SetOffset, SetParameter1 or Load supplies
// another offset.
ZAdapterOffset::ZAdapterOffset() : ZAdapterOffset(OffsetType, 0.0) {}

ZAdapterOffset::ZAdapterOffset(int typeCode, double offset)
    : ZDataAdapter(DefaultRank), m_typeCode(typeCode), m_offset(offset)
{
}

ZDataAdapter* ZAdapterOffset::Clone() const
{
    // The copy keeps this adapter's code: a reloaded 1012 or 1017 must be
    // recognised as such, or a second one would be added and shift twice.
    auto* copy = new ZAdapterOffset(m_typeCode, m_offset);
    // The constructor sets rank 300, so an adapter moved to rank 310 would otherwise be copied
    // back to 300.
    copy->SetRank(GetRank());
    return copy;
}

void ZAdapterOffset::GetDescriptor(ZDataAdapterDescriptor& descriptor) const
{
    // Resetting first keeps fields of a reused descriptor from surviving beside this adapter's
    // own.
    descriptor = ZDataAdapterDescriptor();
    descriptor.type = m_typeCode;
    descriptor.rank = int(GetRank());
    descriptor.parameter1 = m_offset;
}

void ZAdapterOffset::SetParameter1(QVariant value)
{
    bool ok = false;
    const double offset = value.toDouble(&ok);
    if (ok)
        m_offset = offset;
}

void ZAdapterOffset::ApplyOffset(ZDataValue& value) const
{
    if (value.GetState() == ZDataValue::Real)
        value.SetReal(value.GetRawValue() + m_offset);
}

// Works on a copy, as the caller's key is const. With offset 10, a stored 5 is read as 15, so a
// search for 15 must look for 5.
ZDataValue ZAdapterOffset::WithoutOffset(const ZDataValue& x) const
{
    ZDataValue key = x;
    if (key.GetState() == ZDataValue::Real)
        key.SetReal(key.GetRawValue() - m_offset);
    return key;
}

void ZAdapterOffset::TransformValue(ZDataValue& value) const
{
    ZDataAdapter::TransformValue(value);
    ApplyOffset(value);
}

void ZAdapterOffset::Save(QDomElement& element)
{
    ZDataAdapter::Save(element);
    WriteDoubleAttribute(element, kOffsetAttribute, m_offset);
}

void ZAdapterOffset::Load(const QDomElement& element)
{
    ZDataAdapter::Load(element);
    // Starting from 0.0 means the offset held before the load never survives it. The type code
    // isn't set here and stays as constructed.
    double offset = 0.0;
    ReadDoubleAttribute(element, kOffsetAttribute, offset);
    m_offset = offset;
}

DataError ZAdapterOffset::GetDataAtIndex(uint32_t index, ZDataValue& value) const
{
    const DataError error = ZDataAdapter::GetDataAtIndex(index, value);
    if (error == DataError::NoError)
        ApplyOffset(value);
    return error;
}

DataError ZAdapterOffset::GetDataAtIndices(uint32_t first, uint32_t& count, QVector<ZDataValue>& values) const
{
    return ReadBlockThroughChain(this, first, count, values);
}

// The first row is ignored because a constant shift doesn't depend on position.
DataError ZAdapterOffset::TransformBlock(uint32_t, ZDataValue* values, int count) const
{
    if (m_offset == 0.0)
        return DataError::NoError;
    for (const ZDataValue* end = values + count; values != end; ++values) {
        if (values->GetState() == ZDataValue::Real)
            values->SetReal(values->GetRawValue() + m_offset);
    }
    return DataError::NoError;
}

DataError ZAdapterOffset::TransformLanes(uint32_t, double* numbers, uint32_t* flags, int count) const
{
    // As TransformBlock: no offset leaves every number as it is (-0 too).
    if (m_offset != 0.0 && count > 0)
        ZValueLanes::ShiftRealNumbers(numbers, flags, count, m_offset);
    return DataError::NoError;
}

DataError ZAdapterOffset::GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const
{
    const DataError error = ZDataAdapter::GetDataAtValue(x, index, value);
    if (error == DataError::NoError)
        ApplyOffset(value);
    return error;
}

DataError ZAdapterOffset::GetLastData(ZDataValue& value) const
{
    const DataError error = ZDataAdapter::GetLastData(value);
    if (error == DataError::NoError)
        ApplyOffset(value);
    return error;
}

DataError ZAdapterOffset::GetLastHeldData(ZDataValue& value) const
{
    const DataError error = ZDataAdapter::GetLastHeldData(value);
    if (error == DataError::NoError)
        ApplyOffset(value);
    return error;
}

// A constant shift keeps the order of the values, so roundUp keeps its meaning and the index found
// needs no correction.
uint32_t ZAdapterOffset::FindIndependentIndex(const ZDataValue& x, bool roundUp, bool mustExist) const
{
    return ZDataAdapter::FindIndependentIndex(WithoutOffset(x), roundUp, mustExist);
}

uint32_t ZAdapterOffset::FindIndependentValue(const ZDataValue& x) const
{
    return ZDataAdapter::FindIndependentValue(WithoutOffset(x));
}

DataError ZAdapterOffset::TransformLanesInto(uint32_t, double* numbers, uint32_t* flags, int count,
                                             ZDataValue* values) const
{
    ZValueLanes::JoinShiftingReal(numbers, flags, values, count, m_offset);
    return DataError::NoError;
}

// Returns true even for offset 0.0: the answer tells what kind of step this is, not whether values
// change.
bool ZAdapterOffset::ShiftsRealLanes(double& offset) const
{
    offset = m_offset;
    return true;
}
