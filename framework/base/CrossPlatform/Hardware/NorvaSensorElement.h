#pragma once

class NorvaSensor;
class QDomElement;

// The saved "Sensor" element of a sensor: its id, period, name and id, the
// options the user chose (gain, resolution, wheel distance, timing, zero on
// start, turned on), and a "Measurement" child for each measurement. A load
// keeps what the element cannot give: a missing or non-positive period, a
// measurement the sensor does not have.
class NorvaSensorElement
{
public:
    static bool Save(const NorvaSensor& sensor, QDomElement& element);
    static bool Load(NorvaSensor& sensor, const QDomElement& element);
    // The integer attribute `name` of the element, or fallback when it is
    // missing or not a number.
    static int IntAttribute(const QDomElement& element, const char* name, int fallback = 0);
};
