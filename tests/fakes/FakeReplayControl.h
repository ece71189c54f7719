#pragma once

#include "DataStore/Contracts/IDataReplayControl.h"

// A replay clock moved by the test.
class FakeReplayControl : public ZData::IDataReplayControl
{
public:
    double GetCurrentReplayTime() const override { return m_time; }
    void Stop() override { ++m_stops; }
    int GetStopCount() const { return m_stops; }
    void MoveTo(double time)
    {
        m_time = time;
        ZData::ZDataReplayTimeUpdatedEventArgs args{ZDataValue(time)};
        ReplayTimeUpdated.Raise(*this, args);
    }

private:
    double m_time = 0.0;
    int m_stops = 0;
};
