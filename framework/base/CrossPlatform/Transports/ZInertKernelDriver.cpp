/*
 * Answers each open with the invalid handle and each control call with failure and a zero count.
 */
#include "Transports/ZInertKernelDriver.h"

int ZInertKernelDriver::Open(const QString&)
{
    return kInvalidHandle;
}

void ZInertKernelDriver::Close(int) {}

bool ZInertKernelDriver::Control(int, quint32, const void*, int, void*, int, int* returned)
{
    if (returned)
        *returned = 0;
    return false;
}
