/*
 * Turns ping and echo edges into one record per ping: Ping closes a ping still waiting, Echo
 * closes its own.
 */
#include "BasaltEchoTimer.h"

#include <cmath>
#include <limits>

void BasaltEchoTimer::Reset()
{
    m_waiting = false;
    m_pingTime = 0.0;
    m_lastEcho = 0;
}

void BasaltEchoTimer::Ping(double seconds, std::vector<quint32>& records)
{
    if (m_waiting)
        records.push_back(m_lastEcho);
    m_waiting = true;
    m_pingTime = seconds;
}

void BasaltEchoTimer::Echo(double seconds, std::vector<quint32>& records)
{
    if (!m_waiting)
        return;
    m_waiting = false;
    const double microseconds = std::round((seconds - m_pingTime) * 1e6);
    // An echo time outside 32 bits, or below zero, leaves the last one to be repeated.
    if (microseconds >= 0.0 && microseconds <= double(std::numeric_limits<quint32>::max()))
        m_lastEcho = quint32(microseconds);
    records.push_back(m_lastEcho);
}
