#include "DataStore/Values/ZUnitConversion.h"

#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZUnitRegistry.h"

int ZUnitConversion::SetSourceUnit(ZData::UnitType code)
{
    if (code == m_sourceUnit)
        return Ready;
    m_sourceUnit = code;
    if (m_targetUnit == -1)
        m_targetUnit = code;
    return Recompute();
}

int ZUnitConversion::SetTargetUnit(ZData::UnitType code)
{
    if (code == m_targetUnit)
        return Ready;
    m_targetUnit = code;
    if (m_sourceUnit == -1)
        m_sourceUnit = code;
    return Recompute();
}

int ZUnitConversion::Recompute()
{
    m_mode = 0;
    m_sourceScale = m_targetScale = 1.0;
    m_sourceOffset = m_targetOffset = 0.0;
    if (m_sourceUnit == -1 || m_targetUnit == -1)
        return UnitUnset;
    if (!ZUnitRegistry::SameGroup(m_sourceUnit, m_targetUnit))
        return NotConvertible;
    if (m_sourceUnit == m_targetUnit)
        return Ready;
    const ZUnitRegistry::Entry source = ZUnitRegistry::Lookup(m_sourceUnit);
    const ZUnitRegistry::Entry target = ZUnitRegistry::Lookup(m_targetUnit);
    // A unit the table lacks has no known scale: converting it with a made-up
    // scale of 1 would give wrong numbers, so refuse instead.
    if (source.code == -1 || target.code == -1)
        return NotConvertible;
    const ZUnitRegistry::Entry base = ZUnitRegistry::Lookup(ZUnitRegistry::GroupOf(m_sourceUnit));
    // The table holds no zero scales, and a missing base answers scale 1.
    m_mode = 1;
    m_sourceScale = source.scale / base.scale;
    m_sourceOffset = source.offset - base.offset;
    m_targetScale = target.scale / base.scale;
    m_targetOffset = target.offset - base.offset;
    return Ready;
}

void ZUnitConversion::Convert(ZDataValue& value) const
{
    if (value.IsEmpty() || !Applies())
        return;
    value -= m_sourceOffset;
    value /= m_sourceScale;
    value *= m_targetScale;
    value += m_targetOffset;
}

void ZUnitConversion::ConvertBack(ZDataValue& value) const
{
    if (value.IsEmpty() || !Applies())
        return;
    value -= m_targetOffset;
    value /= m_targetScale;
    value *= m_sourceScale;
    value += m_sourceOffset;
}

double ZUnitConversion::Convert(double value) const
{
    if (!Applies())
        return value;
    return (value - m_sourceOffset) / m_sourceScale * m_targetScale + m_targetOffset;
}

double ZUnitConversion::ConvertBack(double value) const
{
    if (!Applies())
        return value;
    return (value - m_targetOffset) / m_targetScale * m_sourceScale + m_sourceOffset;
}
