#pragma once

#include <QMutex>
#include <QVector>

#include <limits>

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
    // The offset for the whole run; any later change is cleared.
    void SetOffset(double metres);
    // The cart moves to another offset at a run time (a player who drifts
    // off the target, or finds it, partway through a run).
    void SetOffsetFrom(double runSeconds, double metres);
    // The offset at the start of the run.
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
    double OffsetAtLocked(double runSeconds) const;

    mutable QMutex m_mutex;
    QVector<double> m_times;
    QVector<double> m_values;
    // For a velocity target: the positions at m_times.
    QVector<double> m_positions;
    bool m_velocity = false;
    double m_offset = 0.0;
    // From this run time on the cart keeps m_laterOffset instead.
    double m_laterFrom = std::numeric_limits<double>::infinity();
    double m_laterOffset = 0.0;
    double m_streamStart = 0.0;
};
