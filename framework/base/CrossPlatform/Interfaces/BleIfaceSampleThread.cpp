/*
 * Hands the new thread straight to the owner's sample loop.
 */
#include "Interfaces/BleIfaceSampleThread.h"

#include "Interfaces/StandardBLEInterface.h"

void BleIfaceSampleThread::run()
{
    m_owner.SampleLoop();
}
