#pragma once

#include <QString>

// A measurement of a hardware sensor. So far it holds the two process-wide
// texts that the hardware manager hands to the measurements: the text shown
// for a measurement without a unit, and the name template ("%1" is the slot
// id) of an unnamed sensor calibration slot. GUI thread.
class NorvaMeasurement
{
public:
    NorvaMeasurement() = delete;

    static void SetNoUnitText(const QString& text);
    static QString GetNoUnitText();
    static void SetSensorSlotNameTemplate(const QString& text);
    static QString GetSensorSlotNameTemplate();
};
