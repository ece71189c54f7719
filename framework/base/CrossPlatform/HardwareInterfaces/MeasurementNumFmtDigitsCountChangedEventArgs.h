/*
 * Hands handlers a measurement together with an output format mode and a digit count, all set by
 * the constructor and only read afterwards.
 */
#pragma once

#include "Foundation/Events/ZEventArgs.h"

#include <QtGlobal>

namespace Zuzer {

class IMeasurement;

// A measurement's number of digits changed with the range a sensor constant selects.
class MeasurementNumFmtDigitsCountChangedEventArgs : public ZEventArgs
{
public:
    // The mode comes before the count; both are qint32, so swapped arguments would compile without
    // an error.
    MeasurementNumFmtDigitsCountChangedEventArgs(IMeasurement* measurement, qint32 outputFormatMode,
                                                 qint32 digitCount)
        : m_measurement(measurement), m_outputFormatMode(outputFormatMode), m_digitCount(digitCount)
    {
    }

    IMeasurement* GetMeasurement() const { return m_measurement; }
    qint32 GetOutputFormatMode() const { return m_outputFormatMode; }
    qint32 GetDigitCount() const { return m_digitCount; }

private:
    IMeasurement* m_measurement;
    qint32 m_outputFormatMode;
    qint32 m_digitCount;
};

} // namespace Zuzer
