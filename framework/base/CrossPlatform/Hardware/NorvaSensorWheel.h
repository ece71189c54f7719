#pragma once

class NorvaSensor;

// The wheel of a rotary motion sensor: the counts of a turn its encoder
// reports (where they can be chosen) and the distance a full turn travels,
// which the sensor's angle and distance macros (or its constant measurement)
// take as their parameters, with the presets the user may pick from.
// Sensors without a wheel ignore every call.
class NorvaSensorWheel
{
public:
    // The defaults: 360 counts a turn, 0.15 m a turn, the presets.
    static void InitOptions(NorvaSensor& sensor);
    static void SetResolution(NorvaSensor& sensor, int counts);
    static void SetDistanceForFullRotation(NorvaSensor& sensor, double metres);
    // The preset whose distance equals the current one; 5 when none does.
    static int PresetIndexOf(const NorvaSensor& sensor);
};
