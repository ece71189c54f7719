#pragma once

// The seventeen values of an axis's tick model, copied as one block by the
// axis change command and by axis linking, and written to XML field by field.
struct ZScaleState
{
    bool lockEndPoints = false;
    bool manualScaleControl = false;
    int tickSettingsIndex = 0;
    bool manualMinorControl = false;
    int minorDivisionIndex = 0;
    double minimum = 0.0;
    double maximum = 1.0;
    double unitRange = 1.0;
    double desiredMajorCount = 8.0;
    double majorCount = 4.0;
    double minorCount = 3.0;
    double firstMajorValue = 0.0;
    double divisionSize = 10.0;
    double mantissa = 1.0;
    double exponent = 0.0;
    double lastCommandedMinimum = 0.0;
    double lastCommandedMaximum = 1.0;
};
