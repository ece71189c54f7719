#include "DataStore/Values/SamplingRate.h"

QString SamplingRate::ToString() const
{
    return ZPhysicalQuantity::ToString();
}

QString SamplingRate::DebugText() const
{
    return QStringLiteral("{Value: %1, UnitType: %2}")
        .arg(QString::number(ToDouble(), 'g', 6))
        .arg(GetUnit());
}
