#pragma once

class NorvaSensor;

// A sensor's sample period: the limits its datasheet and its interface
// allow, and the period it gets when one is asked for (fixed for the
// sensors that read at their own pace, rounded by the interface, shared
// with the sensors on the same clock, reconfiguring a burst trigger). Owned
// by its sensor, whose period fields it sets.
class NorvaSensorRate
{
public:
    explicit NorvaSensorRate(NorvaSensor& sensor);
    NorvaSensorRate(const NorvaSensorRate&) = delete;
    NorvaSensorRate& operator=(const NorvaSensorRate&) = delete;

    // The longest period, rounded by the interface when there is one.
    double GetMinRatePeriod() const;
    // The shortest period (of a burst with burst), rounded by the interface
    // with adjusted.
    double GetMaxRatePeriod(bool adjusted, bool burst) const;
    // 1 (nothing changed) for a period that is negative or not finite, or
    // while the sensor samples outside a burst; else 0.
    int SetSamplePeriod(double seconds);

private:
    // A sensor on the digital adapter that reads at the adapter's pace: its
    // fixed period, or 0 when a streaming sensor shares its port.
    double AdapterPeriod();

    NorvaSensor& m_sensor;
};
