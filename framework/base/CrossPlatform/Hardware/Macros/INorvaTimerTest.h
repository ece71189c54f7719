#pragma once

struct NorvaDigitalEvent;

// The digital timer test that a macro computes its pair from: it watches the
// digital events of the sensor's channels for a sequence of edges or values
// and reports a time and a value when one completes. The timer-test engine
// implements it; the macro owns it. Poll thread.
class INorvaTimerTest
{
public:
    virtual ~INorvaTimerTest() = default;

    // True when the event completes a measurement; ReportedTime and
    // ReportedValue then hold it.
    virtual bool Test(const NorvaDigitalEvent& event) = 0;
    virtual double ReportedTime() const = 0;
    virtual double ReportedValue() const = 0;
    // Starts the detection over for a new run.
    virtual void Restart() = 0;
    // Binds the test entries to the sensor's channels; with force also the
    // entries that are bound already.
    virtual void BindChannels(bool force) = 0;
};
