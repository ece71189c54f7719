#pragma once

// The user's linear calibration of a measurement (its datasheet's
// "OffsetZero"): the macro maps each value it computes to gain × value +
// offset. Owned by the macro; tare and clear act on it through the sensor's
// macro list.
struct LinearCalibration
{
    double gain = 1.0;
    double offset = 0.0;
};
