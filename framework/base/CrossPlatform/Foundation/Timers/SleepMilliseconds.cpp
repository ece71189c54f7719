/*
 * Sleeps through QThread::msleep and skips negative values, which the cast to unsigned would turn
 * into enormous waits.
 */
#include "Foundation/Timers/SleepMilliseconds.h"

#include <QThread>

void SleepMilliseconds(int milliseconds)
{
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}
