/*
 * Answers where the cart is at a given moment by interpolating a target profile and adding an
 * offset. SetTarget prepares the profile, and for velocities also a running integral; the two
 * distance queries then share TargetAtLocked and OffsetAtLocked, which expect the caller to hold
 * the mutex. Stream times differ from run times only by the stored stream start.
 */
#include "emulators/EmulatedMotionScript.h"

#include <QMutexLocker>

#include <algorithm>

void EmulatedMotionScript::SetTarget(const QVector<double>& times, const QVector<double>& values,
                                     bool velocity)
{
    QMutexLocker lock(&m_mutex);
    m_times.clear();
    m_values.clear();
    m_positions.clear();
    m_velocity = velocity;
    if (times.isEmpty() || times.size() != values.size())
        return;
    m_times = times;
    m_values = values;
    if (velocity) {
        // The trapezoid rule is exact for the piecewise-linear speed between samples.
        m_positions.resize(times.size());
        // Integrating once here lets a lookup start from the nearest sample. Times 0 and 2 s with
        // speeds 0 and 1 m/s give positions 1 and 2 m.
        m_positions[0] = kVelocityStart;
        for (int i = 1; i < times.size(); ++i)
            m_positions[i] = m_positions[i - 1] + (times[i] - times[i - 1]) * (values[i] + values[i - 1]) / 2.0;
    }
}

void EmulatedMotionScript::SetOffset(double metres)
{
    QMutexLocker lock(&m_mutex);
    m_offset = metres;
    // No finite run time reaches infinity, so the base offset applies throughout again.
    m_laterFrom = std::numeric_limits<double>::infinity();
}

void EmulatedMotionScript::SetOffsetFrom(double runSeconds, double metres)
{
    QMutexLocker lock(&m_mutex);
    m_laterFrom = runSeconds;
    m_laterOffset = metres;
}

double EmulatedMotionScript::GetOffset() const
{
    QMutexLocker lock(&m_mutex);
    return m_offset;
}

void EmulatedMotionScript::SetStreamStart(double runSeconds)
{
    QMutexLocker lock(&m_mutex);
    m_streamStart = runSeconds;
}

double EmulatedMotionScript::GetStreamStart() const
{
    QMutexLocker lock(&m_mutex);
    return m_streamStart;
}

double EmulatedMotionScript::DistanceAtStream(double streamSeconds) const
{
    QMutexLocker lock(&m_mutex);
    const double runSeconds = streamSeconds + m_streamStart;
    return TargetAtLocked(runSeconds) + OffsetAtLocked(runSeconds);
}

double EmulatedMotionScript::DistanceAtRun(double runSeconds) const
{
    QMutexLocker lock(&m_mutex);
    return TargetAtLocked(runSeconds) + OffsetAtLocked(runSeconds);
}

double EmulatedMotionScript::OffsetAtLocked(double runSeconds) const
{
    return runSeconds >= m_laterFrom ? m_laterOffset : m_offset;
}

double EmulatedMotionScript::TargetAtLocked(double t) const
{
    if (m_times.isEmpty())
        return kRestingDistance;
    const int n = m_times.size();
    if (t <= m_times.front())
        return m_velocity ? m_positions.front() : m_values.front();
    if (t >= m_times.back()) {
        if (!m_velocity)
            return m_values.back();
        // The cart goes on at the last speed.
        return m_positions.back() + (t - m_times.back()) * m_values.back();
    }
    // upper_bound finds the first time beyond t, so i is the last sample at or before it. The two
    // end checks above keep i between 0 and n - 2, and with repeated times the last of them is
    // taken.
    const int i = int(std::upper_bound(m_times.begin(), m_times.end(), t) - m_times.begin()) - 1;
    const int j = std::min(i + 1, n - 1);
    const double span = m_times[j] - m_times[i];
    const double f = span > 0 ? (t - m_times[i]) / span : 0.0;
    if (!m_velocity)
        return m_values[i] + f * (m_values[j] - m_values[i]);
    const double dt = t - m_times[i];
    const double speed = m_values[i] + f * (m_values[j] - m_values[i]);
    // Averages the speed at the sample and at t. With speeds 0 to 1 m/s over 2 s, t = 1 gives
    // speed 0.5 and 1 + 1 * 0.5 / 2 = 1.25 m.
    return m_positions[i] + dt * (m_values[i] + speed) / 2.0;
}
