/*
 * Repeats a port's single reads until the wanted bytes are there or one shared deadline passes.
 * ReadExactly runs ReadUpTo and turns a short count into failure.
 */
#include "Transports/SerialReadLoop.h"

#include "Foundation/Timers/SleepMilliseconds.h"
#include "Transports/ISerialPort.h"

#include <QDeadlineTimer>

#include <algorithm>

bool SerialReadLoop::ReadUpTo(ISerialPort& port, void* buffer, int length, int* received, int timeoutMs)
{
    if (received)
        *received = 0;
    if (length < 0 || (length > 0 && !buffer))
        return false;
    char* bytes = static_cast<char*>(buffer);
    QDeadlineTimer deadline(std::max(0, timeoutMs));
    int got = 0;
    while (got < length) {
        // Each read gets what is left of the time: after 300 of 1000 ms the next may take 700.
        const int remaining = int(std::max<qint64>(0, deadline.remainingTime()));
        int n = 0;
        if (!port.ReadData(bytes + got, length - got, &n, remaining)) {
            if (received)
                *received = got;
            return false;
        }
        // Clamped so that an odd count from the port cannot move the write position outside the
        // buffer.
        got += std::max(0, std::min(n, length - got));
        // Checked after the read, so a time-out of 0 still reads once.
        if (deadline.hasExpired())
            break;
        // A port that answers at once with nothing is not spun on.
        if (n <= 0)
            SleepMilliseconds(1);
    }
    if (received)
        *received = got;
    return true;
}

bool SerialReadLoop::ReadExactly(ISerialPort& port, void* buffer, int length, int* received, int timeoutMs)
{
    int got = 0;
    const bool ok = ReadUpTo(port, buffer, length, &got, timeoutMs);
    if (received)
        *received = got;
    return ok && got == length;
}
