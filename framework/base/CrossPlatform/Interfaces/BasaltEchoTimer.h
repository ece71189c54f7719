#pragma once

#include <QtGlobal>

#include <vector>

// Times an ultrasonic motion sensor on the Basalt for a sensor that reads echo
// records (a 32-bit echo time in microseconds per sample) rather than timing
// the edges itself. The device pings on the first digital input at every echo
// period of its own clock and reports the rising edge of the second input when
// the echo returns, both in 100 µs steps; each ping becomes one record, so the
// records keep the sensor's period. A ping whose echo never came (the target
// out of range, or the echo lost) repeats the last echo time heard, as the
// position cannot jump to a value nobody measured; before any echo it is 0.
// An echo without a ping before it is ignored. Owned by the interface, used on
// its polling thread.
class BasaltEchoTimer
{
public:
    // Starts a run: no ping waits, no echo was heard.
    void Reset();

    // The rising edge of the ping input at that time of the run. Appends the
    // record of a previous ping still waiting for its echo.
    void Ping(double seconds, std::vector<quint32>& records);
    // The rising edge of the echo input; appends the waiting ping's record.
    void Echo(double seconds, std::vector<quint32>& records);

private:
    bool m_waiting = false;
    double m_pingTime = 0.0;
    quint32 m_lastEcho = 0;
};
