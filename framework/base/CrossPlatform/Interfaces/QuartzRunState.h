#pragma once

#include "Interfaces/QuartzChannelLayout.h"

#include <QVector>
#include <QtGlobal>

#include <array>

// What one universal interface knows of its converters and its current run:
// the scan list and the converter timing the run preparation sets, the
// calibration offsets, and the memories the block decoding keeps from one
// block to the next. One per interface: two interfaces sampling at once
// share nothing.
struct QuartzRunState
{
    static constexpr int kMaxScanSlots = 10;

    explicit QuartzRunState(bool quartzModel) : layout(QuartzChannelLayout::For(quartzModel)) {}

    QuartzChannelLayout layout;
    // Converter channels in the order the converters sample them; 22 marks
    // an empty slot.
    QVector<qint8> scanList;
    // The gain of each gain-selectable input (10, 100, 1000 or 1).
    std::array<double, 4> gains{{1.0, 1.0, 1.0, 1.0}};
    // Volts read by each converter of the pair at zero input.
    std::array<double, 2> converterOffsets{{0.0, 0.0}};
    // Added to the Shale model's output-current channel, volts.
    double outputCurrentOffset = 0.0;
    double lastRequestedAnalogPeriod = 0.0;
    // Seconds between two conversions of one scan, and the converters' period.
    double conversionTime = 0.0;
    double analogPeriod = 0.0;
    // Minute marks met in the run's digital events.
    quint32 minuteCounter = 0;
    // The first analog block of a run has no previous samples.
    bool firstBlock = true;
    std::array<double, kMaxScanSlots> previousVolts{};
    // A rotary sensor's time of its first channel, waiting for its second.
    qint64 rotaryTime = 0;
};
