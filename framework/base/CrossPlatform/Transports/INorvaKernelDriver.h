#pragma once

#include <QString>
#include <QtGlobal>

// The maker's kernel-mode USB driver as user space reaches it: numbered
// device names that open to handles, and I/O control calls on those handles.
// Only the names, control codes and buffer layouts are the system's; the back
// end decides what stands behind them. Safe on any thread.
class INorvaKernelDriver
{
public:
    static constexpr int kInvalidHandle = -1;

    virtual ~INorvaKernelDriver() = default;
    // Opens the device name for reading and writing; kInvalidHandle on failure.
    virtual int Open(const QString& deviceName) = 0;
    virtual void Close(int handle) = 0;
    // One control call: the input block goes in, up to outLength bytes come
    // back into output; returned receives how many. False when the call fails.
    virtual bool Control(int handle, quint32 code, const void* input, int inLength, void* output,
                         int outLength, int* returned) = 0;
};

// The control codes the kernel driver answers (device type 0x22).
namespace NorvaKernelControl {
constexpr quint32 kGetDeviceDescriptor = 0x222004; // out: 18-byte device descriptor
constexpr quint32 kGetFrameNumber = 0x222054;      // out: u32 frame number
constexpr quint32 kVendorRequest = 0x222059;       // in: 10-byte request record; out: the data
constexpr quint32 kBulkRead = 0x22204E;            // in: u32 pipe; out: the data read
constexpr quint32 kBulkWrite = 0x222051;           // in: u32 pipe; out: the data written
constexpr quint32 kResetPipe = 0x222035;           // in: u32 pipe
constexpr quint32 kAbortPipe = 0x22203D;           // in: u32 pipe
constexpr quint32 kLookupPipe = 0x222084;          // in: 4-byte endpoint record; out: u32 pipe
} // namespace NorvaKernelControl
