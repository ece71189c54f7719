#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace ExperimentControls {

// What the replay did: kind 0 started (or playing), 1 stopped (or not
// playing), 2 its time moved; the replay time, the speed and the replay's
// second time value, times in seconds.
class PlaybackEventArgs : public ZEventArgs
{
public:
    PlaybackEventArgs(int kind, double time, int speed, double secondTime)
        : m_kind(kind), m_time(time), m_speed(speed), m_secondTime(secondTime)
    {
    }

    int GetKind() const { return m_kind; }
    double GetTime() const { return m_time; }
    int GetSpeed() const { return m_speed; }
    double GetSecondTime() const { return m_secondTime; }

private:
    int m_kind;
    double m_time;
    int m_speed;
    double m_secondTime;
};

} // namespace ExperimentControls
