/*
 * Runs the driver's sample loop as the body of its thread.
 */
#include "Transports/QuartzThread.h"

#include "Transports/QuartzDriver.h"

void QuartzThread::run()
{
    m_driver.SampleThread();
}
