/*
 * Runs the driver's sample loop as the thread's body; the thread ends when SampleThread returns.
 */
#include "Transports/TrellisThread.h"

#include "Transports/TrellisDriver.h"

void TrellisThread::run()
{
    m_driver.SampleThread();
}
