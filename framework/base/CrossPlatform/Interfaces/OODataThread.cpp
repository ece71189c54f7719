/*
 * Runs the owner's acquisition loop until that loop returns.
 */
#include "Interfaces/OODataThread.h"

#include "Interfaces/OOInterface.h"

void OODataThread::run()
{
    m_owner.AcquisitionLoop();
}
