#pragma once

#include <QVector>
#include <QtGlobal>

#include <functional>

// The sampling arithmetic of the maker's universal interface, free of any
// device: the analog scan list, the converter timing (averaging count and
// conversion step) of a requested period, and the rounding of requested
// periods to what the device can run.
class QuartzSampleTiming
{
public:
    static constexpr qint8 kEmptySlot = 22;
    static constexpr int kQuartzSlots = 10;
    // A converter step below this many ns is not one the device runs.
    static constexpr qint64 kMinStepNs = 50;

    struct Rate
    {
        double seconds = 0.0;
        int averaging = 0;
        // ns between two conversions of one scan; 0 for the Shale model.
        qint64 stepNs = 0;
    };

    // The scan list: hasSensor(c) tells whether converter channel c (or its
    // alias in the second built-in group) carries a sensor.
    static QVector<qint8> BuildScanList(bool quartzModel, const std::function<bool(int)>& hasSensor);
    // The converter timing of a requested period for the scan list; a round-
    // up flag picks the Shale model's next step above instead of below.
    // A request of 0 (or not a number) gives 0.
    static Rate ComputeRate(bool quartzModel, double seconds, const QVector<qint8>& scanList, bool roundUp);
    // A port's or digital input's period: whole milliseconds from 1 s,
    // whole microseconds below, whole seconds from a minute.
    static double RoundDevicePeriod(double seconds);
    // A period of a minute or more runs at 1 s, one record kept in this many
    // (0 below a minute).
    static int DecimationFor(double seconds);
    // A port's fast rate for the device trigger: the first step of the
    // table not below the period, or 0.1 s when none is.
    static double FastTriggerPeriod(double seconds);
    // Periods of a minute or more are whole seconds: the device runs them
    // at 1 s and keeps one record in round(p), which are stamped k × p.
    static double WholeSecondsFromAMinute(double seconds);
};
