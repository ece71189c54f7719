#pragma once

// Where the count-down clock reads the run: its current time and the start
// condition's threshold, in seconds (NaN when there is none). The program
// reads the experiment control; tests set the values directly. GUI thread.
class ICountDownSource
{
public:
    virtual ~ICountDownSource() = default;
    virtual double GetCurrentTime() const = 0;
    virtual double GetStartThreshold() const = 0;
};
