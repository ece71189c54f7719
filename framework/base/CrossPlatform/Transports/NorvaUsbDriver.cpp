/*
 * Turns USB requests into control calls on the kernel driver, packing each request's parameters
 * into a small byte record. Open must come first, as it supplies the handles and the ids that
 * later calls and the data clone rely on. Pipe calls pass through CallOnPipe, which swaps the
 * endpoint address for the kernel's pipe number with the help of LookupPipe's cache. The clone
 * made by GetDataDriver works on the second handle with its own copy of that cache.
 */
#include "Transports/NorvaUsbDriver.h"

#include "Transports/INorvaKernelDriver.h"
#include "Transports/UsbTransportConfig.h"

namespace {

// The 10-byte record of one vendor request.
void FillRequestRecord(uchar (&record)[10], bool in, int request, int value, int index)
{
    record[0] = in ? 1 : 0;
    record[1] = 2; // vendor request type
    record[2] = 2;
    record[3] = 0;
    record[4] = uchar(request);
    record[5] = 0;
    // Value and index are split low byte first: 0x1234 becomes 0x34, 0x12. Bits above the 16th are
    // dropped.
    record[6] = uchar(value);
    record[7] = uchar(value >> 8);
    record[8] = uchar(index);
    record[9] = uchar(index >> 8);
}

} // namespace

NorvaUsbDriver::NorvaUsbDriver(INorvaKernelDriver& kernel)
    : m_kernel(kernel), m_controlHandle(INorvaKernelDriver::kInvalidHandle),
      m_dataHandle(INorvaKernelDriver::kInvalidHandle)
{
}

NorvaUsbDriver::~NorvaUsbDriver()
{
    if (m_controlHandle != INorvaKernelDriver::kInvalidHandle) {
        m_kernel.Close(m_controlHandle);
        if (m_dataHandle != INorvaKernelDriver::kInvalidHandle)
            m_kernel.Close(m_dataHandle);
    }
    m_controlHandle = INorvaKernelDriver::kInvalidHandle;
    m_dataHandle = INorvaKernelDriver::kInvalidHandle;
    // The clone's own destructor would close its control handle, which is the data handle closed
    // above. Invalidating its handles first prevents a second close.
    if (m_dataDriver) {
        // The clone's control handle is our data handle, closed above.
        m_dataDriver->m_controlHandle = INorvaKernelDriver::kInvalidHandle;
        m_dataDriver->m_dataHandle = INorvaKernelDriver::kInvalidHandle;
        m_dataDriver.reset();
    }
}

bool NorvaUsbDriver::Open(int controlHandle, int dataHandle)
{
    m_controlHandle = controlHandle;
    m_dataHandle = dataHandle;
    uchar descriptor[UsbTransportConfig::kDeviceDescriptorLength] = {};
    int returned = 0;
    // A short descriptor counts as failure, so the id bytes read below were really delivered.
    if (!m_kernel.Control(m_controlHandle, NorvaKernelControl::kGetDeviceDescriptor, nullptr, 0, descriptor,
                          UsbTransportConfig::kDeviceDescriptorLength, &returned) ||
        returned < UsbTransportConfig::kDeviceDescriptorLength)
        return false;
    // Both ids are stored low byte first: 0x34, 0x12 reads as 0x1234.
    m_vendorId = descriptor[8] | (descriptor[9] << 8);
    m_productId = descriptor[10] | (descriptor[11] << 8);
    if (m_vendorId == UsbTransportConfig::GetMakerVendorId() &&
        m_productId == UsbTransportConfig::kGenericProductId) {
        // A negative result means the request failed; the generic id then stays and Open still
        // succeeds. The request uses m_controlHandle, so the handles must be set by now.
        const int realId = ReadProductIdByRequest();
        if (realId >= 0)
            m_productId = realId;
    }
    return true;
}

qint32 NorvaUsbDriver::GetUsbFrameNumber()
{
    uchar frame[4] = {};
    int returned = 0;
    if (!m_kernel.Control(m_controlHandle, NorvaKernelControl::kGetFrameNumber, nullptr, 0, frame, 4,
                          &returned) ||
        returned != 4)
        return -1;
    // Assembled unsigned so that shifting the top byte cannot overflow a signed int.
    return qint32(quint32(frame[0]) | (quint32(frame[1]) << 8) | (quint32(frame[2]) << 16) |
                  (quint32(frame[3]) << 24));
}

bool NorvaUsbDriver::VendorRequestIn(int request, int value, int index, void* buffer, int length,
                                     int* transferred)
{
    uchar record[10];
    FillRequestRecord(record, true, request, value, index);
    int returned = 0;
    const bool ok = m_kernel.Control(m_controlHandle, NorvaKernelControl::kVendorRequest, record, 10, buffer,
                                     length, &returned);
    // Reports 0 bytes on failure, unlike CallOnPipe, which leaves the caller's count untouched
    // when the call fails.
    if (transferred)
        *transferred = ok ? returned : 0;
    return ok;
}

