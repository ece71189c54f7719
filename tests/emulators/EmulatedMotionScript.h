#pragma once

#include <QMutex>
#include <QVector>

// The path of a cart a scripted player walks in front of a motion sensor: a
// game's target profile (positions, or velocities integrated into positions)
// shifted by an offset in metres, on the run's time base. Before and after
// the target the cart stands at the target's end points. The script is
// changed from the GUI thread while the sensor's stream reads it from the
// hardware manager's: every call locks.
class EmulatedMotionScript
{
public:
    // Where the cart stands without a target.
    static constexpr double kRestingDistance = 1.0;
    // A velocity target's cart starts here.
    static constexpr double kVelocityStart = 1.0;

    EmulatedMotionScript() = default;
    EmulatedMotionScript(const EmulatedMotionScript&) = delete;
    EmulatedMotionScript& operator=(const EmulatedMotionScript&) = delete;

    // The target: values at ascending times (run seconds). velocity says the
    // values are m/s and the cart integrates them from kVelocityStart.
    // Unequal or empty lists clear the target.
    void SetTarget(const QVector<double>& times, const QVector<double>& values, bool velocity);
    void SetOffset(double metres);
    double GetOffset() const;
    // The run's time of the sensor stream's first sample: run seconds =
    // stream seconds + start (negative while a count-down precedes the run).
    void SetStreamStart(double runSeconds);
    double GetStreamStart() const;

    // The cart's distance from the sensor at a time of the sensor's stream.
    double DistanceAtStream(double streamSeconds) const;
    // The cart's distance at a run time: the target (or its integral) plus
    // the offset.
    double DistanceAtRun(double runSeconds) const;

private:
    double TargetAtLocked(double runSeconds) const;

    mutable QMutex m_mutex;
    QVector<double> m_times;
    QVector<double> m_values;
    // For a velocity target: the positions at m_times.
    QVector<double> m_positions;
    bool m_velocity = false;
    double m_offset = 0.0;
    double m_streamStart = 0.0;
};
