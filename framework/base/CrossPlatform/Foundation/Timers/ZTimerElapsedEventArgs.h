#pragma once

#include "Foundation/Events/ZEventArgs.h"

// Arguments of ZTimer::Elapsed: the backend timer's id, or -1 for a
// single-shot timer (already stopped when it fires).
class ZTimerElapsedEventArgs : public ZEventArgs
{
public:
    explicit ZTimerElapsedEventArgs(int timerId) : m_timerId(timerId) {}
    int GetTimerId() const { return m_timerId; }

private:
    int m_timerId;
};
