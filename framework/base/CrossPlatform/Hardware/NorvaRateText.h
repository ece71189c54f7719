#pragma once

class QString;

// The rate texts of the sensor datasheets ("20Hz", "2s", "0.5s", "5ms",
// "1kHz", "1min", "100us") as periods in seconds.
class NorvaRateText
{
public:
    // The fallback for an empty, malformed, zero or negative text.
    static double PeriodOf(const QString& text, double fallback);
};
