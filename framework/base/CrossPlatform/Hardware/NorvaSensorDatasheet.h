#pragma once

#include <vector>

class NorvaMeasurementMacro;
class NorvaSensor;
class QDomElement;

// Reads a sensor's datasheet ("Sensor" element) into the sensor: its
// identity and name (the string tables' first, else the datasheet's own),
// its flags, its rate limits and default period, its measurements (which
// replace any it had) with their macros bound, the measurement-mask and
// measurement-select commands, the gain limits of the gain-switching groups,
// and its default and preferred measurements when the datasheet marks none.
// Owned by its sensor, whose fields it sets.
class NorvaSensorDatasheet
{
public:
    explicit NorvaSensorDatasheet(NorvaSensor& sensor);
    NorvaSensorDatasheet(const NorvaSensorDatasheet&) = delete;
    NorvaSensorDatasheet& operator=(const NorvaSensorDatasheet&) = delete;

    // False for a null element or a sensor without a datasheet set (the
    // sensor is left as it was).
    bool Load(const QDomElement& datasheet);

private:
    // The measurements replace the sensor's; answers their macros.
    std::vector<NorvaMeasurementMacro*> ReadMeasurements(const QDomElement& datasheet);
    void ReadCommands(const QDomElement& datasheet);
    void SetGainLimits();
    // The first visible measurement (the second for the sensors that say
    // so) becomes the default, unless one is or noDefault.
    void EnsureDefaultMeasurement(bool noDefault);
    // The first measurement that is not internal becomes the preferred one,
    // unless one is.
    void EnsurePreferredMeasurement();

    NorvaSensor& m_sensor;
};
