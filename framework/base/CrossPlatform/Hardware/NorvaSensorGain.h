#pragma once

class NorvaSensor;

// The gain of a gain-switching sensor: which gains its place offers (the
// classic analog inputs of a Basalt, group 6 with 1000x on a Quartz, the two
// inputs of the group-3 sensors that have them) and, once one is chosen,
// which raw measurement its voltage measurement reads. Works on the sensor's
// own fields; the sensor's GetGain... questions answer what it set.
class NorvaSensorGain
{
public:
    // The gain index of a datasheet's "Gain" (1, 10, 100, 1000: 0-3; 0 for
    // any other).
    static int IndexOfGain(int gain);
    // Rebuilds the gain list and the gain limits for the sensor's place.
    static void BuildGainList(NorvaSensor& sensor);
    // Points the voltage measurement(s) at the raw measurement of the chosen
    // gain, binding the macros' inputs again when one changed; true.
    static bool PointVoltageAtGain(NorvaSensor& sensor);
};