bool NorvaUsbDriver::VendorRequestOut(int request, int value, int index, const void* data, int length)
{
    uchar record[10];
    FillRequestRecord(record, false, request, value, index);
    int returned = 0;
    // The kernel driver takes the data of an OUT request through its output
    // buffer; it only reads from it.
    return m_kernel.Control(m_controlHandle, NorvaKernelControl::kVendorRequest, record, 10,
                            const_cast<void*>(data), length, &returned);
}

// Shared path of the bulk, reset and abort calls: the 4-byte input names the pipe, low byte first,
// and the buffer carries the data in either direction. Reset and abort pass no buffer. The first
// use of an endpoint may cost extra kernel calls for the lookup.
bool NorvaUsbDriver::CallOnPipe(quint32 code, int endpoint, void* buffer, int length, int* transferred)
{
    const quint32 pipe = quint32(LookupPipe(endpoint));
    const uchar input[4] = {uchar(pipe), uchar(pipe >> 8), uchar(pipe >> 16), uchar(pipe >> 24)};
    int returned = 0;
    const bool ok = m_kernel.Control(m_controlHandle, code, input, 4, buffer, length, &returned);
    if (ok && transferred)
        *transferred = returned;
    return ok;
}

bool NorvaUsbDriver::BulkReadRequest(int endpoint, void* buffer, int length, int* transferred)
{
    return CallOnPipe(NorvaKernelControl::kBulkRead, endpoint, buffer, length, transferred);
}

bool NorvaUsbDriver::BulkWriteRequest(int endpoint, const void* data, int length, int* transferred)
{
    return CallOnPipe(NorvaKernelControl::kBulkWrite, endpoint, const_cast<void*>(data), length, transferred);
}

bool NorvaUsbDriver::ResetPipe(int endpoint)
{
    return CallOnPipe(NorvaKernelControl::kResetPipe, endpoint, nullptr, 0, nullptr);
}

bool NorvaUsbDriver::AbortPipe(int endpoint)
{
    return CallOnPipe(NorvaKernelControl::kAbortPipe, endpoint, nullptr, 0, nullptr);
}

// Timeouts are not supported here; callers get false whatever value they pass.
bool NorvaUsbDriver::SetPipeTimeout(int)
{
    return false;
}

UsbDriver* NorvaUsbDriver::GetDataDriver()
{
    if (m_dataDriver)
        return m_dataDriver.get();
    if (m_dataHandle == INorvaKernelDriver::kInvalidHandle)
        return nullptr;
    // Open is never run on the clone, so ids and known pipes are copied by hand. Its m_dataHandle
    // stays invalid, so asking the clone for a data driver gives null. After the copy the caches
    // are separate, and an endpoint learned by one is unknown to the other.
    auto clone = std::make_unique<NorvaUsbDriver>(m_kernel);
    clone->m_controlHandle = m_dataHandle;
    clone->m_vendorId = m_vendorId;
    clone->m_productId = m_productId;
    for (int i = 0; i < kPipeCacheSize; ++i)
        clone->m_pipes[i] = m_pipes[i];
    m_dataDriver = std::move(clone);
    return m_dataDriver.get();
}

// Returns the cached pipe or asks the kernel and stores the answer in the first free entry.
// Entries are never evicted, so a fifth endpoint gets -1 without a kernel call.
int NorvaUsbDriver::LookupPipe(int endpoint)
{
    // A lookup that failed leaves its entry free, so a later entry may already
    // hold the endpoint: look for it everywhere before asking again.
    for (const PipeEntry& entry : m_pipes) {
        if (entry.endpoint != 0 && entry.endpoint == quint32(endpoint))
            return int(entry.pipe);
    }
    for (PipeEntry& entry : m_pipes) {
        if (entry.endpoint != 0)
            continue;
        // Splits the endpoint address into direction and number: 0x82 gives 1 and 2, 0x02 gives 0
        // and 2.
        const uchar record[4] = {uchar((endpoint >> 7) & 1), uchar(endpoint & 0x0F), 2, 0};
        uchar answer[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        int returned = 0;
        // After a failure the loop asks again at the next free entry, so an empty cache allows up
        // to four attempts before -1.
        if (!m_kernel.Control(m_controlHandle, NorvaKernelControl::kLookupPipe, record, 4, answer, 4,
                              &returned))
            continue;
        entry.endpoint = quint32(endpoint);
        entry.pipe = quint32(answer[0]) | (quint32(answer[1]) << 8) | (quint32(answer[2]) << 16) |
                     (quint32(answer[3]) << 24);
        return int(entry.pipe);
    }
    return -1;
}
