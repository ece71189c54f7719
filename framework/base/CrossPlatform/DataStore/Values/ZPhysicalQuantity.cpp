/*
 * Keeps a quantity's number and unit code as attributes of one XML element, and renders both as
 * text.
 */
#include "DataStore/Values/ZPhysicalQuantity.h"

#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDomElement>

void ZPhysicalQuantity::Save(QDomElement& element)
{
    SaveAttributes(element);
    // The valid flag is not written, so a quantity loaded into a new object has it true.
    WriteIntAttribute(element, QStringLiteral("Units"), m_unit);
}

void ZPhysicalQuantity::Load(const QDomElement& element)
{
    LoadAttributes(element);
    qint32 unit = 0;
    ReadIntAttribute(element, QStringLiteral("Units"), unit);
    m_unit = unit;
}

QString ZPhysicalQuantity::ToString() const
{
    return QString::number(ToDouble(), 'f', 6) + QLatin1Char(' ') + ZData::UnitTypeToString(m_unit);
}

QString ZPhysicalQuantity::DebugText() const
{
    return QStringLiteral("{Value: %1, Units: %2}").arg(ToDouble()).arg(m_unit);
}
