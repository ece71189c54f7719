#pragma once

#include "Transports/INorvaKernelDriver.h"

// The kernel-driver back end of this platform: the maker's kernel-mode driver
// exists only on Windows, so no device name opens and no call succeeds.
class ZInertKernelDriver : public INorvaKernelDriver
{
public:
    int Open(const QString& deviceName) override;
    void Close(int handle) override;
    bool Control(int handle, quint32 code, const void* input, int inLength, void* output, int outLength,
                 int* returned) override;
};
