#include "Hardware/NorvaMeasurement.h"

namespace {

QString& NoUnitText()
{
    static QString text;
    return text;
}

QString& SensorSlotNameTemplate()
{
    static QString text;
    return text;
}

} // namespace

void NorvaMeasurement::SetNoUnitText(const QString& text)
{
    NoUnitText() = text;
}

QString NorvaMeasurement::GetNoUnitText()
{
    return NoUnitText();
}

void NorvaMeasurement::SetSensorSlotNameTemplate(const QString& text)
{
    SensorSlotNameTemplate() = text;
}

QString NorvaMeasurement::GetSensorSlotNameTemplate()
{
    return SensorSlotNameTemplate();
}
