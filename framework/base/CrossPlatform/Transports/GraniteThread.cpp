/*
 * Lends its thread to the driver's stream loop and ends with it.
 */
#include "Transports/GraniteThread.h"

#include "Transports/GraniteUSBDriver.h"

void GraniteThread::run()
{
    m_driver.StreamThread();
}
